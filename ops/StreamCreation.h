// Stream creation: the whole content of one file copied into a named stream of another.
#pragma once

#include <string>
#include <string_view>

#include "ops/StreamCopy.h"
#include "streams/TextLoader.h"

namespace tessaline {

// A name that addresses a stream of the host and nothing else: without "\" or "/", which would
// make host:name another path, and not one that Windows reads as the host's own data (empty,
// only dots and blanks, or nothing before a colon). Anything else goes to the platform as typed.
bool IsUsableStreamName(std::wstring_view streamName);

// Paths: exact ones, or full plain ones taken as typed.
//
// Copies the whole of `fileToJoin` into host:streamName, creating the stream or replacing an
// existing one. The source is read completely before the stream is opened, so a source that
// cannot be read leaves an existing stream as it was. Sources of 4 GiB or more are refused, and
// a read or write that moves fewer bytes than the source holds is a failure. True only when the
// whole content was written.
bool CreateStreamFromFile(const std::wstring& host, const std::wstring& fileToJoin,
                          const std::wstring& streamName);

// Copies everything `read` delivers, until it delivers nothing, into host:streamName, in pieces
// and without a size limit (standard input, a file of any size). The bytes go first to a
// temporary stream of the same host, so a source that fails part-way leaves an existing stream
// as it was; only then is the named stream replaced, and a failure there leaves no partial
// stream. The temporary stream is removed on every path. False on any failure, with `fault` and
// the last error saying which end failed and why.
bool CreateStreamFromReader(const std::wstring& host, const std::wstring& streamName,
                            const ByteReader& read, CopyFault& fault);

}  // namespace tessaline
