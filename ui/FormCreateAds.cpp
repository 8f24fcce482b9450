#include "ui/FormCreateAds.h"

#include "ops/StreamCreation.h"
#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "ui/MessageFlags.h"
#include "ui_resources.h"

namespace tessaline {

TForm2* Form2 = nullptr;

namespace {

// Every outcome of Create is one box: the three refusals in the order they are checked, then
// the copy's result.
constexpr wchar_t kHostMissing[] = L"Host file does not exist.";
constexpr wchar_t kJoinMissing[] = L"File to join does not exist.";
constexpr wchar_t kBadStreamName[] = L"Enter a valid stream name.";
constexpr wchar_t kCreateFailed[] = L"Failed to create Alternate Data Stream.";
// After kCreateFailed when the stream's old content could not be put back: the file named
// after it holds the only copy.
constexpr wchar_t kOldContentKept[] =
    L"The stream's previous content could not be put back. It is kept in: ";
constexpr wchar_t kCreated[] = L"Alternate Data Stream created successfully.";

constexpr wchar_t kAnyFileFilter[] = L"Any File (*.*)|*.*";

}  // namespace

TForm2::TForm2(Application& app) : Form(app, "Form2") {
  LoadLayout(LookupResource(embedded::kUiResources, "FormCreateAds.layout")->Text(),
             embedded::kUiResources);
  Button2.OnClick = [this](Component& sender) { Button2Click(sender); };
  Button1.OnClick = [this](Component& sender) { Button1Click(sender); };
  Button3.OnClick = [this](Component& sender) { Button3Click(sender); };
}

void TForm2::Button2Click(Component&) { BrowseInto(edHostFile); }

void TForm2::Button1Click(Component&) { BrowseInto(edFileToJoin); }

void TForm2::Button3Click(Component&) {
  // Each path is taken once, as Windows reads typed text ("a.txt " is "a.txt"), so the check and
  // the copy name the same file.
  const ExactPath host = ExactPath::FromTyped(edHostFile.Text());
  if (!FileExists(host.Win32())) {
    Message(kHostMissing, kMessageWarning);
    return;
  }
  const ExactPath fileToJoin = ExactPath::FromTyped(edFileToJoin.Text());
  if (!FileExists(fileToJoin.Win32())) {
    Message(kJoinMissing, kMessageWarning);
  } else if (!IsUsableStreamName(edStreamName.Text())) {
    Message(kBadStreamName, kMessageWarning);
  } else if (std::wstring keptCopy; CreateStreamFromFile(
                 ExactPath::Stream(host, edStreamName.Text()), fileToJoin, &keptCopy)) {
    Message(kCreated, kMessageInformation);
  } else if (!keptCopy.empty()) {
    Message(std::wstring(kCreateFailed) + L"\n\n" + kOldContentKept + DisplayPath(keptCopy),
            kMessageWarning);
  } else {
    Message(kCreateFailed, kMessageWarning);
  }
}

void TForm2::BrowseInto(EditBox& target) {
  // No title, folder or name of its own: the dialog does not start from the box's text.
  OpenDialogOptions options;
  options.owner = this;
  options.filter = kAnyFileFilter;
  options.fileMustExist = true;
  const std::optional<std::wstring> chosen = App().Services().openFile(options);
  if (!chosen.has_value()) return;
  try {
    target.SetText(*chosen);
  } catch (...) {
  }
}

int TForm2::Message(const std::wstring& text, unsigned flags) {
  return App().ShowMessageBox(text, App().Title(), flags);
}

}  // namespace tessaline
