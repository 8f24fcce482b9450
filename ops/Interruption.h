// A request to stop the work in hand, made from outside it: the console companion's Ctrl+C,
// Ctrl+Break, console close or termination signal. The copies of this module look at it between
// pieces and undo what they started; the window program never makes one.
#pragma once

namespace tessaline {

// Safe to call from a signal handler and from another thread (a console control handler runs on
// a thread of its own).
void RequestInterruption();
bool InterruptionRequested();
// Withdraws the request, for a caller that has dealt with it and goes on (tests do).
void ClearInterruption();

}  // namespace tessaline
