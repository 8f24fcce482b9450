// CreateFileMappingW, for the one use Tessaline makes of it: asking whether a file or stream is
// an executable image. Section objects need a memory manager that Linux does not have in this
// form, so only image sections are created, and only as a verdict: the layer validates the PE
// headers with its own validator (platform/rules/PeImage.cpp) and never maps a view or runs anything.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/rules/PeImage.h"
#include "platform/win32.h"

namespace tessaline::platform {
namespace {

// An image section that passed the loader's checks. It holds nothing: no view can be mapped
// from it, and CloseHandle releases it like any other object.
struct MappingObject : KernelObject {
  DWORD protection = 0;
  std::uint64_t imageFileSize = 0;
};

constexpr DWORD kSectionFlagMask = 0xFFFFFF00UL;  // SEC_* live above the page-protection byte
constexpr DWORD kPageProtectionMask = 0x000000FFUL;

bool HasAccess(DWORD granted, DWORD wanted) {
  return (granted & GENERIC_ALL) != 0 || (granted & wanted) == wanted;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// CreateFileMappingW —
// https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-createfilemappingw
//
// Emulates: creation of an image section from an open file or named stream (flProtect
// SEC_IMAGE | PAGE_EXECUTE_READ, or SEC_IMAGE | PAGE_READONLY), maximum size 0, no name. The
// new handle refers to a section object that CloseHandle releases; nothing is mapped.
// Maps onto: fstat and pread on the handle's descriptor, reading only the DOS and PE headers and
// the section table, then the PE validator.
// Access, as Windows checks it: the file handle needs GENERIC_READ, and GENERIC_EXECUTE too for
// PAGE_EXECUTE_READ; otherwise ERROR_ACCESS_DENIED.
// Errors: bytes the loader refuses (an empty file included), and a directory handle, give
// ERROR_BAD_EXE_FORMAT (193) as Windows' NT statuses for these map to; a handle that is no open
// file or stream (NULL, INVALID_HANDLE_VALUE, a closed or foreign handle) gives
// ERROR_INVALID_HANDLE; errno from fstat/pread goes through the layer's errno table (EIO →
// ERROR_GEN_FAILURE, …).
// Refuses honestly with ERROR_NOT_SUPPORTED: data sections (no SEC_IMAGE), other protections,
// a non-zero maximum size and named sections. The security attributes are ignored (inheritance
// means nothing without child processes).
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                          DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                          LPCWSTR lpName) {
  (void)lpFileMappingAttributes;
  const DWORD sectionFlags = flProtect & kSectionFlagMask;
  const DWORD protection = flProtect & kPageProtectionMask;
  if (sectionFlags != SEC_IMAGE ||
      (protection != PAGE_EXECUTE_READ && protection != PAGE_READONLY) || dwMaximumSizeHigh != 0 ||
      dwMaximumSizeLow != 0 || lpName != nullptr) {
    Fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }

  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const DWORD needed =
      protection == PAGE_EXECUTE_READ ? GENERIC_READ | GENERIC_EXECUTE : GENERIC_READ;
  if (!HasAccess(file->access, needed)) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (file->isDirectory || file->fd < 0) {
    Fail(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  const int fd = file->DataDescriptor();
  if (fd < 0) {
    FailWithErrno(errno);
    return nullptr;
  }

  // pread leaves the handle's file position alone, as Windows' section creation does.
  int readError = 0;
  const ImageReader read = [fd, &readError](std::uint64_t offset, std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got =
          pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) readError = errno;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  };

  // Most streams are no image at all, and their first bytes say so: a DOS header that cannot be
  // read whole, or one without "MZ", is refused whatever the size (empty and short files
  // included), so the size is asked for only when the headers are worth checking. A read error
  // takes the full path, which reports it exactly as before.
  std::array<std::byte, 64> dos{};
  if (read(0, dos)) {
    if (dos[0] != std::byte{'M'} || dos[1] != std::byte{'Z'}) {
      Fail(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  } else if (readError == 0) {
    Fail(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  readError = 0;

  struct stat st {};
  if (fstat(fd, &st) != 0) {
    FailWithErrno(errno);
    return nullptr;
  }
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  const bool loadable = IsLoadableImage(read, fileSize);
  if (readError != 0) {
    FailWithErrno(readError);
    return nullptr;
  }
  if (!loadable) {
    Fail(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }

  auto mapping = std::make_unique<MappingObject>();
  mapping->protection = protection;
  mapping->imageFileSize = fileSize;
  SetLastError(ERROR_SUCCESS);  // no name, so never ERROR_ALREADY_EXISTS
  return RegisterHandle(std::move(mapping));
}
