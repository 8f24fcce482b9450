// Stream search: FindFirstStreamW and FindNextStreamW over ntfs-3g's stream list. FindClose
// (find.cpp) ends the search.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/linux/unicode.h"
#include "platform/win32.h"

namespace tessaline::platform {
namespace {

// A stream search. The names are taken when the search starts, in the order ntfs-3g lists them
// (the order BackupRead gives them too); each size is read when its record is handed out.
struct StreamSearchObject : SearchHandleObject {
  std::string object;                    // the object itself, links followed
  std::optional<std::uint64_t> unnamed;  // a file's own data, handed out first
  std::vector<std::string> names;        // UTF-8, as ntfs-3g spells them
  std::size_t next = 0;
};

HANDLE FailSearch(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// The object the search describes: NTFS opens the target of a reparse point unless asked not
// to. ntfs-3g shows Interix links (made by "ln -s") as symbolic links too; Windows sees those as
// plain files, so they are not followed.
DWORD ObjectPath(const ResolvedPath& resolved, std::string& path, struct stat& info) {
  path = resolved.host;
  if (resolved.hostMode != 0 && !S_ISLNK(resolved.hostMode)) {
    info.st_mode = resolved.hostMode;
    return ERROR_SUCCESS;
  }
  if (lstat(path.c_str(), &info) != 0) return ErrorFromErrno(errno);
  if (!S_ISLNK(info.st_mode)) return ERROR_SUCCESS;
  const std::optional<DWORD> word = ReadNtfsAttributes(path);
  if (word && (*word & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return ERROR_SUCCESS;
  char* target = realpath(path.c_str(), nullptr);
  if (target == nullptr) return ErrorFromErrno(errno);
  path = target;
  std::free(target);
  if (stat(path.c_str(), &info) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

void Fill(const std::wstring& name, std::uint64_t size, WIN32_FIND_STREAM_DATA& data) {
  data.StreamSize.QuadPart = static_cast<LONGLONG>(size);
  const std::size_t length = std::min(name.size(), std::size(data.cStreamName) - 1);
  std::wmemcpy(data.cStreamName, name.data(), length);
  data.cStreamName[length] = L'\0';
}

// Hands out the next record; false at the end. A stream deleted since the search started is
// skipped, as it no longer exists.
bool NextStream(StreamSearchObject& search, WIN32_FIND_STREAM_DATA& data, DWORD& error) {
  error = ERROR_HANDLE_EOF;
  if (search.unnamed) {
    Fill(L"::$DATA", *search.unnamed, data);
    search.unnamed.reset();
    return true;
  }
  while (search.next < search.names.size()) {
    const std::string& name = search.names[search.next++];
    struct stat info {};
    if (stat((search.object + ":" + name).c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      error = ErrorFromErrno(errno);
      return false;
    }
    Fill(L":" + FromWtf8(name) + L":$DATA", static_cast<std::uint64_t>(info.st_size), data);
    return true;
  }
  return false;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// FindFirstStreamW
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-findfirststreamw
//
// Emulates: the streams of a file or folder, one WIN32_FIND_STREAM_DATA each: for a file its
// unnamed data first ("::$DATA", the file's size), then every named stream (":name:$DATA" and its
// size); a folder has only named streams. Reparse points are followed to their target, as the
// open behind the Windows call does.
// Maps onto: the path's resolution (lstat), realpath for a reparse point, the object's
// ntfs.streams.list, and one stat of "object:name" per named stream, when it is handed out.
// Off ntfs-3g a file has its unnamed data only.
// Errors: ERROR_HANDLE_EOF when there is no stream at all (a folder without named streams);
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND and the other resolution errors of the path;
// ERROR_READ_FAULT when ntfs-3g cannot list every stream (a list over 64 KiB): fewer streams
// than the object has would be a wrong answer.
// Refuses: an info level other than FindStreamInfoStandard, flags other than 0, NULL arguments
// (ERROR_INVALID_PARAMETER); a path naming a stream (ERROR_NOT_SUPPORTED).
extern "C" HANDLE FindFirstStreamW(LPCWSTR lpFileName, STREAM_INFO_LEVELS InfoLevel,
                                   LPVOID lpFindStreamData, DWORD dwFlags) {
  if (lpFileName == nullptr || lpFindStreamData == nullptr || InfoLevel != FindStreamInfoStandard ||
      dwFlags != 0) {
    return FailSearch(ERROR_INVALID_PARAMETER);
  }
  ResolvedPath resolved;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(lpFileName, PathUse::Existing, resolved, error)) return FailSearch(error);
  if (resolved.hasStream) return FailSearch(ERROR_NOT_SUPPORTED);

  auto search = std::make_unique<StreamSearchObject>();
  struct stat info {};
  if (const DWORD found = ObjectPath(resolved, search->object, info); found != ERROR_SUCCESS) {
    return FailSearch(found);
  }
  const bool directory = resolved.hostIsDirectory || S_ISDIR(info.st_mode);
  if (!directory && resolved.hostMode != 0 && !S_ISLNK(resolved.hostMode)) {
    // Every lookup is a trip through FUSE: the resolution's lstat already gave a plain file's size.
    search->unnamed = static_cast<std::uint64_t>(resolved.hostSize);
  } else if (!directory) {
    struct stat file {};
    if (stat(search->object.c_str(), &file) != 0) return FailSearch(ErrorFromErrno(errno));
    search->unnamed = static_cast<std::uint64_t>(file.st_size);
  }
  const int listed = ListNtfsStreamNames(search->object, search->names);
  if (listed == E2BIG) return FailSearch(ERROR_READ_FAULT);
  if (listed != 0 && listed != ENOTSUP && listed != EOPNOTSUPP && listed != ENODATA) {
    return FailSearch(ErrorFromErrno(listed));
  }
  auto& data = *static_cast<WIN32_FIND_STREAM_DATA*>(lpFindStreamData);
  if (!NextStream(*search, data, error)) return FailSearch(error);
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(std::move(search));
}

// FindNextStreamW
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-findnextstreamw
// The next record of a search that FindFirstStreamW started.
// Errors: ERROR_HANDLE_EOF at the end (the handle stays open until FindClose); ERROR_INVALID_HANDLE
// for anything that is not a stream search; ERROR_INVALID_PARAMETER for a NULL record; the errno
// of a stream's stat otherwise.
extern "C" BOOL FindNextStreamW(HANDLE hFindStream, LPVOID lpFindStreamData) {
  auto* search = LookupHandleAs<StreamSearchObject>(hFindStream);
  if (search == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (lpFindStreamData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD error = ERROR_SUCCESS;
  if (!NextStream(*search, *static_cast<WIN32_FIND_STREAM_DATA*>(lpFindStreamData), error)) {
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
