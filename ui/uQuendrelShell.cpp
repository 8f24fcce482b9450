// The main window's commands that hand a path or an address to the shell, and the About command.
// None shows a message: a missing selection, a host that is gone, a missing text file or a
// failed shell call all end the command silently.
#include <string>

#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "ui/ShellCommands.h"
#include "ui/WebAddresses.h"
#include "ui/uFrmAbout.h"
#include "ui/uQuendrel.h"

namespace tessaline {

void TForm1::FileProperties1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  // Folders never get a Properties sheet here, and a host deleted since the scan gets nothing.
  const ExactPath host = RowHostPath(*row);
  if (!FileExists(host.Win32())) return;
  ShowPropertiesWithShell(App(), WindowHandle(), host.Shell());
}

void TForm1::SearchFileonGoogle1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  // The stream path is searched as the list shows it: text, whether the host still exists or not.
  OpenWithShell(App(), WebSearchAddress(row->Caption() + L":" +
                                        row->SubItems().at(StreamRow::kStreamName)));
}

void TForm1::OpenFileLocation1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  const ExactPath host = RowHostPath(*row);
  if (FileExists(host.Win32())) {
    // The folder part keeps its trailing backslash, so a file in a drive root opens "N:\". The
    // exact host's last backslash ends its folder: no name read from the volume holds one, so
    // the folder's text is exact as it stands and is taken as it is.
    const std::wstring_view text = host.HostText();
    const std::size_t cut = text.find_last_of(L'\\');
    if (cut != std::wstring_view::npos) {
      OpenWithShell(App(), ExactPath::FromTyped(text.substr(0, cut + 1)).Shell());
    }
  } else if (DirectoryExists(host.Win32())) {
    // A folder that carries the stream opens itself, not its parent.
    OpenWithShell(App(), host.Shell());
  }
}

void TForm1::OpenChangelog1Click(Component&) { OpenProgramFile(App(), L"Changelog.txt"); }

void TForm1::OpenEULA1Click(Component&) { OpenProgramFile(App(), L"EULA.txt"); }

void TForm1::Homepage1Click(Component&) { OpenWithShell(App(), kHomePageAddress); }

void TForm1::About1Click(Component&) {
  if (FrmAbout == nullptr || FrmAbout->IsShowing()) return;
  // The About box belongs to the application, not to a form, so "centred over the owner form"
  // centres it over the main window, at every showing.
  FrmAbout->SetPosition(FormPosition::OwnerFormCenter);
  FrmAbout->ShowModal();
}

}  // namespace tessaline
