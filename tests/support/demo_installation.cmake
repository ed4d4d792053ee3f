# Lays out the demo installation once per test run (ctest fixture "demo_installation"); every
# test server that starts on an empty data directory copies it (ServerProcess::start).
#
#   cmake -DSERVER=<vazaduvizozid> -DDIR=<build>/tests/demo-installation -P demo_installation.cmake
#
# The new one is made beside the old one and takes its place only when complete, so a test that
# copies meanwhile gets a whole installation or none (and then lays out its own); two test runs at
# once each make their own.
if(NOT SERVER OR NOT DIR)
  message(FATAL_ERROR "SERVER and DIR are needed")
endif()
string(RANDOM LENGTH 8 suffix)
set(next ${DIR}.next-${suffix})
file(REMOVE_RECURSE ${next})
file(MAKE_DIRECTORY ${next})
# Taken before the days are laid out: a run that crosses midnight leaves a date the tests no
# longer accept.
string(TIMESTAMP today "%Y-%m-%d")
# As a test server's first start makes it: listening on loopback, without the month-end closing.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VAZADUVIZOZID_DEMO_ABSCHLUSS=0 --unset=VAZADUVIZOZID_TODAY_FILE
          ${SERVER} init --demo --data ${next}/data --listen 127.0.0.1
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${next})
  message(FATAL_ERROR "vazaduvizozid init --demo failed (${rc}):\n${out}${err}")
endif()
file(WRITE ${next}/made-on "${today}\n")
file(REMOVE_RECURSE ${DIR})
file(RENAME ${next} ${DIR} RESULT renamed)
if(NOT renamed EQUAL 0)
  # Another run put its own in place meanwhile (a directory is not renamed onto a full one): one
  # made the same day, as good as this one.
  file(REMOVE_RECURSE ${next})
endif()
message(STATUS "demo installation of ${today} in ${DIR}")
