// The transcript manager's database: its schema, the archive and
// transcript query sets on tables of that schema, and real Jet files read
// through the connection's mdbtools loader.
#include "util/db/parvexdb.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The Jet files made by other programs (testsupport/data/jet).
const std::string kJetData = QV_JET_TEST_DATA "/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database file with the manager's three tables, every named column of
// the schema in its kind's type (dw: integer, b: yes/no, the rest text).
class ParvexFile {
public:
    ParvexFile() : m_path(m_dir.Path() + "/archive.db") {
        CParvexDB db;
        EXPECT_TRUE(db.OpenGeneric(("Provider=SQLite;Data Source=" + m_path + ";Create=True").c_str()));
        const ado::Dialect& d = db.GetDialect();
        for (int t = 0; t < db.GetTableCount(); ++t) {
            std::string sql = "CREATE TABLE " + d.QuoteIdentifier(db.GetTableName(t)) + " (";
            bool first = true;
            for (int f = 0; f < db.GetFieldSlotCount(); ++f) {
                const std::string name = db.GetFieldName(t, f);
                if (name.empty())
                    continue;
                const char* type = name.rfind("dw", 0) == 0 || name.find("ItemID") != std::string::npos ||
                                           name == "Version"
                                       ? "INTEGER"
                                   : name[0] == 'b' ? "BIT"
                                                    : "VARCHAR(255)";
                sql += (first ? "" : ", ") + d.QuoteIdentifier(name) + " " + type;
                first = false;
            }
            EXPECT_TRUE(db.RunStatement(sql + ")"));
        }
        Run(db, "INSERT INTO ArchiveSD VALUES (1, 'Smith v Jones', 'C:\\Archives\\Smith', 3, '{A1}')");
        Run(db, "INSERT INTO ArchiveSD VALUES (2, 'Acme', 'C:\\Archives\\Acme', 1, '{A2}')");
        Run(db, "INSERT INTO ArchiveSD VALUES (3, 'Doe', 'C:\\Archives\\Doe', 2, '{A3}')");
        AddTranscript(db, 1, 10, "Zeta deposition", CDate::Pack(2004, 3, 5), true, false, "secret", "z.ptx");
        AddTranscript(db, 1, 11, "Alpha hearing", 0, false, true, "", "a.ptx");
        AddTranscript(db, 1, 12, "Mid trial", -5, false, false, "", "m.ptx");
        AddTranscript(db, 2, 20, "Other archive", CDate::Pack(1999, 12, 31), false, false, "", "o.ptx");
    }
    const std::string& Path() const { return m_path; }

private:
    static void Run(CParvexDB& db, const std::string& sql) { EXPECT_TRUE(db.RunStatement(sql)) << sql; }
    static void AddTranscript(CParvexDB& db, int archive, int id, const char* title, int32_t date, bool sealed,
                              bool draft, const char* password, const char* file) {
        std::ostringstream sql;
        sql << "INSERT INTO TranscriptSD (ArchiveItemID, TranscriptItemID, dwIcon, bSigned, bDraft, szTitle, dwDate, "
               "dwType, szPassword, dwCRC, GUID, szFileName) VALUES ("
            << archive << ", " << id << ", " << id % 3 << ", " << (sealed ? 1 : 0) << ", " << (draft ? 1 : 0)
            << ", '" << title << "', " << date << ", 2, '" << password << "', " << 4000000000u << ", '{T" << id
            << "}', '" << file << "')";
        Run(db, sql.str());
    }

    qvtest::TempDir m_dir{"qvparvex-"};
    std::string m_path;
};

std::vector<std::string> Titles(CTranscriptQS& set) {
    std::vector<std::string> titles;
    if (!set.MoveFirst())
        return titles;
    do
        titles.push_back(set.m_strTitle);
    while (set.MoveNext());
    return titles;
}

}  // namespace

TEST(ParvexSchema, NamesAndGaps) {
    CParvexDB db;
    EXPECT_EQ(db.GetTableName(0), "ArchiveSD");
    EXPECT_EQ(db.GetTableAlias(1), "Tx");
    EXPECT_EQ(db.GetTableAlias(2), "Ax");
    EXPECT_EQ(db.GetTableName(3), "");
    EXPECT_EQ(db.GetTableName(-1), "");
    EXPECT_EQ(db.GetFieldName(0, 4), "GUID");
    EXPECT_EQ(db.GetFieldName(0, 5), "");
    EXPECT_EQ(db.GetFieldName(1, 9), "bEncrypted");
    EXPECT_EQ(db.GetFieldName(1, 10), "");
    EXPECT_EQ(db.GetFieldName(1, 15), "szJobNumber");
    EXPECT_EQ(db.GetFieldName(1, 26), "");
    EXPECT_EQ(db.GetFieldName(1, 40), "dwReceviedDate");
    EXPECT_EQ(db.GetFieldName(1, 52), "szThemeVersion");
    EXPECT_EQ(db.GetFieldName(1, 53), "");
    EXPECT_EQ(db.GetFieldName(2, 4), "AttachmentUID");
    EXPECT_EQ(db.GetFieldName(3, 0), "");
    EXPECT_EQ(db.GetTableCount(), 3);
    EXPECT_EQ(db.GetFieldSlotCount(), 53);
}

