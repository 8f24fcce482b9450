// The handle table. A HANDLE is the address of the KernelObject it names; the table owns every
// object, so a handle stays valid exactly until CloseHandle (or FindClose) releases it, and a
// stale or forged value is found missing instead of being dereferenced.
#include "platform/linux/handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace tessaline::platform {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::unique_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

FileObject::~FileObject() {
  if (fd >= 0) close(fd);
  if (sharingFd >= 0) close(sharingFd);
}

int FileObject::DataDescriptor() {
  if (!dataPending) return fd;
  // Reopened through the held descriptor, so it is the object the handle was opened on even if
  // its name has changed since.
  const int data = OpenNonBlocking(DescriptorPath(fd), O_RDONLY);
  if (data < 0) return -1;
  close(fd);
  fd = data;
  dataPending = false;
  return fd;
}

int OpenNonBlocking(const std::string& path, int flags, mode_t mode) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  // F_SETFL looks only at the status flags, which are the ones passed to open: no need to read
  // them back first.
  if ((flags & O_PATH) == 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

HANDLE RegisterHandle(std::unique_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  HANDLE handle = object.get();
  table.objects.emplace(handle, std::move(object));
  return handle;
}

KernelObject* LookupHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.objects.find(handle);
  return found == table.objects.end() ? nullptr : found->second.get();
}

bool ReleaseHandle(HANDLE handle) {
  std::unique_ptr<KernelObject> released;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.objects.find(handle);
    if (found == table.objects.end()) return false;
    released = std::move(found->second);
    table.objects.erase(found);
  }
  // Destroyed outside the lock: a destructor may close descriptors or take other locks.
  return true;
}

void ForEachObject(const std::function<void(const KernelObject&)>& visit) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (const auto& [handle, object] : table.objects) visit(*object);
}

}  // namespace tessaline::platform
