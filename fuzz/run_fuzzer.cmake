# Runs the fuzz target with the window scan kernel KERNEL forced (none where it is empty), and
# with ZAVTOK_READ_AHEAD_FROM set to READ_AHEAD where that is not empty, for at most SECONDS
# seconds and RUNS inputs, starting from a scratch copy of the seed corpus and the findings; fails
# when the fuzzer finds an input that breaks a property, and says that the kernel is not run here,
# without fuzzing, where KERNELS (zavtok_scan_kernels) answers so. Usage:
#   cmake -DFUZZER=... -DKERNELS=... -DKERNEL=avx2 [-DREAD_AHEAD=0] -DSOURCE=fuzz/
#         -DWORK=scratch -DSECONDS=60 -DRUNS=N -P this
if(NOT KERNEL STREQUAL "")
  execute_process(COMMAND "${KERNELS}" "${KERNEL}" RESULT_VARIABLE runs_here OUTPUT_VARIABLE why)
  if(runs_here EQUAL 77)
    message("${why}")
    return()
  elseif(NOT runs_here EQUAL 0)
    message(FATAL_ERROR "${KERNELS} does not know the kernel ${KERNEL}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(GLOB seeds "${SOURCE}/corpus/*" "${SOURCE}/regressions/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
set(knobs "ZAVTOK_SCAN_KERNEL=${KERNEL}")
set(ENV{ZAVTOK_SCAN_KERNEL} "${KERNEL}")
if(NOT READ_AHEAD STREQUAL "")
  string(APPEND knobs " ZAVTOK_READ_AHEAD_FROM=${READ_AHEAD}")
  set(ENV{ZAVTOK_READ_AHEAD_FROM} "${READ_AHEAD}")
endif()
message("fuzzing with ${knobs}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -runs=${RUNS} -max_len=4096 -timeout=10
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fuzzer found an input that breaks a property with ${knobs};"
                      " it is kept in ${WORK}/ (${knobs} replays it)")
endif()
