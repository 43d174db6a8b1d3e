# cmake -DCVCTL=<program> -DTEMPLATE=<cvctl.in> -DOUTPUT=<file> -P write_completion.cmake
# Writes the bash completion of cvctl with the command names that the program itself lists.
execute_process(COMMAND ${CVCTL} --commands
                OUTPUT_VARIABLE names
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR names STREQUAL "")
  message(FATAL_ERROR "${CVCTL} --commands failed (${status})")
endif()
string(STRIP "${names}" names)
string(REPLACE "\n" " " CVCTL_COMMANDS "${names}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
