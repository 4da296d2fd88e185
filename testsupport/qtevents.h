// Lets the events Qt has queued (posted events, deferred deletions) run
// before a test looks at its windows, or runs them until a condition holds.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace qvtest {

inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

// Runs events until done answers true or ms have passed; done's last answer.
inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace qvtest
