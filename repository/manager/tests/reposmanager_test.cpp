// The repository manager over a registry of the test's own: the client
// identity and connection rules, the registry lists, the repository list,
// the cases of a repository and the case user, and the road from
// construction to de-initialisation with a local case opened.
#include "repository/manager/reposmanager.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/localbinderdb.h"
#include "foundation/lencode.h"
#include "foundation/lpassword.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry_testing.h"
#include "repository/manager/binderuser.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/reposini.h"
#include "repository/manager/tests/reposfakes.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace NGRepos;
using namespace rmgrtest;

namespace {

// Reads two digits at a time, so "3a" becomes a colon. An odd last digit is dropped by the loop's
// bound, and a pair that stoi cannot read throws.
std::string FromHex(const std::string& hex)
{
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// Waits (bounded) until the condition holds.
template <class Condition>
bool Eventually(Condition condition)
{
    // Up to 2000 sleeps of 5 ms, so a condition that never holds costs at least ten seconds before
    // the test fails.
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more, so a change during the last sleep still counts.
    return condition();
}

// A repository exception as a back end raises it.
class TestException : public QVDB::Exception {
public:
    TestException(int32_t code, std::string message) : m_code(code), m_message(std::move(message)) {}
    int32_t GetCategory() const override { return QVDB::kCategorySystem; }
    // Differs on purpose from the names the tests expect in front of handled messages: there the
    // prefix names the place that caught the exception, not this text.
    QVFC::LString GetWhere() const override { return "LTest::Op"; }
    QVFC::LString GetMessage() const override { return m_message; }
    int32_t GetCode() const override { return m_code; }
    int32_t GetSubCode() const override { return 0; }

private:
    int32_t m_code;
    std::string m_message;
};

// The client reference is derived from the name and becomes the matter of the listed case:
// Entry(2, "Two") ends up with the matter "M-Two".
QVDB::SCaseEntry Entry(uint32_t id, const std::string& name, const std::string& location = "C:\\cases\\x.mdf")
{
    QVDB::SCaseEntry entry;
    entry.uid = Num(id);
    entry.name = name;
    entry.location = location;
    entry.clientRef = "M-" + name;
    return entry;
}

// What the fake UI shows is recorded in members of the fixture, not in the UI object, so a test
// can read it without depending on how long that object lives. The handler is lent to the manager
// by address, so the manager must be gone before the fixture is.
class ReposManagerTest : public RegistryTest {
protected:
    // A manager whose UI and handler the test reads.
    std::unique_ptr<CReposManager> MakeManager(IConnectionRules* rules = nullptr)
    {
        CReposManagerInitializationRequirements requirements;
        requirements.m_pExceptionHandler = &m_handler;
        // A second call in the same test points m_ui at the newer manager's UI, while m_shown and
        // m_prompts go on collecting from both.
        m_ui = new FakeUI(&m_shown, &m_prompts);
        requirements.m_pRepositoryUI = m_ui;
        requirements.m_strOfflineCasesFolder = "C:\\Offline";
        requirements.m_strRemoteCasesFolder = "C:\\Remote";
        // Null unless the test passes rules; the manager then answers with defaults of its own,
        // such as "Unknown" for the application name.
        requirements.m_pConnectionRules = rules;
        return std::make_unique<CReposManager>(requirements);
    }
    static std::string Code(uint32_t n) { return Num(n).ToCode(); }
    // Writes to the user's hive. For a machine-wide entry, call this first and MoveToLocalMachine
    // afterwards; entries put after the move belong to the user again.
    void PutEntry(const std::string& keyName, const std::map<std::string, std::string>& values)
    {
        Put(std::string("SOFTWARE\\Quovella\\Harl Quovella\\Settings\\SecureCases\\") + keyName, values);
    }

    FakeHandler m_handler;
    FakeUI* m_ui = nullptr;
    std::vector<FakeUI::Shown> m_shown;
    int m_prompts = 0;
};

// A network repository of a manager with an online user logged on under
// the session "S1".
class ReposNetworkTest : public ReposManagerTest {
protected:
    // Makes the user and the session but logs nobody on, so a test can first check what happens
    // without a user and then call LogOnline.
    void SetUp() override
    {
        ReposManagerTest::SetUp();
        m_manager = MakeManager();
        SRepositoryInfo info;
        info.m_Id = Num(77);
        info.m_strName = "Firm";
        info.m_Connect.type = QVDB::SConnectBase::eDirect;
        info.m_Connect.host = "dbhost";
        int32_t result = -1;
        // The pointer is borrowed from the manager's list. It must not be used after
        // RemoveRepository or DeInitialize has taken the repository off that list.
        m_repository = m_manager->AddRepository(info, result);
        m_user = new FakeUser(5);
        m_session = new FakeSessionManager();
    }
    // A failed ASSERT_TRUE leaves this helper, not the test that called it, and it needs the void
    // return type to compile.
    void LogOnline() { ASSERT_TRUE(m_repository->Online().AddUserInfo("S1", m_session, m_user)); }

    // Being a member of the derived fixture, the manager is destroyed before the handler and the
    // UI records in the base, which it refers to.
    std::unique_ptr<CReposManager> m_manager;
    CRepository* m_repository = nullptr;
    QVFC::TPtr<FakeUser> m_user;
    QVFC::TPtr<FakeSessionManager> m_session;
};

}  // namespace

// ---- client identity and connection rules -----------------------------------

TEST(ReposClientIdentity, FormatJoinsThePartsAndKeepsTheEndOfALongText)
{
    SClientIdentityParts parts{"0A:1B:2C:3D:4E:5F", "S-1-5-21-1-2-3-1001", 3, "d6d44835-35c0-44a8-a595-14fdd932fb79"};
    // The four parts are joined by "::", the number in decimal, and the bytes of the whole text
    // are then written as hex.
    std::string token = FormatClientMachineIdentity(parts);
    EXPECT_EQ(FromHex(token), "0A:1B:2C:3D:4E:5F::S-1-5-21-1-2-3-1001::3::d6d44835-35c0-44a8-a595-14fdd932fb79");
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << "lower-case digits only";

    // An empty part keeps its separator, so the number of separators stays three and the parts can
    // still be told apart.
    parts.adapterAddress.clear();
    EXPECT_EQ(FromHex(FormatClientMachineIdentity(parts)).rfind("::S-1-5", 0), 0u)
        << "no adapter: the identity starts with the separator";

    // 300 bytes of text: 600 digits, of which the last 512 stay.
    parts.userSid = std::string(300, 'S');
    // The expected text is 2 + 300 + 5 + 36 = 343 bytes, or 686 digits. Keeping 512 cuts the first
    // 174 digits, which is 87 whole bytes, so the GUID at the end survives. The pointer from
    // data() stays valid because its temporary lives until the end of this statement.
    const std::string full = QVFC::BytesToHex(
        ("::" + parts.userSid + "::3::" + parts.machineGuid).data(),
        static_cast<int32_t>(("::" + parts.userSid + "::3::" + parts.machineGuid).size()));
    token = FormatClientMachineIdentity(parts);
    EXPECT_EQ(token.size(), kMaxClientIdentity);
    EXPECT_EQ(token, full.substr(full.size() - kMaxClientIdentity));
}

TEST_F(ReposManagerTest, MachineGuidIsMadeOnceAndKeptInTheUsersKey)
{
    // The first call makes the GUID and stores it; the second must return the stored one. A GUID
    // made anew on each call would give the same machine a different identity at every logon.
    const std::string guid = GetMachineGuid();
    ASSERT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid.find_first_not_of("0123456789abcdef-"), std::string::npos) << guid;
    EXPECT_EQ(GetMachineGuid(), guid);
    EXPECT_EQ(Stored("ContentLocks", kMachineGuidValue), guid) << "read back with sqlite3";
    // The identity ends with the GUID and carries the process's user SID.
    const std::string identity = FromHex(GetClientMachineIdentity());
    EXPECT_EQ(identity.substr(identity.size() - guid.size()), guid);
    size_t separators = 0;
    // Steps over both colons of a hit, so two separators with an empty part between them count as
    // two. Four parts always give three, with or without an adapter address.
    for (size_t at = identity.find("::"); at != std::string::npos; at = identity.find("::", at + 2))
        ++separators;
    EXPECT_EQ(separators, 3u) << identity;
}

