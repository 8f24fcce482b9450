// The About box: the product's name, version and maker, a link to the maker's home page, one to
// the licence file, and two pictures that link to the maker's social pages. It has no button and
// is closed with its close box. Created hidden at start-up; the main window's About command
// shows it modally.
#pragma once

#include "forms/Application.h"
#include "forms/Bevel.h"
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/Panel.h"

namespace tessaline {

using namespace tessaline::forms;

class TFrmAbout : public Form {
 public:
  explicit TFrmAbout(Application& app);

  Bevel Bevel2{*this, "Bevel2"};
  Panel Panel1{*this, "Panel1"};
  Image Image1{*this, "Image1"};
  Bevel Bevel3{*this, "Bevel3"};
  Label Label1{*this, "Label1"};
  Label Label7{*this, "Label7"};
  Label Label2{*this, "Label2"};
  Label Label3{*this, "Label3"};
  Label Label4{*this, "Label4"};
  Image imgFacebookLike{*this, "imgFacebookLike"};
  Image imgTweet{*this, "imgTweet"};

  void Label3Click(Component& sender);
  void Label4Click(Component& sender);
  void imgFacebookLikeClick(Component& sender);
  void imgTweetClick(Component& sender);
};

// The About box's one instance, made second at start-up.
extern TFrmAbout* FrmAbout;

}  // namespace tessaline
