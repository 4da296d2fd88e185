// The report result sets and navigation replies on a case database on the
// PostgreSQL server (the test server fixture): the same rows as on SQLite,
// put in with psql, read back through the same sets.
#include "binderdb/binderdb.h"
#include "caselib/reports/navpanexmlstream.h"
#include "caselib/reports/reportresultsets.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/reports/tests/pgcase.h"
#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

namespace {

// Both the case opened in SetUp and the psql call in the last test use this name, so they see the
// same tables.
const char* const kDatabase = "qvreports_tests";

// Each test starts from a freshly filled case, so the rows that the bulk file test writes don't
// show up in the counts of the others.
class ReportsOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OpenFreshPgCase reports trouble through fatal assertions, which by themselves only leave
        // that helper. The macro makes them end SetUp too, and googletest then skips the test body
        // instead of running it on a case that isn't open.
        ASSERT_NO_FATAL_FAILURE(reptest::OpenFreshPgCase(m_db, kDatabase, reptest::ReportRows("chr(10)")));
    }

    template <class Set, class Row>
    auto Rows(Set& set, Row row) {
        std::vector<decltype(row(set))> out;
        EXPECT_TRUE(set.Open());
        for (bool more = !set.IsEOF(); more && !set.IsEOF(); more = set.MoveNext())
            out.push_back(row(set));
        return out;
    }

    // Fills a navigation request, has a new writer put the reply into a memory stream and returns
    // its text. Nothing carries over from one reply to the next. A failed Write is recorded, and
    // whatever text there is still comes back for the comparison.
    std::string Reply(int32_t reportType, const std::string& guid, int32_t navType = 0, int32_t issue = -1,
                      int32_t docId = -1, int32_t docType = 0, int32_t annotType = 35) {
        CNavPaneXmlStream writer(&m_db, 111, 222, 333, false);
        SRASReportNavRequest request;
        request.strReportGuid = guid;
        request.nReportNavType = navType;
        request.nIssueId = issue;
        request.nDocId = docId;
        request.nDocumentType = docType;
        request.nAnnotType = annotType;
        auto out = reptest::NewStream();
        EXPECT_TRUE(writer.Write(out, request, reportType));
        return out->Text();
    }

    // The sets and writers hold a pointer to this database. They are locals of the tests and
    // helpers, so they are gone before the fixture destroys it.
    CBinderDB m_db;
};

}  // namespace

