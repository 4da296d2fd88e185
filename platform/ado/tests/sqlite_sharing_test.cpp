// SQLite files shared by several connections: the file's journal mode kept,
// one connection's locks kept while another opens the file, the bounded wait
// for another connection's lock (writers, readers and opens), and files on
// media that cannot be written. Files are checked with the sqlite3 tool and
// by their bytes.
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
#include <functional>
#include <iterator>
#include <thread>

using namespace ado;

namespace {

using Clock = std::chrono::steady_clock;

// The file's bytes. Only for a file this process has no connection open to:
// closing the stream drops the process's locks on the file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

// With `other` holding a lock: `act` fails with the engine's "locked", and
// only after a wait of 300 ms; with the whole wait, it goes through once
// `release` runs on `other` a second later.
void ExpectWaitsForTheLockWithinTheBound(sqlite3* other, const char* release, const std::function<void()>& act) {
    ado::testing::SetSqliteLockWait(300);
    Clock::time_point start = Clock::now();
    try {
        act();
        ADD_FAILURE() << "it did not wait for the lock";
    } catch (const ComError& e) {
        EXPECT_NE(e.Description().find("locked"), std::string::npos) << e.Description();
    }
    const auto refusedAfter = Clock::now() - start;
    EXPECT_GE(refusedAfter, std::chrono::milliseconds(300));
    EXPECT_LT(refusedAfter, std::chrono::seconds(10));

    ado::testing::SetSqliteLockWait(-1);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sqlite3_exec(other, release, nullptr, nullptr, nullptr);
    });
    start = Clock::now();
    EXPECT_NO_THROW(act());
    const auto waited = Clock::now() - start;
    releaser.join();
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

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

// Our connections leave a file in the journal mode stored in it (the
// rollback journal cases are made with, or the write-ahead log another tool
// chose), and a commit is in the file for the sqlite3 tool.
TEST_F(SqliteSharingTest, AFileKeepsItsJournalMode) {
    EXPECT_EQ(Tool(m_path, "PRAGMA journal_mode;"), "delete\n");
    m_conn->Close();
    for (const std::string mode : {"delete", "wal"}) {
        SCOPED_TRACE(mode);
        const std::string path = m_dir.Path() + "/" + mode + ".db";
        ASSERT_EQ(Tool(path, "PRAGMA journal_mode=" + mode + "; CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT);"),
                  mode + "\n");
        ConnectionPtr c = OpenFile(path);
        c->Execute("INSERT INTO T (name) VALUES ('ours')", nullptr, adExecuteNoRecords);
        EXPECT_EQ(Tool(path, "SELECT count(*) FROM T;"), "1\n");
        c->Close();
        EXPECT_EQ(Tool(path, "PRAGMA journal_mode; PRAGMA integrity_check;"), mode + "\nok\n");
    }
}

// A second connection opened and closed on the case leaves the first one's
// locks in place: while the first holds a transaction's write lock another
// process (the sqlite3 tool) is refused, and the first one's commit is in
// the case with the file sound. Reading the file's header directly at the
// open dropped the process's locks: the tool's write went in under the
// open transaction.
TEST_F(SqliteSharingTest, AnotherOpenKeepsTheOpenConnectionsLocks) {
    m_conn->BeginTrans(Connection::Begin::Immediate);
    m_conn->Execute("INSERT INTO T (name) VALUES ('ours')", nullptr, adExecuteNoRecords);
    ConnectionPtr second = OpenFile(m_path);
    EXPECT_EQ(Count(*second), 100);
    second->Close();
    EXPECT_EQ(Tool(m_path, "INSERT INTO T (name) VALUES ('tool');"), "failed");
    m_conn->CommitTrans();
    EXPECT_EQ(Tool(m_path, "SELECT count(*), sum(name = 'ours'), sum(name = 'tool') FROM T; PRAGMA integrity_check;"),
              "101|1|0\nok\n");
}

// A writer waits for another's transaction and goes on when it ends; while
// the lock is held past the wait, the begin fails with the engine's "locked"
// and only after the wait.
TEST_F(SqliteSharingTest, ABeginWaitsForTheLockWithinABound) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    ExpectWaitsForTheLockWithinTheBound(other, "INSERT INTO T (name) VALUES ('other'); COMMIT",
                                        [&] { m_conn->BeginTrans(Connection::Begin::Immediate); });
    sqlite3_close(other);
    m_conn->Execute("INSERT INTO T (name) VALUES ('ours')", nullptr, adExecuteNoRecords);
    m_conn->CommitTrans();
    EXPECT_EQ(Count(*m_conn), 102);
}

// A reader meets a writer's exclusive lock (a commit under way): a read
// statement, the first read of a deferred transaction and an open wait for
// it within the bound and go on when it ends; held past the wait, each fails
// with the engine's "locked", and only after the wait.
TEST_F(SqliteSharingTest, ReadsAndOpensWaitForTheLockWithinABound) {
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"a read statement", [&] { EXPECT_EQ(Count(*m_conn), 100); }},
        {"a deferred transaction's first read",
         [&] {
             m_conn->BeginTrans();
             try {
                 EXPECT_EQ(Count(*m_conn), 100);
             } catch (const ComError&) {
                 m_conn->RollbackTrans();
                 throw;
             }
             m_conn->CommitTrans();
         }},
        {"an open", [&] { EXPECT_EQ(Count(*OpenFile(m_path)), 100); }},
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        ExpectWaitsForTheLockWithinTheBound(other, "COMMIT", c.read);
    }
    sqlite3_close(other);
}

// Run as nobody: a case in a folder nobody may write (as on read-only
// media) still opens and reads, and neither is the file changed nor
// anything made beside it.
TEST_F(SqliteSharingTest, CasesOnReadOnlyMediaStillOpen) {
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to switch to nobody";
    m_conn->Close();
    const qvtest::SharedTempDir media("adoshare-ro-");
    const std::string file = media.Path() + "/case.mdf";
    std::filesystem::copy_file(m_path, file);
    const std::string before = Contents(file);
    ::chmod(file.c_str(), 0444);
    ::chmod(media.Path().c_str(), 0555);

    const int status = qvtest::RunAsNobody([&] {
        try {
            return Count(*OpenFile(file)) == 100 ? 0 : 1;
        } catch (const ComError&) {
            return 2;
        }
    });
    ::chmod(media.Path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Contents(file), before);
    for (const char* beside : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(Exists(file + beside)) << beside;
}

}  // namespace
