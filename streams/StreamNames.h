// How a stream is named: the split of a backup stream name into the list's name and type
// columns. A stream's path is an ExactPath (platform/ExactPath.h), made from its host and name.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// ":Zone.Identifier:$DATA" → "Zone.Identifier". Empty when the text after the first character
// holds no ":".
std::wstring ExtractStreamName(std::wstring_view backupName);
// ":Zone.Identifier:$DATA" → "$DATA": from the last "$" that follows a ":" to the end; the whole
// input when there is none.
std::wstring ExtractStreamType(std::wstring_view backupName);

}  // namespace tessaline
