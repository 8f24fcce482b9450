// Share-mode checks over the handle table.
#include "platform/linux/sharing.h"

#include "platform/linux/handles.h"
#include "platform/linux/unicode.h"

namespace tessaline::platform {
namespace {

bool SameFile(const FileObject& open, const StreamIdentity& target) {
  return open.device == target.device && open.inode == target.inode;
}

bool SameStream(const FileObject& open, const StreamIdentity& target) {
  return SameFile(open, target) && EqualNoCase(open.stream, target.stream);
}

// Whether one open's accesses are allowed by the other's share mode.
bool Allows(DWORD share, DWORD dataAccess) {
  if ((dataAccess & kDataRead) != 0 && (share & FILE_SHARE_READ) == 0) return false;
  if ((dataAccess & kDataWrite) != 0 && (share & FILE_SHARE_WRITE) == 0) return false;
  if ((dataAccess & kDataDelete) != 0 && (share & FILE_SHARE_DELETE) == 0) return false;
  return true;
}

}  // namespace

DWORD DataAccessFromGeneric(DWORD genericAccess) {
  DWORD data = 0;
  if ((genericAccess & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) != 0) data |= kDataRead;
  if ((genericAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0) data |= kDataWrite;
  if ((genericAccess & GENERIC_ALL) != 0) data |= kDataDelete;
  return data;
}

std::mutex& SharingMutex() {
  static std::mutex mutex;
  return mutex;
}

bool OpenCollides(const StreamIdentity& target, DWORD dataAccess, DWORD share) {
  if (dataAccess == 0) return false;
  bool collides = false;
  ForEachObject([&](const KernelObject& object) {
    const auto* open = dynamic_cast<const FileObject*>(&object);
    if (open == nullptr || !SameStream(*open, target)) return;
    const DWORD existing = DataAccessFromGeneric(open->access);
    if (existing == 0) return;
    if (!Allows(open->share, dataAccess) || !Allows(share, existing)) collides = true;
  });
  return collides;
}

bool DeleteCollides(const StreamIdentity& target) {
  bool collides = false;
  ForEachObject([&](const KernelObject& object) {
    const auto* open = dynamic_cast<const FileObject*>(&object);
    if (open == nullptr || DataAccessFromGeneric(open->access) == 0) return;
    const bool affected =
        target.stream.empty() ? SameFile(*open, target) : SameStream(*open, target);
    if (affected && (open->share & FILE_SHARE_DELETE) == 0) collides = true;
  });
  return collides;
}

}  // namespace tessaline::platform
