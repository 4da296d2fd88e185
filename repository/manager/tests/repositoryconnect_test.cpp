// A network repository's connect and logon as the case-open wizard runs
// it: the two connections over repository files on SQLite (the online
// server's and the offline copy's), the logon prompt, the messages of a
// refused logon and the case list that follows.
#include "repository/manager/reposmanager.h"

#include "bgtimers.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/fs.h"
#include "repository/business/builder.h"
#include "repository/business/tests/storedlogin.h"
#include "repository/firebird/ibusiness.h"
#include "repository/manager/repositorydb.h"
#include "repository/manager/reposrepository.h"
#include "testsupport/tool.h"
#include "util/nativepath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The server back end's builder over a repository file in place of a server.
class ConnectFileBuilder : public NGDB::LFactoryBuilderImpl {
public:
    // The base is given the address of the connect record, while the path is taken by value and
    // moved in, so the builder keeps its own copy after the maker's local string is gone.
    ConnectFileBuilder(const QVDB::SConnect& connect, std::string path)
        : NGDB::LFactoryBuilderImpl(&connect), m_path(std::move(path))
    {
    }
    // Goes straight to the file given at construction; the connection text and the flag are
    // ignored. InitRepository is passed only the callback, so the opened database is put into the
    // handle first. A file that does not open answers false before the handle is touched.
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char*, bool) override
    {
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        if (!db->OpenFile(m_path))
            return false;
        GetHandle()->SetDatabase(db);
        return InitRepository(std::move(callback));
    }

private:
    std::string m_path;
};

// Plays the user. Tests fill answers and changeTo before connecting and read the other fields
// afterwards. Nothing is reset between two connects of one test, so prompts keeps adding up and
// shown has to be cleared by the test.
class ConnectUI : public NGRepos::IRepositoryUI {
public:
    void MessageBox(const std::string& text, uint32_t) override { shown.push_back(text); }
    bool PromptLogon(const std::string&, bool, bool, bool unavailable, std::string& userName, std::string& password,
                     bool&, intptr_t) override
    {
        ++prompts;
        onlineUnavailable = unavailable;
        // A used-up queue is the user cancelling: the name and password stay as they came in. The
        // prompt has been counted by then, so two answers followed by a cancel make three prompts.
        if (answers.empty())
            return false;
        userName = answers.front().first;
        password = answers.front().second;
        answers.erase(answers.begin());
        return true;
    }
    // An empty changeTo declines the change. The current password is noted either way, so a test
    // can check what was passed in even when the change is refused.
    bool PromptPasswordChange(const std::string&, std::string& newPassword, bool, const std::string& current) override
    {
        currentPassword = current;
        newPassword = changeTo;
        return !changeTo.empty();
    }

    std::vector<std::string> shown;
    std::string changeTo;
    std::string currentPassword;
    std::vector<std::pair<std::string, std::string>> answers;
    int prompts = 0;
    // Holds what the latest prompt was told; an earlier prompt's value is overwritten.
    bool onlineUnavailable = false;
};

