// SQLite files shared by several connections: the write-ahead log and the
// one file left at the last close, the wait for another writer's lock, a
// backup as a file of its own, and files on media that cannot be written.
// Files are checked with the sqlite3 tool and by their header bytes.
#include "platform/ado/ado.h"
#include "platform/ado/ado_testing.h"

#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace ado;

namespace {

using Clock = std::chrono::steady_clock;

// The journal the file's header names (bytes 18 and 19 of the format: 1 a
// rollback journal, 2 the write-ahead log); -1 when unreadable or mixed.
// Only for a file this process has no connection open to: closing the
// stream drops the process's locks on the file.
int JournalFormat(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[20] = {};
    if (!in.read(head, sizeof head) || head[18] != head[19])
        return -1;
    return head[18];
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The sqlite3 tool's output of `sql` on the file; "failed" when it fails.
std::string Tool(const std::string& path, const std::string& sql) {
    return qvtest::RunToolText({"sqlite3", "-batch", path, sql}).value_or("failed");
}

ConnectionPtr OpenFile(const std::string& path, bool create = false) {
    ConnectionPtr c = Connection::Create();
    c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + (create ? ";Create=True" : ""));
    return c;
}

int32_t Count(Connection& c) { return c.Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(); }

class SqliteSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.Path() + "/case.mdf";
        m_conn = OpenFile(m_path, true);
        m_conn->Execute("CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(30))", nullptr, adExecuteNoRecords);
        m_conn->BeginTrans(Connection::Begin::Immediate);
        for (int i = 1; i <= 100; ++i)
            m_conn->Execute("INSERT INTO T (name) VALUES ('row " + std::to_string(i) + "')", nullptr,
                            adExecuteNoRecords);
        m_conn->CommitTrans();
    }
    void TearDown() override { ado::testing::SetSqliteLockWait(-1); }

    qvtest::TempDir m_dir{"adoshare-"};
    std::string m_path;
    ConnectionPtr m_conn;
};

// Open, the file is in write-ahead-log mode (the sqlite3 tool sees it so),
// and a writer commits while another connection holds a read open, without
// waiting for it. Closed, nothing is left beside the file, and the file
// alone, copied elsewhere, holds every row.
TEST_F(SqliteSharingTest, WritesGoThroughTheLogAndTheClosedCaseIsOneFile) {
    EXPECT_EQ(Tool(m_path, "PRAGMA journal_mode;"), "wal\n");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T;", nullptr, nullptr, nullptr), SQLITE_OK);
    ado::testing::SetSqliteLockWait(0);
    m_conn->BeginTrans(Connection::Begin::Immediate);
    m_conn->Execute("INSERT INTO T (name) VALUES ('while read')", nullptr, adExecuteNoRecords);
    EXPECT_NO_THROW(m_conn->CommitTrans());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(Exists(m_path + "-wal"));

    m_conn->Close();
    EXPECT_EQ(JournalFormat(m_path), 2);
    EXPECT_FALSE(Exists(m_path + "-wal"));
    EXPECT_FALSE(Exists(m_path + "-shm"));
    const std::string copy = m_dir.Path() + "/copied/case.mdf";
    std::filesystem::create_directory(m_dir.Path() + "/copied");
    std::filesystem::copy_file(m_path, copy);
    EXPECT_EQ(Tool(copy, "SELECT count(*) FROM T; PRAGMA integrity_check;"), "101\nok\n");
}

// A second connection opened and closed on the case leaves the first one's
// locks in place: another process (the sqlite3 tool) then knows the case is
// in use and leaves its log alone, and the first connection's next commit
// is in the case for every reader. Reading the file's header directly at
// the open dropped the locks, the tool removed the log at its close, and
// the commit went to a log no one else could see.
TEST_F(SqliteSharingTest, AnotherOpenKeepsTheOpenConnectionsLocks) {
    ConnectionPtr second = OpenFile(m_path);
    EXPECT_EQ(Count(*second), 100);
    second->Close();
    EXPECT_EQ(Tool(m_path, "SELECT count(*) FROM T;"), "100\n");
    EXPECT_TRUE(Exists(m_path + "-wal"));
    m_conn->Execute("INSERT INTO T (name) VALUES ('after')", nullptr, adExecuteNoRecords);
    EXPECT_EQ(Tool(m_path, "SELECT count(*) FROM T;"), "101\n");
}

