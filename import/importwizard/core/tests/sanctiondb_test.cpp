// Reading Sanction transcript databases: the schema's names, the three
// query sets over files the sqlite3 tool filled (their rows compared with
// what sqlite3 -csv reads), NULLs, empty tables, moves and sort orders,
// the Info date, and a Jet file of another schema.
#include "import/importwizard/core/sanctiondb.h"

#include "import/importwizard/core/tests/sanctionfixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace sanctiontest;

class SanctionDbTest : public ::testing::Test {
protected:
    std::string Db(const char* name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"sanctiondb-"};
};

std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Empty names for slots a table does not use and for indices outside the
// counts; the provider before and after the parameters exist.
TEST_F(SanctionDbTest, SchemaNames) {
    CSanctionDB db;
    EXPECT_EQ(db.GetProvider(), "Microsoft.Jet.OLEDB.3.5");
    struct Row {
        int table, field;
        const char* name;
    } rows[] = {
        {0, 0, "Index"}, {0, 9, "Complete"}, {0, 10, ""},  {1, 1, "Timecode"}, {1, 9, "Encrypted"},
        {1, 10, "Redact"}, {2, 5, "Offset"}, {2, 6, ""},   {1, 11, ""},        {3, 0, ""},
        {-1, 0, ""},      {0, -1, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.table) + "," + std::to_string(r.field));
        EXPECT_EQ(db.GetFieldName(r.table, r.field), r.name);
    }
    EXPECT_EQ(db.GetTableName(2), "MPEGS");
    EXPECT_EQ(db.GetTableAlias(1), "Mn");
    EXPECT_EQ(db.GetTableName(3), "");
    EXPECT_EQ(db.GetTableAlias(5), "");
    EXPECT_EQ(db.GetTableCount(), 3);
    EXPECT_EQ(db.GetFieldCount(), 11);

    ASSERT_TRUE(MakeDatabase(Db("empty.mdb"), ""));
    ASSERT_TRUE(db.Open(Db("empty.mdb").c_str()));
    EXPECT_EQ(db.GetProvider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_FALSE(db.Open(Db("missing.mdb").c_str()));
}

