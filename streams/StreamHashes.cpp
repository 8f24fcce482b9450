#include "streams/StreamHashes.h"

#include <algorithm>
#include <limits>

namespace tessaline {
namespace {

// Reads in pieces of this size: large enough that each read is worth its call.
constexpr DWORD kReadBytes = 1 << 20;

const wchar_t* CngName(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Md5: return BCRYPT_MD5_ALGORITHM;
    case HashAlgorithm::Sha1: return BCRYPT_SHA1_ALGORITHM;
    case HashAlgorithm::Sha256: return BCRYPT_SHA256_ALGORITHM;
  }
  return L"";
}

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace

std::optional<HashAlgorithm> HashAlgorithmNamed(std::wstring_view name) {
  std::wstring lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  for (const HashAlgorithm algorithm : {HashAlgorithm::Md5, HashAlgorithm::Sha1, HashAlgorithm::Sha256}) {
    if (lower == HashAlgorithmName(algorithm)) return algorithm;
  }
  return std::nullopt;
}

std::wstring_view HashAlgorithmName(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Md5: return L"md5";
    case HashAlgorithm::Sha1: return L"sha1";
    case HashAlgorithm::Sha256: return L"sha256";
  }
  return L"";
}

StreamHashes::StreamHashes(const std::vector<HashAlgorithm>& algorithms) {
  for (const HashAlgorithm algorithm : algorithms) {
    Hash hash;
    ULONG size = 0;
    ok_ = ok_ &&
          BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hash.provider, CngName(algorithm), nullptr, 0)) &&
          BCRYPT_SUCCESS(BCryptGetProperty(hash.provider, BCRYPT_HASH_LENGTH,
                                           reinterpret_cast<PUCHAR>(&hash.length),
                                           sizeof hash.length, &size, 0)) &&
          BCRYPT_SUCCESS(BCryptCreateHash(hash.provider, &hash.hash, nullptr, 0, nullptr, 0, 0));
    hashes_.push_back(hash);
  }
}

StreamHashes::~StreamHashes() {
  for (const Hash& hash : hashes_) {
    if (hash.hash != nullptr) BCryptDestroyHash(hash.hash);
    if (hash.provider != nullptr) BCryptCloseAlgorithmProvider(hash.provider, 0);
  }
}

bool StreamHashes::Add(const void* bytes, std::size_t count) {
  auto* next = static_cast<PUCHAR>(const_cast<void*>(bytes));
  while (ok_ && count > 0) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(count, std::numeric_limits<ULONG>::max()));
    for (const Hash& hash : hashes_) ok_ = ok_ && BCRYPT_SUCCESS(BCryptHashData(hash.hash, next, piece, 0));
    next += piece;
    count -= piece;
  }
  return ok_;
}

std::vector<std::string> StreamHashes::Finish() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<std::string> digests;
  for (const Hash& hash : hashes_) {
    std::vector<UCHAR> digest(hash.length);
    ok_ = ok_ && BCRYPT_SUCCESS(BCryptFinishHash(hash.hash, digest.data(), hash.length, 0));
    if (!ok_) return {};
    std::string text;
    for (const UCHAR byte : digest) {
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
    digests.push_back(std::move(text));
  }
  ok_ = false;  // a CNG hash is finished once
  return digests;
}

std::optional<std::vector<std::string>> HashStream(const std::wstring& path,
                                                   const std::vector<HashAlgorithm>& algorithms,
                                                   DWORD& error,
                                                   const std::function<bool()>& stopped) {
  StreamHashes hashes(algorithms);
  if (!hashes.Ok()) {
    error = ERROR_NOT_SUPPORTED;
    return std::nullopt;
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return std::nullopt;
  }
  std::vector<BYTE> buffer(kReadBytes);
  bool ok = true;
  for (;;) {
    if (stopped && stopped()) {
      error = ERROR_OPERATION_ABORTED;
      ok = false;
      break;
    }
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), kReadBytes, &got, nullptr)) {
      error = GetLastError();
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!hashes.Add(buffer.data(), got)) {
      error = ERROR_NOT_SUPPORTED;
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  std::vector<std::string> digests = hashes.Finish();
  if (digests.size() != algorithms.size()) {
    error = ERROR_NOT_SUPPORTED;
    return std::nullopt;
  }
  error = ERROR_SUCCESS;
  return digests;
}

}  // namespace tessaline
