/*
 * Supplies MakeNativeDriver with the Win32 driver, built on the caller's application object.
 */
#include "forms/win32/Win32Driver.h"
#include "tests/ui/NativeDriver.h"

namespace tessaline::test {

std::unique_ptr<forms::Driver> MakeNativeDriver(forms::Application& app) {
  return std::make_unique<forms::Win32Driver>(app);
}

}  // namespace tessaline::test
