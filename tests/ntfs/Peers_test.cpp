// The reader against two independent NTFS readers, The Sleuth Kit's fls and libfsntfs's
// fsntfsinfo, on the fixture image and on the corpus of volumes Windows wrote (tests/data/ntfs):
// the same (host, stream, size) for every named stream of every name outside the file system's
// own files, and on the corpus the same paths as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <ctime>
#include <map>

#include "ntfs/Partitions.h"
#include "tests/ntfs/FixtureImage.h"
#include "tests/support/Witnesses.h"
#include "tests/support/FileTimeText.h"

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

// A FILETIME as istat prints it with TZ=UTC: "2019-03-03 18:33:23.254288600 (UTC)".
std::string IstatTime(std::uint64_t fileTime) { return FileTimeText(fileTime, ' ', "00 (UTC)"); }

std::string TimesText(const ntfs::FileTimes& t) {
  return IstatTime(t.created) + "|" + IstatTime(t.modified) + "|" + IstatTime(t.mftChanged) + "|" +
         IstatTime(t.accessed);
}

// istat's view of a record: its $STANDARD_INFORMATION times and, by (folder record, name), the
// times of each $FILE_NAME, each as "created|modified|mft changed|accessed".
// Also the id of each named $DATA attribute, by name ("128-9" for "Type: $DATA (128-9)   Name: s").
struct IstatTimes {
  std::string standard;
  std::map<std::pair<std::uint64_t, std::string>, std::string> names;
  std::map<std::string, std::string> dataIds;
};
IstatTimes FromIstat(const std::string& image, std::uint64_t start, std::uint64_t record) {
  IstatTimes times;
  const std::string text = CommandOutput("TZ=UTC istat -o " + std::to_string(start / 512) + " '" + image +
                                  "' " + std::to_string(record));
  std::string* block = nullptr;
  std::string name;
  std::uint64_t parent = 0;
  for (const std::string& line : Split(text, '\n')) {
    const auto field = [&line](const char* key) {
      return line.starts_with(key) ? line.substr(std::strlen(key)) : std::string();
    };
    if (line.starts_with("$STANDARD_INFORMATION Attribute Values:")) {
      block = &times.standard;
    } else if (line.starts_with("$FILE_NAME Attribute Values:")) {
      block = nullptr;
    } else if (line.starts_with("Name: ")) {
      name = field("Name: ");
    } else if (line.starts_with("Parent MFT Entry: ")) {
      parent = std::stoull(field("Parent MFT Entry: "));
      block = &times.names[{parent, name}];
    } else if (block != nullptr &&
               (line.starts_with("Created:\t") || line.starts_with("File Modified:\t") ||
                line.starts_with("MFT Modified:\t") || line.starts_with("Accessed:\t"))) {
      if (!block->empty()) *block += "|";
      *block += line.substr(line.find('\t') + 1);
    } else if (line.starts_with("Attributes:")) {
      block = nullptr;
    } else if (line.starts_with("Type: $DATA (")) {
      const std::size_t id = line.find('(') + 1;
      const std::size_t named = line.find(")   Name: ");
      std::size_t end = line.rfind("   Non-Resident");
      if (end == std::string::npos) end = line.rfind("   Resident");
      if (named == std::string::npos || end == std::string::npos || end < named + 10) continue;
      times.dataIds[line.substr(named + 10, end - named - 10)] = line.substr(id, named - id);
    }
  }
  return times;
}

// The bytes icat gives for `address` ("42" for a file's own data, "42-128-3" for one attribute).
std::string FromIcat(const std::string& image, std::uint64_t start, const std::string& address) {
  return CommandOutput("icat -o " + std::to_string(start / 512) + " '" + image + "' " + address);
}

std::string ReadWhole(ntfs::Content& content) {
  std::string bytes(static_cast<std::size_t>(content.Size()), '\0');
  std::string error;
  EXPECT_TRUE(content.Read(0, std::as_writable_bytes(std::span(bytes)), error)) << error;
  return bytes;
}

