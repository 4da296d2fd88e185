// The search report's result set over a case made by the case creator: rows
// written into the report table and read back with sqlite3, the bulk file
// read with python3's struct module, navigation in the database mode.
#include "caselib/reports/searchresultsetfromdb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The byte values all differ, so a GUID group written in the wrong byte order shows up in the bulk
// file test.
const std::string kResultSetGuid = "1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809";

// Short names for the row fields: sub goes into score and comes back as SubItemID, l1 and l2 are
// the two positions, l3 and l4 the context bounds. The last two default to 0 for rows where they
// don't matter.
SResultSetRow ResultRow(uint16_t kind, uint32_t item, uint32_t sub, uint16_t page, uint32_t l1, uint32_t l2,
                  uint32_t l3 = 0, uint32_t l4 = 0) {
    SResultSetRow r;
    r.docType = kind;
    r.localId = item;
    r.score = sub;
    r.page = page;
    r.position = l1;
    r.position2 = l2;
    r.contextStart = l3;
    r.contextEnd = l4;
    return r;
}

// Keeps a copy of every bulk file and can refuse a batch; inserts through
// the engine form unless told to only count.
class CapturingSet : public CSearchResultSetFromDB {
public:
    using CSearchResultSetFromDB::CSearchResultSetFromDB;
    int calls = 0;
    // Counted from 1, like calls after its increment, so -1 matches no call and nothing is
    // refused.
    int refuseAt = -1;
    // When false, the engine is left out but the batch still counts as accepted, so the set
    // carries on as after a real insert.
    bool insert = true;
    std::vector<std::string> files;
    std::vector<std::string> paths;

protected:
    // Called by WriteToDatabase once for each batch. The file is copied before anything else
    // happens, because it is gone after a successful write and a later batch reuses the same path.
    bool RunBulkInsert(const std::string& table, const std::string& path) override {
        ++calls;
        paths.push_back(path);
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The refused batch has already been counted and copied, but it never reaches the engine,
        // so none of its rows are in the table.
        if (calls == refuseAt)
            return false;
        return !insert || CSearchResultSetFromDB::RunBulkInsert(table, path);
    }
};

class ResultSetFromDBTest : public reptest::ReportCaseTest {
protected:
    // The base setup comes first, then the report rows are put in through sqlite3, and only then
    // is the database opened for the test.
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)"));
        Open();
    }
    // Prints one line a row with columns split by '|'. The GUID condition keeps rows of other
    // result sets out, and the last column is 1 when GroupIndex is NULL.
    std::string Rows() {
        return Sqlite("SELECT ReportItemIndex, ItemType, ItemID, SubItemID, Location1, Location2, Location3, "
                      "Location4, Page, ConflateFlag, ConflateNdx, GroupIndex IS NULL FROM QVReportResultItems "
                      "WHERE ReportGUID = '" + kResultSetGuid + "' ORDER BY ReportItemIndex;");
    }
    std::string BulkPath() { return Db().GetProjectFolder() + "/bulkInsert.dat"; }
};

}  // namespace

