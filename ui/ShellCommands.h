// What the windows hand to the shell: a target to open, a file's Properties sheet, and the text
// files shipped beside the executable ("Changelog.txt", "EULA.txt"). Everything goes through the
// application's replaceable shell services; nothing here reports a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forms/Application.h"

namespace tessaline {

// The shell's "open" of a path or an address. Its result is not examined, and an exception raised
// on the way is swallowed: the command just ends.
void OpenWithShell(forms::Application& app, std::wstring_view target);
// The shell's Properties sheet of a file, owned by `ownerWindow`; its result is not examined and
// an exception raised on the way is swallowed.
void ShowPropertiesWithShell(forms::Application& app, void* ownerWindow, std::wstring_view path);

// The folder the shipped files are looked up in, ending in a backslash: the executable's own
// folder, unless a test has put a folder of its own in its place. Empty when the executable's
// path cannot be read.
std::wstring ProgramFolder();
// Tests: the folder ProgramFolder() answers with; nothing restores the executable's folder.
void SetProgramFolder(std::optional<std::wstring> folder);

// Opens the program folder's file `name` with the shell when it names an existing file;
// otherwise does nothing and shows nothing. Names match as the file system matches them:
// ignoring case on NTFS, so "Eula.txt" opens "EULA.txt". A program installed in the Unix layout
// ("<prefix>\bin\") without the file beside it opens the one in "<prefix>\share\doc\tessaline\",
// matched ignoring case there too.
void OpenProgramFile(forms::Application& app, std::wstring_view name);

}  // namespace tessaline
