// What a console program needs of its process beyond the Win32 subset: its arguments as wide
// text, standard streams that carry UTF-8 bytes unchanged, whether standard error is a terminal,
// the system's text for an error code, and a say in how an interrupt ends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

// Every argument, the program's name first, decoded losslessly. On Windows they come from the
// wide command line, so names outside the ANSI code page, and a lone surrogate, arrive whole; on
// Linux argv's bytes are read as WTF-8 (platform/Wtf8.h), so a name holding an unpaired surrogate
// can be typed as ntfs-3g shows it.
std::vector<std::wstring> CommandLineArguments(int argc, char** argv);

// The first argument whose bytes no wide text gives back (Linux: bytes that are not WTF-8, which
// would otherwise be read with U+FFFD in place of what they hold and name another object), or
// nothing. Nothing on Windows, where arguments are UTF-16 already.
std::optional<std::string> UndecodableArgument(int argc, char** argv);

// Whether an argument is a POSIX path (Linux only, by the rule ArgumentPathRule states): not a
// drive path, which starts with a mapped letter and ":\", nor a "\\?\" path. On Windows no
// argument is.
bool IsPosixArgument(const std::wstring& argument);

// A POSIX argument made a full Windows path ("N:\\dir\\a.txt:s"): made absolute from the current
// directory and resolved by POSIX rules ("..", links on the way), then given the drive that
// covers it. Nothing of a component is trimmed or read as a device: the result names the object
// the POSIX path names. Empty when no drive covers it: the caller refuses it, where an unchanged
// text would be read as a path on the current drive.
std::wstring FullPathFromArgument(const std::wstring& argument);

// A POSIX argument naming a whole local file that a command reads or writes (add's source,
// extract's output): as FullPathFromArgument when a drive covers it, else the local form
// ("\\?\unix\…", platform/ExactPath.h) that reaches it wherever it lies. Empty only when no
// Windows path can name it (a "\" in a name). Windows: as FullPathFromArgument.
std::wstring LocalFileFromArgument(const std::wstring& argument);

// Whether an argument is a drive path by that rule (Windows: any "X:" start or "\\?\"), so that
// the colon after "X" is the drive's, not a stream's ("k:small" on Linux names stream "small"
// of the file "k").
bool IsDriveArgument(const std::wstring& argument);

// The rule arguments are taken by, in a sentence for a program's help.
std::wstring ArgumentPathRule();

// What stands at an output path (a full path, as an argument is taken) for a command that writes a
// file there.
enum class OutputKind {
  File,      // nothing, a regular file or a link: a new file takes the name once complete
  WrittenInto,  // a character device, a FIFO or a terminal (a pipe or console on Windows): written
                // into as it is, never replaced
  Refused,   // a directory, a socket, a block device: nothing to write a copy into
};
OutputKind OutputPathKind(const std::wstring& path);

// Puts the standard streams into byte mode (no CR LF translation on Windows, so a copied stream
// and a report leave exactly as they are) and the Windows console into UTF-8 output.
void PrepareStandardStreams();

// True when standard error is a terminal (a console window on Windows), false for a pipe or file.
bool StandardErrorIsTerminal();
// The same for standard output.
bool StandardOutputIsTerminal();

// The system's one-line text for a Win32 error code ("Access is denied."), without a line break.
std::wstring SystemErrorMessage(DWORD error);

// Takes Ctrl+C and termination requests from the default handling, which ends the process where
// it stands, and calls `onInterrupt` instead, so the program can finish or undo the item in hand
// and end itself. Linux: SIGINT and SIGTERM, without SA_RESTART so that a read waiting on a pipe
// or terminal returns; `onInterrupt` runs in the signal handler and must be async-signal-safe.
// Windows: Ctrl+C, Ctrl+Break and the console's close, logoff and shutdown events
// (SetConsoleCtrlHandler); `onInterrupt` runs on the handler's own thread, and for the last three
// that thread then waits, so the process ends by the program's own exit (or by the system's
// time limit for those events). Later interrupts change nothing.
void CatchInterrupts(void (*onInterrupt)());

// Writes all of `bytes` to standard output, straight to the descriptor or handle, and returns
// ERROR_SUCCESS or what stopped it: ERROR_DISK_FULL, ERROR_NO_DATA (a pipe with no reader, as
// Windows names it), ERROR_WRITE_FAULT for anything else. An interrupt never cuts it short: the
// handlers CatchInterrupts installs leave out SA_RESTART, so on Linux a write a signal breaks
// into is taken up again where it stopped (EINTR before any byte, or a partial count), and no
// byte is lost or written twice; signals stay unblocked, so this costs no system call beyond the
// writes themselves. Windows: the C runtime's stream, flushed, as the console's handler runs on a
// thread of its own and cuts no write short.
DWORD WriteStandardOutput(std::string_view bytes);

// The exit status that tells a caller the program was interrupted, or 0 when it was not: 128 +
// the signal (130 for SIGINT, 143 for SIGTERM) on Linux; STATUS_CONTROL_C_EXIT (0xC000013A), what
// the console's default handling gives, on Windows.
int InterruptedExitStatus();
