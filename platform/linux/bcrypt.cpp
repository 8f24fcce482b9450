// The CNG hash calls (BCrypt*) for MD5, SHA-1 and SHA-256 over Nettle, the hashing library
// GnuTLS is built on (Debian's libnettle8).
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string_view>

#include "platform/win32_cng.h"

namespace {

enum class Algorithm { Md5, Sha1, Sha256 };

struct Provider {
  Algorithm algorithm;
};

struct Hash {
  Algorithm algorithm;
  bool finished = false;
  md5_ctx md5{};
  sha1_ctx sha1{};
  sha256_ctx sha256{};
};

ULONG DigestLength(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::Md5: return MD5_DIGEST_SIZE;
    case Algorithm::Sha1: return SHA1_DIGEST_SIZE;
    case Algorithm::Sha256: return SHA256_DIGEST_SIZE;
  }
  return 0;
}

// Handles are the objects' addresses, checked against the live ones, so a closed or made-up
// handle is refused with STATUS_INVALID_HANDLE instead of being used.
std::mutex liveMutex;
std::set<const void*> liveProviders;
std::set<const void*> liveHashes;

template <typename T>
T* Live(std::set<const void*>& live, void* handle) {
  std::lock_guard lock(liveMutex);
  return live.count(handle) != 0 ? static_cast<T*>(handle) : nullptr;
}

void Track(std::set<const void*>& live, const void* object, bool alive) {
  std::lock_guard lock(liveMutex);
  if (alive) {
    live.insert(object);
  } else {
    live.erase(object);
  }
}

}  // namespace

// BCryptOpenAlgorithmProvider: "MD5", "SHA1" or "SHA256" (as the BCRYPT_*_ALGORITHM names spell
// them) from the default implementation, without flags.
// Errors: STATUS_INVALID_PARAMETER for a NULL output or id; STATUS_NOT_FOUND for another
// algorithm or a named implementation; STATUS_NOT_SUPPORTED for any flag (HMAC, reusable).
extern "C" NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId,
                                                LPCWSTR pszImplementation, ULONG dwFlags) {
  if (phAlgorithm == nullptr || pszAlgId == nullptr) return STATUS_INVALID_PARAMETER;
  if (dwFlags != 0) return STATUS_NOT_SUPPORTED;
  if (pszImplementation != nullptr) return STATUS_NOT_FOUND;
  const std::wstring_view id(pszAlgId);
  Algorithm algorithm;
  if (id == BCRYPT_MD5_ALGORITHM) {
    algorithm = Algorithm::Md5;
  } else if (id == BCRYPT_SHA1_ALGORITHM) {
    algorithm = Algorithm::Sha1;
  } else if (id == BCRYPT_SHA256_ALGORITHM) {
    algorithm = Algorithm::Sha256;
  } else {
    return STATUS_NOT_FOUND;
  }
  auto* provider = new (std::nothrow) Provider{algorithm};
  if (provider == nullptr) return STATUS_NO_MEMORY;
  Track(liveProviders, provider, true);
  *phAlgorithm = provider;
  return STATUS_SUCCESS;
}

// BCryptCloseAlgorithmProvider. Errors: STATUS_INVALID_HANDLE for anything not open.
extern "C" NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG) {
  auto* provider = Live<Provider>(liveProviders, hAlgorithm);
  if (provider == nullptr) return STATUS_INVALID_HANDLE;
  Track(liveProviders, provider, false);
  delete provider;
  return STATUS_SUCCESS;
}

// BCryptGetProperty: BCRYPT_HASH_LENGTH (a ULONG) of a provider or a hash. The size is always
// written to *pcbResult; a NULL output asks for the size alone.
// Errors: STATUS_INVALID_HANDLE; STATUS_INVALID_PARAMETER for a NULL property or result;
// STATUS_NOT_SUPPORTED for other properties; STATUS_BUFFER_TOO_SMALL below four bytes.
extern "C" NTSTATUS BCryptGetProperty(BCRYPT_HANDLE hObject, LPCWSTR pszProperty, PUCHAR pbOutput,
                                      ULONG cbOutput, ULONG* pcbResult, ULONG) {
  Algorithm algorithm;
  if (const auto* provider = Live<Provider>(liveProviders, hObject)) {
    algorithm = provider->algorithm;
  } else if (const auto* hash = Live<Hash>(liveHashes, hObject)) {
    algorithm = hash->algorithm;
  } else {
    return STATUS_INVALID_HANDLE;
  }
  if (pszProperty == nullptr || pcbResult == nullptr) return STATUS_INVALID_PARAMETER;
  if (std::wstring_view(pszProperty) != BCRYPT_HASH_LENGTH) return STATUS_NOT_SUPPORTED;
  const ULONG length = DigestLength(algorithm);
  *pcbResult = sizeof length;
  if (pbOutput == nullptr) return STATUS_SUCCESS;
  if (cbOutput < sizeof length) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(pbOutput, &length, sizeof length);
  return STATUS_SUCCESS;
}

