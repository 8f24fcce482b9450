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
  int fd = -1;             // -1 for directories opened with backup semantics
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
};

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
