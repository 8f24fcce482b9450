// Stream creation: the whole content of one file copied into a named stream of another.
#pragma once

#include <string>
#include <string_view>

#include "ops/StreamCopy.h"
#include "platform/ExactPath.h"
#include "streams/TextLoader.h"

namespace tessaline {

// A name that addresses a stream of the host and nothing else: without "\" or "/", which would
// make host:name another path, and not one that Windows reads as the host's own data (empty,
// only dots and blanks, or nothing before a colon). Anything else goes to the platform as typed.
bool IsUsableStreamName(std::wstring_view streamName);

// Copies the whole of `fileToJoin` into the named stream `stream`, creating it or replacing an
// existing one, through CreateStreamFromReader. Sources of 4 GiB or more are refused. True only
// when the whole content was written; on any failure the stream is as it was.
bool CreateStreamFromFile(const ExactPath& stream, const ExactPath& fileToJoin);

// The one way this program writes a stream: everything `read` delivers, until it delivers
// nothing, becomes the content of the named stream `stream`, in pieces and without a size limit.
// - The stream is claimed first, open for reading and writing with only reading shared, so a
//   second writer (another copy, another process) is refused with ERROR_SHARING_VIOLATION and
//   two copies never mix.
// - The bytes are gathered in a scratch file that this copy creates under a unique name beside
//   the host (on its volume); a source that fails, or an interruption, leaves the target as it
//   was.
// - Before the old content is touched, its copy is kept in a second scratch file and the
//   volume's free space is checked for the growth; a write that fails then puts the old content
//   back.
// - A stream that did not exist before is removed again on failure; the scratch files are
//   removed on every path, and no other file or stream is ever opened.
// False on any failure, with `fault` and the last error saying which end failed and why.
bool CreateStreamFromReader(const ExactPath& stream, const ByteReader& read, CopyFault& fault);

}  // namespace tessaline