// Every row of the three tables as sqlite3 reads them, in Index order
// whatever order they were inserted in.
TEST_F(SanctionDbTest, RowsMatchTheSqliteTool) {
    std::string rows =
        "INSERT INTO Info VALUES (3, 'grp', 'Case 12-345, \"A\" v. B', 'Ann', 'O''Neil', '03/07/2010', 4, 9, 25, 1);\n"
        "INSERT INTO MPEGS VALUES (2, 'grp', 'tape2', 'C:\\video\\tape2.mpg', 30.25, 3730.0);\n"
        "INSERT INTO MPEGS VALUES (1, 'grp', 'tape1', 'tape1.mpg', 3730.0, 0.0);\n";
    for (int i = 40; i >= 1; --i)
        rows += MainRow(i * 3, i % 4 == 0 ? "NULL" : std::to_string(i * 1.5).c_str(), i % 10 == 0 ? "PG" : "LN",
                        4 + i / 10, i % 10, "line " + std::to_string(i) + ", with 'quotes'");
    ASSERT_TRUE(MakeDatabase(Db("rows.mdb"), rows));

    CSanctionDB db;
    ASSERT_TRUE(db.Open(Db("rows.mdb").c_str()));

    const auto main = Csv(Db("rows.mdb"), "SELECT \"Index\", printf('%.4f', ifnull(Timecode, 0)), Temp, PageNum, "
                                           "LineNum, hex(Text) FROM Main ORDER BY \"Index\"");
    ASSERT_TRUE(main);
    ASSERT_EQ(main->size(), 40u);
    CTranscriptDataQS lines(&db);
    ASSERT_TRUE(lines.EnsureOpen());
    EXPECT_EQ(lines.GetSize(), 40);
    ASSERT_TRUE(lines.MoveFirst());
    for (const auto& expected : *main) {
        SCOPED_TRACE(expected[0]);
        ASSERT_EQ(expected.size(), 6u);
        EXPECT_EQ(std::to_string(lines.Index), expected[0]);
        EXPECT_EQ(Fixed(lines.Timecode), expected[1]);
        EXPECT_EQ(lines.Temp, expected[2]);
        EXPECT_EQ(std::to_string(lines.PageNum), expected[3]);
        EXPECT_EQ(std::to_string(lines.LineNum), expected[4]);
        EXPECT_EQ(lines.Text, Unhex(expected[5]));
        lines.MoveNext();
    }
    EXPECT_FALSE(lines.MoveNext());
    EXPECT_EQ(lines.Index, 120);  // a failed move keeps the record
    EXPECT_TRUE(lines.Close());

    const auto mpegs = Csv(Db("rows.mdb"), "SELECT \"Index\", hex(MediaGroup), hex(ID), hex(FullPath), "
                                            "printf('%.4f', Duration), printf('%.4f', Offset) FROM MPEGS ORDER BY 1");
    ASSERT_TRUE(mpegs);
    CMpegDataQS videos(&db);
    ASSERT_TRUE(videos.EnsureOpen());
    ASSERT_TRUE(videos.MoveFirst());
    for (const auto& expected : *mpegs) {
        EXPECT_EQ(std::to_string(videos.Index), expected[0]);
        EXPECT_EQ(videos.MediaGroup, Unhex(expected[1]));
        EXPECT_EQ(videos.ID, Unhex(expected[2]));
        EXPECT_EQ(videos.FullPath, Unhex(expected[3]));
        EXPECT_EQ(Fixed(videos.Duration), expected[4]);
        EXPECT_EQ(Fixed(videos.Offset), expected[5]);
        videos.MoveNext();
    }
    EXPECT_EQ(videos.Index, 2);

    const auto info = Csv(Db("rows.mdb"), "SELECT \"Index\", hex(MediaGroup), hex(SourceCase), hex(FirstName), "
                                           "hex(LastName), hex(Date), StartPage, EndPage, LinesPerPage, Complete "
                                           "FROM Info");
    ASSERT_TRUE(info);
    ASSERT_EQ(info->size(), 1u);
    const auto& e = info->front();
    CMetaDataQS meta(&db);
    ASSERT_TRUE(meta.EnsureOpen());
    ASSERT_TRUE(meta.MoveFirst());
    EXPECT_EQ(std::to_string(meta.Index), e[0]);
    EXPECT_EQ(meta.MediaGroup, Unhex(e[1]));
    EXPECT_EQ(meta.SourceCase, Unhex(e[2]));
    EXPECT_EQ(meta.FirstName, Unhex(e[3]));
    EXPECT_EQ(meta.LastName, Unhex(e[4]));
    EXPECT_EQ(meta.Date, Unhex(e[5]));
    EXPECT_EQ(std::to_string(meta.StartPage), e[6]);
    EXPECT_EQ(std::to_string(meta.EndPage), e[7]);
    EXPECT_EQ(std::to_string(meta.LinesPerPage), e[8]);
    EXPECT_EQ(meta.Complete ? "1" : "0", e[9]);
}

