/*
 * Keeps one process-wide flag that a signal handler or another thread may set, that running work
 * polls, and that stays set until cleared.
 */
#include "ops/Interruption.h"

#include <atomic>

namespace tessaline {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

}  // namespace

void RequestInterruption() { requested.store(true); }

bool InterruptionRequested() { return requested.load(); }

void ClearInterruption() { requested.store(false); }

}  // namespace tessaline
