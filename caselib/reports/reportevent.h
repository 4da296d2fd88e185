// The event with which the report controllers announce report activity:
// source 9300, code 37, with the report text, title, output text, action,
// report kind and four payload words. The base clone is kept, so a clone
// is a plain event without the report fields.
#pragma once

#include "caselib/dossel_export.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>

class DOSSEL_EXPORT CReportEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kReport;
    static constexpr int32_t kCode = DrxEventCode::kNotify;

    explicit CReportEvent(const std::string& reportText);
    ~CReportEvent() override;

    bool m_bFlag = false;
    std::string m_strReportText;
    std::string m_strTitle;
    std::string m_strOutputText;
    int32_t m_nAction = 0;
    // The report controllers' kind numbering; set by the sender.
    int32_t m_nReportKind = 0;
    // The first is set by no sender; the second and third carry pointers
    // (after a run its filters and its options), the fourth a value.
    uintptr_t m_payload[4] = {0, 0, 0, 0};
};

// Lets the options controller read report events (their action and report
// kind) without knowing this library.
void InstallReportEventReader();
