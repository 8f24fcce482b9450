// BackupRead and BackupSeek on a real NTFS volume: the exact record bytes of files and folders,
// reads split anywhere, seeks that never leave their record, the release call, and the errors.
// Built natively only: Wine's BackupRead is a stub (ERROR_NOT_SUPPORTED).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"

namespace {

using tessaline::test::Narrow;
using tessaline::test::NtfsVolume;

constexpr DWORD kHeaderBytes = 20;

void AppendLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One record as the backup format lays it out: 20-byte header, UTF-16LE name, data.
std::string Record(DWORD id, DWORD attributes, std::wstring_view name, std::string_view data) {
  std::string out;
  AppendLe(out, id, 4);
  AppendLe(out, attributes, 4);
  AppendLe(out, data.size(), 8);
  AppendLe(out, name.size() * 2, 4);
  for (const wchar_t c : name) AppendLe(out, static_cast<std::uint16_t>(c), 2);
  out += data;
  return out;
}

std::string DataRecord(std::string_view data) { return Record(BACKUP_DATA, 0, L"", data); }

std::string StreamRecord(std::wstring_view stream, std::string_view data) {
  return Record(BACKUP_ALTERNATE_DATA, 0, L":" + std::wstring(stream) + L":$DATA", data);
}

std::uint64_t GetLe(std::string_view bytes, std::size_t offset, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

struct Parsed {
  DWORD id;
  DWORD attributes;
  std::string data;
};

// Splits a whole backup byte sequence into its records; fails the test on a malformed one.
std::vector<Parsed> ParseRecords(std::string_view bytes) {
  std::vector<Parsed> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeaderBytes) {
      ADD_FAILURE() << "truncated header at " << at;
      break;
    }
    const auto size = static_cast<std::size_t>(GetLe(bytes, at + 8, 8));
    const auto nameBytes = static_cast<std::size_t>(GetLe(bytes, at + 16, 4));
    const std::size_t dataAt = at + kHeaderBytes + nameBytes;
    if (dataAt + size > bytes.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      break;
    }
    records.push_back({static_cast<DWORD>(GetLe(bytes, at, 4)),
                       static_cast<DWORD>(GetLe(bytes, at + 4, 4)),
                       std::string(bytes.substr(dataAt, size))});
    at = dataAt + size;
  }
  return records;
}

// One backup session over one open object; releases the context and the handle at the end.
class Session {
 public:
  explicit Session(const std::wstring& path, DWORD access = GENERIC_READ,
                   DWORD flags = FILE_FLAG_BACKUP_SEMANTICS)
      : handle_(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, flags, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE)
      ADD_FAILURE() << "cannot open " << Narrow(path) << ": " << GetLastError();
  }
  ~Session() {
    if (context_ != nullptr) {
      DWORD scratch = 0;
      EXPECT_TRUE(BackupRead(nullptr, nullptr, 0, &scratch, TRUE, FALSE, &context_));
    }
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }
  LPVOID& context() { return context_; }

  // One BackupRead call; the bytes it delivered are appended to `out`.
  BOOL Read(std::string& out, DWORD count, BOOL security = FALSE) {
    std::string buffer(count, '\0');
    DWORD got = 0xdeadbeef;
    const BOOL ok = BackupRead(handle_, reinterpret_cast<LPBYTE>(buffer.data()), count, &got, FALSE,
                               security, &context_);
    if (ok) {
      EXPECT_LE(got, count);
      out.append(buffer, 0, got);
    }
    return ok;
  }

  // Everything to the end, `chunk` bytes per call. Every call but the last fills its buffer.
  std::string ReadAll(DWORD chunk, BOOL security = FALSE) {
    std::string all;
    for (;;) {
      const std::size_t before = all.size();
      if (!Read(all, chunk, security)) {
        ADD_FAILURE() << "BackupRead failed: " << GetLastError();
        break;
      }
      const std::size_t got = all.size() - before;
      if (got == 0) break;
      if (got < chunk) {
        std::string tail;
        EXPECT_TRUE(Read(tail, chunk, security));
        EXPECT_EQ(tail.size(), 0u) << "a short read before the end";
        break;
      }
    }
    return all;
  }

  // BackupSeek of `count` bytes; returns the count skipped.
  std::uint64_t Seek(std::uint64_t count, BOOL& ok) {
    DWORD low = 0xdeadbeef;
    DWORD high = 0xdeadbeef;
    ok = BackupSeek(handle_, static_cast<DWORD>(count), static_cast<DWORD>(count >> 32), &low,
                    &high, &context_);
    return (static_cast<std::uint64_t>(high) << 32) | low;
  }

 private:
  HANDLE handle_;
  LPVOID context_ = nullptr;
};

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume_.Ok());
  }

  NtfsVolume volume_;
};

