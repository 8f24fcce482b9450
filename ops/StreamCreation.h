// Stream creation: the whole content of one file copied into a named stream of another.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// A name that addresses a stream of the host and nothing else: without "\" or "/", which would
// make host:name another path, and not one that Windows reads as the host's own data (empty,
// only dots and blanks, or nothing before a colon). Anything else goes to the platform as typed.
bool IsUsableStreamName(std::wstring_view streamName);

// Copies the whole of `fileToJoin` into host:streamName, creating the stream or replacing an
// existing one. The source is read completely before the stream is opened, so a source that
// cannot be read leaves an existing stream as it was. Sources of 4 GiB or more are refused, and
// a read or write that moves fewer bytes than the source holds is a failure. True only when the
// whole content was written.
bool CreateStreamFromFile(const std::wstring& host, const std::wstring& fileToJoin,
                          const std::wstring& streamName);

}  // namespace tessaline
