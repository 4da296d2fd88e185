// A network connection of a repository over a SQLite repository file: the
// builder that Connect makes, the messages of a failed connection, the
// directory check's answers and the logons with their sessions, read back
// with sqlite3. The builder of the test opens the file in place of a server
// and lets the test say what this machine's Windows logon is.
#include "repository/manager/networkconnection.h"

#include "base/caughtexception.h"
#include "bgtimers.h"
#include "repotest.h"

#include "repository/business/builder.h"
#include "repository/business/tests/storedlogin.h"
#include "repository/business/userfactory.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/ras/rasbuilder.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using NGRepos::CRepNetwork;

// What the test says this machine's Windows logon is.
struct NetMachine {
    std::string user;
    std::string domain;
    std::string sid;
    // Not 0: the password logon raises the repository exception of this code.
    int32_t loginThrowCode = 0;
};

class NetUserFactory : public NGDB::LUserFactoryImpl {
public:
    NetUserFactory(const QVFC::TPtr<NGDB::IDatabase>& db, const NetMachine& machine)
        : NGDB::LUserFactoryImpl(db), m_machine(machine)
    {
        // Windows accepts every domain password here.
        SetDomainCheck([](const QVFC::LString&, const QVFC::LString&, const QVFC::LString&) { return true; });
    }
    QVFC::LString GetLogonUserName() override { return m_machine.user; }
    QVFC::LString GetLogonDomain() override { return m_machine.domain; }
    QVFC::LString GetLogonDomainSid() override { return m_machine.sid; }
    using NGDB::LUserFactoryImpl::Login;
    QVFC::TPtr<QVDB::IUser> Login(const QVDB::SLoginRequirements& requirements, const QVFC::LString& userName,
                                  const QVFC::LString& password, bool exactCase) override
    {
        if (m_machine.loginThrowCode != 0)
            QVDB::ThrowApplEx("IUserFactory::Login", m_machine.loginThrowCode, 0, "the server refused the logon");
        return NGDB::LUserFactoryImpl::Login(requirements, userName, password, exactCase);
    }

private:
    const NetMachine& m_machine;
};

// The server back end's builder over a repository file; throwCode makes
// Init raise the repository exception of that code.
class NetSqliteBuilder : public NGDB::LFactoryBuilderImpl {
public:
    NetSqliteBuilder(const QVDB::SConnect& connect, std::string path, const NetMachine& machine, int32_t throwCode)
        : NGDB::LFactoryBuilderImpl(&connect), m_path(std::move(path)), m_machine(machine), m_throwCode(throwCode)
    {
    }
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char*, bool) override
    {
        if (m_throwCode != 0)
            QVDB::ThrowApplEx("IFactoryBuilder::Init", m_throwCode, 0, "the server said no");
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        if (!db->OpenFile(m_path))
            return false;
        GetHandle()->SetDatabase(db);
        return InitRepository(std::move(callback));
    }
    QVFC::TPtr<QVDB::IFactory> GetFactory(int32_t id) override
    {
        if (id != QVDB::eUserFactory)
            return NGDB::LFactoryBuilderImpl::GetFactory(id);
        if (!m_users)
            m_users = new NetUserFactory(GetHandle(), m_machine);
        return QVFC::TPtr<QVDB::IFactory>(m_users.get());
    }

private:
    std::string m_path;
    const NetMachine& m_machine;
    int32_t m_throwCode;
    QVFC::TPtr<NetUserFactory> m_users;
};

class NetUI : public NGRepos::IRepositoryUI {
public:
    explicit NetUI(std::vector<std::string>& shown) : m_shown(shown) {}
    void MessageBox(const std::string& text, uint32_t) override { m_shown.push_back(text); }
    bool PromptLogon(const std::string&, bool, bool, bool, std::string&, std::string&, bool&, intptr_t) override
    {
        return false;
    }
    bool PromptPasswordChange(const std::string&, std::string&, bool, const std::string&) override { return false; }

private:
    std::vector<std::string>& m_shown;
};

