// A broken precondition in the framework is a programming error: say what it was and stop,
// rather than carry on with a window that does not match its model.
#pragma once

#include <string_view>

namespace tessaline::forms {

[[noreturn]] void FormsFail(std::string_view message);

}  // namespace tessaline::forms
