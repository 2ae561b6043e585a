# Renders the manual page the way man does (with tbl, and without) under the man macros with
# every warning on, and fails on any message: groff reports warnings on standard error yet exits
# 0. Without groff the check is skipped.
#   cmake -DPAGE=doc/zavtok.1 -P doc/check_manual.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("groff is not installed: manual page not checked")
  return()
endif()
foreach(preprocess "" "-t")
  execute_process(COMMAND "${GROFF}" ${preprocess} -man -ww -z "${PAGE}"
                  RESULT_VARIABLE status ERROR_VARIABLE messages)
  if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
    message(FATAL_ERROR "groff ${preprocess} -man -ww -z ${PAGE} (status ${status}):\n${messages}")
  endif()
endforeach()
