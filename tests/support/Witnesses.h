// Natively only: what witnesses outside the code under test say of the volume, for tests that
// hold it against them: another program's output (coreutils' digests, The Sleuth Kit's istat)
// and ntfs-3g's own attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaline::test {

// Runs `command` through the shell and returns its standard output. Fails the test (ADD_FAILURE)
// when it cannot run or ends with a status other than 0, naming the command.
std::string CommandOutput(const std::string& command);

// The digest a coreutils program ("md5sum", "sha1sum", "sha256sum") prints for the bytes of
// `posixPath` (a stream's "host:name" path on the mounted volume reads the stream).
std::string CoreutilsDigest(const char* program, const std::string& posixPath);

// ntfs-3g's four times of the object at `posixPath` (system.ntfs_times), FILETIMEs in its order:
// creation, last write, last access, MFT change. `followLinks`: of what a link leads to, else of
// the link itself. Empty when ntfs-3g gives none.
std::vector<std::uint64_t> NtfsTimes(const std::string& posixPath, bool followLinks);

}  // namespace tessaline::test
