// Case files a user was handed that would keep opening from ever ending: a
// case whose tables are views (over an endless recursive query), virtual
// tables or other objects in place of tables is refused at open. (A
// statement the file makes endless otherwise stops at the statement bound:
// casebound_test.cpp.)
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/tests/rawsqlite.h"

#include "platform/fs/fs.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "testsupport/within.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <string>

namespace hostilecase {

using rawsqlite::Exec;
using rawsqlite::kEndless;

// The case as a hostile file holds it: every table of the schema a view of
// the schema's columns over an endless recursive query, so that any read
// of any table, from the open's first count of CaseInfo on, never ends.
void WriteEndlessViewCase(const std::string& path) {
    std::string sql = "PRAGMA page_size = 4096; BEGIN;";
    for (int table = 0; table < bndSchema::kTableCount; ++table) {
        std::string columns;
        std::string values;
        for (int column = 0; column < bndSchema::GetColumnCount(table); ++column) {
            columns += (column ? ", \"" : "\"") + bndSchema::GetFieldName(table, column) + "\"";
            values += column ? ", n" : "n";
        }
        sql += "CREATE VIEW \"" + bndSchema::GetTableName(table) + "\" (" + columns + ") AS " + kEndless + " SELECT " +
               values + " FROM r;";
    }
    // Filler to the size of the case that was reported (about 60 KB).
    Exec(path, sql + "CREATE TABLE Filler (b BLOB); INSERT INTO Filler VALUES (randomblob(40000)); COMMIT;");
}

// How long a refused or bounded open may take at most: the refusal reads
// only the list of tables; a bounded statement takes well under this.
constexpr double kOpenSeconds = 120;

class HostileCaseTest : public ::testing::Test {
protected:
    void SetUp() override { m_path = m_dir.Path() + "/Hostile.mdf"; }
    void CopyTemplate() { ASSERT_EQ(platform::fs::ReplaceWithCopy(QV_CASE_TEMPLATE, m_path, {}), 0); }

    // OpenFile with the version check, under the bound of seconds.
    bool OpenFile(CBinderDB& db, double* seconds = nullptr) {
        bool opened = true;
        const double took = qvtest::RunWithin(kOpenSeconds, "CBinderDB::OpenFile of a hostile case",
                                              [&] { opened = db.OpenFile(m_path, true); });
        if (seconds)
            *seconds = took;
        return opened;
    }

    qvtest::TempDir m_dir{"qvhostile-"};
    std::string m_path;
};

// The reproducer of a case that hung the open for ever: refused at once, the
// reason in the log, nothing left connected.
TEST_F(HostileCaseTest, ACaseOfViewsOverAnEndlessQueryIsRefusedAtOpen) {
    WriteEndlessViewCase(m_path);
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    std::printf("the case of endless views has %lld bytes\n", static_cast<long long>(st.st_size));

    qvtest::LogWatch log;
    CBinderDB db;
    double seconds = 0;
    EXPECT_FALSE(OpenFile(db, &seconds));
    EXPECT_LT(seconds, 10.0) << "a refusal reads only the list of tables";
    EXPECT_EQ(db.GetConnected(), 0);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_NE(log.Text().find("The case file '" + m_path + "' was not opened: its table "), std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find(" is a view, not a table."), std::string::npos) << log.Text();
    (void)db.Close();  // nothing is open; the close only ends the object's state
}

// One table of a real case replaced by each kind of object that is not a
// plain table, under the name as SQLite matches it (case ignored): each is
// refused.
TEST_F(HostileCaseTest, EveryKindOfObjectInPlaceOfATableIsRefused) {
    struct Row {
        const char* name;
        const char* replace;  // the statements that put it in place
        const char* reported;
    };
    const Row rows[] = {
        {"endless view", "DROP TABLE Annotation; CREATE VIEW Annotation AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                         "SELECT n + 1 FROM r) SELECT n AS AnnotationId FROM r;",
         "its table Annotation is a view"},
        {"plain view, other case", "DROP TABLE CaseInfo; CREATE TABLE Info AS SELECT 1 AS CaseId, 17 AS Version, 0 AS "
                                   "Flags, '' AS GUID, 0 AS AutoTagColor, 6 AS MinorVersion; CREATE VIEW caseinfo AS "
                                   "SELECT * FROM Info;",
         "its table caseinfo is a view"},
        {"virtual table", "DROP TABLE KeyFact; CREATE VIRTUAL TABLE KeyFact USING fts5(Title, Description);",
         "its table KeyFact is a virtual"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CopyTemplate();
        Exec(m_path, row.replace);
        if (::testing::Test::HasFatalFailure())
            return;
        qvtest::LogWatch log;
        CBinderDB db;
        EXPECT_FALSE(OpenFile(db));
        EXPECT_EQ(db.GetConnected(), 0);
        EXPECT_NE(log.Text().find(row.reported), std::string::npos) << log.Text();
        (void)db.Close();  // nothing is open
    }
}

// The program opens a local case through its own connect: the same refusal.
TEST_F(HostileCaseTest, TheLocalCaseOpenRefusesItToo) {
    const std::string project = m_dir.Path() + "/Hostile.qvp";
    m_path = LocalCaseFileOf(project);
    WriteEndlessViewCase(m_path);
    CBinderDBConstruct construct;
    construct.projectPath = project;
    CLocalBinderDB db(construct);
    bool opened = true;
    qvtest::RunWithin(kOpenSeconds, "CLocalBinderDB::OpenCase of a hostile case",
                      [&] { opened = db.OpenCase("", "", "", ".\\HARLQUOVELLA", true, project, "Hostile"); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(db.GetConnected(), 0);
}

}  // namespace hostilecase