// NULL columns read as 0, empty texts and false; a new set holds the same
// before its first move, and an empty table does not move; texts come out
// in Windows-1252.
TEST_F(SanctionDbTest, NullsEmptyTablesAndTexts) {
    ASSERT_TRUE(MakeDatabase(Db("nulls.mdb"),
                             "INSERT INTO Info (\"Index\") VALUES (1);\n"
                             "INSERT INTO MPEGS (\"Index\", ID) VALUES (1, 'caf\xC3\xA9');\n"
                             "INSERT INTO MPEGS (\"Index\", Duration, Offset) VALUES (2, 'long', 7);\n"));
    CSanctionDB db;
    ASSERT_TRUE(db.Open(Db("nulls.mdb").c_str()));

    CTranscriptDataQS lines(&db);
    EXPECT_EQ(lines.Index, 0);
    EXPECT_EQ(lines.Timecode, 0.0);
    EXPECT_TRUE(lines.Text.empty());
    ASSERT_TRUE(lines.EnsureOpen());
    EXPECT_FALSE(lines.MoveFirst());
    EXPECT_EQ(lines.PageNum, 0);

    CMetaDataQS meta(&db);
    ASSERT_TRUE(meta.EnsureOpen());
    ASSERT_TRUE(meta.MoveFirst());
    EXPECT_EQ(meta.Index, 1);
    EXPECT_EQ(meta.StartPage, 0);
    EXPECT_FALSE(meta.Complete);
    EXPECT_TRUE(meta.Date.empty());
    EXPECT_EQ(meta.GetDate().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(meta.GetDate().GetDate(), 0.0);

    CMpegDataQS videos(&db);
    ASSERT_TRUE(videos.EnsureOpen());
    ASSERT_TRUE(videos.MoveFirst());
    EXPECT_EQ(videos.Duration, 0.0);
    EXPECT_EQ(videos.Offset, 0.0);
    EXPECT_EQ(videos.ID, "caf\xE9");
    // A number column holding text reads as 0; an integer as its value.
    ASSERT_TRUE(videos.MoveNext());
    EXPECT_EQ(videos.Duration, 0.0);
    EXPECT_EQ(videos.Offset, 7.0);
}

// A table or column missing makes the set fail to open; an unconnected
// database as well.
TEST_F(SanctionDbTest, MissingTablesDoNotOpen) {
    ASSERT_TRUE(MakeDatabase(Db("partial.mdb"),
                             "CREATE TABLE Main (\"Index\" INTEGER, Timecode REAL, Text VARCHAR(255));\n"
                             "INSERT INTO Main VALUES (1, 2.0, 'x');\n",
                             false));
    CSanctionDB db;
    CTranscriptDataQS unconnected(&db);
    EXPECT_FALSE(unconnected.EnsureOpen());
    ASSERT_TRUE(db.Open(Db("partial.mdb").c_str()));
    CTranscriptDataQS lines(&db);
    EXPECT_FALSE(lines.EnsureOpen());
    CMetaDataQS meta(&db);
    EXPECT_FALSE(meta.EnsureOpen());
}

// Going to the current record other than 0 does not reload; record 0 does;
// a caller's sort order replaces Index order.
TEST_F(SanctionDbTest, GoToRecordAndSortOrder) {
    std::string rows;
    for (int i = 1; i <= 5; ++i)
        rows += MainRow(i, std::to_string(10 - i).c_str(), "LN", 1, i, "t" + std::to_string(i));
    ASSERT_TRUE(MakeDatabase(Db("sort.mdb"), rows));
    CSanctionDB db;
    ASSERT_TRUE(db.Open(Db("sort.mdb").c_str()));

    CTranscriptDataQS lines(&db);
    ASSERT_TRUE(lines.EnsureOpen());
    ASSERT_TRUE(lines.GoToRecord(2));
    EXPECT_EQ(lines.Index, 3);
    lines.Text = "touched";
    EXPECT_TRUE(lines.GoToRecord(2));
    EXPECT_EQ(lines.Text, "touched");
    ASSERT_TRUE(lines.GoToRecord(0));
    EXPECT_EQ(lines.Index, 1);
    lines.Text = "touched";
    ASSERT_TRUE(lines.GoToRecord(0));
    EXPECT_EQ(lines.Text, "t1");

    CSortInfo byTime(CSanctionDB::kMain, kMnTimecode, true);
    CTranscriptDataQS timed(&db, &byTime);
    ASSERT_TRUE(timed.EnsureOpen());
    std::vector<int> order;
    for (bool more = timed.MoveFirst(); more; more = timed.MoveNext())
        order.push_back(timed.Index);
    EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
}

// The date part of the Date text; texts that are no date are invalid, 0.
TEST_F(SanctionDbTest, InfoDate) {
    struct Row {
        const char* text;
        bool valid;
        int year, month, day;
    } rows[] = {
        {"03/07/2010", true, 2010, 3, 7},
        {"2010-03-07 14:30:00", true, 2010, 3, 7},
        {"March 7, 2010 2:30 PM", true, 2010, 3, 7},
        {"not a date", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    SetOleDateOrder(OleDateOrder::MonthDayYear);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        CSanctionMetaData meta;
        meta.Date = r.text;
        const COleDateTime date = meta.GetDate();
        ASSERT_EQ(date.GetStatus() == COleDateTime::valid, r.valid);
        if (!r.valid) {
            EXPECT_EQ(date.GetDate(), 0.0);
            continue;
        }
        EXPECT_EQ(date.GetYear(), r.year);
        EXPECT_EQ(date.GetMonth(), r.month);
        EXPECT_EQ(date.GetDay(), r.day);
        EXPECT_EQ(date.GetHour(), 0);
        EXPECT_EQ(date.GetMinute(), 0);
    }
    SetOleDateOrder(std::nullopt);
}

// A Jet file of another program opens, but holds no transcript table.
TEST_F(SanctionDbTest, JetFileOfAnotherSchema) {
    CSanctionDB db;
    ASSERT_TRUE(db.Open(QV_JET_TEST_DATA "/nwind.mdb"));
    CTranscriptDataQS lines(&db);
    EXPECT_FALSE(lines.EnsureOpen() && lines.MoveFirst());
}

}  // namespace