TEST_F(BackupTest, FileGivesItsDataThenEachStream) {
  ASSERT_TRUE(volume_.WriteFile(L"f.txt", "hello"));
  ASSERT_TRUE(volume_.WriteStream(L"f.txt", L"a", "alpha"));
  ASSERT_TRUE(volume_.WriteStream(L"f.txt", L"b", "bravo!"));
  Session session(volume_.Path(L"f.txt"));
  ASSERT_TRUE(session.ok());

  EXPECT_EQ(session.ReadAll(4096),
            DataRecord("hello") + StreamRecord(L"a", "alpha") + StreamRecord(L"b", "bravo!"));
  // The end stays the end.
  std::string more;
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(session.Read(more, 4096));
  EXPECT_EQ(more, "");
}

// Folders have no unnamed data: only their streams, or nothing at all.
TEST_F(BackupTest, FolderGivesOnlyItsStreams) {
  ASSERT_TRUE(volume_.MakeDir(L"with"));
  ASSERT_TRUE(volume_.WriteStream(L"with", L"s", "x"));
  ASSERT_TRUE(volume_.MakeDir(L"without"));
  struct Row {
    const wchar_t* folder;
    std::string expected;
  };
  const Row rows[] = {{L"with", StreamRecord(L"s", "x")}, {L"without", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.folder));
    Session session(volume_.Path(row.folder));
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(session.ReadAll(4096), row.expected);
  }
}

TEST_F(BackupTest, ZeroLengthDataAndStreamsAreBareHeaders) {
  ASSERT_TRUE(volume_.WriteFile(L"empty.txt", ""));
  ASSERT_TRUE(volume_.WriteStream(L"empty.txt", L"nothing", ""));
  ASSERT_TRUE(volume_.WriteStream(L"empty.txt", L"one", "1"));
  Session session(volume_.Path(L"empty.txt"));
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.ReadAll(4096),
            DataRecord("") + StreamRecord(L"nothing", "") + StreamRecord(L"one", "1"));
}

// With bProcessSecurity TRUE the file's self-relative security descriptor comes first, marked
// STREAM_CONTAINS_SECURITY; with FALSE there is no such record.
TEST_F(BackupTest, SecurityRecordOnlyWhenAsked) {
  ASSERT_TRUE(volume_.WriteFile(L"s.txt", "data"));
  ASSERT_TRUE(volume_.WriteStream(L"s.txt", L"a", "alpha"));
  for (const BOOL security : {FALSE, TRUE}) {
    SCOPED_TRACE(security ? "security" : "no security");
    Session session(volume_.Path(L"s.txt"));
    ASSERT_TRUE(session.ok());
    const std::vector<Parsed> records = ParseRecords(session.ReadAll(4096, security));
    std::vector<DWORD> ids;
    for (const Parsed& record : records) ids.push_back(record.id);
    if (!security) {
      EXPECT_EQ(ids, (std::vector<DWORD>{BACKUP_DATA, BACKUP_ALTERNATE_DATA}));
      continue;
    }
    ASSERT_EQ(ids, (std::vector<DWORD>{BACKUP_SECURITY_DATA, BACKUP_DATA, BACKUP_ALTERNATE_DATA}));
    const Parsed& descriptor = records.front();
    EXPECT_EQ(descriptor.attributes, static_cast<DWORD>(STREAM_CONTAINS_SECURITY));
    ASSERT_GE(descriptor.data.size(), 20u);
    EXPECT_EQ(descriptor.data[0], 1) << "revision";
    EXPECT_NE(GetLe(descriptor.data, 2, 2) & 0x8000, 0u) << "SE_SELF_RELATIVE";
  }
}

// However the caller cuts its reads (a byte at a time, odd sizes, header-sized, large), the byte
// sequence is the same and every read but the last is filled.
TEST_F(BackupTest, ReadSplitsGiveTheSameBytes) {
  ASSERT_TRUE(volume_.WriteFile(L"split.txt", "0123456789abcdef"));
  ASSERT_TRUE(volume_.WriteStream(L"split.txt", L"empty", ""));
  ASSERT_TRUE(volume_.WriteStream(L"split.txt", L"long", std::string(3000, 'L')));
  ASSERT_TRUE(volume_.WriteStream(L"split.txt", L"short", "s"));
  Session whole(volume_.Path(L"split.txt"));
  ASSERT_TRUE(whole.ok());
  const std::string reference = whole.ReadAll(1 << 20, TRUE);
  const std::string withoutSecurity = DataRecord("0123456789abcdef") + StreamRecord(L"empty", "") +
                                      StreamRecord(L"long", std::string(3000, 'L')) +
                                      StreamRecord(L"short", "s");
  ASSERT_GT(reference.size(), withoutSecurity.size());
  EXPECT_EQ(ParseRecords(reference).front().id, static_cast<DWORD>(BACKUP_SECURITY_DATA));
  EXPECT_EQ(reference.substr(reference.size() - withoutSecurity.size()), withoutSecurity);

  for (const DWORD chunk : {1u, 7u, 20u, 4096u}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    Session session(volume_.Path(L"split.txt"));
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(session.ReadAll(chunk, TRUE), reference);
  }
}

