// Share-mode checks over the handle table.
#include "platform/linux/sharing.h"

#include <unistd.h>

#include <map>
#include <tuple>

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

bool HeldByProcess(const StreamIdentity& target) {
  bool held = false;
  ForEachObject([&](const KernelObject& object) {
    const auto* open = dynamic_cast<const FileObject*>(&object);
    if (open != nullptr && SameStream(*open, target)) held = true;
  });
  return held;
}

struct PendingKey {
  dev_t device;
  ino_t inode;
  std::wstring stream;
  bool operator<(const PendingKey& other) const {
    return std::tie(device, inode, stream) < std::tie(other.device, other.inode, other.stream);
  }
};

PendingKey KeyOf(const StreamIdentity& target) {
  std::wstring folded;
  for (wchar_t c : target.stream) folded += UpCase(c);
  return {target.device, target.inode, folded};
}

// Delete-pending streams and the path that removes each.
std::map<PendingKey, std::string>& PendingDeletes() {
  static std::map<PendingKey, std::string> pending;
  return pending;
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

bool MarkDeletePending(const StreamIdentity& target, const std::string& posixPath) {
  if (!HeldByProcess(target)) return false;
  PendingDeletes()[KeyOf(target)] = posixPath;
  return true;
}

bool IsDeletePending(const StreamIdentity& target) {
  return PendingDeletes().count(KeyOf(target)) != 0;
}

void FinishPendingDelete(const StreamIdentity& closed) {
  std::lock_guard lock(SharingMutex());
  auto& pending = PendingDeletes();
  const auto found = pending.find(KeyOf(closed));
  if (found == pending.end() || HeldByProcess(closed)) return;
  // Nobody is left to tell of a failure now; NTFS's removal at close cannot fail either.
  unlink(found->second.c_str());
  pending.erase(found);
}

}  // namespace tessaline::platform
