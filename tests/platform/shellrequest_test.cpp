// The record handed to the shell for a file's Properties sheet, field by field.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ShellRequest.h"

namespace {

TEST(FilePropertiesRequest, FillsOnlyTheFieldsThePropertiesVerbNeeds) {
  // Where pointers are not 8 bytes, the first operand is already true, so the size is checked in
  // 64-bit builds only.
  static_assert(sizeof(void*) != 8 || sizeof(SHELLEXECUTEINFOW) == 112,
                "the record is 112 bytes in a 64-bit build");
  const wchar_t path[] = L"N:\\Data\\a b.txt";
  // An arbitrary non-null value is enough, since the test only compares the handle and never uses
  // it as a window.
  auto* owner = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1234));
  SHELLEXECUTEINFOW request = FilePropertiesRequest(owner, path);

  EXPECT_EQ(request.cbSize, sizeof(SHELLEXECUTEINFOW));
  EXPECT_EQ(request.fMask, 0x44Cu);
  EXPECT_EQ(static_cast<void*>(request.hwnd), owner);
  ASSERT_NE(request.lpVerb, nullptr);
  EXPECT_STREQ(request.lpVerb, L"properties");
  // This compares addresses, not text: the record borrows the caller's buffer, so the path must
  // outlive the request.
  EXPECT_EQ(request.lpFile, path);
  EXPECT_EQ(request.nShow, 0);

  // Every other field is zero.
  EXPECT_EQ(request.lpParameters, nullptr);
  EXPECT_EQ(request.lpDirectory, nullptr);
  EXPECT_EQ(request.lpIDList, nullptr);
  EXPECT_EQ(request.lpClass, nullptr);
  EXPECT_EQ(request.hkeyClass, nullptr);
  EXPECT_EQ(request.dwHotKey, 0u);
  EXPECT_EQ(request.hIcon, nullptr);
  // ShellExecuteExW fills in this field and hInstApp itself, so both start out empty.
  EXPECT_EQ(request.hProcess, nullptr);
  EXPECT_EQ(request.hInstApp, nullptr);
}

}  // namespace
