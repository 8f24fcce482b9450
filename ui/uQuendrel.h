// The main window: folder and mask, the two scan options, the result list with its popup menu,
// the button row, the progress bar, the status bar, the main menu and the scan clock.
//
// Its handlers live in three files by subject: uQuendrel.cpp (the window, start-up, drops,
// browsing, row colouring, popup enabling, exit, and scan control), uQuendrelStreamOps.cpp (the
// commands that remove, extract, create and export streams) and uQuendrelShell.cpp (the commands
// that hand a path or an address to the shell, and the About box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Form.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Timer.h"
#include "scan/ElapsedTime.h"
#include "scan/ScanHost.h"

namespace tessaline {

using namespace tessaline::forms;

// The light red of rows whose stream is an executable image, in the Windows byte order (red in
// the low byte): red 255, green 138, blue 138.
constexpr Color kExecutableRowColor = 9079551;

class TForm1 : public Form, public ScanHost {
 public:
  explicit TForm1(Application& app);

  Panel Panel1{*this, "Panel1"};
  Panel Panel4{*this, "Panel4"};
  Label Label1{*this, "Label1"};
  EditBox edDir{*this, "edDir"};
  Button Button2{*this, "Button2"};
  Label Label2{*this, "Label2"};
  EditBox edMask{*this, "edMask"};
  CheckBox cbRecurse{*this, "cbRecurse"};
  CheckBox cbIgnoreZoneIdentifier{*this, "cbIgnoreZoneIdentifier"};
  Panel Panel3{*this, "Panel3"};
  ListView Lv{*this, "Lv"};
  Panel Panel2{*this, "Panel2"};
  Panel Panel9{*this, "Panel9"};
  Panel Panel6{*this, "Panel6"};
  Panel Panel7{*this, "Panel7"};
  ProgressBar ProgressBar1{*this, "ProgressBar1"};
  Panel Panel8{*this, "Panel8"};
  Panel Panel5{*this, "Panel5"};
  Button Button1{*this, "Button1"};
  Button Button6{*this, "Button6"};
  Button Button3{*this, "Button3"};
  Button Button4{*this, "Button4"};
  Button Button5{*this, "Button5"};
  StatusBar StatusBar1{*this, "StatusBar1"};
  Timer Timer1{*this, "Timer1"};

  MainMenu MainMenu1{*this, "MainMenu1"};
  MenuItem File1{*this, "File1"};
  MenuItem OpenExtractsFolde1{*this, "OpenExtractsFolde1"};
  MenuItem CreateFileStream1{*this, "CreateFileStream1"};
  MenuItem N7{*this, "N7"};
  MenuItem OpenChangelog1{*this, "OpenChangelog1"};
  MenuItem OpenEULA1{*this, "OpenEULA1"};
  MenuItem N3{*this, "N3"};
  MenuItem Exit1{*this, "Exit1"};
  MenuItem Help1{*this, "Help1"};
  MenuItem Homepage1{*this, "Homepage1"};
  MenuItem About1{*this, "About1"};

  PopupMenu Menu{*this, "Menu"};
  MenuItem FileProperties1{*this, "FileProperties1"};
  MenuItem N4{*this, "N4"};
  MenuItem SearchFileonGoogle1{*this, "SearchFileonGoogle1"};
  MenuItem N6{*this, "N6"};
  MenuItem OpenFileLocation1{*this, "OpenFileLocation1"};
  MenuItem N8{*this, "N8"};
  MenuItem DeleteFile1{*this, "DeleteFile1"};
  MenuItem N1{*this, "N1"};
  MenuItem DeleteStream1{*this, "DeleteStream1"};
  MenuItem N2{*this, "N2"};
  MenuItem DeleteAllStreams1{*this, "DeleteAllStreams1"};
  MenuItem N5{*this, "N5"};
  MenuItem ExtractStream1{*this, "ExtractStream1"};

  // Start-up (uQuendrel.cpp).
  void FormCreate(Component& sender);
  // Every privilege number from 0 to 100 in the process token, again while the window is made.
  static void EnableAllPrivileges();

  // The window (uQuendrel.cpp).
  void WMDROPFILES(const std::vector<std::wstring>& names);
  void Button2Click(Component& sender);
  void LvCustomDrawItem(ListView& sender, const ListItem& item, RowState state, bool& defaultDraw);
  void MenuPopup(Component& sender);
  void Button5Click(Component& sender);
  void Exit1Click(Component& sender);

  // Scan control (uQuendrel.cpp).
  void Button1Click(Component& sender);
  void Button6Click(Component& sender);
  void Button3Click(Component& sender);
  void Timer1Timer(Component& sender);
  void FormCloseQuery(Component& sender, bool& canClose);

  // Stream operations (uQuendrelStreamOps.cpp).
  void DeleteStream1Click(Component& sender);
  void DeleteAllStreams1Click(Component& sender);
  void DeleteFile1Click(Component& sender);
  void ExtractStream1Click(Component& sender);
  void OpenExtractsFolde1Click(Component& sender);
  void CreateFileStream1Click(Component& sender);
  void Button4Click(Component& sender);

  // Shell actions and the About box (uQuendrelShell.cpp).
  void FileProperties1Click(Component& sender);
  void SearchFileonGoogle1Click(Component& sender);
  void OpenFileLocation1Click(Component& sender);
  void OpenChangelog1Click(Component& sender);
  void OpenEULA1Click(Component& sender);
  void Homepage1Click(Component& sender);
  void About1Click(Component& sender);

  // The walker's host: the list, the two options, the third status panel and the pump.
  void Found(const Finding& finding) override;
  bool RecurseChecked() override;
  bool IgnoreZoneIdentifierChecked() override;
  void SetStreamsFoundText(const std::wstring& text) override;
  void ProcessMessages() override;

 protected:
  // Start-up's look-up of a system function: GetProcAddress at GetModuleBase(module). Only tests
  // answer it otherwise, to record the calls start-up makes through what it finds.
  virtual FARPROC FindSystemFunction(const std::wstring& module, const char* name);

 private:
  // The exact path of the row's host, as the walker listed it (a row made otherwise has its
  // caption taken as typed), and of its stream: how every operation reaches what the row names.
  static ExactPath RowHostPath(const ListItem& row);
  static ExactPath RowStreamPath(const ListItem& row);
  // The message boxes of the window: no owner, the application's title, the given flags.
  int Message(const std::wstring& text, unsigned flags);
};

// The main window's one instance, made first at start-up.
extern TForm1* Form1;

}  // namespace tessaline
