// The split of backup stream names into the list's name and type columns, and the pure probes.
#include <gtest/gtest.h>

#include <string>

#include "streams/StreamNames.h"
#include "streams/VolumeProbes.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline {
namespace {

using test::Narrow;

TEST(StreamNameSplit, NameAndTypeColumns) {
  struct Row {
    const wchar_t* backupName;
    const wchar_t* name;
    const wchar_t* type;
  };
  const Row rows[] = {
      {L":Zone.Identifier:$DATA", L"Zone.Identifier", L"$DATA"},
      {L":abc", L"", L":abc"},                // no second colon: no name, the whole input as type
      {L"", L"", L""},
      {L":a:$x:$DATA", L"a:$x", L"$DATA"},    // the last qualifying "$" wins
      {L"::$DATA", L"", L"$DATA"},            // the main stream's full name
      {L"$DATA", L"", L"$DATA"},              // a "$" in first place never qualifies
      {L":s:", L"s", L":s:"},
      {L":a$b:c", L"a$b", L":a$b:c"},         // "$" not after ":" is part of the name
      {L"x:y:$DATA", L":y", L"$DATA"},        // the first character is dropped whatever it is
      {L":\u00e9t\u00e9:$DATA", L"\u00e9t\u00e9", L"$DATA"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.backupName));
    EXPECT_EQ(Narrow(row.name), Narrow(ExtractStreamName(row.backupName)));
    EXPECT_EQ(Narrow(row.type), Narrow(ExtractStreamType(row.backupName)));
  }
}

TEST(MountPointProbe, OnlyTheMountPointTagWithTheReparseBit) {
  struct Row {
    const char* label;
    DWORD attributes;
    DWORD tag;
    bool mountPoint;
  };
  constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  const Row rows[] = {
      {"junction", kDir | kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"directory symbolic link", kDir | kReparse, IO_REPARSE_TAG_SYMLINK, false},
      {"plain folder whose tag field holds junk", kDir, IO_REPARSE_TAG_MOUNT_POINT, false},
      {"tag without the Microsoft bit", kDir | kReparse, 0x20000003, false},
      {"tag without the name-surrogate bit", kDir | kReparse, 0x80000003, false},
      {"other high bits do not matter", kDir | kReparse, 0xE0000003, true},
      {"low word other than 3", kDir | kReparse, 0xA0010004, false},
      {"tag 0, as Wine reports every link", kDir | kReparse, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    WIN32_FIND_DATAW entry{};
    entry.dwFileAttributes = row.attributes;
    entry.dwReserved0 = row.tag;
    EXPECT_EQ(row.mountPoint, IsMountPointDir(entry));
  }
}

}  // namespace
}  // namespace tessaline
