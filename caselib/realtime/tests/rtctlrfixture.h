// Leaves the realtime controller as the next test expects to find it.
#pragma once

#include "caselib/framework/domainctlrs.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtsessmgr.h"

namespace rttest {

// The controller is one for the process: every hook a test set is taken back
// and every session it opened is closed.
inline void ReleaseController(CQVRealTimeUICtlr& ctlr, CRTSessionManager& sessions)
{
    (void)ctlr.DeInitialize();
    ctlr.SetCatMgrFactory({});
    ctlr.SetUserInterface(nullptr);
    ctlr.SetMainWindow(nullptr);
    ctlr.SetSessionManager(nullptr);
    ctlr.SetCurrentTranscript({});
    sessions.CloseAll();
    bnd::CTxCtlr::DestroyInstance();
}

} // namespace rttest