// The times and bytes the reader gives, against The Sleuth Kit's istat and icat on the same
// records: for every name of every record outside the file system's own (its
// $STANDARD_INFORMATION times and that name's $FILE_NAME times, the Win32 copy where a DOS alias
// exists), every named stream (resident, non-resident, compressed, in extension records, empty)
// and, on the volumes Windows wrote, every file's own data (LZNT1 on the compressed volume).
void ExpectSleuthKitsTimesAndBytes(const ntfs::Volume& volume, const std::string& image,
                                   std::uint64_t start, bool ownData) {
  int names = 0;
  int streams = 0;
  // The Sleuth Kit refuses a record whose run is longer than the volume: the fixture's 4 GiB
  // hole, whose bytes the extraction tests read at a smaller size.
  const auto refusedByPeers = [&volume](std::uint32_t record) {
    const auto hosted = volume.Streams(record);
    return std::any_of(hosted.begin(), hosted.end(),
                       [](const ntfs::StreamInfo& s) { return s.size > (64u << 20); });
  };
  for (std::uint32_t folder = 0; folder < volume.RecordCount(); ++folder) {
    for (const ntfs::Link& link : volume.Children(folder)) {
      if (refusedByPeers(link.record)) continue;
      SCOPED_TRACE("record " + std::to_string(link.record) + " " + Wtf8(volume.Name(link)));
      const ntfs::RecordTimes ours = volume.Times(link.record, &link);
      std::string error;
      ASSERT_TRUE(ours.hasStandard && ours.hasName);
      const IstatTimes peer = FromIstat(image, start, link.record);
      EXPECT_EQ(TimesText(ours.standard), peer.standard);
      const auto name = peer.names.find({link.parent, Wtf8(volume.Name(link))});
      ASSERT_NE(name, peer.names.end());
      EXPECT_EQ(TimesText(ours.name), name->second);
      ++names;
      // The file system's own files in $Extend are indexes, most without data of their own.
      if (ownData && !volume.IsDirectory(link.record) && folder != 11) {
        ntfs::Content content;
        ASSERT_TRUE(volume.OpenData(link.record, content, error)) << error;
        EXPECT_TRUE(ReadWhole(content) == FromIcat(image, start, std::to_string(link.record)));
      }
    }
  }
  for (std::uint32_t record = ntfs::Volume::kFirstUserRecord; record < volume.RecordCount(); ++record) {
    if (volume.Streams(record).empty() || refusedByPeers(record)) continue;
    const IstatTimes peer = FromIstat(image, start, record);
    for (const ntfs::StreamInfo& stream : volume.Streams(record)) {
      const std::string name = Wtf8(volume.Name(stream));
      SCOPED_TRACE("record " + std::to_string(record) + " stream " + name);
      ntfs::Content content;
      std::string error;
      ASSERT_TRUE(volume.OpenStream(stream, content, error)) << error;
      const auto id = peer.dataIds.find(name);
      // The Sleuth Kit shows an empty named stream without its name, as it shows the file's own.
      if (id == peer.dataIds.end() && stream.size == 0) {
        EXPECT_EQ(0u, content.Size());
        continue;
      }
      ASSERT_NE(id, peer.dataIds.end());
      // The attribute's id is its own only in the base record; The Sleuth Kit numbers those in
      // extension records anew.
      if (stream.holder == record) {
        EXPECT_EQ("128-" + std::to_string(stream.instance), id->second);
      }
      EXPECT_TRUE(ReadWhole(content) == FromIcat(image, start, std::to_string(record) + "-" + id->second));
      ++streams;
    }
  }
  EXPECT_GT(names, 0);
  ::testing::Test::RecordProperty("names", names);
  ::testing::Test::RecordProperty("streams", streams);
}

// The fixture in the geometries mkntfs can make: its default (512-byte sectors, 4 KiB clusters,
// 1 KiB records), a disk with 4096-byte sectors (4 KiB records, each still fixed up every 512
// bytes) and 512-byte clusters. Its times and bytes are held against istat's and icat's too, in
// the first two. (Clusters above 4 KiB cannot hold the fixture's compressed folder, which
// Windows refuses there too; the corpus has a volume with 2 MiB clusters.)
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
    // Times and bytes do not depend on the cluster size; one peer call per record is slow.
    if (format != std::vector<std::string>{"-c", "512"}) {
      ExpectSleuthKitsTimesAndBytes(*reader, volume.ImagePath(), 0, false);
    }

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
    {"win-ads-extension", true, true},
};