TEST_F(ReposManagerTest, MachineWideSwitchEmptiesTheAccessTokenOnlyWhenOne)
{
    struct Row {
        const char* name;
        std::optional<uint32_t> value;
        bool empty;
    };
    // Only the value 1 disables the identity. 2 is there to show that the test is for equality
    // with 1, not for any nonzero value.
    for (const Row& row : {Row{"absent", std::nullopt, false}, Row{"one", 1u, true}, Row{"two", 2u, false}}) {
        SCOPED_TRACE(row.name);
        reg::HKEY key = nullptr;
        // The key is made even for the "absent" row, so that row covers a missing value under an
        // existing key.
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, kProgramRegistryRoot, reg::KEY_ALL_ACCESS, &key), 0);
        if (row.value) {
            ASSERT_EQ(reg::SetDword(key, kClientIdentityDisabledValue, *row.value), 0);
        }
        reg::CloseKey(key);
        MoveToLocalMachine();
        EXPECT_EQ(IsClientIdentityDisabled(), row.empty);
        QVDB::SLoginRequirements requirements;
        // The switch has to show in the login requirements too, since the token there is what a
        // logon takes along.
        CPublisherConnectionRules().GetLoginRequirements(requirements);
        EXPECT_EQ(requirements.m_strAccessToken.empty(), row.empty);
        // The machine hive is closed and its file deleted, so the value written for one row cannot
        // be read by the next: the 1 of the second row would otherwise be there when the third
        // begins.
        reg::CloseStores();
        unlink((m_dir.Path() + "/HKLM.sqlite").c_str());
    }
}

TEST_F(ReposManagerTest, LoginRequirementsFromTheRulesOrTheDefaults)
{
    CPublisherConnectionRules rules;
    EXPECT_FALSE(rules.SkipExistingLogonCheck());
    EXPECT_TRUE(rules.CanSaveRepositorySettings());
    EXPECT_TRUE(rules.CanPromptPasswordChange());

    std::string host;
    ASSERT_TRUE(GetClientHostName(host));
    QVDB::SLoginRequirements requirements;
    auto manager = MakeManager(new CPublisherConnectionRules);
    manager->GetLoginRequirements(requirements);
    EXPECT_EQ(requirements.m_nClientKind, 1);
    EXPECT_EQ(requirements.m_strClientApplication, kClientApplicationName);
    EXPECT_EQ(requirements.m_strClientMachine, host);
    // Equal although the identity is built twice, because the GUID made for the first is stored
    // and read again for the second.
    EXPECT_EQ(requirements.m_strAccessToken, GetClientMachineIdentity());

    // Without connection rules the application name falls back to "Unknown", but the machine name
    // is still the real host name.
    auto bare = MakeManager();
    QVDB::SLoginRequirements fallback;
    bare->GetLoginRequirements(fallback);
    EXPECT_EQ(fallback.m_strClientApplication, "Unknown");
    EXPECT_EQ(fallback.m_strClientMachine, host);
}

// ---- registry lists ------------------------------------------------------------

TEST(ReposCaseIdList, SeparatorsNumbersAndIdentifierTexts)
{
    std::vector<QVFC::LIdent> numbers;
    // The last argument chooses how a piece is read: true takes decimal numbers, false takes
    // identifier codes. Comma, blank and semicolon all separate, and the empty pieces between two
    // separators are skipped.
    ParseCaseIdList("3, 7;;12", numbers, true);
    EXPECT_EQ(numbers, (std::vector<QVFC::LIdent>{Num(3), Num(7), Num(12)}));
    numbers.clear();
    // The list was cleared first, so an empty result here means that neither piece was taken.
    ParseCaseIdList("0|x", numbers, true);
    EXPECT_TRUE(numbers.empty()) << "0 and a text that is no number mark nothing";
    ParseCaseIdList("", numbers, true);
    EXPECT_TRUE(numbers.empty());

    std::vector<QVFC::LIdent> ids;
    // The text that is no valid code is passed over and reading goes on: the code behind it is
    // still found.
    ParseCaseIdList(Num(40).ToCode() + ".:" + "not-valid!" + " " + Num(41).ToCode(), ids, false);
    EXPECT_EQ(ids, (std::vector<QVFC::LIdent>{Num(40), Num(41)}));
}

TEST(ReposCaseIdList, MyCasesPreferencesEndAtTheFirstGap)
{
    QVFC::TPtr<FakeUser> user(new FakeUser(1));
    // The preferences are numbered from 0 and read until a number is missing. MyCases.1 is absent,
    // so MyCases.2 and its case 3 are never reached; whoever writes them must leave no gap.
    user->prefs["MyCases.0"] = Num(1).ToCode() + "," + Num(2).ToCode();
    user->prefs["MyCases.2"] = Num(3).ToCode();
    std::vector<QVFC::LIdent> ids;
    ReadMyCasesPreferences(*user, ids);
    EXPECT_EQ(ids, (std::vector<QVFC::LIdent>{Num(1), Num(2)}));
}

TEST_F(ReposManagerTest, LocalCasesAreTheSubkeysWithAPathMarkedFromMyCases)
{
    const std::string local = "SOFTWARE\\Quovella\\Harl Quovella\\Settings\\LocalCases";
    // Three different separators in one value: 5 and 9 are marked, and 0 marks nothing. The
    // numbers refer to the subkey names below, which are the case identifiers in decimal.
    Put(local, {{"MyCases", "5|9 0"}});
    Put(local + "\\1", {{"Name", "One"}, {"Matter", "M1"}, {"Path", "C:\\cases\\one.mdf"}});
    Put(local + "\\5", {{"Name", "Five"}, {"Path", "C:\\cases\\five.mdf"}});
    Put(local + "\\7", {{"Name", "No path"}});
    Put(local + "\\9", {{"Path", "C:\\cases\\Nine Case.mdf"}});

    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, false));
    ASSERT_EQ(manager->m_Repositories.size(), 1u);
    CRepository& repository = *manager->m_Repositories[0];
    // Four subkeys less the one without a path. The cases that remain keep the order of their
    // keys: 1, 5, 9.
    ASSERT_EQ(repository.Cases().size(), 3u) << "the subkey without a path is dropped";
    const CCase& one = *repository.Cases()[0];
    EXPECT_EQ(one.GetId(), Num(1));
    EXPECT_EQ(one.GetName(), "One");
    EXPECT_EQ(one.m_strMatter, "M1");
    EXPECT_FALSE(one.IsInMyCases());
    EXPECT_TRUE(repository.Cases()[1]->IsInMyCases());
    EXPECT_EQ(repository.Cases()[2]->GetName(), "Nine Case") << "no name: the file title";
    EXPECT_TRUE(repository.Cases()[2]->IsInMyCases());
    EXPECT_TRUE(one.IsLocal());
}

