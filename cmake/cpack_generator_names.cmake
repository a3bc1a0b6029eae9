# Read by CPack once per generator: the Windows installer is named for
# what it is, beside the zip of the same program.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
