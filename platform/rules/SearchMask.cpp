// Search masks the way FindFirstFileW and NTFS treat them (see SearchMask.h).
#include "platform/rules/SearchMask.h"

#include <vector>

namespace tessaline::platform {

// A name as NTFS compares it: UTF-16 units, upper-cased. Characters beyond the BMP are two units,
// so "?" does not match one, as on Windows.
std::u16string SearchMask::Folded(std::wstring_view text) const {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t wc : text) {
    const auto c = static_cast<char32_t>(wc);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      const char32_t offset = c - 0x10000;
      units += static_cast<char16_t>(0xD800 + (offset >> 10));
      units += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    } else {
      units += upcase_(static_cast<char16_t>(c & 0xFFFF));
    }
  }
  return units;
}

SearchMask::SearchMask(std::wstring_view mask, UpCase upcase) : upcase_(std::move(upcase)) {
  // "*." means "no extension"; "*. " does not (its last character is the blank).
  const bool noExtension = !mask.empty() && mask.back() == L'.';
  while (!mask.empty() && (mask.back() == L'.' || mask.back() == L' ')) mask.remove_suffix(1);

  const std::u16string units = Folded(mask);
  rewritten_.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    const char16_t next = i + 1 < units.size() ? units[i + 1] : u'\0';
    if (c == u'?') {
      rewritten_ += kDosQm;
    } else if (c == u'.' && (next == u'*' || next == u'?')) {
      rewritten_ += kDosDot;
    } else {
      rewritten_ += c;
    }
  }
  if (noExtension && !rewritten_.empty() && rewritten_.back() == u'*') rewritten_.back() = kDosStar;
}

bool SearchMask::Matches(std::wstring_view name) const {
  // An empty mask (nothing left after the trailing dots and blanks) matches nothing.
  if (rewritten_.empty()) return false;
  // "*" and "*.*" match every name: spare the table.
  if (rewritten_ == u"*" || rewritten_ == u"*\"*") return true;
  const std::u16string text = Folded(name);
  const std::size_t m = rewritten_.size();
  const std::size_t n = text.size();
  const std::size_t lastDot = text.rfind(u'.');

  // matches[i][j]: rewritten_[i..] matches text[j..]. Filled from the ends, so every wildcard
  // costs one pass instead of backtracking.
  std::vector<char> matches((m + 1) * (n + 1), 0);
  auto at = [&matches, n](std::size_t i, std::size_t j) -> char& { return matches[i * (n + 1) + j]; };
  at(m, n) = 1;
  for (std::size_t i = m; i-- > 0;) {
    const char16_t c = rewritten_[i];
    for (std::size_t j = n + 1; j-- > 0;) {
      const bool more = j < n;
      bool result = false;
      switch (c) {
        case u'*':
          result = at(i + 1, j) || (more && at(i, j + 1));
          break;
        case kDosStar:
          result = at(i + 1, j) || (more && j != lastDot && at(i, j + 1));
          break;
        case u'?':
          result = more && at(i + 1, j + 1);
          break;
        case kDosQm:
          result = (!more || text[j] == u'.') ? at(i + 1, j) : at(i + 1, j + 1);
          break;
        case kDosDot:
          result = !more ? at(i + 1, j) : (text[j] == u'.' && at(i + 1, j + 1));
          break;
        default:
          result = more && text[j] == c && at(i + 1, j + 1);
          break;
      }
      at(i, j) = result ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

bool SearchMask::ListsDotEntry(std::wstring_view dotName) const {
  return Matches(dotName) || Matches(L"");
}

}  // namespace tessaline::platform
