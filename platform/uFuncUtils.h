// The existence tests and folder creation that every part of the program shares. Built on
// platform/win32.h only, so the same code runs over the real API and over the Linux layer.
#pragma once

#include <functional>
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

// Tries to enable every privilege number from 0 to `last`, both included, in the process token
// (not a thread token). Numbers that name no privilege and privileges the token lacks fail
// silently; the rest end enabled, so backup-semantics reads reach what the user's own rights
// would not.
void EnablePrivilegesUpTo(unsigned long last);
// Tests only: while set, each call EnablePrivilegesUpTo would make goes to `record` instead of the
// token, with the call's privilege number and its enable and current-thread flags. Empty puts the
// token back.
void RecordPrivilegeCalls(std::function<void(unsigned long privilege, bool enable, bool currentThread)> record);
// Privileges 0 to 255; run by the program before its application object exists.
void EnableAllPrivileges();

// The Windows directory, empty when it cannot be read.
std::wstring GetWindowsDir();

// The base address of a module already loaded into the process (it is not loaded here), or null.
void* GetModuleBase(const std::wstring& moduleName);

// The folder of the running executable, ending in a backslash ("C:\Tools\"); empty when the
// path cannot be read.
std::wstring GetProgramFolder();

// Asks the shell for the file's Properties sheet (ShellExecuteExW with FilePropertiesRequest) and
// returns its success flag; false as well when the call raised an exception. Nothing the shell
// writes back into the request is read.
bool ShowFileProperties(void* ownerWindow, const std::wstring& path);
