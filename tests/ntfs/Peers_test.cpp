// The reader against two independent NTFS readers, The Sleuth Kit's fls and libfsntfs's
// fsntfsinfo, on the fixture image: the same (host, stream, size) for every named stream of
// every name outside the file system's own files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "tests/ntfs/FixtureImage.h"

namespace tessaline::test {
namespace {

// Runs a command and returns its standard output; fails the test when it cannot run.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_EQ(0, status) << command << " failed (tools/setup installs sleuthkit and libfsntfs-utils)";
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// "\docs\a.txt:s1" and a size to a row, for named streams of entries outside the system files.
void AddRow(std::set<HostStreamSize>& rows, const std::string& path, std::uint64_t size) {
  const std::size_t lastPart = path.rfind('\\');
  const std::size_t colon = path.find(':', lastPart == std::string::npos ? 0 : lastPart);
  if (colon == std::string::npos || path.starts_with("\\$")) return;
  rows.emplace(path.substr(0, colon), path.substr(colon + 1), size);
}

// fls -r -p -l: "r/r 67-128-4:<TAB>docs/a.txt:s1<TAB>4 times<TAB>size<TAB>uid<TAB>gid"; deleted
// entries carry "*" and a folder's streams come twice, also as "folder/.:stream".
std::set<HostStreamSize> FromFls(const std::string& image) {
  std::set<HostStreamSize> rows;
  for (const std::string& line : Split(Output("fls -r -p -l '" + image + "'"), '\n')) {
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
std::set<HostStreamSize> FromFsntfsinfo(const std::string& image, const std::string& body) {
  std::set<HostStreamSize> rows;
  // The bodyfile is written while the hierarchy is walked (-H).
  Output("fsntfsinfo -H -B '" + body + "' '" + image + "' >/dev/null");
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

TEST(NtfsPeers, FlsAndLibfsntfsListTheSameStreamsAsTheReader) {
  NtfsVolume volume;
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
  // fls leaves out the 4 GiB sparse stream and prints an empty named stream without its name (as
  // the host's own data); everything else agrees.
  EXPECT_EQ(Difference(ours, fls),
            "-\\big:sparse 4294967296\n-\\docs\\empty.txt:zero 0\n")
      << "fls";
  EXPECT_EQ(Difference(ours, libfsntfs), "")
      << "libfsntfs";
}

}  // namespace
}  // namespace tessaline::test
