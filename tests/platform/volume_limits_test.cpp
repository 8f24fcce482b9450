// The layer at the volume's limits, as the stream operations meet them: a full volume, a
// read-only mount, and a stream larger than 4 GiB. Each needs a volume of its own (a small one, a
// read-only mount, a sparse one of several GiB), which only the native build can make.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

constexpr DWORD kStale = 0xdeadbeef;

// Writes `chunk` bytes at a time until WriteFile fails; returns its error (0: never failed).
DWORD WriteUntilFull(HANDLE file, std::size_t chunk, std::uint64_t limit) {
  const std::string bytes(chunk, 'x');
  for (std::uint64_t total = 0; total < limit; total += chunk) {
    DWORD written = kStale;
    SetLastError(kStale);
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      EXPECT_LT(written, chunk) << "a failed write reports what it wrote";
      return GetLastError();
    }
    EXPECT_EQ(written, chunk);
  }
  return 0;
}

TEST(FullVolume, WritesAndNewStreamsFailWithDiskFull) {
  NtfsVolume volume(VolumeOptions{.sizeMiB = 8});
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "host"));
  {
    const HANDLE file = CreateFileW(volume.Path(L"fill.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(WriteUntilFull(file, 1 << 20, 64ull << 20), DWORD{ERROR_DISK_FULL});
    EXPECT_TRUE(CloseHandle(file));
  }
  // A stream's data needs clusters of its own once it outgrows the file's record.
  {
    const HANDLE stream = CreateFileW(volume.Path(L"host.txt:big").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, 0, nullptr);
    ASSERT_NE(stream, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(WriteUntilFull(stream, 64 << 10, 64ull << 20), DWORD{ERROR_DISK_FULL});
    EXPECT_TRUE(CloseHandle(stream));
  }
  // Empty streams live in the file's record until it is full; then each new one needs space
  // the volume no longer has.
  DWORD error = 0;
  for (int i = 0; i < 1000 && error == 0; ++i) {
    const std::wstring path = volume.Path(L"host.txt:e" + std::to_wstring(i));
    SetLastError(kStale);
    const HANDLE stream = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (stream == INVALID_HANDLE_VALUE) {
      error = GetLastError();
    } else {
      CloseHandle(stream);
    }
  }
  EXPECT_EQ(error, DWORD{ERROR_DISK_FULL});
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "host") << "the host is unharmed";
}

TEST(ReadOnlyVolume, RefusesEveryChangeWithWriteProtect) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "stream"));
  ASSERT_TRUE(volume.SetReadOnly(true));
  struct Row {
    const char* name;
    std::function<BOOL()> call;
  };
  const auto open = [&](const wchar_t* relative, DWORD access, DWORD disposition) {
    return [&volume, relative, access, disposition] {
      const HANDLE file = CreateFileW(volume.Path(relative).c_str(), access, FILE_SHARE_READ, nullptr,
                                      disposition, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return FALSE;
      CloseHandle(file);
      return TRUE;
    };
  };
  const Row rows[] = {
      {"open a file for writing", open(L"a.txt", GENERIC_WRITE, OPEN_EXISTING)},
      {"open a stream for writing", open(L"a.txt:s", GENERIC_WRITE, OPEN_EXISTING)},
      {"truncate a file", open(L"a.txt", GENERIC_WRITE, TRUNCATE_EXISTING)},
      {"create a file", open(L"new.txt", GENERIC_WRITE, CREATE_NEW)},
      {"create a stream", open(L"a.txt:new", GENERIC_WRITE, CREATE_NEW)},
      {"create a folder's stream", open(L"dir:new", GENERIC_WRITE, CREATE_ALWAYS)},
      {"delete a file", [&] { return DeleteFileW(volume.Path(L"a.txt").c_str()); }},
      {"delete a stream", [&] { return DeleteFileW(volume.Path(L"a.txt:s").c_str()); }},
      {"set a file's attributes",
       [&] { return SetFileAttributesW(volume.Path(L"a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN); }},
      {"set a folder's attributes",
       [&] { return SetFileAttributesW(volume.Path(L"dir").c_str(), FILE_ATTRIBUTE_READONLY); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(kStale);
    EXPECT_FALSE(row.call());
    EXPECT_EQ(GetLastError(), DWORD{ERROR_WRITE_PROTECT});
  }
  // Reading is not a change.
  EXPECT_TRUE(open(L"a.txt:s", GENERIC_READ, OPEN_EXISTING)());
  EXPECT_EQ(volume.ReadStream(L"a.txt", L"s"), "stream");
  EXPECT_EQ(GetFileAttributesW(volume.Path(L"a.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Sizes past 4 GiB travel in two 32-bit words: the backup header's size and BackupSeek's high
// word must carry the high one. (The walker's size text for such a stream: scan_walker.)
TEST(LargeStream, BeyondFourGiBThroughBackupReadAndBackupSeek) {
  NtfsVolume volume(VolumeOptions{.sizeMiB = 6 * 1024});
  ASSERT_TRUE(volume.Ok());
  constexpr std::uint64_t kSize = (4ull << 30) + 10;
  ASSERT_TRUE(volume.MakeDir(L"t"));
  ASSERT_TRUE(volume.WriteFile(L"t\\big.txt", ""));
  ASSERT_TRUE(volume.SetStreamSize(L"t\\big.txt", L"huge", kSize));

  const HANDLE file = CreateFileW(volume.Path(L"t\\big.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  LPVOID context = nullptr;
  // An empty main stream, then the named one; each header is 20 bytes and the name follows.
  auto readHeader = [&](std::uint32_t& id, std::uint64_t& size, std::wstring& name) {
    BYTE header[20] = {};
    DWORD got = 0;
    if (!BackupRead(file, header, sizeof header, &got, FALSE, FALSE, &context) || got != sizeof header) {
      return false;
    }
    id = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    size = 0;
    for (int i = 7; i >= 0; --i) size = size << 8 | header[8 + i];
    const std::uint32_t nameBytes = header[16] | header[17] << 8;
    std::vector<BYTE> raw(nameBytes);
    if (nameBytes > 0 && (!BackupRead(file, raw.data(), nameBytes, &got, FALSE, FALSE, &context) || got != nameBytes)) {
      return false;
    }
    name.clear();
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) name += static_cast<wchar_t>(raw[i] | raw[i + 1] << 8);
    return true;
  };
  std::uint32_t id = 0;
  std::uint64_t size = 0;
  std::wstring name;
  ASSERT_TRUE(readHeader(id, size, name)) << GetLastError();
  EXPECT_EQ(id, DWORD{BACKUP_DATA});
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(readHeader(id, size, name)) << GetLastError();
  EXPECT_EQ(id, DWORD{BACKUP_ALTERNATE_DATA});
  EXPECT_EQ(Narrow(name), ":huge:$DATA");
  EXPECT_EQ(size, kSize);
  // Past the first 4 GiB with the high word, then the ten bytes left; nothing is read.
  DWORD low = kStale;
  DWORD high = kStale;
  ASSERT_TRUE(BackupSeek(file, 0, 1, &low, &high, &context)) << GetLastError();
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 1u);
  ASSERT_TRUE(BackupSeek(file, 10, 0, &low, &high, &context)) << GetLastError();
  EXPECT_EQ(low, 10u);
  EXPECT_EQ(high, 0u);
  BYTE rest[64];
  DWORD got = kStale;
  EXPECT_TRUE(BackupRead(file, rest, sizeof rest, &got, FALSE, FALSE, &context));
  EXPECT_EQ(got, 0u) << "the stream was the last record";
  EXPECT_TRUE(BackupRead(file, nullptr, 0, &got, TRUE, FALSE, &context));
  CloseHandle(file);

}

}  // namespace
}  // namespace tessaline::test