// A writer waits for another's transaction and goes on when it ends; while
// the lock is held past the wait, the begin fails with the engine's "locked"
// and only after the wait.
TEST_F(SqliteSharingTest, ABeginWaitsForTheLockWithinABound) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    ado::testing::SetSqliteLockWait(300);
    Clock::time_point start = Clock::now();
    try {
        m_conn->BeginTrans(Connection::Begin::Immediate);
        ADD_FAILURE() << "the begin did not wait for the other writer";
        m_conn->RollbackTrans();
    } catch (const ComError& e) {
        EXPECT_NE(e.Description().find("locked"), std::string::npos) << e.Description();
    }
    const auto refusedAfter = Clock::now() - start;
    EXPECT_GE(refusedAfter, std::chrono::milliseconds(300));
    EXPECT_LT(refusedAfter, std::chrono::seconds(10));

    ado::testing::SetSqliteLockWait(-1);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sqlite3_exec(other, "INSERT INTO T (name) VALUES ('other'); COMMIT", nullptr, nullptr, nullptr);
    });
    start = Clock::now();
    EXPECT_NO_THROW(m_conn->BeginTrans(Connection::Begin::Immediate));
    const auto waited = Clock::now() - start;
    release.join();
    sqlite3_close(other);
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    m_conn->Execute("INSERT INTO T (name) VALUES ('ours')", nullptr, adExecuteNoRecords);
    m_conn->CommitTrans();
    EXPECT_EQ(Count(*m_conn), 102);
}

// A backup is a file of its own: one file with a rollback journal and every
// row, whatever mode the case is in.
TEST_F(SqliteSharingTest, ABackupIsOneFileWithARollbackJournal) {
    const std::string backup = m_dir.Path() + "/case.bak";
    std::string error;
    ASSERT_TRUE(m_conn->GetDialect().Backup(*m_conn, "", backup, true, &error)) << error;
    EXPECT_EQ(JournalFormat(backup), 1);
    EXPECT_FALSE(Exists(backup + "-wal"));
    EXPECT_EQ(Tool(backup, "SELECT count(*) FROM T; PRAGMA integrity_check;"), "100\nok\n");
}

// Run as nobody: cases in a folder nobody may write (as on read-only
// media) still open and read, the one in write-ahead-log mode as well as
// one with a rollback journal, and neither file is changed nor anything
// made beside it.
TEST_F(SqliteSharingTest, CasesOnReadOnlyMediaStillOpen) {
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to switch to nobody";
    m_conn->Close();
    const qvtest::SharedTempDir media("adoshare-ro-");
    const std::string logged = media.Path() + "/logged.mdf";
    const std::string journaled = media.Path() + "/journaled.mdf";
    std::filesystem::copy_file(m_path, logged);
    ASSERT_EQ(Tool(journaled, "CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO T (name) "
                              "VALUES ('a'), ('b');"),
              "");
    ASSERT_EQ(JournalFormat(logged), 2);
    ASSERT_EQ(JournalFormat(journaled), 1);
    for (const std::string& file : {logged, journaled})
        ::chmod(file.c_str(), 0444);
    ::chmod(media.Path().c_str(), 0555);

    const int status = qvtest::RunAsNobody([&] {
        try {
            if (Count(*OpenFile(logged)) != 100)
                return 1;
            if (Count(*OpenFile(journaled)) != 2)
                return 2;
        } catch (const ComError&) {
            return 3;
        }
        return 0;
    });
    ::chmod(media.Path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(JournalFormat(logged), 2);
    EXPECT_EQ(JournalFormat(journaled), 1);
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(Exists(logged + beside)) << beside;
        EXPECT_FALSE(Exists(journaled + beside)) << beside;
    }
}

}  // namespace
