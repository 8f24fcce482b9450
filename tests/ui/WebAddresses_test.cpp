// The search text's encoding as one query value. The whole address is read back from the window's
// search command.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/NtfsVolume.h"
#include "ui/WebAddresses.h"

namespace tessaline::test {
namespace {

TEST(EncodeQueryValue, KeepsOnlyUnreservedAsciiAndEncodesUtf8BytesInUpperCaseHex) {
  struct Case {
    std::wstring text;
    std::wstring encoded;
  };
  const Case cases[] = {
      {L"", L""},
      {L"AZaz09-._~", L"AZaz09-._~"},
      {L"C:\\Data\\a b.txt:Zone.Identifier", L"C%3A%5CData%5Ca%20b.txt%3AZone.Identifier"},
      // The characters that would end or split the value, or be read as a space.
      {L"&#+%=?/", L"%26%23%2B%25%3D%3F%2F"},
      {L"\u00E9", L"%C3%A9"},                // two bytes
      {L"\u20AC", L"%E2%82%AC"},             // three bytes
      {L"\U0001F600", L"%F0%9F%98%80"},      // four bytes; a surrogate pair on Windows
      {std::wstring(1, static_cast<wchar_t>(0xD800)), L"%EF%BF%BD"},  // a lone surrogate: U+FFFD
      {L"\t\u007F", L"%09%7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeQueryValue(c.text), c.encoded) << Narrow(c.text);
  }
}

}  // namespace
}  // namespace tessaline::test