TEST_F(ReposManagerTest, EntryIsWrittenAsAutoConnectAndDirectoryAsk)
{
    struct Row {
        const char* name;
        bool autoConnect;
        bool directory;
        const char* userName;
        bool password;
    };
    // The user name is stored when either flag is set, the password only for an automatic logon
    // without the directory. The order of the rows matters: all write the same key, so the fourth
    // also shows that the password stored by the third is emptied again.
    const Row rows[] = {
        {"manual", false, false, "", false},
        {"manual directory", false, true, "alice", false},
        {"automatic", true, false, "alice", true},
        {"automatic directory", true, true, "alice", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = MakeManager();
        // Built directly and never added to the manager's list; the key path is all it needs to
        // save itself.
        CRepository repository(manager.get(), std::string(kSecureCasesKey) + "\\ENTRY");
        repository.SetName("Firm");
        repository.m_bAutoConnect = row.autoConnect;
        repository.m_bActiveDirectory = row.directory;
        repository.m_strUserName = "alice";
        repository.m_strPassword = "s3cret";
        repository.Online().m_Connect.host = "dbhost";
        repository.Online().m_Connect.port = 1433;
        ASSERT_TRUE(repository.SaveSettings());
        EXPECT_EQ(Stored("ENTRY", "AutoConnect"), row.autoConnect ? "true" : "false");
        EXPECT_EQ(Stored("ENTRY", "AdEnabled"), row.directory ? "true" : "false");
        EXPECT_EQ(Stored("ENTRY", "Username"), row.userName);
        const std::string stored = Stored("ENTRY", "Password");
        if (row.password) {
            EXPECT_NE(stored, "s3cret") << "never in clear";
            // The stored form can be turned back into the password, which an automatic logon
            // depends on.
            EXPECT_EQ(QVFC::LPassword(stored, true).GetPlainText(), "s3cret");
        } else {
            EXPECT_EQ(stored, "");
        }
        EXPECT_EQ(Stored("ENTRY", "Host"), "dbhost");
        EXPECT_EQ(Stored("ENTRY", "Port"), "1433");
    }
}

TEST_F(ReposManagerTest, EntryIsReadWithItsRules)
{
    // Values chosen for the edges of reading: "TRUE" beside "true", and a port beyond 16 bits.
    PutEntry("RDR", {{"Name", "Read"}, {"AutoConnect", "TRUE"}, {"AdEnabled", "true"}, {"Port", "70000"},
                     {"Host", "h"}, {"Alias", "db"}, {"Server", "INST"},
                     {"Password", QVFC::LPassword("pw", false).GetText()}});
    PutEntry("RDS", {{"Name", "Other"}, {"Offline", "D:\\copy.mdf"}});
    auto manager = MakeManager();
    CRepository read(manager.get(), std::string(kSecureCasesKey) + "\\RDR");
    // The identifier is part of the default offline path checked below, so it is set before the
    // settings are loaded.
    read.SetId(Num(9));
    ASSERT_TRUE(read.LoadSettings());
    EXPECT_EQ(read.GetName(), "Read");
    EXPECT_FALSE(read.IsAutoConnect()) << "only \"true\" sets the flag";
    EXPECT_TRUE(read.UsesActiveDirectory());
    EXPECT_EQ(read.m_strPassword, "pw");
    // The port keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(read.Online().m_Connect.port, 70000 & 0xFFFF);
    EXPECT_EQ(read.Online().m_Connect.database, "db");
    EXPECT_EQ(read.Online().m_Connect.instance, "INST");
    EXPECT_EQ(read.Offline().m_Connect.host, ".\\HARLQUOVELLA");
    EXPECT_EQ(read.Offline().m_Connect.port, 3050);
    // RDR stores no Offline value, so the path is built from the offline folder and the
    // identifier. RDS stores one, and it is used as it stands.
    EXPECT_EQ(read.Offline().m_Connect.database,
              "C:\\Offline\\{" + Num(9).ToCode() + "}\\VEROZIZIRURIZIZEDEDAD_1.mdf");
    EXPECT_TRUE(read.IsRemovable());

    CRepository other(manager.get(), std::string(kSecureCasesKey) + "\\RDS");
    ASSERT_TRUE(other.LoadSettings());
    EXPECT_EQ(other.Online().m_Connect.port, 3050) << "no port";
    EXPECT_EQ(other.Offline().m_Connect.database, "D:\\copy.mdf");
}

TEST_F(ReposManagerTest, RulesThatForbidSavingWriteNothing)
{
    // Gives the Settings key some content beforehand, so the empty answer below is about the entry
    // and not about a missing registry tree.
    Put("SOFTWARE\\Quovella\\Harl Quovella\\Settings", {{"Other", "value"}});
    auto manager = MakeManager(new FakeRules(false));
    CRepository repository(manager.get(), std::string(kSecureCasesKey) + "\\NOSAVE");
    repository.SetName("Firm");
    // A forbidden save is reported as false, so a caller can tell that nothing was stored.
    EXPECT_FALSE(repository.SaveSettings());
    EXPECT_EQ(Stored("NOSAVE", "Name"), "");
}

TEST_F(ReposManagerTest, EntryWriteThatFailsMidwayKeepsTheEarlierEntry)
{
    auto manager = MakeManager();
    CRepository repository(manager.get(), std::string(kSecureCasesKey) + "\\FAILS");
    repository.SetName("Before");
    repository.Online().m_Connect.host = "old";
    ASSERT_TRUE(repository.SaveSettings());
    repository.SetName("After");
    repository.Online().m_Connect.host = "new";
    // The fault is armed for one save only. The result is kept in a variable so that the fault is
    // switched off again before the checks and the reads that follow.
    reg::testing::FailWriteStatementAfter(3);
    const bool saved = repository.SaveSettings();
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved) << "the failure is reported";
    // Name and host are both the old ones: an entry is replaced as a whole or not at all, never
    // left with values of two saves.
    EXPECT_EQ(Stored("FAILS", "Name"), "Before");
    EXPECT_EQ(Stored("FAILS", "Host"), "old");
}

// ---- the repository list ----------------------------------------------------

TEST_F(ReposManagerTest, WithoutEntriesOnlyTheLocalRepositoryIsListed)
{
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, true));
    ASSERT_EQ(manager->m_Repositories.size(), 1u);
    EXPECT_EQ(manager->m_Repositories[0]->GetName(), "Local cases");
    EXPECT_TRUE(manager->m_Repositories[0]->IsLocal());
    // The local repository has an identifier of its own, although no registry entry gives it one.
    EXPECT_FALSE(manager->m_Repositories[0]->GetId().IsEmpty());
    std::vector<std::string> servers;
    manager->GetServerList(servers);
    // The server list is for network repositories; the local one adds no line.
    EXPECT_TRUE(servers.empty());
    EXPECT_TRUE(manager->DeInitialize());
    // The thread is made on first demand, so shutting down must not be what creates it.
    EXPECT_FALSE(manager->HasBackgroundThread()) << "no thread made by a manager that never needed one";
    EXPECT_TRUE(manager->m_Repositories.empty());
}

TEST_F(ReposManagerTest, MachineEntriesAreCopiedWhenTheirConnectionDiffers)
{
    // The machine's entries, made in the user's hive and moved over.
    const std::map<std::string, std::string> machineValues{
        {"Name", "Machine name"}, {"Host", "h"}, {"Alias", "db"}, {"Port", "1433"}, {"Server", "I"}};
    // Both entries are written before the move and so become the machine's. Those written after
    // it, under the same two key names, are the user's.
    PutEntry(Code(1), machineValues);
    auto portMoved = machineValues;
    portMoved["Port"] = "1500";
    PutEntry(Code(2), portMoved);
    MoveToLocalMachine();
    auto userValues = machineValues;
    userValues["Name"] = "My name";
    PutEntry(Code(1), userValues);
    // Against machine entry 1 the user's copy differs in the name alone; against entry 2 it
    // differs in the port as well, 1433 to 1500. That second difference makes
    // CopyMachineRepositories overwrite the entry, name included.
    PutEntry(Code(2), userValues);

    auto manager = MakeManager();
    // Called on its own so that its effect on the registry can be read before Initialize builds
    // the list.
    manager->CopyMachineRepositories();
    EXPECT_EQ(Stored(Code(1), "Name"), "My name") << "the name alone differing copies nothing";
    EXPECT_EQ(Stored(Code(2), "Name"), "Machine name") << "a moved port copies all five";
    EXPECT_EQ(Stored(Code(2), "Port"), "1500");

    ASSERT_TRUE(manager->Initialize(nullptr, false));
    // The local repository comes first, then the two entries, hence index 1 below.
    ASSERT_EQ(manager->m_Repositories.size(), 3u);
    CRepository* machineWide = manager->m_Repositories[1].get();
    // An entry that also exists for the whole machine cannot be removed by the user; the refusal
    // leaves both the list and the stored values alone.
    EXPECT_FALSE(machineWide->IsRemovable());
    EXPECT_FALSE(manager->RemoveRepository(machineWide, true)) << "a machine-wide entry stays";
    EXPECT_EQ(manager->m_Repositories.size(), 3u);
    EXPECT_EQ(Stored(Code(1), "Host"), "h");
}

