# Under Wine, FindFirstStreamW lists nothing, not even a file's own data, and BackupRead is a
# stub: a scan must say on standard error that it could not list the streams of each entry (the
# enumerator's read fault over the stub's "not supported") and end with status 1, never an empty
# success.
set(folder ${VOLUME}/cli-wine-scan)
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/a.txt "a")
file(WRITE ${folder}/a.txt:s "stream")
string(REPLACE "/" "\\" windows_folder "Z:${folder}")
execute_process(COMMAND ${WINE} ${CLI} scan ${windows_folder} --format json
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${folder})
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT err MATCHES "a\\.txt: error (30|50): ")
  message(FATAL_ERROR "no line for a.txt with a read error on standard error:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "rows on standard output where none can be listed:\n${out}")
endif()

# Asked for digests, host records and CSV columns, the same: the walk lists no stream, so none is
# hashed and no other line is added; CSV still gives its header with every column asked for.
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/a.txt "a")
file(WRITE ${folder}/a.txt:s "stream")
execute_process(COMMAND ${WINE} ${CLI} scan ${windows_folder} --hash sha256,md5 --format csv
                        --csv-columns id,times,zone
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${folder})
if(NOT status EQUAL 1)
  message(FATAL_ERROR "--hash: exit status ${status}, expected 1\nstdout: ${out}\nstderr: ${err}")
endif()
string(REGEX MATCHALL "tessaline-cli: " lines "${err}")
list(LENGTH lines count)
if(NOT err MATCHES "a\\.txt: error (30|50): " OR NOT count EQUAL 1)
  message(FATAL_ERROR "--hash: expected the one line for a.txt on standard error:\n${err}")
endif()
set(header "Filename,Stream Name,Stream Type,Content Type,Base Type,Size,SHA256,MD5,Record,Sequence,")
string(APPEND header "Attribute Id,Created,Modified,MFT Changed,Accessed,ZoneId,HostUrl,ReferrerUrl,HostIpAddress\n")
# The line's CR does not reach this script from the Wine run; the native tests hold the CR LF.
string(REPLACE "\r" "" out "${out}")
if(NOT out STREQUAL header)
  message(FATAL_ERROR "--hash: expected the CSV header alone:\n${out}")
endif()
