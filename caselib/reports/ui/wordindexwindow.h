// The word-index manager's parent window on Qt's event loop: the build
// thread's messages (failures to report, events to fire) are queued to the
// thread that made the window (the user-interface thread) and handled
// there by its event loop; a caller that waits for a build runs that loop
// until its build has ended, so the user interface stays alive meanwhile.
//
// Threads: construct, PumpUntil and destroy on the user-interface thread;
// PostWordIndexMessage and Wake from any thread. Messages still queued when
// the window goes are dropped (their events freed).
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/reports/buildqueue.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace bnd {

class DOSSEL_EXPORT CQtWordIndexWindow : public IWordIndexWindow {
public:
    CQtWordIndexWindow();
    ~CQtWordIndexWindow() override;
    CQtWordIndexWindow(const CQtWordIndexWindow&) = delete;
    CQtWordIndexWindow& operator=(const CQtWordIndexWindow&) = delete;

    void PostWordIndexMessage(SWordIndexMessage message) override;
    void PumpUntil(const std::function<bool()>& done) override;
    bool PumpUntilFor(const std::function<bool()>& done, uint32_t timeoutMs) override;
    void Wake() override;

private:
    std::unique_ptr<QObject> m_pContext;
};

}  // namespace bnd
