// The repository upgrader on SQLite: older repositories written by sqlite3
// from the older layouts, upgraded, and read back with sqlite3; the backup
// beside the file; failures that leave the database as it was.
#include "repository/manager/repositoryupgrader.h"
#include "repository/manager/repositoryupgraderules.h"
#include "repotest.h"

#include "platform/fs/faultfs.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace NGRepos;
using namespace IVersionUpgrade;

// The tables every 1.x repository has that the upgrade touches or refers to.
const char kBaseTables[] =
    "CREATE TABLE QVUSER (U_UID INTEGER PRIMARY KEY AUTOINCREMENT, U_LASTNAME VARCHAR(100) NOT NULL, "
    "U_FIRSTNAME VARCHAR(100) NOT NULL, U_USERNAME VARCHAR(100) NOT NULL, U_PASSWORD VARCHAR(80) NOT NULL, "
    "U_GUID VARCHAR(40) NOT NULL);"
    "INSERT INTO QVUSER VALUES (1, 'Lee', 'Ann', 'alee', 'pw', '{G1}');"
    "CREATE TABLE QVREPOSITORY (R_UID INTEGER PRIMARY KEY AUTOINCREMENT, R_NAME VARCHAR(255) NOT NULL, "
    "R_VERSION INTEGER NOT NULL, R_CODE VARCHAR(100) NOT NULL, R_BEUID INTEGER NULL, R_UUID INTEGER NULL, "
    "R_CUID INTEGER NULL, R_SNUID INTEGER NULL, R_QVC_UID VARCHAR(16) NULL, R_MINORVERSION INTEGER NULL);";

// The web-session table as 1.8 made it (seven columns), and as 1.10 left it
// (all columns, the access token narrower); its keys are there since 1.8.
const char kSessionColumns7[] =
    "WS_SESSIONID TEXT NOT NULL, WS_USERID INTEGER NOT NULL, WS_CASEID INTEGER NOT NULL, "
    "WS_LASTUPDATED DATETIME NOT NULL, WS_CASEDBCONN VARCHAR(1024) NOT NULL, WS_CASEFOLDER VARCHAR(260) NOT NULL, "
    "WS_EXPIRYID VARCHAR(36) NULL";
// A table constraint has to follow the column definitions in SQLite, so OlderLayout puts this one
// last in both forms of the table.
const char kSessionKey[] =
    "CONSTRAINT \"FK_QVWEBSESSION_QVUSER_On_WS_USERID\" FOREIGN KEY (WS_USERID) REFERENCES QVUSER (U_UID) "
    "ON UPDATE CASCADE ON DELETE CASCADE";
// The row refers to session {S1}, so this text has to run after the session table has been made
// and filled.
const char kReportTable[] =
    "CREATE TABLE QVWEBSESSIONREPORT (WSR_ID INTEGER PRIMARY KEY AUTOINCREMENT, WSR_SESSIONID TEXT NOT NULL, "
    "WSR_REPORTGUID VARCHAR(41) NOT NULL, WSR_REPORTTYPE INTEGER NOT NULL, "
    "CONSTRAINT \"FK_QVWEBSESSIONREPORT_QVWEBSESSION_On_WSR_SESSIONID\" FOREIGN KEY (WSR_SESSIONID) "
    "REFERENCES QVWEBSESSION (WS_SESSIONID) ON UPDATE CASCADE ON DELETE CASCADE);"
    "INSERT INTO QVWEBSESSIONREPORT VALUES (1, '{S1}', '{R1}', 2);";

