// The PE checks of the Windows loader, as a 64-bit process sees them when it creates an image
// section (NtCreateSection with SEC_IMAGE). Layout from Microsoft's "PE Format" page
// (https://learn.microsoft.com/windows/win32/debug/pe-format); which values the loader refuses
// comes from Windows' recorded answers in Wine's loader tests and from Microsoft's documentation.
//
// Every size is computed in 64 bits from 32-bit fields, so nothing here can wrap: the largest sum
// is a 32-bit address plus a 32-bit size rounded up to a 32-bit alignment, below 2^34. The file
// size is clamped to 2^40 before use, which changes no comparison (every offset is below 2^34).
#include "platform/rules/PeImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tessaline::platform {
namespace {

constexpr std::uint64_t kPageSize = 4096;  // x64 Windows
constexpr std::uint64_t kDosHeaderBytes = 64;
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint64_t kNtHeaderBytes = 4 + 20;       // signature + IMAGE_FILE_HEADER
constexpr std::uint64_t kOptionalHeader32Bytes = 224;  // with the 16 data directories
constexpr std::uint64_t kOptionalHeader64Bytes = 240;
constexpr std::uint64_t kSectionHeaderBytes = 40;
constexpr std::uint64_t kMaxSections = 96;
constexpr std::uint64_t kRawDataGranule = 512;
constexpr std::uint64_t kMinFileAlignment = 512;
constexpr std::uint64_t kMaxFileAlignment = 64 * 1024;
constexpr std::uint64_t kFileSizeClamp = std::uint64_t{1} << 40;

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

// Offsets inside the optional header; the same for PE32 and PE32+ up to SizeOfHeaders.
constexpr std::size_t kOptSectionAlignment = 32;
constexpr std::size_t kOptFileAlignment = 36;
constexpr std::size_t kOptSizeOfImage = 56;
constexpr std::size_t kOptSizeOfHeaders = 60;

// Offsets inside a section header.
constexpr std::size_t kSecVirtualSize = 8;
constexpr std::size_t kSecVirtualAddress = 12;
constexpr std::size_t kSecSizeOfRawData = 16;
constexpr std::size_t kSecPointerToRawData = 20;

std::uint16_t Le16(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                    (std::to_integer<unsigned>(p[1]) << 8));
}

std::uint32_t Le32(const std::byte* p) {
  return static_cast<std::uint32_t>(Le16(p)) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}

bool IsPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// `alignment` is a power of two and `value` below 2^41 here, so the sum cannot wrap.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

bool Matches(const std::byte* p, std::string_view text) {
  return std::memcmp(p, text.data(), text.size()) == 0;
}

}  // namespace