TEST_F(ReportsOnPostgres, TheResultSetsReadTheSameRows) {
    CReportResultSetBaseQuerySet base(&m_db, "a0000000-0000-0000-0000-000000000001");
    using B = std::tuple<int, int, bool, int>;
    EXPECT_EQ(Rows(base, [](auto& s) { return B(s.Row().nReportItemIndex, s.Row().nItemType, s.Row().bGroupIndexNull,
                                               s.Row().nGroupIndex); }),
              (std::vector<B>{{1, 12, false, 1}, {2, 12, false, 2}, {3, 14, true, 0}, {4, 12, false, 1},
                              {5, 14, false, 2}}));

    CReportResultSetByType byType(&m_db, "a0000000-0000-0000-0000-000000000001");
    using T = std::tuple<int, int, int, int>;
    EXPECT_EQ(Rows(byType, [](auto& s) { return T(s.m_nFirstIndex, s.m_nItemType, s.m_nConflatedCount,
                                                  s.m_nRowCount); }),
              (std::vector<T>{{1, 12, 2, 2}, {2, 12, 0, 1}, {3, 14, 1, 1}, {5, 14, 1, 1}}));

    // This engine sorts the rows without an issue last.
    CReportResultSetByGroupIndex byIssue(&m_db, "a0000000-0000-0000-0000-000000000001", bndSchema::kQVReportResultItems, true);
    using G = std::tuple<bool, int, std::string>;
    // The place of the group without an issue depends on the engine, so code that reads this set
    // has to go by m_bGroupIndexNull and not by position.
    EXPECT_EQ(Rows(byIssue, [](auto& s) { return G(s.m_bGroupIndexNull, s.m_nRowCount, s.GetIssueName()); }),
              (std::vector<G>{{false, 2, "Breach & Delay"}, {false, 2, "Fraud"}, {true, 1, ""}}));

    CReportResultSetTypeCountByGroupId ofOne(&m_db, "a0000000-0000-0000-0000-000000000004", 1);
    using P = std::pair<int, int>;
    EXPECT_EQ(Rows(ofOne, [](auto& s) { return P(s.m_nItemType, s.m_nItemCount); }),
              (std::vector<P>{{12, 1}, {23, 1}}));

    // One type gives a plain condition, several give a parenthesised OR list. Both must return the
    // same transcripts, since the run has no rows of type 13 or 17.
    for (auto types : {std::vector<int32_t>{12}, std::vector<int32_t>{12, 13, 17}}) {
        CReportResultSetDetailsByType transcripts(&m_db, "a0000000-0000-0000-0000-000000000001", types, bndSchema::kTranscript, false);
        using D = std::tuple<int, std::string, bool>;
        EXPECT_EQ(Rows(transcripts, [](auto& s) { return D(s.m_nItemID, s.GetName(),
                                                           s.m_date.GetStatus() == COleDateTime::valid); }),
                  (std::vector<D>{{1, "Smith & Co <depo>", true}, {2, "Jones", false}}));
    }
    CReportResultSetDetailsByType untyped(&m_db, "a0000000-0000-0000-0000-000000000001", {}, bndSchema::kDocument, false);
    // Four is the number of different item and type pairs: items 1 and 2, each with types 12 and
    // 14. Without a type filter the type 12 rows match documents by id as well.
    EXPECT_EQ(Rows(untyped, [](auto& s) { return s.m_nItemID; }).size(), 4u);
    CReportResultSetDetailsByType annotations(&m_db, "a0000000-0000-0000-0000-000000000003", {8}, bndSchema::kAnnotation, false);
    using A = std::pair<int, int>;
    // Annotation 3 is listed twice, once for each conflate index, and annotation 2 is the one that
    // lies in a document.
    EXPECT_EQ(Rows(annotations, [](auto& s) { return A(s.m_nItemID, s.m_nContentDataType); }),
              (std::vector<A>{{1, 0}, {3, 0}, {2, 12}, {3, 0}}));
    CReportResultSetDetailsByType characters(&m_db, "a0000000-0000-0000-0000-000000000004", {}, bndSchema::kCharacter, true);
    EXPECT_EQ(Rows(characters, [](auto& s) { return s.m_strLastName; }), std::vector<std::string>{"Lee"});

    CReportResultSetAnnotationByDocument byDocument(&m_db, "a0000000-0000-0000-0000-000000000003", 0, 0, {3, 1});
    // Index 3 belongs to annotation 2, which the id list leaves out.
    EXPECT_EQ(Rows(byDocument, [](auto& s) { return s.m_nIndex; }), (std::vector<int>{1, 2, 4}));
    CReportResultSetItemsByType items(&m_db, "a0000000-0000-0000-0000-000000000001", 12, 1, false, true);
    using I = std::tuple<bool, int, int>;
    EXPECT_EQ(Rows(items, [](auto& s) { return I(s.m_bIsRealtime, s.m_nIssueColor, s.m_nPrimaryIssue); }),
              (std::vector<I>{{true, 255, 1}, {true, 65280, 2}}));
    CReportResultSetItemWithAnnotation withAnnotation(&m_db, "a0000000-0000-0000-0000-000000000003", 3, false);
    using W = std::pair<int, bool>;
    EXPECT_EQ(Rows(withAnnotation, [](auto& s) { return W(s.m_nContentDataType, s.m_bIsQuickMark); }),
              (std::vector<W>{{12, true}}));
    CReportResultSetConflated group(&m_db, "a0000000-0000-0000-0000-000000000001", 1, true);
    EXPECT_EQ(Rows(group, [](auto& s) { return s.Row().nReportItemIndex; }), (std::vector<int>{1, 2}));
}

