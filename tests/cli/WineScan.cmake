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
