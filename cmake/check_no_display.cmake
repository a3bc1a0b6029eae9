# Fails unless PROGRAM, started for its window with no display to open it
# on, ends with exit code 1 and says on standard error that the window could
# not be opened, instead of ending without a word. Run as
#   cmake -DPROGRAM=path -P check_no_display.cmake
cmake_minimum_required(VERSION 3.25)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND ${PROGRAM}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors
                RESULT_VARIABLE code TIMEOUT 20)
if(NOT code STREQUAL "1")
  message(FATAL_ERROR "${PROGRAM} without a display ended with ${code}: ${errors}")
endif()
if(NOT errors MATCHES "feed-collector: the window could not be opened\n")
  message(FATAL_ERROR "${PROGRAM} without a display wrote \"${errors}\"")
endif()