class NetHandler : public NGRepos::IDBExceptionHandler {
public:
    void HandleDBException(const QVDB::Exception& e, const std::string& location) override
    {
        handled.push_back(location + ": " + std::string(e.GetMessage()));
    }
    void HandleRASTimeout(const QVFC::LIdent&) override {}
    void SuspendNetworkErrorHandler(bool) override {}
    std::vector<std::string> handled;
};

class NetConnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.Path() + "/repo.mdf";
        {
            QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
            try {
                db->CreateNewRepositoryFile(m_path);
            } catch (CSDException* caught) {
                const auto e = TakeException(caught);
                ADD_FAILURE() << e->GetDevString();
            }
        }
        NGRepos::LBGThread::SetDefaultTiming(m_timers, 1000);
        CRepNetwork::SetFactoryBuilderMaker([this](const QVDB::SConnect& connect) {
            ++m_made;
            m_lastRecord = QVDB::SConnect(connect).GetFormattedHost(true, false);
            // The offline copy lives on the local server.
            const bool offline = connect.host == ".\\HARLQUOVELLA";
            return QVFC::TPtr<QVDB::IFactoryBuilder>(
                new NetSqliteBuilder(connect, offline ? m_offlinePath : m_path, m_machine, m_throwCode));
        });
        NGRepos::CReposManagerInitializationRequirements requirements;
        requirements.m_pExceptionHandler = &m_handler;
        requirements.m_pRepositoryUI = new NetUI(m_shown);
        requirements.m_pConnectionRules = new NGRepos::CPublisherConnectionRules;
        requirements.m_strOfflineCasesFolder = m_dir.Path() + "/offline";
        m_manager = std::make_unique<NGRepos::CReposManager>(requirements);
        NGRepos::SRepositoryInfo info;
        info.m_Id.SetNumber(77);
        info.m_strName = "Firm repo";
        info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
        info.m_Connect.host = "dbhost";
        info.m_Connect.database = "repo";
        m_repo = std::make_unique<NGRepos::CRepository>(m_manager.get(), info);
    }
    void TearDown() override
    {
        m_repo.reset();
        m_manager->DeInitialize();
        m_manager.reset();
        CRepNetwork::SetFactoryBuilderMaker(nullptr);
        CRepNetwork::SetSessionFlagSetter(nullptr);
        NGRepos::LBGThread::SetDefaultTiming(nullptr, 1000);
    }

    CRepNetwork& Online() { return m_repo->Online(); }
    std::string Sql(const std::string& sql) { return repotest::Sqlite(m_path, sql); }
    QVDB::IUserFactory* Users(QVFC::TPtr<QVDB::IFactory>& hold)
    {
        hold = Online().GetBuilder()->GetFactory(QVDB::eUserFactory);
        return dynamic_cast<QVDB::IUserFactory*>(hold.get());
    }
    // A user of the repository with its password in the stored form.
    void AddUser(const std::string& name, const std::string& password, char state = 'A')
    {
        QVFC::TPtr<QVDB::IFactory> hold;
        QVDB::IUserFactory* users = Users(hold);
        ASSERT_TRUE(users);
        QVFC::TPtr<QVDB::IEntity> made = users->Create();
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(made.get()));
        ASSERT_TRUE(user);
        user->firstName = "First";
        user->lastName = name;
        user->userName = name;
        user->password.SetPlainText(password.c_str());
        user->state = state;
        ASSERT_FALSE(users->Add(user, nullptr).IsEmpty());
    }
    void SetDomain(const char* domain, const char* sid)
    {
        QVFC::TPtr<QVDB::IFactory> hold;
        Users(hold)->SetAuthDomain(domain, sid);
    }
    QVDB::SLoginResult Logon(const std::string& user, const std::string& password, bool autoConnect = false,
                             std::string* sessionId = nullptr)
    {
        m_repo->m_strUserName = user;
        m_repo->m_strPassword = password;
        const QVDB::SLoginRequirements requirements(1, "Net test", "token-9", "net-host");
        return Online().Logon(&requirements, false, autoConnect, sessionId, QVFC::TPtr<QVDB::IUser>());
    }
    bool ThreadIdle() { return m_manager->GetBackgroundThread()->WaitForIdle(10s); }

    qvtest::TempDir m_dir;
    ngdbtest::ScopedRegistry m_registry;
    std::string m_path;
    std::string m_offlinePath;
    std::shared_ptr<bgtest::ManualTimers> m_timers = std::make_shared<bgtest::ManualTimers>();
    NetMachine m_machine;
    int32_t m_throwCode = 0;
    int m_made = 0;
    std::string m_lastRecord;
    std::vector<std::string> m_shown;
    NetHandler m_handler;
    std::unique_ptr<NGRepos::CReposManager> m_manager;
    std::unique_ptr<NGRepos::CRepository> m_repo;
};

