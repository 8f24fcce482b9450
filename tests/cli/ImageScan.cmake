# tessaline-cli scan --image over the image make-image builds: standard output must be
# data/image-rows.csv byte for byte, and with every digest and the evidence fields in JSON
# data/image-rows.jsonl, each time in the form the JSON gives it (the times are those of the
# image's making; their values are held against istat and ntfs-3g by the native tests). The
# native build and the Windows build under Wine run the same check, so the Windows build's rows
# equal the Linux build's on the same image.
#   -DCLI=<tessaline-cli> [-DWINE=<wine>] -DWORK=<folder> -DSOURCE=<tests/cli>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(image ${WORK}/image.img)
execute_process(COMMAND ${SOURCE}/make-image ${image} RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make-image failed (${made}): ${made_err}")
endif()
if(WINE)
  string(REPLACE "/" "\\" argument "Z:${image}")
  set(command ${WINE} ${CLI})
else()
  set(argument ${image})
  set(command ${CLI})
endif()
execute_process(COMMAND ${command} scan --image ${argument} --recurse --format csv --include-zone-records
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${command} scan --image ${argument} --recurse --include-zone-records
                        --hash md5,sha1,sha256 --format json
                RESULT_VARIABLE json_status OUTPUT_VARIABLE json ERROR_VARIABLE json_err)
file(REMOVE_RECURSE ${WORK})
file(READ ${SOURCE}/data/image-rows.csv expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, expected 0\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "rows differ from data/image-rows.csv:\n${out}\nexpected:\n${expected}")
endif()
if(NOT json_status EQUAL 0 OR NOT json_err STREQUAL "")
  message(FATAL_ERROR "--hash --format json: exit status ${json_status}\nstderr: ${json_err}")
endif()
string(REGEX REPLACE "\"[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9]Z\""
       "\"<time>\"" json "${json}")
file(READ ${SOURCE}/data/image-rows.jsonl expected_json)
if(NOT json STREQUAL expected_json)
  message(FATAL_ERROR "JSON rows differ from data/image-rows.jsonl:\n${json}\nexpected:\n${expected_json}")
endif()
