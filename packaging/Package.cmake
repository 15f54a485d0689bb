# The Debian documentation files (copyright, changelog.gz) and the settings
# of the Debian package that CPack's DEB generator makes (scripts/package.sh).

set(tarnwick_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(tarnwick_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# The changelog's newest entry names the version the package gets.
file(STRINGS ${tarnwick_packaging_dir}/changelog tarnwick_changelog_head LIMIT_COUNT 1)
if(NOT tarnwick_changelog_head MATCHES "^tarnwick \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()

set(tarnwick_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${tarnwick_changelog_gz}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND gzip -9n -c ${tarnwick_packaging_dir}/changelog > ${tarnwick_changelog_gz}
                   DEPENDS ${tarnwick_packaging_dir}/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(tarnwick_changelog ALL DEPENDS ${tarnwick_changelog_gz})
install(FILES ${tarnwick_packaging_dir}/copyright ${tarnwick_changelog_gz} DESTINATION ${tarnwick_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <maintainers@tarnwick.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join several MP3 files into one MP3 file")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick joins MP3 files, in the order they are listed, into one newly
encoded MP3 file. Every file is decoded, brought to one channel count and
sample rate, and fed to one encoder stream, so files of different bit
rates, sample rates and channel counts can be joined.
.
The window shows a folder tree and a list of the files with their duration,
bit rate, sample rate, channels and tags; files are added from the tree,
with the add commands, or dropped or opened from a file manager. The
package also holds tarnwick-join, the same join from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarnwick.example.org/)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# dpkg-shlibdeps finds the linked libraries; the SVG icon plugins and
# xdg-open are loaded or run, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
