// The existence tests and folder creation that every part of the program shares. Built on
// platform/win32.h only, so the same code runs over the real API and over the Linux layer.
#pragma once

#include <string>

// True when the path names an existing object that is not a directory. Links to files count as
// files; a link that is a directory (a junction) does not. An object another program holds open
// without sharing reads counts as existing.
bool FileExists(const std::wstring& path);

// True when the path names an existing directory. A junction or directory link counts only when
// its target can be opened.
bool DirectoryExists(const std::wstring& path);

// Creates every missing folder of a full path, from the top down. Failures go unreported: the
// callers look at the folder (or at what they then fail to create in it) instead.
void ForceDirectories(const std::wstring& path);
