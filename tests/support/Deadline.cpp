#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tessaline::test {

Deadline::Deadline(std::string what, std::chrono::seconds limit) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string who = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
  watcher_ = std::thread([this, limit, who = std::move(who), what = std::move(what)] {
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
    // The waiting thread is stuck inside a loop it does not control: no assertion can end the
    // test from here, so the program ends, and the message says why.
    std::fprintf(stderr, "\n[  FAILED  ] %s: waited %lld s for %s; it never happened\n", who.c_str(),
                 static_cast<long long>(limit.count()), what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  });
}

Deadline::~Deadline() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_one();
  watcher_.join();
}

}  // namespace tessaline::test
