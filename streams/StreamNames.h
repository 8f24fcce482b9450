// How a stream is named: the split of a backup stream name into the list's name and type
// columns, and the two forms of a stream's path.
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

// host + ":" + stream name: how every operation on a listed stream addresses it.
std::wstring StreamPath(std::wstring_view hostPath, std::wstring_view streamName);
// host + the backup stream name whole ("…\a.txt:Zone.Identifier:$DATA"): the walker's form.
std::wstring QualifiedStreamPath(std::wstring_view hostPath, std::wstring_view backupName);

}  // namespace tessaline
