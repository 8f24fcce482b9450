// The shell's special folders by their CSIDL number.
#pragma once

#include <string>

namespace tessaline {

// The file-system path of the special folder `csidl` names (CSIDL_DESKTOPDIRECTORY, 0x10, is the
// user's desktop directory), or empty when there is none. On Linux the desktop directory is the
// user's XDG desktop folder, as a drive path.
std::wstring GetSpecialFolderPath(int csidl);

}  // namespace tessaline
