// The report engine's row selection over a case made from the template: the
// rows each report kind writes into QVReportResultItems (read back with the
// sqlite3 client), their order, numbering, grouping and filters.
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/tests/reportenginerows.h"
#include "caselib/reports/tests/reportfixture.h"

#include "binderdb/datagroup.h"
#include "caselib/reports/reportcleanup.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "util/settings.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

namespace {

const char kRowGuid[] = "{a0000000-0000-0000-0000-000000000001}";
const char kRowOtherGuid[] = "{b0000000-0000-0000-0000-000000000002}";

class ReportEngineTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        if (HasFatalFailure())
            return;
        Sqlite(reptest::ReportEngineRows());
        Open();
    }

    // The GUID's rows as "index:type:item:sub:group" lines.
    std::string Rows(const std::string& guid = kRowGuid) {
        return Sqlite("SELECT ReportItemIndex || ':' || ItemType || ':' || ItemID || ':' || SubItemID || ':' ||"
                      " COALESCE(GroupIndex, 'N') FROM QVReportResultItems WHERE ReportGUID = '" +
                      guid + "' ORDER BY ReportItemIndex;");
    }
    // The location columns and page of one row.
    std::string Places(int index) {
        return Sqlite("SELECT Location1, Location2, Location3, Location4, Page, ConflateFlag, ConflateNdx FROM"
                      " QVReportResultItems WHERE ReportGUID = '" +
                      std::string(kRowGuid) + "' AND ReportItemIndex = " + std::to_string(index) + ";");
    }

    CReportEngineEx Engine(bool excludeRealtime = false) {
        return CReportEngineEx(&Db(), kRowGuid, m_dir.Path().c_str(), nullptr, nullptr, excludeRealtime);
    }

    static CReportFilters AllFilters() {
        CReportFilters f;
        f.bAllIssuesSelected = true;
        f.bAllAuthorsSelected = true;
        f.bIncludeQuickHits = true;
        f.bIncludeAnnotsWithNoIssues = true;
        return f;
    }
};

// The whole case in content order, contiguous from 0; realtime transcripts
// left out when the engine says so; inactive characters never listed.
TEST_F(ReportEngineTest, CaseReportListsEveryContentTypeInOrder) {
    CReportEngineEx engine = Engine(true);
    CReportFilters filters = AllFilters();
    CReportOptionsEx options(eReportCase);
    ASSERT_TRUE(engine.CreateCaseReport(kRowGuid, &options, &filters));
    EXPECT_EQ(Rows(),
              "0:18:1:0:0\n1:18:3:0:0\n"      // Beta, Gamma (Alpha is realtime)
              "2:19:2:0:0\n3:19:1:0:0\n"      // Doc A, Doc B
              "4:20:1:0:0\n5:21:1:0:0\n"      // pleading, research
              "6:22:2:0:0\n7:22:3:0:0\n8:22:1:0:0\n"  // KF Alpha, KF Mid, KF Zeta
              "9:23:2:0:0\n10:23:1:0:0\n");  // characters a, b
    EXPECT_EQ(Places(0), "0|0|0|0|0|1|0\n");
    EXPECT_EQ(engine.GetNextItemIndex(), 11u);
}

// A second report in the same engine numbers on from where the first
// stopped; a group without transcripts starts the case report with its
// first document at 0; a restricted type takes its members only, through a
// private copy of the group that is gone afterwards.
TEST_F(ReportEngineTest, CaseReportNumberingAndGroups) {
    CReportEngineEx engine = Engine();
    CReportFilters noTranscripts = AllFilters();
    noTranscripts.dataGroup.DisableTypes({EGroupCategory::eTranscripts, EGroupCategory::eKeyFacts,
                                          EGroupCategory::eCharacters, EGroupCategory::ePleadings,
                                          EGroupCategory::eResearch});
    ASSERT_TRUE(engine.CreateCaseReport(kRowGuid, nullptr, &noTranscripts));
    EXPECT_EQ(Rows(), "0:19:2:0:0\n1:19:1:0:0\n");

    CReportFilters someDocs = noTranscripts;
    someDocs.dataGroup.GetContentSet(EGroupCategory::eDocuments, &Db())->SetExplicit({1});
    ASSERT_TRUE(engine.CreateCaseReport(kRowOtherGuid, nullptr, &someDocs));
    EXPECT_EQ(Rows(kRowOtherGuid), "2:19:1:0:0\n");
    EXPECT_EQ(Rows(), "0:19:2:0:0\n1:19:1:0:0\n");  // another GUID's rows stay
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;"), "0\n0\n");
}

