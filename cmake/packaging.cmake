# What a user installs, and the packages CPack makes of it: on Windows a zip
# and an installer of the exe, its console twin and the README as text; on
# Linux a .deb with the program in /usr/bin, its desktop entry, its icon in
# the hicolor theme, its manual page, copyright and changelog.
# `cmake --workflow --preset package-zip` / `package-nsis` / `package-deb`
# make them.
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
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME feed-collector-${PROJECT_VERSION}-win64)
  # The installer's own name (…-win64-setup.exe) is set per generator.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator_names.cmake)

  # The installer (NSIS, made on Linux too): a 64-bit installer for a
  # 64-bit program, into Program Files, with a Start-menu entry and an
  # uninstaller registered with the system. The user's files are kept in
  # %LOCALAPPDATA%\feed-collector by an installed program, so the
  # uninstaller, which removes only what it installed, never touches them.
  set(CPACK_PACKAGE_INSTALL_DIRECTORY feed-collector)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY feed-collector)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_PACKAGE_NAME "feed-collector ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "feed-collector")
  set(CPACK_NSIS_MUI_ICON ${FEED_ICON_DIR}/feed-collector.ico)
  set(CPACK_NSIS_MUI_UNIICON ${FEED_ICON_DIR}/feed-collector.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME feed-collector.exe)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_PACKAGE_EXECUTABLES feed-collector feed-collector)
  set(CPACK_NSIS_URL_INFO_ABOUT https://example.org/feed-collector)
  set(CPACK_NSIS_CONTACT "feed-collector@example.org")
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_DEFINES "Target amd64-unicode\n  !include FileFunc.nsh")
  # "Apps & features" shows the installed size from EstimatedSize (KiB).
  # (Written as CPack passes it on: its configuration file keeps
  # backslashes as they are and would expand ${...} and split at quotes.)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  \${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2
  IntFmt $0 '0x%08X' $0
  WriteRegDWORD SHCTX 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\feed-collector' 'EstimatedSize' $0
]=])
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
  foreach(doc feed-collector.1 changelog)
    set(source ${PROJECT_SOURCE_DIR}/src/app/${doc})
    if(doc STREQUAL "changelog")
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
  # A package of its own making (no Debian revision) keeps its changelog
  # as changelog.gz.
  install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz
                ${PROJECT_SOURCE_DIR}/src/app/copyright
          DESTINATION share/doc/feed-collector)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # feed-collector_1.0.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      # The synopsis comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
      "feed-collector asks the mobile feed of a short-video service for pages of
video items and shows each item's author, ids, caption, time and video
address in a list. New items are appended to a record file and their ids
to a seen-id file, so that later runs skip them. It runs with a GTK window
or, with --headless, without one (for cron or a systemd timer).")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/feed-collector)
  # Dependencies from the libraries the program links, as dpkg-shlibdeps
  # finds them, with the versions its symbols need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
