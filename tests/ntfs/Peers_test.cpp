// The reader against two independent NTFS readers, The Sleuth Kit's fls and libfsntfs's
// fsntfsinfo, on the fixture image and on the corpus of volumes Windows wrote (tests/data/ntfs):
// the same (host, stream, size) for every named stream of every name outside the file system's
// own files, and on the corpus the same paths as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "ntfs/Partitions.h"
#include "tests/ntfs/FixtureImage.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Whether a path lies in the file system's own files (records 0 to 15 and $Extend), which the
// reader never lists; "\$RECYCLE.BIN" is an ordinary folder. fls adds "\$OrphanFiles".
bool SystemPath(const std::string& path) {
  static const char* const kSystem[] = {"$MFT", "$MFTMirr", "$LogFile", "$Volume", "$AttrDef",
                                        "$BadClus", "$Bitmap", "$Boot", "$Extend", "$Secure",
                                        "$UpCase", "$OrphanFiles"};
  const std::size_t end = path.find_first_of("\\:", 1);
  const std::string first = path.substr(1, end == std::string::npos ? end : end - 1);
  return std::find(std::begin(kSystem), std::end(kSystem), first) != std::end(kSystem);
}

// "\docs\a.txt:s1" and a size to a row, for named streams of entries outside the system files.
void AddRow(std::set<HostStreamSize>& rows, const std::string& path, std::uint64_t size) {
  const std::size_t lastPart = path.rfind('\\');
  const std::size_t colon = path.find(':', lastPart == std::string::npos ? 0 : lastPart);
  if (colon == std::string::npos || SystemPath(path)) return;
  rows.emplace(path.substr(0, colon), path.substr(colon + 1), size);
}

// A path of a file or folder outside the system files ("\\docs\\a.txt", no stream).
void AddName(std::set<std::string>& names, const std::string& path) {
  const std::size_t lastPart = path.rfind('\\');
  if (path.size() < 2 || SystemPath(path) ||
      path.find(':', lastPart == std::string::npos ? 0 : lastPart) != std::string::npos) {
    return;
  }
  names.insert(path);
}

// fls -r -p: every live name's path ("r/r 43-128-1:<TAB>test/1.txt").
std::set<std::string> NamesFromFls(const std::string& image, std::uint64_t start) {
  std::set<std::string> names;
  const std::string command = "fls -r -p -o " + std::to_string(start / 512) + " '" + image + "'";
  for (const std::string& line : Split(CommandOutput(command), '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 2 || fields[0].find(" * ") != std::string::npos) continue;
    std::string path = "\\" + fields[1];
    for (char& c : path) if (c == '/') c = '\\';
    AddName(names, path);
  }
  return names;
}

// fls -r -p -l: "r/r 67-128-4:<TAB>docs/a.txt:s1<TAB>4 times<TAB>size<TAB>uid<TAB>gid"; deleted
// entries carry "*" and a folder's streams come twice, also as "folder/.:stream".
std::set<HostStreamSize> FromFls(const std::string& image, std::uint64_t start = 0) {
  std::set<HostStreamSize> rows;
  const std::string command =
      "fls -r -p -l -o " + std::to_string(start / 512) + " '" + image + "'";
  for (const std::string& line : Split(CommandOutput(command), '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 9 || fields[0].find(" * ") != std::string::npos) continue;
    std::string path = "\\" + fields[1];
    if (path.find("/.:") != std::string::npos) continue;
    for (char& c : path) if (c == '/') c = '\\';
    AddRow(rows, path, std::stoull(fields[6]));
  }
  return rows;
}

// fsntfsinfo -B: a bodyfile, "0|\\docs\\a.txt:s1|67|mode|uid|gid|size|times", with "\" and "|"
// inside the name escaped by a backslash; "($FILE_NAME)" lines repeat the names' own records.
std::set<HostStreamSize> FromFsntfsinfo(const std::string& image, const std::string& body,
                                        std::uint64_t start = 0,
                                        std::set<std::string>* names = nullptr) {
  std::set<HostStreamSize> rows;
  // The bodyfile is written while the hierarchy is walked (-H).
  CommandOutput("fsntfsinfo -o " + std::to_string(start) + " -H -B '" + body + "' '" + image +
         "' >/dev/null");
  std::ifstream in(body);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        fields.back() += line[++i];
      } else if (line[i] == '|') {
        fields.emplace_back();
      } else {
        fields.back() += line[i];
      }
    }
    if (fields.size() < 7 || fields[1].ends_with(" ($FILE_NAME)")) continue;
    AddRow(rows, fields[1], std::stoull(fields[6]));
    if (names != nullptr) AddName(*names, fields[1]);
  }
  return rows;
}

// What one side lists and the other does not, one row a line ("+" only the peer, "-" only ours).
std::string Difference(const std::set<HostStreamSize>& ours, const std::set<HostStreamSize>& peer) {
  std::string text;
  const auto show = [&text](char sign, const HostStreamSize& row) {
    text += sign + std::get<0>(row) + ":" + std::get<1>(row) + " " + std::to_string(std::get<2>(row)) + "\n";
  };
  for (const auto& row : ours) if (!peer.contains(row)) show('-', row);
  for (const auto& row : peer) if (!ours.contains(row)) show('+', row);
  return text;
}

