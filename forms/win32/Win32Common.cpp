#include "forms/win32/Win32Common.h"

#include <map>
#include <tuple>

#include "forms/Control.h"
#include "forms/win32/Win32Control.h"

namespace tessaline::forms {
namespace {
constexpr wchar_t kPeerProperty[] = L"TessalinePeer";
}

UINT Win32NextControlId() {
  static UINT next = kWin32FirstControlId;
  return next++;
}

std::wstring Win32WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int length = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return text;
}

std::wstring Win32LiteralCaption(std::wstring_view text) {
  std::wstring out;
  for (wchar_t c : text) {
    out.push_back(c);
    if (c == L'&') out.push_back(L'&');
  }
  return out;
}

std::wstring Win32CaptionText(std::wstring_view windowText) {
  std::wstring out;
  for (std::size_t i = 0; i < windowText.size(); ++i) {
    out.push_back(windowText[i]);
    if (windowText[i] == L'&' && i + 1 < windowText.size() && windowText[i + 1] == L'&') ++i;
  }
  return out;
}

COLORREF Win32Color(Color color) {
  if (IsSystemColor(color)) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

HBRUSH Win32Brush(Color color) {
  if (IsSystemColor(color)) return GetSysColorBrush(static_cast<int>(color & 0xFF));
  static std::map<Color, HBRUSH> brushes;
  HBRUSH& brush = brushes[color];
  if (brush == nullptr) brush = CreateSolidBrush(Win32Color(color));
  return brush;
}

HFONT Win32Font(const Font& font) {
  static std::map<std::tuple<std::wstring, int, bool, bool>, HFONT> fonts;
  HFONT& handle = fonts[{font.name, font.height, font.bold, font.underline}];
  if (handle == nullptr) {
    LOGFONTW log{};
    // A negative height asks for the character height, which is what the model's height is.
    log.lfHeight = -font.height;
    log.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    log.lfUnderline = font.underline ? TRUE : FALSE;
    log.lfCharSet = DEFAULT_CHARSET;
    log.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(log.lfFaceName, font.name.c_str(), LF_FACESIZE);
    handle = CreateFontIndirectW(&log);
  }
  return handle;
}

void Win32Attach(HWND hwnd, Win32ControlPeer* peer) {
  if (peer != nullptr)
    SetPropW(hwnd, kPeerProperty, peer);
  else
    RemovePropW(hwnd, kPeerProperty);
}

Win32ControlPeer* Win32PeerOf(HWND hwnd) {
  return hwnd != nullptr ? static_cast<Win32ControlPeer*>(GetPropW(hwnd, kPeerProperty)) : nullptr;
}

Control* Win32ControlOf(HWND hwnd) {
  for (; hwnd != nullptr; hwnd = GetParent(hwnd))
    if (Win32ControlPeer* peer = Win32PeerOf(hwnd)) return &peer->Model();
  return nullptr;
}

HINSTANCE Win32Instance() { return GetModuleHandleW(nullptr); }

}  // namespace tessaline::forms
