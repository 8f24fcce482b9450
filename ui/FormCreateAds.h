// The stream creation dialog: the whole content of one file joined to a host file as a named
// stream. Created hidden at start-up and kept for the life of the program, so its three texts
// persist between showings; shown modally by the main window's "Create File Alternate Data
// Stream" command.
#pragma once

#include <string>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/EditBox.h"
#include "forms/Form.h"
#include "forms/Label.h"

namespace tessaline {

using namespace tessaline::forms;

class TForm2 : public Form {
 public:
  explicit TForm2(Application& app);

  Label Label1{*this, "Label1"};
  EditBox edHostFile{*this, "edHostFile"};
  Button Button2{*this, "Button2"};
  Label Label2{*this, "Label2"};
  EditBox edFileToJoin{*this, "edFileToJoin"};
  Button Button1{*this, "Button1"};
  Label Label3{*this, "Label3"};
  EditBox edStreamName{*this, "edStreamName"};
  Button Button3{*this, "Button3"};

  // Browse for the host file, Browse for the file to join, Create.
  void Button2Click(Component& sender);
  void Button1Click(Component& sender);
  void Button3Click(Component& sender);

 private:
  // The file-open dialog of both Browse buttons; a confirmed file replaces the box's text.
  void BrowseInto(EditBox& target);
  int Message(const std::wstring& text, unsigned flags);
};

// The dialog's one instance, made at start-up after the main window and the About box.
extern TForm2* Form2;

}  // namespace tessaline