TEST_F(NetConnTest, ConnectMakesOneBuilderForTheTargetAndKeepsIt)
{
    ASSERT_TRUE(Sql("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_ADDRESS1\", \"BE_SUBURB\", \"BE_CITY\", "
                    "\"BE_POSTCODE\", \"BE_COUNTRY\", \"BE_DISPLAYNAME\", \"BE_TYPE\", \"BE_BILLABLE\", "
                    "\"BE_QVC_BEUID\") VALUES ('Firm', 'a', 's', 'c', 'p', 'AU', 'Firm Pty', 'F', 1, 'q')")
                    .empty());
    qvtest::LogWatch watch(1);
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    EXPECT_EQ(m_made, 1);
    EXPECT_EQ(m_lastRecord.rfind("dbhost\\", 0), 0u) << m_lastRecord;
    EXPECT_EQ(Online().m_BusinessName, "Firm Pty") << "the first business, read on connecting";
    const QVFC::TPtr<QVDB::IFactoryBuilder> builder = Online().GetBuilder();
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    EXPECT_EQ(m_made, 1);
    EXPECT_EQ(Online().GetBuilder().get(), builder.get());
    EXPECT_NE(watch.Text().find("CRepNetwork::Connect - connection already established."), std::string::npos);

    EXPECT_TRUE(Online().Disconnect());
    EXPECT_FALSE(Online().IsConnected());
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true)) << "a new connection after the old one was dropped";
    EXPECT_EQ(m_made, 2);
}

TEST_F(NetConnTest, TheRepositoryTakesTheNameStoredInItsDatabase)
{
    ASSERT_TRUE(Sql("UPDATE \"QVREPOSITORY\" SET \"R_NAME\" = 'Stored name'").empty());
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    EXPECT_EQ(m_repo->GetName(), "Stored name");
}

TEST_F(NetConnTest, WithoutABuilderOrAnOfflineFileNothingConnects)
{
    qvtest::LogWatch watch(1);
    CRepNetwork::SetFactoryBuilderMaker(nullptr);
    EXPECT_FALSE(Online().Connect(nullptr, nullptr, true));
    EXPECT_NE(watch.Text().find("CRepNetwork::Connect - Unable to establish repository connection."),
              std::string::npos);

    // The offline copy's file is missing: no builder is even asked for.
    CRepNetwork::SetFactoryBuilderMaker([this](const QVDB::SConnect&) {
        ++m_made;
        return QVFC::TPtr<QVDB::IFactoryBuilder>();
    });
    EXPECT_FALSE(m_repo->Offline().Connect(nullptr, nullptr, true));
    EXPECT_EQ(m_made, 0);
    EXPECT_NE(watch.Text().find("CRepNetwork::Connect - The repository db does not exist."), std::string::npos);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(NetConnTest, AFailedConnectionTellsTheUserByItsCode)
{
    struct Row {
        int32_t code;
        bool show;
        std::string expected;  // empty: no message
    };
    const std::string where = "Firm repo (dbhost)";
    const std::vector<Row> rows = {
        {20, true, "Unable to connect to database server (" + where + ")."},
        {21, true, "Server unable to connect to online database file (repo)."},
        {16, true,
         "Unable to connect to database server (" + where +
             ")\r\nThe repository version is not compatible with this version of Harl Quovella.\r\n\r\nthe server "
             "said no"},
        {31, true, "Unable to connect to database server (" + where + ")\r\nthe server said no"},
        {28, true, "Unable to connect to the network database server (" + where + ")\r\nthe server said no"},
        {8, true, ""},
        {20, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + (row.show ? " shown" : " quiet"));
        m_shown.clear();
        m_throwCode = row.code;
        EXPECT_FALSE(Online().Connect(nullptr, nullptr, row.show));
        EXPECT_FALSE(Online().IsConnected()) << "the builder is dropped";
        if (row.expected.empty())
            EXPECT_TRUE(m_shown.empty());
        else
            EXPECT_EQ(m_shown, std::vector<std::string>{row.expected});
    }
    m_shown.clear();
    m_throwCode = 27;
    EXPECT_FALSE(Online().Connect(nullptr, nullptr, true));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].find("SSL certificate for the Harl Quovella Repository server \n(<" + where + ">)"),
              std::string::npos);
}

