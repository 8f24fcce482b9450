// Removal of listed streams and files.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// The host part of a stream path ("C:\a.txt:s" → "C:\a.txt"), or empty for a path that names no
// stream.
std::wstring_view StreamPathHost(std::wstring_view path);

// Removes the file or the named stream ("host:stream") that `path` names, clearing the
// attributes first so that a read-only host does not block it. The host's attributes come back
// whenever the host remains: always for a stream path, and for a file that could not be
// deleted. True when the removal succeeded; the last error then or otherwise is DeleteFileW's.
bool ForceDeleteFile(const std::wstring& path);

// Registers `path` for deletion when Windows next starts (administrators only). True when the
// registration succeeded.
bool DeleteOnReboot(const std::wstring& path);

// Delete File's removal of a host file: its attributes cleared, then deleted; when that fails,
// registered for deletion at the next restart with the attributes still cleared, since a
// read-only file cannot be deleted then either. Only when the registration fails too do the
// attributes come back.
enum class FileRemoval { Deleted, AtRestart, Failed };
FileRemoval RemoveFile(const std::wstring& path);

// True when something answers at `path`: a file, a folder, or a named stream of either. A
// folder's streams report the folder's attributes, directory bit included, so the file-existence
// test alone would call them missing.
bool StreamExists(const std::wstring& streamPath);

// What became of one listed stream that was to be removed.
enum class StreamRemoval {
  Deleted,
  Gone,    // it no longer existed: removed since the scan, which is not a failure
  Failed,  // it is still there
};
StreamRemoval RemoveListedStream(const std::wstring& streamPath);

}  // namespace tessaline
