// The tests' Firebird server (fb_fixture.sh): where it listens, its login,
// the folder it keeps databases in, and a fresh database of a test's own.
#pragma once

#include "platform/ibpp/ibpp.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qvfbtest {

inline std::string FbEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct FbServer {
    std::string server = FbEnv("QV_TEST_FBSERVER");
    std::string user = FbEnv("QV_TEST_FBUSER");
    std::string password = FbEnv("QV_TEST_FBPASSWORD");
    std::string data = FbEnv("QV_TEST_FBDATA");

    bool Available() const { return !server.empty() && !password.empty() && !data.empty(); }
    // A database path of the data folder no other test uses.
    std::string NewPath(const std::string& stem) const
    {
        static std::atomic<int> counter{0};
        return data + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".fdb";
    }
    IBPP::Database Factory(const std::string& path) const
    {
        return IBPP::DatabaseFactory(server, path, user, password);
    }
};

// A database made for one test and dropped after it.
class FbScratchDatabase {
public:
    FbScratchDatabase(const FbServer& server, const std::string& stem) : m_path(server.NewPath(stem))
    {
        m_db = server.Factory(m_path);
        m_db->Create();
    }
    ~FbScratchDatabase()
    {
        try {
            if (!m_db->Connected())
                m_db->Connect();
            m_db->Drop();
        } catch (const IBPP::Exception&) {
            // The test has its verdict already; the data folder goes with the server.
        }
    }
    FbScratchDatabase(const FbScratchDatabase&) = delete;
    FbScratchDatabase& operator=(const FbScratchDatabase&) = delete;

    const IBPP::Database& db() const { return m_db; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    IBPP::Database m_db;
};

// Runs DDL or other statements each in a write transaction of its own.
inline void FbRun(const IBPP::Database& db, const std::string& sql)
{
    IBPP::Transaction tr = IBPP::TransactionFactory(db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute(sql);
    tr->Commit();
}

}  // namespace qvfbtest
