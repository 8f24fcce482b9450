#include "forms/Fail.h"

#include <cstdio>
#include <cstdlib>

namespace tessaline::forms {

void FormsFail(std::string_view message) {
  std::fprintf(stderr, "forms: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tessaline::forms
