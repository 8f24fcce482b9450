// What a console program needs of its process beyond the Win32 subset: its arguments as wide
// text, standard streams that carry UTF-8 bytes unchanged, whether standard error is a terminal,
// and the system's text for an error code.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// Every argument, the program's name first. On Windows they come from the wide command line, so
// names outside the ANSI code page arrive whole; on Linux argv is UTF-8.
std::vector<std::wstring> CommandLineArguments(int argc, char** argv);

// A path as typed on the command line made a full Windows path ("N:\\dir\\a.txt:s"). On Windows a
// relative path is completed from the current directory; on Linux a POSIX path (absolute, or
// relative to the current directory) becomes its drive path. A path already in drive form stays
// as it is, and one that no drive covers comes back unchanged, for the operation to refuse.
std::wstring FullPathFromArgument(const std::wstring& argument);

// Puts the standard streams into byte mode (no CR LF translation on Windows, so a copied stream
// and a report leave exactly as they are) and the Windows console into UTF-8 output.
void PrepareStandardStreams();

// True when standard error is a terminal (a console window on Windows), false for a pipe or file.
bool StandardErrorIsTerminal();

// The system's one-line text for a Win32 error code ("Access is denied."), without a line break.
std::wstring SystemErrorMessage(DWORD error);
