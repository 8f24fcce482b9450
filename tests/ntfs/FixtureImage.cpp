#include "tests/ntfs/FixtureImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "ntfs/Bytes.h"
#include "ntfs/Record.h"
#include "tests/platform/pe_samples.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

// ntfs-3g stores a name holding an unpaired surrogate from its 3-byte UTF-8 form.
const std::string kHighSurrogate = "\xED\xA0\x80";  // U+D800
const std::string kLowSurrogate = "\xED\xB0\x81";   // U+DC01

class Builder {
 public:
  Builder(NtfsVolume& volume, Fixture& fixture) : volume_(volume), fixture_(fixture) {}
  bool ok = true;

  std::string Posix(const std::string& relative) { return volume_.PosixPath(L"") + "/" + relative; }

  void Dir(const std::string& relative) {
    if (mkdir(Posix(relative).c_str(), 0777) != 0 && errno != EEXIST) Fail("mkdir " + relative);
  }
  void File(const std::string& relative, const std::string& bytes) {
    Write(Posix(relative), bytes, 0);
  }
  // A named stream through ntfs-3g's "host:stream" path; recorded as expected.
  void Stream(const std::string& relative, const std::string& stream, const std::string& bytes,
              bool expected = true) {
    Write(Posix(relative) + ":" + stream, bytes, 0);
    if (expected) Expect(relative, stream, bytes.size());
  }
  void Expect(const std::string& relative, const std::string& stream, std::uint64_t size) {
    std::string host = "\\" + relative;
    for (char& c : host) if (c == '/') c = '\\';
    fixture_.streams.emplace(host, stream, size);
  }
  void Write(const std::string& path, const std::string& bytes, off_t at) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
      Fail("write " + path + ": " + std::strerror(errno));
    }
    if (fd >= 0) close(fd);
  }
  void Fail(const std::string& what) {
    ADD_FAILURE() << "fixture: " << what;
    ok = false;
  }

 private:
  NtfsVolume& volume_;
  Fixture& fixture_;
};

}  // namespace

std::string Wtf8(std::u16string_view units) {
  std::wstring text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    text += static_cast<wchar_t>(c);
  }
  return NarrowName(text);
}

bool BuildFixture(NtfsVolume& volume, Fixture& fixture, bool surrogates) {
  Builder b(volume, fixture);
  // The walker fixture's kinds of entries.
  b.Dir("docs");
  b.Dir("docs/sub");
  b.Dir("docs/.hidden");
  b.Stream("docs", "fs", "f");
  b.File("docs/a.txt", "a");
  b.Stream("docs/a.txt", "s1", "hello");
  b.Stream("docs/a.txt", "Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
  b.File("docs/empty.txt", "");
  b.Stream("docs/empty.txt", "zero", "");
  fixture.image = MinimalImage();
  b.File("docs/sub/inner.txt", "i");
  b.Stream("docs/sub/inner.txt", "exe", fixture.image);
  b.File("docs/.hidden/h.txt", "h");
  b.Stream("docs/.hidden/h.txt", "s", "s");
  // A second name of a.txt: its streams are listed under each name.
  if (link(b.Posix("docs/a.txt").c_str(), b.Posix("docs/a-link.txt").c_str()) != 0) {
    b.Fail("link docs/a-link.txt");
  }
  b.Expect("docs/a-link.txt", "s1", 5);
  b.Expect("docs/a-link.txt", "Zone.Identifier", 26);
  // A large non-resident stream.
  b.File("docs/large.bin", "");
  b.Stream("docs/large.bin", "blob", std::string(300000, 'L'));

  // Hostile names, of hosts and of streams.
  b.Dir("hostile");
  b.File("hostile/payload.", "x");
  b.Stream("hostile/payload.", "p", "p");
  b.File("hostile/blank ", "x");
  b.Stream("hostile/blank ", "b", "bb");
  if (surrogates) {
    b.File("hostile/" + kHighSurrogate, "x");
    b.Stream("hostile/" + kHighSurrogate, "s1", "1");
    b.File("hostile/" + kLowSurrogate, "x");
    b.Stream("hostile/" + kLowSurrogate, "s2", "22");
  }
  b.File("hostile/..\\victim", "x");
  b.Stream("hostile/..\\victim", "v", "vvv");
  b.File("hostile/h", "x");
  b.Stream("hostile/h", " ", "1");
  b.Stream("hostile/h", "x.", "22");
  b.Stream("hostile/h", "a ", "333");
  b.Stream("hostile/h", "x", "4444");
  b.File("hostile/CON", "x");
  b.Stream("hostile/CON", "c", "c");

  // 4 GiB of hole with a few bytes at its end.
  b.File("big", "");
  const std::uint64_t sparseSize = 4ull << 30;
  if (!volume.SetStreamSize(L"big", L"sparse", sparseSize - 4)) b.ok = false;
  b.Write(b.Posix("big") + ":sparse", "tail", static_cast<off_t>(sparseSize - 4));
  b.Expect("big", "sparse", sparseSize);

  // A folder marked compressed: ntfs-3g compresses what is created in it.
  b.Dir("comp");
  if (!volume.SetAttributes(L"comp", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED)) b.ok = false;
  for (int i = 0; i < 3000; ++i) fixture.compressedText += "line " + std::to_string(i % 50) + " of a compressible text\n";
  b.File("comp/c.txt", fixture.compressedText);
  b.Stream("comp/c.txt", "packed", fixture.compressedText);

  // So many streams that the record overflows into extension records and an attribute list.
  b.File("many", "m");
  for (int i = 0; i < 120; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "stream-%03d-with-a-rather-long-name-to-fill-records", i);
    b.Stream("many", name, std::string(static_cast<std::size_t>(i % 7), 'v'));
  }

  // A deep tree.
  std::string deep;
  for (int level = 0; level < 40; ++level) {
    deep += (deep.empty() ? "" : "/") + std::string("level") + std::to_string(level);
    b.Dir(deep);
  }
  b.File(deep + "/leaf.txt", "leaf");
  b.Stream(deep + "/leaf.txt", "deep", "deepest");
  return b.ok;
}