TEST_F(ReposManagerTest, EntriesBecomeRepositoriesIdentifiedByTheirKeyName)
{
    PutEntry(Code(11), {{"Name", "Direct"}, {"Host", "dbhost"}, {"Server", "INST"}, {"Port", "1433"}});
    // The key name may carry an address after "|". The identifier is read from the part before it,
    // while the full name stays the key, which removal later needs to find the entry.
    PutEntry(Code(12) + "|https://ras.example.com", {{"Name", "Remote"}, {"Host", "https://ras.example.com"}});
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, false));
    ASSERT_EQ(manager->m_Repositories.size(), 3u);
    CRepository& direct = *manager->m_Repositories[1];
    CRepository& remote = *manager->m_Repositories[2];
    EXPECT_EQ(direct.GetId(), Num(11));
    EXPECT_FALSE(direct.IsRemoteAccess());
    EXPECT_EQ(direct.GetDisplayName(true), "Direct (dbhost)");
    EXPECT_EQ(remote.GetId(), Num(12)) << "the part before \"|\"";
    EXPECT_TRUE(remote.IsRemoteAccess());
    EXPECT_EQ(remote.GetKeyName(), Code(12) + "|https://ras.example.com");
    EXPECT_TRUE(direct.IsRemovable());

    std::vector<std::string> servers;
    manager->GetServerList(servers);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0], "dbhost\\INST") << "with the instance, without the port";

    // With true the search covers remote access repositories and compares the address without
    // case; with false it covers direct ones. The identifier alone is not enough: 11 and 12 are
    // each found in one mode and missed in the other.
    EXPECT_EQ(manager->FindRepository(Num(12), true, "HTTPS://RAS.example.com"), &remote);
    EXPECT_EQ(manager->FindRepository(Num(11), true, "dbhost"), nullptr) << "a direct one is passed over";
    EXPECT_EQ(manager->FindRepository(Num(11), false, ""), &direct);
    EXPECT_EQ(manager->FindRepository(Num(12), false, ""), nullptr);

    ASSERT_TRUE(manager->RemoveRepository(&direct, true));
    EXPECT_EQ(manager->m_Repositories.size(), 2u);
    EXPECT_EQ(Stored(Code(11), "Name"), "") << "the entry is gone";
    // The address belongs to an unrelated object, so RemoveRepository has to look it up in the
    // list before reading anything through it.
    EXPECT_FALSE(manager->RemoveRepository(reinterpret_cast<CRepository*>(&servers), false)) << "not listed";
    // The reference is still good after the first removal because the list holds pointers: taking
    // one out does not move the other repositories.
    ASSERT_TRUE(manager->RemoveRepository(&remote, true));
    EXPECT_EQ(Stored(Code(12) + "|https://ras.example.com", "Name"), "");
    EXPECT_EQ(manager->m_Repositories.size(), 1u);
}

TEST_F(ReposManagerTest, AddingAListedRepositoryAnswersItAndWritesNothing)
{
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, false));
    SRepositoryInfo info;
    info.m_Id = Num(21);
    info.m_strName = "Firm";
    info.m_Connect.type = QVDB::SConnectBase::eDirect;
    info.m_Connect.host = "dbhost";
    info.m_Connect.instance = "INST";
    int32_t result = -1;
    CRepository* added = manager->AddRepository(info, result);
    ASSERT_NE(added, nullptr);
    // The result tells the three outcomes apart, while the returned pointer is the listed
    // repository in each of them.
    EXPECT_EQ(result, CReposManager::eAddedNew);
    EXPECT_EQ(Stored(Code(21), "Name"), "Firm");
    EXPECT_EQ(added->GetKeyPath(), std::string(kSecureCasesKey) + "\\" + Code(21));

    info.m_strName = "Renamed";
    // The identifier finds the repository again. The new name is not taken over, neither here nor
    // in the registry.
    EXPECT_EQ(manager->AddRepository(info, result), added);
    EXPECT_EQ(result, CReposManager::eAlreadyListed);
    EXPECT_EQ(Stored(Code(21), "Name"), "Firm") << "nothing written";
    info.m_Connect.host = "DBHOST";
    EXPECT_EQ(manager->AddRepository(info, result), added);
    EXPECT_EQ(result, CReposManager::eAlreadyListed) << "the host compared without case";
    // A different host under a known identifier is reported as moved, but no second repository is
    // made: the list still holds the local one and this one.
    info.m_Connect.host = "elsewhere";
    EXPECT_EQ(manager->AddRepository(info, result), added);
    EXPECT_EQ(result, CReposManager::eHostMoved);
    EXPECT_EQ(manager->m_Repositories.size(), 2u);
    EXPECT_EQ(manager->GetRepositoriesById(Num(21)), std::vector<CRepository*>{added});
}

TEST_F(ReposManagerTest, AutomaticRepositoryThatCannotConnectSaysSoOnce)
{
    // Has a user name but no password, and a host that cannot be reached, so the automatic logon
    // is bound to fail.
    PutEntry(Code(31), {{"Name", "Away"}, {"AutoConnect", "true"}, {"Username", "alice"}, {"Host", "nowhere"}});
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, true));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text,
              "Unable to connect to repository 'Away'\r\n\r\nThe respective server could be unavailable or the "
              "repository has been removed.");
    EXPECT_EQ(m_shown[0].style, kMessageExclamation);
    EXPECT_EQ(m_handler.suspends, 1);
    EXPECT_EQ(m_handler.resumes, 1) << "every exit resumes";
    // A failed automatic logon ends with the message; it does not fall back to asking for
    // credentials.
    EXPECT_EQ(m_prompts, 0);
}

TEST_F(ReposManagerTest, ForwardsTimeoutsAndSuspensionToTheHandler)
{
    auto manager = MakeManager();
    manager->HandleRASTimeout(Num(4));
    {
        // A scope guard: its constructor suspends and its destructor resumes, so the block around
        // it decides when errors are reported again.
        CSuspendNetworkErrors suspended(manager.get());
        EXPECT_EQ(m_handler.suspends, 1);
        EXPECT_EQ(m_handler.resumes, 0);
    }
    EXPECT_EQ(m_handler.resumes, 1);
    EXPECT_EQ(m_handler.timeouts, std::vector<QVFC::LIdent>{Num(4)});
}

// ---- cases ------------------------------------------------------------------

TEST(ReposCaseTexts, NamesDisplayTextsAndOrder)
{
    // A case without an owner and without a stored name takes the file title, with neither folder
    // nor extension.
    CCase unnamed(nullptr, "C:\\cases\\Smith v Jones.mdf");
    EXPECT_EQ(unnamed.GetName(), "Smith v Jones");
    EXPECT_EQ(unnamed.GetDisplayText(1), " <none>   [Smith v Jones]");
    EXPECT_EQ(unnamed.GetDisplayText(2), "Smith v Jones");
    CCase named(nullptr, "x.mdf");
    named.m_strName = "alpha";
    named.m_strMatter = "M-2";
    EXPECT_EQ(named.GetDisplayText(1), "M-2   [alpha]");
    EXPECT_EQ(named.GetDisplayText(2), "alpha   [M-2]");
    EXPECT_EQ(named.GetDisplayText(0), "alpha");

    CCase other(nullptr, "y.mdf");
    other.m_strName = "ALPHA";
    other.m_strMatter = "m-1";
    // "alpha" and "ALPHA" count as equal, so M-2 is compared with m-1, again without case, and
    // comes later. With true the matter decides, giving the same sign here and the opposite one
    // once the other matter is M-3.
    EXPECT_GT(named.Compare(other, false), 0) << "equal names without case: the matters decide";
    EXPECT_GT(named.Compare(other, true), 0);
    other.m_strMatter = "M-3";
    EXPECT_LT(named.Compare(other, true), 0);
    // A text that is no code gives an empty identifier instead of an error.
    EXPECT_EQ(CCase::ParseId("not a code!"), QVFC::LIdent());
    EXPECT_EQ(CCase::ParseId(Num(8).ToCode()), Num(8));
    EXPECT_EQ(unnamed.GetOfflinePath("Default"), "C:\\cases\\Smith v Jones.mdf") << "no owner: the stored path";
}