TEST_F(ReportsOnPostgres, TheNavigationRepliesAreTheSame) {
    // The counts are rows, not conflated items: rows 1, 2 and 4 of type 12 make the 3 under ID 1,
    // and rows 3 and 5 of type 14 make the 2 under ID 2.
    EXPECT_EQ(Reply(1, "a0000000-0000-0000-0000-000000000001"), "<GetReportNavOK><RptType Count=\"3\" ID=\"1\"></RptType>\n"
                              "<RptType Count=\"2\" ID=\"2\"></RptType>\n</GetReportNavOK>");
    const std::string issues = Reply(3, "a0000000-0000-0000-0000-000000000001");
    ASSERT_TRUE(reptest::WellFormed(issues)) << issues;
    // The group with the NULL index is third because this engine sorts it last. Its name is empty
    // in the result set, and the reply shows it as (No Issue).
    EXPECT_EQ(reptest::XPath(issues, "string(//Issue[3]/@Name)"), "(No Issue)");
    const std::string items = Reply(1, "a0000000-0000-0000-0000-000000000001", 1);
    // XPath returns the text with its entities resolved, so the ampersand and angle brackets of
    // the name appear as they are.
    EXPECT_EQ(reptest::XPath(items, "string(//ContentItem[1]/Text)"), "May 14, 2003   Smith & Co <depo>");
    // These are the group counts of the run, with the group index written as the character's id.
    EXPECT_EQ(Reply(11, "a0000000-0000-0000-0000-000000000004"), "<ReportItems><Character CharacterID=\"1\" Count=\"2\"></Character>\n"
                               "<Character CharacterID=\"2\" Count=\"1\"></Character>\n</ReportItems>");
    const std::string hits = Reply(4, "a0000000-0000-0000-0000-000000000003", 8, -1, 1, 8, 0);
    // Entities are still there after XPath has resolved one level, so the hit text carries its own
    // escaping inside the XML.
    EXPECT_EQ(reptest::XPath(hits, "string(//ReportItem[2]/Text)"), "]]&gt;&amp;&lt;y");
}

// A search report's rows go into the server's table through the bulk file
// and are read back with psql and through the set.
TEST_F(ReportsOnPostgres, ASearchReportsRowsGoThroughTheBulkFile) {
    qvtest::TempDir dir{"qvreports-pg-"};
    // The path has to be replaced before the folder is made, because GetProjectFolder is asked for
    // the new place. The temporary directory is declared before the set and so outlives it.
    m_db.ReplaceProjectPath(dir.Path() + "/Case.xyz");
    std::filesystem::create_directories(m_db.GetProjectFolder());
    const std::string guid = "5e5e5e5e-0000-4000-8000-00000000aa01";
    CSearchResultSetFromDB set(&m_db, guid, 0, true, true);
    std::vector<SResultSetRow> rows(3);
    for (uint32_t i = 0; i < 3; ++i) {
        rows[i].docType = i == 2 ? 8 : 12;
        rows[i].localId = i + 1;
        rows[i].position = 100 * i;
        rows[i].position2 = 100 * i + 5;
    }
    ASSERT_TRUE(set.AppendRows(rows.data(), rows.size()));
    // Each pair is a first row and a row count: {0, 2} joins rows 0 and 1, and {2, 1} leaves row 2
    // on its own.
    ASSERT_TRUE(set.AppendGroups({{0, 2}, {2, 1}}));
    ASSERT_TRUE(set.WriteToDatabase());
    // PostgreSQL folds unquoted names to lower case, so the mixed case names need their quotes.
    // ORDER BY 1 sorts by ReportItemIndex; without it the server may return the rows in any order.
    const std::string sql = "SELECT \"ReportItemIndex\", \"ItemType\", \"ItemID\", \"Location2\", \"ConflateFlag\", "
                            "\"ConflateNdx\", \"GroupIndex\" IS NULL FROM \"QVReportResultItems\" WHERE \"ReportGUID\" = '" +
                            guid + "' ORDER BY 1;";
    auto out = qvtest::Psql(kDatabase, sql);
    ASSERT_TRUE(out.has_value());
    // Annotation 3 lies in a transcript: the mask 0 keeps it.
    EXPECT_EQ(*out, "0|12|1|5|1|0|t\n1|12|2|105|0|0|t\n2|8|3|205|1|1|t\n");
    // Count gives the groups, 2, and not the three rows.
    ASSERT_EQ(set.Count(), 2u);
    ASSERT_NE(set.First(), nullptr);
    // The order of these calls matters, as each moves the set on. First stands on row 0, NextInSet
    // goes to the second row of the same group, and Next goes to the next group, whose row has
    // type 8.
    EXPECT_EQ(set.NextInSet()->localId, 2u);
    EXPECT_EQ(set.Next()->docType, 8);
}
