// The program: privileges first, then the application object, the windows in their fixed order,
// and the message loop until the main window closes. It reads no command line and no settings.
#include "forms/Application.h"
#include "platform/uFuncUtils.h"
#include "ui/FormCreateAds.h"
#include "ui/ShellServices.h"
#include "ui/uFrmAbout.h"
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
  InstallShellServices(app);
  // In this order: the main window's creation handler runs before the other two exist. The
  // About box and the creation dialog stay hidden until a command shows them.
  Form1 = &app.CreateForm<TForm1>();
  FrmAbout = &app.CreateForm<TFrmAbout>();
  Form2 = &app.CreateForm<TForm2>();
  app.Run();
  return 0;
}