TEST(ParvexSchema, DateText) {
    const struct {
        int32_t packed;
        const char* text;
    } cases[] = {
        {CDate::Pack(2004, 3, 5), "Mar 05, 2004"},
        {CDate::Pack(1999, 12, 31), "Dec 31, 1999"},
        {0, ""},
        {-1, ""},
        {CDate::Pack(2004, 13, 1), ""},  // no such month
        {CDate::Pack(2003, 2, 29), ""},  // no such day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        CImportTranscriptData row;
        row.m_nDate = c.packed;
        EXPECT_EQ(row.GetDateText(), c.text);
    }
    EXPECT_EQ(CImportTranscriptData(7).m_nDate, -1);
}

TEST(ParvexQuerySets, ArchivesSortedAndById) {
    ParvexFile file;
    CParvexDB db;
    ASSERT_TRUE(db.Open(file.Path().c_str()));

    CArchiveQS all(&db);
    ASSERT_TRUE(all.EnsureOpen()) << all.GetLastSQL();
    std::vector<std::string> names;
    ASSERT_TRUE(all.MoveFirst());
    do
        names.push_back(all.m_strShortName);
    while (all.MoveNext());
    EXPECT_EQ(names, (std::vector<std::string>{"Acme", "Doe", "Smith v Jones"}));

    CSortInfo byVersionDown(CParvexDB::kArchive, 3, false);
    CArchiveQS byVersion(&db, &byVersionDown);
    ASSERT_TRUE(byVersion.EnsureOpen());
    ASSERT_TRUE(byVersion.MoveFirst());
    EXPECT_EQ(byVersion.m_nVersion, 3);

    CArchiveQS one(&db, 3);
    ASSERT_TRUE(one.EnsureOpen());
    EXPECT_EQ(one.GetSize(), 1);
    ASSERT_TRUE(one.MoveFirst());
    EXPECT_EQ(one.m_nArchiveID, 3);
    EXPECT_EQ(one.m_strShortName, "Doe");
    EXPECT_EQ(one.m_strArchivePath, "C:\\Archives\\Doe");
    EXPECT_EQ(one.m_strGUID, "{A3}");
    EXPECT_EQ(one.m_nVersion, 2);
}

TEST(ParvexQuerySets, TranscriptsOfOneArchive) {
    ParvexFile file;
    CParvexDB db;
    ASSERT_TRUE(db.Open(file.Path().c_str()));

    CTranscriptQS set(&db, 1);
    ASSERT_TRUE(set.EnsureOpen()) << set.GetLastSQL();
    EXPECT_EQ(Titles(set), (std::vector<std::string>{"Alpha hearing", "Mid trial", "Zeta deposition"}));

    ASSERT_TRUE(set.MoveLast());
    EXPECT_EQ(set.m_nArchiveID, 1);
    EXPECT_EQ(set.m_nTranscriptID, 10);
    EXPECT_EQ(set.m_nIcon, 1);
    EXPECT_EQ(set.m_nType, 2);
    EXPECT_EQ(set.m_nCRC, static_cast<int32_t>(4000000000u));
    EXPECT_TRUE(set.m_bSigned);
    EXPECT_FALSE(set.m_bDraft);
    EXPECT_EQ(set.m_strPassword, "secret");
    EXPECT_EQ(set.m_strGUID, "{T10}");
    EXPECT_EQ(set.m_strFileName, "z.ptx");
    EXPECT_EQ(set.GetDateText(), "Mar 05, 2004");

    // Rows whose date is 0 or negative have no date text.
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_TRUE(set.m_bDraft);
    EXPECT_EQ(set.GetDateText(), "");
    ASSERT_TRUE(set.MoveNext());
    EXPECT_EQ(set.GetDateText(), "");

    CSortInfo byIdDown(CParvexDB::kTranscript, 1, false);
    CTranscriptQS sorted(&db, 1, &byIdDown);
    ASSERT_TRUE(sorted.EnsureOpen());
    EXPECT_EQ(Titles(sorted), (std::vector<std::string>{"Mid trial", "Alpha hearing", "Zeta deposition"}));

    CTranscriptQS one(&db, 2, 20);
    ASSERT_TRUE(one.EnsureOpen());
    EXPECT_EQ(Titles(one), std::vector<std::string>{"Other archive"});
    EXPECT_EQ(one.m_nArchiveID, 2);
    CTranscriptQS wrongArchive(&db, 1, 20);
    ASSERT_TRUE(wrongArchive.EnsureOpen());
    EXPECT_TRUE(wrongArchive.IsEmpty());

    EXPECT_TRUE(set.FindString(CParvexDB::kTranscript, 17, "Mid%", true));
    EXPECT_EQ(set.m_nTranscriptID, 12);
    EXPECT_TRUE(set.FindNum(CParvexDB::kTranscript, 1, 10));
    EXPECT_EQ(set.m_strTitle, "Zeta deposition");
}

