// The program's own properties window for a file: path, size, times, NTFS attributes and the
// number of named streams. It stands in for the shell's Properties sheet where the platform has
// none (Linux); see ShellServices.h.
#pragma once

#include <string>

#include "forms/Application.h"
#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/Form.h"
#include "forms/Label.h"
#include "ui/HostProperties.h"

namespace tessaline {

using namespace tessaline::forms;

class TFrmProperties : public Form {
 public:
  explicit TFrmProperties(Application& app);

  Label lblName{*this, "lblName"};
  Bevel Bevel1{*this, "Bevel1"};
  Label Label1{*this, "Label1"};
  Label lblLocation{*this, "lblLocation"};
  Label Label2{*this, "Label2"};
  Label lblSize{*this, "lblSize"};
  Label Label3{*this, "Label3"};
  Label lblCreated{*this, "lblCreated"};
  Label Label4{*this, "Label4"};
  Label lblModified{*this, "lblModified"};
  Label Label5{*this, "Label5"};
  Label lblAccessed{*this, "lblAccessed"};
  Label Label6{*this, "Label6"};
  Label lblAttributes{*this, "lblAttributes"};
  Label Label7{*this, "Label7"};
  Label lblStreams{*this, "lblStreams"};
  Button btnOk{*this, "btnOk"};

  // Fills the window with a file's properties and shows it, modeless like the shell's sheet.
  void ShowProperties(const HostProperties& properties);

  void btnOkClick(Component& sender);
};

}  // namespace tessaline