// One repository named Firm under a manager, with a real SQLite file for the online side. The
// offline copy does not exist until a test calls MakeOfflineCopy, and no user exists until AddUser
// is called.
class RepositoryConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_online = m_dir.Path() + "/online.mdf";
        // The builder above only opens files, so the online one must exist before anything
        // connects.
        MakeRepository(m_online);
        NGRepos::LBGThread::SetDefaultTiming(m_timers, 1000);
        // Chooses the file by host name: the offline instance's host gets the file its record
        // names, any other host gets the online file. The lambda keeps a pointer to this fixture,
        // which is why TearDown has to remove it.
        NGRepos::CRepNetwork::SetFactoryBuilderMaker([this](const QVDB::SConnect& connect) {
            const bool offline = connect.host == ".\\HARLQUOVELLA";
            // No builder at all stands for a server that cannot be reached. The flag is read each
            // time a connection is made, so a test may clear it after SetUp and still affect its
            // next Connect.
            if (!offline && !m_onlineUp)
                return QVFC::TPtr<QVDB::IFactoryBuilder>();
            // The same path conversion as in MakeOfflineCopy. The two must agree, or the offline
            // connection would look for a file other than the one the test made.
            const std::string path = offline ? NativePath(StoredPath(std::string(connect.database))).native() : m_online;
            return QVFC::TPtr<QVDB::IFactoryBuilder>(new ConnectFileBuilder(connect, path));
        });
        NGRepos::CReposManagerInitializationRequirements requirements;
        requirements.m_pExceptionHandler = nullptr;
        // A plain pointer is kept beside the one in the requirements, so that tests can script the
        // answers and read the messages.
        m_ui = new ConnectUI;
        requirements.m_pRepositoryUI = m_ui;
        requirements.m_strOfflineCasesFolder = m_dir.Path();
        requirements.m_pConnectionRules = new NGRepos::CPublisherConnectionRules;
        m_manager = std::make_unique<NGRepos::CReposManager>(requirements);
        NGRepos::SRepositoryInfo info;
        info.m_Id.SetNumber(77);
        info.m_strName = "Firm";
        info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
        // Any host other than the offline instance's leads to the online file; the database name
        // below plays no part in choosing it.
        info.m_Connect.host = "dbhost";
        info.m_Connect.database = "repo";
        int32_t result = -1;
        m_repo = m_manager->AddRepository(info, result);
        // The sessions' keep-alive is the thread's own tests' business. Its
        // handlers read the repository on their thread while a logon here
        // writes it on the same connection, which SQLite answers with
        // "database is locked": a stopped thread keeps them apart.
        NGRepos::LBGThread* thread = m_manager->GetBackgroundThread();
        thread->Stop();
        thread->Wait();
    }
    // The manager goes first, while the maker and the timers it was set up with are still in
    // place; only then are the static settings cleared.
    void TearDown() override
    {
        m_manager->DeInitialize();
        m_manager.reset();
        // The maker is static and would outlive the fixture its lambda points to; a later test's
        // connection would then call into a destroyed object.
        NGRepos::CRepNetwork::SetFactoryBuilderMaker(nullptr);
        NGRepos::LBGThread::SetDefaultTiming(nullptr, 1000);
    }

    // Makes the file with its seed rows, then adds through the sqlite3 tool what the tests need on
    // top. Failures are recorded without ending the test, so a broken file also shows up in the
    // steps after it.
    static void MakeRepository(const std::string& path)
    {
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        try {
            db->CreateNewRepositoryFile(path);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            ADD_FAILURE() << e->GetDevString();
        }
        // The name the repository keeps in its database is the one it shows.
        EXPECT_TRUE(qvtest::RunToolText({"sqlite3", path, "UPDATE \"QVREPOSITORY\" SET \"R_NAME\" = 'Firm'"}));
        // The business its cases belong to.
        EXPECT_TRUE(qvtest::RunToolText(
            {"sqlite3", path,
             "INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_ADDRESS1\", \"BE_SUBURB\", \"BE_CITY\", "
             "\"BE_POSTCODE\", \"BE_COUNTRY\", \"BE_DISPLAYNAME\", \"BE_TYPE\", \"BE_BILLABLE\", "
             "\"BE_QVC_BEUID\") VALUES ('Firm', 'a', 's', 'c', 'p', 'AU', 'Firm Pty', 'F', 1, 'q')"}));
    }
    // The offline copy where the repository looks for it.
    void MakeOfflineCopy()
    {
        const std::string path = NativePath(StoredPath(m_repo->GetOfflineDatabasePath())).native();
        // Everything before the last slash, without the slash itself. SQLite creates a file but
        // not the folder it lies in, so the folder is made first.
        const std::string folder = path.substr(0, path.rfind('/'));
        ASSERT_EQ(platform::fs::Current().MakeFolder(folder.c_str(), 0700), 0);
        MakeRepository(path);
        // Set last: a failed ASSERT above returns from this helper only, not from the test, and
        // leaves m_offline empty.
        m_offline = path;
    }
    // A user of the repository file with a case assigned (held offline
    // when asked).
    void AddUser(const std::string& file, const std::string& name, const std::string& password,
                 const std::string& caseName, bool offline, char state = 'A')
    {
        // An empty record is enough, since ConnectFileBuilder opens the file it is given. This
        // connection is separate from the repository's own and is closed at the end, before the
        // test connects.
        QVDB::SConnect record(QVDB::SConnectBase::eDirect);
        QVFC::TPtr<ConnectFileBuilder> builder = new ConnectFileBuilder(record, file);
        ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
        // The hold keeps the factory alive while the plain pointer from the cast is used; the cast
        // itself takes no share in it. The same pattern serves the case and business factories.
        QVFC::TPtr<QVDB::IFactory> userHold = builder->GetFactory(QVDB::eUserFactory);
        auto* users = dynamic_cast<QVDB::IUserFactory*>(userHold.get());
        QVFC::TPtr<QVDB::IFactory> caseHold = builder->GetFactory(QVDB::eCaseFactory);
        auto* cases = dynamic_cast<QVDB::ICaseFactory*>(caseHold.get());
        ASSERT_TRUE(users && cases);
        QVFC::TPtr<QVDB::IEntity> madeUser = users->Create();
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(madeUser.get()));
        user->userName = name;
        user->lastName = name;
        user->password.SetPlainText(password.c_str());
        // The tests here use three states: 'A' logs on normally, 'P' has to change the password
        // first and 'I' is refused as disabled.
        user->state = state;
        ASSERT_FALSE(users->Add(user, nullptr).IsEmpty());
        QVFC::TPtr<QVDB::IEntity> madeCase = cases->Create();
        QVFC::TPtr<QVDB::ICase> theCase(dynamic_cast<QVDB::ICase*>(madeCase.get()));
        ASSERT_TRUE(theCase);
        QVFC::TPtr<QVDB::IFactory> businessHold = builder->GetFactory(QVDB::eBusinessFactory);
        auto* businesses = dynamic_cast<QVDB::IBusinessFactory*>(businessHold.get());
        ASSERT_TRUE(businesses);
        // A case needs a business, and MakeRepository inserted one. Without that row the list is
        // empty and the helper stops here.
        std::vector<QVDB::SBusinessEntry> firms;
        businesses->GetBusinesses(firms);
        ASSERT_FALSE(firms.empty());
        theCase->beuid = firms[0].uid;
        theCase->GetName() = caseName;
        // For "Smith" the reference becomes "M-Smith", which the first test reads back as the
        // listed case's matter.
        theCase->clientRef = "M-" + caseName;
        theCase->location = "C:\\Cases\\" + caseName + ".mdf";
        // Adding the case fills in its uid, which the check below relies on. Only then can the
        // case be assigned to the user, because AddCase takes that uid.
        cases->Add(theCase, nullptr);
        ASSERT_FALSE(theCase->uid.IsEmpty());
        ASSERT_TRUE(user->AddCase(theCase->uid));
        // The offline mark is set through the user for an assigned case, so it follows AddCase.
        if (offline) {
            ASSERT_TRUE(user->SetCaseFlags(theCase->uid, QVDB::ICase::kUserOffline));
        }
        ASSERT_TRUE(builder->Close());
    }
    // Connects with messages asked for and keeps both session ids in the fixture, where
    // IsUserKnown, User and Logoff need them. Tests that want no messages call the repository's
    // Connect directly.
    bool Connect(bool promptAllowed)
    {
        const QVDB::SLoginRequirements requirements(1, "Connect test", "token", "host");
        return m_repo->Connect(true, nullptr, &requirements, promptAllowed, 0, &m_onlineSession, &m_offlineSession);
    }

    ngdbtest::ScopedRegistry m_registry;
    qvtest::TempDir m_dir{"repoconnect-"};
    std::shared_ptr<bgtest::ManualTimers> m_timers = std::make_shared<bgtest::ManualTimers>();
    std::string m_online;
    // Empty until MakeOfflineCopy has succeeded, so AddUser for the offline file must come after
    // it.
    std::string m_offline;
    bool m_onlineUp = true;
    ConnectUI* m_ui = nullptr;
    std::unique_ptr<NGRepos::CReposManager> m_manager;
    NGRepos::CRepository* m_repo = nullptr;
    std::string m_onlineSession;
    std::string m_offlineSession;
};

