// Windows' search masks: how FindFirstFileW rewrites the mask it is given and how the file system
// then matches names against it. No OS header: the Linux layer's directory search and the raw
// NTFS engine (which matches with the volume's own upper-case table) both use it.
//
// The rewriting: a mask that ends in "." asks for names without an extension; trailing dots and
// blanks are dropped; "." before "*" or "?" becomes DOS_DOT and every "?" becomes DOS_QM; with
// "no extension", a final "*" becomes DOS_STAR. The matching, case-insensitive as NTFS compares
// names (UTF-16 units, simple upper-case mappings):
//   *         any run of characters, also none
//   DOS_STAR  any run that does not swallow the name's last dot
//   DOS_QM    one character, but none at a dot or at the end of the name
//   DOS_DOT   a dot, or nothing at the end of the name
// The DOS wildcards are the characters Windows itself uses for them (< > "), which no file name
// can hold, so a caller's mask that contains them means the same thing here as on Windows.
//
// Windows also matches the 8.3 short name of each entry. Files created through ntfs-3g have none,
// and none is invented here: "*." finds ".a" on Windows through its short name, not here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessaline::platform {

class SearchMask {
 public:
  static constexpr char16_t kDosStar = u'<';
  static constexpr char16_t kDosQm = u'>';
  static constexpr char16_t kDosDot = u'"';

  // Upper case of one UTF-16 unit, as the file system compares names.
  using UpCase = std::function<char16_t(char16_t)>;

  // The mask as the caller typed it (the final component of a search path).
  SearchMask(std::wstring_view mask, UpCase upcase);

  // Whether a directory entry's long name matches.
  bool Matches(std::wstring_view name) const;
  // Whether "." or ".." is listed (outside a drive root). Windows lists them for every mask that
  // matches them or matches an empty name: "?" and "*." list both, "*.a" and "a*" neither.
  bool ListsDotEntry(std::wstring_view dotName) const;

  // The rewritten mask in UTF-16 units, upper-cased, with the DOS wildcards.
  const std::u16string& Rewritten() const { return rewritten_; }

 private:
  std::u16string Folded(std::wstring_view text) const;

  UpCase upcase_;
  std::u16string rewritten_;
};

}  // namespace tessaline::platform
