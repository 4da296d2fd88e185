// Lets the events Qt has queued (posted events, deferred deletions) run
// before a test looks at its windows.
#pragma once

#include <QApplication>

namespace qvtest {

inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

}  // namespace qvtest
