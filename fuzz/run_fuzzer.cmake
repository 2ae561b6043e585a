# Runs the fuzz target for at most SECONDS seconds and RUNS inputs, starting from a scratch copy
# of the seed corpus and the findings; fails when the fuzzer finds an input that breaks a
# property. Usage: cmake -DFUZZER=... -DSOURCE=fuzz/ -DWORK=scratch -DSECONDS=60 -DRUNS=N -P this
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(GLOB seeds "${SOURCE}/corpus/*" "${SOURCE}/regressions/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -runs=${RUNS} -max_len=4096 -timeout=10
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fuzzer found an input that breaks a property; it is kept in ${WORK}/")
endif()
