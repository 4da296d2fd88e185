// The report result sets over a case made by the case creator, its rows put
// in with sqlite3.
#include "caselib/reports/reportresultsets.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"

#include <tuple>
#include <vector>

namespace {

// The fixture gives each test a case of its own, so the rows and issues that a test changes with
// sqlite3 don't reach the next test. The order in SetUp matters: the base makes the case, sqlite3
// fills it, and only then is it opened for Db().
class ResultSetTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        // ReportRows takes the SQL expression for a line feed as text because the engines spell it
        // differently: char(10) here, chr(10) on PostgreSQL.
        Sqlite(reptest::ReportRows("char(10)"));
        Open();
    }
};

// Opens the set, walks it to its end and collects what the callable makes of each row; the
// callable's return type becomes the element type. A function that returns a value can't use
// ASSERT_TRUE, so a failed Open is recorded and the walk still goes on. Sets that are expected not
// to open are therefore tested with Open directly.
template <class Set, class Row>
auto Rows(Set& set, Row row) {
    std::vector<decltype(row(set))> out;
    EXPECT_TRUE(set.Open());
    // IsEOF is asked before the first row is read, so an empty set gives an empty vector. MoveNext
    // returning false ends the walk as well.
    for (bool more = !set.IsEOF(); more && !set.IsEOF(); more = set.MoveNext())
        out.push_back(row(set));
    return out;
}

}  // namespace

TEST_F(ResultSetTest, TheBaseSetReadsOneRunsRowsInOrderAndTheGuidIsAValue) {
    CReportResultSetBaseQuerySet set(&Db(), "a0000000-0000-0000-0000-000000000001");
    auto rows = Rows(set, [](auto& s) {
        const SReportResultRow& r = s.Row();
        return std::make_tuple(r.nReportItemIndex, r.nItemType, r.nItemID, r.nSubItemID, r.nPage, r.bConflateFlag,
                               r.nConflateNdx, r.bGroupIndexNull, r.nGroupIndex);
    });
    using R = std::tuple<int, int, int, int, int, bool, int, bool, int>;
    // Row 3 has a NULL group index: the flag is true and the number reads 0, so the 0 means
    // nothing without the flag. Rows 1 and 2 share conflate index 1, and only the first of them
    // carries the conflate flag.
    EXPECT_EQ(rows, (std::vector<R>{{1, 12, 1, 1, 5, true, 1, false, 1},
                                   {2, 12, 1, 3, 5, false, 1, false, 2},
                                   {3, 14, 1, 2, 3, true, 2, true, 0},
                                   {4, 12, 2, 0, 1, true, 3, false, 1},
                                   {5, 14, 2, 4, 1, true, 4, false, 2}}));

    // A GUID with SQL in it is a GUID that no run has.
    CReportResultSetBaseQuerySet hostile(&Db(), "a0000000-0000-0000-0000-000000000001' OR '1'='1");
    // Pasted into the statement, the OR would match every row. As a bound value it matches none,
    // and the set still opens, which Rows checks.
    EXPECT_TRUE(Rows(hostile, [](auto& s) { return s.Row().nReportItemIndex; }).empty());
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems;"), "13\n");
}

TEST_F(ResultSetTest, CountsByTypeGroupAndCharacter) {
    CReportResultSetByType byType(&Db(), "a0000000-0000-0000-0000-000000000001");
    auto types = Rows(byType, [](auto& s) {
        return std::make_tuple(s.m_nFirstIndex, s.m_nItemType, s.m_nConflatedCount, s.m_nRowCount);
    });
    using T = std::tuple<int, int, int, int>;
    // Rows are grouped by type and group index together, in order of their first row. Rows 1 and 4
    // are type 12 in group 1, both flagged, hence {1, 12, 2, 2}. Row 2 is type 12 in group 2
    // without the flag, so its conflated count is 0. Rows 3 and 5 are both type 14 but stay apart,
    // since the group of row 3 is NULL.
    EXPECT_EQ(types, (std::vector<T>{{1, 12, 2, 2}, {2, 12, 0, 1}, {3, 14, 1, 1}, {5, 14, 1, 1}}));

    CReportResultSetGroupCount groups(&Db(), "a0000000-0000-0000-0000-000000000004");
    using P = std::pair<int, int>;
    EXPECT_EQ(Rows(groups, [](auto& s) { return P(s.m_nGroupIndex, s.m_nItemCount); }),
              (std::vector<P>{{1, 2}, {2, 1}}));
    CReportResultSetTypeCountByGroupId ofOne(&Db(), "a0000000-0000-0000-0000-000000000004", 1);
    // The two types of group 1, one row each, add up to the count of 2 that the group set gives
    // for it.
    EXPECT_EQ(Rows(ofOne, [](auto& s) { return P(s.m_nItemType, s.m_nItemCount); }),
              (std::vector<P>{{12, 1}, {23, 1}}));
}

