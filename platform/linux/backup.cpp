// BackupRead and BackupSeek over ntfs-3g volumes: the documented backup format (MS-BKUP, and
// https://learn.microsoft.com/windows/win32/api/winbase/ns-winbase-win32_stream_id) produced
// from the real object, one record after another:
//
//   SECURITY_DATA   system.ntfs_acl, the self-relative security descriptor (only when asked)
//   DATA            the unnamed data of a file (a directory has none)
//   ALTERNATE_DATA  one per named stream, named ":name:$DATA", in the order ntfs-3g lists them
//   REPARSE_DATA    system.ntfs_reparse_data, where the object is a reparse point
//
// Every record is a 20-byte header (id, attributes, 64-bit size, name length in bytes; never
// sizeof(WIN32_STREAM_ID), which is 24 with its padding), the UTF-16LE name, then the data, with
// no padding between records. The object's record list is fixed by the first call; a stream's
// size is taken when its header is reached, and its bytes are read from "host:stream" at the
// current offset only when the caller reads data bytes, so a seek over a large stream reads
// nothing and no stream is ever held in memory. The security descriptor and the reparse buffer
// are small (64 KiB at most) and are read whole when the list is made.
//
// Not produced: EA_DATA (ntfs-3g's Windows stream interface does not expose EAs), LINK,
// OBJECT_ID, PROPERTY_DATA, and SPARSE_BLOCK: a sparse file's data comes as one plain DATA
// record with its holes read as zeros.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/unicode.h"
#include "platform/win32.h"

namespace tessaline::platform {
namespace {

constexpr std::size_t kHeaderBytes = 20;
constexpr const char* kSecurityDescriptor = "system.ntfs_acl";
constexpr const char* kReparseData = "system.ntfs_reparse_data";

struct Record {
  DWORD id = BACKUP_INVALID;
  DWORD attributes = STREAM_NORMAL_ATTRIBUTE;
  std::string name;        // UTF-16LE, exactly as the header announces it
  std::string inlineData;  // security descriptor or reparse buffer, read when the list was made
  std::string path;        // when not empty: the data is this file or "host:stream", read lazily
};

// One BackupRead session. Its address is the caller's context pointer.
class BackupContext {
 public:
  explicit BackupContext(std::vector<Record> records) : records_(std::move(records)) {}
  ~BackupContext() { CloseData(); }
  BackupContext(const BackupContext&) = delete;
  BackupContext& operator=(const BackupContext&) = delete;

  // Copies up to `wanted` bytes of the backup data into `out`. Returns 0 or a Win32 error; on an
  // error after some bytes were delivered, those bytes count and the error shows on the next call.
  DWORD Read(BYTE* out, DWORD wanted, DWORD& delivered);
  // Skips up to `wanted` bytes of the current record's data; returns how many were skipped.
  std::uint64_t Seek(std::uint64_t wanted);

 private:
  DWORD StartRecord();
  DWORD ReadData(BYTE* out, std::size_t wanted, std::size_t& got);
  void NextRecord();
  void CloseData();
  bool InData() const { return started_ && headerDone_ == header_.size(); }

