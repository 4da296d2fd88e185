// The repository database on SQLite: the schema table, a new repository's
// tables, keys and seed rows (read back with sqlite3), the minor version
// column, failing statements and the version check.
#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryschema.h"
#include "repotest.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "repository/firebird/sconnect.h"
#include "binderdb/versionupgrade.h"
#include "testsupport/tool.h"
#include "platform/ado/ado_testing.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace {

using namespace NGRepos;

using repotest::RepositoryFileTest;
using repotest::Sqlite;

TEST(RepositorySchemaTest, AnswersFromTheTableAndEmptyOutsideIt) {
    // Never opened: names, types and sizes come from the schema table and need no connection.
    CRepositoryDB db;
    EXPECT_EQ(db.GetTableName(repSchema::kCaseUser), "QVCASEUSER");
    EXPECT_EQ(db.GetTableAlias(repSchema::kQuarrelUserRole), "qr");
    EXPECT_EQ(db.GetFieldName(repSchema::kCase, repSchema::Case::C_CATALOG), "C_CATALOG");
    EXPECT_EQ(db.GetFieldType(repSchema::kWebSession, repSchema::WebSession::WS_SESSIONID), 10);
    EXPECT_EQ(db.GetFieldSize(repSchema::kUser, repSchema::User::U_PASSWORD), 80);
    // A column without a length answers 0, the same as a column outside the table below, so a size
    // of 0 alone does not tell the two apart.
    EXPECT_EQ(db.GetFieldSize(repSchema::kCase, repSchema::Case::C_ESTSTART), 0);
    EXPECT_EQ(repSchema::ColumnCount(repSchema::kCase), 18);
    // The 18 columns are numbered 0 to 17, so 18 is the first index past the end. kTableCount is
    // the same border for tables, and -1 tests the lower side.
    EXPECT_EQ(db.GetFieldName(repSchema::kCase, 18), "");
    EXPECT_EQ(db.GetFieldSize(repSchema::kCase, 18), 0);
    EXPECT_EQ(db.GetTableName(repSchema::kTableCount), "");
    EXPECT_EQ(db.GetFieldName(-1, 0), "");
}

TEST(RepositorySchemaTest, ForeignKeyNamesShortForTheFirstFifteen) {
    CRepositoryDB db;
    SDDBForeignKey::CForeignKeyMgr keys;
    repSchema::BuildRepositoryForeignKeyList(keys);
    // An ASSERT, because the checks below fetch keys by index up to 16.
    ASSERT_EQ(keys.GetCount(), 17u);
    CRepositoryForeignKeyFormatter f(&db);
    EXPECT_EQ(f.FormatName(keys.Get(0)), "FK_QVBUSINESSENTITYUSER_QVBUSINESSENTITY");
    // Index 14 is the last with the short form of child and parent table; from 15 on the name also
    // carries "_On_" and the column.
    EXPECT_EQ(f.FormatName(keys.Get(14)), "FK_QVUSERPREF_QVUSER");
    EXPECT_EQ(f.FormatName(keys.Get(15)), "FK_QVWEBSESSION_QVUSER_On_WS_USERID");
    EXPECT_EQ(f.FormatName(keys.Get(16)), "FK_QVWEBSESSIONREPORT_QVWEBSESSION_On_WSR_SESSIONID");
}

