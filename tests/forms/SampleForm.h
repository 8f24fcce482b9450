// The sample window (res/layouts/sample.layout) with one of every control, and a small dialog to
// show modally over it. Both are declared the way the program's own windows are.
#pragma once

#include "forms/Application.h"
#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Timer.h"

namespace tessaline::test {

using namespace tessaline::forms;

class SampleForm : public Form {
 public:
  explicit SampleForm(Application& app);

  Bevel bvTop{*this, "bvTop"};
  Panel pnBanner{*this, "pnBanner"};
  Image imgLogo{*this, "imgLogo"};
  Label lblTitle{*this, "lblTitle"};
  Label lnkHome{*this, "lnkHome"};
  Bevel bvBanner{*this, "bvBanner"};
  Panel pnInputs{*this, "pnInputs"};
  Label Label1{*this, "Label1"};
  EditBox edDir{*this, "edDir"};
  Button btnBrowse{*this, "btnBrowse"};
  Label Label2{*this, "Label2"};
  EditBox edMask{*this, "edMask"};
  CheckBox cbRecurse{*this, "cbRecurse"};
  CheckBox cbIgnore{*this, "cbIgnore"};
  ProgressBar pbSmall{*this, "pbSmall"};
  StatusBar StatusBar1{*this, "StatusBar1"};
  Panel pnSpacer{*this, "pnSpacer"};
  Panel pnProgress{*this, "pnProgress"};
  Panel pnProgressLeft{*this, "pnProgressLeft"};
  ProgressBar ProgressBar1{*this, "ProgressBar1"};
  Panel pnProgressRight{*this, "pnProgressRight"};
  Panel pnButtons{*this, "pnButtons"};
  Button btnScan{*this, "btnScan"};
  Button btnPause{*this, "btnPause"};
  Button btnStop{*this, "btnStop"};
  Button btnExport{*this, "btnExport"};
  Button btnExit{*this, "btnExit"};
  Panel pnMiddle{*this, "pnMiddle"};
  Panel pnLeft{*this, "pnLeft"};
  ListView Lv{*this, "Lv"};
  Panel pnRight{*this, "pnRight"};
  Timer Timer1{*this, "Timer1"};
  MainMenu MainMenu1{*this, "MainMenu1"};
  MenuItem File1{*this, "File1"};
  MenuItem OpenFolder1{*this, "OpenFolder1"};
  MenuItem CreateStream1{*this, "CreateStream1"};
  MenuItem N1{*this, "N1"};
  MenuItem Exit1{*this, "Exit1"};
  MenuItem Help1{*this, "Help1"};
  MenuItem About1{*this, "About1"};
  PopupMenu Menu{*this, "Menu"};
  MenuItem Properties1{*this, "Properties1"};
  MenuItem N2{*this, "N2"};
  MenuItem Search1{*this, "Search1"};
  MenuItem N3{*this, "N3"};
  MenuItem DeleteStream1{*this, "DeleteStream1"};
};

// A fixed dialog with one button that closes it with kModalOk.
class DialogForm : public Form {
 public:
  explicit DialogForm(Application& app);
  Button btnOk{*this, "btnOk"};
};

// A few rows in the list's six columns.
void FillSampleRows(SampleForm& form);

}  // namespace tessaline::test
