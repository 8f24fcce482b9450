// Removal of listed streams and files.
#pragma once

#include "platform/ExactPath.h"

namespace tessaline {

// Removes the file or the named stream that `path` names, clearing the attributes first so that
// a read-only host does not block it. The host's attributes come back whenever the host remains:
// always for a stream, and for a file that could not be deleted. True when the removal
// succeeded; the last error then or otherwise is DeleteFileW's.
bool ForceDeleteFile(const ExactPath& path);

// Registers `path` for deletion when Windows next starts (administrators only). True when the
// registration succeeded.
bool DeleteOnReboot(const ExactPath& path);

// Delete File's removal of a host file: its attributes cleared, then deleted; when that fails,
// registered for deletion at the next restart with the attributes still cleared, since a
// read-only file cannot be deleted then either. Only when the registration fails too do the
// attributes come back.
enum class FileRemoval { Deleted, AtRestart, Failed };
FileRemoval RemoveFile(const ExactPath& path);

// True when something answers at `stream`: a file, a folder, or a named stream of either. A
// folder's streams report the folder's attributes, directory bit included, so the file-existence
// test alone would call them missing.
bool StreamExists(const ExactPath& stream);

// What became of one listed stream that was to be removed.
enum class StreamRemoval {
  Deleted,
  Gone,    // it no longer existed: removed since the scan, which is not a failure
  Failed,  // it is still there
};
StreamRemoval RemoveListedStream(const ExactPath& stream);

}  // namespace tessaline