  std::vector<Record> records_;
  std::size_t current_ = 0;
  bool started_ = false;  // header_ and size_ describe records_[current_]
  std::string header_;    // the 20-byte header followed by the name
  std::size_t headerDone_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t dataDone_ = 0;
  int fd_ = -1;  // open on the current record's path once its data is read
};

// The contexts handed out and not yet released, so that a stale or forged context pointer is
// refused instead of dereferenced.
std::mutex contextsMutex;
std::unordered_set<const BackupContext*> liveContexts;

bool IsLiveContext(const BackupContext* context) {
  std::lock_guard lock(contextsMutex);
  return liveContexts.count(context) != 0;
}

void AppendLe(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Backup names are UTF-16LE by definition; code points above U+FFFF become surrogate pairs.
std::string Utf16Le(std::wstring_view text) {
  std::string out;
  for (const wchar_t c : text) {
    auto cp = static_cast<std::uint32_t>(c);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendLe(out, 0xD800 + (cp >> 10), 2);
      AppendLe(out, 0xDC00 + (cp & 0x3FF), 2);
    } else {
      AppendLe(out, cp, 2);
    }
  }
  return out;
}

bool IsAbsent(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// The UTF-8 names of the object's named streams.
DWORD ListStreams(const std::string& path, std::vector<std::string>& names) {
  const int error = ListNtfsStreamNames(path, names);
  // ntfs-3g refuses a list over 64 KiB with E2BIG, and there is no other way to enumerate the
  // streams through it. Fewer streams than the object has would be a wrong answer, so the
  // object fails as unreadable instead.
  if (error == E2BIG) return ERROR_READ_FAULT;
  return error == 0 ? ERROR_SUCCESS : ErrorFromErrno(error);
}

Record InlineRecord(DWORD id, DWORD attributes, std::string data) {
  Record record;
  record.id = id;
  record.attributes = attributes;
  record.inlineData = std::move(data);
  return record;
}

// Decides the object's records. `path` is the object itself (links already resolved or, with
// FILE_FLAG_OPEN_REPARSE_POINT, the link itself).
// `known` is the object's lstat when the caller already has it.
DWORD PlanRecords(const std::string& path, const std::optional<struct stat>& known,
                  bool processSecurity, std::vector<Record>& records) {
  struct stat st {};
  if (known.has_value()) {
    st = *known;
  } else if (lstat(path.c_str(), &st) != 0) {
    return ErrorFromErrno(errno);
  }
  const bool isLink = S_ISLNK(st.st_mode);

  // Only ntfs-3g answers system.ntfs_attrib. Elsewhere a file has its unnamed data and nothing
  // else, as on a FAT volume: no security, no streams, no reparse data.
  const std::optional<DWORD> word = ReadNtfsAttributes(path);
  const bool onNtfs = word.has_value();
  // ntfs-3g shows a junction as a symbolic link; NTFS knows it is a folder.
  const bool isDirectory =
      S_ISDIR(st.st_mode) || (onNtfs && (*word & FILE_ATTRIBUTE_DIRECTORY) != 0);

  if (onNtfs && processSecurity) {
    std::string descriptor;
    const int error = ReadXattr(path, kSecurityDescriptor, descriptor);
    if (error == 0 && !descriptor.empty()) {
      records.push_back(
          InlineRecord(BACKUP_SECURITY_DATA, STREAM_CONTAINS_SECURITY, std::move(descriptor)));
    } else if (error != 0 && !IsAbsent(error)) {
      return ErrorFromErrno(error);
    }
  }

  if (!isDirectory) {
    // A link's unnamed data is empty on NTFS; ntfs-3g's st_size for it is the target's length.
    Record data = InlineRecord(BACKUP_DATA, STREAM_NORMAL_ATTRIBUTE, {});
    if (!isLink) data.path = path;
    records.push_back(std::move(data));
  }
  if (!onNtfs) return ERROR_SUCCESS;

  std::vector<std::string> names;
  if (const DWORD error = ListStreams(path, names); error != ERROR_SUCCESS) return error;
  for (const std::string& name : names) {
    Record stream;
    stream.id = BACKUP_ALTERNATE_DATA;
    stream.name = Utf16Le(L":" + FromWtf8(name) + L":$DATA");
    stream.path = path + ":" + name;
    records.push_back(std::move(stream));
  }

  // Only a reparse point has reparse data, and ntfs-3g shows every reparse point either as a
  // symbolic link or with the attribute bit: anything else would cost a lookup that finds none.
  if (!isLink && (*word & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return ERROR_SUCCESS;
  std::string reparse;
  const int error = ReadXattr(path, kReparseData, reparse);
  if (error == 0 && !reparse.empty()) {
    records.push_back(
        InlineRecord(BACKUP_REPARSE_DATA, STREAM_NORMAL_ATTRIBUTE, std::move(reparse)));
  } else if (error != 0 && !IsAbsent(error)) {
    return ErrorFromErrno(error);
  }
  return ERROR_SUCCESS;
}

// The object a handle's backup describes: the host, and through a reparse point unless the
// handle was opened with FILE_FLAG_OPEN_REPARSE_POINT, as NTFS opens the target otherwise.
// ntfs-3g also shows Interix links (made by "ln -s") as symbolic links; Windows sees those as
// plain files, so they are not followed.
// `known` receives the lstat of the returned path when it was read here, so that planning the
// records need not ask again.
DWORD ObjectPath(const FileObject& file, std::string& path, std::optional<struct stat>& known) {
  path = file.hostPath;
  known.reset();
  if ((file.flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) return ERROR_SUCCESS;
  struct stat st {};
  // What the handle's open saw of the object stands for it: BackupRead describes the object the
  // handle holds, and only a link needs looking at again (to follow it).
  if (file.hostMode != 0 && !S_ISLNK(file.hostMode)) {
    st.st_mode = file.hostMode;
    known = st;
    return ERROR_SUCCESS;
  }
  if (lstat(path.c_str(), &st) != 0) return ErrorFromErrno(errno);
  known = st;
  if (!S_ISLNK(st.st_mode)) return ERROR_SUCCESS;
  const std::optional<DWORD> word = ReadNtfsAttributes(path);
  if (word && (*word & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return ERROR_SUCCESS;
  known.reset();
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return ErrorFromErrno(errno);
  path = resolved;
  std::free(resolved);
  return ERROR_SUCCESS;
}

DWORD BackupContext::StartRecord() {
  while (!started_ && current_ < records_.size()) {
    const Record& record = records_[current_];
    if (record.path.empty()) {
      size_ = record.inlineData.size();
    } else {
      struct stat st {};
      if (stat(record.path.c_str(), &st) != 0) {
        // A stream deleted since the list was made no longer exists: it has no record.
        if (errno == ENOENT) {
          ++current_;
          continue;
        }
        return ErrorFromErrno(errno);
      }
      size_ = static_cast<std::uint64_t>(st.st_size);
    }
    header_.clear();
    AppendLe(header_, record.id, 4);
    AppendLe(header_, record.attributes, 4);
    AppendLe(header_, size_, 8);
    AppendLe(header_, record.name.size(), 4);
    header_ += record.name;
    headerDone_ = 0;
    dataDone_ = 0;
    started_ = true;
  }
  return ERROR_SUCCESS;
}

DWORD BackupContext::ReadData(BYTE* out, std::size_t wanted, std::size_t& got) {
  const Record& record = records_[current_];
  got = 0;
  if (record.path.empty()) {
    got = wanted;
    std::copy_n(record.inlineData.data() + dataDone_, got, out);
    return ERROR_SUCCESS;
  }
  if (fd_ < 0) {
    fd_ = open(record.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return ErrorFromErrno(errno);
  }
  ssize_t n = 0;
  do {
    n = pread(fd_, out, std::min<std::size_t>(wanted, SSIZE_MAX), static_cast<off_t>(dataDone_));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorFromErrno(errno);
  // The stream shrank after its header announced its size: the record cannot be completed.
  if (n == 0) return ERROR_HANDLE_EOF;
  got = static_cast<std::size_t>(n);
  return ERROR_SUCCESS;
}

void BackupContext::CloseData() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void BackupContext::NextRecord() {
  CloseData();
  started_ = false;
  ++current_;
}

DWORD BackupContext::Read(BYTE* out, DWORD wanted, DWORD& delivered) {
  delivered = 0;
  while (delivered < wanted) {
    if (const DWORD error = StartRecord(); error != ERROR_SUCCESS) {
      return delivered > 0 ? ERROR_SUCCESS : error;
    }
    if (current_ == records_.size()) break;
    const std::size_t room = wanted - delivered;
    if (headerDone_ < header_.size()) {
      const std::size_t n = std::min(room, header_.size() - headerDone_);
      std::copy_n(header_.data() + headerDone_, n, out + delivered);
      headerDone_ += n;
      delivered += static_cast<DWORD>(n);
    } else if (dataDone_ < size_) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(room, size_ - dataDone_));
      std::size_t got = 0;
      if (const DWORD error = ReadData(out + delivered, n, got); error != ERROR_SUCCESS) {
        return delivered > 0 ? ERROR_SUCCESS : error;
      }
      dataDone_ += got;
      delivered += static_cast<DWORD>(got);
    } else {
      NextRecord();
    }
  }
  return ERROR_SUCCESS;
}

std::uint64_t BackupContext::Seek(std::uint64_t wanted) {
  if (!InData()) return 0;
  const std::uint64_t skipped = std::min(wanted, size_ - dataDone_);
  dataDone_ += skipped;
  // A request past the record's end stops at the next header.
  if (skipped < wanted) NextRecord();
  return skipped;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// BackupRead — https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-backupread
//
// Emulates: reading an open file or directory (opened with GENERIC_READ; directories with
// FILE_FLAG_BACKUP_SEMANTICS) as backup data, in buffers of any size: a read may end anywhere,
// inside a header, a name or data, and the next read continues there; a read fills the buffer
// across record boundaries until the data ends. The end of the data is TRUE with 0 bytes read
// (again on every later call). The first call, with *lpContext NULL, makes the context and fixes
// the record list (bProcessSecurity of that call decides the SECURITY_DATA record); later calls
// pass it back. bAbort TRUE releases the context and ignores every other argument (TRUE also
// when *lpContext is NULL); *lpContext is then NULL.
// Maps onto: lgetxattr (system.ntfs_attrib to recognise an ntfs-3g volume, folders and reparse
// points; system.ntfs_acl, ntfs.streams.list, system.ntfs_reparse_data), realpath to follow a
// reparse point, stat of "host:stream" for sizes, open + pread of the object or "host:stream"
// for data. On a volume that is not ntfs-3g a file gives its DATA
// record only and a directory no record.
// Errors: ERROR_INVALID_HANDLE for a handle that is no open file or directory;
// ERROR_ACCESS_DENIED without GENERIC_READ; ERROR_INVALID_PARAMETER for a NULL context or count
// pointer, or a context this layer did not hand out (or already released); ERROR_READ_FAULT when
// ntfs-3g cannot list all streams (list over 64 KiB, E2BIG); ERROR_HANDLE_EOF when a stream
// shrinks below the size its header announced; errno otherwise through the layer's table
// (ENOENT → ERROR_FILE_NOT_FOUND, EACCES/EPERM → ERROR_ACCESS_DENIED, EIO → ERROR_GEN_FAILURE).
// A failed first call leaves *lpContext NULL.
// Refuses: a handle to a named stream ("host:stream"), with ERROR_NOT_SUPPORTED.
BOOL BackupRead(HANDLE hFile, LPBYTE lpBuffer, DWORD nNumberOfBytesToRead,
                LPDWORD lpNumberOfBytesRead, BOOL bAbort, BOOL bProcessSecurity,
                LPVOID* lpContext) {
  if (lpContext == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  auto* context = static_cast<BackupContext*>(*lpContext);
  if (context != nullptr && !IsLiveContext(context)) return Fail(ERROR_INVALID_PARAMETER);

  if (bAbort) {
    if (context != nullptr) {
      {
        std::lock_guard lock(contextsMutex);
        liveContexts.erase(context);
      }
      delete context;
      *lpContext = nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  if (lpNumberOfBytesRead == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *lpNumberOfBytesRead = 0;
  if (lpBuffer == nullptr && nNumberOfBytesToRead != 0) return Fail(ERROR_INVALID_PARAMETER);
  const FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if ((file->access & (GENERIC_READ | GENERIC_ALL)) == 0) return Fail(ERROR_ACCESS_DENIED);

  if (context == nullptr) {
    if (!file->stream.empty()) return Fail(ERROR_NOT_SUPPORTED);
    std::string path;
    std::optional<struct stat> known;
    if (const DWORD error = ObjectPath(*file, path, known); error != ERROR_SUCCESS) {
      return Fail(error);
    }
    std::vector<Record> records;
    if (const DWORD error = PlanRecords(path, known, bProcessSecurity != FALSE, records);
        error != ERROR_SUCCESS) {
      return Fail(error);
    }
    context = new BackupContext(std::move(records));
    {
      std::lock_guard lock(contextsMutex);
      liveContexts.insert(context);
    }
    *lpContext = context;
  }

  DWORD delivered = 0;
  const DWORD error = context->Read(lpBuffer, nNumberOfBytesToRead, delivered);
  *lpNumberOfBytesRead = delivered;
  if (error != ERROR_SUCCESS) return Fail(error);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// BackupSeek — https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-backupseek
//
// Emulates: skipping data of the current record, the 64-bit count given as two halves. It never
// crosses into the next record: asked for more than remains, it skips what remains, reports that
// count in *lpdwLowByteSeeked/*lpdwHighByteSeeked, leaves the position at the next header and
// returns FALSE with ERROR_SEEK (Windows documents the FALSE but no error code; ERROR_SEEK says
// what happened). Positioned in a header or name, before the first read, or after the end, the
// current record has no data left to skip: 0 bytes, and FALSE with ERROR_SEEK unless 0 was
// asked. The seek only moves an offset: nothing is read.
// Maps onto: nothing but the context's position.
// Errors: ERROR_INVALID_HANDLE for a handle that is no open file or directory;
// ERROR_INVALID_PARAMETER for a NULL context pointer or a context this layer did not hand out.
// The seeked-count pointers may be NULL.
BOOL BackupSeek(HANDLE hFile, DWORD dwLowBytesToSeek, DWORD dwHighBytesToSeek,
                LPDWORD lpdwLowByteSeeked, LPDWORD lpdwHighByteSeeked, LPVOID* lpContext) {
  if (lpdwLowByteSeeked != nullptr) *lpdwLowByteSeeked = 0;
  if (lpdwHighByteSeeked != nullptr) *lpdwHighByteSeeked = 0;
  if (lpContext == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  auto* context = static_cast<BackupContext*>(*lpContext);
  if (context != nullptr && !IsLiveContext(context)) return Fail(ERROR_INVALID_PARAMETER);
  if (LookupHandleAs<FileObject>(hFile) == nullptr) return Fail(ERROR_INVALID_HANDLE);

  const std::uint64_t wanted =
      (static_cast<std::uint64_t>(dwHighBytesToSeek) << 32) | dwLowBytesToSeek;
  const std::uint64_t skipped = context != nullptr ? context->Seek(wanted) : 0;
  if (lpdwLowByteSeeked != nullptr) *lpdwLowByteSeeked = static_cast<DWORD>(skipped);
  if (lpdwHighByteSeeked != nullptr) *lpdwHighByteSeeked = static_cast<DWORD>(skipped >> 32);
  if (skipped < wanted) return Fail(ERROR_SEEK);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
