// The conformance suite over the headless backend: the model alone, time virtual.
#include "forms/headless/HeadlessBackend.h"
#include "forms/headless/HeadlessDriver.h"
#include "tests/forms/Conformance.h"

namespace tessaline::test {

namespace {

Session OpenHeadless() {
  auto backend = std::make_unique<forms::HeadlessBackend>();
  auto driver = std::make_unique<forms::HeadlessDriver>(*backend);
  // Headless dialogs return what they are answered; no folder needs to exist.
  return {std::make_unique<forms::Application>(std::move(backend)), std::move(driver),
          L"C:\\scratch"};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Headless, FormsConformance, ::testing::Values(&OpenHeadless));

}  // namespace tessaline::test