// The main road: repeats skipped (ReportItemIndex keeps the gaps), kind 11
// stored as 1, packed pages for document hits, one conflate flag per group.
TEST_F(ResultSetFromDBTest, WritesTheRowsOfAConflatedSetAndReadsThemBack) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, true, true);
    // The vector is a temporary that is gone after this statement, so the later write cannot go
    // back to the caller's array. Rows 0 and 1 differ only in the context bounds, which do not
    // count when repeats are looked for.
    ASSERT_TRUE(set.AppendRows(std::vector<SResultSetRow>{
                                   ResultRow(12, 1, 0, 0, 0x00050100, 0x000501FF),
                                   ResultRow(12, 1, 0, 0, 0x00050100, 0x000501FF, 9, 9),  // differs in 3 and 4 only
                                   ResultRow(11, 2, 0, 0, 0x00010200, 0x000102FF),
                                   ResultRow(2, 1, 0, 3, 100, 110, 0x00140010, 0x00300040),
                                   ResultRow(5, 2, 0, 7, 40, 50)}
                                   .data(),
                               5));
    // Each pair is a first row and a row count, over the rows as appended, repeats included: rows
    // 0 and 1, row 2, rows 3 and 4.
    ASSERT_TRUE(set.AppendGroups({{0, 2}, {2, 1}, {3, 2}}));
    ASSERT_TRUE(set.WriteToDatabase());
    EXPECT_FALSE(set.IsInMemory());
    EXPECT_EQ(set.calls, 1);
    EXPECT_FALSE(std::filesystem::exists(BulkPath()));

    // Row 1 is skipped, so the indexes go 0, 2, 3, 4. 0x00050100 reads as 327936. Page 3 of the
    // kind 2 row is packed as 3 * 65536 + 65535 = 262143, while the kind 5 row keeps its plain 7.
    // The flag is 1 on the first row of a group, and row 4 shares group number 2 with row 3 but
    // has flag 0.
    EXPECT_EQ(Rows(), "0|12|1|0|327936|328191|0|0|0|1|0|1\n"
                      "2|1|2|0|66048|66303|0|0|0|1|1|1\n"
                      "3|2|1|0|100|110|1310736|3145792|262143|1|2|1\n"
                      "4|5|2|0|40|50|0|0|7|0|2|1\n");

    // Three conflate sets; the rows of each by FirstInSet and NextInSet.
    ASSERT_EQ(set.Count(), 3u);
    const SResultSetRowEx* r = set.First();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->docType, 12);
    EXPECT_EQ(r->page, 0);
    EXPECT_EQ(r->bGroupIndexNull, 1);
    // Group 0 was given two rows, but the repeat was dropped, so nothing follows the first.
    EXPECT_EQ(set.NextInSet(), nullptr);
    r = set.Next();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->docType, 1);
    EXPECT_EQ(r->page, 65535);  // a kind without a page of its own
    r = set.Goto(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->docType, 2);
    EXPECT_EQ(r->page, 3);  // the packed point's page
    r = set.NextInSet();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->docType, 5);
    EXPECT_EQ(r->page, 7);
    EXPECT_EQ(set.NextInSet(), nullptr);
    EXPECT_EQ(set.Next(), nullptr);
    // The failed Next and the earlier NextInSet do not shift the starting point: one step back
    // from set 2 gives set 1, the row stored as kind 1.
    r = set.Previous();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->docType, 1);

    // A set made for the stored GUID starts in the database mode.
    CSearchResultSetFromDB again(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, false);
    EXPECT_FALSE(again.IsInMemory());
    EXPECT_EQ(again.Count(), 4u);
    // Goto counts positions, not ReportItemIndex: position 3 is the fourth row, whose stored index
    // is 4 because of the gap.
    ASSERT_NE(again.Goto(3), nullptr);
    EXPECT_EQ(again.Current()->docType, 5);
    EXPECT_EQ(again.Previous()->docType, 2);
    // Rows can be replaced only while the set is in memory; here it is refused although row 0
    // exists.
    EXPECT_FALSE(again.SetRow(0, ResultRow(1, 1, 1, 1, 1, 1)));
}

// A group whose first row is a repeat still starts at its next row.
TEST_F(ResultSetFromDBTest, AGroupStartingWithARepeatKeepsItsStart) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, true, true);
    ASSERT_TRUE(set.AppendRows(std::vector<SResultSetRow>{ResultRow(12, 1, 0, 0, 10, 20), ResultRow(12, 1, 0, 0, 10, 20),
                                                          ResultRow(12, 1, 0, 0, 30, 40), ResultRow(12, 1, 0, 0, 50, 60)}
                                   .data(),
                               4));
    // The second group covers rows 1 and 2. Row 1 repeats row 0 and is skipped, so row 2 has to
    // take over the flag, with group number 1.
    ASSERT_TRUE(set.AppendGroups({{0, 1}, {1, 2}, {3, 1}}));
    ASSERT_TRUE(set.WriteToDatabase());
    EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ConflateFlag, ConflateNdx FROM QVReportResultItems WHERE ReportGUID = '" +
                     kResultSetGuid + "' ORDER BY ReportItemIndex;"),
              "0|1|0\n2|1|1\n3|1|2\n");
    EXPECT_EQ(set.Count(), 3u);

    // A conflated set without groups: one group a row.
    Sqlite("DELETE FROM QVReportResultItems;");
    // The table was emptied first because this set writes under the same GUID and numbers its rows
    // from 0 again.
    CapturingSet plain(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, true, true);
    ASSERT_TRUE(plain.AppendRows(std::vector<SResultSetRow>{ResultRow(12, 1, 0, 0, 10, 20), ResultRow(12, 1, 0, 0, 30, 40)}.data(), 2));
    ASSERT_TRUE(plain.WriteToDatabase());
    // No GUID condition is needed here, since the delete above cleared the rows of every set.
    EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ConflateFlag, ConflateNdx FROM QVReportResultItems;"), "0|1|0\n1|1|1\n");
    EXPECT_EQ(plain.Count(), 2u);
}