// The repository of a version as that version left it, one session and one
// report in it from 1.8 on.
std::string OlderLayout(uint32_t minor) {
    std::string sql = kBaseTables;
    sql += "INSERT INTO QVREPOSITORY (R_NAME, R_VERSION, R_CODE, R_MINORVERSION) VALUES ('Main', 1, '', " +
           std::to_string(minor) + ");";
    // Before 1.8 there are no session tables; the upgrade has to make them.
    if (minor < 8)
        return sql;
    if (minor < 10) {
        sql += std::string("CREATE TABLE QVWEBSESSION (") + kSessionColumns7 + ", " + kSessionKey + ");";
        sql += "INSERT INTO QVWEBSESSION VALUES ('{S1}', 1, 7, '2020-01-01 10:00:00', 'conn', '/cases/7', NULL);";
    } else {
        // The type is spelled in lower case on purpose of comparison: the upgrade writes it in
        // capitals, so a test can tell a column left alone from one made anew.
        sql += std::string("CREATE TABLE QVWEBSESSION (") + kSessionColumns7 + ", WS_ACCESSTOKEN varchar(" +
               (minor == 10 ? "256" : "512") +
               ") NULL, WS_CLIENTAPPLICATION VARCHAR(100) NULL, WS_FLAGS INTEGER NULL, "
               "WS_CLIENTMACHINE VARCHAR(260) NULL, " +
               kSessionKey + ");";
        sql += "INSERT INTO QVWEBSESSION VALUES ('{S1}', 1, 7, '2020-01-01 10:00:00', 'conn', '/cases/7', NULL, "
               "'token', 'app', 3, 'pc1');";
    }
    // WS_SESSIONID is not declared as a primary key, and SQLite wants a unique index on a column
    // that a foreign key refers to. The report table's key depends on this index.
    sql += "CREATE UNIQUE INDEX PK_QVWEBSESSION ON QVWEBSESSION (WS_SESSIONID);";
    return sql + kReportTable;
}

// The progress calls in order, by name.
class CProgressRecorder : public ISDCloneProgress {
public:
    // Of these calls, StartProgress and SetStatus keep their argument in the recorded text; the
    // others leave just their name.
    void SetTitle(const std::string&) override { m_calls.push_back("SetTitle"); }
    void Begin(int32_t) override { m_calls.push_back("Begin"); }
    void SetCurrentItem(const std::string&) override { m_calls.push_back("SetCurrentItem"); }
    void Step(int32_t) override { m_calls.push_back("Step"); }
    void StartProgress(int32_t steps) override { m_calls.push_back("StartProgress " + std::to_string(steps)); }
    void FinishProgress() override { m_calls.push_back("FinishProgress"); }
    void SetStatus(const std::string& text) override { m_calls.push_back("SetStatus " + text); }
    void StartSubTask(int32_t) override { m_calls.push_back("StartSubTask"); }
    void SetSubTaskStatus(const std::string&) override { m_calls.push_back("SetSubTaskStatus"); }
    void SubTaskStep(int32_t) override { m_calls.push_back("SubTaskStep"); }
    // Compares the whole text, so a status has to be asked for with its prefix, as in "SetStatus
    // Performing Upgrade...".
    bool Has(const std::string& call) const {
        for (const std::string& c : m_calls)
            if (c == call)
                return true;
        return false;
    }
    std::vector<std::string> m_calls;
};

// Make writes an older repository to a file and opens it as m_db, UpgradeFrom runs the upgrade
// through it, and Sql reads the file with a separate sqlite3. The tests close m_db before they
// read, so that the reader sees the finished file and meets no lock.
class RepositoryUpgraderTest : public ::testing::Test {
protected:
    // The older repository written by sqlite3, then opened.
    void Make(const std::string& layout, const std::string& folder = {}) {
        // A folder of its own keeps the backups of one layout apart from those of the next, since
        // Backups looks through the whole folder.
        m_folder = m_dir.Path() + (folder.empty() ? "" : "/" + folder);
        std::filesystem::create_directories(m_folder);
        m_path = m_folder + "/repo.mdf";
        // sqlite3 prints nothing when the script runs through, so any text here is an error in the
        // layout.
        ASSERT_EQ(repotest::Sqlite(m_path, layout), "");
        m_db = new CRepositoryDB;
        ASSERT_TRUE(m_db->OpenFile(m_path));
    }
    std::string Sql(const std::string& sql) { return repotest::Sqlite(m_path, sql); }
    // One line for each row of the table: two repository rows give two lines.
    std::string Version() { return Sql("SELECT R_VERSION || '.' || R_MINORVERSION FROM QVREPOSITORY"); }
    // The backup files beside the repository.
    std::vector<std::string> Backups() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().extension() == ".bak")
                found.push_back(entry.path().string());
        return found;
    }
    // Every name in the folder, so that a leftover temporary shows up as well, whatever its
    // extension.
    std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Upgrade through the version check, as an offline client does (no
    // question, a backup first).
    bool UpgradeFrom(uint32_t minor, std::string* message = nullptr) {
        std::shared_ptr<IVersionUpgradeCallback> callback = std::make_shared<CRepositoryDBUpgradeCallBack_NoUI>(
            std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>());
        uint32_t major = 1;
        const bool ok = m_db->Upgrade(major, minor, callback);
        // Taken on success and on failure alike; on failure it holds the text that the tests
        // check.
        if (message)
            *message = callback->GetMessageText();
        return ok;
    }

    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its file. Keep m_dir above m_db.
    qvtest::TempDir m_dir;
    std::string m_folder;
    std::string m_path;
    CRepositoryDBPtr m_db;
};

