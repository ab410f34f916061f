#pragma once

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>

// Runs the event loop (on the main thread) until what was posted to it before
// the call has been delivered, deferred deletions included: a marker posted now
// arrives after them. A check that a posted call did nothing waits for this,
// not for a time.
[[nodiscard]] inline bool roundTrip()
{
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&delivered] { return delivered; });
}

// The same, once a precise timer of interval started now has fired. Qt fires
// due timers in the order they fall due, so every precise timer of no longer an
// interval that was started before the call has fired by then, and what it
// posted has run: the moment a timer of the code under test would have acted
// has passed.
[[nodiscard]] inline bool roundTripAfter(std::chrono::milliseconds interval)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(interval);
    return fired.wait(int(interval.count()) + 5000) && roundTrip();
}