// The native file as the server reads it: 62 bytes a row, the GUID's first
// three groups as little-endian numbers.
TEST_F(ResultSetFromDBTest, TheBulkFileHoldsNativeRecords) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
    // Each field gets a value of its own, so swapped fields would show; 0x01020304 reads back as
    // 16909060 only if the bytes are in little-endian order.
    ASSERT_TRUE(set.Append(ResultRow(7, 0x01020304, 5, 2, 11, 12, 13, 14)));
    ASSERT_TRUE(set.WriteToDatabase());
    ASSERT_EQ(set.files.size(), 1u);
    // The '<' formats read little-endian without padding. The record is a 4-byte index, a length
    // byte of 16, the 16 GUID bytes, ten 4-byte numbers from offset 21 and one last byte: 4 + 1 +
    // 16 + 40 + 1 = 62. The last two GUID groups are taken as plain bytes in text order.
    const std::string script =
        "import struct,sys\n"
        "d=sys.stdin.buffer.read()\n"
        "assert len(d)==62\n"
        "i,n=struct.unpack_from('<IB',d,0)\n"
        "g1,g2,g3=struct.unpack_from('<IHH',d,5)\n"
        "tail=d[13:21].hex()\n"
        "t,item,sub,l1,l2,l3,l4,page,flag,ndx=struct.unpack_from('<10I',d,21)\n"
        "print(i,n,'%08x-%04x-%04x-%s-%s'%(g1,g2,g3,tail[:4],tail[4:]),t,item,sub,l1,l2,l3,l4,hex(page),flag,ndx,d[61])\n";
    auto out = qvtest::RunToolText({"python3", "-c", script},
                                   qvtest::Bytes(set.files[0].begin(), set.files[0].end()));
    ASSERT_TRUE(out.has_value());
    // Page 2 of a kind 7 row is packed too: 2 * 65536 + 65535 = 0x2ffff.
    EXPECT_EQ(*out, "0 16 " + kResultSetGuid + " 7 16909060 5 11 12 13 14 0x2ffff 1 0 255\n");
}

// Exactly 10000 rows: one batch inside the loop and none after; 10001: two.
TEST_F(ResultSetFromDBTest, BatchesOfTenThousandRows) {
    for (uint32_t rows : {10000u, 10001u}) {
        SCOPED_TRACE(rows);
        CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
        // Only the batches and file sizes matter, so the rows stay out of the table and both
        // passes can use the same GUID.
        set.insert = false;
        std::vector<SResultSetRow> all;
        // The positions must differ from row to row, or the rows would be skipped as repeats and
        // the batch would not fill.
        for (uint32_t i = 0; i < rows; ++i)
            all.push_back(ResultRow(12, 1, 0, 0, i, i));
        ASSERT_TRUE(set.AppendRows(all.data(), all.size()));
        ASSERT_TRUE(set.WriteToDatabase());
        // This has to stop the test on a mismatch, because the files are indexed right after it.
        ASSERT_EQ(set.calls, rows == 10000 ? 1 : 2);
        EXPECT_EQ(set.files[0].size(), 10000 * kNativeResultRecordSize);
        if (rows == 10001) {
            // The second file holds just the one row left over: each batch starts the file anew
            // instead of adding to it.
            EXPECT_EQ(set.files[1].size(), kNativeResultRecordSize);
        }
    }
}

TEST_F(ResultSetFromDBTest, AnEmptySetWritesNothing) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
    ASSERT_TRUE(set.WriteToDatabase());
    EXPECT_EQ(set.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(BulkPath()));
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.First(), nullptr);
}