// Names in column order with the line end that sqlite3 prints. The order counts: the columns added
// after 1.8 stand at the end, whichever version the upgrade started from.
const char kAllSessionColumns[] =
    "WS_SESSIONID,WS_USERID,WS_CASEID,WS_LASTUPDATED,WS_CASEDBCONN,WS_CASEFOLDER,WS_EXPIRYID,WS_ACCESSTOKEN,"
    "WS_CLIENTAPPLICATION,WS_FLAGS,WS_CLIENTMACHINE\n";

TEST_F(RepositoryUpgraderTest, EachOlderVersionReachesTheCurrentLayout) {
    // 0 and 5 have no session table, 8 and 9 have one of seven columns, 10 has the narrower access
    // token, and 11 differs from the current version in its number alone.
    for (uint32_t minor : {0u, 5u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE("1." + std::to_string(minor));
        Make(OlderLayout(minor), std::to_string(minor));
        // Empty for the versions without a session table; it is compared again for 1.11.
        const std::string before = Sql("SELECT sql FROM sqlite_master WHERE name = 'QVWEBSESSION'");
        std::string message;
        ASSERT_TRUE(UpgradeFrom(minor, &message)) << message;
        (void)m_db->Close();
        EXPECT_EQ(Version(), "1.12\n");
        EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('QVWEBSESSION')"), kAllSessionColumns);
        // At 1.11 the lower-case spelling from OlderLayout must survive, which shows that the
        // table was not made again.
        EXPECT_EQ(Sql("SELECT type FROM pragma_table_info('QVWEBSESSION') WHERE name = 'WS_ACCESSTOKEN'"),
                  minor == 11 ? "varchar(512)\n" : "VARCHAR(512)\n");
        if (minor == 11) {  // nothing to do but the version row
            EXPECT_EQ(Sql("SELECT sql FROM sqlite_master WHERE name = 'QVWEBSESSION'"), before);
        }
        EXPECT_EQ(Sql("SELECT \"table\" || ':' || \"from\" || ':' || \"to\" || ':' || on_delete "
                      "FROM pragma_foreign_key_list('QVWEBSESSION')"),
                  "QVUSER:WS_USERID:U_UID:CASCADE\n");
        // The report table must still refer to QVWEBSESSION by that name, not to some interim
        // table used while the session table was rebuilt.
        EXPECT_EQ(Sql("SELECT \"table\" || ':' || \"from\" || ':' || on_delete "
                      "FROM pragma_foreign_key_list('QVWEBSESSIONREPORT')"),
                  "QVWEBSESSION:WSR_SESSIONID:CASCADE\n");
        // In SQLite an index goes when its table is dropped, so a rebuilt session table needs this
        // one made again.
        EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'PK_QVWEBSESSION'"), "1\n");
        // Lists the rows whose foreign key finds no parent; empty means that none is broken.
        EXPECT_EQ(Sql("PRAGMA foreign_key_check"), "");
        // The rows of a session and its report outlive the rebuilt tables.
        if (minor >= 8) {
            EXPECT_EQ(Sql("SELECT WS_SESSIONID || ':' || WS_CASEFOLDER || ':' || ifnull(WS_ACCESSTOKEN, '-') "
                          "FROM QVWEBSESSION"),
                      minor >= 10 ? "{S1}:/cases/7:token\n" : "{S1}:/cases/7:-\n");
            // The key cascades on delete, and with foreign keys on SQLite deletes a table's rows
            // when it is dropped. A rebuild that dropped the session table in that state would
            // lose this row.
            EXPECT_EQ(Sql("SELECT WSR_SESSIONID || ':' || WSR_REPORTGUID FROM QVWEBSESSIONREPORT"), "{S1}:{R1}\n");
        }
        // The backup beside the file holds the repository as it was.
        const std::vector<std::string> backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        const std::string backupName = std::filesystem::path(backups[0]).filename().string();
        // rfind with position 0 is a test for the beginning of the text: from 1.8 the name starts
        // with "repo_1_8_". What follows varies and is not checked.
        EXPECT_EQ(backupName.rfind("repo_1_" + std::to_string(minor) + "_", 0), 0u) << backupName;
        // The copy must carry the old version number, which shows that it was taken before the
        // version row was written.
        EXPECT_EQ(repotest::Sqlite(backups[0], "SELECT R_VERSION || '.' || R_MINORVERSION FROM QVREPOSITORY"),
                  "1." + std::to_string(minor) + "\n");
    }
}

TEST_F(RepositoryUpgraderTest, ExistingSessionTableIsLeftAndTheRestRuns) {
    // 1.5 where an earlier, stopped upgrade made the session table already.
    Make(OlderLayout(5) + "CREATE TABLE QVWEBSESSION (" + kSessionColumns7 +
         ", WS_ACCESSTOKEN VARCHAR(512) NULL, WS_CLIENTAPPLICATION VARCHAR(100) NULL, WS_FLAGS INTEGER NULL, "
         "WS_CLIENTMACHINE VARCHAR(260) NULL);"
         "INSERT INTO QVWEBSESSION VALUES ('{S9}', 1, 7, '2020-01-01', 'c', 'f', NULL, NULL, NULL, NULL, NULL);");
    std::string message;
    // The upgrade has to accept the session table it finds, although the 1.5 layout has none.
    ASSERT_TRUE(UpgradeFrom(5, &message)) << message;
    (void)m_db->Close();
    EXPECT_EQ(Version(), "1.12\n");
    EXPECT_EQ(Sql("SELECT WS_SESSIONID FROM QVWEBSESSION"), "{S9}\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name = 'QVWEBSESSIONREPORT'"), "1\n");
    // The table above was made without a foreign key, so the key found here was added by the
    // upgrade, with the row {S9} kept.
    EXPECT_EQ(Sql("SELECT \"table\" FROM pragma_foreign_key_list('QVWEBSESSION')"), "QVUSER\n");
}