// The fixture in the geometries mkntfs can make: its default (512-byte sectors, 4 KiB clusters,
// 1 KiB records), a disk with 4096-byte sectors (4 KiB records, each still fixed up every 512
// bytes) and 512-byte clusters. (Clusters above 4 KiB cannot hold the fixture's compressed
// folder, which Windows refuses there too; the corpus has a volume with 2 MiB clusters.)
TEST(NtfsPeers, FlsAndLibfsntfsListTheSameStreamsAsTheReader) {
  const std::vector<std::vector<std::string>> geometries = {
      {}, {"-s", "4096"}, {"-c", "512"}};
  for (const std::vector<std::string>& format : geometries) {
    std::string shown = "mkntfs";
    for (const std::string& option : format) shown += " " + option;
    SCOPED_TRACE(shown);
    NtfsVolume volume(VolumeOptions{.sizeMiB = 64, .format = format});
    ASSERT_TRUE(volume.Ok());
    Fixture fixture;
    // libfsntfs stops the whole listing at a name with an unpaired surrogate ("missing surrogate
    // UTF-16 character bytes"): the peers get the fixture without those two hosts.
    ASSERT_TRUE(BuildFixture(volume, fixture, false));
    const std::vector<std::byte> image = ReadImage(volume);
    ASSERT_FALSE(image.empty());
    std::string error;
    const auto reader = ntfs::Volume::Open(MemoryReader(image), 0, error);
    ASSERT_TRUE(reader) << error;
    reader->Load([](const std::string& problem) { ADD_FAILURE() << problem; });
    const std::set<HostStreamSize> ours = ListAll(*reader);
    ASSERT_EQ(ours, fixture.streams);

    const std::set<HostStreamSize> fls = FromFls(volume.ImagePath());
    const std::set<HostStreamSize> libfsntfs =
        FromFsntfsinfo(volume.ImagePath(), volume.ImagePath() + ".body");
    // fls leaves out the 4 GiB sparse stream and prints an empty named stream without its name
    // (as the host's own data); everything else agrees.
    EXPECT_EQ(Difference(ours, fls),
              "-\\big:sparse 4294967296\n-\\docs\\empty.txt:zero 0\n")
        << "fls";
    EXPECT_EQ(Difference(ours, libfsntfs), "") << "libfsntfs";
  }
}

}  // namespace
}  // namespace tessaline::test

namespace tessaline::test {
namespace {

// The corpus: volumes Windows formatted and wrote, as published (tests/data/ntfs/README.md), one
// sparse tar each. fls cannot open a volume with 2 MiB clusters ("Cannot determine file system
// type"); that one is held against fsntfsinfo alone.
// fsntfsinfo walks no hierarchy at all on the volume whose folder indexes hold slack entries
// (an empty listing, status 0); that one is held against fls alone.
struct Sample {
  const char* name;
  bool fls;
  bool libfsntfs;
};
constexpr Sample kCorpus[] = {
    {"win10-lastaccess", true, true},   {"win10-index", true, false},
    {"win10-2m-clusters", false, true}, {"win10-compression", true, true},
    {"win10-gpt-shadow", true, true},   {"win2003-shadow", true, true},
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "ntfs-corpus-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

TEST(NtfsPeers, WindowsWrittenVolumesReadSilentlyAndAsThePeersReadThem) {
  for (const Sample& sample : kCorpus) {
    SCOPED_TRACE(sample.name);
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string archive = std::string(TESSALINE_TEST_DATA) + "/ntfs/" + sample.name + ".tar.xz";
    CommandOutput("tar -xSJf '" + archive + "' -C '" + folder.path + "'");
    const std::string image = folder.path + "/" + sample.name + ".img";

    const ntfs::ReadAt read = FileReader(image);
    std::uint64_t start = 0;
    std::string error;
    ASSERT_TRUE(ntfs::FindNtfsStart(read, start, error)) << error;
    const auto reader = ntfs::Volume::Open(read, start, error);
    ASSERT_TRUE(reader) << error;
    reader->Load([](const std::string& problem) { ADD_FAILURE() << problem; });
    const std::set<HostStreamSize> ours = ListAll(*reader);
    const std::set<std::string> ourNames = ListNames(*reader);
    EXPECT_FALSE(ourNames.empty());

    if (sample.libfsntfs) {
      std::set<std::string> libfsntfsNames;
      const std::set<HostStreamSize> libfsntfs =
          FromFsntfsinfo(image, image + ".body", start, &libfsntfsNames);
      EXPECT_EQ(Difference(ours, libfsntfs), "") << "libfsntfs";
      EXPECT_EQ(ourNames, libfsntfsNames) << "libfsntfs";
    }
    if (sample.fls) {
      EXPECT_EQ(Difference(ours, FromFls(image, start)), "") << "fls";
      EXPECT_EQ(ourNames, NamesFromFls(image, start)) << "fls";
    }
  }
}

}  // namespace
}  // namespace tessaline::test
