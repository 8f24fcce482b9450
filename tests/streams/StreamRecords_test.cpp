// The record loop over backup bytes held in memory: the same loop the enumerator runs over
// BackupRead, fed records that a real object would give and records no real object gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/StreamRecords.h"
#include "tests/streams/MemoryBackup.h"

namespace tessaline {
namespace {

using test::MemoryBackup;

template <class T>
void AppendLe(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Record(std::uint32_t id, std::wstring_view name, std::string_view data,
                   std::uint32_t attributes = 0) {
  std::string out;
  AppendLe<std::uint32_t>(out, id);
  AppendLe<std::uint32_t>(out, attributes);
  AppendLe<std::uint64_t>(out, data.size());
  AppendLe<std::uint32_t>(out, static_cast<std::uint32_t>(name.size() * 2));
  for (const wchar_t c : name) AppendLe<std::uint16_t>(out, static_cast<std::uint16_t>(c));
  out += data;
  return out;
}

// A record whose header lies about its data size or its name size.
std::string WithDataSize(std::string record, std::int64_t size) {
  std::string field;
  AppendLe<std::uint64_t>(field, static_cast<std::uint64_t>(size));
  return record.replace(8, 8, field);
}

std::string WithNameBytes(std::string record, std::uint32_t bytes) {
  std::string field;
  AppendLe<std::uint32_t>(field, bytes);
  return record.replace(16, 4, field);
}

// The result of one call, and the four result fields as they must stand after it.
struct Step {
  bool ok;
  DWORD error;  // checked when !ok
  std::uint8_t streamId;
  std::wstring name;
  LONGLONG size;
  DWORD attributes;
};

struct RecordCase {
  const char* label;
  std::string bytes;
  TStreamIds filter;
  std::vector<Step> steps;
  std::size_t skips;  // data skips asked for over all steps
  std::size_t failReadAt;
};

const std::wstring kLongestName(kMaxStreamNameBytes / 2, L'n');

constexpr std::size_t kNever = MemoryBackup::kNever;
constexpr DWORD kAlt = BACKUP_ALTERNATE_DATA;

std::vector<RecordCase> RecordCases() {
  return {
      {"named streams follow the main data; data of size 0 is not skipped",
       Record(BACKUP_DATA, L"", "hello") + Record(kAlt, L":a:$DATA", "xy") + Record(kAlt, L":b:$DATA", ""),
       {siAlternate},
       {{true, 0, siAlternate, L":a:$DATA", 2, 0},
        {true, 0, siAlternate, L":b:$DATA", 0, 0},
        {false, ERROR_NO_MORE_FILES, siAlternate, L":b:$DATA", 0, 0}},
       2, kNever},
      {"an empty filter returns every record, unnamed ones and ids past the list",
       Record(BACKUP_SECURITY_DATA, L"", "12345678", STREAM_CONTAINS_SECURITY) + Record(BACKUP_DATA, L"", "abc") +
           Record(kAlt, L":s:$DATA", "1", STREAM_SPARSE_ATTRIBUTE) + Record(0x10A, L":x", ""),
       {},
       {{true, 0, siSecurity, L"", 8, STREAM_CONTAINS_SECURITY},
        {true, 0, siStandard, L"", 3, 0},
        {true, 0, siAlternate, L":s:$DATA", 1, STREAM_SPARSE_ATTRIBUTE},
        {true, 0, 0x0A, L":x", 0, 0},
        {false, ERROR_NO_MORE_FILES, 0x0A, L":x", 0, 0}},
       3, kNever},
      {"a filter matches on the id's low eight bits only; ids 10 to 255 never match",
       Record(BACKUP_TXFS_DATA, L":t:$DATA", "t") + Record(0x0F, L"", "f") + Record(0x104, L":low:$DATA", "ab"),
       {siAlternate},
       {{true, 0, siAlternate, L":low:$DATA", 2, 0}, {false, ERROR_NO_MORE_FILES, siAlternate, L":low:$DATA", 2, 0}},
       3, kNever},
      {"the longest possible name is read whole", Record(kAlt, kLongestName, ""), {siAlternate},
       {{true, 0, siAlternate, kLongestName, 0, 0}}, 0, kNever},
      {"no backup data at all", "", {siAlternate}, {{false, ERROR_NO_MORE_FILES, siInvalid, L"", 0, 0}}, 0, kNever},
      {"a header cut short is a read fault, not a record", Record(BACKUP_DATA, L"", "abc") + std::string(7, '\x04'),
       {siAlternate}, {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 1, kNever},
      {"a name cut short is a read fault", WithNameBytes(Record(kAlt, L":ab", ""), 10), {siAlternate},
       {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 0, kNever},
      {"an odd name size cannot be UTF-16", WithNameBytes(Record(kAlt, L":a:$DATA", ""), 15), {},
       {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 0, kNever},
      {"a name size past 65,534 bytes is refused before any allocation",
       WithNameBytes(Record(kAlt, L"", ""), 65536), {}, {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 0, kNever},
      {"the largest name size field is refused without overflow", WithNameBytes(Record(kAlt, L"", ""), 0xFFFFFFFEu),
       {}, {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 0, kNever},
      {"data that cannot be skipped fails the call after a match was stored",
       WithDataSize(Record(kAlt, L":a:$DATA", "0123456789"), 100), {siAlternate},
       {{false, ERROR_READ_FAULT, siAlternate, L":a:$DATA", 100, 0}}, 1, kNever},
      {"a negative data size cannot be skipped",
       WithDataSize(Record(kAlt, L":a:$DATA", "x"), -1) + Record(kAlt, L":b:$DATA", ""), {siAlternate},
       {{false, ERROR_READ_FAULT, siAlternate, L":a:$DATA", -1, 0}}, 1, kNever},
      {"a failed header read", Record(kAlt, L":a:$DATA", ""), {siAlternate},
       {{false, ERROR_READ_FAULT, siInvalid, L"", 0, 0}}, 0, 0},
      {"a failed name read, after a good record", Record(kAlt, L":a:$DATA", "1") + Record(kAlt, L":b:$DATA", ""),
       {siAlternate},
       {{true, 0, siAlternate, L":a:$DATA", 1, 0}, {false, ERROR_READ_FAULT, siAlternate, L":a:$DATA", 1, 0}},
       1, 20 + 16 + 1 + 20},
  };
}

TEST(StreamRecordLoop, WalksRecordsAndRefusesMalformedOnes) {
  for (const RecordCase& row : RecordCases()) {
    SCOPED_TRACE(row.label);
    MemoryBackup backup{.bytes = row.bytes, .failReadAt = row.failReadAt};
    const BackupDataSource source = backup.Source();
    TFindStreamData data;
    data.Internal.StreamIds = row.filter;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i));
      const Step& step = row.steps[i];
      SetLastError(0xdeadbeef);
      const bool ok = ReadStreamRecord(source, data);
      ASSERT_EQ(step.ok, ok);
      if (!ok) {
        EXPECT_EQ(step.error, GetLastError());
      }
      EXPECT_EQ(step.streamId, data.StreamID);
      EXPECT_EQ(step.name.size(), data.Name.size());
      EXPECT_TRUE(step.name == data.Name);
      EXPECT_EQ(step.size, data.Size);
      EXPECT_EQ(step.attributes, data.Attributes);
    }
    EXPECT_EQ(row.skips, backup.skips);
  }
}

TEST(StreamIdSet, HoldsOrdinalsAsBitsOfASixteenBitMask) {
  EXPECT_EQ(0x0010, TStreamIds{siAlternate}.Mask());
  EXPECT_EQ(0x0203, (TStreamIds{siInvalid, siStandard, siSparseFile}.Mask()));
  EXPECT_TRUE(TStreamIds{}.Empty());
  EXPECT_TRUE(TStreamIds{}.Matches(0xFFFFFFFF));
  EXPECT_FALSE(TStreamIds{siAlternate}.Matches(BACKUP_DATA));
  EXPECT_EQ(1u, sizeof(TStreamId));
}

}  // namespace
}  // namespace tessaline