// A sample unpacked into a folder of its own (removed again at the end), its volume found and
// loaded; a problem on the way fails the test.
class UnpackedSample {
 public:
  explicit UnpackedSample(const Sample& sample) {
    std::string pattern = ::testing::TempDir() + "ntfs-corpus-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    folder_ = pattern;
    const std::string archive = std::string(TESSALINE_TEST_DATA) + "/ntfs/" + sample.name + ".tar.xz";
    CommandOutput("tar -xSJf '" + archive + "' -C '" + folder_ + "'");
    image = folder_ + "/" + sample.name + ".img";
    const ntfs::ReadAt read = FileReader(image);
    std::string error;
    if (!ntfs::FindNtfsStart(read, start, error) || !(volume = ntfs::Volume::Open(read, start, error))) {
      ADD_FAILURE() << error;
      return;
    }
    volume->Load([](const std::string& problem) { ADD_FAILURE() << problem; });
  }
  ~UnpackedSample() {
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  UnpackedSample(const UnpackedSample&) = delete;
  UnpackedSample& operator=(const UnpackedSample&) = delete;

  std::string image;
  std::uint64_t start = 0;
  std::unique_ptr<ntfs::Volume> volume;

 private:
  std::string folder_;
};

TEST(NtfsPeers, WindowsWrittenVolumesReadSilentlyAndAsThePeersReadThem) {
  for (const Sample& sample : kCorpus) {
    SCOPED_TRACE(sample.name);
    const UnpackedSample unpacked(sample);
    ASSERT_TRUE(unpacked.volume);
    const std::string& image = unpacked.image;
    const std::uint64_t start = unpacked.start;
    const ntfs::Volume* reader = unpacked.volume.get();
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

// Nine.txt on a volume Windows formatted, its record edited by hand as a fragmented file's
// would be: an attribute list sends two of its three named streams to extension records 39 and
// 40, where each is attribute 0 (ids count per record). Each is listed once, under its own name
// and size, live records or deleted ones (the volume holds none): as istat 38 lists them.
TEST(NtfsPeers, NamedStreamsInExtensionRecordsAreListedOnceEach) {
  const Sample* sample = nullptr;
  for (const Sample& s : kCorpus) {
    if (std::string(s.name) == "win-ads-extension") sample = &s;
  }
  ASSERT_NE(sample, nullptr);
  const UnpackedSample unpacked(*sample);
  ASSERT_TRUE(unpacked.volume);
  const std::set<HostStreamSize> expected = {
      {"\\Nine.txt", "111", 5005}, {"\\Nine.txt", "222", 56}, {"\\Nine.txt", "333", 6005}};
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "with deleted records" : "live records");
    std::string error;
    const std::unique_ptr<ntfs::Volume> volume =
        ntfs::Volume::Open(FileReader(unpacked.image), unpacked.start, error);
    ASSERT_TRUE(volume) << error;
    volume->Load([](const std::string& problem) { ADD_FAILURE() << problem; }, {},
                 ntfs::LoadOptions{.deleted = deleted});
    EXPECT_EQ(ListAll(*volume), expected);
    const std::uint32_t nine = RecordOf(*volume, "\\Nine.txt");
    EXPECT_EQ(nine, 38u);
    EXPECT_EQ(volume->Streams(nine).size(), expected.size());
    EXPECT_FALSE(volume->IsDeleted(nine));
    EXPECT_EQ(volume->UnreadableFreeRecords(), 0u);
  }
}

TEST(NtfsPeers, TimesAndBytesEqualTheSleuthKitsOnWindowsWrittenVolumes) {
  for (const Sample& sample : kCorpus) {
    // The Sleuth Kit cannot open the volume with 2 MiB clusters.
    if (!sample.fls) continue;
    SCOPED_TRACE(sample.name);
    const UnpackedSample unpacked(sample);
    ASSERT_TRUE(unpacked.volume);
    ExpectSleuthKitsTimesAndBytes(*unpacked.volume, unpacked.image, unpacked.start, true);
  }
}

}  // namespace
}  // namespace tessaline::test