std::vector<std::byte> ReadImage(NtfsVolume& volume) {
  if (!volume.SetReadOnly(true)) return {};
  std::ifstream file(volume.ImagePath(), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(bytes.size());
  std::memcpy(out.data(), bytes.data(), bytes.size());
  if (out.empty()) ADD_FAILURE() << "the image " << volume.ImagePath() << " cannot be read";
  return out;
}

ntfs::ReadAt MemoryReader(std::span<const std::byte> bytes) {
  return [bytes](std::uint64_t offset, std::span<std::byte> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  };
}

ntfs::ReadAt FileReader(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) ADD_FAILURE() << path << ": " << std::strerror(errno);
  const auto file = std::shared_ptr<int>(new int(fd), [](int* f) {
    if (*f >= 0) close(*f);
    delete f;
  });
  return [file](std::uint64_t offset, std::span<std::byte> out) {
    return *file >= 0 && offset < (1ull << 62) &&
           pread(*file, out.data(), out.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(out.size());
  };
}

// Depth first from the root, each folder once: `visit` sees each name's path and record.
void Walk(const ntfs::Volume& volume,
          const std::function<void(const std::string&, const ntfs::Link&)>& visit) {
  std::set<std::uint32_t> entered;
  std::function<void(std::uint32_t, const std::string&)> walk = [&](std::uint32_t folder,
                                                                     const std::string& path) {
    if (!entered.insert(folder).second) return;
    for (const ntfs::Link& link : volume.Children(folder)) {
      const std::string host = path + "\\" + Wtf8(volume.Name(link));
      visit(host, link);
      if (volume.IsDirectory(link.record)) walk(link.record, host);
    }
  };
  walk(ntfs::Volume::kRootRecord, "");
}


std::set<std::string> ListNames(const ntfs::Volume& volume) {
  std::set<std::string> names;
  Walk(volume, [&names](const std::string& path, const ntfs::Link&) { names.insert(path); });
  return names;
}

std::set<HostStreamSize> ListAll(const ntfs::Volume& volume) {
  std::set<HostStreamSize> rows;
  Walk(volume, [&](const std::string& host, const ntfs::Link& link) {
    for (const ntfs::StreamInfo& stream : volume.Streams(link.record)) {
      rows.emplace(host, Wtf8(volume.Name(stream)), stream.size);
    }
  });
  return rows;
}

void Put(std::span<std::byte> bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::byte>(value >> (8 * i));
}

std::optional<AttributePlace> FindAttribute(std::span<const std::byte> image,
                                            const ntfs::Volume& volume, std::uint32_t number,
                                            std::uint32_t type, const char16_t* name) {
  AttributePlace place;
  if (!volume.RecordLocation(number, place.record)) return std::nullopt;
  const std::uint32_t size = volume.geometry().recordSize;
  if (place.record + size > image.size()) return std::nullopt;
  std::vector<std::byte> bytes(image.begin() + static_cast<std::ptrdiff_t>(place.record),
                               image.begin() + static_cast<std::ptrdiff_t>(place.record + size));
  ntfs::Record record;
  std::string error;
  if (!ntfs::PrepareRecord(bytes, error) || !ntfs::ParseRecord(bytes, record, error)) {
    return std::nullopt;
  }
  for (const ntfs::Attribute& a : record.attributes) {
    if (a.type != type) continue;
    if (name != nullptr) {
      std::u16string stored;
      for (std::size_t i = 0; i + 1 < a.name.size(); i += 2) {
        stored += static_cast<char16_t>(ntfs::Le16(a.name, i));
      }
      if (stored != name) continue;
    }
    // The attribute's header is the last one that starts before its value or runs.
    const std::size_t from =
        static_cast<std::size_t>((a.resident ? a.value.data() : a.runs.data()) - bytes.data());
    std::size_t at = ntfs::Le16(bytes, 0x14);
    while (at < from) {
      const std::size_t length = ntfs::Le32(bytes, at + 4);
      if (length == 0 || at + length > from) break;
      at += length;
    }
    place.attribute = at;
    place.value = from - at;
    return place;
  }
  return std::nullopt;
}

std::uint32_t RecordOf(const ntfs::Volume& volume, const std::string& path) {
  std::uint32_t record = ntfs::Volume::kRootRecord;
  std::size_t at = 1;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('\\', at), path.size());
    const std::string part = path.substr(at, end - at);
    const auto children = volume.Children(record);
    const auto it = std::find_if(children.begin(), children.end(), [&](const ntfs::Link& l) {
      return Wtf8(volume.Name(l)) == part;
    });
    if (it == children.end()) return 0;
    record = it->record;
    at = end + 1;
  }
  return record;
}

