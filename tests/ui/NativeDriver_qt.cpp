/*
 * Supplies MakeNativeDriver with the Qt driver; a program can link only one definition.
 */
#include "forms/qt/QtDriver.h"
#include "tests/ui/NativeDriver.h"

namespace tessaline::test {

std::unique_ptr<forms::Driver> MakeNativeDriver(forms::Application& app) {
  return std::make_unique<forms::QtDriver>(app);
}

}  // namespace tessaline::test
