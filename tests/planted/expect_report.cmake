# Runs PROGRAM and passes only when it fails and its output (both streams)
# holds KIND (the kind of report) and WHERE (the planted fault's function or
# file), both regular expressions: the planted fault's own report.
#   cmake -DPROGRAM=<program> -DKIND=<regex> -DWHERE=<regex> -P expect_report.cmake
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(code STREQUAL "0" OR NOT out MATCHES "${KIND}" OR NOT out MATCHES "${WHERE}")
  message("${out}")
  message(FATAL_ERROR "The planted fault went unseen: the program ended with '${code}'; "
    "a report of '${KIND}' at '${WHERE}' was wanted")
endif()
message(STATUS "Seen as it should be: the program ended with '${code}'")
