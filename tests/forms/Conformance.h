// The framework's conformance suite: one body of tests, run against every backend. A backend
// joins with a function that opens a fresh application over it together with its driver:
//   INSTANTIATE_TEST_SUITE_P(Qt, FormsConformance, ::testing::Values(&OpenQt));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Driver.h"
#include "tests/forms/SampleForm.h"
#include "tests/support/Deadline.h"

namespace tessaline::forms {

// Readable values in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.width << "x" << r.height << "}";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const NativeMenuItem& m, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(m.caption) << (m.enabled ? " enabled" : " disabled")
      << (m.visible ? " visible" : " hidden") << "}";
}
inline void PrintTo(const NativeColumn& c, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(c.caption) << " " << c.width << "}";
}
inline void PrintTo(const NativeProgress& p, std::ostream* os) {
  *os << "{" << p.min << ".." << p.max << " at " << p.position << (p.marquee ? " marquee" : "")
      << "}";
}

}  // namespace tessaline::forms

namespace tessaline::test {

struct Session {
  std::unique_ptr<forms::Application> app;
  std::unique_ptr<forms::Driver> driver;
  // An existing folder, as a Windows path without a trailing backslash, that holds an existing
  // file "report.log"; the dialogs are answered with paths in it.
  std::wstring scratch;
};

using SessionFactory = Session (*)();

class FormsConformance : public ::testing::TestWithParam<SessionFactory> {
 protected:
  FormsConformance()
      : session_(GetParam()()),
        app(*session_.app),
        driver(*session_.driver),
        scratch(session_.scratch) {}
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

  // Runs the message loop until `done` holds, within a deadline whose failure names `what`.
  void RunUntil(const std::string& what, const std::function<bool()>& done) {
    const Deadline deadline(what);
    app.RunUntil(done);
    EXPECT_TRUE(done()) << "the message loop ended before " << what;
  }

 private:
  Session session_;

 protected:
  forms::Application& app;
  forms::Driver& driver;
  const std::wstring scratch;
  std::vector<std::string> log;
};

}  // namespace tessaline::test
