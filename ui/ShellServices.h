// The program's part in the shell services: where the platform's shell lacks something the
// windows ask of it, the program's own window stands in. Start-up calls this once, after the
// application object exists.
#pragma once

#include "forms/Application.h"

namespace tessaline {

// Windows: nothing, the shell shows its own Properties sheet. Linux: the properties request
// shows TFrmProperties (made at the first request) for an existing file, and answers false,
// showing nothing, for anything else.
void InstallShellServices(forms::Application& app);

}  // namespace tessaline
