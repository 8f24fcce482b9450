// What a console program needs of its process beyond the Win32 subset: its arguments as wide
// text, standard streams that carry UTF-8 bytes unchanged, whether standard error is a terminal,
// the system's text for an error code, and a say in how an interrupt ends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

// Every argument, the program's name first. On Windows they come from the wide command line, so
// names outside the ANSI code page arrive whole; on Linux argv is UTF-8.
std::vector<std::wstring> CommandLineArguments(int argc, char** argv);

// A path as typed on the command line made a full Windows path ("N:\\dir\\a.txt:s"). On Windows a
// relative path is completed from the current directory as Windows does. On Linux (the rule
// ArgumentPathRule states): a drive path is one that starts with a mapped letter and ":\", or a
// "\\?\" path, and stays as it is; anything else is a POSIX path, made absolute from the current
// directory and resolved by POSIX rules ("..", links on the way), then given the drive that
// covers it. Empty when no drive covers it: the caller refuses it, where an unchanged text would
// be read as a path on the current drive.
std::wstring FullPathFromArgument(const std::wstring& argument);

// Whether an argument is a drive path by that rule (Windows: any "X:" start or "\\?\"), so that
// the colon after "X" is the drive's, not a stream's ("k:small" on Linux names stream "small"
// of the file "k").
bool IsDriveArgument(const std::wstring& argument);

// The rule FullPathFromArgument follows, in a sentence for a program's help.
std::wstring ArgumentPathRule();

// Puts the standard streams into byte mode (no CR LF translation on Windows, so a copied stream
// and a report leave exactly as they are) and the Windows console into UTF-8 output.
void PrepareStandardStreams();

// True when standard error is a terminal (a console window on Windows), false for a pipe or file.
bool StandardErrorIsTerminal();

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

// Holds interrupts back for the life of the object, so that a write to standard output is never
// cut short by one (the C library drops the buffered bytes of a write a signal cuts short, and
// with them results already done); one that arrived meanwhile is taken when the object goes.
// Linux: SIGINT and SIGTERM blocked for the thread. Windows: nothing, as the console's handler
// runs on a thread of its own and cuts no write short.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// The exit status that tells a caller the program was interrupted, or 0 when it was not: 128 +
// the signal (130 for SIGINT, 143 for SIGTERM) on Linux; STATUS_CONTROL_C_EXIT (0xC000013A), what
// the console's default handling gives, on Windows.
int InterruptedExitStatus();
