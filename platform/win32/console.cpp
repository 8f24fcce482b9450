// The console helpers over the real API and the C runtime's stream modes.
#include "platform/Console.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/ExactPath.h"

std::vector<std::wstring> CommandLineArguments(int, char**) {
  std::vector<std::wstring> arguments;
  int count = 0;
  // argv is in the ANSI code page, which loses every character outside it; the wide command line
  // keeps them.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(wide[i]);
  LocalFree(wide);
  return arguments;
}

std::optional<std::string> UndecodableArgument(int, char**) { return std::nullopt; }

bool IsPosixArgument(const std::wstring&) { return false; }

std::wstring FullPathFromArgument(const std::wstring& argument) {
  const DWORD size = GetFullPathNameW(argument.c_str(), 0, nullptr, nullptr);
  if (size == 0) return argument;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(argument.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return argument;
  full.resize(length);
  return full;
}

std::wstring LocalFileFromArgument(const std::wstring& argument) {
  return FullPathFromArgument(argument);
}

bool IsDriveArgument(const std::wstring& argument) {
  if (tessaline::IsExactPath(argument)) return true;
  return argument.size() >= 2 && argument[1] == L':' &&
         ((argument[0] >= L'A' && argument[0] <= L'Z') || (argument[0] >= L'a' && argument[0] <= L'z'));
}

std::wstring ArgumentPathRule() {
  return L"Paths: relative paths are completed from the current folder as Windows does.";
}

OutputKind OutputPathKind(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OutputKind::Refused;
  }
  // A device ("\\.\NUL", "CONOUT$") or a named pipe answers GetFileType; a file on a disk, or
  // nothing yet, takes the copy's own path.
  // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfiletype
  const HANDLE probe = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return OutputKind::File;
  const DWORD type = GetFileType(probe);
  CloseHandle(probe);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return OutputKind::WrittenInto;
  return type == FILE_TYPE_DISK ? OutputKind::File : OutputKind::Refused;
}

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // UTF-8 bytes written to a console show as the characters they encode only in this mode; pipes
  // and files take the bytes as they are.
  SetConsoleOutputCP(CP_UTF8);
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

std::wstring SystemErrorMessage(DWORD error) {
  wchar_t buffer[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return text.empty() ? L"Unknown error." : text;
}

namespace {

std::atomic<bool> interrupted{false};
void (*interruptHandler)() = nullptr;

// https://learn.microsoft.com/windows/console/handlerroutine
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (!interrupted.exchange(true) && interruptHandler != nullptr) interruptHandler();
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning would end the process at once; the main thread finishes or undoes its item
      // and exits, which ends this thread too.
      Sleep(INFINITE);
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

void CatchInterrupts(void (*onInterrupt)()) {
  interruptHandler = onInterrupt;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

DWORD WriteStandardOutput(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
      std::fflush(stdout) == 0) {
    return ERROR_SUCCESS;
  }
  switch (errno) {
    case ENOSPC: return ERROR_DISK_FULL;
    case EPIPE: return ERROR_NO_DATA;
    default: return ERROR_WRITE_FAULT;
  }
}

int InterruptedExitStatus() {
  return interrupted.load() ? static_cast<int>(STATUS_CONTROL_C_EXIT) : 0;
}