TEST_F(RepositoryUpgraderTest, FailingStepLeavesTheDatabaseAsItWasAndKeepsTheBackup) {
    // The report table's name is taken by a view: its creation fails after
    // the session table was made.
    Make(OlderLayout(5) + "CREATE VIEW QVWEBSESSIONREPORT AS SELECT 1 AS X;");
    std::string message;
    EXPECT_FALSE(UpgradeFrom(5, &message));
    (void)m_db->Close();
    // The message begins with a general sentence, goes on to name the table that failed, and gives
    // the path of the backup, as the checks below show.
    EXPECT_EQ(message.rfind("A failure occurred while attempting to upgrade the repository database.", 0), 0u)
        << message;
    EXPECT_NE(message.find("QVWEBSESSIONREPORT"), std::string::npos) << message;
    EXPECT_EQ(Version(), "1.5\n");
    // The session table had been made before the failure, so its absence shows that the step was
    // rolled back as a whole.
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name = 'QVWEBSESSION'"), "0\n");
    const std::vector<std::string> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(message.find(backups[0]), std::string::npos) << message;
    EXPECT_EQ(repotest::Sqlite(backups[0], "SELECT R_MINORVERSION FROM QVREPOSITORY"), "5\n");
}

TEST_F(RepositoryUpgraderTest, FailedBackupStopsBeforeAnySchemaChange) {
    Make(OlderLayout(5));
    auto rules = std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>();
    // A fixed name, so that the name of the backup does not depend on the time of the run.
    rules->SetResourceName("repo_1_5_2026354101010.bak");
    CRepositoryDBUpgradeCallBack_NoUI callback(rules);
    CProgressRecorder progress;
    std::string error;
    {
        // The finished backup cannot be put in place.
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Rename && c.target.find(".bak") != std::string::npos
                       ? platform::fs::Fault::Error(EIO)
                       : platform::fs::Fault::None();
        });
        // The upgrader is used directly here, since the test needs its progress calls and its
        // backup path. It stays inside the block in which the faults are in force.
        CRepositoryUpgrader upgrader(&progress, m_db.get(), &callback);
        EXPECT_FALSE(upgrader.Upgrade(1, 5, &error));
        // A path is given for a backup that is in place, so after this failure it has to be empty.
        EXPECT_TRUE(upgrader.GetBackupPath().empty());
    }
    (void)m_db->Close();
    EXPECT_NE(error.find("could not be put in place"), std::string::npos) << error;
    EXPECT_TRUE(progress.Has("SetStatus Creating Database Backup..."));
    EXPECT_FALSE(progress.Has("SetStatus Performing Upgrade..."));
    // Progress is finished on failure too; otherwise a progress display would stay open.
    EXPECT_EQ(progress.m_calls.back(), "FinishProgress");
    EXPECT_EQ(Version(), "1.5\n");
    // The pattern covers the session table and the report table.
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'QVWEBSESSION%'"), "0\n");
    // Neither a backup nor its temporary is left.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"repo.mdf"});
}

