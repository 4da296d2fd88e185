// The citation-status update report's rows, read back with sqlite3.
#include "caselib/reports/quillmarkreport.h"

#include "caselib/reports/reportengineex.h"
#include "caselib/reports/tests/reportfixture.h"

namespace {

// An open case with no result rows. Each test writes rows through the code under test and reads
// them back with sqlite3, apart from the connection that wrote them.
class QuillmarkRowsTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        Open();
    }
};

const std::string kQuillGuid = "0b0b0b0b-0000-0000-0000-00000000000c";

}  // namespace

TEST_F(QuillmarkRowsTest, OneRowOfKind21PerEvent) {
    // Each event gives its first number as ItemID. Location4 is 1 when the second and third
    // numbers differ and 0 when they are equal: 1 and 2 give 1, 3 and 3 give 0, 0 and 4 give 1.
    // The fourth number, 9, reaches no column, and ReportItemIndex is the event's place in the
    // list, from 0.
    const std::vector<SQuillmarkEventInfo> events = {{11, 1, 2, 9}, {12, 3, 3, 9}, {13, 0, 4, 9}};
    ASSERT_TRUE(WriteQuillmarkRows(&Db(), events, kQuillGuid));
    EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ItemType, ItemID, SubItemID, Location1, Location2, Location3, Location4, "
                     "Page, ConflateFlag, ConflateNdx, GroupIndex IS NULL FROM QVReportResultItems WHERE ReportGUID = '" +
                     kQuillGuid + "' ORDER BY ReportItemIndex;"),
              "0|21|11|0|0|0|0|1|0|0|0|1\n"
              "1|21|12|0|0|0|0|0|0|0|0|1\n"
              "2|21|13|0|0|0|0|1|0|0|0|1\n");
}

TEST_F(QuillmarkRowsTest, AnEmptyListWritesNothingAndAFailedInsertStops) {
    ASSERT_TRUE(WriteQuillmarkRows(&Db(), {}, kQuillGuid));
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems;"), "0\n");
    // A missing database is reported as a failure and not dereferenced.
    EXPECT_FALSE(WriteQuillmarkRows(nullptr, {{1, 0, 0, 0}}, kQuillGuid));
    // The case refuses the second row: the first stays, the third is not tried.
    Sqlite("CREATE TRIGGER refuse BEFORE INSERT ON QVReportResultItems WHEN NEW.ItemID = 2 "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The rows are not undone as a set, so a caller that gets false may find the first part of the
    // list in the table.
    EXPECT_FALSE(WriteQuillmarkRows(&Db(), {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}, kQuillGuid));
    EXPECT_EQ(Sqlite("SELECT ItemID FROM QVReportResultItems;"), "1\n");
}

TEST(QuillmarkStatement, TheLoggedTextOfARow) {
    EXPECT_EQ(QuillmarkInsertStatement("QVReportResultItems", 2, "g", {5, 1, 2, 0}),
              "INSERT INTO QVReportResultItems (ReportItemIndex, ReportGUID, ItemType, ItemID, SubItemID, Location1, "
              "Location2, Location3, Location4, Page, ConflateFlag, ConflateNdx, GroupIndex) "
              "VALUES(2,'g',21,5,0,0,0,0,1,0,0,0,NULL)");
}

// Through the engine: the report's earlier rows go, then one row per event.
TEST_F(QuillmarkRowsTest, TheEngineReplacesTheReportsRows) {
    // The old row has index 5 and another item type, so a new row cannot overwrite it by chance;
    // it must be deleted.
    Sqlite("INSERT INTO QVReportResultItems VALUES (5, '" + kQuillGuid + "', 12, 1, 0, 0, 0, 0, 0, 0, 1, 0, NULL);");
    CReportEngineEx engine(&Db(), kQuillGuid, m_dir.Path().c_str(), nullptr, nullptr, false);
    ASSERT_TRUE(engine.CreateQuillmarkUpdateReport({{31, 1, 1, 0}, {32, 1, 2, 0}}, kQuillGuid));
    EXPECT_EQ(engine.GetReportGuid(), kQuillGuid);
    EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ItemType, ItemID, Location4 FROM QVReportResultItems WHERE ReportGUID = '" +
                     kQuillGuid + "' ORDER BY ReportItemIndex;"),
              "0|21|31|0\n1|21|32|1\n");
    // An empty list still clears the report, so the two rows written just before are gone.
    ASSERT_TRUE(engine.CreateQuillmarkUpdateReport({}, kQuillGuid));
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems;"), "0\n");
}
