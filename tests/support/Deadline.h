// A deadline for a wait that cannot look at the clock itself: a message loop that blocks until a
// condition holds, a modal loop nested inside it, a blocking read. If the scope is still open
// when the time is up, the test program stops there, saying which test waited for what, instead
// of hanging until CTest's timeout kills it without a word. The limit is generous (a loaded
// two-core machine, sanitizers): reaching it means the awaited thing never happens.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tessaline::test {

inline constexpr std::chrono::seconds kWaitLimit{60};

class Deadline {
 public:
  explicit Deadline(std::string what, std::chrono::seconds limit = kWaitLimit);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace tessaline::test