// A callback whose user agreed to go on without a backup.
class CProceedingCallback : public CRepositoryDBUpgradeCallBack_NoUI {
public:
    using CRepositoryDBUpgradeCallBack_NoUI::CRepositoryDBUpgradeCallBack_NoUI;
    // Answering true lets the upgrade go on. With the base class's answer the same fault ends the
    // upgrade, as in the test above. The error is kept so that a test can see what the user would
    // have been told.
    bool ConfirmNoBackup(const std::string& error, const std::string& /*name*/) override {
        m_strAsked = error;
        return true;
    }
    std::string m_strAsked;
};

TEST_F(RepositoryUpgraderTest, AgreeingToGoOnWithoutBackupUpgrades) {
    Make(OlderLayout(8));
    auto rules = std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>();
    rules->SetResourceName("repo_1_8_2026354101010.bak");
    CProceedingCallback callback(rules);
    CProgressRecorder progress;
    std::string error;
    {
        // The same fault as in the test before; the callback makes the difference.
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Rename && c.target.find(".bak") != std::string::npos
                       ? platform::fs::Fault::Error(EIO)
                       : platform::fs::Fault::None();
        });
        CRepositoryUpgrader upgrader(&progress, m_db.get(), &callback);
        ASSERT_TRUE(upgrader.Upgrade(1, 8, &error)) << error;
    }
    (void)m_db->Close();
    // Shows that the question was really asked, and with the cause of the failure.
    EXPECT_NE(callback.m_strAsked.find("could not be put in place"), std::string::npos) << callback.m_strAsked;
    EXPECT_EQ(Version(), "1.12\n");
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('QVWEBSESSION')"), kAllSessionColumns);
    EXPECT_TRUE(Backups().empty());
    // Keeps the stages and leaves out the single steps and subtasks, so the expected list does not
    // depend on how many tables are handled.
    const std::vector<std::string> statuses = [&] {
        std::vector<std::string> found;
        for (const std::string& c : progress.m_calls)
            if (c.rfind("SetStatus ", 0) == 0 || c.rfind("StartProgress", 0) == 0 || c == "FinishProgress")
                found.push_back(c);
        return found;
    }();
    // The backup stage is announced although it fails, and the upgrade stage follows it without a
    // second start.
    EXPECT_EQ(statuses, (std::vector<std::string>{"StartProgress 4", "SetStatus Creating Database Backup...",
                                                  "SetStatus Performing Upgrade...", "SetStatus Finalizing Upgrade...",
                                                  "FinishProgress"}));
}