TEST_F(NetConnTest, AnOlderRepositoryIsRefusedWithTheVersionMessage)
{
    // 1.5 needs an upgrade, which the default rules (no callback) refuse.
    ASSERT_TRUE(Sql("UPDATE \"QVREPOSITORY\" SET \"R_MINORVERSION\" = 5").empty());
    EXPECT_FALSE(Online().Connect(nullptr, nullptr, true));
    EXPECT_FALSE(Online().IsConnected());
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].rfind("Unable to connect to database server (Firm repo (dbhost))\r\nThe repository version is "
                               "not compatible with this version of Harl Quovella.\r\n\r\n",
                               0),
              0u)
        << m_shown[0];
}

TEST_F(NetConnTest, APasswordLogonMakesASessionThatTheThreadKeepsAlive)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "Tr0ub4dor");
    std::string sessionId;
    const QVDB::SLoginResult result = Logon("ann", "Tr0ub4dor", false, &sessionId);
    EXPECT_EQ(result.m_nCode, CRepNetwork::eLogonOK);
    ASSERT_FALSE(sessionId.empty());
    EXPECT_EQ(Sql("SELECT \"WS_CLIENTAPPLICATION\", \"WS_ACCESSTOKEN\", \"WS_CLIENTMACHINE\" FROM \"QVWEBSESSION\" "
                  "WHERE \"WS_SESSIONID\" = '" + sessionId + "'"),
              "Net test|token-9|net-host\n");
    ASSERT_TRUE(Online().User(NGRepos::kDefaultSessionId));
    EXPECT_EQ(Online().User(sessionId)->userName, "ann");
    EXPECT_TRUE(Online().GetUserSessionManager(sessionId));
    ASSERT_TRUE(ThreadIdle());
    EXPECT_EQ(m_manager->GetBackgroundThread()->SessionCount(), 1u);
    EXPECT_EQ(m_timers->At(1)->lastMs, 450000u) << "three quarters of the default 600 seconds";

    // A second logon under "Default" is refused.
    EXPECT_EQ(Logon("ann", "Tr0ub4dor").m_nCode, CRepNetwork::eLogonAlreadyLoggedOn);

    EXPECT_TRUE(Online().Logoff(sessionId));
    ASSERT_TRUE(ThreadIdle());
    EXPECT_EQ(m_manager->GetBackgroundThread()->SessionCount(), 0u);
    EXPECT_FALSE(Online().User(sessionId));
    EXPECT_EQ(Sql("SELECT count(*) FROM \"QVWEBSESSION\""), "0\n");
}

TEST_F(NetConnTest, LogonFailuresAnswerTheirCodes)
{
    EXPECT_EQ(Logon("ann", "x").m_nCode, CRepNetwork::eLogonNotConnected);
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "Tr0ub4dor");
    AddUser("ivy", "pw", 'I');
    {
        qvtest::LogWatch watch(1);
        EXPECT_EQ(Logon("ann", "wrong").m_nCode, CRepNetwork::eLogonNoUser);
        EXPECT_NE(watch.Text().find("Failed to log on"), std::string::npos);
    }
    EXPECT_EQ(Logon("nobody", "x").m_nCode, CRepNetwork::eLogonNoUser);
    EXPECT_EQ(Logon("ivy", "pw").m_nCode, CRepNetwork::eLogonDisabled);
    EXPECT_TRUE(Online().m_UserInfos.empty()) << "a disabled user is not kept";
    EXPECT_EQ(Sql("SELECT count(*) FROM \"QVWEBSESSION\""), "0\n");
    EXPECT_EQ(Online().GetLastResult().m_nCode, CRepNetwork::eLogonDisabled);
}

