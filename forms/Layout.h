// Window layouts as data: one text file per form, read by every backend alike.
//
// The file names the form and then its components, nested as they nest in the window, two
// spaces per level. A line is either a component (its kind and its name) or a property of the
// component above it (a word and its arguments). Strings are in double quotes, with a backslash
// before a quote or a backslash inside them; `#` begins a comment. Sizes and positions are
// 96-dpi pixels.
//
//   form Form2
//     caption "Create File Alternate Data Stream"
//     client 562 286
//     border single
//     icons close
//     label Label1
//       at 26 26
//       caption "Select Host File:"
//     edit edHostFile
//       bounds 26 48 394 25
//       tab 0
//
// Kinds: panel label edit button checkbox bevel image listview statusbar progressbar timer
// mainmenu popupmenu item separator. Panels hold controls; menus and items hold items and
// separators; timers and menus sit directly under the form.
//
// Properties of every control:
//   bounds L T W H | at L T | size W H | width W | height H
//   align top|bottom|left|right|client     aligned controls stack in the order listed here:
//                                          top ones downwards, bottom ones upwards from the last,
//                                          left ones rightwards, right ones leftwards from the last
//   anchors left top right bottom          edges kept at their distance when the parent resizes;
//                                          measured against the parent's size at that moment, so a
//                                          panel holding right- or bottom-anchored controls needs
//                                          its design size first
//   tab N                                  place among its siblings in the tab order
//   hidden | disabled | cursor hand | color C | popup PopupMenuName
//   font "Name" HEIGHT | font-size HEIGHT | bold | underline | font-color C
// Colours: button-face window window-text white navy #RRGGBB.
// Form: caption "…" | client W H | border sizeable|single | icons close [minimize] [maximize]
//   | border-width N                       an inner border N pixels wide between the frame and
//                                          the client area, which `client` measures inside of
//   | position designed|desktop-centre|owner-centre | at L T | double-buffered | accept-files
//   | icon "resource.ico"
// label: caption "…" | autosize on|off | focus ControlName (the control it names for
//   assistive tools, an edit box beside it)    edit: text "…"          button: caption "…"
// checkbox: caption "…" | checked               bevel: shape box|top-line|bottom-line
//   | style lowered|raised                      image: picture "resource.png"
// listview: column "caption" WIDTH | gridlines | row-select | double-buffered
// statusbar: pane "text" WIDTH                  progressbar: range MIN MAX | position N
//   | style normal|marquee | smooth              timer: interval MS | enabled | disabled
// item: caption "…" | disabled | hidden          separator: (none)
//
// Every name must be a member of the form, of the kind given; members the layout does not
// mention keep their defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forms/Resources.h"

namespace tessaline::forms {

class Form;

struct LayoutError {
  int line = 0;  // 1-based; 0 for an error that belongs to no line
  std::string message;
};

// Applies the layout to the form's members. Stops at the first error, which it returns.
std::optional<LayoutError> ApplyLayout(Form& form, std::string_view text,
                                       ResourceTable resources = {});

}  // namespace tessaline::forms