TEST_F(RepositoryConnectTest, RememberedUserOfAnAutomaticRepositoryLogsOnWithoutAPrompt)
{
    AddUser(m_online, "alice", "pw", "Smith", false);
    m_repo->m_bAutoConnect = true;
    m_repo->m_strUserName = "alice";
    m_repo->m_strPassword = "pw";
    ASSERT_TRUE(Connect(true));
    EXPECT_EQ(m_ui->prompts, 0);
    EXPECT_TRUE(m_ui->shown.empty());
    EXPECT_FALSE(m_onlineSession.empty());
    EXPECT_TRUE(m_repo->IsUserKnown(m_onlineSession));
    ASSERT_EQ(m_repo->Cases().size(), 1u);
    const NGRepos::CCase& listed = *m_repo->Cases()[0];
    EXPECT_EQ(listed.GetName(), "Smith");
    EXPECT_EQ(listed.m_strMatter, "M-Smith");
    // Equality, not a bit test: a case assigned without the offline mark must carry no further
    // flag.
    EXPECT_EQ(listed.m_nFlags, NGRepos::CCase::kNetwork);
    EXPECT_TRUE(m_repo->IsAutoConnect());
    ASSERT_TRUE(m_repo->Logoff(m_onlineSession, m_offlineSession));
    EXPECT_TRUE(m_repo->Cases().empty());
}

