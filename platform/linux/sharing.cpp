// Share-mode checks over the handle table, and across processes through locks.
#include "platform/linux/sharing.h"

#include <fcntl.h>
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

// The bytes whose locks carry sharing across processes, far past any content: one per access
// held and one per access denied.
constexpr off_t kSharingBase = 0x7FFFFFFF00000000LL;
constexpr off_t kHeldByte[] = {kSharingBase + 1, kSharingBase + 2, kSharingBase + 3};
constexpr off_t kDeniedByte[] = {kSharingBase + 4, kSharingBase + 5, kSharingBase + 6};
constexpr DWORD kAccessBit[] = {kDataRead, kDataWrite, kDataDelete};
constexpr DWORD kShareBit[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

struct flock ByteLock(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// True when another open file description holds a lock on `byte`.
bool Taken(int fd, off_t byte) {
  struct flock lock = ByteLock(F_WRLCK, byte);
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool Mark(int fd, off_t byte) {
  struct flock lock = ByteLock(F_RDLCK, byte);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool ClaimSharing(int fd, bool readable, DWORD dataAccess, DWORD share, int& sharingFd) {
  if (dataAccess == 0) return true;
  int records = fd;
  if (!readable) {
    sharingFd = OpenNonBlocking(DescriptorPath(fd), O_RDONLY);
    if (sharingFd < 0) return true;  // unreadable for this process: nothing to record with
    records = sharingFd;
  }
  for (int i = 0; i < 3; ++i) {
    const bool marked = ((dataAccess & kAccessBit[i]) == 0 || Mark(records, kHeldByte[i])) &&
                        ((share & kShareBit[i]) != 0 || Mark(records, kDeniedByte[i]));
    if (!marked) return true;  // no locks here
  }
  for (int i = 0; i < 3; ++i) {
    if ((dataAccess & kAccessBit[i]) != 0 && Taken(records, kDeniedByte[i])) return false;
    if ((share & kShareBit[i]) == 0 && Taken(records, kHeldByte[i])) return false;
  }
  return true;
}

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
