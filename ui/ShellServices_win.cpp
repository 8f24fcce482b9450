// Windows' shell shows a file's Properties sheet itself: the framework's default service, which
// calls ShowFileProperties, stays.
#include "ui/ShellServices.h"

namespace tessaline {

void InstallShellServices(forms::Application&) {}

}  // namespace tessaline
