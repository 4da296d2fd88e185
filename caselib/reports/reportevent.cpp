/*
 * Creates report events and installs a reader that extracts an event's action and report kind for
 * code that does not know the class.
 */
#include "caselib/reports/reportevent.h"

#include "caselib/framework/optionscontroller.h"

CReportEvent::CReportEvent(const std::string& reportText) : CDrxEvent(kType, kCode), m_strReportText(reportText) {
    SetFlag(true);
}

CReportEvent::~CReportEvent() = default;

namespace {

bool ReadReportEvent(const CDrxEvent& event, int32_t* action, int32_t* reportKind)
{
    const auto* report = dynamic_cast<const CReportEvent*>(&event);
    // A base clone fails this cast as well, and both outputs then stay untouched.
    if (report == nullptr)
        return false;
    *action = report->m_nAction;
    *reportKind = report->m_nReportKind;
    return true;
}

}  // namespace

void InstallReportEventReader() { SetReportEventReader(&ReadReportEvent); }
