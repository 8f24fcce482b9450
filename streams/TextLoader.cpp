#include "streams/TextLoader.h"

#include <algorithm>
#include <vector>

#include "platform/TextDecode.h"

namespace tessaline {
namespace {

const std::uint8_t* Bytes(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

std::wstring DecodeAnsi(std::string_view bytes) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) return DecodeUtf8(Bytes(bytes), bytes.size());
  // Other code pages are the platform's to know. Flags 0: bytes without a mapping become the
  // code page's default character instead of failing the call.
  std::wstring text;
  if (bytes.empty()) return text;
  const int byteCount = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  const int units = MultiByteToWideChar(codePage, 0, bytes.data(), byteCount, nullptr, 0);
  if (units <= 0) return text;
  text.resize(static_cast<std::size_t>(units));
  const int written = MultiByteToWideChar(codePage, 0, bytes.data(), byteCount, text.data(), units);
  text.resize(static_cast<std::size_t>(std::max(written, 0)));
  return text;
}

}  // namespace

TextEncoding DetectTextEncoding(std::string_view bytes, std::size_t& markLength) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    markLength = 3;
    return TextEncoding::Utf8;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    markLength = 2;
    return TextEncoding::Utf16Le;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    markLength = 2;
    return TextEncoding::Utf16Be;
  }
  markLength = 0;
  return TextEncoding::Ansi;
}

std::wstring DecodeText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return DecodeUtf8(Bytes(bytes), bytes.size());
    case TextEncoding::Utf16Le:
      return DecodeUtf16Le(Bytes(bytes), bytes.size());
    case TextEncoding::Utf16Be:
      return DecodeUtf16Be(Bytes(bytes), bytes.size());
    case TextEncoding::Ansi:
      break;
  }
  return DecodeAnsi(bytes);
}

std::wstring JoinLinesWithCrLf(std::wstring_view text) {
  std::wstring joined;
  joined.reserve(text.size() + 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of(L"\r\n", i);
    joined.append(text.substr(i, end == std::wstring_view::npos ? std::wstring_view::npos : end - i));
    joined += L"\r\n";
    if (end == std::wstring_view::npos) break;
    i = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
  }
  return joined;
}

bool ReadText(const ByteReader& read, std::size_t byteLimit, std::wstring& text) {
  // Texts read here are mostly a few lines long: the first read asks for a little, each further
  // one for twice as much. Asking for the whole limit at once zeroed 64 KiB per zone record,
  // half the raw engine's instructions on a tree with many.
  constexpr std::size_t kFirstChunk = 512;
  constexpr std::size_t kLargestChunk = 64 * 1024;
  std::size_t chunk = kFirstChunk;
  std::string bytes;
  while (bytes.size() < byteLimit) {
    const std::size_t want = std::min(chunk, byteLimit - bytes.size());
    chunk = std::min(chunk * 2, kLargestChunk);
    const std::size_t start = bytes.size();
    bytes.resize(start + want);
    DWORD delivered = 0;
    if (!read(reinterpret_cast<BYTE*>(bytes.data() + start), static_cast<DWORD>(want), delivered)) {
      return false;
    }
    bytes.resize(start + std::min<std::size_t>(delivered, want));
    if (delivered == 0) break;
  }
  std::size_t markLength = 0;
  const TextEncoding encoding = DetectTextEncoding(bytes, markLength);
  text = JoinLinesWithCrLf(DecodeText(std::string_view(bytes).substr(markLength), encoding));
  return true;
}

bool WithFileReader(const std::wstring& path, const std::function<bool(const ByteReader&)>& use) {
  // Readers may share the file; a writer may not, so the text cannot change while it is read.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Closed on every way out, an allocation failure while decoding included.
  const struct Closer {
    HANDLE handle;
    ~Closer() { CloseHandle(handle); }
  } closer{file};
  return use([file](BYTE* buffer, DWORD count, DWORD& delivered) {
    return ReadFile(file, buffer, count, &delivered, nullptr) != FALSE;
  });
}

bool LoadText(const std::wstring& path, std::size_t byteLimit, std::wstring& text) {
  return WithFileReader(path, [&](const ByteReader& read) { return ReadText(read, byteLimit, text); });
}

}  // namespace tessaline
