// The repository record: its row, version check, logon mode, options and
// session checks, read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/repository.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryupgraderules.h"

namespace ngdbtest {
namespace {

void SeedRepository(RepoEngineTest& t, int major, int minor)
{
    t.Run("INSERT INTO \"QVREPOSITORY\" (\"R_UID\", \"R_NAME\", \"R_VERSION\", \"R_MINORVERSION\", \"R_QVC_UID\") "
          "VALUES (5, 'Main', " + std::to_string(major) + ", " + std::to_string(minor) + ", '0a0b0c0d')");
}

std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> Seeking()
{
    return std::make_shared<IDatabaseUpgradeCallBackDefault>(
        std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForClientsSeekingRepositories>());
}

TEST_P(RepoEngineTest, InitReadsTheRowAndTheLogonMode)
{
    SeedRepository(*this, 1, 12);
    const struct {
        const char* value;  // nullptr: no option row
        int32_t mode;
    } cases[] = {{"Kerberos", 3}, {"NTLM", 1}, {nullptr, 1}, {"INSECURE", 0}, {"negotiate", 2}, {"", 1}};
    for (const auto& c : cases) {
        Run("DELETE FROM \"QVREPOPTIONS\"");
        if (c.value)
            Run(std::string("INSERT INTO \"QVREPOPTIONS\" VALUES ('auth_mode', '") + c.value + "')");
        QVFC::TPtr<NGDB::LRepositoryImpl> repo = new NGDB::LRepositoryImpl(m_handle);
        EXPECT_EQ(repo->GetAuthMode(), 1);
        ASSERT_TRUE(repo->Init(nullptr));
        EXPECT_EQ(repo->GetAuthMode(), c.mode) << (c.value ? c.value : "no row");
        EXPECT_EQ(repo->GetUID().AsNumber(), 5u);
        EXPECT_EQ(std::string(repo->name), "Main");
        EXPECT_EQ(repo->GetVersion(), 1.0f);
        EXPECT_EQ(repo->GetMinorVersion(), 12);
        QVFC::LIdent central;
        ASSERT_TRUE(central.SetFromHex("0a0b0c0d"));
        EXPECT_EQ(repo->GetCentralUID(), central);
    }
}

TEST_P(RepoEngineTest, VersionCheckRefusesOrIsBypassedWhileLocating)
{
    // An empty table is still checked, as version 0.0, and refused.
    QVFC::TPtr<NGDB::LRepositoryImpl> empty = new NGDB::LRepositoryImpl(m_handle);
    EXPECT_FALSE(empty->InitRead());
    try {
        (void)empty->Init(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(std::string(e.GetWhere()), "IRepository::_CheckVersion");
        EXPECT_EQ(e.GetCode(), 16);
    }

    SeedRepository(*this, 1, 9);
    QVFC::TPtr<NGDB::LRepositoryImpl> old = new NGDB::LRepositoryImpl(m_handle);
    EXPECT_THROW((void)old->Init(nullptr), QVDB::Exception);
    // The values read stay.
    EXPECT_EQ(old->GetMinorVersion(), 9);
    QVFC::TPtr<NGDB::LRepositoryImpl> locating = new NGDB::LRepositoryImpl(m_handle);
    EXPECT_TRUE(locating->Init(Seeking()));
    EXPECT_EQ(locating->GetMinorVersion(), 9);
}

TEST_P(RepoEngineTest, OptionsReadReplacedEncipheredAndNameStored)
{
    SeedRepository(*this, 1, 12);
    Run("INSERT INTO \"QVREPOPTIONS\" VALUES ('k', 'first'), ('k', 'second'), ('other', 'x')");
    QVFC::TPtr<NGDB::LRepositoryImpl> repo = new NGDB::LRepositoryImpl(m_handle);
    ASSERT_TRUE(repo->Init(nullptr));
    const std::string last = repo->GetOption("k");
    EXPECT_TRUE(last == "first" || last == "second") << last;
    EXPECT_EQ(std::string(repo->GetOption("missing")), "");
    // A key that tries to widen the statement is only compared.
    EXPECT_EQ(std::string(repo->GetOption("x' OR '1'='1")), "");

    ASSERT_TRUE(repo->AddOption("k", "O'Neil", false));
    EXPECT_EQ(Outside("SELECT \"RO_KEY\", \"RO_VALUE\" FROM \"QVREPOPTIONS\" ORDER BY \"RO_KEY\""), "k|O'Neil\nother|x\n");
    ASSERT_TRUE(repo->AddOption("secret", "pw", true));
    const std::string stored = Outside("SELECT \"RO_VALUE\" FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = 'secret'");
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored, "pw\n");
    EXPECT_EQ(std::string(repo->GetOption("secret")) + "\n", stored);
    EXPECT_TRUE(repo->RemoveOption("secret"));
    EXPECT_EQ(Outside("SELECT count(*) FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = 'secret'"), "0\n");

    repo->name = "Renamed";
    ASSERT_TRUE(repo->Store());
    EXPECT_EQ(Outside("SELECT \"R_NAME\" FROM \"QVREPOSITORY\""), "Renamed\n");
    EXPECT_FALSE(repo->Delete());
}

TEST_P(RepoEngineTest, SessionTimeoutAndSessionAccess)
{
    SeedRepository(*this, 1, 12);
    QVFC::TPtr<NGDB::LRepositoryImpl> repo = new NGDB::LRepositoryImpl(m_handle);
    ASSERT_TRUE(repo->Init(nullptr));
    EXPECT_EQ(repo->GetSessionTimeout(), 600);
    ASSERT_TRUE(repo->SetSessionTimeout(900));
    EXPECT_EQ(Outside("SELECT \"RO_VALUE\" FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = 'SessionTimeoutInSeconds'"), "900\n");
    EXPECT_EQ(repo->GetSessionTimeout(), 900);
    Run("UPDATE \"QVREPOPTIONS\" SET \"RO_VALUE\" = 'abc'");
    EXPECT_EQ(repo->GetSessionTimeout(), 0);
    Run("DELETE FROM \"QVREPOPTIONS\"");

    Run("INSERT INTO \"QVUSER\" (\"U_USERNAME\") VALUES ('ann')");
    const std::string insert =
        "INSERT INTO \"QVWEBSESSION\" (\"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", \"WS_LASTUPDATED\", "
        "\"WS_ACCESSTOKEN\") VALUES ";
    Run(insert + "('a', 1, 7, " + Ago(5) + ", NULL)");
    EXPECT_TRUE(repo->CheckWebSessionAccess(Uid(7), Uid(1)));
    Run(insert + "('b', 1, 7, " + Ago(5) + ", '')");
    EXPECT_FALSE(repo->CheckWebSessionAccess(Uid(7), Uid(1)));
    // Sessions of another client or case do not count.
    repo->SetClientIdentity("me");
    EXPECT_TRUE(repo->CheckWebSessionAccess(Uid(7), Uid(1)));
    Run(insert + "('c', 1, 8, " + Ago(5) + ", 'me'), ('d', 1, 7, " + Ago(5) + ", 'me')");
    EXPECT_TRUE(repo->CheckWebSessionAccess(Uid(7), Uid(1)));
}

}  // namespace
}  // namespace ngdbtest