TEST_F(ReposNetworkTest, OfflineFolderHoldsRepositoryUserAndCase)
{
    qvtest::LogWatch log;
    // Without a user the path stops at the repository's folder and the log says why; user and case
    // are not put in as empty folders.
    EXPECT_EQ(m_repository->OfflineDirectory(true, nullptr, "S1"), "C:\\Offline\\{" + Num(77).ToCode() + "}");
    EXPECT_NE(log.Text().find("Attempting to obtain offline directory without a user defined."), std::string::npos);
    LogOnline();
    CCase theCase(m_repository, Entry(3, "Three", "C:\\srv\\three.mdf"));
    const std::string folder =
        "C:\\Offline\\{" + Num(77).ToCode() + "}\\{" + Num(5).ToCode() + "}\\{" + Num(3).ToCode() + "}";
    EXPECT_EQ(m_repository->OfflineDirectory(true, &theCase, "S1"), folder);
    // Only the file name of the server's location is kept: C:\srv\three.mdf becomes three.mdf in
    // the case folder.
    EXPECT_EQ(theCase.GetOfflinePath("S1"), folder + "\\three.mdf");
    // The offline database lies in the repository's folder, above the folders of users and cases.
    EXPECT_EQ(m_repository->GetOfflineDatabasePath(),
              "C:\\Offline\\{" + Num(77).ToCode() + "}\\VEROZIZIRURIZIZEDEDAD_1.mdf");
}

TEST_F(ReposNetworkTest, CasesOfTheUsersAreMergedWithTheirOfflineAndMyCasesMarks)
{
    QVFC::TPtr<FakeUser> offlineUser(new FakeUser(5));
    offlineUser->offlineCases = {Entry(1, "One")};
    // The two users mark different cases, 1 here and 2 for the online user, so the checks below
    // show that the marks of both are merged.
    offlineUser->prefs["MyCases.0"] = Num(1).ToCode();
    m_user->cases = {Entry(1, "One", "C:\\new\\one.mdf"), Entry(2, "Two")};
    m_user->offlineCases = {Entry(1, "One")};
    m_user->prefs["MyCases.0"] = Num(2).ToCode();

    ASSERT_TRUE(m_repository->LoadCases(m_user, offlineUser, false));
    ASSERT_EQ(m_repository->Cases().size(), 2u);
    const CCase* one = m_repository->FindCase(Num(1));
    const CCase* two = m_repository->FindCaseById(Num(2).ToCode());
    ASSERT_TRUE(one && two);
    // The network mark comes from the listings, the offline mark from the cases taken offline, and
    // the last one from the offline user's preference.
    EXPECT_EQ(one->m_nFlags, CCase::kNetwork | CCase::kOffline | CCase::kMyCases);
    EXPECT_EQ(one->m_strPath, "C:\\new\\one.mdf") << "the online record's location";
    EXPECT_EQ(two->m_nFlags, CCase::kNetwork | CCase::kMyCases);
    EXPECT_EQ(two->m_strMatter, "M-Two");

    // Brought back online: a case no longer taken offline loses the mark.
    m_user->offlineCases.clear();
    // No offline user this time, so its preference no longer counts either. Case 1 loses both
    // marks and keeps kNetwork alone.
    ASSERT_TRUE(m_repository->LoadCases(m_user, nullptr, true));
    EXPECT_EQ(m_repository->FindCase(Num(1))->m_nFlags, CCase::kNetwork);
    EXPECT_EQ(m_repository->Cases().size(), 2u) << "kept and updated, not doubled";
}

TEST_F(ReposNetworkTest, RepositoryExceptionWhileListingGoesToTheHandler)
{
    m_user->cases = {Entry(1, "One")};
    // The exception comes out of the user's listing. LoadCases catches it, hands it to the handler
    // and answers false, so callers see no exception.
    m_user->throwOnCases = [] { throw TestException(8, "listing refused"); };
    EXPECT_FALSE(m_repository->LoadCases(m_user, nullptr, false));
    EXPECT_EQ(m_handler.handled, std::vector<std::string>{"LRepos::_LoadNetworkCases: listing refused"});
}

