// Running the user-interface thread's events in a test: until what was posted
// has been delivered, until a condition holds, or for a fixed time.
#pragma once

#include <QtCore/qtestsupport_core.h>

namespace platform::ui::test {

// Delivers every event posted so far and whatever their handling posts in
// turn (messages, queued calls, repaints, deferred deletions), then returns
// true. A marker event posted behind the queue tells when a round has gone
// through it; rounds repeat until one delivers nothing but the marker.
// Events that keep coming for `timeoutMs` fail the test and return false.
// Timers that have not fired are not waited for: use RunUntil.
bool Pump(int timeoutMs = 5000);

// Runs events until `done()` holds or `timeoutMs` has passed; returns done().
template <class Pred>
bool RunUntil(Pred done, int timeoutMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

// Runs events for `ms` whatever happens. Only for what cannot be seen from
// here: that something does NOT happen, or a pause an outside program needs.
void RunFor(int ms);

}  // namespace platform::ui::test
