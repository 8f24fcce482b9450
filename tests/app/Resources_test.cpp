// The resources of the built Tessaline.exe, loaded as data (nothing of it runs) and compared with
// what the shell and the loader are meant to find there.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test gets a fresh fixture and so its own mapping of the program. A failed load in SetUp
// skips the test body, but TearDown still runs, hence its null check.
class ExecutableResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryExW(TESSALINE_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module) << "cannot load the program as data, error " << GetLastError();
  }
  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }
  // Copies the resource out, so the result does not depend on the module staying loaded. A missing
  // resource gives an empty string, which the tests check before they index into it. The type
  // comes first here, while FindResourceW takes the name first.
  std::string Bytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return {data, SizeofResource(module, found)};
  }
  HMODULE module = nullptr;
};

// Reads little-endian: the bytes E4 04 give 0x04E4. The casts to unsigned char keep a byte of 0x80
// or more from being sign-extended into the high half. Nothing checks the range, so the caller
// must keep both bytes inside the string.
std::uint16_t U16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}
std::uint32_t U32(const std::string& s, std::size_t at) {
  return U16(s, at) | (static_cast<std::uint32_t>(U16(s, at + 2)) << 16);
}

// One node of the version block: length, value length, type, key, then value and children, each
// on a 32-bit boundary.
struct VersionNode {
  std::wstring key;
  std::string value;
  std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays. Offsets count from the start of
// the block, so all nodes of the tree share one alignment.
std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// Reads the node at offset `at` and, by recursion, all nodes inside its length. For the root, the
// header takes 6 bytes and the key "VS_VERSION_INFO" with its terminator 32, so the value starts
// at 38 rounded up to 40; its 52 bytes end at 92, where the first child begins.
VersionNode ParseNode(const std::string& s, std::size_t at) {
  VersionNode node;
  const std::size_t length = U16(s, at);
  const std::size_t valueLength = U16(s, at + 2);
  const bool text = U16(s, at + 4) == 1;
  std::size_t p = at + 6;
  while (U16(s, p) != 0) {
    node.key += static_cast<wchar_t>(U16(s, p));
    p += 2;
  }
  p = Align4(p + 2);
  const std::size_t valueBytes = text ? valueLength * 2 : valueLength;
  node.value = s.substr(p, valueBytes);
  p = Align4(p + valueBytes);
  while (p < at + length) {
    VersionNode child = ParseNode(s, p);
    node.children.push_back(child);
    // A child's length does not include the padding after it, so the step to its sibling is
    // aligned again.
    p = Align4(p + U16(s, p));
  }
  return node;
}

// Stops at the first null unit, so the stored terminator does not become part of the text that is
// compared.
std::wstring TextValue(const std::string& bytes) {
  std::wstring text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const wchar_t c = static_cast<wchar_t>(U16(bytes, i));
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST_F(ExecutableResources, ManifestAsksForElevationAndCommonControls6) {
  // Type 24 is RT_MANIFEST, and name 1 is the one the loader uses when it creates a process from
  // an executable.
  const std::string manifest = Bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* expected : {
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
           "<description>Morrowick</description>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "processorArchitecture=\"amd64\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"",
           "type=\"win32\"",
           "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">",
           "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>",
           "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">",
       })
    EXPECT_NE(std::string::npos, manifest.find(expected)) << expected;
  const std::size_t vista = manifest.find("{e2011457-1546-43c5-a5fe-008deee3d3f0}");
  const std::size_t seven = manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}");
  ASSERT_NE(std::string::npos, vista);
  ASSERT_NE(std::string::npos, seven);
  EXPECT_LT(vista, seven) << "Vista first, then Windows 7";
  // Position 0, not just presence: an XML declaration must be the very first thing in the
  // document.
  EXPECT_EQ(0u, manifest.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
}

TEST_F(ExecutableResources, VersionBlockDescribesTessaline110) {
  const std::string block = Bytes(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(block.empty());
  const VersionNode root = ParseNode(block, 0);
  EXPECT_EQ(L"VS_VERSION_INFO", root.key);
  ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), root.value.size());
  VS_FIXEDFILEINFO fixed;
  // Copied rather than cast, because the string's buffer promises no alignment for the structure;
  // the size assertion above keeps the copy in bounds.
  std::memcpy(&fixed, root.value.data(), sizeof fixed);
  EXPECT_EQ(0xFEEF04BDu, fixed.dwSignature);
  EXPECT_EQ(0x00010001u, fixed.dwFileVersionMS);
  EXPECT_EQ(0u, fixed.dwFileVersionLS);
  EXPECT_EQ(0x00010001u, fixed.dwProductVersionMS);
  EXPECT_EQ(0u, fixed.dwProductVersionLS);
  EXPECT_EQ(0u, fixed.dwFileFlags);
  EXPECT_EQ(static_cast<DWORD>(VOS__WINDOWS32), fixed.dwFileOS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed.dwFileType);

  ASSERT_EQ(2u, root.children.size());
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(L"StringFileInfo", strings.key);
  ASSERT_EQ(1u, strings.children.size());
  const VersionNode& table = strings.children[0];
  // The key spells language 0409 and code page 04E4 in hex, the same pair the Translation value at
  // the end must hold.
  EXPECT_EQ(L"040904E4", table.key);
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const VersionNode& entry : table.children) entries.emplace_back(entry.key, TextValue(entry.value));
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"CompanyName", L"Tessaline Developers"}, {L"FileDescription", L"Tessaline"},
      {L"FileVersion", L"1.1.0.0"},              {L"LegalCopyright", L"Tessaline Developers"},
      {L"ProductName", L"Tessaline"},            {L"ProductVersion", L"1.1.0.0"},
      {L"Comments", L"Tessaline"}};
  // Compares the order of the entries as well as their content.
  EXPECT_EQ(expected, entries);

  const VersionNode& vars = root.children[1];
  EXPECT_EQ(L"VarFileInfo", vars.key);
  ASSERT_EQ(1u, vars.children.size());
  EXPECT_EQ(L"Translation", vars.children[0].key);
  ASSERT_EQ(4u, vars.children[0].value.size());
  EXPECT_EQ(0x0409, U16(vars.children[0].value, 0));
  EXPECT_EQ(0x04E4, U16(vars.children[0].value, 2));
}

TEST_F(ExecutableResources, MainIconHoldsSixImagesOf32BitsInItsOrder) {
  const std::string group = Bytes(MAKEINTRESOURCEW(14), L"MAINICON");
  ASSERT_FALSE(group.empty()) << "no icon group MAINICON";
  ASSERT_EQ(1, U16(group, 2)) << "an icon group";
  const std::size_t count = U16(group, 4);
  ASSERT_EQ(6u, count);
  std::vector<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    // A 6-byte header precedes entries of 14 bytes each, so image 2 is described from offset 34.
    const std::size_t entry = 6 + i * 14;
    const int width = static_cast<unsigned char>(group[entry]);
    // The width is a single byte, which cannot hold 256; the format stores 0 for it.
    sizes.push_back(width == 0 ? 256 : width);
    EXPECT_EQ(32, U16(group, entry + 6)) << "bits per pixel of image " << i;
    const std::uint16_t id = U16(group, entry + 12);
    const std::string image = Bytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id));
    // The group only refers to its images by id. An id that leads nowhere gives an empty string,
    // so its size differs from the recorded one.
    EXPECT_EQ(U32(group, entry + 8), image.size()) << "image " << i;
  }
  EXPECT_EQ((std::vector<int>{256, 16, 48, 32, 128, 64}), sizes);
}

}  // namespace
