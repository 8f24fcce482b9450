// The CNG hash calls the stream hashes use, at their edges: the algorithms offered, the digest
// length property, and the statuses for misuse that Windows documents.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32_cng.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

// Each algorithm goes through a full provider and hash lifetime on its own handles; no data is
// hashed and the digest bytes are not compared, only lengths and statuses.
TEST(BCrypt, DigestLengthsAndMisuse) {
  const std::pair<const wchar_t*, ULONG> algorithms[] = {
      {BCRYPT_MD5_ALGORITHM, 16}, {BCRYPT_SHA1_ALGORITHM, 20}, {BCRYPT_SHA256_ALGORITHM, 32}};
  for (const auto& [id, length] : algorithms) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, BCryptOpenAlgorithmProvider(&provider, id, nullptr, 0));
    ULONG got = 0, size = 0;
    // The property is a ULONG, so `size` must come back as 4 while `got` holds the digest length,
    // for example 32 for SHA-256.
    ASSERT_EQ(STATUS_SUCCESS, BCryptGetProperty(provider, BCRYPT_HASH_LENGTH,
                                                reinterpret_cast<PUCHAR>(&got), sizeof got, &size, 0));
    EXPECT_EQ(length, got);
    EXPECT_EQ(sizeof got, size);
    BCRYPT_HASH_HANDLE hash = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0));
    // One byte larger than the digest, so the oversized length passed next is still backed by real
    // memory.
    std::vector<UCHAR> digest(length + 1);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptFinishHash(hash, digest.data(), length + 1, 0))
        << "the output is exactly the digest's length";
    // Same hash handle as the refused call: this succeeds only if that refusal left the hash
    // unfinished.
    EXPECT_EQ(STATUS_SUCCESS, BCryptFinishHash(hash, digest.data(), length, 0));
    EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(hash));
    EXPECT_EQ(STATUS_SUCCESS, BCryptCloseAlgorithmProvider(provider, 0));
  }
  if (!LeaveOutUnderWine("an algorithm no provider offers",
                         "Wine answers STATUS_NOT_IMPLEMENTED where Windows documents STATUS_NOT_FOUND")) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    EXPECT_EQ(STATUS_NOT_FOUND, BCryptOpenAlgorithmProvider(&provider, L"CRC32", nullptr, 0));
  }
}

}  // namespace
}  // namespace tessaline::test