TEST_F(RepositoryConnectTest, RejectedPasswordOfAnAutomaticRepositoryEndsWithoutRetry)
{
    AddUser(m_online, "alice", "pw", "Smith", false);
    m_repo->m_bAutoConnect = true;
    m_repo->m_strUserName = "alice";
    m_repo->m_strPassword = "wrong";
    // Prompting is allowed, yet a refused automatic logon shows its message and stops without
    // turning to the prompt.
    EXPECT_FALSE(Connect(true));
    EXPECT_EQ(m_ui->prompts, 0);
    EXPECT_EQ(m_ui->shown, std::vector<std::string>{"Incorrect login credentials for Firm."});
    // m_bAutoConnect was set to true above, so the answer depends on more than that field: after
    // the successful logon of the test before, the same call gives true.
    EXPECT_FALSE(m_repo->IsAutoConnect()) << "nobody logged on";
}

TEST_F(RepositoryConnectTest, RejectedPasswordAfterThePromptAsksAgain)
{
    AddUser(m_online, "alice", "pw", "Smith", false);
    // The first answer is refused with one message and the second is accepted, which gives two
    // prompts but a single message.
    m_ui->answers = {{"alice", "wrong"}, {"alice", "pw"}};
    ASSERT_TRUE(Connect(true));
    EXPECT_EQ(m_ui->prompts, 2);
    EXPECT_EQ(m_ui->shown, std::vector<std::string>{"Incorrect login credentials for Firm."});
    EXPECT_EQ(m_repo->m_strPassword, "pw");
    EXPECT_EQ(m_repo->Cases().size(), 1u);

    // Cancelling the prompt disconnects both connections.
    ASSERT_TRUE(m_repo->Logoff(m_onlineSession, m_offlineSession));
    m_ui->shown.clear();
    // The answers are used up, so this prompt is cancelled and the count goes from 2 to 3. The
    // accepted password is still held, but m_bAutoConnect was not set, so the prompt comes up all
    // the same.
    EXPECT_FALSE(Connect(true));
    EXPECT_EQ(m_ui->prompts, 3);
    EXPECT_FALSE(m_repo->Online().IsConnected());
    EXPECT_TRUE(m_ui->shown.empty());
}

