// Stream hashes: the published test vectors fed in uneven pieces, the algorithm names, and on a
// real volume the hashes of empty, resident, non-resident and sparse streams against coreutils'
// md5sum, sha1sum and sha256sum of the same stream read through the mount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/StreamHashes.h"
#include "tests/support/NtfsVolume.h"
#if !defined(_WIN32)
#include "tests/support/Witnesses.h"
#endif

namespace tessaline::test {
namespace {

const std::vector<HashAlgorithm> kAll = {HashAlgorithm::Md5, HashAlgorithm::Sha1, HashAlgorithm::Sha256};

TEST(StreamHashes, PublishedVectorsInAnyPieces) {
  const std::string million(1'000'000, 'a');
  const struct {
    std::string bytes;
    std::vector<std::string> digests;
  } cases[] = {
      {"",
       {"d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
      {"abc",
       {"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}},
      {million,
       {"7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{4096}, c.bytes.size() + 1}) {
      SCOPED_TRACE(c.bytes.substr(0, 8) + " in pieces of " + std::to_string(piece));
      StreamHashes hashes(kAll);
      ASSERT_TRUE(hashes.Ok());
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        ASSERT_TRUE(hashes.Add(c.bytes.data() + at, std::min(piece, c.bytes.size() - at)));
      }
      EXPECT_EQ(c.digests, hashes.Finish());
      EXPECT_TRUE(hashes.Finish().empty()) << "finished once";
    }
  }
  // Only the algorithms asked for, in the order asked.
  StreamHashes two({HashAlgorithm::Sha256, HashAlgorithm::Md5});
  two.Add("abc", 3);
  EXPECT_EQ((std::vector<std::string>{cases[1].digests[2], cases[1].digests[0]}), two.Finish());
}

TEST(StreamHashes, AlgorithmNames) {
  EXPECT_EQ(HashAlgorithm::Md5, HashAlgorithmNamed(L"md5"));
  EXPECT_EQ(HashAlgorithm::Sha1, HashAlgorithmNamed(L"SHA1"));
  EXPECT_EQ(HashAlgorithm::Sha256, HashAlgorithmNamed(L"Sha256"));
  for (const wchar_t* other : {L"", L"sha-256", L"sha512", L"md5 ", L"crc32"}) {
    EXPECT_EQ(std::nullopt, HashAlgorithmNamed(other)) << Narrow(other);
  }
  EXPECT_EQ(L"sha256", HashAlgorithmName(HashAlgorithm::Sha256));
}

TEST(StreamHashes, StreamsOnTheVolumeReadOnce) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "host"));
  std::string large(300'000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
  const std::vector<std::pair<std::wstring, std::string>> streams = {
      {L"empty", ""}, {L"resident", "abc"}, {L"nonresident", large}};
  for (const auto& [name, bytes] : streams) ASSERT_TRUE(volume.WriteStream(L"h.txt", name, bytes));
#if !defined(_WIN32)
  // Sparse: 5 MiB that were never written, then a few bytes.
  ASSERT_TRUE(volume.SetStreamSize(L"h.txt", L"sparse", 5 << 20));
  std::vector<std::wstring> names = {L"empty", L"resident", L"nonresident", L"sparse"};
#else
  std::vector<std::wstring> names = {L"empty", L"resident", L"nonresident"};
#endif
  for (const std::wstring& name : names) {
    SCOPED_TRACE(Narrow(name));
    DWORD error = 0;
    const auto digests = HashStream(volume.Path(L"h.txt:" + name), kAll, error);
    ASSERT_TRUE(digests.has_value()) << error;
#if !defined(_WIN32)
    const std::string posix = volume.PosixPath(L"h.txt") + ":" + Narrow(name);
    EXPECT_EQ((std::vector<std::string>{CoreutilsDigest("md5sum", posix),
                                        CoreutilsDigest("sha1sum", posix),
                                        CoreutilsDigest("sha256sum", posix)}),
              *digests);
#else
    if (name == L"resident") {
      EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", (*digests)[0]);
    }
#endif
  }
  DWORD error = 0;
  EXPECT_FALSE(HashStream(volume.Path(L"h.txt:missing"), kAll, error).has_value());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

}  // namespace
}  // namespace tessaline::test