TEST_F(RepositoryFileTest, NewRepositoryHoldsTheSeedRows) {
    ASSERT_TRUE(qvtest::ToolOrSkip("sqlite3"));
    EXPECT_EQ(Sqlite(m_path, "SELECT RL_NAME || ':' || RL_TYPE || ':' || RL_STATE FROM QVROLE ORDER BY RL_UID"),
              "Case Manager:0:0\nPower User:0:0\nEditor User:0:0\nAuthor User:0:0\nReader User:0:0\n"
              "External User:0:1\n");
    EXPECT_EQ(Sqlite(m_path, "SELECT count(*) FROM QVPERMISSION"), "9\n");
    // The two id parts are joined, so 'TM' and 'CXR' read as "TMCXR".
    EXPECT_EQ(Sqlite(m_path, "SELECT PM_SUID || PM_UID || ':' || PM_NAME || ':' || PM_STATE FROM QVPERMISSION "
                             "WHERE PM_UID IN ('CXR', 'QOD') ORDER BY PM_UID"),
              "TMCXR:Replicate Case:3\nTMQOD:Delete Quick Marks (others):0\n");
    EXPECT_EQ(Sqlite(m_path, "SELECT RL_NAME || ':' || RP_SUID || RP_PMUID || ':' || RP_STATE FROM QVROLEPERMISSION "
                             "JOIN QVROLE ON RL_UID = RP_RLUID ORDER BY RL_UID"),
              "Case Manager:TMAOM:1\nPower User:TMAOM:1\nEditor User:TMAOM:1\n");
    // In SQLite joining text with null gives null, so the business id needs ifnull to show up. The
    // code has none: the two colons in a row show that it is an empty string, as a null would have
    // blanked the whole line.
    EXPECT_EQ(Sqlite(m_path, "SELECT R_NAME || ':' || R_VERSION || '.' || R_MINORVERSION || ':' || R_CODE || ':' || "
                             "ifnull(R_BEUID, 'null') FROM QVREPOSITORY"),
              "<uninitialised repository>:1.12::null\n");
}

TEST_F(RepositoryFileTest, NewRepositoryHasItsKeys) {
    ASSERT_TRUE(qvtest::ToolOrSkip("sqlite3"));
    EXPECT_EQ(Sqlite(m_path, "SELECT \"table\" || '.' || \"to\" || ':' || on_delete FROM "
                             "pragma_foreign_key_list('QVQUARRELUSERROLE') ORDER BY \"from\""),
              "QVQUARREL.Q_UID:CASCADE\nQVROLE.RL_UID:CASCADE\nQVUSER.U_UID:CASCADE\n");
    EXPECT_EQ(Sqlite(m_path, "SELECT \"table\" || ':' || on_delete FROM pragma_foreign_key_list('QVCASE')"),
              "QVBUSINESSENTITY:NO ACTION\n");
    EXPECT_EQ(Sqlite(m_path, "SELECT \"table\" || '.' || \"to\" FROM pragma_foreign_key_list('QVWEBSESSIONREPORT')"),
              "QVWEBSESSION.WS_SESSIONID\n");
    // One lease row per case and user.
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO QVCASEUSER VALUES (1, 2, 0, 1)"));
    // Same first two values, different last two: the row is refused, so the key covers only the
    // case and the user.
    EXPECT_FALSE(m_db->RunStatement("INSERT INTO QVCASEUSER VALUES (1, 2, 5, 4)"));
    EXPECT_EQ(Sqlite(m_path, "SELECT count(*) FROM QVCASEUSER"), "1\n");
}

TEST_F(RepositoryFileTest, OpenAddsAMissingMinorVersionColumn) {
    ASSERT_TRUE(qvtest::ToolOrSkip("sqlite3"));
    // Closed so that the tool can change the table from outside and the later OpenFile starts
    // afresh.
    ASSERT_TRUE(m_db->Close());
    Sqlite(m_path, "ALTER TABLE QVREPOSITORY DROP COLUMN R_MINORVERSION");
    // Makes sure the column is really gone; otherwise the count of 1 after opening would prove
    // nothing.
    ASSERT_EQ(Sqlite(m_path, "SELECT count(*) FROM pragma_table_info('QVREPOSITORY') WHERE name='R_MINORVERSION'"),
              "0\n");
    ASSERT_TRUE(m_db->OpenFile(m_path));
    EXPECT_EQ(Sqlite(m_path, "SELECT count(*) FROM pragma_table_info('QVREPOSITORY') WHERE name='R_MINORVERSION'"),
              "1\n");
    EXPECT_TRUE(m_db->EnsureMinorVersion());  // present already: nothing to do
}

