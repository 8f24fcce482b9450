#include "tests/support/FragmentedStreams.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

#if !defined(_WIN32)
#include <sys/xattr.h>
#endif

namespace tessaline::test {
namespace {

constexpr DWORD kCluster = 4096;
constexpr wchar_t kPieces[] = L"fragments";
constexpr wchar_t kFiller[] = L"fragments-filler";
constexpr wchar_t kLastFiller[] = L"fragments-filler-last";

// Writes `bytes` to a new file, or appends to `path` until the volume is full when `untilFull`.
bool WriteAll(const std::wstring& path, const std::string& bytes, bool untilFull) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  while (ok && untilFull) {
    ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
  }
  CloseHandle(file);
  return ok || untilFull;
}

// How many times ntfs-3g names `stream` in the host's list.
int ListedTimes([[maybe_unused]] const std::string& posixHost,
                [[maybe_unused]] const std::string& stream) {
  int times = 0;
#if !defined(_WIN32)
  std::string list(1 << 16, '\0');
  const ssize_t size = getxattr(posixHost.c_str(), "ntfs.streams.list", list.data(), list.size());
  if (size < 0) return -1;
  list.resize(static_cast<std::size_t>(size));
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    times += list.compare(start, end - start, stream) == 0 ? 1 : 0;
    start = end + 1;
  }
#endif
  return times;
}

}  // namespace

bool MakeFragmentedStreams(NtfsVolume& volume, std::wstring_view host,
                           const std::vector<std::wstring>& names, int clusters) {
  if (RunningUnderWine()) {
    ADD_FAILURE() << "fragmented streams are made natively only";
    return false;
  }
  // One cluster-sized file per hole to be, and a spacer after each; then the rest filled.
  const int files = 2 * clusters * static_cast<int>(names.size()) + 16;
  if (!volume.MakeDir(kPieces)) return false;
  const std::string cluster(kCluster, 'p');
  for (int i = 0; i < files; ++i) {
    if (!WriteAll(volume.Path(std::wstring(kPieces) + L"\\" + std::to_wstring(i)), cluster,
                  false)) {
      ADD_FAILURE() << "cannot write piece " << i << ": the volume is too small";
      return false;
    }
  }
  // Large pieces first, then single clusters: the last free clusters (NTFS keeps a zone for the
  // MFT until the rest is full) go too.
  WriteAll(volume.Path(kFiller), std::string(64 * kCluster, 'f'), true);
  WriteAll(volume.Path(kLastFiller), cluster, true);
  for (int i = 0; i < files; i += 2) {
    DeleteFileW(volume.Path(std::wstring(kPieces) + L"\\" + std::to_wstring(i)).c_str());
  }
  if (!volume.WriteFile(host, "fragmented host")) return false;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string content(static_cast<std::size_t>(clusters) * kCluster,
                              static_cast<char>('a' + n));
    if (!volume.WriteStream(host, names[n], content)) return false;
  }
  // The pieces left and the filler go, so the volume has room again for the test.
  DeleteFileW(volume.Path(kFiller).c_str());
  DeleteFileW(volume.Path(kLastFiller).c_str());
  for (int i = 1; i < files; i += 2) {
    DeleteFileW(volume.Path(std::wstring(kPieces) + L"\\" + std::to_wstring(i)).c_str());
  }
  RemoveDirectoryW(volume.Path(kPieces).c_str());
  for (const std::wstring& name : names) {
    const int times = ListedTimes(volume.PosixPath(host), NarrowName(name));
    if (times < 2) {
      ADD_FAILURE() << "ntfs-3g lists stream " << Narrow(name) << " " << times
                    << " times: it is not split over several records";
      return false;
    }
  }
  return true;
}

}  // namespace tessaline::test
