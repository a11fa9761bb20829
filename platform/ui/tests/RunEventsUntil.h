#pragma once
// The window tests' wait for a condition: events are delivered until done()
// gives true. The bound only keeps a broken run from hanging: a loaded machine
// may be slow.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace uitest {

template <class Pred> bool RunEventsUntil(Pred done, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace uitest
