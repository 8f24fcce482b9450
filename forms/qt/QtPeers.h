// Factories of the Qt peers, one per control; each lives in its own file.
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

std::unique_ptr<ControlPeer> MakeQtPanelPeer(Panel& panel);
std::unique_ptr<ControlPeer> MakeQtLabelPeer(Label& label);
std::unique_ptr<ControlPeer> MakeQtEditBoxPeer(EditBox& edit);
std::unique_ptr<ControlPeer> MakeQtButtonPeer(Button& button);
std::unique_ptr<ControlPeer> MakeQtCheckBoxPeer(CheckBox& box);
std::unique_ptr<ControlPeer> MakeQtBevelPeer(Bevel& bevel);
std::unique_ptr<ControlPeer> MakeQtImagePeer(Image& image);
std::unique_ptr<ControlPeer> MakeQtListViewPeer(ListView& list);
std::unique_ptr<ControlPeer> MakeQtStatusBarPeer(StatusBar& bar);
std::unique_ptr<ControlPeer> MakeQtProgressBarPeer(ProgressBar& bar);
std::unique_ptr<ControlPeer> MakeQtTimerPeer(Timer& timer);

}  // namespace tessaline::forms