// BackupSeek moves inside the current record's data only. Asked for more than remains, it skips
// what remains, says so, fails, and the next read is the next header.
TEST_F(BackupTest, SeekStaysInsideTheCurrentRecord) {
  ASSERT_TRUE(volume_.WriteFile(L"seek.txt", "0123456789"));
  ASSERT_TRUE(volume_.WriteStream(L"seek.txt", L"a", "alpha"));
  const std::string data = DataRecord("0123456789");
  const std::string next = StreamRecord(L"a", "alpha");

  struct Row {
    const char* name;
    DWORD readFirst;  // bytes read before the seek
    std::uint64_t seek;
    BOOL ok;
    std::uint64_t skipped;
    std::string after;  // the next 20 bytes read
  };
  const Row rows[] = {
      {"inside the data", kHeaderBytes, 4, TRUE, 4, "456789" + next.substr(0, 14)},
      {"exactly the rest", kHeaderBytes, 10, TRUE, 10, next.substr(0, 20)},
      {"past the end", kHeaderBytes, 11, FALSE, 10, next.substr(0, 20)},
      {"past the end by 4 GiB", kHeaderBytes, (std::uint64_t{1} << 32) + 1, FALSE, 10,
       next.substr(0, 20)},
      {"after part of the data", kHeaderBytes + 3, 100, FALSE, 7, next.substr(0, 20)},
      {"nothing", kHeaderBytes, 0, TRUE, 0, "0123456789" + next.substr(0, 10)},
      {"inside the header", 7, 5, FALSE, 0, data.substr(7, 20)},
      {"before the first read", 0, 5, FALSE, 0, data.substr(0, 20)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session session(volume_.Path(L"seek.txt"));
    ASSERT_TRUE(session.ok());
    std::string first;
    if (row.readFirst > 0) {
      ASSERT_TRUE(session.Read(first, row.readFirst));
    }
    EXPECT_EQ(first, data.substr(0, row.readFirst));
    BOOL ok = FALSE;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(session.Seek(row.seek, ok), row.skipped);
    EXPECT_EQ(ok, row.ok);
    if (!row.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
    }
    std::string after;
    ASSERT_TRUE(session.Read(after, 20));
    EXPECT_EQ(after, row.after);
  }
}

// Walking as the stream enumerator does (header, name, one seek over the data) over a stream of
// several megabytes lands on the next header.
TEST_F(BackupTest, LargeStreamIsSkippedBySeek) {
  constexpr std::uint64_t kBig = 6u << 20;
  ASSERT_TRUE(volume_.WriteFile(L"big.txt", "abc"));
  ASSERT_TRUE(volume_.WriteStream(L"big.txt", L"big", std::string(kBig, 'B')));
  ASSERT_TRUE(volume_.WriteStream(L"big.txt", L"tail", "tail"));
  Session session(volume_.Path(L"big.txt"));
  ASSERT_TRUE(session.ok());

  struct Seen {
    DWORD id;
    std::string name;
    std::uint64_t size;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (;;) {
    std::string header;
    ASSERT_TRUE(session.Read(header, kHeaderBytes, TRUE));
    if (header.empty()) break;
    ASSERT_EQ(header.size(), kHeaderBytes);
    const auto nameBytes = static_cast<DWORD>(GetLe(header, 16, 4));
    std::string name;
    if (nameBytes > 0) {
      ASSERT_TRUE(session.Read(name, nameBytes, TRUE));
    }
    const std::uint64_t size = GetLe(header, 8, 8);
    if (size > 0) {
      BOOL ok = FALSE;
      EXPECT_EQ(session.Seek(size, ok), size);
      EXPECT_TRUE(ok);
    }
    std::string narrow;
    for (std::size_t i = 0; i + 1 < name.size(); i += 2) narrow += name[i];
    const auto id = static_cast<DWORD>(GetLe(header, 0, 4));
    if (id != BACKUP_SECURITY_DATA) seen.push_back({id, narrow, size});
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{BACKUP_DATA, "", 3},
                                     {BACKUP_ALTERNATE_DATA, ":big:$DATA", kBig},
                                     {BACKUP_ALTERNATE_DATA, ":tail:$DATA", 4}}));
}

