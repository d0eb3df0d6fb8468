# Runs the instrumented bench once, after clearing the counts of any earlier
# run from PROFILE_DIR (where it writes them and the core's compilation reads
# them), and touches STAMP.
#   cmake -DBENCH=... -DPROFILE_DIR=... -DSTAMP=... -P train.cmake
file(GLOB stale "${PROFILE_DIR}/*.gcda")
if(stale)
  file(REMOVE ${stale})
endif()
execute_process(COMMAND "${BENCH}" OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the training bench failed: ${status}")
endif()
file(GLOB counts "${PROFILE_DIR}/*.gcda")
if(NOT counts)
  message(FATAL_ERROR "the training bench left no counts in ${PROFILE_DIR}")
endif()
file(TOUCH "${STAMP}")
