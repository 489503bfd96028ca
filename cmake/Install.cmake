# Installation in the GNU layout and the Debian package.
#
#   bin/                    quorvel, quorvel-cli
#   libexec/quorvel/        tavrin_monitor and tavrin_reporter: the recorder looks for the
#                           monitor in ../libexec/quorvel, the monitor for the reporter beside
#                           itself, so this folder is fixed relative to bin/
#   share/quorvel/help/     the help page (installed by gui/)
#   share/applications, share/metainfo, share/mime/packages, share/icons/hicolor,
#   share/man/man1, share/bash-completion/completions, share/doc/quorvel
include(GNUInstallDirs)

set(QUORVEL_PRIVATE_DIR libexec/quorvel)
set(QUORVEL_HOMEPAGE "https://www.tavrin.com/quorvel" CACHE STRING "Homepage named by the package")
set(QUORVEL_PACKAGE_CONTACT "Tavrin Quorvel developers <quorvel@tavrin.com>"
    CACHE STRING "Maintainer of the Debian package")
# PNG icon sizes desktops and file managers ask the hicolor theme for.
set(QUORVEL_ICON_SIZES 16 22 24 32 48 64 128 256)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated_dir})

install(TARGETS quorvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavrin_monitor tavrin_reporter RUNTIME DESTINATION ${QUORVEL_PRIVATE_DIR})

# Desktop entry, AppStream metainfo and the recording file type.
string(TIMESTAMP QUORVEL_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${packaging_dir}/com.tavrin.quorvel.metainfo.xml.in
               ${generated_dir}/com.tavrin.quorvel.metainfo.xml @ONLY)
install(FILES ${packaging_dir}/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated_dir}/com.tavrin.quorvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/quorvel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME quorvel.xml)
install(FILES ${PROJECT_SOURCE_DIR}/completion/quorvel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Icons: the drawings as they are, and PNGs rendered from them at build time.
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(icon_sources "apps=${PROJECT_SOURCE_DIR}/resources/common/icons/quorvel.svg"
                 "mimetypes=${packaging_dir}/application-x-quorvel-recording.svg")
set(install_data_outputs "")
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(WARNING "rsvg-convert (librsvg2-bin) not found: the PNG icons are not built or installed")
endif()
foreach(entry ${icon_sources})
  string(REGEX REPLACE "=.*$" "" context "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" svg "${entry}")
  get_filename_component(name ${svg} NAME_WE)
  install(FILES ${svg} DESTINATION ${icon_dir}/scalable/${context})
  if(RSVG_CONVERT)
    foreach(size ${QUORVEL_ICON_SIZES})
      set(png ${generated_dir}/icons/${size}x${size}/${context}/${name}.png)
      add_custom_command(OUTPUT ${png}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/icons/${size}x${size}/${context}
                         COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                         DEPENDS ${svg} VERBATIM)
      list(APPEND install_data_outputs ${png})
      install(FILES ${png} DESTINATION ${icon_dir}/${size}x${size}/${context})
    endforeach()
  endif()
endforeach()

# Man pages and the changelog go compressed, as Debian wants them; -n keeps the
# output the same for the same input.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(quorvel_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
                     DEPENDS ${source})
  set(install_data_outputs ${install_data_outputs} ${output} PARENT_SCOPE)
endfunction()
foreach(page quorvel.1 quorvel-cli.1)
  quorvel_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${generated_dir}/${page}.gz)
  install(FILES ${generated_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# share/doc/quorvel: the copyright file holds our licence agreement, and a changelog
# entry for this version.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quorvel)
file(READ ${PROJECT_SOURCE_DIR}/gui/licenses/eula.txt eula)
string(REGEX REPLACE "\n+$" "" eula "${eula}")
string(REGEX REPLACE "\n\n+" "\n.\n" eula "${eula}")
string(REGEX REPLACE "\n" "\n " eula "${eula}")
string(TIMESTAMP copyright_year "%Y" UTC)
file(WRITE ${generated_dir}/copyright.in
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Quorvel\n"
     "Upstream-Contact: ${QUORVEL_PACKAGE_CONTACT}\n"
     "Source: ${QUORVEL_HOMEPAGE}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${copyright_year} Tavrin\n"
     "License: Quorvel-EULA\n"
     "\n"
     "License: Quorvel-EULA\n"
     " ${eula}\n")
configure_file(${generated_dir}/copyright.in ${generated_dir}/copyright COPYONLY)
install(FILES ${generated_dir}/copyright DESTINATION ${doc_dir})

string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${generated_dir}/changelog.in
     "quorvel (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${QUORVEL_PACKAGE_CONTACT}  ${changelog_date}\n")
configure_file(${generated_dir}/changelog.in ${generated_dir}/changelog COPYONLY)
quorvel_gzip(${generated_dir}/changelog ${generated_dir}/changelog.gz)
install(FILES ${generated_dir}/changelog.gz DESTINATION ${doc_dir})

add_custom_target(quorvel_install_data ALL DEPENDS ${install_data_outputs})

# The Debian package: cpack -G DEB in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recorder for Ethernet DMX lighting data")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel records Art-Net and sACN (ANSI E1.31) lighting data from a network
interface and lets you inspect, play back, trim, describe and save what was
recorded, as .tvcap files.
.
quorvel-cli records and inspects recordings without a display. A crash
reporter offers to save or send a report after a crash.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its SVG support as plugins, which no binary names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5svg5")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
