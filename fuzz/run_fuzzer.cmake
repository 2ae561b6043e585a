# Runs the fuzz target with the window scan kernel KERNEL forced, for at most SECONDS seconds and
# RUNS inputs, starting from a scratch copy of the seed corpus and the findings; fails when the
# fuzzer finds an input that breaks a property, and says that the kernel is not run here, without
# fuzzing, where KERNELS (zavtok_scan_kernels) answers so. Usage:
#   cmake -DFUZZER=... -DKERNELS=... -DKERNEL=avx2 -DSOURCE=fuzz/ -DWORK=scratch -DSECONDS=60
#         -DRUNS=N -P this
execute_process(COMMAND "${KERNELS}" "${KERNEL}" RESULT_VARIABLE runs_here OUTPUT_VARIABLE why)
if(runs_here EQUAL 77)
  message("${why}")
  return()
elseif(NOT runs_here EQUAL 0)
  message(FATAL_ERROR "${KERNELS} does not know the kernel ${KERNEL}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(GLOB seeds "${SOURCE}/corpus/*" "${SOURCE}/regressions/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
message("fuzzing with ZAVTOK_SCAN_KERNEL=${KERNEL}")
set(ENV{ZAVTOK_SCAN_KERNEL} "${KERNEL}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -runs=${RUNS} -max_len=4096 -timeout=10
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fuzzer found an input that breaks a property with the ${KERNEL} kernel;"
                      " it is kept in ${WORK}/ (ZAVTOK_SCAN_KERNEL=${KERNEL} replays it)")
endif()
