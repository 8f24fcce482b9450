// Raw volume access on Windows (see platform/RawVolume.h).
#include <algorithm>
#include <vector>

#include "platform/RawVolume.h"

namespace tessaline::platform {
namespace {

// Volume handles read whole sectors at sector-aligned offsets only; every read is widened to
// this alignment, which covers every sector size NTFS allows, and image files do not mind.
constexpr std::uint64_t kAlignment = 4096;

class Win32Device : public RawDevice {
 public:
  explicit Win32Device(HANDLE handle) : handle_(handle) {}
  ~Win32Device() override { CloseHandle(handle_); }
  Win32Device(const Win32Device&) = delete;
  Win32Device& operator=(const Win32Device&) = delete;

  bool ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
    const std::uint64_t first = offset / kAlignment * kAlignment;
    const std::uint64_t end = (offset + out.size() + kAlignment - 1) / kAlignment * kAlignment;
    if (end < offset || end - first > (1u << 30)) return false;
    buffer_.resize(static_cast<std::size_t>(end - first) + kAlignment);
    // The buffer itself aligned too, as unbuffered device reads ask.
    auto* base = reinterpret_cast<std::byte*>(
        (reinterpret_cast<std::uintptr_t>(buffer_.data()) + kAlignment - 1) / kAlignment * kAlignment);
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(first);
    if (!SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN)) return false;
    DWORD got = 0;
    const auto want = static_cast<DWORD>(end - first);
    if (!ReadFile(handle_, base, want, &got, nullptr)) return false;
    // An image may end inside the last aligned block: only the bytes asked for must be there.
    if (got < offset + out.size() - first) return false;
    std::copy_n(base + (offset - first), out.size(), out.begin());
    return true;
  }

 private:
  HANDLE handle_;
  std::vector<std::byte> buffer_;
};

}  // namespace

std::unique_ptr<RawDevice> OpenRawDevice(const std::wstring& path, DWORD& error) {
  // Others may go on writing to the volume; this handle only reads.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return nullptr;
  }
  return std::make_unique<Win32Device>(handle);
}

// "X:\…" and "\\?\X:\…" lie on the volume "\\.\X:"; other forms (network paths, volume GUIDs)
// are not read this way.
bool FindVolumeBeneath(const std::wstring& folder, VolumeBeneath& out, DWORD& error) {
  std::wstring_view path = folder;
  if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
  const bool drive = path.size() >= 2 && path[1] == L':' &&
                     ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  if (!drive || (path.size() > 2 && path[2] != L'\\')) {
    error = ERROR_NOT_SUPPORTED;
    return false;
  }
  out.device = L"\\\\.\\" + std::wstring(path.substr(0, 2));
  out.inside = path.size() > 2 ? std::wstring(path.substr(2)) : L"\\";
  return true;
}

}  // namespace tessaline::platform
