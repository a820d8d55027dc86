# What the tool ships as: on Linux, the tool and its manual page (`cmake --install`) and a
# Debian package (`cpack -G DEB`); on Windows, a zip of the .exe, a short text, the licence
# and the notices of what the .exe carries.
set(CPACK_PACKAGE_NAME webcam-check)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell whether OpenCV can read a webcam")

if(WIN32)
  include(cmake/thirdPartyNotices.cmake)
  install(TARGETS webcam-check RUNTIME DESTINATION .)
  install(FILES doc/windows-readme.txt DESTINATION . RENAME README.txt)
  install(FILES LICENSE ${THIRD_PARTY_NOTICES} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS webcam-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tool finds its libcamera helper in ../lib/webcam-check, seen from its own folder.
install(TARGETS webcam-check-libcamera RUNTIME DESTINATION lib/webcam-check)

# Debian keeps manual pages and changelogs compressed, without a time stamp.
foreach(doc webcam-check.1 changelog)
  add_custom_command(OUTPUT ${doc}.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/${doc} > ${doc}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${doc} VERBATIM)
endforeach()
add_custom_target(docs ALL DEPENDS webcam-check.1.gz changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/webcam-check.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz doc/copyright
              doc/webcam-check-report.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Ansible playbook that checks every camera of an inventory's hosts and builds one page.
install(FILES fleet/fleet.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/webcam-check)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "webcam-check developers <webcam-check@example.org>")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "webcam-check lists the machine's video input devices in OpenCV's own camera\n"
  "numbering, lets the user pick one, reads 60 frames from it through OpenCV\n"
  "while showing them in a preview window, and tells whether the camera works\n"
  "with OpenCV. When it does not, it says why: no permission, in use by another\n"
  "program, unplugged, not a video capture node, or no frames delivered.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the libraries the binary really links (the OpenCV runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What reads the cameras of media-controller pipelines (libcamera) into OpenCV.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "gstreamer1.0-libcamera, libcamera-ipa, gstreamer1.0-plugins-base, ansible-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
