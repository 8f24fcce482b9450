#include "ui/uFrmAbout.h"

#include <string>

#include "ui/ShellCommands.h"
#include "ui/WebAddresses.h"
#include "ui_resources.h"

namespace tessaline {

TFrmAbout* FrmAbout = nullptr;

TFrmAbout::TFrmAbout(Application& app) : Form(app, "FrmAbout") {
  LoadLayout(LookupResource(embedded::kUiResources, "uFrmAbout.layout")->Text(),
             embedded::kUiResources);
  // The link shows the address it opens.
  Label3.SetCaption(std::wstring(kHomePageAddress));
  Label3.OnClick = [this](Component& s) { Label3Click(s); };
  Label4.OnClick = [this](Component& s) { Label4Click(s); };
  imgFacebookLike.OnClick = [this](Component& s) { imgFacebookLikeClick(s); };
  imgTweet.OnClick = [this](Component& s) { imgTweetClick(s); };
}

void TFrmAbout::Label3Click(Component&) { OpenWithShell(App(), kHomePageAddress); }

// The licence link names the file "Eula.txt" where the File menu names it "EULA.txt": one file
// on the case-insensitive file systems the program runs on.
void TFrmAbout::Label4Click(Component&) { OpenProgramFile(App(), L"Eula.txt"); }

void TFrmAbout::imgFacebookLikeClick(Component&) { OpenWithShell(App(), kFacebookPageAddress); }

void TFrmAbout::imgTweetClick(Component&) { OpenWithShell(App(), kTwitterPageAddress); }

}  // namespace tessaline