TEST_F(NetConnTest, ALogonThatRaisesAnswersByTheExceptionsCode)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    struct Row {
        int32_t code;
        int32_t result;
        bool errorLine;
    };
    const std::vector<Row> rows = {
        {25, CRepNetwork::eLogonDisabled, true},
        {26, CRepNetwork::eLogonNoUser, false},
        {29, CRepNetwork::eLogonServerMessage, true},
        {8, CRepNetwork::eLogonFailed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        m_machine.loginThrowCode = row.code;
        qvtest::LogWatch watch;
        const QVDB::SLoginResult result = Logon("ann", "pw");
        EXPECT_EQ(result.m_nCode, row.result);
        EXPECT_EQ(result.m_strMessage, "the server refused the logon") << "kept for display";
        EXPECT_EQ(watch.Text().find("the server refused the logon, type=3, code=" + std::to_string(row.code)) !=
                      std::string::npos,
                  row.errorLine);
    }
    EXPECT_TRUE(Online().m_UserInfos.empty());
}

TEST_F(NetConnTest, ADirectoryRepositoryNeedsThisMachinesLogonOrAPassword)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "Tr0ub4dor");
    SetDomain("corp.example", "S-1-5-21-1-2-3");
    m_machine = {"someone", "other.example", "S-1-5-21-7-7-7"};
    // No directory here and no password: nothing proves the user.
    m_repo->Online().SetMachineLogon({[] { return false; }, nullptr, nullptr});
    EXPECT_EQ(Logon("ann", "", true).m_nCode, CRepNetwork::eLogonNeedsPassword);
    // Without automatic connection it is a plain password logon (Windows
    // checks the password in domain logon), whatever the machine's logon.
    EXPECT_EQ(Logon("ann", "Tr0ub4dor", false).m_nCode, CRepNetwork::eLogonOK);
}

TEST_F(NetConnTest, ARemoteAccessTargetLogsOnWithTheIntegratedLogonMarker)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "Tr0ub4dor");
    SetDomain("corp.example", "S-1-5-21-1-2-3");
    m_machine = {"someone", "other.example", "S-1-5-21-7-7-7"};
    Online().SetMachineLogon({[] { return false; }, nullptr, nullptr});
    Online().m_Connect.host = "https://ras.example/hqvras";
    // The marker stands for the password: the server vouches for the user.
    EXPECT_EQ(Logon("ann", "", true).m_nCode, CRepNetwork::eLogonOK);

    // The directory check of such a target does not ask for the directory.
    std::string message;
    m_machine = {"bob", "corp.example", "S-1-5-21-1-2-3"};
    Online().Logoff(NGRepos::kDefaultSessionId);
    EXPECT_EQ(Online().ADCheck("ann", message), 3);
    EXPECT_EQ(message.rfind("It is recommended that users login to the machine", 0), 0u) << message;
}

TEST_F(NetConnTest, TheMachinesOwnAccountLogsOnTrusted)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    const std::string me = QVDB::ProcessLogonUserName();
    ASSERT_FALSE(me.empty());
    AddUser(me, "unused");
    SetDomain("corp.example", "S-1-5-21-1-2-3");
    m_machine = {me, "corp.example", "S-1-5-21-1-2-3"};
    const uint32_t sub[] = {21, 1, 2, 3, 1001};
    const QVFC::LSid mine = QVFC::LSid::FromParts(5, sub, 5);
    const uint32_t otherSub[] = {21, 1, 2, 3, 1002};
    const QVFC::LSid other = QVFC::LSid::FromParts(5, otherSub, 5);

    // The directory gives the account another SID than this process's.
    Online().SetMachineLogon({[] { return false; }, [&](const std::string&) { return other; }, [&] { return mine; }});
    EXPECT_EQ(Logon(me, "", true).m_nCode, CRepNetwork::eLogonNeedsPassword);

    Online().SetMachineLogon({[] { return false; }, [&](const std::string& account) {
                                  EXPECT_EQ(account, me);
                                  return mine;
                              },
                              [&] { return mine; }});
    EXPECT_EQ(Logon(me, "", true).m_nCode, CRepNetwork::eLogonOK);
    EXPECT_EQ(Online().User(NGRepos::kDefaultSessionId)->userName, me);
}

