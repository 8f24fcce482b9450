// libFuzzer target: the PE validator behind IsExecutableImage, over arbitrary bytes as a stream
// on a user's disk could hold them. The reader-based check (what CreateFileMappingW runs over a
// file) must agree with the in-memory one on every input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/rules/PeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace tessaline::platform;
  const std::span<const std::byte> image(reinterpret_cast<const std::byte*>(bytes), size);
  const ImageReader read = [image](std::uint64_t offset, std::span<std::byte> out) {
    if (offset > image.size() || out.size() > image.size() - offset) return false;
    std::memcpy(out.data(), image.data() + offset, out.size());
    return true;
  };
  const ImageCheck inMemory = CheckImage(image);
  const ImageCheck overReader = CheckImage(read, size);
  if (inMemory != overReader) __builtin_trap();
  if (IsLoadableImage(image) != (inMemory == ImageCheck::kLoadable)) __builtin_trap();
  return 0;
}
