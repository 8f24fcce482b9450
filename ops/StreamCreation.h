// Stream creation: the whole content of one file copied into a named stream of another.
#pragma once

#include <functional>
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
// when the whole content was written; on any failure the stream is as it was, or `keptCopy`
// names the file that holds its old content.
bool CreateStreamFromFile(const ExactPath& stream, const ExactPath& fileToJoin,
                          std::wstring* keptCopy = nullptr);

// The one way this program writes a stream: everything `read` delivers, until it delivers
// nothing, becomes the content of the named stream `stream`, in pieces and without a size limit.
// - For a stream that does not exist yet, the source is gathered first (in memory up to 4 MiB,
//   beyond that in a scratch file beside the host, so a small stream needs no room but its
//   own); only then is the stream created anew (CREATE_NEW) without sharing and filled
//   from it, so it is never seen empty while the source is read. On any failure or
//   interruption it is removed again. (A process killed outright during that last copy can
//   still leave it part-filled.)
// - An existing stream is claimed open for reading and writing with only reading shared, so a
//   second writer (another copy, another process) is refused with ERROR_SHARING_VIOLATION and
//   two copies never mix. The source is gathered in a scratch file beside the host (on its
//   volume) first, so a source that fails, or an interruption, leaves the stream as it was.
//   Then its old content is kept in a second scratch file, the volume's free space is checked
//   for the growth, and a write that fails puts the old content back.
// - When the old content cannot be put back, its scratch file is kept and named in `keptCopy`:
//   it holds the only copy. Otherwise the scratch files are removed on every path, and no other
//   file or stream is ever opened.
// False on any failure, with `fault` and the last error saying which end failed and why.
bool CreateStreamFromReader(const ExactPath& stream, const ByteReader& read, CopyFault& fault,
                            std::wstring* keptCopy = nullptr);

// For tests: every write into a target stream (its new content, its old content put back)
// goes through the writer `wrap` makes of the plain one, so a test can make one fail part-way.
// An empty function removes the wrapper.
void WrapTargetWritesForTesting(std::function<ByteWriter(ByteWriter)> wrap);

}  // namespace tessaline
