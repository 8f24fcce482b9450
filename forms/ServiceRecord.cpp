#include <algorithm>
#include <utility>

#include "forms/Fail.h"
#include "forms/Services.h"
#include "forms/Text.h"

namespace tessaline::forms {
namespace {

// Holds a request in its list for as long as the service runs, however it returns.
template <class Request>
class Held {
 public:
  Held(std::vector<const Request*>& list, const Request& request) : list_(list), request_(request) {
    list_.push_back(&request_);
  }
  ~Held() { std::erase(list_, &request_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  std::vector<const Request*>& list_;
  const Request& request_;
};

}  // namespace

void ServiceRecord::Record(ServiceSet& services) {
  services.messageBox = [this, show = std::move(services.messageBox)](
                            std::wstring_view text, std::wstring_view caption, unsigned flags) {
    const MessageBoxRequest request{std::wstring(text), std::wstring(caption), flags};
    const Held held(boxes_, request);
    return show(text, caption, flags);
  };
  services.openFile = [this, open = std::move(services.openFile)](const OpenDialogOptions& o) {
    const DialogRequest request{DialogKind::Open, o, {}, {}};
    const Held held(dialogs_, request);
    return open(o);
  };
  services.saveFile = [this, save = std::move(services.saveFile)](const SaveDialogOptions& o) {
    const DialogRequest request{DialogKind::Save, {}, o, {}};
    const Held held(dialogs_, request);
    return save(o);
  };
  services.browseFolder = [this, browse = std::move(services.browseFolder)](
                              const FolderDialogOptions& o) {
    const DialogRequest request{DialogKind::Folder, {}, {}, o};
    const Held held(dialogs_, request);
    return browse(o);
  };
}

const MessageBoxRequest& ServiceRecord::BoxShowing(std::wstring_view text,
                                                  std::wstring_view caption) const {
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
    if ((*it)->text == text && (*it)->caption == caption) return **it;
  FormsFail("the message box on screen (\"" + Utf8FromWide(text) +
            "\") was not asked for through the application's services");
}

}  // namespace tessaline::forms
