// The console helpers on Linux: argv is UTF-8, streams are bytes already, and the error texts are
// those Windows gives for the codes this layer produces.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <optional>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/Wtf8.h"
#include "platform/linux/path.h"
#include "platform/linux/unicode.h"

using namespace tessaline::platform;

std::vector<std::wstring> CommandLineArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(tessaline::DecodeWtf8(argv[i]));
  return arguments;
}

std::optional<std::string> UndecodableArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!tessaline::IsWtf8(argv[i])) return std::string(argv[i]);
  }
  return std::nullopt;
}

namespace {

bool IsDrivePath(const std::wstring& argument) {
  if (tessaline::IsExactPath(argument)) return true;
  if (argument.size() < 3 || argument[1] != L':' || argument[2] != L'\\') return false;
  const wchar_t letter = argument[0];
  const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
  return isLetter && !DriveRoot(letter).empty();
}

// "." and ".." taken out by text, for the part of a path that does not exist yet.
std::string Collapse(const std::string& absolute) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// POSIX resolution of an absolute path: the folder part as the kernel resolves it (links and
// ".." on the way); the last component as it is, so that a link there is named, not followed.
std::string ResolvePosix(const std::string& absolute) {
  std::string path = absolute;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t cut = path.find_last_of('/');
  const std::string last = path.substr(cut + 1);
  const std::string folder = cut == 0 ? "/" : path.substr(0, cut);
  char resolved[PATH_MAX];
  if (last == "." || last == ".." || last.empty()) {
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    return Collapse(path);
  }
  if (realpath(folder.c_str(), resolved) != nullptr) {
    const std::string base = resolved;
    return (base == "/" ? "" : base) + "/" + last;
  }
  return Collapse(path);
}

}  // namespace

bool IsDriveArgument(const std::wstring& argument) { return IsDrivePath(argument); }

bool IsPosixArgument(const std::wstring& argument) { return !IsDrivePath(argument); }

namespace {

// A POSIX argument made absolute and resolved; nothing when the current folder is unknown or when
// a name holds a "\", which would be a separator in any Windows path and name another object.
std::optional<std::string> ResolvedArgument(const std::wstring& argument) {
  std::string posix = ToWtf8(argument);
  if (posix[0] != '/') {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    posix = std::string(buffer) + "/" + posix;
  }
  std::string resolved = ResolvePosix(posix);
  if (resolved.find('\\') != std::string::npos) return std::nullopt;
  return resolved;
}

}  // namespace

std::wstring FullPathFromArgument(const std::wstring& argument) {
  if (argument.empty() || IsDrivePath(argument)) return argument;
  const std::optional<std::string> resolved = ResolvedArgument(argument);
  return resolved ? WindowsPathFromPosix(*resolved) : std::wstring();
}

std::wstring LocalFileFromArgument(const std::wstring& argument) {
  if (argument.empty() || IsDrivePath(argument)) return argument;
  const std::optional<std::string> resolved = ResolvedArgument(argument);
  if (!resolved) return {};
  std::wstring windows = WindowsPathFromPosix(*resolved);
  if (!windows.empty()) return windows;
  windows = tessaline::kExactLocalPrefix;
  windows += FromWtf8(std::string_view(*resolved).substr(1));
  for (std::size_t i = tessaline::kExactLocalPrefix.size(); i < windows.size(); ++i) {
    if (windows[i] == L'/') windows[i] = L'\\';
  }
  return windows;
}

std::wstring ArgumentPathRule() {
  return L"Paths: N:\\… (a mapped drive letter, a colon and a backslash) and \\\\?\\… are drive "
         L"paths, N:\\… normalised as Windows does; anything else is a POSIX path, its bytes read "
         L"as WTF-8, resolved from the current folder by POSIX rules (.. included) with nothing "
         L"trimmed, and given the drive whose folder holds it (TESSALINE_DRIVES, else C: for / and "
         L"D: on for the mounted ntfs-3g volumes); a file read or written whole is reached where it lies "
         L"even when no drive holds it.";
}

OutputKind OutputPathKind(const std::wstring& path) {
  ResolvedPath resolved;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(path, PathUse::Create, resolved, error) || !resolved.hostExists ||
      resolved.hasStream) {
    return OutputKind::File;  // the copy's own open tells what is wrong, if anything
  }
  struct stat info {};
  if (lstat(resolved.host.c_str(), &info) != 0) return OutputKind::File;
  if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return OutputKind::File;
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return OutputKind::WrittenInto;
  return OutputKind::Refused;
}

