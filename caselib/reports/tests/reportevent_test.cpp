/*
 * Checks the values a report event starts with, and that its clone keeps type, code and flag but
 * not the report part.
 */
#include "caselib/reports/reportevent.h"

#include <gtest/gtest.h>

TEST(ReportEvent, CarriesTheReportFieldsButAClonedEventIsPlain) {
    CReportEvent event("Annotations");
    EXPECT_EQ(event.GetType(), 9300);
    EXPECT_EQ(event.GetCode(), 37);
    EXPECT_TRUE(event.GetFlag());
    EXPECT_EQ(event.GetText(), "");
    EXPECT_FALSE(event.m_bFlag);
    EXPECT_EQ(event.m_strReportText, "Annotations");
    EXPECT_EQ(event.m_nAction, 0);
    for (uintptr_t word : event.m_payload)
        EXPECT_EQ(word, 0u);

    event.m_nAction = 5;
    event.m_strTitle = "All annotations";
    std::unique_ptr<CDrxEvent> clone = event.Clone();
    EXPECT_EQ(clone->GetType(), 9300);
    EXPECT_EQ(clone->GetCode(), 37);
    EXPECT_TRUE(clone->GetFlag());
    // The pointer form of dynamic_cast gives null on a mismatch, so this proves the clone is no
    // CReportEvent.
    EXPECT_EQ(dynamic_cast<CReportEvent*>(clone.get()), nullptr);
}