TEST(RepositoryDBTest, OpenSucceedsWhereTheMinorVersionCannotBeAdded) {
    // A database without the repository table: the column cannot be added,
    // and the connection is still open.
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/empty.mdf";
    ASSERT_EQ(Sqlite(path, "CREATE TABLE other (id INTEGER)"), "");
    CRepositoryDBPtr db = new CRepositoryDB;
    EXPECT_TRUE(db->OpenFile(path));
    EXPECT_FALSE(db->EnsureMinorVersion());
    // SQLite can create a missing file when opening it; OpenFile must answer false instead.
    EXPECT_FALSE(db->OpenFile(dir.Path() + "/missing.mdf"));
}

TEST_F(RepositoryFileTest, NewFileIsNeverMadeOverAnExistingOne) {
    CRepositoryDBPtr other = new CRepositoryDB;
    try {
        // The call has to throw; reaching the line after it is the failure.
        other->CreateNewRepositoryFile(m_path);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorDatabase);
    }
    // The six seed roles are still there, neither lost nor doubled, so the refused call left the
    // existing file alone.
    EXPECT_EQ(Sqlite(m_path, "SELECT count(*) FROM QVROLE"), "6\n");
}

// A statement failing at any point of a new file's making leaves either no
// file or a whole repository with its keys, never a half-made one.
TEST(RepositoryFileCreationTest, FailureMidwayLeavesNoFile) {
    ASSERT_TRUE(qvtest::ToolOrSkip("sqlite3"));
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/faults.mdf";
    bool clean = false;
    // Each round lets the failure strike seven statements later than the last. The loop ends with
    // the first round that finishes before its failure is reached. If making a file took 100
    // statements, n = 98 would be the last to hit and 105 the first clean one.
    for (int n = 0; n < 400 && !clean; n += 7) {
        CRepositoryDBPtr db = new CRepositoryDB;
        ado::testing::FailStatementAfter(n);
        bool thrown = false;
        try {
            db->CreateNewRepositoryFile(path);
        } catch (CSDException* caught) {
            TakeException(caught);
            thrown = true;
        }
        // Still pending means the failure never struck. This must be read before the next line
        // disarms it, and the disarming comes before Close so that closing cannot trip it.
        clean = ado::testing::StatementFailurePending();
        ado::testing::FailStatementAfter(-1);
        (void)db->Close();
        if (thrown) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "statement " << n;
        } else {
            // No exception does not mean no failure: a failed statement may have been tolerated.
            // The file must then be whole, with its three keys in place.
            EXPECT_EQ(Sqlite(path, "SELECT count(*) FROM pragma_foreign_key_list('QVQUARRELUSERROLE')"), "3\n")
                << "statement " << n;
            // The next round needs the path free, since a new file is not made over an existing
            // one.
            std::filesystem::remove(path);
        }
    }
    // False here would mean that the limit of 400 was reached before any round ran to its end.
    EXPECT_TRUE(clean);
}

TEST_F(RepositoryFileTest, FailingStatementIsToldAndAnswersFalse) {
    std::vector<std::string> shown;
    // Collects the reports in place of showing them. The hook refers to the local vector, so the
    // old one is put back before the test ends.
    auto old = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    EXPECT_FALSE(m_db->ExecuteSql("INSERT INTO NOSUCHTABLE VALUES (1)"));
    EXPECT_TRUE(m_db->ExecuteSql("UPDATE QVREPOSITORY SET R_CODE = 'x'"));
    ASSERT_TRUE(m_db->Close());
    // A closed database is reported too. With the missing table that makes two messages; the
    // successful update in between adds none.
    EXPECT_FALSE(m_db->ExecuteSql("UPDATE QVREPOSITORY SET R_CODE = 'y'"));
    SetSDReportHook(old);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Internal Repository Database Error: Command Failed");
    EXPECT_EQ(Sqlite(m_path, "SELECT R_CODE FROM QVREPOSITORY"), "x\n");
}

TEST(RepositoryDBTest, LogPiecesAreEightyCharactersAtMost) {
    // 200 characters split into 80, 80 and the remaining 40.
    const auto pieces = CRepositoryDB::SplitForLog(std::string(200, 'a'));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 80u);
    EXPECT_EQ(pieces[1].size(), 80u);
    EXPECT_EQ(pieces[2].size(), 40u);
}

