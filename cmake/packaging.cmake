# What a user installs, and the package CPack makes of it: on Windows a zip
# of the exe, its console twin and the README as text; on Linux a .deb with the program in
# /usr/bin, its desktop entry and its icon in the hicolor theme.
# `cmake --workflow --preset package-zip` / `package-deb` make them.
set(CPACK_PACKAGE_NAME feed-collector)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "feed-collector")
set(CPACK_PACKAGE_CONTACT "feed-collector maintainers <feed-collector@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Collects video items from a short-video feed into a list and two files")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS feed-collector feed-collector-console RUNTIME DESTINATION .)
  # The README as text that Notepad shows as written: Windows line ends.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
               CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME feed-collector-${PROJECT_VERSION}-win64)
else()
  install(TARGETS feed-collector RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/src/app/feed-collector.desktop
          DESTINATION share/applications)
  foreach(png IN LISTS FEED_ICON_PNGS)
    string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size "${png}")
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME feed-collector.png)
  endforeach()
  install(FILES ${FEED_ICON_DIR}/feed-collector.svg
          DESTINATION share/icons/hicolor/scalable/apps)
  # The manual page and the Debian changelog, with the project's version,
  # compressed as Debian wants them (gzip -9n: no name, no time stamp).
  foreach(doc feed-collector.1 changelog.Debian)
    set(source ${PROJECT_SOURCE_DIR}/src/app/${doc})
    if(doc STREQUAL "changelog.Debian")
      set(source ${source}.in)
    endif()
    configure_file(${source} ${PROJECT_BINARY_DIR}/package/${doc} @ONLY)
    execute_process(
      COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/package/${doc}
      OUTPUT_FILE ${PROJECT_BINARY_DIR}/package/${doc}.gz
      RESULT_VARIABLE gzip_failed)
    if(gzip_failed)
      message(FATAL_ERROR "gzip could not compress ${doc}")
    endif()
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/package/feed-collector.1.gz
          DESTINATION share/man/man1)
  install(FILES ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz
                ${PROJECT_SOURCE_DIR}/src/app/copyright
          DESTINATION share/doc/feed-collector)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # feed-collector_1.0.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/feed-collector)
  # Dependencies from the libraries the program links, as dpkg-shlibdeps
  # finds them, with the versions its symbols need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
