# Fails unless `PROGRAM --version` prints "feed-collector EXPECTED" and ends
# with exit code 0, on its own, without a display to open a window on. Run as
#   cmake -DPROGRAM=path -DEXPECTED=1.2.3 -P check_version_option.cmake
cmake_minimum_required(VERSION 3.25)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND ${PROGRAM} --version
                OUTPUT_VARIABLE output ERROR_VARIABLE errors
                RESULT_VARIABLE code TIMEOUT 10)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} --version ended with ${code}: ${errors}")
endif()
if(NOT output STREQUAL "feed-collector ${EXPECTED}\n")
  message(FATAL_ERROR "${PROGRAM} --version printed \"${output}\", "
                      "expected \"feed-collector ${EXPECTED}\"")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --version wrote to standard error: ${errors}")
endif()
message(STATUS "${output}")
