# Starts PROGRAM with ARGUMENTS (a list, may be empty) on its own, with no
# display to open a window on, and fails unless it ends with exit code CODE,
# prints exactly OUTPUT on standard output, and writes text matching ERRORS
# on standard error (empty ERRORS: nothing at all). Run as
#   cmake -DPROGRAM=path "-DARGUMENTS=--version" -DCODE=0
#         "-DOUTPUT=feed-collector 1.2.3\n" -DERRORS= -P check_program_without_display.cmake
cmake_minimum_required(VERSION 3.25)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors
                RESULT_VARIABLE code TIMEOUT 20)
if(NOT code STREQUAL "${CODE}")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} ended with ${code}, "
                      "expected ${CODE}: ${errors}")
endif()
if(NOT output STREQUAL "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} printed \"${output}\", "
                      "expected \"${OUTPUT}\"")
endif()
if(ERRORS STREQUAL "" AND NOT errors STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} wrote to standard error: ${errors}")
endif()
if(NOT errors MATCHES "${ERRORS}")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} wrote \"${errors}\" on standard "
                      "error, expected text matching \"${ERRORS}\"")
endif()