TEST_F(ResultSetTest, GroupsByIssueOrderOrNameAndKeepRowsWithoutAnIssue) {
    // Reads the groups afresh on each call, so a call made after the UPDATE below sees the new
    // SortOrder.
    auto read = [&](bool byOrder) {
        CReportResultSetByGroupIndex set(&Db(), "a0000000-0000-0000-0000-000000000001", bndSchema::kQVReportResultItems, byOrder);
        return Rows(set, [](auto& s) {
            return std::make_tuple(s.m_bGroupIndexNull, s.m_nGroupIndex, s.m_nRowCount, s.GetIssueName(),
                                   s.m_strIssueNumbering);
        });
    };
    using G = std::tuple<bool, int, int, std::string, std::string>;
    // NULL sorts first on this engine; the issues follow by SortOrder or by name.
    EXPECT_EQ(read(true), (std::vector<G>{{true, 0, 1, "", ""}, {false, 2, 2, "Breach & Delay", "2"},
                                          {false, 1, 2, "Fraud", "1"}}));
    EXPECT_EQ(read(false), (std::vector<G>{{true, 0, 1, "", ""}, {false, 2, 2, "Breach & Delay", "2"},
                                           {false, 1, 2, "Fraud", "1"}}));
    // Until here both orders give the same list. Moving issue 1, Fraud, to the front by SortOrder
    // tells them apart: it now leads by order, while Breach & Delay still leads by name. Element 0
    // is the group without an issue, so the first issue is element 1.
    Sqlite("UPDATE Issue SET SortOrder = '0000' WHERE IssueId = 1;");
    EXPECT_EQ(std::get<3>(read(true)[1]), "Fraud");
    EXPECT_EQ(std::get<3>(read(false)[1]), "Breach & Delay");
}

TEST_F(ResultSetTest, DetailsByTypeWritesItsTypeConditionsAsTheListAsks) {
    // Builds the statement without opening the set, so only its text is compared. A group of -1
    // adds no group condition.
    auto sqlOf = [&](std::vector<int32_t> types, int32_t group) {
        CReportResultSetDetailsByType set(&Db(), "a0000000-0000-0000-0000-000000000001", types, bndSchema::kTranscript, false,
                                          bndSchema::kQVReportResultItems, group);
        std::vector<ado::Variant> params;
        return set.BuildSelectSql(params);
    };
    EXPECT_NE(sqlOf({12}, -1).find(" WHERE RP.\"ItemType\" = ?1 AND RP.\"ReportGUID\" = ?2 GROUP BY"), std::string::npos);
    // The parentheses are needed because AND binds tighter than OR: without them the GUID would
    // limit only the last type, and types 12 and 13 would come from every run.
    EXPECT_NE(sqlOf({12, 13, 17}, -1).find(" WHERE (RP.\"ItemType\" = ?1 OR RP.\"ItemType\" = ?2 OR RP.\"ItemType\" = ?3)"
                                           " AND RP.\"ReportGUID\" = ?4"),
              std::string::npos);
    EXPECT_NE(sqlOf({}, 2).find(" = RP.\"ItemID\" WHERE RP.\"GroupIndex\" = ?1 AND RP.\"ReportGUID\" = ?2"), std::string::npos);
    EXPECT_NE(sqlOf({}, -1).find(" = RP.\"ItemID\" AND RP.\"ReportGUID\" = ?1 GROUP BY"), std::string::npos);

    // The run's transcripts by their first row.
    CReportResultSetDetailsByType set(&Db(), "a0000000-0000-0000-0000-000000000001", {12}, bndSchema::kTranscript, false);
    using D = std::tuple<int, int, std::string, std::string, bool>;
    auto rows = Rows(set, [](auto& s) {
        return D(s.m_nItemID, s.m_nFirstIndex, s.GetName(), s.GetGuid(), s.m_date.GetStatus() == COleDateTime::valid);
    });
    // Transcript 1 is named by rows 1 and 2 and comes once, with the lower index. Jones has no
    // valid date, so m_date needs its status checked before use.
    EXPECT_EQ(rows, (std::vector<D>{{1, 1, "Smith & Co <depo>", "tg1", true}, {2, 4, "Jones", "tg2", false}}));
    // With no types and no group the GUID joins the join condition: the
    // run's rows still come, every type whose id names a transcript.
    CReportResultSetDetailsByType untyped(&Db(), "a0000000-0000-0000-0000-000000000001", {}, bndSchema::kTranscript, false);
    using U = std::pair<int, int>;
    // Grouping is by item and type, so rows 1 and 2 fold into {1, 12} and five rows give four
    // pairs. The type 14 rows come too, because their ids 1 and 2 are also transcript ids.
    EXPECT_EQ(Rows(untyped, [](auto& s) { return U(s.m_nItemID, s.m_nItemType); }),
              (std::vector<U>{{1, 12}, {1, 14}, {2, 12}, {2, 14}}));
    CReportResultSetDetailsByType documents(&Db(), "a0000000-0000-0000-0000-000000000001", {14, 13}, bndSchema::kDocument, false);
    using I = std::pair<int, bool>;
    EXPECT_EQ(Rows(documents, [](auto& s) { return I(s.m_nItemID, s.m_bIsImage); }),
              (std::vector<I>{{1, true}, {2, false}}));
    CReportResultSetDetailsByType unsupported(&Db(), "a0000000-0000-0000-0000-000000000001", {}, bndSchema::kIssue, false);
    // A table without details makes Open fail, which differs from opening and finding no rows.
    EXPECT_FALSE(unsupported.Open());
}

