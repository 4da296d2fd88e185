#include "caselib/reports/reportevent.h"

CReportEvent::CReportEvent(const std::string& reportText) : CDrxEvent(kType, kCode), m_strReportText(reportText) {
    SetFlag(true);
}

CReportEvent::~CReportEvent() = default;
