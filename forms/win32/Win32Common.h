// What the Win32 peers share: the SDK headers, text, colours and fonts in GDI's terms, and the
// link from a window handle back to its peer.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "forms/Types.h"

namespace tessaline::forms {

class Control;
class Win32ControlPeer;

// Our own messages: a queued call from the test driver, and a wake-up of a waiting loop.
constexpr UINT kWin32CallMessage = WM_APP + 1;
// Posted by a peer to its own control, for a notification that must wait until the control's
// current message has been handled.
constexpr UINT kWin32DeferredMessage = WM_APP + 2;

// Control ids start above the dialog-manager ids (IDOK, IDCANCEL…), which IsDialogMessage
// sends for Enter and Esc; menu item ids get their own range.
constexpr UINT kWin32FirstControlId = 1000;
constexpr UINT kWin32FirstMenuId = 100;
UINT Win32NextControlId();

std::wstring Win32WindowText(HWND hwnd);
// Captions are shown as written: "&" is a character here, not a mnemonic marker.
std::wstring Win32LiteralCaption(std::wstring_view text);
std::wstring Win32CaptionText(std::wstring_view windowText);

COLORREF Win32Color(Color color);
// A brush for the colour, owned by a cache that lives as long as the process.
HBRUSH Win32Brush(Color color);
// A font for the model's font, likewise cached.
HFONT Win32Font(const Font& font);

// The peer a window stands for, or null for windows that are not ours.
void Win32Attach(HWND hwnd, Win32ControlPeer* peer);
Win32ControlPeer* Win32PeerOf(HWND hwnd);
// The control a window belongs to: its own, or that of the nearest ancestor that has one.
Control* Win32ControlOf(HWND hwnd);

HINSTANCE Win32Instance();

}  // namespace tessaline::forms