// The release call frees the context whatever the other arguments are, and a new session starts
// from the beginning. (The sanitizer build reports a context that was never freed.)
TEST_F(BackupTest, AbortReleasesTheContext) {
  ASSERT_TRUE(volume_.WriteFile(L"abort.txt", "abort"));
  ASSERT_TRUE(volume_.WriteStream(L"abort.txt", L"a", "alpha"));
  Session session(volume_.Path(L"abort.txt"));
  ASSERT_TRUE(session.ok());
  std::string part;
  ASSERT_TRUE(session.Read(part, 23));
  ASSERT_NE(session.context(), nullptr);

  DWORD scratch = 0;
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(BackupRead(nullptr, nullptr, 0, &scratch, TRUE, TRUE, &session.context()));
  session.context() = nullptr;
  LPVOID none = nullptr;
  EXPECT_TRUE(BackupRead(nullptr, nullptr, 0, &scratch, TRUE, FALSE, &none));

  EXPECT_EQ(session.ReadAll(4096), DataRecord("abort") + StreamRecord(L"a", "alpha"));
}

TEST_F(BackupTest, RefusesHandlesItCannotRead) {
  ASSERT_TRUE(volume_.WriteFile(L"h.txt", "h"));
  Session writeOnly(volume_.Path(L"h.txt"), GENERIC_WRITE);
  ASSERT_TRUE(writeOnly.ok());
  struct Row {
    const char* name;
    HANDLE handle;
    DWORD error;
  };
  const Row rows[] = {
      {"invalid handle", INVALID_HANDLE_VALUE, ERROR_INVALID_HANDLE},
      {"no read access", writeOnly.handle(), ERROR_ACCESS_DENIED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BYTE buffer[64];
    DWORD got = 0xdeadbeef;
    LPVOID context = nullptr;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(BackupRead(row.handle, buffer, sizeof buffer, &got, FALSE, FALSE, &context));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(context, nullptr);
  }
}

// A junction opened as itself gives its reparse buffer (tag first); opened normally, it is its
// target folder.
TEST_F(BackupTest, JunctionGivesReparseDataOnlyWhenOpenedAsItself) {
  ASSERT_TRUE(volume_.MakeDir(L"target"));
  ASSERT_TRUE(volume_.WriteStream(L"target", L"t", "target stream"));
  ASSERT_TRUE(volume_.MakeJunction(L"link", L"target"));
  struct Row {
    const char* name;
    DWORD flags;
    std::vector<DWORD> ids;
  };
  const Row rows[] = {
      {"as itself",
       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
       {BACKUP_REPARSE_DATA}},
      {"followed", FILE_FLAG_BACKUP_SEMANTICS, {BACKUP_ALTERNATE_DATA}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session session(volume_.Path(L"link"), GENERIC_READ, row.flags);
    ASSERT_TRUE(session.ok());
    const std::vector<Parsed> records = ParseRecords(session.ReadAll(4096));
    std::vector<DWORD> ids;
    for (const Parsed& record : records) ids.push_back(record.id);
    ASSERT_EQ(ids, row.ids);
    if (ids.front() == BACKUP_REPARSE_DATA) {
      EXPECT_EQ(GetLe(records.front().data, 0, 4), IO_REPARSE_TAG_MOUNT_POINT);
    } else {
      EXPECT_EQ(records.front().data, "target stream");
    }
  }
}

// ntfs-3g cannot list more than 64 KiB of stream names. Below that every stream is listed; above
// it the object fails as unreadable rather than losing streams.
TEST_F(BackupTest, StreamListBeyondNtfs3gLimitFailsRatherThanShrinks) {
  struct Row {
    const wchar_t* file;
    int streams;  // names of 250 characters
    bool readable;
  };
  const Row rows[] = {{L"200.txt", 200, true}, {L"300.txt", 300, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.file));
    ASSERT_TRUE(volume_.WriteFile(row.file, "x"));
    for (int i = 0; i < row.streams; ++i) {
      std::wstring name = std::to_wstring(1000 + i);
      name.resize(250, L'n');
      ASSERT_TRUE(volume_.WriteStream(row.file, name, ""));
    }
    Session session(volume_.Path(row.file));
    ASSERT_TRUE(session.ok());
    if (row.readable) {
      EXPECT_EQ(ParseRecords(session.ReadAll(1 << 16)).size(),
                static_cast<std::size_t>(row.streams) + 1);
      continue;
    }
    std::string out;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(session.Read(out, 4096));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(session.context(), nullptr);
  }
}

}  // namespace