void EditRecord(std::span<std::byte> image, const ntfs::Volume& volume, std::uint32_t number,
                const std::function<void(std::span<std::byte> record)>& edit) {
  std::uint64_t offset = 0;
  const std::uint32_t size = volume.geometry().recordSize;
  if (!volume.RecordLocation(number, offset) || offset + size > image.size()) {
    ADD_FAILURE() << "record " << number << " lies outside the image";
    return;
  }
  const std::span<std::byte> bytes = image.subspan(offset, size);
  std::string error;
  if (!ntfs::ApplyFixups(bytes, error)) {
    ADD_FAILURE() << "record " << number << ": " << error;
    return;
  }
  edit(bytes);
  // Protect it again: the last two bytes of every 512 go to the update sequence array, and the
  // sequence number takes their place.
  const std::size_t array = ntfs::Le16(bytes, 4);
  const std::uint16_t sequence = ntfs::Le16(bytes, array);
  for (std::size_t stride = 0; (stride + 1) * 512 <= size; ++stride) {
    const std::size_t end = (stride + 1) * 512 - 2;
    bytes[array + 2 + 2 * stride] = bytes[end];
    bytes[array + 3 + 2 * stride] = bytes[end + 1];
    Put(bytes, end, sequence, 2);
  }
}

ImageFile::ImageFile(std::span<const std::byte> bytes) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/image-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ADD_FAILURE() << path_ << ": " << std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

ImageFile::~ImageFile() {
  if (!path_.empty()) unlink(path_.c_str());
}

std::vector<FlsEntry> Fls(const std::string& image, bool deletedOnly) {
  std::vector<FlsEntry> entries;
  const std::string text =
      CommandOutput(std::string("fls -r -p ") + (deletedOnly ? "-d '" : "'") + image + "'");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // "r/r * 66-128-2:<TAB>d/f:stream"
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string head = line.substr(0, tab);
    entries.emplace_back(line.substr(tab + 1), head.find(" * ") != std::string::npos);
  }
  return entries;
}

}  // namespace tessaline::test
