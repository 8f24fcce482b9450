// Shell execution over the desktop's own openers: xdg-open for "open", and the freedesktop
// file-manager interface (org.freedesktop.FileManager1.ShowItemProperties, through dbus-send) for
// a file's "properties". Both are started in the background and not waited for, as the Windows
// shell returns once it has handed the target on.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/path.h"
#include "platform/linux/unicode.h"
#include "platform/win32.h"

extern char** environ;

namespace tessaline::platform {
namespace {

// ShellExecuteW reports failure as a pseudo-handle whose value is 32 or less.
HINSTANCE ShellResult(DWORD code) {
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(code));
}

bool OnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    std::string candidate(dirs.substr(0, colon));
    candidate += "/";
    candidate += program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

// A scheme followed by "//" or a mailto: address is handed on as it is.
bool IsAddress(std::wstring_view target) {
  const std::size_t colon = target.find(L':');
  if (colon == std::wstring_view::npos || colon < 2) return false;  // "C:\…" is a path
  for (std::size_t i = 0; i < colon; ++i) {
    const wchar_t c = target[i];
    const bool schemeChar = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                            (c >= L'0' && c <= L'9' && i > 0) || c == L'+' || c == L'-' || c == L'.';
    if (!schemeChar) return false;
  }
  return target.substr(colon + 1, 2) == L"//" || target.substr(0, colon) == L"mailto";
}

std::string FileUrl(const std::string& posixPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : posixPath) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

// The URL that stands for a target, or 0 with the ShellExecute error code in `error`.
std::string TargetUrl(std::wstring_view target, DWORD& error) {
  if (IsAddress(target)) return ToUtf8(target);
  ResolvedPath resolved;
  if (!ResolvePath(target, PathUse::Existing, resolved, error)) return {};
  if (resolved.hasStream) {
    // A named stream has no viewer of its own.
    error = SE_ERR_NOASSOC;
    return {};
  }
  return FileUrl(resolved.host);
}

// Runs `argv` detached: a shell starts it in the background and exits at once, so nothing is
// left for us to reap and the caller never waits for the program.
bool StartDetached(const std::vector<std::string>& argv) {
  std::string script = "\"$0\"";
  for (std::size_t i = 1; i < argv.size(); ++i) script += " \"$" + std::to_string(i) + "\"";
  script += " </dev/null >/dev/null 2>&1 &";
  std::vector<std::string> words{"sh", "-c", script};
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DWORD ShellOpenTarget(std::wstring_view target) {
  if (!OnPath("xdg-open")) return SE_ERR_NOASSOC;
  DWORD error = 0;
  const std::string url = TargetUrl(target, error);
  if (url.empty()) return error;
  return StartDetached({"xdg-open", url}) ? 42 : SE_ERR_NOASSOC;
}

DWORD ShellShowProperties(std::wstring_view target) {
  if (!OnPath("dbus-send")) return SE_ERR_NOASSOC;
  DWORD error = 0;
  const std::string url = TargetUrl(target, error);
  if (url.empty()) return error;
  const bool started = StartDetached(
      {"dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
       "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItemProperties",
       "array:string:" + url, "string:"});
  return started ? 42 : SE_ERR_NOASSOC;
}

// The last error that goes with a ShellExecute failure code.
DWORD LastErrorFor(DWORD code) {
  return code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : code;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// ShellExecuteW: the verbs "open" and none (which means open), for a file or folder path on a
// mapped drive or an address with a scheme ("https://…", "mailto:…"). Parameters, a working
// directory and other verbs are refused with SE_ERR_NOASSOC. Returns a value above 32 once the
// opener has been started; 2 or 3 for a missing file or folder, as Windows does.
// https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecutew
HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, int) {
  const std::wstring_view verb = lpOperation != nullptr ? lpOperation : L"";
  DWORD code = SE_ERR_NOASSOC;
  if (lpFile == nullptr) {
    code = ERROR_FILE_NOT_FOUND;
  } else if ((verb.empty() || verb == L"open") && (lpParameters == nullptr || !*lpParameters) &&
             (lpDirectory == nullptr || !*lpDirectory)) {
    code = ShellOpenTarget(lpFile);
  }
  if (code <= 32) SetLastError(LastErrorFor(code));
  return ShellResult(code);
}

// ShellExecuteExW: "open" as ShellExecuteW does, and "properties" with SEE_MASK_INVOKEIDLIST,
// which asks the file manager to show the item's properties. SEE_MASK_NOCLOSEPROCESS and
// SEE_MASK_FLAG_NO_UI are accepted; no process handle is ever returned (hProcess stays null, as
// on Windows when the verb starts no process). Other mask bits fail with ERROR_NOT_SUPPORTED.
// https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexw
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  constexpr ULONG kSupported = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  if ((info->fMask & ~kSupported) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  info->hProcess = nullptr;
  const std::wstring_view verb = info->lpVerb != nullptr ? info->lpVerb : L"";
  DWORD code = SE_ERR_NOASSOC;
  if (info->lpFile == nullptr) {
    code = ERROR_FILE_NOT_FOUND;
  } else if (verb == L"properties" && (info->fMask & SEE_MASK_INVOKEIDLIST) == SEE_MASK_INVOKEIDLIST) {
    code = ShellShowProperties(info->lpFile);
  } else if (verb.empty() || verb == L"open") {
    code = ShellOpenTarget(info->lpFile);
  }
  info->hInstApp = ShellResult(code);
  if (code <= 32) {
    SetLastError(LastErrorFor(code));
    return FALSE;
  }
  return TRUE;
}
