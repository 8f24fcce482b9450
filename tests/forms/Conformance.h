// The framework's conformance suite: one body of tests, run against every backend. A backend
// joins with a function that opens a fresh application over it together with its driver:
//   INSTANTIATE_TEST_SUITE_P(Qt, FormsConformance, ::testing::Values(&OpenQt));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Driver.h"
#include "tests/forms/SampleForm.h"

namespace tessaline::test {

struct Session {
  std::unique_ptr<forms::Application> app;
  std::unique_ptr<forms::Driver> driver;
};

using SessionFactory = Session (*)();

class FormsConformance : public ::testing::TestWithParam<SessionFactory> {
 protected:
  FormsConformance() : session_(GetParam()()), app(*session_.app), driver(*session_.driver) {}
  ~FormsConformance() override {
    // Windows go before the driver that may still refer to them.
    session_.app.reset();
  }

  // Creates the sample window and shows it, the way start-up shows the main window.
  SampleForm& ShowSample() {
    SampleForm& form = app.CreateForm<SampleForm>();
    form.Show();
    app.ProcessMessages();
    return form;
  }

  void Log(std::string entry) { log.push_back(std::move(entry)); }

 private:
  Session session_;

 protected:
  forms::Application& app;
  forms::Driver& driver;
  std::vector<std::string> log;
};

}  // namespace tessaline::test
