// CreateFileMappingW with SEC_IMAGE on a real NTFS volume: real PE files and broken copies of
// them, stored in a file and in a named stream, get an image section exactly when Windows' loader
// accepts them (ERROR_BAD_EXE_FORMAT otherwise); the access the section needs; what the layer
// refuses. Under Wine the same cases run against Wine's loader, minus the checks Wine makes only
// when a view is mapped.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/pe_samples.h"
#include "tests/support/NtfsVolume.h"

namespace {

using tessaline::platform::ImageCheck;
using tessaline::test::BrokenCopy;
using tessaline::test::Narrow;
using tessaline::test::NtfsVolume;
using tessaline::test::RunningUnderWine;

constexpr DWORD kImageExecute = SEC_IMAGE | PAGE_EXECUTE_READ;
constexpr DWORD kReadExecute = GENERIC_READ | GENERIC_EXECUTE;

struct MapResult {
  bool created = false;
  DWORD error = 0;
};

// Opens `path` as the image probe does and asks for a section; closes everything it opened.
MapResult MapImage(const std::wstring& path, DWORD access = kReadExecute,
                   DWORD protection = kImageExecute, DWORD flags = 0) {
  const HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << Narrow(path) << ": error " << GetLastError();
    return {};
  }
  SetLastError(0xdeadbeef);
  const HANDLE mapping = CreateFileMappingW(file, nullptr, protection, 0, 0, nullptr);
  const MapResult result{mapping != nullptr, GetLastError()};
  if (mapping != nullptr) {
    EXPECT_TRUE(CloseHandle(mapping));
  }
  EXPECT_TRUE(CloseHandle(file));
  return result;
}

std::string TestName(const std::string& text) {
  std::string name;
  bool upper = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// One volume for the whole suite: every case writes its own file and stream.
class ImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { volume_ = std::make_unique<NtfsVolume>(); }
  static void TearDownTestSuite() { volume_.reset(); }
  void SetUp() override { ASSERT_TRUE(volume_->Ok()); }

  // The bytes as a file and as a named stream of another file; both paths.
  static std::vector<std::wstring> Store(const std::wstring& stem, const std::string& bytes) {
    const std::wstring file = stem + L".bin";
    const std::wstring host = stem + L"-host.txt";
    EXPECT_TRUE(volume_->WriteFile(file, bytes));
    EXPECT_TRUE(volume_->WriteFile(host, "host text"));
    EXPECT_TRUE(volume_->WriteStream(host, L"image", bytes));
    return {volume_->Path(file), volume_->Path(host + L":image")};
  }

  static std::unique_ptr<NtfsVolume> volume_;
};

std::unique_ptr<NtfsVolume> ImageTest::volume_;

class ImageCaseTest : public ImageTest, public ::testing::WithParamInterface<BrokenCopy> {};

TEST_P(ImageCaseTest, SectionExistsExactlyForLoadableBytes) {
  const BrokenCopy& row = GetParam();
  if (RunningUnderWine() && row.wineAccepts != nullptr) GTEST_SKIP() << row.wineAccepts;
  const auto bytes = tessaline::test::MakeCase(row);
  ASSERT_TRUE(bytes.has_value());
  const bool loadable = row.expected == ImageCheck::kLoadable;
  for (const std::wstring& path : Store(tessaline::test::Widen(TestName(row.name)), *bytes)) {
    SCOPED_TRACE(Narrow(path));
    const MapResult result = MapImage(path);
    EXPECT_EQ(result.created, loadable);
    if (!loadable) {
      EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealAndBroken, ImageCaseTest,
                         ::testing::ValuesIn(tessaline::test::ImageCases()),
                         [](const ::testing::TestParamInfo<BrokenCopy>& param) {
                           return TestName(param.param.name);
                         });

// The running test program: a PE image under Wine, an ELF file natively, which no Windows loader
// maps.
TEST_F(ImageTest, OwnExecutableIsAnImageOnlyOnWindows) {
  WCHAR self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const HANDLE file =
      CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(self) << ": error " << GetLastError();
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  ASSERT_FALSE(bytes.empty());

#if defined(_WIN32)
  const bool expected = true;
#else
  const bool expected = false;
#endif
  for (const std::wstring& path : Store(L"self", bytes)) {
    SCOPED_TRACE(Narrow(path));
    const MapResult result = MapImage(path);
    EXPECT_EQ(result.created, expected);
    if (!expected) {
      EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
  }
}

// PAGE_EXECUTE_READ needs a handle with execute access as well as read access; PAGE_READONLY
// needs read access only.
TEST_F(ImageTest, ProtectionNeedsMatchingAccess) {
  const std::string bytes = tessaline::test::LoadSample(tessaline::test::PeSample::kDll64);
  ASSERT_FALSE(bytes.empty());
  struct Row {
    DWORD access;
    DWORD protection;
  };
  const Row rows[] = {
      {kReadExecute, kImageExecute},
      {GENERIC_READ, SEC_IMAGE | PAGE_READONLY},
  };
  for (const std::wstring& path : Store(L"access", bytes)) {
    for (const Row& row : rows) {
      SCOPED_TRACE(Narrow(path) + " protection " + std::to_string(row.protection));
      EXPECT_TRUE(MapImage(path, row.access, row.protection).created);
    }
  }
}

TEST_F(ImageTest, ExecutionNeedsExecuteAccess) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8 does not check the file handle's execute access";
  const std::string bytes = tessaline::test::LoadSample(tessaline::test::PeSample::kDll64);
  ASSERT_FALSE(bytes.empty());
  for (const std::wstring& path : Store(L"noexec", bytes)) {
    SCOPED_TRACE(Narrow(path));
    const MapResult result = MapImage(path, GENERIC_READ, kImageExecute);
    EXPECT_FALSE(result.created);
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

// What the Linux layer refuses rather than pretends to do: it creates image sections only, from
// an open file or stream.
TEST_F(ImageTest, LayerRefusesWhatItCannotDo) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Windows creates data and pagefile sections; only the Linux layer refuses them";
  }
  const std::string bytes = tessaline::test::LoadSample(tessaline::test::PeSample::kDll64);
  ASSERT_FALSE(bytes.empty());
  const std::wstring path = Store(L"refused", bytes).front();
  ASSERT_TRUE(volume_->MakeDir(L"folder"));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, kImageExecute, 0, 0, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  struct Row {
    const char* name;
    DWORD protection;
    DWORD error;
  };
  const Row rows[] = {
      {"data section", PAGE_READONLY, ERROR_NOT_SUPPORTED},
      {"writable image", SEC_IMAGE | PAGE_READWRITE, ERROR_NOT_SUPPORTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MapResult result = MapImage(path, kReadExecute, row.protection);
    EXPECT_FALSE(result.created);
    EXPECT_EQ(result.error, row.error);
  }

  SCOPED_TRACE("folder");
  const MapResult folder =
      MapImage(volume_->Path(L"folder"), kReadExecute, kImageExecute, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_FALSE(folder.created);
  EXPECT_EQ(folder.error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