// A refused batch answers false; the batches before stay, and so does the
// bulk file.
TEST_F(ResultSetFromDBTest, ARefusedBatchFailsAndLeavesTheFile) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
    // 10005 rows make a batch of 10000, which goes in, and one of 5, which is refused.
    set.refuseAt = 2;
    std::vector<SResultSetRow> all;
    for (uint32_t i = 0; i < 10005; ++i)
        all.push_back(ResultRow(12, 1, 0, 0, i, i));
    ASSERT_TRUE(set.AppendRows(all.data(), all.size()));
    EXPECT_FALSE(set.WriteToDatabase());
    // The set leaves the in-memory mode only after the whole write succeeds, so a partly stored
    // report still counts as unwritten.
    EXPECT_TRUE(set.IsInMemory());
    EXPECT_TRUE(std::filesystem::exists(BulkPath()));
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + kResultSetGuid + "';"), "10000\n");
}

// A bulk file that cannot be written fails the report; nothing reaches the
// table.
TEST_F(ResultSetFromDBTest, AFailedBulkFileWriteFailsTheReport) {
    CapturingSet set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
    ASSERT_TRUE(set.AppendRows(std::vector<SResultSetRow>{ResultRow(12, 1, 0, 0, 1, 2), ResultRow(12, 2, 0, 0, 1, 2),
                                                          ResultRow(12, 3, 0, 0, 1, 2)}
                                   .data(),
                               3));
    {
        // The fault holds only inside this block, so the write after it meets a working disk.
        platform::fs::FaultyFileSystem fs;
        // The first write to the file succeeds and the second reports a full disk, so the error
        // comes when the file is already begun.
        fs.FailNth(platform::fs::Op::Write, 2, ENOSPC, "bulkInsert.dat");
        EXPECT_FALSE(set.WriteToDatabase());
    }
    // The half-written file must never be handed to the insert.
    EXPECT_EQ(set.calls, 0);
    EXPECT_TRUE(set.IsInMemory());
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + kResultSetGuid + "';"), "0\n");
    // Once the disk takes it, the same set goes in.
    EXPECT_TRUE(set.WriteToDatabase());
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + kResultSetGuid + "';"), "3\n");
}

// Annotation rows by the content they lie in: annotations 1 and 3 are on a
// transcript, 2 and 4 on documents; the mask 0 keeps them all.
TEST_F(ResultSetFromDBTest, TheContentFilterDropsAnnotationsOfOtherContent) {
    struct Case {
        uint32_t mask;
        // Lines of ReportItemIndex and ItemID. Dropped rows leave gaps in the index just as
        // repeats do: with the documents mask, annotations 2 and 4 keep indexes 0 and 3.
        const char* kept;
    };
    for (const Case& c : {Case{ReportContentFilter::kDocuments, "0|2\n3|4\n"},
                          Case{ReportContentFilter::kTranscripts | ReportContentFilter::kResearch, "1|1\n2|3\n"},
                          Case{0, "0|2\n1|1\n2|3\n3|4\n"}}) {
        SCOPED_TRACE(c.mask);
        // The passes share one GUID, so rows of the pass before would mix into the result.
        Sqlite("DELETE FROM QVReportResultItems WHERE ReportGUID = '" + kResultSetGuid + "';");
        CapturingSet set(&Db(), kResultSetGuid, c.mask, false, true);
        // Annotation 2 comes before 1, so the expected lines show that the index follows the order
        // of appending and not the item number.
        ASSERT_TRUE(set.AppendRows(std::vector<SResultSetRow>{ResultRow(8, 2, 0, 0, 0, 0), ResultRow(8, 1, 0, 0, 0, 0),
                                                              ResultRow(8, 3, 0, 0, 0, 0), ResultRow(8, 4, 0, 0, 0, 0)}
                                       .data(),
                                   4));
        ASSERT_TRUE(set.WriteToDatabase());
        EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ItemID FROM QVReportResultItems WHERE ReportGUID = '" + kResultSetGuid +
                         "' ORDER BY ReportItemIndex;"),
                  c.kept);
    }
}