TEST_F(RepositoryUpgraderTest, SecondRepositoryRowFailsTheFinalisation) {
    // With two rows in QVREPOSITORY there is no single version to write, so the upgrade fails
    // after the schema steps, when the version is due.
    Make(OlderLayout(9) +
         "INSERT INTO QVREPOSITORY (R_NAME, R_VERSION, R_CODE, R_MINORVERSION) VALUES ('Other', 1, '', 9);");
    std::string message;
    EXPECT_FALSE(UpgradeFrom(9, &message));
    (void)m_db->Close();
    // A different opening sentence from the one for a failed schema step: the text tells at which
    // stage the upgrade stopped.
    EXPECT_EQ(message.rfind("A failure occurred while attempting to finalize the repository database upgrade.", 0),
              0u)
        << message;
    EXPECT_NE(message.find("Repository query set has more than 1 record."), std::string::npos) << message;
    // The schema steps stand (each is harmless when run again); the
    // versions stay as found, so the next open upgrades again.
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('QVWEBSESSION')"), kAllSessionColumns);
    // Both rows keep 1.9; not even the first one may be moved on.
    EXPECT_EQ(Version(), "1.9\n1.9\n");
    EXPECT_EQ(Backups().size(), 1u);
}

TEST_F(RepositoryUpgraderTest, WithoutCallbackOrProgressTheBackupIsNamedHere) {
    Make(OlderLayout(10));
    // Both pointers may be null. Without a callback there are no rules to clear the backup or to
    // name it, so one is made under a name built from the file and the version.
    CRepositoryUpgrader upgrader(nullptr, m_db.get(), nullptr);
    std::string error;
    ASSERT_TRUE(upgrader.Upgrade(1, 10, &error)) << error;
    (void)m_db->Close();
    EXPECT_EQ(Version(), "1.12\n");
    const std::vector<std::string> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    // The path given out has to be that of the file actually found in the folder.
    EXPECT_EQ(upgrader.GetBackupPath(), backups[0]);
    EXPECT_EQ(std::filesystem::path(backups[0]).filename().string().rfind("repo_1_10_", 0), 0u);
}

TEST_F(RepositoryUpgraderTest, BackupNameStaysInTheBackupFolder) {
    // The repository lies one folder down, so a name that climbed out with ".." would land in
    // m_dir, where the test looks for it.
    Make(OlderLayout(11), "inner");
    auto rules = std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>();
    rules->SetResourceName("../escape.bak");
    CRepositoryDBUpgradeCallBack_NoUI callback(rules);
    CRepositoryUpgrader upgrader(nullptr, m_db.get(), &callback);
    std::string error;
    ASSERT_TRUE(upgrader.Upgrade(1, 11, &error)) << error;
    // The slash becomes an underscore: "../escape.bak" turns into ".._escape.bak", a plain file
    // name beside the repository.
    EXPECT_EQ(upgrader.GetBackupPath(), m_folder + "/.._escape.bak");
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/escape.bak"));
    EXPECT_EQ(Backups(), std::vector<std::string>{m_folder + "/.._escape.bak"});
}

TEST_F(RepositoryUpgraderTest, NoBackupWhenTheRulesClearIt) {
    Make(OlderLayout(11));
    // A callback whose rules clear the backup: the upgrader makes none.
    CRepositoryDBUpgradeCallBack_NoUI callback(
        std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>());
    // Set on the callback after it was built, and the upgrader must go by this value: neither the
    // backup stage nor a file may appear.
    callback.SetRulesOption4(false);
    CProgressRecorder progress;
    CRepositoryUpgrader upgrader(&progress, m_db.get(), &callback);
    std::string error;
    ASSERT_TRUE(upgrader.Upgrade(1, 11, &error)) << error;
    EXPECT_FALSE(progress.Has("SetStatus Creating Database Backup..."));
    EXPECT_TRUE(Backups().empty());
    // The publisher refuses outright.
    std::shared_ptr<IVersionUpgradeCallback> publisher = std::make_shared<CRepositoryDBUpgradeCallBack_NoUI>(
        std::make_shared<CRepositoryDBUpgradeRulesForPublisher>());
    // The file is at 1.12 by now, but the version is passed in as 1.11, so there is something to
    // upgrade and the false result comes from the publisher's rules.
    uint32_t major = 1, minor = 11;
    EXPECT_FALSE(m_db->Upgrade(major, minor, publisher));
    EXPECT_TRUE(Backups().empty());
}

}  // namespace