// GoToRecord(0) always goes to the base (and so loads the record), even when
// the index is already 0; another index that is current answers at once.
TEST(ParvexQuerySets, GoToRecordZeroAlwaysLoads) {
    ParvexFile file;
    CParvexDB db;
    ASSERT_TRUE(db.Open(file.Path().c_str()));
    CTranscriptQS set(&db, 1);
    ASSERT_TRUE(set.EnsureOpen());
    ASSERT_TRUE(set.MoveFirst());
    set.m_strTitle = "scribbled";
    EXPECT_TRUE(set.GoToRecord(0));
    EXPECT_EQ(set.m_strTitle, "Alpha hearing");
    EXPECT_TRUE(set.GoToRecord(2));
    EXPECT_EQ(set.m_strTitle, "Zeta deposition");
    EXPECT_TRUE(set.GoToRecord(2));
    EXPECT_FALSE(set.GoToRecord(3));
    // After a plain move the index follows, so GoToRecord really moves.
    ASSERT_TRUE(set.MovePrevious());
    EXPECT_TRUE(set.GoToRecord(2));
    EXPECT_EQ(set.m_strTitle, "Zeta deposition");
}

TEST(ParvexQuerySets, UnopenedDatabaseListsNothing) {
    CParvexDB db;
    CArchiveQS archives(&db);
    EXPECT_FALSE(archives.EnsureOpen());
    CTranscriptQS transcripts(&db, 1);
    EXPECT_FALSE(transcripts.EnsureOpen());
    CParvexDB missing;
    EXPECT_FALSE(missing.Open("/nonexistent/folder/archive.mdb"));
}

// A real Jet file: the connection loads it read-only; the file itself is
// never written. It has none of the manager's tables, so the sets do not
// open.
TEST(ParvexJet, ForeignJetFileOpensButHasNoArchives) {
    qvtest::TempDir dir("qvparvex-");
    const std::string copy = dir.Path() + "/nwind.mdb";
    const std::string original = ReadFile(kJetData + "nwind.mdb");
    ASSERT_FALSE(original.empty());
    {
        std::ofstream out(copy, std::ios::binary);
        out << original;
    }
    CParvexDB db;
    ASSERT_TRUE(db.Open(copy.c_str()));
    CArchiveQS archives(&db);
    EXPECT_FALSE(archives.EnsureOpen());
    db.RunStatement("DELETE FROM Shippers");
    EXPECT_TRUE(db.Close());
    EXPECT_TRUE(ReadFile(copy) == original);
}

namespace {

// A query set over the Shippers table of a real Jet file.
class ShippersDB : public CSandorianDB {
public:
    std::string GetTableAlias(int table) override { return table == 0 ? "Sh" : ""; }
    std::string GetTableName(int table) override { return table == 0 ? "Shippers" : ""; }
    std::string GetFieldName(int table, int field) override {
        static const char* const names[] = {"ShipperID", "CompanyName", "Phone"};
        return table == 0 && field >= 0 && field < 3 ? names[field] : "";
    }
};

}  // namespace

// The loader's rows through a query set agree with mdb-export's.
TEST(ParvexJet, QuerySetOverJetTableMatchesMdbExport) {
    const std::string path = kJetData + "nwind.mdb";
    if (!qvtest::ToolAvailable("mdb-export"))
        GTEST_SKIP() << "mdb-export not installed";
    const auto exported = qvtest::RunToolText({"mdb-export", "-H", "-D", "%Y", path, "Shippers"});
    ASSERT_TRUE(exported.has_value());
    std::vector<std::string> expected;
    std::istringstream lines(*exported);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            expected.push_back(line);

    ShippersDB db;
    ASSERT_TRUE(db.OpenWithParams(path.c_str()));
    CSandorianQuerySet set(&db);
    for (int f = 0; f < 3; ++f)
        set.AddField(0, f);
    CSortInfo byId(0, 0, true);
    set.AddModifier(&byId);
    ASSERT_TRUE(set.Open()) << set.GetLastSQL();
    std::vector<std::string> rows;
    ASSERT_TRUE(set.MoveFirst());
    do
        rows.push_back(set.GetFieldString(0, 0) + ",\"" + set.GetFieldString(0, 1) + "\",\"" +
                       set.GetFieldString(0, 2) + "\"");
    while (set.MoveNext());
    EXPECT_EQ(rows, expected);

    CDataRestriction like(0, 1, std::string("%Express%"), true);
    CSandorianQuerySet one(&db);
    one.AddField(0, 0);
    one.AddModifier(&like);
    ASSERT_TRUE(one.Open());
    EXPECT_EQ(one.GetSize(), 1);
    EXPECT_EQ(one.GetFieldLong(0, 0), 1);
}