TEST_F(ResultSetFromDBTest, InMemoryRowsCanBeRewritten) {
    CSearchResultSetFromDB set(&Db(), kResultSetGuid, ReportContentFilter::kNoContentFilter, false, true);
    ASSERT_TRUE(set.Append(ResultRow(12, 1, 0, 0, 1, 2)));
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_TRUE(set.SetRow(0, ResultRow(12, 9, 0, 0, 1, 2)));
    // With one row, index 1 is already past the end; SetRow replaces rows and does not append.
    EXPECT_FALSE(set.SetRow(1, ResultRow(12, 9, 0, 0, 1, 2)));
    const SResultSetRowEx* r = set.First();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->localId, 9u);
    // A row still in memory has -1 here, having no group index.
    EXPECT_EQ(r->nGroupIndex, -1);
    EXPECT_EQ(set.Next(), nullptr);
}

// A move the database refuses raises the set's exception.
TEST_F(ResultSetFromDBTest, ARefusedMoveRaises) {
    // The test writes no rows itself; the five under this GUID come from the fixture's setup.
    CSearchResultSetFromDB set(&Db(), "a0000000-0000-0000-0000-000000000001", ReportContentFilter::kNoContentFilter,
                               false, false);
    ASSERT_EQ(set.Count(), 5u);
    ASSERT_NE(set.Goto(4), nullptr);
    EXPECT_EQ(set.Next(), nullptr);  // onto the end
    try {
        set.Next();  // past it
        // Reached only if the move does not throw; without it the test would pass silently.
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer, so nothing frees it by itself; it is handed over
        // before any check is made.
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorDatabase);
        EXPECT_NE(e->GetError().find("Failed to MoveNext in CSearchResultSetFromDB"), std::string::npos);
    }
}

TEST(ResultSetFromDBText, ServerPathsAndStatements) {
    // Stands in for the system's drive lookup: N: is a network drive, Q: fails with error 2, and
    // other drives such as C: come back with no remote name.
    auto resolver = [](const std::string& drive) {
        CSearchResultSetFromDB::SDriveName name;
        if (drive == "N:")
            name.strRemote = "\\\\server\\share";
        else if (drive == "Q:") {
            name.bFound = false;
            name.nError = 2;
        }
        return name;
    };
    // Only the drive part is replaced by the share; the rest of the path stays. The local drive,
    // the failed lookup and the path without a drive letter below all come back unchanged.
    EXPECT_EQ(CSearchResultSetFromDB::ServerPathOfBulkFile("N:\\cases\\a.dir\\bulkInsert.dat", resolver),
              "\\\\server\\share\\cases\\a.dir\\bulkInsert.dat");
    EXPECT_EQ(CSearchResultSetFromDB::ServerPathOfBulkFile("C:\\a.dir\\bulkInsert.dat", resolver),
              "C:\\a.dir\\bulkInsert.dat");
    EXPECT_EQ(CSearchResultSetFromDB::ServerPathOfBulkFile("Q:\\a.dir\\bulkInsert.dat", resolver),
              "Q:\\a.dir\\bulkInsert.dat");
    EXPECT_EQ(CSearchResultSetFromDB::ServerPathOfBulkFile("/cases/a.dir/bulkInsert.dat", resolver),
              "/cases/a.dir/bulkInsert.dat");
    // The apostrophe in the path is doubled, since a single one would end the SQL string early.
    EXPECT_EQ(CSearchResultSetFromDB::BulkInsertStatement("QVReportResultItems", "C:\\O'Brien\\bulkInsert.dat"),
              "BULK INSERT [QVReportResultItems] FROM 'C:\\O''Brien\\bulkInsert.dat' WITH (DATAFILETYPE = 'native')");
}

TEST(ResultSetFromDBText, ContentTypeNames) {
    EXPECT_EQ(ContentTypeName(1), "Transcript");
    EXPECT_EQ(ContentTypeName(2), "Document");
    EXPECT_EQ(ContentTypeName(6), "Pleading");
    EXPECT_EQ(ContentTypeName(7), "Research");
    EXPECT_EQ(ContentTypeName(8), "Annotation");
    // A kind without a name of its own falls back to "data" rather than an empty text.
    EXPECT_EQ(ContentTypeName(31), "data");
}
