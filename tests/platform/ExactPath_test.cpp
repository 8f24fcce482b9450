// The exact path value: the three ways it is made, what each refuses, and the forms it gives the
// OS, the list and the shell.
#include <gtest/gtest.h>

#include <string>

#include "platform/ExactPath.h"
#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

TEST(ExactPathFromTyped, TakesTextOnceAsWindowsReadsItAndKeepsExactTextAsTyped) {
  struct Row {
    const wchar_t* typed;
    const wchar_t* exact;
  };
  const Row rows[] = {
      {L"N:\\a\\..\\b. ", L"\\\\?\\N:\\b"},     // normalised, trailing dots and blanks dropped
      {L"N:\\a/b", L"\\\\?\\N:\\a\\b"},          // "/" read as "\"
      {L"\\\\?\\N:\\x. ", L"\\\\?\\N:\\x. "},    // typed exact text is never normalised
      {L"\\\\?\\N:\\a\\..\\b", L"\\\\?\\N:\\a\\..\\b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.typed));
    const ExactPath path = ExactPath::FromTyped(row.typed);
    EXPECT_EQ(Narrow(row.exact), Narrow(path.Win32()));
    EXPECT_FALSE(path.IsStream()) << "typed text is never split into a stream";
  }
  EXPECT_TRUE(ExactPath::FromTyped(L"").Empty());
  EXPECT_FALSE(ExactPath::FromTyped(L"N:\\h.txt:s").IsStream());
}

TEST(ExactPathChild, JoinsAListedNameAsItIsAndRefusesWhatNoComponentCanCarry) {
  const ExactPath folder = ExactPath::FromTyped(L"N:\\d");
  const ExactPath root = ExactPath::FromTyped(L"N:\\");
  for (const wchar_t* name : {L"x.", L" ", L"CON", L"aux.txt", L"..."}) {
    SCOPED_TRACE(Narrow(name));
    const auto child = ExactPath::Child(folder, name);
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(L"\\\\?\\N:\\d\\" + std::wstring(name), child->Win32());
  }
  // The root already ends in a backslash, so simply adding another with the name would give
  // \\?\N:\\a.
  EXPECT_EQ(L"\\\\?\\N:\\a", ExactPath::Child(root, L"a")->Win32()) << "one backslash after a root";
  for (const wchar_t* name : {L"", L".", L"..", L"a\\b", L"a/b", L"h:s"}) {
    SCOPED_TRACE(Narrow(name));
    // Reset for each name, or the error left by the previous refusal would satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(ExactPath::Child(folder, name).has_value());
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  }
}

TEST(ExactPathStream, KeepsTheNameApartFromItsHost) {
  const ExactPath host = ExactPath::FromTyped(L"N:\\d\\h.txt");
  // The name itself contains a colon, so the joined text h.txt:x. :y could not be split back
  // reliably.
  const ExactPath stream = ExactPath::Stream(host, L"x. :y");
  EXPECT_TRUE(stream.IsStream());
  EXPECT_EQ(L"\\\\?\\N:\\d\\h.txt:x. :y", stream.Win32());
  EXPECT_EQ(L"x. :y", stream.StreamName()) << "nothing of the name is trimmed or split";
  EXPECT_EQ(host, stream.Host());
  EXPECT_EQ(L"N:\\d\\h.txt:x. :y", stream.Plain());
  EXPECT_EQ(L"\\\\?\\N:\\d\\h.txt:z", ExactPath::Stream(stream, L"z").Win32())
      << "a stream of a stream is a stream of its host";
  EXPECT_TRUE(ExactPath::Stream(ExactPath(), L"s").Empty())
      << "no host: \":s\" alone would name a stream of the current folder";
  EXPECT_TRUE(host.StreamName().empty());
}

TEST(ExactPathForms, PlainForCaptionsAndTheShellsFormOnlyWhereWindowsReadsItTheSame) {
  EXPECT_EQ(L"N:\\d\\a", ExactPath::FromTyped(L"N:\\d\\a").Plain());
  EXPECT_EQ(L"\\\\srv\\s\\a", DisplayPath(L"\\\\?\\UNC\\srv\\s\\a"));
  EXPECT_EQ(L"/tmp/a b.", DisplayPath(L"\\\\?\\unix\\tmp\\a b."));
  EXPECT_EQ(L"N:\\d\\a", ExactPath::FromTyped(L"N:\\d\\a").Shell());
  // The prefix is left off only when the plain text would still name the same file, which a
  // trailing dot prevents.
  EXPECT_EQ(L"\\\\?\\N:\\d\\a.", ExactPath::FromTyped(L"\\\\?\\N:\\d\\a.").Shell())
      << "plain, the trailing dot would be dropped";
}

}  // namespace
}  // namespace tessaline::test
