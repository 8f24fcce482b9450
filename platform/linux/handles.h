// The process's handle table: a HANDLE is a pointer to a KernelObject the layer owns.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/win32.h"

namespace tessaline::platform {

struct KernelObject {
  virtual ~KernelObject() = default;
};

// What FindClose releases: a directory search or a stream search. On Windows neither is a
// kernel handle, so FindClose refuses every other kind.
struct SearchHandleObject : KernelObject {};

// An open file, directory or named stream.
struct FileObject : KernelObject {
  ~FileObject() override;  // closes fd
  // The data descriptor. While `dataPending`, it is an O_PATH descriptor that only holds the
  // object (a backup program's read open), and DataDescriptor() opens a file's data through it
  // on first use.
  int fd = -1;
  bool dataPending = false;
  // A read descriptor of the same object that carries the sharing records of a write-only `fd`
  // (sharing.h), or -1.
  int sharingFd = -1;
  std::string posixPath;   // what was opened (host or host:stream)
  std::string hostPath;    // the host object
  std::wstring stream;     // empty for the main stream
  dev_t device = 0;
  ino_t inode = 0;
  bool isDirectory = false;
  mode_t hostMode = 0;     // the host's lstat mode when the open learned it (links not followed)
  DWORD access = 0;        // GENERIC_* as asked
  DWORD share = 0;         // FILE_SHARE_* as given
  DWORD flags = 0;         // FILE_FLAG_* as given

  // The descriptor to read or write through, opening the held object's data for reading the
  // first time it is needed. -1 with errno set when that open fails.
  int DataDescriptor();
};

// open(2) that never blocks: ntfs-3g shows an empty SYSTEM file as a FIFO, whose plain open
// would wait for a writer. The descriptor is made blocking again afterwards.
int OpenNonBlocking(const std::string& path, int flags, mode_t mode = 0);
// The path that names what an open descriptor holds ("/proc/self/fd/N"), for the calls that an
// O_PATH descriptor does not take itself.
std::string DescriptorPath(int fd);

// Transfers ownership of the object to the table and returns its handle.
HANDLE RegisterHandle(std::unique_ptr<KernelObject> object);
// The object behind a handle, or nullptr for INVALID_HANDLE_VALUE, NULL and unknown handles.
KernelObject* LookupHandle(HANDLE handle);
template <class T>
T* LookupHandleAs(HANDLE handle) {
  return dynamic_cast<T*>(LookupHandle(handle));
}
// Removes and destroys the object; false for unknown handles.
bool ReleaseHandle(HANDLE handle);
// Calls visit for every object in the table, under the table's lock: visit must not call back
// into the table. Sharing checks use it to find the other opens of a stream.
void ForEachObject(const std::function<void(const KernelObject&)>& visit);

}  // namespace tessaline::platform
