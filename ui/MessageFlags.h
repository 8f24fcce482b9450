// The three kinds of message box the windows show. None has an owner window, so the main window
// stays usable while one is up; each stays on top and takes the foreground.
#pragma once

#include "forms/Services.h"

namespace tessaline {

// Refusals and failures.
constexpr unsigned kMessageWarning =
    forms::kMbTopmost | forms::kMbSetForeground | forms::kMbIconWarning;  // 0x50030
// Success.
constexpr unsigned kMessageInformation =
    forms::kMbTopmost | forms::kMbSetForeground | forms::kMbIconInformation;  // 0x50040
// Confirmations: Yes is the default button and only No refuses.
constexpr unsigned kMessageConfirm = kMessageWarning | forms::kMbYesNo;  // 0x50034

static_assert(kMessageWarning == 0x50030 && kMessageInformation == 0x50040 &&
              kMessageConfirm == 0x50034);

}  // namespace tessaline