TEST_F(ResultSetTest, AnnotationDetailsNameTheContentEachAnnotationLiesIn) {
    CReportResultSetDetailsByType set(&Db(), "a0000000-0000-0000-0000-000000000003", {8}, bndSchema::kAnnotation, true);
    using A = std::tuple<int, int, int, int, std::string>;
    // Annotation 3 comes twice, since its two hits have conflate indexes 2 and 4. Content id 1
    // alone is ambiguous: with data type 0 it is the transcript, with 12 the document Exhibit A.
    // These content data types are not the item types, where 12 goes with transcripts.
    EXPECT_EQ(Rows(set, [](auto& s) { return A(s.m_nItemID, s.m_nConflateNdx, s.m_nContentId, s.m_nContentDataType,
                                               s.GetName()); }),
              (std::vector<A>{{1, 1, 1, 0, "Smith & Co <depo>"},
                              {3, 2, 1, 0, "Smith & Co <depo>"},
                              {2, 3, 1, 12, "Exhibit A"},
                              {3, 4, 1, 0, "Smith & Co <depo>"}}));

    CReportResultSetAnnotationByDocument byDocument(&Db(), "a0000000-0000-0000-0000-000000000003", 0, 0, {3, 1});
    using B = std::tuple<int, int, int, int>;
    // The rows come in index order and not in the order of the id list {3, 1}. Annotation 2 isn't
    // in the list, so index 3 is skipped.
    EXPECT_EQ(Rows(byDocument, [](auto& s) { return B(s.m_nAnnotationId, s.m_nIndex, s.m_nLocation1,
                                                      s.m_nConflateNdx); }),
              (std::vector<B>{{1, 1, 0, 1}, {3, 2, 7, 2}, {3, 4, 256, 4}}));
    CReportResultSetAnnotationByDocument none(&Db(), "a0000000-0000-0000-0000-000000000003", 0, 0, {});
    // An empty id list makes Open fail; it doesn't mean all annotations.
    EXPECT_FALSE(none.Open());
}