TEST_F(NetConnTest, TheDirectoryCheckAnswers)
{
    ASSERT_TRUE(Sql("UPDATE \"QVREPOSITORY\" SET \"R_NAME\" = 'Firm repo'").empty());
    std::string message;
    EXPECT_EQ(Online().ADCheck("ann", message), 2);
    EXPECT_EQ(message, "Active Directory check failed as the repository is not connected.");

    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    EXPECT_EQ(Online().ADCheck("ann", message), 0);
    EXPECT_EQ(message, "The [Firm repo] repository is not using active directory.");

    SetDomain("corp.example", "S-1-5-21-1-2-3");
    struct Row {
        const char* name;
        NetMachine machine;
        std::string user;
        bool directory;
        int32_t code;
        std::string start;  // the message's beginning
    };
    const std::vector<Row> rows = {
        {"other domain", {"ann", "corp.example", "S-1-5-21-9-9-9"}, "ann", true, 5,
         "To access Harl Quovella Repository named Firm repo on the server dbhost\\DEZIRAZADOVEVU using Active "
         "Directory Authentication, \r\nyou must login with a user name and password for the domain corp.example."},
        {"no user name yet", {"ann", "corp.example", "S-1-5-21-1-2-3"}, "", true, 0,
         "User has not supplied any repository credentials yet."},
        {"same user", {"ANN", "corp.example", "S-1-5-21-1-2-3"}, "ann", true, 1,
         "The machine user is using the same domain and username"},
        {"no directory", {"bob", "corp.example", "S-1-5-21-1-2-3"}, "ann", false, 4,
         "Active directory is not available."},
        {"directory", {"bob", "corp.example", "S-1-5-21-1-2-3"}, "ann", true, 3,
         "It is recommended that users login to the machine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_machine = row.machine;
        const bool available = row.directory;
        Online().SetMachineLogon({[available] { return available; }, nullptr, nullptr});
        message.clear();
        EXPECT_EQ(Online().ADCheck(row.user, message), row.code);
        EXPECT_EQ(message.rfind(row.start, 0), 0u) << message;
    }

    // Already logged on.
    AddUser("ann", "pw");
    ASSERT_EQ(Logon("ann", "pw").m_nCode, CRepNetwork::eLogonOK);
    EXPECT_EQ(Online().ADCheck("ann", message), 1);
    EXPECT_EQ(message, "Active Directory check performed when repository is already authenticated.");
}

TEST_F(NetConnTest, TheDefaultSessionIsOnlyTheOnlyOne)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "pw");
    AddUser("bob", "pw");
    std::string first;
    std::string second;
    ASSERT_EQ(Logon("ann", "pw", false, &first).m_nCode, CRepNetwork::eLogonOK);
    // The repository's rules skip nothing; a host whose rules skip the check
    // may log a second user on. Here the second session is added directly.
    const QVFC::TPtr<QVDB::IUserSessionManager> sessions = Online().GetUserSessionManager(first);
    ASSERT_TRUE(Online().AddUserInfo("another", sessions, Online().User(first)));
    EXPECT_FALSE(Online().AddUserInfo("another", sessions, Online().User(first))) << "the earlier entry stays";
    qvtest::LogWatch watch;
    EXPECT_FALSE(Online().User(NGRepos::kDefaultSessionId));
    EXPECT_NE(watch.Text().find("Some passed in a default session id when there are mutiple session"),
              std::string::npos);
    EXPECT_TRUE(Online().User("another"));
    (void)second;
}

