// The program: privileges first, then the application object, the windows in their fixed order,
// and the message loop until the main window closes. It reads no command line and no settings.
#include "forms/Application.h"
#include "platform/uFuncUtils.h"
#include "ui/uQuendrel.h"

namespace {

// Runs before main, so before the application object or any window exists: backup-semantics
// reads need the privileges from the first scan on.
struct EnablePrivilegesFirst {
  EnablePrivilegesFirst() { EnableAllPrivileges(); }
} const enablePrivilegesFirst;

}  // namespace

int main() {
  using namespace tessaline;
  forms::Application app(forms::NativeBackend());
  app.Initialize();
  app.SetMainFormOnTaskBar(true);
  app.SetTitle(L"Tessaline");
  Form1 = &app.CreateForm<TForm1>();
  app.Run();
  return 0;
}
