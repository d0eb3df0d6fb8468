# Runs the instrumented bench once, then the instrumented engine once on each
# session (its standard input), after clearing the counts of any earlier run
# from PROFILE_DIR (where they add up their counts and the core's compilation
# reads them), and touches STAMP. The engine runs in PROFILE_DIR, where no
# book.bin is found.
#   cmake -DBENCH=... -DENGINE=... -DSESSIONS=a.txt;b.txt -DPROFILE_DIR=... -DSTAMP=... -P train.cmake
file(GLOB stale "${PROFILE_DIR}/*.gcda")
if(stale)
  file(REMOVE ${stale})
endif()
execute_process(COMMAND "${BENCH}" OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the training bench failed: ${status}")
endif()
foreach(session ${SESSIONS})
  execute_process(COMMAND "${ENGINE}" INPUT_FILE "${session}" OUTPUT_QUIET
                  WORKING_DIRECTORY "${PROFILE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the training engine failed on ${session}: ${status}")
  endif()
endforeach()
file(GLOB counts "${PROFILE_DIR}/*.gcda")
if(NOT counts)
  message(FATAL_ERROR "the training bench left no counts in ${PROFILE_DIR}")
endif()
file(TOUCH "${STAMP}")