// BCryptCreateHash: the hash object is allocated here (pbHashObject NULL, as Windows 7 and
// later allow); no secret, no flag.
// Errors: STATUS_INVALID_HANDLE; STATUS_INVALID_PARAMETER for a NULL output, a caller's object
// buffer or a secret; STATUS_NOT_SUPPORTED for flags.
extern "C" NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash,
                                     PUCHAR pbHashObject, ULONG cbHashObject, PUCHAR pbSecret,
                                     ULONG cbSecret, ULONG dwFlags) {
  const auto* provider = Live<Provider>(liveProviders, hAlgorithm);
  if (provider == nullptr) return STATUS_INVALID_HANDLE;
  if (phHash == nullptr || pbHashObject != nullptr || cbHashObject != 0 || pbSecret != nullptr ||
      cbSecret != 0) {
    return STATUS_INVALID_PARAMETER;
  }
  if (dwFlags != 0) return STATUS_NOT_SUPPORTED;
  auto* hash = new (std::nothrow) Hash{provider->algorithm};
  if (hash == nullptr) return STATUS_NO_MEMORY;
  md5_init(&hash->md5);
  sha1_init(&hash->sha1);
  sha256_init(&hash->sha256);
  Track(liveHashes, hash, true);
  *phHash = hash;
  return STATUS_SUCCESS;
}

// BCryptHashData: adds cbInput bytes. Errors: STATUS_INVALID_HANDLE, also for a finished hash;
// STATUS_INVALID_PARAMETER for a NULL input with bytes to add.
extern "C" NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG) {
  auto* hash = Live<Hash>(liveHashes, hHash);
  if (hash == nullptr || hash->finished) return STATUS_INVALID_HANDLE;
  if (pbInput == nullptr && cbInput != 0) return STATUS_INVALID_PARAMETER;
  switch (hash->algorithm) {
    case Algorithm::Md5: md5_update(&hash->md5, cbInput, pbInput); break;
    case Algorithm::Sha1: sha1_update(&hash->sha1, cbInput, pbInput); break;
    case Algorithm::Sha256: sha256_update(&hash->sha256, cbInput, pbInput); break;
  }
  return STATUS_SUCCESS;
}

// BCryptFinishHash: the digest, into exactly its length; the hash cannot be used again except to
// destroy it. Errors: STATUS_INVALID_HANDLE; STATUS_INVALID_PARAMETER for another size or NULL.
extern "C" NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput,
                                     ULONG) {
  auto* hash = Live<Hash>(liveHashes, hHash);
  if (hash == nullptr || hash->finished) return STATUS_INVALID_HANDLE;
  if (pbOutput == nullptr || cbOutput != DigestLength(hash->algorithm)) {
    return STATUS_INVALID_PARAMETER;
  }
  switch (hash->algorithm) {
    case Algorithm::Md5: md5_digest(&hash->md5, cbOutput, pbOutput); break;
    case Algorithm::Sha1: sha1_digest(&hash->sha1, cbOutput, pbOutput); break;
    case Algorithm::Sha256: sha256_digest(&hash->sha256, cbOutput, pbOutput); break;
  }
  hash->finished = true;
  return STATUS_SUCCESS;
}

// BCryptDestroyHash. Errors: STATUS_INVALID_HANDLE.
extern "C" NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) {
  auto* hash = Live<Hash>(liveHashes, hHash);
  if (hash == nullptr) return STATUS_INVALID_HANDLE;
  Track(liveHashes, hash, false);
  delete hash;
  return STATUS_SUCCESS;
}
