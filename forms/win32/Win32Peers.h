// Factories of the Win32 peers, one per control; each lives in its own file.
#pragma once

#include <memory>

#include "forms/Peer.h"

namespace tessaline::forms {

class Bevel;
class Button;
class CheckBox;
class EditBox;
class Image;
class Label;
class ListView;
class Panel;
class ProgressBar;
class StatusBar;
class Timer;

std::unique_ptr<ControlPeer> MakeWin32PanelPeer(Panel& panel);
std::unique_ptr<ControlPeer> MakeWin32LabelPeer(Label& label);
std::unique_ptr<ControlPeer> MakeWin32EditBoxPeer(EditBox& edit);
std::unique_ptr<ControlPeer> MakeWin32ButtonPeer(Button& button);
std::unique_ptr<ControlPeer> MakeWin32CheckBoxPeer(CheckBox& box);
std::unique_ptr<ControlPeer> MakeWin32BevelPeer(Bevel& bevel);
std::unique_ptr<ControlPeer> MakeWin32ImagePeer(Image& image);
std::unique_ptr<ControlPeer> MakeWin32ListViewPeer(ListView& list);
std::unique_ptr<ControlPeer> MakeWin32StatusBarPeer(StatusBar& bar);
std::unique_ptr<ControlPeer> MakeWin32ProgressBarPeer(ProgressBar& bar);
std::unique_ptr<ControlPeer> MakeWin32TimerPeer(Timer& timer);

// A class of our own for windows the common controls do not provide (panels, bevels, images),
// registered once, its messages handed to `proc`.
const wchar_t* Win32RegisterClass(const wchar_t* name, WNDPROC proc);

}  // namespace tessaline::forms
