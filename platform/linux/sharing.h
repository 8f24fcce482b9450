// Share-mode checks as NTFS makes them: per stream, and only between opens that ask for data
// access (MS-FSA 2.1.5.1.2.2). Attribute-only opens (access 0) never collide. Among this
// process's handles the handle table answers; across processes, open-file-description locks on
// each data descriptor carry its accesses and share mode (see ClaimSharing).
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include "platform/win32.h"

namespace tessaline::platform {

// Which data accesses an open holds, in the terms of the sharing rules.
enum DataAccess : DWORD {
  kDataRead = 0x1,    // FILE_READ_DATA or FILE_EXECUTE
  kDataWrite = 0x2,   // FILE_WRITE_DATA or FILE_APPEND_DATA
  kDataDelete = 0x4,  // DELETE
};

// The data accesses that GENERIC_* rights grant.
DWORD DataAccessFromGeneric(DWORD genericAccess);

struct StreamIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::wstring stream;  // empty: the main stream or the directory itself
};

// Held across a sharing check and the registration of the new handle, so that two threads
// cannot both pass the check before either handle is in the table.
std::mutex& SharingMutex();

// True when an open with `dataAccess` and `share` (FILE_SHARE_*) collides with an open handle.
bool OpenCollides(const StreamIdentity& target, DWORD dataAccess, DWORD share);
// Across processes: records which accesses an open holds and which it denies to others, then
// checks that no other open of the same object (in any process) denies what it asks or holds
// what it denies. False when one does (a sharing violation); the caller then closes what it
// opened, which withdraws the records.
// The records are open-file-description read locks on bytes far past any content, which the
// kernel keeps for FUSE file systems that have no locking of their own (ntfs-3g has none); they
// go with the descriptor. Read locks need a readable descriptor: for a write-only `fd` a read
// descriptor of the same object is opened into `sharingFd`. ntfs-3g gives each "host:stream"
// name an inode of its own, so the records are per stream, as NTFS's checks are.
// Records come before the check, so two opens that race both see each other and both are
// refused: never both let through. A descriptor that takes no locks (a file system without
// them) is let through; the handle table's check still applies.
bool ClaimSharing(int fd, bool readable, DWORD dataAccess, DWORD share, int& sharingFd);

// True when deleting the target collides: for a named stream, a handle on that stream without
// FILE_SHARE_DELETE; for the main stream (the whole file), such a handle on any of its streams,
// since the file goes with them.
bool DeleteCollides(const StreamIdentity& target);

// Delete-pending named streams. ntfs-3g refuses to remove a stream that is open (EINVAL), where
// NTFS marks it for deletion and removes it when its last handle closes; the layer does the
// same: the stream stays until then, and opening it meanwhile is ERROR_ACCESS_DENIED
// (STATUS_DELETE_PENDING). The first two are called with SharingMutex() held.
// Marks the stream when this process holds a handle on it (else false: someone else holds it).
bool MarkDeletePending(const StreamIdentity& target, const std::string& posixPath);
bool IsDeletePending(const StreamIdentity& target);
// Called after a handle on `closed` was released, without the mutex: removes the stream if it
// was delete-pending and that was its last handle.
void FinishPendingDelete(const StreamIdentity& closed);

}  // namespace tessaline::platform