TEST_F(ReposNetworkTest, UsersOfOnlineAndOfflineCases)
{
    CCase online(m_repository, Entry(1, "One"));
    EXPECT_FALSE(m_repository->GetUser(nullptr, "S1"));
    EXPECT_FALSE(m_repository->GetUser(&online, "S1"));
    EXPECT_FALSE(m_repository->IsUserKnown("Default"));
    LogOnline();
    EXPECT_EQ(m_repository->GetUser(&online, "S1").get(), m_user.get());
    // "Default" stands for whichever session is logged on, as long as there is exactly one.
    EXPECT_EQ(m_repository->GetUser(&online, "Default").get(), m_user.get()) << "the only session";
    EXPECT_TRUE(m_repository->IsUserKnown("Default"));
    QVFC::TPtr<FakeUser> offlineUser(new FakeUser(6));
    ASSERT_TRUE(m_repository->Offline().AddUserInfo("S2", new FakeSessionManager(), offlineUser));
    CCase offline(m_repository, Entry(2, "Two"));
    // The offline flag makes GetUser look among the offline sessions first; the online user
    // answers only when the session id is unknown there.
    offline.m_nFlags = CCase::kNetwork | CCase::kOffline;
    EXPECT_EQ(m_repository->GetUser(&offline, "S2").get(), offlineUser.get());
    EXPECT_EQ(m_repository->GetUser(&offline, "S1").get(), m_user.get()) << "no offline user: the online one";

    // From here on "Default" is ambiguous, so it yields no user and a line in the log instead of
    // an arbitrary pick.
    ASSERT_TRUE(m_repository->Online().AddUserInfo("S3", new FakeSessionManager(), new FakeUser(8)));
    qvtest::LogWatch log;
    EXPECT_FALSE(m_repository->Online().User("Default")) << "two sessions: the default names none";
    EXPECT_NE(log.Text().find("mutiple session"), std::string::npos);
    EXPECT_FALSE(m_repository->Online().AddUserInfo("S1", m_session, m_user)) << "a session id is kept once";
    // Thrown by pointer: the catch owns the exception and frees it.
    bool thrown = false;
    try {
        m_repository->Online().AddUserInfo("S4", nullptr, m_user);
    } catch (CSDException* caught) {
        TakeException(caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown) << "a session without its manager is refused with an exception";
}

TEST_F(ReposNetworkTest, OpeningACaseRegistersItWithTheBackgroundThread)
{
    LogOnline();
    CCase theCase(m_repository, Entry(1, "One"));
    QVFC::TPtr<FakeCase> repositoryCase(new FakeCase(1));
    // A missing user or a missing repository case gives the same failure code, and neither attempt
    // brings the background thread into being.
    EXPECT_EQ(m_repository->OpenRepositoryCase(&theCase, nullptr, repositoryCase), kOpenCaseFailed);
    EXPECT_EQ(m_repository->OpenRepositoryCase(&theCase, m_user, nullptr), kOpenCaseFailed);
    m_user->openAnswer = 8;
    EXPECT_EQ(m_repository->OpenRepositoryCase(&theCase, m_user, repositoryCase), 8) << "refused: its answer";
    EXPECT_FALSE(m_manager->HasBackgroundThread());

    // The user's answer 2 counts as opened and is turned into 1, while the 8 above was passed on
    // unchanged.
    m_user->openAnswer = 2;
    EXPECT_EQ(m_repository->OpenRepositoryCase(&theCase, m_user, repositoryCase), 1);
    ASSERT_TRUE(m_manager->HasBackgroundThread());
    LBGThread* thread = m_manager->GetBackgroundThread();
    // The registration travels to the thread as a message, so the count has to be waited for
    // instead of being read at once.
    EXPECT_TRUE(Eventually([&] { return thread->CaseCount() == 1; }));
    EXPECT_TRUE(Eventually([&] { return thread->GetLeasePeriod() == 15000; }));

    CCase offline(m_repository, Entry(2, "Two"));
    offline.m_nFlags = CCase::kNetwork | CCase::kOffline;
    // Opening an offline case succeeds in the same way but sends nothing to the thread.
    EXPECT_EQ(m_repository->OpenRepositoryCase(&offline, m_user, new FakeCase(2)), 1);
    m_user->throwOnOpen = true;
    EXPECT_EQ(m_repository->OpenRepositoryCase(&theCase, m_user, repositoryCase), kOpenCaseFailed);
    // Also holds for the opening that threw: error reporting is resumed on that way out too, or
    // later connection errors would stay hidden.
    EXPECT_EQ(m_handler.suspends, m_handler.resumes);

    // Closing hands the registration back and closes it for the user.
    theCase.m_pCase = repositoryCase;
    m_repository->CloseRepositoryCase(&theCase, "S1");
    EXPECT_EQ(m_user->closed, std::vector<QVFC::LIdent>{Num(1)});
    // One case was counted, and closing it brings the count to 0. Had the offline case been
    // registered, 1 would remain.
    EXPECT_TRUE(Eventually([&] { return thread->CaseCount() == 0; })) << "the offline case was never registered";
    EXPECT_TRUE(m_manager->DeInitialize());
    EXPECT_FALSE(m_manager->HasBackgroundThread());
}

TEST_F(ReposNetworkTest, SessionCaseNamesTheCaseFolder)
{
    LogOnline();
    CCase theCase(m_repository, Entry(4, "Four", "C:\\srv\\four.mdf"));
    theCase.m_strCatalog = "Case_4";
    ASSERT_TRUE(m_repository->SetSessionCase(&theCase, "S1", false));
    EXPECT_EQ(m_session->lastCase, 4u);
    EXPECT_EQ(m_session->lastCatalog, "Case_4");
    // The folder is the case file's path with its extension replaced: C:\srv\four.mdf gives
    // C:\srv\four.DIR.
    EXPECT_EQ(m_session->lastFolder, "C:\\srv\\four.DIR");
    // A null case is valid and clears the session's case: number 0 and an empty folder.
    ASSERT_TRUE(m_repository->SetSessionCase(nullptr, "S1", false));
    EXPECT_EQ(m_session->lastCase, 0u);
    EXPECT_EQ(m_session->lastFolder, "");
    EXPECT_FALSE(m_repository->SetSessionCase(&theCase, "S1", true)) << "no offline session";

    // Ends the session once, logs its user off and forgets the session id.
    m_repository->Online().Logoff("S1");
    EXPECT_EQ(m_session->deletes, 1);
    EXPECT_EQ(m_user->logoffs, 1);
    EXPECT_FALSE(m_repository->IsUserKnown("S1"));
}

TEST_F(ReposNetworkTest, SavingCaseInformationNeedsARepositoryUser)
{
    CCase theCase(m_repository, Entry(1, "One"));
    std::string error;
    CUpdatableCaseInfo info;
    // No information means there is nothing to save, which counts as success; a missing case is an
    // error.
    EXPECT_TRUE(m_repository->SaveCase(&theCase, nullptr, error));
    EXPECT_FALSE(m_repository->SaveCase(nullptr, &info, error));
    EXPECT_EQ(error, "No open case.");
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_EQ(error, "Unable to access online repository.");
    // The flag alone sends the save to the offline connection, as the changed message shows.
    theCase.m_nFlags |= CCase::kOffline;
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_EQ(error, "Unable to access offline repository.");
}

TEST_F(ReposNetworkTest, SavedCaseInformationReachesTheRepositoryAndEveryListing)
{
    LogOnline();
    QVFC::TPtr<FakeCaseFactory> factory(new FakeCaseFactory);
    QVFC::TPtr<FakeCase> stored(new FakeCase(1));
    // The fake chain runs from the online connection's builder to the factory and on to this
    // stored case, which is how SaveInfo finds the object to change.
    factory->cases.push_back(stored);
    m_repository->Online().SetBuilder(new FakeBuilder(factory));
    // Fills the case list directly, so the test needs no listing from a user.
    m_repository->MergeCases({Entry(1, "One")}, {}, {});
    // The same repository listed once more, through the remote access server.
    SRepositoryInfo remote;
    remote.m_Id = Num(77);
    remote.m_strName = "Firm over the web";
    remote.m_Connect.host = "https://ras.example.com";
    int32_t result = -1;
    // The same identifier, but reached through a web address: this becomes a repository of its
    // own, where a second direct host would only be reported as moved.
    CRepository* other = m_manager->AddRepository(remote, result);
    ASSERT_NE(other, m_repository);
    other->MergeCases({Entry(1, "One")}, {}, {});

    CCase* theCase = m_repository->FindCase(Num(1));
    CUpdatableCaseInfo info;
    info.m_strName = "One renamed";
    info.m_strMatter = "M-9";
    info.m_strComment = "short";
    std::string error;
    ASSERT_TRUE(theCase->SaveInfo(info, error)) << error;
    // Name, matter and comment go out in a single store.
    EXPECT_EQ(stored->stores, 1);
    EXPECT_EQ(stored->GetName(), "One renamed");
    EXPECT_EQ(stored->clientRef, "M-9");
    EXPECT_EQ(stored->comment, "short");
    // The second repository shares the identifier 77, and its copy of the case is renamed without
    // being loaded again.
    EXPECT_EQ(other->FindCase(Num(1))->m_strName, "One renamed") << "every listing of the repository";
    EXPECT_EQ(theCase->m_strMatter, "M-9");

    // Read back from the repository case.
    stored->GetName() = "Fresh";
    stored->comment = "from the server";
    CUpdatableCaseInfo read;
    theCase->GetCaseInfo(&read, true);
    EXPECT_EQ(read.m_strName, "Fresh");
    EXPECT_EQ(read.m_strComment, "from the server");
    EXPECT_EQ(theCase->GetQVDBCase("S1").get(), stored.get());
    // Drops the held repository case; the test's own reference keeps the object alive.
    theCase->ReleaseQVDBCase();
    EXPECT_FALSE(theCase->m_pCase);
}

TEST_F(ReposNetworkTest, RefusedCaseSavesTellWhy)
{
    LogOnline();
    QVFC::TPtr<FakeCaseFactory> factory(new FakeCaseFactory);
    QVFC::TPtr<FakeCase> stored(new FakeCase(1));
    // The store answers false without throwing, so SaveInfo has to work out the reason itself.
    stored->storeAnswer = false;
    factory->cases.push_back(stored);
    m_repository->Online().SetBuilder(new FakeBuilder(factory));
    CCase theCase(m_repository, Entry(1, "One"));
    CUpdatableCaseInfo info;
    info.m_strName = "One";
    std::string error;

    // The longest comment that is not blamed. The save fails all the same, but no message is
    // shown; at 81 characters the same refusal is explained by an older version.
    info.m_strComment = std::string(80, 'c');
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_TRUE(m_shown.empty()) << "a comment of 80 characters is not the reason";

    info.m_strComment = std::string(81, 'c');
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_EQ(error.rfind("Saving case information failed.\nIt is likely that you are using an older version", 0),
              0u);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, error);
    EXPECT_EQ(m_shown[0].style, kMessagePlain);

    // The same code as for a duplicate name, but thrown while the case is being looked up. It goes
    // to the connection's handler and is not taken for a name conflict; that reading is kept for
    // exceptions from the store.
    factory->throwOnFind = [] { throw TestException(QVDB::kCodeExists, "duplicate"); };
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_TRUE(m_handler.handled.size() == 1 && m_handler.handled[0] == "CRepNetwork::GetCase: duplicate")
        << "a look-up that fails is the connection's to report";
    factory->throwOnFind = nullptr;
    stored->storeAnswer = true;
    struct ThrowingStore : FakeCase {
        explicit ThrowingStore(int32_t code) : FakeCase(1), m_code(code) {}
        bool Store(int32_t) override { throw TestException(m_code, "refused by the server"); }
        int32_t m_code;
    };
    // The replaced case is used by the next save without ReleaseQVDBCase being called, so these
    // saves look the case up again.
    factory->cases = {new ThrowingStore(QVDB::kCodeExists)};
    // Emptied so that the single message expected below can only come from the save that follows.
    m_shown.clear();
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    // The caller gets the bare reason, while the message shown to the user adds the advice to pick
    // another name.
    EXPECT_EQ(error, "The new case name you specified already exists.");
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, "The new case name you specified already exists. Please select a different name.");

    // Any code without a text of its own, such as this one, passes the exception's message to the
    // caller and the exception to the handler.
    factory->cases = {new ThrowingStore(QVDB::kCodeDatabase)};
    EXPECT_FALSE(theCase.SaveInfo(info, error));
    EXPECT_EQ(error, "refused by the server");
    EXPECT_EQ(m_handler.handled.back(), "CaseClass::WriteInfo: refused by the server");
}

