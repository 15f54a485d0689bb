# The application's icons as a compiled-in resource of tarnwick_app, the help
# page copied beside the executable, and the install rules.
include(GNUInstallDirs)

set(tarnwick_resource_dir ${CMAKE_CURRENT_LIST_DIR})

# Icons under ":/icons/": the application icon (also the Join button), the
# toolbar images and the list header's sort images.
set(tarnwick_icon_files
    org.example.Tarnwick.svg
    add-files.svg
    add-folder.svg
    add-folder-tree.svg
    options.svg
    download.svg
    help.svg
    about.svg
    sort-none.svg
    sort-ascending.svg
    sort-descending.svg)
list(TRANSFORM tarnwick_icon_files PREPEND ${tarnwick_resource_dir}/icons/ OUTPUT_VARIABLE tarnwick_icon_paths)
qt_add_resources(tarnwick_app "tarnwick_icons" PREFIX "/icons" BASE ${tarnwick_resource_dir}/icons
                 FILES ${tarnwick_icon_paths})

# The help page beside the executable. configure_file copies it again
# whenever it changes, since CMake then configures anew.
configure_file(${tarnwick_resource_dir}/Help.html ${CMAKE_BINARY_DIR}/bin/Help.html COPYONLY)

# Installed: the help page where the program looks for it (../share/tarnwick
# relative to the executable), the desktop entry and the application icon
# under the application id.
install(FILES ${tarnwick_resource_dir}/Help.html DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
install(FILES ${tarnwick_resource_dir}/org.example.Tarnwick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarnwick_resource_dir}/icons/org.example.Tarnwick.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
