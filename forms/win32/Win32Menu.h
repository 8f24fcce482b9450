// The Win32 peers of the menu bar and of popup menus: menu handles whose items mirror the
// model's. Items keep one command id for the life of the program; hidden items are left out of
// the native menu, which has no hidden state.
#pragma once

#include <memory>

#include "forms/Menu.h"
#include "forms/Peer.h"
#include "forms/win32/Win32Common.h"

namespace tessaline::forms {

std::unique_ptr<ControlPeer> MakeWin32MainMenuPeer(MainMenu& menu);
std::unique_ptr<ControlPeer> MakeWin32PopupMenuPeer(PopupMenu& menu);

HMENU Win32MenuOf(const Menu& menu);
// The command id of an item, and the item of a command id (null when none).
UINT Win32MenuIdOf(const MenuItem& item);
MenuItem* Win32MenuItemOf(UINT id);
// True while a popup menu is open (TrackPopupMenu has not returned).
bool Win32PopupTracking();

}  // namespace tessaline::forms