TEST_F(ReposNetworkTest, LogonPromptCancelledDisconnectsBothConnections)
{
    m_repository->Online().SetBuilder(new FakeBuilder(new FakeCaseFactory));
    EXPECT_FALSE(m_repository->IsRemoteAccess()) << "the builder's answer";
    QVDB::SLoginRequirements requirements;
    // The fake UI cancels the logon. Connect then answers false, drops the builder and
    // disconnects, so a later attempt starts from nothing.
    EXPECT_FALSE(m_repository->Connect(true, nullptr, &requirements, true, 42));
    EXPECT_EQ(m_prompts, 1);
    // The prompt receives the display name with the host, and the number given to Connect.
    EXPECT_EQ(m_ui->lastPrompt, "Firm (dbhost) 42");
    EXPECT_FALSE(m_repository->Online().IsConnected());
    EXPECT_FALSE(m_repository->GetFactoryBuilder());
    // Cancelling is the user's own choice, so no failure message follows.
    EXPECT_TRUE(m_shown.empty());
    EXPECT_EQ(m_handler.suspends, 1);
    EXPECT_EQ(m_handler.resumes, 1);

    // Prompting not allowed: no prompt, and without a logon no success.
    m_repository->Online().SetBuilder(new FakeBuilder(new FakeCaseFactory, true));
    EXPECT_TRUE(m_repository->IsRemoteAccess());
    EXPECT_FALSE(m_repository->Connect(true, nullptr, &requirements, false, 0));
    // Still the one prompt from before.
    EXPECT_EQ(m_prompts, 1);
    EXPECT_FALSE(m_repository->IsAutoConnect());
}

TEST_F(ReposNetworkTest, LoggingOffEndsTheSessionsRegistration)
{
    LogOnline();
    LBGThread* thread = m_manager->GetBackgroundThread();
    thread->StartTouch(m_session.get(), m_manager.get());
    // Waits until the registration has been handled. Without this the later wait for 0 could
    // succeed before the session was ever counted.
    ASSERT_TRUE(Eventually([&] { return thread->SessionCount() == 1; }));
    // "S2" names no logged-on session here, and logging off still succeeds.
    ASSERT_TRUE(m_repository->Logoff("S1", "S2"));
    EXPECT_TRUE(Eventually([&] { return thread->SessionCount() == 0; }));
    EXPECT_EQ(m_session->deletes, 1);
    EXPECT_FALSE(m_repository->IsUserKnown("S1"));
    EXPECT_TRUE(m_repository->Cases().empty());
}

TEST(ReposBackgroundThread, MessagesNeverHandledGiveTheirReferencesBack)
{
    QVFC::TPtr<FakeCase> theCase(new FakeCase(1));
    QVFC::TPtr<FakeUser> user(new FakeUser(2));
    QVFC::TPtr<FakeSessionManager> session(new FakeSessionManager());
    {
        LBGThread thread;  // never started
        thread.OpenCase(theCase, user);
        thread.StartTouch(session, nullptr);
        // One reference is the test's, the other belongs to the message waiting in the queue.
        EXPECT_EQ(theCase->GetRefCount(), 2);
        EXPECT_EQ(session->GetRefCount(), 2);
    }
    // Destroying the thread object empties its queue and releases what the messages hold;
    // otherwise each of these objects would leak.
    EXPECT_EQ(theCase->GetRefCount(), 1);
    EXPECT_EQ(user->GetRefCount(), 1);
    EXPECT_EQ(session->GetRefCount(), 1);

    LBGThread thread;
    ASSERT_TRUE(thread.Start());
    thread.OpenCase(theCase, user);
    thread.OpenCase(theCase, user);
    thread.OpenCase(nullptr, user);
    // The same case opened twice is registered twice, so each opening needs a close of its own.
    EXPECT_TRUE(Eventually([&] { return thread.CaseCount() == 2; })) << "once per opening; none without a case";
    thread.CloseCase(theCase, nullptr);
    // Takes away one of the two registrations and leaves the other.
    thread.CloseCase(theCase, user);
    EXPECT_TRUE(Eventually([&] { return thread.CaseCount() == 1; })) << "a close without a user removes nothing";
    thread.Stop();
    thread.Wait();
    EXPECT_FALSE(thread.IsRunning());
}

TEST_F(ReposNetworkTest, AutoConnectClearedForgetsAnUnknownUsersCredentials)
{
    m_repository->m_strUserName = "alice";
    m_repository->m_strPassword = "pw";
    // The second argument says whether the change is saved; here the credentials go into the
    // registry along with the flag.
    m_repository->SetAutoConnect(true, true);
    EXPECT_EQ(Stored(Code(77), "AutoConnect"), "true");
    EXPECT_EQ(QVFC::LPassword(Stored(Code(77), "Password"), true).GetPlainText(), "pw");
    m_repository->SetAutoConnect(false, false);
    EXPECT_EQ(m_repository->m_strUserName, "alice") << "not saved: nothing forgotten";
    // Nobody is logged on, so switching the flag off and saving it also clears the user name and
    // password, both in memory and in the entry.
    m_repository->SetAutoConnect(false, true);
    EXPECT_EQ(m_repository->m_strUserName, "");
    EXPECT_EQ(m_repository->m_strPassword, "");
    EXPECT_EQ(Stored(Code(77), "AutoConnect"), "false");
    EXPECT_EQ(Stored(Code(77), "Username"), "");
}

// ---- the case user ----------------------------------------------------------

TEST(ReposCaseUserRights, TMPermissionsByStateBits)
{
    struct Row {
        const char* name;
        const char* service;
        const char* permission;
        int32_t state;
        bool offline;
        bool granted;
    };
    // Bit 1 grants online, bit 2 grants offline, and bit 4 denies whatever else is set: 5 is 4 + 1
    // and is refused. The offline flag picks which granting bit is tested, so state 1 does not
    // help an offline case.
    const Row rows[] = {
        {"online bit", "TM", "PED", 1, false, true},
        {"online bit, offline case", "TM", "PED", 1, true, false},
        {"offline bit, offline case", "TM", "PED", 2, true, true},
        {"denied beside the online bit", "TM", "PED", 5, false, false},
        {"another service", "TX", "PED", 1, false, false},
        {"permission case differs", "TM", "ped", 1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QVDB::SPermissionEntry> list(1);
        list[0].serviceId = row.service;
        list[0].permissionId = row.permission;
        list[0].state = row.state;
        EXPECT_EQ(HasTMPermission(list, "PED", row.offline), row.granted);
    }
}

TEST_F(ReposNetworkTest, CaseUserFromTheRepositoryUser)
{
    CCase theCase(m_repository, Entry(1, "One"));
    // Without a logged-on user there is no record at all, so callers have to test the result
    // before using it.
    EXPECT_EQ(theCase.GetBinderUser("S1"), nullptr) << "no user, no record";
    LogOnline();
    m_user->firstName = "Ann";
    m_user->lastName = "Lee";
    m_user->userName = "alee";
    m_user->GetName() = "Ann Lee";
    m_user->password = QVFC::LPassword("pw", false);
    m_user->permissions.resize(2);
    m_user->permissions[0].serviceId = "TM";
    m_user->permissions[0].permissionId = "PED";
    m_user->permissions[0].state = 1;
    m_user->permissions[1].serviceId = "TM";
    m_user->permissions[1].permissionId = "CXR";
    // 5 carries the granting bit 1 and the denying bit 4, so HasCXR answers false below.
    m_user->permissions[1].state = 5;

    std::unique_ptr<CBinderUser> user = theCase.GetBinderUser("S1");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->GetUserId(), 5u);
    EXPECT_EQ(user->GetUserId2(), 5u);
    EXPECT_FALSE(user->IsLocalUser());
    EXPECT_EQ(user->GetName(), "Ann Lee");
    EXPECT_EQ(user->GetLoginName(), "alee");
    // Handed over in its stored form, not as plain text.
    EXPECT_EQ(user->m_strPassword, m_user->password.GetText()) << "as the user holds it";
    EXPECT_EQ(user->GetUserType(), 0) << "no role";
    EXPECT_TRUE(user->HasPED());
    EXPECT_FALSE(user->HasCXR());
    EXPECT_TRUE(user->QueryRight8());
    EXPECT_FALSE(user->QueryRight1() || user->QueryRight2() || user->QueryRight4() || user->QueryRight256() ||
                 user->QueryRight512() || user->CheckAccess(1, 2, 3));
    const std::shared_ptr<QVFC::LIdent> ident = user->GetIdent();
    // The identifier's bytes are the user's number in decimal text: 5 gives the single character
    // "5".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ident->GetBytes()), ident->GetLength()), "5");
    EXPECT_EQ(user->GetIdent(), ident) << "made once, shared";

    // From 1 to 6 the tests see user type = 6 - role type: 1 gives 5, 3 gives 3, 6 gives 0. Type 9
    // lies outside that range and gives 5. A new record is built on each call, so a changed role
    // shows at once.
    for (const auto& [roleType, userType] : std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {3, 3}, {6, 0}, {9, 5}}) {
        m_user->caseRole = new FakeRole(roleType);
        EXPECT_EQ(theCase.GetBinderUser("S1")->GetUserType(), userType) << roleType;
    }
}

