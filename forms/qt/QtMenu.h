// The Qt peers of the menu bar and of popup menus: a QMenuBar or a QMenu whose actions mirror the
// model's items.
#pragma once

#include <memory>

#include "forms/Menu.h"
#include "forms/Peer.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tessaline::forms {

std::unique_ptr<ControlPeer> MakeQtMainMenuPeer(MainMenu& menu);
std::unique_ptr<ControlPeer> MakeQtPopupMenuPeer(PopupMenu& menu);

QMenuBar* QtMenuBarOf(const MainMenu& menu);
QMenu* QtPopupOf(const PopupMenu& menu);
// The action standing for an item, or null when its menu has no peer.
QAction* QtActionOf(const MenuItem& item);

}  // namespace tessaline::forms
