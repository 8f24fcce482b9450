// Hashes of a stream's content as responders match them (Sysmon's FileCreateStreamHash, threat
// intelligence lookups): MD5, SHA-1 and SHA-256, in lower-case hex, all from one read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_cng.h"

namespace tessaline {

enum class HashAlgorithm { Md5, Sha1, Sha256 };

// "md5", "sha1" or "sha256", in any case; nothing for any other name.
std::optional<HashAlgorithm> HashAlgorithmNamed(std::wstring_view name);
// The lower-case name, as JSON keys and CSV columns give it.
std::wstring_view HashAlgorithmName(HashAlgorithm algorithm);

// Several hashes over the same bytes, fed in pieces from any source (a stream read through the
// system, or bytes the raw reader gives). Windows: CNG (bcrypt.dll); Linux: the platform's
// implementation of the same calls.
class StreamHashes {
 public:
  explicit StreamHashes(const std::vector<HashAlgorithm>& algorithms);
  ~StreamHashes();
  StreamHashes(const StreamHashes&) = delete;
  StreamHashes& operator=(const StreamHashes&) = delete;

  // False when a hash could not be set up; then Add and Finish fail too.
  bool Ok() const { return ok_; }
  bool Add(const void* bytes, std::size_t count);
  // The digests in lower-case hex, in the order the algorithms were given; empty on failure.
  // Once only.
  std::vector<std::string> Finish();

 private:
  struct Hash {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG length = 0;
  };
  std::vector<Hash> hashes_;
  bool ok_ = true;
};

// Reads the stream (or file) at `path` once, denying other writers while it reads, and hashes
// it. Nothing on failure, with the Win32 error in `error` (ERROR_SHARING_VIOLATION when
// another process writes it, the read's error when it fails midway). `stopped`, when given, is
// asked before each piece, so that a stream of many gigabytes does not hold a stop back:
// when it answers true the hashing ends with ERROR_OPERATION_ABORTED.
std::optional<std::vector<std::string>> HashStream(const std::wstring& path,
                                                   const std::vector<HashAlgorithm>& algorithms,
                                                   DWORD& error,
                                                   const std::function<bool()>& stopped = {});

}  // namespace tessaline
