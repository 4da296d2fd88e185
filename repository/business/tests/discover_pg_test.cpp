// Discovery of a PostgreSQL repository against real servers: the tests'
// server, which holds no repository, and a second server started here with
// the same fixture script, which gets one from the administrator's script.
// The finder's listing names both, as the cluster tool names the clusters
// of a machine.
#include "binderdb/sqlserverinstancefinder.h"
#include "repository/business/discover.h"

#include "testsupport/files.h"
#include "testsupport/pgtool.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using Names = std::vector<std::string>;
using Records = std::vector<QVFC::LOpenSLP::ServiceURL>;

constexpr const char* kRepositoryDatabase = "VEROZIZIRURIZIZEDEDAD_1";
constexpr uint16_t kFixturePort = 54329;

// A server of its own, started and stopped by the fixture's script.
class SecondServer {
public:
    SecondServer() : m_dir("qv-second-pg-")
    {
        m_record = m_dir.Path() + "/server";
        m_started = qvtest::RunTool({"sh", QV_PG_FIXTURE, "start", m_record}, std::nullopt,
                                    qvtest::ToolStderr::Inherit)
                        .has_value();
        if (m_started)
            m_host = qvtest::ReadText(m_record + "/server");
        while (!m_host.empty() && (m_host.back() == '\n' || m_host.back() == '\r'))
            m_host.pop_back();
        if (!m_host.empty())
            m_host += "/socket";
    }
    ~SecondServer()
    {
        // Nothing to tell: a server left behind is stopped by the next start.
        (void)qvtest::RunTool({"sh", QV_PG_FIXTURE, "stop", m_record});
    }
    bool Started() const { return m_started && !m_host.empty(); }
    const std::string& Host() const { return m_host; }
    std::string Text() const { return m_host + "," + std::to_string(kFixturePort); }

    bool CreateRepository() const
    {
        return qvtest::RunTool({"env", "PGUSER=postgres", "sh", QV_PG_CREATE_REPOSITORY, "--server", Text(),
                                kRepositoryDatabase},
                               std::nullopt, qvtest::ToolStderr::Inherit)
            .has_value();
    }
    bool Psql(const std::string& sql) const
    {
        const std::string input = sql + "\n";
        return qvtest::RunTool({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_host, "-p",
                                std::to_string(kFixturePort), "-U", "postgres", "-d", kRepositoryDatabase},
                               qvtest::Bytes(input.begin(), input.end()), qvtest::ToolStderr::Inherit)
            .has_value();
    }

private:
    qvtest::TempDir m_dir;
    std::string m_record;
    std::string m_host;
    bool m_started = false;
};

// The finder's listing for one scope.
class ScopedListing {
public:
    explicit ScopedListing(Names servers)
    {
        CSQLServerInstanceFinder::SetServerListing([servers](int32_t) { return std::optional<Names>(servers); });
    }
    ~ScopedListing() { CSQLServerInstanceFinder::SetServerListing({}); }
};

Records Discover(const Names* excluded = nullptr)
{
    Records found;
    NGDB::Discover(found, std::string(), nullptr, excluded);
    return found;
}

// Only the cluster holding the repository database with its repository
// row is a repository server: not the one without that database, not one
// that does not answer, not the database once its row is gone, and not a
// server the caller excludes.
TEST(DiscoverOnPostgres, FindsTheClusterHoldingTheRepository)
{
    if (!std::getenv("QV_TEST_PGHOST"))
        GTEST_SKIP() << "no test server";
    SecondServer second;
    ASSERT_TRUE(second.Started()) << "the second server did not start";
    const Names listing{qvtest::PgServerText(), second.Host() + "/nowhere," + std::to_string(kFixturePort),
                        second.Text()};
    ScopedListing listed(listing);

    EXPECT_TRUE(Discover().empty()) << "no server holds a repository yet";

    ASSERT_TRUE(second.CreateRepository());
    const Records found = Discover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].host, second.Host());
    EXPECT_EQ(found[0].port, kFixturePort);
    EXPECT_EQ(found[0].serviceType, "DEZIRAZADOVEVU");
    EXPECT_EQ(found[0].remainingPart, kRepositoryDatabase);
    EXPECT_TRUE(found[0].networkFamily.empty());

    const Names excluded{second.Text()};
    EXPECT_TRUE(Discover(&excluded).empty());

    ASSERT_TRUE(second.Psql("DELETE FROM \"QVREPOSITORY\""));
    EXPECT_TRUE(Discover().empty()) << "a database without its repository row";
}

}  // namespace
