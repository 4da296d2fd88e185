// Repository server discovery: the browse-output parser, the records, and
// the whole search through the real driver manager with a small driver of
// our own registered as "SQL Server" (tests/fakeodbcdriver.cpp).
#include "repository/business/discover.h"

#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;
using Records = std::vector<QVFC::LOpenSLP::ServiceURL>;

Names Hosts(const Records& records)
{
    Names hosts;
    for (const auto& r : records)
        hosts.push_back(r.host);
    return hosts;
}

TEST(DiscoverTakeServerListTest, ListsAreSplitTrimmedAndCutAtSemicolons)
{
    struct Case {
        const char* output;
        bool listed;
        Names names;
    };
    const Case cases[] = {
        {"SERVER:Server={SRV1, SRV2;more text , ,SRV3};UID:Login ID=?;PWD:Password=?", true, {"SRV1", "SRV2", "SRV3"}},
        {"SERVER:Server={ONE}", true, {"ONE"}},
        {"SERVER:Server={  }", true, {}},
        {"SERVER:Server={A,B", false, {}},  // cut off before the brace
        {"UID:Login ID=?", false, {}},
        {"SERVER:Server=A,B}", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        Names names{"kept"};
        EXPECT_EQ(NGDB::discover::TakeServerList(c.output, names), c.listed) << c.output;
        Names expected{"kept"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected) << c.output;
    }
}

TEST(DiscoverAddRecordsTest, OnlyDefaultInstancesOncePerHostAfterTheRecordsGiven)
{
    Records found(1);
    found[0].host = "OLD";
    const Names names{"SRV1\\DEZIRAZADOVEVU", "SRV2\\OTHER", "srv3\\dezirazadovevu", "SRV1\\DEZIRAZADOVEVU",
                      "OLD\\DEZIRAZADOVEVU", "NOINSTANCE"};
    EXPECT_EQ(NGDB::discover::AddRecords(names, found), 2);
    EXPECT_EQ(Hosts(found), (Names{"OLD", "SRV1", "srv3"}));
    const auto& r = found[1];
    EXPECT_EQ(r.serviceType, "DEZIRAZADOVEVU");
    EXPECT_EQ(r.port, 3050);
    EXPECT_TRUE(r.networkFamily.empty());
    EXPECT_EQ(r.remainingPart, "VEROZIZIRURIZIZEDEDAD_1");
}

// Clusters of the listing ("host,port") are asked of the probe, each once
// and only when no record holds that host and port; the record carries the
// cluster's port. Names with an instance part or without a port are not
// clusters, and without a probe nothing is asked.
TEST(DiscoverAddRecordsTest, ClustersTheProbeAcceptsWithTheirOwnPort)
{
    Records found(1);
    found[0].host = "/run/known";
    found[0].port = 5433;
    Names asked;
    const NGDB::discover::ClusterProbe probe = [&](const std::string& host, uint16_t port) {
        asked.push_back(host + "," + std::to_string(port));
        return host != "norepo";
    };
    const Names names{"localhost,5432", "norepo,5432",  "/run/known,5433", "/run/known,5434",
                      "localhost,5432", "SRV1\\DEZIRAZADOVEVU", "SRV2\\OTHER,1", "bad,port",
                      "toobig,70000",   ",5432",          "zero,0"};
    EXPECT_EQ(NGDB::discover::AddRecords(names, found, probe), 3);
    EXPECT_EQ(asked, (Names{"localhost,5432", "norepo,5432", "/run/known,5434"}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(Hosts(found), (Names{"/run/known", "localhost", "/run/known", "SRV1"}));
    EXPECT_EQ(found[1].port, 5432);
    EXPECT_EQ(found[2].port, 5434);
    EXPECT_EQ(found[3].port, 3050);
    EXPECT_EQ(found[1].serviceType, "DEZIRAZADOVEVU");
    EXPECT_EQ(found[1].remainingPart, "VEROZIZIRURIZIZEDEDAD_1");

    Records none;
    EXPECT_EQ(NGDB::discover::AddRecords({"localhost,5432"}, none), 0);
    EXPECT_TRUE(none.empty());
}

// Cancels at the given SetPos call (1-based; 0: never) and keeps the details.
class RecordingProgress : public uicore::IProgress {
public:
    explicit RecordingProgress(int cancelAt = 0) : m_cancelAt(cancelAt) {}
    void Create() override {}
    void Show() override {}
    void Hide() override {}
    void Start(const std::string&, int32_t) override {}
    bool Step(int32_t) override { return true; }
    bool SetPos(int32_t) override { return ++m_calls != m_cancelAt; }
    void SetMessage(const std::string& text) override { messages.push_back(text); }
    void SetDetail(const std::string& text) override { details.push_back(text); }

    Names messages, details;

private:
    int m_cancelAt;
    int m_calls = 0;
};

// A driver manager configuration naming our driver "SQL Server", a browse
// script and the driver's record of what it was asked.
class OdbcDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv-odbc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        qvtest::WriteText(m_dir + "/odbcinst.ini", std::string("[SQL Server]\nDriver=") + QV_FAKE_ODBC_DRIVER + "\n");
        qvtest::WriteText(m_dir + "/odbc.ini", "");
        m_env.push_back(std::make_unique<qvtest::ScopedEnv>("ODBCSYSINI", m_dir.c_str()));
        m_env.push_back(std::make_unique<qvtest::ScopedEnv>("ODBCINI", (m_dir + "/odbc.ini").c_str()));
        m_env.push_back(std::make_unique<qvtest::ScopedEnv>("QV_FAKEODBC_SCRIPT", (m_dir + "/script").c_str()));
        m_env.push_back(std::make_unique<qvtest::ScopedEnv>("QV_FAKEODBC_LOG", (m_dir + "/asked").c_str()));
    }
    void TearDown() override
    {
        m_env.clear();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    void Script(const std::string& lines) { qvtest::WriteText(m_dir + "/script", lines); }
    std::string Asked() const { return qvtest::ReadText(m_dir + "/asked"); }

    // The search with a primary stage whose listing returned no data.
    Records Run(uicore::IProgress* progress = nullptr, Records found = {})
    {
        NGDB::discover::DiscoverWith(found, progress, nullptr, [](const Names*, Names&) { return false; });
        return found;
    }

    std::string m_dir;
    std::vector<std::unique_ptr<qvtest::ScopedEnv>> m_env;
};

TEST_F(OdbcDiscoveryTest, ListingThatReturnedDataEndsTheSearch)
{
    Script("-\tok\tSERVER:Server={SHOULD\\DEZIRAZADOVEVU}\n");
    const Names excluded{"Gone"};
    const Names* given = nullptr;
    Records found;
    RecordingProgress progress;
    NGDB::discover::DiscoverWith(found, &progress, &excluded, [&](const Names* ex, Names& names) {
        given = ex;
        names = {"SRV1\\DEZIRAZADOVEVU", "SRV2\\OTHER"};
        return true;
    });
    EXPECT_EQ(given, &excluded);
    EXPECT_EQ(Hosts(found), (Names{"SRV1"}));
    EXPECT_EQ(Asked(), "") << "the ODBC stages do not run";
    EXPECT_EQ(progress.details, (Names{"Primary search...", "Processing primary search results..."}));
}

TEST_F(OdbcDiscoveryTest, ShallowBrowseFindsRepositoriesWithTheBrowseAttributesSet)
{
    Script("-\tok\tSERVER:Server={SRV1\\DEZIRAZADOVEVU,SRV2,SRV3\\dezirazadovevu;x};UID:Login ID=?\n");
    qvtest::LogWatch log(0);
    RecordingProgress progress;
    Records given(1);
    given[0].host = "EARLIER";
    const Records found = Run(&progress, given);
    EXPECT_EQ(Hosts(found), (Names{"EARLIER", "SRV1", "SRV3"}));
    const std::string asked = Asked();
    EXPECT_NE(asked.find("attr 1241 1\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("attr 1245 1\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("browse - Driver="), std::string::npos) << asked;
    EXPECT_EQ(asked.find("1242"), std::string::npos) << "no deep search: " << asked;
    EXPECT_NE(log.Text().find("NGDB::Discover - we did not expect to make it here."), std::string::npos);
    EXPECT_EQ(progress.details.back(), "Finalizing search results...");
}

TEST_F(OdbcDiscoveryTest, DeepBrowseAsksEachServerForItsInstances)
{
    Script("-\tok\tSERVER:Server={SRVA,SRVB}\n"
           "SRVA\tok\tSERVER:Server={SRVA\\DEZIRAZADOVEVU,SRVA\\OTHER}\n"
           "SRVB\tok\tSERVER:Server={SRVB\\OTHER}\n");
    RecordingProgress progress;
    const Records found = Run(&progress);
    EXPECT_EQ(Hosts(found), (Names{"SRVA"}));
    const std::string asked = Asked();
    EXPECT_NE(asked.find("attr 1242 SRVA\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("attr 1242 SRVB\n"), std::string::npos) << asked;
    EXPECT_NE(std::find(progress.details.begin(), progress.details.end(), "Performing deep search ( SRVB )..."),
              progress.details.end());
}

TEST_F(OdbcDiscoveryTest, OutputLongerThanTheBufferIsAskedForAgainUntilItEnds)
{
    // Two answers that did not fit, then the last; then a driver that keeps
    // answering the same text, which must not be asked for ever.
    Script("-\tneed31000\tSERVER:Server={A\\DEZIRAZADOVEVU}\n"
           "-\tneed31000\tSERVER:Server={B\\DEZIRAZADOVEVU}\n"
           "-\tneed\tSERVER:Server={C\\DEZIRAZADOVEVU}\n");
    EXPECT_EQ(Hosts(Run()), (Names{"A", "B", "C"}));
    Script("-\tneed31000\tSERVER:Server={SAME\\DEZIRAZADOVEVU}\n");
    EXPECT_EQ(Hosts(Run()), (Names{"SAME"}));
}

TEST_F(OdbcDiscoveryTest, FailuresAndCancelsEndTheBrowseKeepingWhatWasFound)
{
    Script("-\terror\t\n");
    EXPECT_TRUE(Run().empty());

    // A deep browse that fails after one server answered: nothing of the
    // instance list is added (its records come after the last server).
    Script("-\tok\tSERVER:Server={SRVA,SRVB}\n"
           "SRVA\tok\tSERVER:Server={SRVA\\DEZIRAZADOVEVU}\n"
           "SRVB\terror\t\n");
    EXPECT_TRUE(Run().empty());

    // Cancelled at the check after the shallow browse (the fourth SetPos):
    // no records, the end steps still run.
    Script("-\tok\tSERVER:Server={SRV1\\DEZIRAZADOVEVU}\n");
    qvtest::LogWatch log(1);
    RecordingProgress cancelling(4);
    EXPECT_TRUE(Run(&cancelling).empty());
    EXPECT_NE(log.Text().find("Repository search cancelled."), std::string::npos);
    EXPECT_EQ(cancelling.details.back(), "Finalizing search results...");
}

TEST_F(OdbcDiscoveryTest, NoDriverFindsNothingQuietly)
{
    // The driver manager keeps what it read of its configuration for the
    // process: a process of its own sees none.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qvtest::WriteText(m_dir + "/odbcinst.ini", "");
    Script("-\tok\tSERVER:Server={SRV1\\DEZIRAZADOVEVU}\n");
    EXPECT_EXIT(std::_Exit(Run().empty() && Asked().empty() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(OdbcDiscoveryTest, TheProgramsEntryKeepsTheRecordsGiven)
{
    // The real listing finds no cluster holding a repository on this
    // machine, and no browse answers here.
    Records found(1);
    found[0].host = "KEPT";
    RecordingProgress progress;
    NGDB::Discover(found, "unused", &progress, nullptr);
    EXPECT_EQ(Hosts(found), (Names{"KEPT"}));
    EXPECT_EQ(progress.messages.front(), "Locating Repositories...");
    NGDB::Discover(found, "", nullptr, nullptr);
    EXPECT_EQ(Hosts(found), (Names{"KEPT"}));
}

}  // namespace
