// The shell's special folders by their CSIDL number, and the program's own folders built on them.
#pragma once

#include <string>

namespace tessaline {

// The file-system path of the special folder `csidl` names (CSIDL_DESKTOPDIRECTORY, 0x10, is the
// user's desktop directory; CSIDL_LOCAL_APPDATA, 0x1C, the user's local application data), or
// empty when there is none. On Linux these are the user's XDG folders, as drive paths.
std::wstring GetSpecialFolderPath(int csidl);

// Where an installation in the Unix layout keeps the shipped documents, for a program folder
// "<prefix>\bin\": "<prefix>\share\doc\tessaline\"; empty for any other program folder.
std::wstring InstalledDocumentFolder(const std::wstring& programFolder);

// Where extracted streams go for a program in `programFolder` (ending in a backslash): the
// program folder followed by "Extracts". A program installed in the Unix layout (its documents
// folder is there) may not write beside itself, so it keeps them in the user's local application
// data, "<local app data>\Tessaline\Extracts", instead.
std::wstring ExtractsFolderFor(const std::wstring& programFolder);

// ExtractsFolderFor the running executable's folder.
std::wstring GetExtractsFolder();

}  // namespace tessaline
