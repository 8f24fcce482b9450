// Does a file or stream hold an executable image?
#pragma once

#include <string>

namespace tessaline {

// True when the platform would build an image section from the bytes at `path` (a file or a
// "host:stream" path): the loader's own checks decide, and nothing is mapped into view or run.
// False when the path cannot be opened for read and execute access, or the bytes are refused.
bool IsExecutableImage(const std::wstring& path);

}  // namespace tessaline
