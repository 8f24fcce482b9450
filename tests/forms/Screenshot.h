// Each real backend draws the sample window with every control and saves it under the build
// folder (screenshots/), for a person to look at.
#pragma once

#include <string>

#include "tests/forms/Conformance.h"

namespace tessaline::test {

// The folder the screenshots go to, in the form the test program's platform names it.
std::string ScreenshotFolder();
void SaveSampleScreenshot(Session session, const std::string& fileName);

}  // namespace tessaline::test