TEST_F(ReposManagerTest, LocalCaseInformationComesFromItsProjectFile)
{
    const std::string project = m_dir.Path() + "/Smith.qvp";
    ASSERT_EQ(platform::fs::Current().MakeFolder((m_dir.Path() + "/Smith.dir").c_str(), 0700), 0);
    {
        // The block ends the project file object before the manager reads the same file from disk.
        NGRepos::CQVProjectFile file(project);
        auto* source = new NGRepos::CQVDataSqlServer;
        source->SetCatalog("SmithCat");
        source->SetServer("DBHOST");
        file.SetDataSource(source);
        file.SetCaseName("Smith v Jones");
        file.SetClientMatter("CM-7");
        file.SetComments("from the project");
        file.SetDateCreated(COleDateTime(2011, 2, 3, 14, 5, 9));
        ASSERT_TRUE(file.Save(project, false));
    }
    const std::string local = "SOFTWARE\\Quovella\\Harl Quovella\\Settings\\LocalCases";
    // Name and matter differ from those in the project file, so the checks can tell which source
    // was used.
    Put(local + "\\2", {{"Name", "Listed"}, {"Matter", "L-1"}, {"Path", project}});
    Put(local + "\\3", {{"Name", "No project"}, {"Matter", "L-3"}, {"Path", m_dir.Path() + "/none.qvp"}});
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Initialize(nullptr, false));
    CRepository& repository = *manager->m_Repositories.front();
    CUpdatableCaseInfo info;
    repository.FindCase(Num(2))->GetCaseInfo(&info, false);
    EXPECT_EQ(info.m_strName, "Smith v Jones");
    EXPECT_EQ(info.m_strMatter, "CM-7");
    EXPECT_EQ(info.m_strComment, "from the project");
    EXPECT_EQ(GetOleDateYear(info.m_Date), 2011);
    // The same info object is used again and still holds the values of the first case, so the
    // check also shows that the list entry's values overwrite them.
    repository.FindCase(Num(3))->GetCaseInfo(&info, false);
    EXPECT_EQ(info.m_strName, "No project") << "an unreadable project file keeps the list entry";
    EXPECT_EQ(info.m_strMatter, "L-3");
}

TEST_F(ReposNetworkTest, CaseUserWithoutACaseRoleTakesTheBusinessRole)
{
    LogOnline();
    QVFC::TPtr<FakeCaseFactory> factory(new FakeCaseFactory);
    QVFC::TPtr<FakeCase> stored(new FakeCase(1));
    // The business role belongs to the repository case, so GetBinderUser has to look that case up
    // through the factory when no case role is set.
    stored->beuid = Num(30);
    factory->cases.push_back(stored);
    m_repository->Online().SetBuilder(new FakeBuilder(factory));
    CCase theCase(m_repository, Entry(1, "One"));
    m_user->businessRole = new FakeRole(2);
    std::unique_ptr<CBinderUser> user = theCase.GetBinderUser("S1");
    ASSERT_TRUE(user);
    // Role type 2 gives 6 - 2 = 4.
    EXPECT_EQ(user->GetUserType(), 4);
    EXPECT_EQ(theCase.m_pCase.get(), stored.get()) << "the repository case is held from then on";
    // Both roles are now set; the type becomes 6 - 5 = 1 instead of 4.
    m_user->caseRole = new FakeRole(5);
    EXPECT_EQ(theCase.GetBinderUser("S1")->GetUserType(), 1) << "the case role comes first";
}

// ---- the road ---------------------------------------------------------------

TEST_F(ReposManagerTest, RoadFromConstructionToDeInitializationWithALocalCase)
{
    // A local case database made from the case template, listed by number.
    const std::string project = m_dir.Path() + "/Smith v Jones.qvp";
    // The database's file name is derived from the project's path. The list entry below points to
    // the database, while the binder later gets both paths.
    const std::string database = LocalCaseFileOf(project);
    ASSERT_EQ(platform::fs::ReplaceWithCopy(QV_CASE_TEMPLATE, database, {}), 0);
    const std::string local = "SOFTWARE\\Quovella\\Harl Quovella\\Settings\\LocalCases";
    // The 4 refers to the subkey of that name, which puts this case among the user's own.
    Put(local, {{"MyCases", "4"}});
    Put(local + "\\4", {{"Name", "Smith v Jones"}, {"Matter", "SJ-1"}, {"Path", database}});

    auto manager = MakeManager(new CPublisherConnectionRules);
    ASSERT_TRUE(manager->Initialize(nullptr, true));
    ASSERT_EQ(manager->m_Repositories.size(), 1u);
    CRepository& repository = *manager->m_Repositories.front();
    ASSERT_TRUE(repository.IsLocal());
    CCase* theCase = repository.FindCase(Num(4));
    ASSERT_NE(theCase, nullptr);
    EXPECT_TRUE(theCase->IsAccessible());
    EXPECT_TRUE(theCase->IsInMyCases());
    EXPECT_EQ(theCase->GetLocationText(), database);
    // The answer is null even for an accessible local case, so callers must manage without a user
    // record there.
    EXPECT_EQ(theCase->GetBinderUser("Default"), nullptr) << "a local case has no repository user";

    CBinderDBConstruct construct;
    construct.projectPath = project;
    CLocalBinderDB db(construct);
    ASSERT_TRUE(db.OpenFile(theCase->GetPath()));
    EXPECT_EQ(db.GetCaseFileName(), "Smith v Jones");

    // The edited information goes back to the case list.
    CUpdatableCaseInfo info;
    info.m_strName = "Smith v Jones (appeal)";
    info.m_strMatter = "SJ-2";
    std::string error;
    // For a local case SaveInfo needs neither a user nor a server: it writes name and matter to
    // the subkey and leaves the path alone.
    ASSERT_TRUE(theCase->SaveInfo(info, error)) << error;
    EXPECT_EQ(Stored("4", "Name"), "Smith v Jones (appeal)");
    EXPECT_EQ(Stored("4", "Matter"), "SJ-2");
    EXPECT_EQ(Stored("4", "Path"), database);
    // The case in memory follows the stored entry once the save has succeeded.
    EXPECT_EQ(theCase->GetName(), "Smith v Jones (appeal)");

    // A save that fails midway says so and leaves the entry as it was.
    info.m_strName = "Lost";
    // Armed around this one save and switched off before the registry is read again.
    reg::testing::FailWriteStatementAfter(1);
    const bool saved = theCase->SaveInfo(info, error);
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "Unable to save the case information.");
    EXPECT_EQ(Stored("4", "Name"), "Smith v Jones (appeal)");
    // The matter is checked beside the name because a save cut off midway could have changed just
    // one of them.
    EXPECT_EQ(Stored("4", "Matter"), "SJ-2");

    // The database is closed before the case and the manager go, so no open file outlasts the test
    // folder.
    ASSERT_TRUE(db.Close());
    repository.CloseRepositoryCase(theCase, "Default");
    EXPECT_FALSE(manager->HasBackgroundThread()) << "closing a local case does nothing";
    EXPECT_TRUE(manager->DeInitialize());
    EXPECT_TRUE(manager->m_Repositories.empty());
}
