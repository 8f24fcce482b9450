/*
 * Fills a window's labels from a HostProperties record the caller has already read, so nothing
 * here opens the file. Each ShowProperties call overwrites every value label, which lets one
 * window serve file after file.
 */
#include "ui/uFrmProperties.h"

#include "ui_resources.h"

namespace tessaline {
namespace {

// The part after the last backslash: the name the caption and the heading show.
std::wstring LeafName(const std::wstring& path) {
  // For "C:\docs\a.txt" the last backslash is at index 7, so "a.txt" is returned; a path ending in
  // a backslash gives an empty name.
  const std::size_t separator = path.find_last_of(L'\\');
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace

TFrmProperties::TFrmProperties(Application& app) : Form(app, "FrmProperties") {
  LoadLayout(LookupResource(embedded::kUiResources, "uFrmProperties.layout")->Text(),
             embedded::kUiResources);
  btnOk.OnClick = [this](Component& s) { btnOkClick(s); };
}

void TFrmProperties::ShowProperties(const HostProperties& properties) {
  const std::wstring name = LeafName(properties.path);
  SetCaption(name + L" Properties");
  lblName.SetCaption(name);
  lblLocation.SetCaption(properties.path);
  lblSize.SetCaption(FormatByteCount(properties.size));
  lblCreated.SetCaption(FormatFileTime(properties.created));
  lblModified.SetCaption(FormatFileTime(properties.modified));
  lblAccessed.SetCaption(FormatFileTime(properties.accessed));
  lblAttributes.SetCaption(FormatAttributes(properties.attributes));
  // An absent count shows as "unknown", which keeps it apart from a real count of 0.
  lblStreams.SetCaption(properties.namedStreams.has_value()
                            ? std::to_wstring(*properties.namedStreams)
                            : std::wstring(L"unknown"));
  Show();
}

void TFrmProperties::btnOkClick(Component&) { Close(); }

}  // namespace tessaline
