// Real PE files and the broken copies made from them, shared by the validator's own test and the
// CreateFileMappingW test. The samples come from the packages the build machine has anyway:
// Wine's PE DLLs and EXEs (wine64) and the 32-bit zlib1.dll that Wine depends on
// (libz-mingw-w64). Expected verdicts are Windows' (its loader's checks, as recorded in Wine's
// loader tests and Microsoft's PE documentation), not Wine's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/rules/PeImage.h"

namespace tessaline::test {

enum class PeSample { kExe64, kDll64, kDll32 };

inline std::filesystem::path HostPath(const char* posixPath) {
#if defined(_WIN32)
  return std::filesystem::path(std::string("Z:") + posixPath);  // Wine maps Z: to "/"
#else
  return std::filesystem::path(posixPath);
#endif
}

inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample's bytes; fails the test, naming the package, when the file is missing.
inline std::string LoadSample(PeSample sample) {
  constexpr const char* kWine64 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";
  std::vector<std::filesystem::path> candidates;
  const char* package = "wine64";
  switch (sample) {
    case PeSample::kExe64:
      candidates.push_back(HostPath(kWine64) / "secedit.exe");
      break;
    case PeSample::kDll64:
      candidates.push_back(HostPath(kWine64) / "sfc.dll");
      break;
    case PeSample::kDll32: {
      package = "libz-mingw-w64 (a dependency of wine64)";
      std::error_code ec;
      const auto wine32 = HostPath("/usr/lib/x86_64-linux-gnu/wine/i386-windows");
      for (const auto& entry : std::filesystem::directory_iterator(wine32, ec)) {
        if (entry.path().extension() == ".dll") candidates.push_back(entry.path());
      }
      candidates.push_back(HostPath("/usr/i686-w64-mingw32/lib/zlib1.dll"));
      break;
    }
  }
  for (const auto& path : candidates) {
    if (auto bytes = ReadWholeFile(path); bytes && bytes->size() > 1024) return *bytes;
  }
  ADD_FAILURE() << "PE sample missing: " << candidates.back().string() << " (install " << package
                << "; tools/setup does)";
  return {};
}

// Little-endian field access at a byte offset.
inline std::uint32_t GetLe(const std::string& bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value =
        (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
  }
  return value;
}

inline void PutLe(std::string& bytes, std::size_t offset, int width, std::uint32_t value) {
  for (int i = 0; i < width; ++i) {
    bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Where the fields of a well-formed PE file are.
struct PeLayout {
  explicit PeLayout(const std::string& bytes)
      : pe(GetLe(bytes, 0x3C, 4)),
        opt(pe + 24),
        sections(GetLe(bytes, pe + 6, 2)),
        table(opt + GetLe(bytes, pe + 20, 2)) {}
  std::size_t Machine() const { return pe + 4; }
  std::size_t SectionCount() const { return pe + 6; }
  std::size_t OptionalHeaderSize() const { return pe + 20; }
  std::size_t Magic() const { return opt; }
  std::size_t SectionAlignment() const { return opt + 32; }
  std::size_t FileAlignment() const { return opt + 36; }
  std::size_t SizeOfImage() const { return opt + 56; }
  std::size_t Section(std::size_t index) const { return table + 40 * index; }
  std::size_t LastSection() const { return Section(sections - 1); }
  static constexpr std::size_t kVirtualSize = 8;
  static constexpr std::size_t kVirtualAddress = 12;
  static constexpr std::size_t kSizeOfRawData = 16;
  static constexpr std::size_t kPointerToRawData = 20;

  std::size_t pe;
  std::size_t opt;
  std::size_t sections;
  std::size_t table;
};

// Windows' smallest loadable x64 image [Wine's loader tests, recorded on Windows 7+]: 268 bytes,
// the PE header at offset 4 inside the DOS header, no sections, section and file alignment 4
// (the section alignment doubles as e_lfanew), SizeOfImage 0x40.
inline std::string MinimalImage() {
  std::string bytes(268, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes.replace(4, 4, std::string("PE\0\0", 4));
  PutLe(bytes, 4 + 4, 2, 0x8664);  // Machine
  PutLe(bytes, 4 + 20, 2, 0xF0);   // SizeOfOptionalHeader
  PutLe(bytes, 28, 2, 0x20B);      // Magic
  PutLe(bytes, 28 + 32, 4, 4);     // SectionAlignment, also e_lfanew at 0x3C
  PutLe(bytes, 28 + 36, 4, 4);     // FileAlignment
  PutLe(bytes, 28 + 56, 4, 0x40);  // SizeOfImage
  return bytes;
}

struct BrokenCopy {
  const char* name;
  PeSample base;
  std::function<void(std::string&)> change;  // empty: the sample as it is
  platform::ImageCheck expected;
  const char* wineAccepts = nullptr;  // why Wine 8 creates the section where Windows refuses
};

// Wine 8 makes these checks only when a view is mapped [run on the build machines].
constexpr const char* kWineLateSections =
    "Wine 8 checks section extents only when a view is mapped";
constexpr const char* kWineLateAlignment = "Wine 8 checks alignments only when a view is mapped";
constexpr const char* kWineLateRawData = "Wine 8 checks raw data only when a view is mapped";
constexpr const char* kWineShortOptionalHeader =
    "Wine 8 accepts an optional header that is missing or cut short";

// Each row changes one thing of a real file; `expected` is the first check it fails.
inline std::vector<BrokenCopy> ImageCases() {
  using platform::ImageCheck;
  using L = PeLayout;
  auto cut = [](std::function<std::size_t(const std::string&)> at) {
    return [at](std::string& b) { b.resize(at(b)); };
  };
  auto set = [](std::function<std::size_t(const L&)> field, int width, std::uint32_t value) {
    return [field, width, value](std::string& b) { PutLe(b, field(L(b)), width, value); };
  };
  return {
      {"intact PE32+ EXE", PeSample::kExe64, {}, ImageCheck::kLoadable},
      {"intact PE32+ DLL", PeSample::kDll64, {}, ImageCheck::kLoadable},
      {"intact PE32 i386 DLL", PeSample::kDll32, {}, ImageCheck::kLoadable},
      {"minimal 268-byte image", PeSample::kExe64, [](std::string& b) { b = MinimalImage(); },
       ImageCheck::kLoadable},
      {"PE32 marked .NET IL-only", PeSample::kDll32,
       [](std::string& b) {
         const L l(b);
         // COM descriptor directory (index 14) → a COR20 header over the start of .text.
         const std::uint32_t rva = GetLe(b, l.Section(0) + L::kVirtualAddress, 4);
         const std::uint32_t raw = GetLe(b, l.Section(0) + L::kPointerToRawData, 4);
         PutLe(b, l.opt + 92, 4, 16);  // NumberOfRvaAndSizes
         PutLe(b, l.opt + 96 + 14 * 8, 4, rva);
         PutLe(b, l.opt + 96 + 14 * 8 + 4, 4, 72);
         PutLe(b, raw, 4, 72);     // cb
         PutLe(b, raw + 4, 2, 2);  // runtime 2.5
         PutLe(b, raw + 6, 2, 5);
         PutLe(b, raw + 16, 4, 1);  // COMIMAGE_FLAGS_ILONLY
       },
       ImageCheck::kLoadable},
      {"empty file", PeSample::kExe64, cut([](const std::string&) { return 0; }),
       ImageCheck::kEmpty},
      {"cut at 63 bytes", PeSample::kExe64, cut([](const std::string&) { return 63; }),
       ImageCheck::kNotMz},
      {"cut at e_lfanew + 10", PeSample::kExe64,
       cut([](const std::string& b) { return L(b).pe + 10; }), ImageCheck::kNoPeHeader},
      {"cut inside the section table", PeSample::kExe64,
       cut([](const std::string& b) { return L(b).Section(2) + 20; }), ImageCheck::kBadImageSize},
      {"minimal image cut by one byte", PeSample::kExe64,
       [](std::string& b) { b = MinimalImage().substr(0, 267); }, ImageCheck::kBadOptionalHeader,
       kWineShortOptionalHeader},
      {"no MZ", PeSample::kExe64,
       [](std::string& b) {
         b[0] = 'Z';
         b[1] = 'M';
       },
       ImageCheck::kNotMz},
      {"text file", PeSample::kExe64, [](std::string& b) { b = std::string(4096, 'x') + "\r\n"; },
       ImageCheck::kNotMz},
      {"e_lfanew past the end", PeSample::kExe64,
       [](std::string& b) { PutLe(b, 0x3C, 4, 0xFFFFFFF0); }, ImageCheck::kNoPeHeader},
      {"bad PE signature", PeSample::kExe64, set([](const L& l) { return l.pe; }, 4, 0x00005850),
       ImageCheck::kNotPe},
      {"NE header", PeSample::kExe64, set([](const L& l) { return l.pe; }, 2, 0x454E),
       ImageCheck::kNotPe},
      {"SizeOfOptionalHeader 0", PeSample::kExe64,
       set([](const L& l) { return l.OptionalHeaderSize(); }, 2, 0), ImageCheck::kBadOptionalHeader,
       kWineShortOptionalHeader},
      {"ROM magic 0x107", PeSample::kExe64, set([](const L& l) { return l.Magic(); }, 2, 0x107),
       ImageCheck::kBadOptionalHeader},
      {"PE32 magic with AMD64", PeSample::kExe64,
       set([](const L& l) { return l.Magic(); }, 2, 0x10B), ImageCheck::kWrongMachine},
      {"PE32+ magic with i386", PeSample::kDll32,
       set([](const L& l) { return l.Magic(); }, 2, 0x20B), ImageCheck::kWrongMachine},
      {"PE32 ARMNT", PeSample::kDll32, set([](const L& l) { return l.Machine(); }, 2, 0x1C4),
       ImageCheck::kWrongMachine},
      {"PE32+ ARM64", PeSample::kExe64, set([](const L& l) { return l.Machine(); }, 2, 0xAA64),
       ImageCheck::kWrongMachine},
      {"machine 0", PeSample::kExe64, set([](const L& l) { return l.Machine(); }, 2, 0),
       ImageCheck::kWrongMachine},
      {"SizeOfImage 0", PeSample::kExe64, set([](const L& l) { return l.SizeOfImage(); }, 4, 0),
       ImageCheck::kBadImageSize},
      {"NumberOfSections 65535", PeSample::kExe64,
       set([](const L& l) { return l.SectionCount(); }, 2, 0xFFFF), ImageCheck::kBadImageSize},
      {"FileAlignment 256", PeSample::kExe64,
       set([](const L& l) { return l.FileAlignment(); }, 4, 256), ImageCheck::kBadAlignment,
       kWineLateAlignment},
      {"FileAlignment 3", PeSample::kExe64, set([](const L& l) { return l.FileAlignment(); }, 4, 3),
       ImageCheck::kBadAlignment, kWineLateAlignment},
      {"SectionAlignment below FileAlignment", PeSample::kExe64,
       set([](const L& l) { return l.FileAlignment(); }, 4, 0x2000), ImageCheck::kBadAlignment,
       kWineLateAlignment},
      {"flat image whose sections move", PeSample::kDll32,
       set([](const L& l) { return l.SectionAlignment(); }, 4, 0x200), ImageCheck::kBadAlignment,
       kWineLateAlignment},
      {"97 sections", PeSample::kExe64, set([](const L& l) { return l.SectionCount(); }, 2, 97),
       ImageCheck::kTooManySections},
      {"section beyond SizeOfImage", PeSample::kExe64,
       [](std::string& b) {
         const L l(b);
         PutLe(b, l.LastSection() + L::kVirtualSize, 4, GetLe(b, l.SizeOfImage(), 4));
       },
       ImageCheck::kSectionOutsideImage, kWineLateSections},
      {"section address wrapping past 4 GiB", PeSample::kExe64,
       [](std::string& b) {
         const L l(b);
         PutLe(b, l.LastSection() + L::kVirtualAddress, 4, 0xFFFFF000);
         PutLe(b, l.LastSection() + L::kVirtualSize, 4, 0x2000);
       },
       ImageCheck::kSectionOutsideImage, kWineLateSections},
      {"raw data past the end", PeSample::kExe64,
       [](std::string& b) {
         PutLe(b, L(b).LastSection() + L::kSizeOfRawData, 4, static_cast<std::uint32_t>(b.size()));
       },
       ImageCheck::kRawDataOutsideFile, kWineLateRawData},
      {"raw data starting at the end", PeSample::kDll32,
       [](std::string& b) {
         PutLe(b, L(b).LastSection() + L::kPointerToRawData, 4,
               static_cast<std::uint32_t>(b.size()));
       },
       ImageCheck::kRawDataOutsideFile, kWineLateRawData},
  };
}

// The bytes of one case, or nullopt when its sample could not be loaded (already reported).
inline std::optional<std::string> MakeCase(const BrokenCopy& row) {
  std::string bytes = LoadSample(row.base);
  if (bytes.empty()) return std::nullopt;
  if (row.change) row.change(bytes);
  return bytes;
}

}  // namespace tessaline::test