ImageCheck CheckImage(const ImageReader& read, std::uint64_t fileSize) {
  const std::uint64_t size = std::min(fileSize, kFileSizeClamp);

  // 1. An empty file is no image.
  if (size == 0) return ImageCheck::kEmpty;

  // 2. A whole DOS header that starts with "MZ".
  std::array<std::byte, kDosHeaderBytes> dos{};
  if (size < kDosHeaderBytes || !read(0, dos) || !Matches(dos.data(), "MZ")) {
    return ImageCheck::kNotMz;
  }
  // e_lfanew is signed in the SDK, but a negative value cannot point into the file either way.
  const std::uint64_t peOffset = Le32(dos.data() + kLfanewOffset);

  // 3. The signature and the file header inside the file. The PE header may overlap the DOS
  // header (e_lfanew 4): Windows loads such minimal images.
  std::array<std::byte, kNtHeaderBytes> nt{};
  if (peOffset + kNtHeaderBytes > size || !read(peOffset, nt)) return ImageCheck::kNoPeHeader;

  // 4. "PE\0\0". An "NE" (16-bit) or "LE" header is refused the same way.
  if (!Matches(nt.data(), std::string_view("PE\0\0", 4))) return ImageCheck::kNotPe;
  const std::uint16_t machine = Le16(nt.data() + 4);
  const std::uint64_t sectionCount = Le16(nt.data() + 6);
  const std::uint64_t optionalHeaderSize = Le16(nt.data() + 20);

  // 5. An optional header of a known kind. The loader reads the standard header whatever
  // SizeOfOptionalHeader says (only 0 is refused: images with 8 load), so the standard header
  // of its magic must be in the file; this is why Windows' smallest loadable x64 image is 268
  // bytes (e_lfanew 4 + 24 + 240).
  if (optionalHeaderSize == 0) return ImageCheck::kBadOptionalHeader;
  const std::uint64_t optOffset = peOffset + kNtHeaderBytes;
  std::array<std::byte, kOptionalHeader64Bytes> opt{};
  if (optOffset + 2 > size || !read(optOffset, std::span(opt).first(2))) {
    return ImageCheck::kBadOptionalHeader;
  }
  const std::uint16_t magic = Le16(opt.data());
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) return ImageCheck::kBadOptionalHeader;
  const std::uint64_t standardSize =
      magic == kMagicPe32 ? kOptionalHeader32Bytes : kOptionalHeader64Bytes;
  if (optOffset + standardSize > size || !read(optOffset, std::span(opt).first(standardSize))) {
    return ImageCheck::kBadOptionalHeader;
  }

  // 6. A 64-bit process maps 32-bit x86 images (for WOW64) and x64 images, each only with its
  // own optional-header kind. ARM, ARM64, IA-64, machine 0 and unknown machines are refused.
  const bool pe32I386 = magic == kMagicPe32 && machine == kMachineI386;
  const bool pe32PlusAmd64 = magic == kMagicPe32Plus && machine == kMachineAmd64;
  if (!pe32I386 && !pe32PlusAmd64) return ImageCheck::kWrongMachine;

  // 7. .NET images: Windows creates the section whatever the COR20 header's flags say (IL-only,
  // 32-bit required or preferred, none), for EXEs and DLLs alike. Nothing to refuse, so the
  // COR20 header is not read.

  const std::uint64_t sectionAlignment = Le32(opt.data() + kOptSectionAlignment);
  const std::uint64_t fileAlignment = Le32(opt.data() + kOptFileAlignment);
  const std::uint64_t sizeOfImage = Le32(opt.data() + kOptSizeOfImage);
  const std::uint64_t sizeOfHeaders = Le32(opt.data() + kOptSizeOfHeaders);

  // 8. SizeOfImage holds at least the headers, and the section table lies inside the image
  // (which occupies whole pages) and inside the file.
  const std::uint64_t tableOffset = optOffset + optionalHeaderSize;
  const std::uint64_t tableEnd = tableOffset + sectionCount * kSectionHeaderBytes;
  if (sizeOfImage == 0 || sizeOfImage < std::max(kDosHeaderBytes, sizeOfHeaders) ||
      tableEnd > AlignUp(sizeOfImage, kPageSize) || tableEnd > size) {
    return ImageCheck::kBadImageSize;
  }

  // 9. Alignments. Below the page size the image is mapped flat: the file alignment must equal
  // the section alignment, and (checked per section below) every section must sit at the same
  // offset in memory as in the file. Otherwise the file alignment is a power of two from 512 to
  // 64K and the section alignment is not smaller. Both are powers of two, or rounding to them
  // means nothing.
  const bool flatImage = sectionAlignment < kPageSize;
  if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment)) {
    return ImageCheck::kBadAlignment;
  }
  if (flatImage ? fileAlignment != sectionAlignment
                : fileAlignment < kMinFileAlignment || fileAlignment > kMaxFileAlignment ||
                      sectionAlignment < fileAlignment) {
    return ImageCheck::kBadAlignment;
  }

  // 10. At most 96 sections.
  if (sectionCount > kMaxSections) return ImageCheck::kTooManySections;

  std::vector<std::byte> table(sectionCount * kSectionHeaderBytes);
  if (!table.empty() && !read(tableOffset, table)) return ImageCheck::kBadImageSize;

  const std::uint64_t imageSpan = AlignUp(sizeOfImage, std::max(sectionAlignment, kPageSize));
  const std::uint64_t fileSpan = AlignUp(size, kRawDataGranule);
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    const std::byte* section = table.data() + i * kSectionHeaderBytes;
    const std::uint64_t virtualSize = Le32(section + kSecVirtualSize);
    const std::uint64_t virtualAddress = Le32(section + kSecVirtualAddress);
    const std::uint64_t rawSize = Le32(section + kSecSizeOfRawData);
    const std::uint64_t rawPointer = Le32(section + kSecPointerToRawData);

    if (flatImage && virtualAddress != rawPointer) return ImageCheck::kBadAlignment;

    // 11. The section's memory, its size rounded up to the section alignment, inside the
    // image. A VirtualSize of 0 means the raw size, as the loader reads it.
    const std::uint64_t extent = virtualSize != 0 ? virtualSize : rawSize;
    if (virtualAddress + AlignUp(extent, sectionAlignment) > imageSpan) {
      return ImageCheck::kSectionOutsideImage;
    }

    // 12. Raw data starts inside the file and, rounded up to 512 bytes, ends inside the file
    // rounded up the same way. Sections without raw data (.bss) have nothing to check.
    if (rawSize != 0 &&
        (rawPointer >= size || AlignUp(rawPointer + rawSize, kRawDataGranule) > fileSpan)) {
      return ImageCheck::kRawDataOutsideFile;
    }
  }
  return ImageCheck::kLoadable;
}

ImageCheck CheckImage(std::span<const std::byte> image) {
  const ImageReader read = [image](std::uint64_t offset, std::span<std::byte> out) {
    if (offset > image.size() || out.size() > image.size() - offset) return false;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
  return CheckImage(read, image.size());
}

bool IsLoadableImage(const ImageReader& read, std::uint64_t fileSize) {
  return CheckImage(read, fileSize) == ImageCheck::kLoadable;
}

bool IsLoadableImage(std::span<const std::byte> image) {
  return CheckImage(image) == ImageCheck::kLoadable;
}

std::string_view ImageCheckName(ImageCheck check) {
  switch (check) {
    case ImageCheck::kLoadable: return "Loadable";
    case ImageCheck::kEmpty: return "Empty";
    case ImageCheck::kNotMz: return "NotMz";
    case ImageCheck::kNoPeHeader: return "NoPeHeader";
    case ImageCheck::kNotPe: return "NotPe";
    case ImageCheck::kBadOptionalHeader: return "BadOptionalHeader";
    case ImageCheck::kWrongMachine: return "WrongMachine";
    case ImageCheck::kBadImageSize: return "BadImageSize";
    case ImageCheck::kBadAlignment: return "BadAlignment";
    case ImageCheck::kTooManySections: return "TooManySections";
    case ImageCheck::kSectionOutsideImage: return "SectionOutsideImage";
    case ImageCheck::kRawDataOutsideFile: return "RawDataOutsideFile";
  }
  return "?";
}

}  // namespace tessaline::platform