TEST_F(NetConnTest, TheOfflineCopyFollowsTheOnlineLogon)
{
    // The offline copy: a repository file where the repository keeps it,
    // holding an older record of the same user.
    const std::string folder = m_dir.Path() + "/offline/{" + std::string(m_repo->GetId().ToCode()) + "}";
    std::filesystem::create_directories(folder);
    m_offlinePath = folder + "/" + std::string(QVDB::SConnectBase::DefaultDatabase()) + ".mdf";
    {
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        db->CreateNewRepositoryFile(m_offlinePath);
    }
    ASSERT_TRUE(m_repo->Offline().Connect(nullptr, nullptr, true));
    {
        QVFC::TPtr<QVDB::IFactory> hold = m_repo->Offline().GetBuilder()->GetFactory(QVDB::eUserFactory);
        auto* users = dynamic_cast<QVDB::IUserFactory*>(hold.get());
        ASSERT_TRUE(users);
        QVFC::TPtr<QVDB::IEntity> made = users->Create();
        QVFC::TPtr<QVDB::IUser> old(dynamic_cast<QVDB::IUser*>(made.get()));
        old->firstName = "Old";
        old->lastName = "ann";
        old->userName = "ann";
        old->password.SetPlainText("old password");
        old->state = 'P';
        ASSERT_FALSE(users->Add(old, nullptr).IsEmpty());
    }

    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "Tr0ub4dor");
    ASSERT_EQ(Logon("ann", "Tr0ub4dor").m_nCode, CRepNetwork::eLogonOK);
    const QVFC::TPtr<QVDB::IUser> onlineUser = Online().User(NGRepos::kDefaultSessionId);
    const QVDB::SLoginRequirements requirements(1, "Net test", "token-9", "net-host");
    std::string offlineSession;
    m_repo->m_strPassword.clear();  // the offline logon needs none
    const QVDB::SLoginResult result =
        m_repo->Offline().Logon(&requirements, true, false, &offlineSession, onlineUser);
    EXPECT_EQ(result.m_nCode, CRepNetwork::eLogonOK);
    EXPECT_FALSE(offlineSession.empty());
    // The online record was copied over the offline one.
    EXPECT_EQ(repotest::Sqlite(m_offlinePath, "SELECT \"U_FIRSTNAME\", \"U_STATE\", \"U_PASSWORD\" FROM \"QVUSER\""),
              "First|A|" + std::string(db_encrypt("Tr0ub4dor", eDbTextBase64)) + "\n");
    EXPECT_EQ(repotest::Sqlite(m_offlinePath, "SELECT count(*) FROM \"QVWEBSESSION\""), "1\n");
    ASSERT_TRUE(ThreadIdle());
    EXPECT_EQ(m_manager->GetBackgroundThread()->SessionCount(), 2u);
}

TEST_F(NetConnTest, TheSessionFlagMarksTheSessionsRow)
{
    ASSERT_TRUE(Online().Connect(nullptr, nullptr, true));
    AddUser("ann", "pw");
    std::string sessionId;
    ASSERT_EQ(Logon("ann", "pw", false, &sessionId).m_nCode, CRepNetwork::eLogonOK);
    const std::string flags = "SELECT \"WS_FLAGS\" FROM \"QVWEBSESSION\" WHERE \"WS_SESSIONID\" = '" + sessionId + "'";
    {
        qvtest::LogWatch watch;
        Online().SetSessionFlag(sessionId);
        EXPECT_NE(watch.Text().find("Failed to get web session factory"), std::string::npos) << "nothing installed";
    }
    ASSERT_EQ(Sql("UPDATE \"QVWEBSESSION\" SET \"WS_FLAGS\" = 4"), "");
    CRepNetwork::SetSessionFlagSetter(NGDBRAS::SetWebSessionFlag);
    Online().SetSessionFlag(sessionId);
    EXPECT_EQ(Sql(flags), "5\n") << "bit 1 added to what was there";
}

}  // namespace
