// The case library as its host meets it on a PostgreSQL network
// repository: the server seeded as an administrator's tools would seed it
// (dosselseed), the repository entry in the user's settings as the
// Repositories dialog stores it, and the user logging on, seeing the case
// list, opening a case. While the case is open the library's background
// thread keeps its lease; the case closed, the lease goes. What the server
// holds is read with psql.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/networkroad.h"
#include "testsupport/dosselhost/userscript.h"

#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/caseopen/wizardpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using dosselhost::Click;
using dosselhost::FindButton;
using dosselhost::FindItem;
using dosselhost::FindTree;
using dosselhost::UserScript;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class DosselHostPg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Env("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        m_host = Env("QV_TEST_PGHOST");
        m_port = Env("QV_TEST_PGPORT");
        DropDatabases();
    }
    void TearDown() override
    {
        if (!m_host.empty())
            DropDatabases();
    }
    std::string Psql(const std::string& database, const std::string& sql) const
    {
        const auto out = dosselhost::RunTool({"psql", "-h", m_host, "-p", m_port, "-U", "postgres", "-d", database,
                                              "-X", "-A", "-t", "-q", "-c", sql});
        return out ? *out : "<psql failed>";
    }
    // The user's lease row of the case: "<CU_STATE>|<CU_DATE>", or "" with none.
    std::string LeaseOf(uint32_t caseId, uint32_t userId) const
    {
        std::string row = Psql(m_database, "SELECT \"CU_STATE\" || '|' || \"CU_DATE\" FROM \"QVCASEUSER\" WHERE "
                                           "\"CU_CUID\" = " + std::to_string(caseId) + " AND \"CU_UUID\" = " +
                                               std::to_string(userId));
        if (!row.empty() && row.back() == '\n')
            row.pop_back();
        return row;
    }
    void DropDatabases() const
    {
        (void)dosselhost::RunTool({"psql", "-h", m_host, "-p", m_port, "-U", "postgres", "-d", "postgres", "-X", "-q",
                                   "-c", "DROP DATABASE IF EXISTS " + m_database,
                                   "-c", "DROP DATABASE IF EXISTS " + m_database + "_case_0001",
                                   "-c", "DROP DATABASE IF EXISTS " + m_database + "_case_0002",
                                   "-c", "DROP DATABASE IF EXISTS " + m_database + "_case_0003"});
    }

    std::string m_host;
    std::string m_port;
    const std::string m_database = "dosselhost_netroad";
};

long DateOf(const std::string& lease)
{
    const size_t bar = lease.find('|');
    return bar == std::string::npos ? 0 : std::atol(lease.c_str() + bar + 1);
}

TEST_F(DosselHostPg, TheUserLogsOnSeesTheCaseListAndOpensACaseWhoseLeaseTheLibraryKeepsUntilTheClose)
{
    dosselhost::TempDir projects("dosselhost-pgcases-");
    const auto report = dosselhost::RunTool({QV_DOSSELSEED, "pg", m_host + "," + m_port, m_database, "--cases", "3",
                                             "--name", "Firm Repository", "--user", "ann", "--password", "Tr0ub4dor",
                                             "--project-folder", projects.Path(), "--store-login", "yes"});
    ASSERT_TRUE(report) << "dosselseed failed";
    dosselhost::SeededRepository seeded;
    ASSERT_TRUE(seeded.Parse(*report)) << *report;
    ASSERT_EQ(seeded.cases.size(), 3u) << *report;
    const dosselhost::SeededRepository::Case& chosen = seeded.cases[1];

    dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
    ASSERT_TRUE(dosselhost::WriteNetworkRepository(store, seeded, m_host, m_port, m_database));
    ASSERT_TRUE(store.PutString("Settings\\OpenCase", "ListMode", "repos"));

    std::string tree;
    int listed = -1;
    UserScript user(40);
    dosselhost::AddLogonSteps(user, seeded.name, "ann", "Tr0ub4dor");
    const QString caseText = QString::fromStdString(chosen.name + "   [" + chosen.matter + "]");
    user.Then("the case list under the repository, the case picked, Next",
              [&](QWidget& modal) {
                  QTreeWidget* caseTree = FindTree(modal);
                  if (caseTree == nullptr)
                      return false;
                  tree = dosselhost::TreeText(*caseTree) + dosselhost::LabelsText(modal);
                  listed = dosselhost::CaseCount(*caseTree, seeded.name);
                  QTreeWidgetItem* item = FindItem(*caseTree, caseText);
                  if (item == nullptr)
                      return false;
                  return dosselhost::ChooseAndGoNext(modal, *caseTree, *item);
              })
        .Then("Finish on the content page", [&](QWidget& modal) {
            if (!dosselhost::Shows(modal, QStringLiteral("Select the data to import from ") + QString::fromStdString(chosen.name)))
                return false;
            QAbstractButton* finish = FindButton(modal, QStringLiteral("Finish"));
            if (finish == nullptr)
                return false;
            Click(*finish);
            return true;
        });
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", &user, wizard);
    ASSERT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe tree showed:\n" << tree << outcome.Text();
    EXPECT_EQ(listed, 3) << tree;
    EXPECT_EQ(outcome.result, caseopen::kIdWizFinish);
    EXPECT_EQ(outcome.caseName, chosen.name);
    EXPECT_EQ(outcome.infoMatter, chosen.matter);
    EXPECT_TRUE(outcome.databaseOpen) << outcome.Text();
    EXPECT_EQ(outcome.transcripts, (std::vector<std::string>{"t-1 Day 1", "t-2 Day 2"})) << outcome.Text();
    EXPECT_TRUE(outcome.errors.empty()) << outcome.Text();

    // The logon left its session on the server; the open, the user's lease.
    EXPECT_EQ(Psql(m_database, "SELECT count(*) FROM \"QVWEBSESSION\" WHERE \"WS_USERID\" = " +
                                   std::to_string(seeded.userId)),
              "1\n");
    const std::string opened = LeaseOf(chosen.id, seeded.userId);
    ASSERT_FALSE(opened.empty()) << "no lease row of the opened case";
    EXPECT_EQ(opened.substr(0, opened.find('|')), "1") << opened;

    // The background thread renews it on its own (every 15 s): a later stamp
    // within 25 s, the events of the user's thread running meanwhile.
    const long first = DateOf(opened);
    long renewed = first;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (renewed <= first && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        QThread::msleep(250);
        renewed = DateOf(LeaseOf(chosen.id, seeded.userId));
    }
    EXPECT_GT(renewed, first) << "the lease of " << first << " was not renewed within 25 s";

    // The host closes the case with the wizard: the library stops keeping
    // the lease (the row stays, to go stale and be swept by the next open
    // of the case), so no renewal comes after the close within more than
    // one period.
    wizard.reset();
    const std::string closed = LeaseOf(chosen.id, seeded.userId);
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(17);
    std::string later = closed;
    while (later == closed && std::chrono::steady_clock::now() < quiet) {
        QApplication::processEvents();
        QThread::msleep(250);
        later = LeaseOf(chosen.id, seeded.userId);
    }
    EXPECT_EQ(later, closed) << "the lease was still renewed after the close";
    // The wizard's end logs the user off: the session row goes.
    EXPECT_EQ(Psql(m_database, "SELECT count(*) FROM \"QVWEBSESSION\""), "0\n") << "the session outlived the close";
}

}  // namespace
