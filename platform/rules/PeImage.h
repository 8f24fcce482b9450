// Our own PE validator: the checks the Windows loader makes before it builds an image section,
// for a 64-bit process. Pure functions over a byte source, so that CreateFileMappingW can ask
// about a 100 MB file while reading only its headers and section table, the raw volume reader
// can ask about a stream it reads from the disk itself (in both builds), and a fuzzer can call
// them on arbitrary bytes. It includes no OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tessaline::platform {

// Fills `out` with the bytes at `offset`; false when they are not all there (end of file or a
// read error). The validator never asks for more than a few kilobytes in one call.
using ImageReader = std::function<bool(std::uint64_t offset, std::span<std::byte> out)>;

// The first check an image fails, in the order the checks run; kLoadable when it passes them all.
enum class ImageCheck {
  kLoadable,
  kEmpty,                // empty file
  kNotMz,                // shorter than the 64-byte DOS header, or no "MZ"
  kNoPeHeader,           // signature and file header (24 bytes) not inside the file at e_lfanew
  kNotPe,                // signature other than "PE\0\0" ("NE" and "LE" included)
  kBadOptionalHeader,    // SizeOfOptionalHeader 0, unknown magic, optional header cut short
  kWrongMachine,         // not a machine/magic pair a 64-bit process maps
  kBadImageSize,         // SizeOfImage 0 or below the headers; section table outside image or file
  kBadAlignment,         // section/file alignment rules
  kTooManySections,      // more than 96 sections
  kSectionOutsideImage,  // a section's virtual extent beyond SizeOfImage
  kRawDataOutsideFile,   // a section's raw data beyond the end of the file
};

ImageCheck CheckImage(const ImageReader& read, std::uint64_t fileSize);
ImageCheck CheckImage(std::span<const std::byte> image);

// True when the Windows loader would create an image section for these bytes.
bool IsLoadableImage(const ImageReader& read, std::uint64_t fileSize);
bool IsLoadableImage(std::span<const std::byte> image);

// The enumerator's name without the k ("NotMz"), for messages.
std::string_view ImageCheckName(ImageCheck check);

}  // namespace tessaline::platform