TEST(RepositoryDBTest, BackupNameCarriesVersionAndStamp) {
    struct tm t {};
    t.tm_year = 111;
    // tm_yday counts from 0 and the name counts from 1: 31 days of January and 3 of February give
    // 034. With tm_year 111 as 2011 and the time 14:05:09, the stamp is 2011034140509.
    t.tm_yday = 33;  // 3 February
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(CRepositoryDB::BuildUpgradeBackupName("Repo", 1, 9, t), "Repo_1_9_2011034140509.bak");
}

TEST(RepositoryDBTest, UnfilledFormsStayEmpty) {
    CRepositoryDB db;
    EXPECT_EQ(db.GetRASUrl(), "");
    EXPECT_EQ(db.GetRASSearchUpdate(), "");
    EXPECT_EQ(db.GetUserSessionManager().get(), nullptr);
    EXPECT_FALSE(db.OpenUsingSessionId("s", "h", nullptr));
    SRASConnectionInfo record;
    record.sessionId = "kept";
    EXPECT_FALSE(db.GetRASConnectionInfo(record));
    // A refused request must leave the caller's record as it was.
    EXPECT_EQ(record.sessionId, "kept");
}

// A callback that accepts whatever it is given and keeps what it was told.
class CAcceptingCallback : public IDatabaseUpgradeCallBack {
public:
    CAcceptingCallback() : IDatabaseUpgradeCallBack(std::make_shared<CDBUpgradeRules>(0)) {}
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override {
        m_resource = resource;
        return true;
    }
    // Kept only to compare addresses with the database under test; it is not owned.
    IVersionUpgrade::CUpgradableResource* m_resource = nullptr;
};

TEST_F(RepositoryFileTest, VersionCheckWithoutCallbackOpensOnlyACurrentRepository) {
    // Empty on purpose: Upgrade takes it by reference and puts in a callback of its own, which the
    // checks below read.
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback;
    uint32_t major = 1, minor = 12;
    EXPECT_TRUE(m_db->Upgrade(major, minor, callback));
    ASSERT_TRUE(callback);
    EXPECT_TRUE(callback->GetRulesOption4());
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 12u);
    major = 1;
    minor = 13;  // a newer minor version needs nothing
    EXPECT_TRUE(m_db->Upgrade(major, minor, callback));
    EXPECT_EQ(minor, 13u);

    // A second empty pointer, so the rules examined below come from this check and not from the
    // one before.
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> fresh;
    major = 1;
    minor = 9;
    EXPECT_FALSE(m_db->Upgrade(major, minor, fresh));
    EXPECT_EQ(minor, 9u);  // unchanged on refusal
    // The rules were told the backup name of the found version.
    const std::string name = fresh->GetRules()->GetResourceName();
    EXPECT_EQ(name.substr(0, 9), "repo_1_9_") << name;
    // Nine characters of prefix, 13 digits of stamp and four of ".bak". The digits come from the
    // clock, so only their number is checked.
    EXPECT_EQ(name.size(), 9u + 13u + 4u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".bak");
}

TEST_F(RepositoryFileTest, AcceptedVersionCheckRaisesOnlyMajorOne) {
    struct SCase {
        uint32_t major, minor, wantMajor, wantMinor;
    };
    // Versions below 1.12 are raised to it, here 0.0 and 1.3. 2.3 stays although its minor number
    // is below 12, so the major number decides first, and 1.14 is not lowered.
    for (const SCase& c : {SCase{0, 0, 1, 12}, SCase{1, 3, 1, 12}, SCase{2, 3, 2, 3}, SCase{1, 14, 1, 14}}) {
        auto accepting = std::make_shared<CAcceptingCallback>();
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback = accepting;
        uint32_t major = c.major, minor = c.minor;
        EXPECT_TRUE(m_db->Upgrade(major, minor, callback));
        // The callback is handed the database object itself as the thing to upgrade.
        EXPECT_EQ(accepting->m_resource, m_db.get());
        EXPECT_EQ(major, c.wantMajor) << c.major << "." << c.minor;
        EXPECT_EQ(minor, c.wantMinor) << c.major << "." << c.minor;
        // Option 4 clear: no backup name.
        EXPECT_EQ(accepting->GetRules()->GetResourceName(), "");
    }
}

}  // namespace