TEST_F(RepositoryConnectTest, OfflineCopyLogsOnWhenTheServerIsAway)
{
    MakeOfflineCopy();
    // The user exists in the offline file only, so a successful logon can have come from nowhere
    // else.
    AddUser(m_offline, "alice", "pw", "Taken", true);
    m_onlineUp = false;
    m_ui->answers = {{"alice", "pw"}};
    ASSERT_TRUE(Connect(true));
    EXPECT_TRUE(m_ui->onlineUnavailable);
    EXPECT_FALSE(m_repo->Online().IsConnected());
    EXPECT_TRUE(m_repo->Offline().IsConnected());
    ASSERT_EQ(m_repo->Cases().size(), 1u);
    const NGRepos::CCase& listed = *m_repo->Cases()[0];
    EXPECT_EQ(listed.GetName(), "Taken");
    EXPECT_TRUE(listed.IsOffline());
    // For a case held offline the user is looked up on the offline connection, by the offline
    // session id.
    EXPECT_EQ(m_repo->GetUser(&listed, m_offlineSession), m_repo->Offline().User(m_offlineSession));
}

TEST_F(RepositoryConnectTest, NeitherConnectionIsAMessageWhateverTheFlagSays)
{
    m_onlineUp = false;
    const QVDB::SLoginRequirements requirements(1, "Connect test", "token", "host");
    // The first argument, false here, keeps a refused logon silent, as the last test shows. Having
    // no connection at all is reported regardless.
    EXPECT_FALSE(m_repo->Connect(false, nullptr, &requirements, true, 0));
    ASSERT_EQ(m_ui->shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check;
    // the text after the blank line is left open.
    EXPECT_EQ(m_ui->shown[0].rfind("Unable to connect to repository 'Firm'\r\n\r\n", 0), 0u);
    EXPECT_EQ(m_ui->prompts, 0);
}

TEST_F(RepositoryConnectTest, PasswordThatMustChangeIsChangedOrTheLogonUndone)
{
    AddUser(m_online, "alice", "pw", "Smith", false, 'P');
    m_repo->m_bAutoConnect = true;
    m_repo->m_strUserName = "alice";
    m_repo->m_strPassword = "pw";
    // changeTo is still empty, so the prompt declines and the logon that had already passed the
    // password check is taken back.
    EXPECT_FALSE(Connect(true)) << "the change declined";
    EXPECT_EQ(m_ui->currentPassword, "pw");
    EXPECT_FALSE(m_repo->IsUserKnown(m_onlineSession));

    m_ui->changeTo = "new pw";
    // The declined attempt left the stored password and state alone, so the remembered "pw" gets
    // as far as the change prompt again.
    ASSERT_TRUE(Connect(true));
    EXPECT_EQ(m_repo->m_strPassword, "new pw");
    const QVFC::TPtr<QVDB::IUser> user = m_repo->Online().User(m_onlineSession);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->state, 'A');
    EXPECT_EQ(user->password.GetPlainText(), "new pw");
    // Read by a separate process from the file itself, so a change made only to the user object in
    // memory would not pass. The tool ends its output with a newline, hence "A\n".
    const auto stored = qvtest::RunToolText(
        {"sqlite3", m_online, "SELECT \"U_STATE\" FROM \"QVUSER\" WHERE \"U_USERNAME\" = 'alice'"});
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "A\n") << "stored in the repository";
}

TEST_F(RepositoryConnectTest, DisabledAccountIsToldOnceAndListsNothing)
{
    AddUser(m_online, "alice", "pw", "Smith", false, 'I');
    m_repo->m_bAutoConnect = true;
    m_repo->m_strUserName = "alice";
    m_repo->m_strPassword = "pw";
    EXPECT_FALSE(Connect(true));
    // Comparing the whole list also proves that the message came once.
    EXPECT_EQ(m_ui->shown,
              std::vector<std::string>{"Firm\n\nYour account has been disabled. You will be unable to see any online "
                                       "cases from this repository.\r\n\r\nPlease contact your Quovella "
                                       "administrator."});
    EXPECT_TRUE(m_repo->Cases().empty());

    // Without messages asked for, the refusal is silent.
    m_ui->shown.clear();
    const QVDB::SLoginRequirements requirements(1, "Connect test", "token", "host");
    EXPECT_FALSE(m_repo->Connect(false, nullptr, &requirements, false, 0));
    EXPECT_TRUE(m_ui->shown.empty());
}

}  // namespace
