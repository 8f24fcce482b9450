// Windows paths ↔ POSIX paths over the drive map, with Windows' name rules.
//
// The drive map: TESSALINE_DRIVES ("N=/mnt/disk;C=/") when set, else C: is "/" and every mounted
// ntfs-3g volume takes the next free letter from D: on (in /proc/self/mounts order). The map is
// read again whenever TESSALINE_DRIVES changes, so a test that mounts a volume can remap drives.
//
// Lookup is case-insensitive per component, as on Windows: an exact match wins, else the first
// directory entry whose name compares equal ignoring case. Names are compared and passed to the
// kernel losslessly (unicode.h's WTF-8), so a name never stands for another entry's name.
//
// The path rules, from Microsoft's "Naming Files, Paths, and Namespaces"
// (https://learn.microsoft.com/windows/win32/fileio/naming-a-file) and "File path formats on
// Windows systems" (https://learn.microsoft.com/dotnet/standard/io/file-path-formats):
//
// "\\?\X:\…" paths are handed to the file system as they are:
//   - no normalisation: "\" is the only separator ("/" is a character, and one no NTFS name
//     may hold: ERROR_INVALID_NAME); "." and ".." are no shorthand, and as components they name
//     nothing (ERROR_INVALID_NAME), nor does an empty component;
//   - no trimming: "a." and "a " are the names "a." and "a ", of files and of streams alike;
//   - no device names: "\\?\N:\d\CON" is the file CON;
//   - no MAX_PATH limit: up to 32,767 UTF-16 units.
// Plain paths ("N:\a\b", relative ones, "\\.\X:\…") are normalised first, as GetFullPathNameW
// does:
//   - "/" is a separator as "\" is, runs of separators count as one;
//   - "." components are dropped, ".." removes the component before it (never past the root);
//   - a component followed by a separator loses one trailing "."; the last component loses every
//     trailing "." and blank, stream part included ("a.txt. " is "a.txt", "h:x." is "h:x");
//   - the last component names a device when, without its extension (from its first ".") and
//     trailing blanks, it is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in any case
//     ("CON", "aux.txt", "Nul .log"); a stream part ("CON:s") makes it a name again. The layer
//     has no devices: such a path reaches nothing (ERROR_FILE_NOT_FOUND), and GetFullPathNameW
//     answers "\\.\CON";
//   - a path of MAX_PATH (260) units or more fails with ERROR_FILENAME_EXCED_RANGE, except in the
//     "\\.\" form.
// "\\?\unix\a\b" is the local file /a/b, wherever it lies, mapped or not (Wine's form): the
// components are POSIX names, taken with no case folding; one holding ":" (a stream on ntfs-3g, a
// name elsewhere) or "/" is refused (ERROR_INVALID_NAME), as are ".", ".." and empty ones. It
// names whole files only, those off the mapped drives that a command reads or writes whole.
// A stream path ("host:name") on a file system without named streams is refused as a name
// (ERROR_INVALID_NAME), as Windows refuses it off NTFS: there it would reach a file of that name.
// The drive forms: NTFS names hold none of < > : " / \ | ? * or control characters (MS-FSCC 2.1.5.2),
// and at most 255 UTF-16 units. A name read from a volume that breaks these rules (one written
// from Linux with a "\", say) is listed by the directory search, but no path names it: joined
// into one, it names something else or nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/win32.h"

namespace tessaline::platform {

struct ResolvedPath {
  std::string host;       // POSIX path of the file or directory (case-resolved where it exists);
                          // a drive root ends with "/" so that Posix() stays inside the volume
  std::wstring stream;    // named stream, ":$DATA" removed; empty for the main stream
                          // (case-resolved against the host's streams where one matches)
  bool hasStream = false; // "host:stream" form (a bare "host:" or "host::$DATA" is the main stream)
  bool hostExists = false;
  bool hostIsDirectory = false;  // junctions and directory links count as directories
  bool streamExists = false;     // hasStream only: the named stream is there
  mode_t hostMode = 0;           // the host's lstat when resolution read it (mode 0: not read)
  dev_t hostDevice = 0;
  ino_t hostInode = 0;
  off_t hostSize = 0;            // with hostMode: the host's lstat size
  bool trailingSeparator = false;  // the caller's path ended in "\" or "/"
  std::wstring windows;   // the normalised Windows path the caller gave (drive letter upper case)

  // host, or host + ":" + stream in UTF-8 for ntfs-3g's stream interface.
  std::string Posix() const;
};

enum class PathUse {
  Existing,  // the final component must exist: ERROR_FILE_NOT_FOUND when it does not
  Held,      // as Existing, for an open that holds the object without reading it: only its
             // kind and identity are taken, which never change for an object, from what the
             // kernel already knows of it (hostSize is then not current)
  Create,    // the final component may be missing; its parent must exist (ERROR_PATH_NOT_FOUND)
  Pattern,   // the final component is a search pattern: only the folder part is resolved
};

// Resolves a Windows path ("N:\dir\file.txt", "N:\dir\file.txt:stream[:$DATA]", "N:\").
// Fails with ERROR_PATH_NOT_FOUND for a missing or non-directory folder component,
// ERROR_FILE_NOT_FOUND for a missing final component (PathUse::Existing), ERROR_INVALID_NAME
// for characters Windows refuses (< > " | ? * and controls, outside Pattern's last component;
// a ":" outside the drive and stream positions; a stream type other than $DATA),
// ERROR_FILENAME_EXCED_RANGE for paths of MAX_PATH characters or more, ERROR_BAD_NETPATH for
// UNC paths, and ERROR_PATH_NOT_FOUND for an unmapped drive letter.
// For PathUse::Pattern, `pattern` receives the final component and `host` the folder; a folder
// part whose last component is a file fails with ERROR_DIRECTORY, as FindFirstFileW does.
// PathUse::Existing and Held also refuse a trailing separator after a file (ERROR_INVALID_NAME) and a
// missing named stream (ERROR_FILE_NOT_FOUND).
// Relative paths are taken from the current directory's Windows form; "X:name" from X:'s root.
bool ResolvePath(std::wstring_view windowsPath, PathUse use, ResolvedPath& out, DWORD& error,
                 std::wstring* pattern = nullptr);

// A POSIX path as Windows sees it ("/mnt/v/a" → "N:\a"), by the longest mapped prefix; empty
// when no drive covers it.
std::wstring WindowsPathFromPosix(std::string_view posixPath);
// Whether a POSIX folder is the root of a mapped drive ("N:\"), however it is spelt.
bool IsDriveRootFolder(std::string_view posixPath);
// The POSIX directory behind a drive letter, or empty when the letter is not mapped.
std::string DriveRoot(wchar_t letter);
// The first mapped drive holding an ntfs-3g volume, or 0.
wchar_t FirstNtfsDrive();

}  // namespace tessaline::platform
