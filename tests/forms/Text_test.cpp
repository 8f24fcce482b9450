#include <gtest/gtest.h>

#include "forms/Text.h"

namespace tessaline::forms {
namespace {

TEST(Text, SameTextIgnoringCaseFoldsLettersOnly) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"C:\\Data\\A.txt", L"c:\\data\\a.TXT", true},
      {L"C:\\Data", L"C:\\Data\\", false},
      {L"", L"", true},
      {L"a", L"", false},
      {L"\u00c9t\u00e9", L"\u00e9T\u00c9", true},       // É é
      {L"\u00df", L"SS", false},                         // ß has no single-letter capital here
      {L"\u0416\u0401", L"\u0436\u0451", true},          // Ж Ё
      {L"\u03a3\u03c3\u03c2", L"\u03c3\u03a3\u03a3", true},
      {L"\u0130", L"i", false},                          // dotted capital I is not i
      {L"[x]", L"{X}", false},                           // ASCII punctuation is not letters
      {L"\U0001F600", L"\U0001F600", true},
      {L"\U0001F600", L"\U0001F601", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << Utf8FromWide(c.a);
}

TEST(Text, Utf8DecodingReplacesEachBadByte) {
  struct Case {
    const char* utf8;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"plain", L"plain"},
      {"\xc3\xa9t\xc3\xa9", L"\u00e9t\u00e9"},
      {"\xe2\x82\xac", L"\u20ac"},
      {"\xf0\x9f\x98\x80", L"\U0001F600"},
      {"a\xffz", L"a\ufffdz"},
      {"\xc0\xaf", L"\ufffd\ufffd"},          // overlong "/"
      {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},  // an encoded surrogate
      {"\xe2\x82", L"\ufffd\ufffd"},          // cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
  }
  EXPECT_EQ(Utf8FromWide(L"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf16Units(L"a\U0001F600"), 3u);
}

}  // namespace
}  // namespace tessaline::forms