TEST_F(ResultSetTest, ItemRowsCarryTheirAnnotationAndItsPrimaryIssue) {
    CReportResultSetItemsByType set(&Db(), "a0000000-0000-0000-0000-000000000001", 12, 1, false, true);
    using I = std::tuple<int, bool, bool, int, int, bool, int>;
    // Rows 1 and 2 are the type 12 rows of item 1; row 4 has the same type but item 2 and stays
    // out.
    EXPECT_EQ(Rows(set, [](auto& s) { return I(s.Row().nReportItemIndex, s.m_bIsRealtime, s.m_bIssueColorNull,
                                               s.m_nIssueColor, s.m_nPrimaryIssue, s.m_bIsQuickMark,
                                               s.m_nDisplayLocation); }),
              (std::vector<I>{{1, true, false, 255, 1, false, 328448}, {2, true, false, 65280, 2, false, 328704}}));
    CReportResultSetItemsByType conflated(&Db(), "a0000000-0000-0000-0000-000000000001", 12, 1, true, true, bndSchema::kQVReportResultItems, 1);
    // Row 2 drops out here: it has neither the conflate flag nor group index 1.
    EXPECT_EQ(Rows(conflated, [](auto& s) { return s.Row().nReportItemIndex; }), std::vector<int>{1});

    CReportResultSetItemsByType annotations(&Db(), "a0000000-0000-0000-0000-000000000003", 8, 2, false, false);
    using A = std::tuple<bool, int, std::string, std::string>;
    // An annotation without an issue has a null colour and -1 as its primary issue, so the flag
    // must be read before the colour.
    EXPECT_EQ(Rows(annotations, [](auto& s) { return A(s.m_bIssueColorNull, s.m_nPrimaryIssue, s.m_strAttachment,
                                                       s.m_strComments); }),
              (std::vector<A>{{true, -1, "C:\\a&b.doc", "See page"}}));

    CReportResultSetItemWithAnnotation withAnnotation(&Db(), "a0000000-0000-0000-0000-000000000003", 3, false);
    using W = std::tuple<int, std::string, std::string, bool>;
    EXPECT_EQ(Rows(withAnnotation, [](auto& s) { return W(s.m_nContentDataType, s.GetContentGuid(),
                                                          s.GetContentTitle(), s.m_bIsQuickMark); }),
              (std::vector<W>{{12, "dg1", "Exhibit A", true}}));
    // Rows has already walked past the last row, so the set has to keep that row's fields after
    // its end.
    EXPECT_EQ(withAnnotation.GetNoteText(), "See page");
}

TEST_F(ResultSetTest, FilteredSetsPickTheirRows) {
    // Taking the base class by reference lets one lambda read all the filtered sets below, which
    // derive from it.
    auto indexes = [&](CReportResultSetBaseQuerySet& set) {
        return Rows(set, [](auto& s) { return s.Row().nReportItemIndex; });
    };
    CReportResultSetConflated group(&Db(), "a0000000-0000-0000-0000-000000000001", 1, true);
    EXPECT_EQ(indexes(group), (std::vector<int>{1, 2}));
    // The flag decides what the number means. With true, 1 is a conflate index and gives rows 1
    // and 2. With false, 4 is a row's own index; as a conflate index it would have given row 5.
    CReportResultSetConflated single(&Db(), "a0000000-0000-0000-0000-000000000001", 4, false);
    EXPECT_EQ(indexes(single), std::vector<int>{4});
    CReportResultSetAnnotReportById annot(&Db(), "a0000000-0000-0000-0000-000000000001", 12, 3, 1);
    EXPECT_EQ(indexes(annot), std::vector<int>{2});
    // Annotation 3 has two hits in this run, at locations 7 and 256; the location picks the
    // second, row 4.
    CReportResultSetSearchReportById search(&Db(), "a0000000-0000-0000-0000-000000000003", 8, 3, 256);
    EXPECT_EQ(indexes(search), std::vector<int>{4});

    // The run names summaries 9 and 10 of transcript 2, but only 9 exists. Row 10 must still come,
    // with an empty subject, so a missing summary doesn't drop a row from the report.
    Sqlite("INSERT INTO TranscriptSummary VALUES (9, 2, 'Cross & redirect', '', 0, 0, 0, 0, 7);"
           "INSERT INTO QVReportResultItems VALUES (1, 'a0000000-0000-0000-0000-000000000007', 24, 2, 9, 0, 0, 0, 0, 0, 1, 1, NULL),"
           " (2, 'a0000000-0000-0000-0000-000000000007', 24, 2, 10, 0, 0, 0, 0, 0, 1, 2, NULL);");
    CReportResultsTxSummaries summaries(&Db(), "a0000000-0000-0000-0000-000000000007", 2);
    using S = std::pair<int, std::string>;
    EXPECT_EQ(Rows(summaries, [](auto& s) { return S(s.Row().nSubItemID, s.GetSubject()); }),
              (std::vector<S>{{9, "Cross & redirect"}, {10, ""}}));
}