void PrepareStandardStreams() {}

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
void (*interruptHandler)() = nullptr;

void OnSignal(int number) {
  if (caughtSignal != 0) return;
  caughtSignal = number;
  if (interruptHandler != nullptr) interruptHandler();
}

}  // namespace

void CatchInterrupts(void (*onInterrupt)()) {
  interruptHandler = onInterrupt;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptedExitStatus() { return caughtSignal == 0 ? 0 : 128 + caughtSignal; }

DWORD WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      // A signal may end a write part-way, with the count of what went; the rest follows.
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;  // broken into before a byte went
    switch (written < 0 ? errno : 0) {
      case ENOSPC: return ERROR_DISK_FULL;
      case EPIPE: return ERROR_NO_DATA;  // Windows' code for a pipe with no reader
      default: return ERROR_WRITE_FAULT;
    }
  }
  return ERROR_SUCCESS;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// The system message texts of Windows for every code the layer's errno table and its functions
// set. https://learn.microsoft.com/windows/win32/debug/system-error-codes--0-499-
std::wstring SystemErrorMessage(DWORD error) {
  static const std::pair<DWORD, const wchar_t*> kTexts[] = {
      {ERROR_SUCCESS, L"The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, L"Incorrect function."},
      {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
      {ERROR_TOO_MANY_OPEN_FILES, L"The system cannot open the file."},
      {ERROR_ACCESS_DENIED, L"Access is denied."},
      {ERROR_INVALID_HANDLE, L"The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY,
       L"Not enough memory resources are available to process this command."},
      {ERROR_INVALID_DATA, L"The data is invalid."},
      {ERROR_OUTOFMEMORY,
       L"Not enough memory resources are available to complete this operation."},
      {ERROR_NO_MORE_FILES, L"There are no more files."},
      {ERROR_WRITE_PROTECT, L"The media is write protected."},
      {ERROR_NOT_READY, L"The device is not ready."},
      {ERROR_WRITE_FAULT, L"The system cannot write to the specified device."},
      {ERROR_READ_FAULT, L"The system cannot read from the specified device."},
      {ERROR_GEN_FAILURE, L"A device attached to the system is not functioning."},
      {ERROR_SHARING_VIOLATION,
       L"The process cannot access the file because it is being used by another "
       L"process."},
      {ERROR_LOCK_VIOLATION,
       L"The process cannot access the file because another process has locked a portion of "
       L"the file."},
      {ERROR_HANDLE_EOF, L"Reached the end of the file."},
      {ERROR_HANDLE_DISK_FULL, L"The disk is full."},
      {ERROR_NOT_SUPPORTED, L"The request is not supported."},
      {ERROR_BAD_NETPATH, L"The network path was not found."},
      {ERROR_FILE_EXISTS, L"The file exists."},
      {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
      {ERROR_BROKEN_PIPE, L"The pipe has been ended."},
      {ERROR_NO_DATA, L"The pipe is being closed."},
      {ERROR_OPERATION_ABORTED,
       L"The I/O operation has been aborted because of either a thread exit or an application "
       L"request."},
      {ERROR_DISK_FULL, L"There is not enough space on the disk."},
      {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME,
       L"The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_DIR_NOT_EMPTY, L"The directory is not empty."},
      {ERROR_BAD_PATHNAME, L"The specified path is invalid."},
      {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
      {ERROR_BAD_EXE_FORMAT, L"%1 is not a valid Win32 application."},
      {ERROR_FILENAME_EXCED_RANGE, L"The filename or extension is too long."},
      {ERROR_DIRECTORY, L"The directory name is invalid."},
      {ERROR_NO_UNICODE_TRANSLATION,
       L"No mapping for the Unicode character exists in the target multi-byte code page."},
      {ERROR_PRIVILEGE_NOT_HELD, L"A required privilege is not held by the client."},
      {ERROR_CANT_RESOLVE_FILENAME, L"The name of the file cannot be resolved by the system."},
  };
  for (const auto& [code, text] : kTexts) {
    if (code == error) return text;
  }
  return L"Unknown error.";
}
