// The report engine's row selection on a case database on the PostgreSQL
// server (the test server fixture): the rows of the SQLite tests, put in
// with psql, selected by the same report kinds into the same rows.
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "binderdb/openqueryset.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/tests/pgcase.h"
#include "caselib/reports/tests/reportenginerows.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kEngineDatabase[] = "qvreportengine_tests";
// One GUID serves the whole test and a new report replaces the rows of the one before it, so
// Rows() has to be compared before the next Create call.
const char kPgGuid[] = "e0000000-0000-0000-0000-000000000005";

class ReportEngineOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in a helper only leaves the helper; the macro makes it end SetUp too,
        // and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(reptest::OpenFreshPgCase(m_db, kEngineDatabase, reptest::ReportEngineRows()));
    }

    // The GUID's rows as "index:type:item:sub:group" lines.
    std::string Rows() {
        CSimpleQuerySet set(&m_db);
        // The names are quoted because PostgreSQL folds bare ones to lower case. A fatal ASSERT
        // cannot stand in a function that returns a value, hence EXPECT.
        EXPECT_TRUE(set.Open("SELECT \"ReportItemIndex\", \"ItemType\", \"ItemID\", \"SubItemID\", \"GroupIndex\""
                             " FROM \"QVReportResultItems\" WHERE \"ReportGUID\" = " +
                                 m_db.GetDialect().Placeholder(1) + " ORDER BY \"ReportItemIndex\"",
                             {ado::Variant(kPgGuid)}));
        std::string out;
        for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext()) {
            int32_t group = 0;
            // 0 is a real group, as for the disputed key fact below, so the read's status tells
            // NULL apart from it.
            const bool hasGroup = set.ReadFieldLong("GroupIndex", group) == CSimpleQuerySet::kReadValue;
            out += std::to_string(set.GetFieldLong("ReportItemIndex")) + ":" +
                   std::to_string(set.GetFieldLong("ItemType")) + ":" + std::to_string(set.GetFieldLong("ItemID")) +
                   ":" + std::to_string(set.GetFieldLong("SubItemID")) + ":" +
                   (hasGroup ? std::to_string(group) : std::string("N")) + "\n";
        }
        (void)set.Close();
        return out;
    }

    static CReportFilters AllFilters() {
        CReportFilters f;
        f.bAllIssuesSelected = f.bAllAuthorsSelected = f.bIncludeQuickHits = f.bIncludeAnnotsWithNoIssues = true;
        return f;
    }

    CBinderDB m_db;
};

// Every report kind's statements run on the server and give the rows they
// give on SQLite.
TEST_F(ReportEngineOnPostgres, EveryKindSelectsTheSameRows) {
    // The last argument excludes realtime transcripts, so transcript 2 is missing from the type 18
    // rows.
    CReportEngineEx engine(&m_db, kPgGuid, "/nonexistent/report", nullptr, nullptr, true);
    CReportFilters filters = AllFilters();
    ASSERT_TRUE(engine.CreateCaseReport(kPgGuid, nullptr, &filters));
    EXPECT_EQ(Rows(),
              "0:18:1:0:0\n1:18:3:0:0\n2:19:2:0:0\n3:19:1:0:0\n4:20:1:0:0\n5:21:1:0:0\n"
              "6:22:2:0:0\n7:22:3:0:0\n8:22:1:0:0\n9:23:2:0:0\n10:23:1:0:0\n");

    // A new engine numbers from 0 again; the first one would go on from 11.
    CReportEngineEx fresh(&m_db, kPgGuid, "/nonexistent/report", nullptr, nullptr, false);
    CReportFilters restricted = AllFilters();
    restricted.bAllIssuesSelected = false;
    // Annotations 1 and 3 carry issue 2; 2 and 5 carry none and stay because AllFilters() keeps
    // annotations without issues. Key fact 1 has only issue 1 and drops out.
    restricted.issues = {2};
    restricted.dataGroup.GetContentSet(EGroupCategory::eTranscripts)->SetExplicit({1, 3});
    ASSERT_TRUE(fresh.CreateAnnotationReport(kPgGuid, nullptr, &restricted, false));
    EXPECT_EQ(Rows(), "0:12:1:1:N\n1:12:3:2:N\n2:13:1:3:N\n3:16:1:5:N\n");

    CReportFilters all = AllFilters();
    ASSERT_TRUE(fresh.CreateIssuesReport(kPgGuid, nullptr, &all));
    // This engine has already numbered rows 0 to 3, so the report starts at 4. Annotation 1 has
    // three issues and appears under 2, 3 and 1, the name order Apple, Mango, Zed.
    EXPECT_EQ(Rows(),
              "4:12:1:1:2\n5:13:1:3:2\n6:12:1:1:3\n7:15:1:7:3\n8:12:2:4:1\n9:12:1:1:1\n10:17:1:0:1\n"
              "11:16:1:5:2147483647\n12:17:2:0:2147483647\n13:17:3:0:2147483647\n");

    CReportEngineEx third(&m_db, kPgGuid, "/nonexistent/report", nullptr, nullptr, false);
    CReportFilters keyFacts;
    keyFacts.bIncludeDisputed = keyFacts.bIncludeUndisputed = keyFacts.bGroupByUndisputed = true;
    keyFacts.strSortKFBy = "Title";
    ASSERT_TRUE(third.CreateKeyFactsReport(kPgGuid, nullptr, &keyFacts));
    // The undisputed facts (group 1) come first by title, KF Mid (3) before KF Zeta (1), then the
    // disputed KF Alpha.
    EXPECT_EQ(Rows(), "0:30:3:0:1\n1:30:1:0:1\n2:30:2:0:0\n");

    CReportEngineEx fourth(&m_db, kPgGuid, "/nonexistent/report", nullptr, nullptr, false);
    CReportOptionsEx options(eReportCharacters);
    ASSERT_TRUE(fourth.CreateCharactersReport(kPgGuid, &options, &all));
    // All four rows belong to character 1: character 2 has no tags or key facts, and character 3
    // is inactive although it has a tag.
    EXPECT_EQ(Rows(), "0:26:1:1:1\n1:27:1:1:1\n2:29:2:1:1\n3:29:1:1:1\n");

    CReportEngineEx fifth(&m_db, kPgGuid, "/nonexistent/report", nullptr, nullptr, false);
    ASSERT_TRUE(fifth.CreateTranscriptSummaryReport(kPgGuid, nullptr, &all));
    // In transcript 1, summary 3 starts at 258 and so precedes summary 2 at 769.
    EXPECT_EQ(Rows(), "0:24:1:3:0\n1:24:1:2:0\n2:24:3:1:0\n");

    ASSERT_TRUE(fifth.DeleteReport(kPgGuid));
    EXPECT_EQ(Rows(), "");
}

}  // namespace
