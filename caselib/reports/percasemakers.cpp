/*
 * Builds the word-index manager, report controller and realtime file factory of a case on request.
 * InstallReportsPerCaseMakers takes the current set of makers, overwrites three entries and stores
 * the set back; none of the three objects is created until its maker is called.
 */
#include "caselib/reports/percasemakers.h"

#include "caselib/framework/caseinterfaces.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/reports/indexablertx.h"
#include "caselib/reports/qvraswordindexmanager.h"
#include "caselib/reports/qvwordindexmanager.h"
#include "caselib/reports/reportctlr.h"

#include <memory>

namespace bnd {

namespace {

std::shared_ptr<ObjReg::CRegisteredObjectBase> MakeWordIndexManager(bool remote, const SWordIndexManagerArgs& args)
{
    CBinderDB* db = args.db;
    if (db == nullptr)
        return nullptr;
    // static_cast makes no run-time check, so both pointers must really refer to CBuildProgress
    // objects.
    auto* background = static_cast<CBuildProgress*>(args.buildProgress);
    auto* shown = static_cast<CBuildProgress*>(args.updateProgress);
    if (remote) {
        IWordIndexWindow* window = args.owner ? args.owner->GetParentWindow() : nullptr;
        return std::make_shared<CQVRASWordIndexManager>(db, args.owner, window, background, shown);
    }
    return std::make_shared<CQVWordIndexManager>(db, args.owner, background, shown);
}

}  // namespace

void InstallReportsPerCaseMakers()
{
    SPerCaseManagerMakers makers = GetPerCaseManagerMakers();
    makers.wordIndexManager = &MakeWordIndexManager;
    makers.reportController = &MakeReportController;
    makers.realtimeFileFactory = [] {
        // The session manager is looked up when the factory calls this inner function, not when
        // the factory is made.
        return std::make_shared<CIndexableRTXFileFactory>(
            [] { return CQVRealTimeUICtlr::GetInstance()->GetSessionManager(); });
    };
    SetPerCaseManagerMakers(std::move(makers));
}

}  // namespace bnd
