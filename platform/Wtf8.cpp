/*
 * Converts between wide text and WTF-8 or strict UTF-8 in both directions. Encoding runs through
 * one loop that joins surrogate pairs, settles what to do with a lone surrogate and passes each
 * code point on to be written as bytes. Decoding reads one sequence at a time, and a bad byte
 * costs a replacement instead of ending the run. The validity check is built from both directions,
 * so a change to either changes what it accepts.
 */
#include "platform/Wtf8.h"

#include <cstdint>
#include <type_traits>

namespace tessaline {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

void AppendUnit(std::wstring& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, so they get 0, as continuation bytes and leads
  // above 0xF4 do.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::string Encode(std::wstring_view text, bool keepSurrogates) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
    if (IsHigh(c) && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
      if (IsLow(low)) {
        // A pair split over two units is the character it encodes.
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    const bool lone = IsHigh(c) || IsLow(c);
    // AppendUtf8 checks no range itself, so values it must not write are replaced here.
    AppendUtf8(out, c > 0x10FFFF || (lone && !keepSurrogates) ? kReplacement : c);
  }
  return out;
}

}  // namespace

// `at` must lie inside `bytes`. `length` can be nonzero even on failure, so callers test the
// returned value first.
char32_t ReadUtf8Sequence(std::string_view bytes, std::size_t at, int& length) {
  length = SequenceLength(static_cast<unsigned char>(bytes[at]));
  if (length == 0 || at + static_cast<std::size_t>(length) > bytes.size()) return kNotASequence;
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (length == 1) return lead;
  // Keeps the lead's payload bits: for length 3 the mask is 0xFF >> 4, or 0x0F.
  char32_t c = lead & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return kNotASequence;
    c = (c << 6) | (next & 0x3F);
  }
  // E0 80 80 has the right shape but yields 0, below 0x800, and is refused as overlong.
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < minimum || c > 0x10FFFF) return kNotASequence;
  return c;
}

std::string EncodeWtf8(std::wstring_view text) { return Encode(text, true); }
std::string EncodeUtf8(std::wstring_view text) { return Encode(text, false); }

std::wstring DecodeWtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    int length = 0;
    const char32_t c = ReadUtf8Sequence(bytes, i, length);
    // A high surrogate's sequence directly followed by a low one's is a pair written in six
    // bytes: not WTF-8, and not to be read as the character the pair makes.
    bool pairInSixBytes = false;
    // An encoded surrogate takes three bytes, so a partner would start at i + 3.
    if (c != kNotASequence && IsHigh(c) && i + 3 < bytes.size()) {
      int nextLength = 0;
      const char32_t next = ReadUtf8Sequence(bytes, i + 3, nextLength);
      pairInSixBytes = next != kNotASequence && IsLow(next);
    }
    if (c == kNotASequence || pairInSixBytes) {
      out += static_cast<wchar_t>(kReplacement);
      // Only one byte is skipped: ED A0 80 ED B0 80 gives three U+FFFD, then the low surrogate on
      // its own.
      ++i;
      continue;
    }
    AppendUnit(out, c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Comparing bytes, not looking for U+FFFD, lets a genuine EF BF BD in the input pass.
bool IsWtf8(std::string_view bytes) { return EncodeWtf8(DecodeWtf8(bytes)) == bytes; }

}  // namespace tessaline