// The annotation report under its filters, one row of the table a case.
TEST_F(ReportEngineTest, AnnotationReportFilters) {
    struct Case {
        const char* name;
        void (*adjust)(CReportFilters&);
        bool quickMarksOnly;
        const char* rows;
    };
    const Case cases[] = {
        {"everything", [](CReportFilters&) {}, false,
         // transcripts by name (Alpha, Beta, Gamma) then place; then the
         // documents, pleadings and research; then the linked key fact.
         "0:12:2:4:N\n1:12:1:1:N\n2:12:1:6:N\n3:12:3:2:N\n4:13:1:3:N\n5:15:1:7:N\n6:16:1:5:N\n7:17:1:0:N\n"},
        {"quick marks only, quick hits not wanted",
         [](CReportFilters& f) { f.bIncludeQuickHits = false; }, true, ""},
        {"quick marks only", [](CReportFilters&) {}, true, "0:12:3:2:N\n"},
        {"authors restricted, none chosen", [](CReportFilters& f) { f.bAllAuthorsSelected = false; }, false, ""},
        {"author 2",
         [](CReportFilters& f) {
             f.bAllAuthorsSelected = false;
             f.authors = {2};
         },
         false, "0:12:3:2:N\n1:15:1:7:N\n2:16:1:5:N\n"},
        {"notes only", [](CReportFilters& f) { f.bOnlyIncludeAnnotsWithNotes = true; }, false,
         "0:12:1:1:N\n1:13:1:3:N\n2:16:1:5:N\n3:17:1:0:N\n"},
        {"with an issue only", [](CReportFilters& f) { f.bIncludeAnnotsWithNoIssues = false; }, false,
         "0:12:2:4:N\n1:12:1:1:N\n2:12:1:6:N\n3:13:1:3:N\n4:15:1:7:N\n5:17:1:0:N\n"},
        {"issue 2 or none",
         [](CReportFilters& f) {
             f.bAllIssuesSelected = false;
             f.issues = {2};
         },
         false, "0:12:1:1:N\n1:12:3:2:N\n2:13:1:3:N\n3:16:1:5:N\n"},
        {"all of issues 1, 2, 3",
         [](CReportFilters& f) {
             f.bOnlyIncludeAnnotsWithAllIssues = true;
             f.issues = {1, 2, 3};
         },
         false, "0:12:1:1:N\n"},
        {"no key facts in the group",
         [](CReportFilters& f) { f.dataGroup.SelectAll(EGroupCategory::eKeyFacts, false); }, false,
         "0:12:2:4:N\n1:12:1:1:N\n2:12:1:6:N\n3:12:3:2:N\n4:13:1:3:N\n5:15:1:7:N\n6:16:1:5:N\n"},
        {"transcript 3 only",
         [](CReportFilters& f) {
             f.dataGroup.GetContentSet(EGroupCategory::eTranscripts)->SetExplicit({3});
         },
         false, "0:12:3:2:N\n1:13:1:3:N\n2:15:1:7:N\n3:16:1:5:N\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportEngineEx engine = Engine();
        CReportFilters filters = AllFilters();
        c.adjust(filters);
        EXPECT_TRUE(engine.CreateAnnotationReport(kRowGuid, nullptr, &filters, c.quickMarksOnly));
        EXPECT_EQ(Rows(), c.rows);
    }
    // The transcript rows hold the whole lines of their range.
    CReportEngineEx engine = Engine();
    CReportFilters filters = AllFilters();
    ASSERT_TRUE(engine.CreateAnnotationReport(kRowGuid, nullptr, &filters, false));
    EXPECT_EQ(Places(1), "66051|66309|66048|66559|0|1|0\n");
    EXPECT_EQ(Places(4), "11|12|13|14|4|1|0\n");
}

// Realtime transcripts' annotations are left out when the engine excludes
// them.
TEST_F(ReportEngineTest, AnnotationReportWithoutRealtime) {
    CReportEngineEx engine = Engine(true);
    CReportFilters filters = AllFilters();
    filters.dataGroup.SelectAll(EGroupCategory::eKeyFacts, false);
    ASSERT_TRUE(engine.CreateAnnotationReport(kRowGuid, nullptr, &filters, false));
    EXPECT_EQ(Rows(), "0:12:1:1:N\n1:12:1:6:N\n2:12:3:2:N\n3:13:1:3:N\n4:15:1:7:N\n5:16:1:5:N\n");
}

// 250 chosen issues reach the temporary issue table in statements of 100:
// an annotation whose only issue is the 250th is found.
TEST_F(ReportEngineTest, ManyIssuesReachTheIssueTable) {
    Sqlite("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 250)"
           " INSERT INTO Issue (IssueId, Color, Name) SELECT i, 0, 'I' || i FROM n;"
           "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (250, 5), (150, 3);");
    CReportEngineEx engine = Engine();
    CReportFilters filters = AllFilters();
    filters.bAllIssuesSelected = false;
    filters.bIncludeAnnotsWithNoIssues = false;
    for (int32_t id = 101; id <= 350; ++id)
        filters.issues.push_back(id);
    filters.dataGroup.SelectAll(EGroupCategory::eKeyFacts, false);
    ASSERT_TRUE(engine.CreateAnnotationReport(kRowGuid, nullptr, &filters, false));
    EXPECT_EQ(Rows(), "0:13:1:3:N\n1:16:1:5:N\n");
}

// Issues in name order (or numbering order), each issue's items grouped
// under it; quick marks and automatic tags never; the items without an
// issue last under 2147483647.
TEST_F(ReportEngineTest, IssuesReportGroupsByIssue) {
    CReportEngineEx engine = Engine();
    CReportFilters filters = AllFilters();
    ASSERT_TRUE(engine.CreateIssuesReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Rows(),
              "0:12:1:1:2\n1:13:1:3:2\n"                        // Apple
              "2:12:1:1:3\n3:15:1:7:3\n"                        // Mango
              "4:12:2:4:1\n5:12:1:1:1\n6:17:1:0:1\n"            // Zed with its key fact
              "7:16:1:5:2147483647\n8:17:2:0:2147483647\n9:17:3:0:2147483647\n");

    CReportOptionsEx byNumber(eReportIssues);
    byNumber.display.bShowIssueNumbering = true;
    CReportFilters chosen = AllFilters();
    chosen.bAllIssuesSelected = false;
    chosen.bIncludeAnnotsWithNoIssues = false;
    chosen.issues = {2, 1};
    chosen.dataGroup.SelectAll(EGroupCategory::eKeyFacts, false);
    CReportEngineEx second = Engine();
    ASSERT_TRUE(second.CreateIssuesReport(kRowGuid, &byNumber, &chosen));
    EXPECT_EQ(Rows(), "0:12:2:4:1\n1:12:1:1:1\n2:12:1:1:2\n3:13:1:3:2\n");

    CReportFilters noAuthors = AllFilters();
    noAuthors.bAllAuthorsSelected = false;
    ASSERT_TRUE(second.CreateIssuesReport(kRowGuid, nullptr, &noAuthors));
    EXPECT_EQ(Rows(), "");
}

// Key facts by the chosen column, undisputed first when grouped; neither
// kind wanted touches nothing; a sort text that is no KeyFact column fails.
TEST_F(ReportEngineTest, KeyFactsReport) {
    CReportEngineEx engine = Engine();
    CReportFilters filters;
    filters.bIncludeDisputed = filters.bIncludeUndisputed = filters.bGroupByUndisputed = true;
    filters.strSortKFBy = "title";
    ASSERT_TRUE(engine.CreateKeyFactsReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Rows(), "0:30:3:0:1\n1:30:1:0:1\n2:30:2:0:0\n");

    filters.bIncludeDisputed = filters.bIncludeUndisputed = false;
    ASSERT_TRUE(engine.CreateKeyFactsReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Rows(), "0:30:3:0:1\n1:30:1:0:1\n2:30:2:0:0\n");

    CReportEngineEx fresh = Engine();
    filters.bIncludeDisputed = true;
    filters.bGroupByUndisputed = false;
    ASSERT_TRUE(fresh.CreateKeyFactsReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Rows(), "0:30:2:0:N\n");

    filters.strSortKFBy = "Title; DROP TABLE KeyFact";
    EXPECT_FALSE(fresh.CreateKeyFactsReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM KeyFact;"), "3\n");
}

// Characters in sort order, each with its tags and key facts; a character
// without any adds nothing; inactive characters are left out; both
// arguments are needed.
TEST_F(ReportEngineTest, CharactersReport) {
    CReportEngineEx engine = Engine();
    CReportFilters filters = AllFilters();
    CReportOptionsEx options(eReportCharacters);
    ASSERT_TRUE(engine.CreateCharactersReport(kRowGuid, &options, &filters));
    EXPECT_EQ(Rows(), "0:26:1:1:1\n1:27:1:1:1\n2:29:2:1:1\n3:29:1:1:1\n");
    EXPECT_EQ(Places(0), "131329|131336|131328|131583|0|1|0\n");
    EXPECT_EQ(Places(1), "41|42|43|44|3|1|0\n");
    EXPECT_EQ(Places(2), "0|0|0|4|0|1|0\n");
    EXPECT_FALSE(engine.CreateCharactersReport(kRowGuid, nullptr, &filters));
}

// Summaries by transcript id, then start.
TEST_F(ReportEngineTest, TranscriptSummaryReport) {
    CReportEngineEx engine = Engine();
    CReportFilters filters = AllFilters();
    ASSERT_TRUE(engine.CreateTranscriptSummaryReport(kRowGuid, nullptr, &filters));
    EXPECT_EQ(Rows(), "0:24:1:3:0\n1:24:1:2:0\n2:24:3:1:0\n");
    EXPECT_EQ(Places(0), "2|3|256|511|0|1|0\n");
}

// A run of a GUID replaces its earlier rows; deleting a report removes its
// rows and its folder and leaves another report's rows alone.
TEST_F(ReportEngineTest, RerunAndDelete) {
    Sqlite("INSERT INTO QVReportResultItems VALUES (0, '" + std::string(kRowGuid) +
           "', 99, 1, 0, 0, 0, 0, 0, 0, 1, 0, NULL), (0, '" + kRowOtherGuid +
           "', 99, 1, 0, 0, 0, 0, 0, 0, 1, 0, NULL);");
    {
        CReportEngineEx engine = Engine();
        CReportFilters filters = AllFilters();
        ASSERT_TRUE(engine.CreateTranscriptSummaryReport(kRowGuid, nullptr, &filters));
        EXPECT_EQ(Rows(), "0:24:1:3:0\n1:24:1:2:0\n2:24:3:1:0\n");
    }
    const std::string folder = m_dir.Path() + "/rep";
    CReportEngineEx engine(&Db(), kRowGuid, folder.c_str(), nullptr, nullptr, false);
    std::filesystem::create_directories(folder + "/TempImages");
    qvtest::WriteText(folder + "/TempImages/x.bmp", "x");
    ASSERT_TRUE(engine.DeleteReport(kRowGuid));
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Rows(kRowOtherGuid), "0:99:1:0:N\n");
    EXPECT_FALSE(qvtest::Exists(folder));
}

// A report's GUID goes into the case's clean-up list and out again.
TEST_F(ReportEngineTest, CleanupRecord) {
    qvtest::TempDir registry{"qvreportreg-"};
    qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", registry.Path().c_str());
    const auto oldRoot = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Report Engine Test"));
    auto guids = [&] {
        std::string out;
        CReportResultsCleanupINI list(&Db());
        for (const auto& entry : list.Reports())
            out += entry->ReportGUID + ";";
        return out;
    };
    CReportEngineEx engine = Engine();
    engine.RecordReportForCleanup(kRowGuid);
    engine.RecordReportForCleanup(kRowOtherGuid);
    EXPECT_EQ(guids(), std::string(kRowGuid) + ";" + kRowOtherGuid + ";");
    engine.ForgetReportForCleanup(kRowGuid);
    EXPECT_EQ(guids(), std::string(kRowOtherGuid) + ";");
    platform::registry::CloseStores();
    SetSettingsRootKeyPath(oldRoot);
}

}  // namespace
