// The backend of the platform being built and its test driver, for the dialogs' screenshots.
#pragma once

#include <memory>

#include "forms/Application.h"
#include "forms/Driver.h"

namespace tessaline::test {

std::unique_ptr<forms::Driver> MakeNativeDriver(forms::Application& app);

}  // namespace tessaline::test
