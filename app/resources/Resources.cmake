# The application's icons as a compiled-in resource of tarnwick_app, the help
# page copied beside the executable, the application icon rendered as PNG
# files, and the install rules of the help page and the desktop files.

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
# relative to the executable), the desktop entry, the AppStream data and the
# application icon under the application id.
install(FILES ${tarnwick_resource_dir}/Help.html DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
install(FILES ${tarnwick_resource_dir}/org.example.Tarnwick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarnwick_resource_dir}/org.example.Tarnwick.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${tarnwick_resource_dir}/icons/org.example.Tarnwick.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# PNG renderings of the application icon for menus and docks that do not
# draw SVG icons, made at build time with rsvg-convert (Debian's
# librsvg2-bin). Only the package needs them, so without the tool the
# ordinary build warns and installs the SVG alone.
set(TARNWICK_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    if(TARNWICK_PACKAGING)
        message(FATAL_ERROR "rsvg-convert not found (Debian package librsvg2-bin): the package needs the PNG icons")
    endif()
    message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): no PNG icons are made or installed")
    set(TARNWICK_ICON_SIZES "")
endif()
set(tarnwick_icon_pngs "")
foreach(size ${TARNWICK_ICON_SIZES})
    set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
    set(png ${folder}/org.example.Tarnwick.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                               ${tarnwick_resource_dir}/icons/org.example.Tarnwick.svg
                       DEPENDS ${tarnwick_resource_dir}/icons/org.example.Tarnwick.svg
                       COMMENT "Rendering the ${size}x${size} application icon"
                       VERBATIM)
    list(APPEND tarnwick_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
if(tarnwick_icon_pngs)
    add_custom_target(tarnwick_icon_pngs ALL DEPENDS ${tarnwick_icon_pngs})
endif()
