// The user factory on both engines, through a builder over the test's
// tables: the logon decision table, look-ups, lists, Add, the directory
// settings and the session logon, read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/builder.h"
#include "repository/business/repository.h"
#include "repository/business/user.h"
#include "repository/business/userfactory.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/manager/repositoryupgraderules.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cctype>

namespace ngdbtest {
namespace usertests {
namespace {

// Runs the user factory on each engine's test database and checks both what its calls return and
// what they leave in the tables. Tests that depend on the logon mode, the directory settings or
// sessions go through a FactoryRoad, which writes the repository record, attaches the database and
// initialises a builder. The others put a factory straight on the fixture's handle and so work
// without a repository record. SeedUsers supplies the users 1 to 3 that the expectations name by
// number. Where a test loops over SetUp and TearDown, the road or builder lives in an inner block,
// so that it is closed before the database goes.
const QVDB::SLoginRequirements kRequirements(1, "app", "token", "machine");

// A builder over the test's tables with a repository record in the given
// logon mode ("" for no option), and its user factory.
class FactoryRoad {
public:
    // The repository row and the mode are in the tables before InitRepository runs. An empty
    // authMode writes no row at all, so that case covers a missing option and not an option with
    // an empty value.
    FactoryRoad(RepoEngineTest& t, const QVFC::TPtr<RepoTestDB>& db, const std::string& authMode)
    {
        QVDB::SConnect record(QVDB::SConnectBase::eDirect);
        record.host = "srv";
        builder = new NGDB::LFactoryBuilderImpl(&record);
        builder->GetHandle()->SetDatabase(db);
        t.Run("INSERT INTO \"QVREPOSITORY\" (\"R_UID\", \"R_NAME\", \"R_VERSION\", \"R_MINORVERSION\") "
              "VALUES (1, 'Main', 1, 12)");
        if (!authMode.empty())
            t.Run("INSERT INTO \"QVREPOPTIONS\" (\"RO_KEY\", \"RO_VALUE\") VALUES ('auth_mode', '" + authMode + "')");
        auto locating = std::make_shared<IDatabaseUpgradeCallBackDefault>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForClientsSeekingRepositories>());
        EXPECT_TRUE(builder->InitRepository(locating));
        // GetFactory's result is a temporary, but it lives to the end of this statement, by which
        // time the counted pointer has taken its own hold on the same object. Splitting the
        // statement around a raw pointer would lose that.
        factory = dynamic_cast<NGDB::LUserFactoryImpl*>(builder->GetFactory(QVDB::eUserFactory).get());
        EXPECT_TRUE(factory);
    }
    // Closing needs the test's database, so a road must leave scope before the fixture's TearDown.
    ~FactoryRoad() { (void)builder->Close(); }
    // A copy would share the builder and close it a second time.
    FactoryRoad(const FactoryRoad&) = delete;
    FactoryRoad& operator=(const FactoryRoad&) = delete;

    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder;
    QVFC::TPtr<NGDB::LUserFactoryImpl> factory;
};

// The tests compare this text for equality with what the factory wrote, which works only because
// db_encrypt gives the same text for the same input.
std::string Stored(const char* clear) { return db_encrypt(clear, eDbTextBase64); }

// Users 1 Ann (password "right", stored enciphered), 2 Bob (the clear text
// "plain" stored as it is), 3 with no names.
void SeedUsers(RepoEngineTest& t)
{
    // No U_UID is given: the numbers 1, 2 and 3 come from the order of the rows in an empty table,
    // so seed before adding any other user. The states differ in length on purpose, as 'Active'
    // must come back as the single code 'A'. The third row's blank last name and empty first name
    // must both count as no name.
    t.Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_PASSWORD\", "
          "\"U_COUNTRY\", \"U_STATE\", \"U_LOGGEDIN\", \"U_LEGACYGUID\") VALUES "
          "('Lee', 'Ann', 'a@x', 'Ann', '" +
          Stored("right") +
          "', 'AU', 'Active', 1, '{G-1}'), ('Ray', 'Bob', 'b@x', 'bob', 'plain', 'NZ', 'P', 0, '{G-2}'), "
          "(' ', '', 'c@x', 'cy', '', '', 'I', 0, '')");
}

// Each entry becomes "uid:name" and a blank, the last one too, so a default entry prints as "0: "
// and Ann as "1:Ann Lee ".
std::string Names(const std::vector<QVDB::SUserEntry>& list)
{
    std::string text;
    for (const auto& e : list)
        text += std::to_string(e.uid.AsNumber()) + ":" + std::string(e.name) + " ";
    return text;
}

// Every row needs a database of its own, because storing a domain or a mode changes the tables.
// GoogleTest has already called SetUp before the body and calls TearDown after it, so the fixture
// has to bear a repeated SetUp at the start and a repeated TearDown at the end.
TEST_P(RepoEngineTest, LogonDecisionTableOfADirectRepository)
{
    // The column domainAccepts matters only where checks is 1; the kerberos row sets it to true to
    // show that the domain is not asked at all.
    struct Row {
        const char* name;
        const char* mode;      // the "auth_mode" option, "" for none
        bool domain;           // a domain is stored
        const char* password;  // nullptr: the integrated-logon marker
        bool domainAccepts;
        bool found;
        int checks;  // domain checks made
    };
    // A stored domain outranks the mode: "domain, Windows refuses" has mode insecure and Ann's own
    // password, yet finds nobody. Without a domain, insecure lets any password through, and
    // "Insecure" shows that the mode's letter case does not matter. The marker logs on in domain
    // logon without a check but is refused in the default mode.
    const Row rows[] = {
        {"insecure, wrong password", "insecure", false, "wrong", false, true, 0},
        {"insecure, the marker", "Insecure", false, nullptr, false, true, 0},
        {"default mode, right password", "", false, "right", false, true, 0},
        {"default mode, wrong password", "", false, "wrong", false, false, 0},
        {"negotiate, right password", "negotiate", false, "right", false, true, 0},
        {"default mode, the marker", "", false, nullptr, false, false, 0},
        {"domain, Windows accepts", "", true, "winpass", true, true, 1},
        {"domain, Windows refuses", "insecure", true, "right", false, false, 1},
        {"domain, the marker", "", true, nullptr, false, true, 0},
        {"kerberos", "kerberos", false, "right", true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        SeedUsers(*this);
        {
        FactoryRoad road(*this, m_db, row.mode);
        ASSERT_TRUE(road.factory);
        // Ann's stored password is "right", so when "winpass" logs her on, the acceptance can come
        // only from the domain check and not from the row.
        if (row.domain)
            road.factory->SetAuthDomain("CORP", "S-1-5-21-1-2-3");
        int checks = 0;
        QVFC::LString seen;
        road.factory->SetDomainCheck([&](const QVFC::LString& d, const QVFC::LString& u, const QVFC::LString& p) {
            ++checks;
            seen = d + "\\" + u + ":" + p;
            return row.domainAccepts;
        });
        const QVFC::LString password = row.password ? QVFC::LString(row.password)
                                                    : QVFC::LString(std::string(NGDB::kIntegratedLogonMarker));
        QVFC::TPtr<QVDB::IUser> user = road.factory->LoginPassword(kRequirements, "Ann", password, true);
        EXPECT_EQ(static_cast<bool>(user), row.found);
        EXPECT_EQ(checks, row.checks);
        // Rows that expect a check have a real password. The marker row has a null one, from which
        // no std::string may be built, and it expects no check.
        if (checks) {
            EXPECT_EQ(seen, "CORP\\Ann:" + std::string(row.password));
        }
        if (user) {
            EXPECT_EQ(user->uid, Uid(1));
        }
        }
        TearDown();
    }
}

TEST_P(RepoEngineTest, LogonComparesTheStoredFormOnly)
{
    SeedUsers(*this);
    FactoryRoad road(*this, m_db, "");
    EXPECT_FALSE(road.factory->LoginPassword(kRequirements, "bob", "plain", true))
        << "a clear text stored in the row never matches";
    EXPECT_TRUE(road.factory->LoginPassword(kRequirements, "Ann", "right", true));

    // Case-blind logon finds a name that differs in letter case only.
    EXPECT_FALSE(road.factory->LoginPassword(kRequirements, "aNN", "right", true));
    QVFC::TPtr<QVDB::IUser> user = road.factory->LoginPassword(kRequirements, "aNN", "right", false);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userName, "Ann");
    EXPECT_FALSE(road.factory->LoginPassword(kRequirements, "nobody", "right", false));

    // A near miss of the marker is a password like any other.
    std::string marker(NGDB::kIntegratedLogonMarker);
    // Lowers one letter of the marker. This makes a near miss only while the character at index 5
    // is an upper-case letter; if the marker's text changes, pick another index, or the string
    // stays the marker itself.
    marker[5] = static_cast<char>(std::tolower(static_cast<unsigned char>(marker[5])));
    // With a domain stored the two paths can be told apart: the exact marker logs on with no
    // domain check, while any other text is handed to the check. Both near misses below must
    // therefore be counted, which gives 2.
    road.factory->SetAuthDomain("CORP", "S-1");
    int checks = 0;
    road.factory->SetDomainCheck([&](const QVFC::LString&, const QVFC::LString&, const QVFC::LString&) {
        ++checks;
        return false;
    });
    EXPECT_FALSE(road.factory->LoginPassword(kRequirements, "Ann", marker, true));
    EXPECT_FALSE(road.factory->LoginPassword(kRequirements, "Ann", std::string(NGDB::kIntegratedLogonMarker) + " ",
                                             true));
    EXPECT_EQ(checks, 2);
}

// Threads share the builder's one factory (the background thread's and the
// user's): each read keeps the shared query set to itself.
TEST_P(RepoEngineTest, ThreadsLogOnThroughOneFactoryAtOnce)
{
    SeedUsers(*this);
    FactoryRoad road(*this, m_db, "");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // At the same i, threads 0 and 2 log Ann on while 1 and 3 look Bob up, and the parts swap at
    // the next i. Two different queries thus overlap over 800 calls, and a read that picked up
    // another thread's parameters or row would show as the wrong uid. The thread number is
    // captured by value because the loop goes on changing t while the threads start.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool ann = (t + i) % 2 == 0;
                QVFC::TPtr<QVDB::IUser> user =
                    ann ? road.factory->LoginPassword(kRequirements, "Ann", "right", true) : road.factory->FindByUID(Uid(2));
                if (!user || user->uid != Uid(ann ? 1 : 2))
                    ++wrong;
            }
        });
    // Joining comes before the count is read and before the road closes the builder that the
    // threads use. A thread object destroyed while still joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The same name and password fail in LoginPassword and succeed in Login, so the refusal comes from
// the lack of a repository record and not from the credentials.
TEST_P(RepoEngineTest, LogonWithoutARepositoryRecordGivesNoUser)
{
    SeedUsers(*this);
    NGDB::LUserFactoryImpl factory(m_handle);  // the fixture's handle has no builder
    EXPECT_FALSE(factory.LoginPassword(kRequirements, "Ann", "right", true));
    EXPECT_FALSE(factory.LoginSession(kRequirements, "any", nullptr));
    // The look-up of the credentials alone compares the stored form.
    EXPECT_TRUE(factory.Login("Ann", "right", true, kRequirements));
    EXPECT_FALSE(factory.Login("Ann", "wrong", true, kRequirements));
}

TEST_P(RepoEngineTest, UserLookUpsFillTheRecord)
{
    SeedUsers(*this);
    // Pads the stored text with two blanks before and one after. The look-up must trim them
    // without deciphering, so that GetText equals the stored form and GetPlainText still yields
    // "right".
    Run("UPDATE \"QVUSER\" SET \"U_PASSWORD\" = '  " + Stored("right") + " ' WHERE \"U_UID\" = 1");
    NGDB::LUserFactoryImpl factory(m_handle);
    QVFC::TPtr<QVDB::IUser> ann = factory.FindByUID(Uid(1));
    ASSERT_TRUE(ann);
    EXPECT_TRUE(dynamic_cast<NGDB::LUserImpl*>(ann.get()));
    EXPECT_EQ(ann->name, "Ann Lee");
    EXPECT_EQ(ann->lastName, "Lee");
    EXPECT_EQ(ann->email, "a@x");
    EXPECT_EQ(ann->userName, "Ann");
    EXPECT_EQ(std::string(ann->password.GetText()), Stored("right")) << "trimmed, still enciphered";
    EXPECT_EQ(ann->password.GetPlainText(), "right");
    EXPECT_EQ(ann->country, "AU");
    EXPECT_EQ(ann->state, 'A');
    EXPECT_EQ(ann->legacyGuid, "{G-1}");
    QVFC::TPtr<QVDB::IUser> cy = factory.FindByUsername("cy");
    ASSERT_TRUE(cy);
    EXPECT_EQ(cy->name, "c@x") << "no names: the e-mail address";
    EXPECT_FALSE(factory.FindByUsername("CY"));
    EXPECT_FALSE(factory.FindByUID(Uid(9)));

    EXPECT_EQ(factory.MapToUID("{G-2}"), Uid(2));
    EXPECT_TRUE(factory.MapToUID("{G-9}").IsEmpty());
    EXPECT_EQ(factory.Count(), 3);
    // A database object with nothing behind it makes the queries fail. Count answers -1, which
    // callers must not take for a number of users, and a look-up gives a null user and does not
    // throw.
    NGDB::LUserFactoryImpl unreachable(new NGDB::IDatabase(nullptr));
    EXPECT_EQ(unreachable.Count(), -1);
    EXPECT_FALSE(unreachable.FindByUID(Uid(1)));
}

TEST_P(RepoEngineTest, UserListsPlainAndWithBusinessRoles)
{
    SeedUsers(*this);
    // Users 2 and 3 both belong to business 7 and both have a role there. Their roles differ in
    // RL_TYPE, 0 for Reader and 1 for Grants, and only the holder of the first is listed. Ann has
    // no row for the business and must be missing too.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Reader', 0, 0), ('Grants', 1, 0)");
    Run("INSERT INTO \"QVBUSINESSENTITYUSER\" (\"BEU_BEUID\", \"BEU_UUID\") VALUES (7, 2), (7, 3)");
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (7, 2, 1), "
        "(7, 3, 2)");
    NGDB::LUserFactoryImpl factory(m_handle);
    // Starts with one default entry to prove that GetUsers appends and does not clear. The sort
    // begins after that entry and makes the comparison independent of the order in which the
    // engine returns rows.
    std::vector<QVDB::SUserEntry> users(1);
    factory.GetUsers(users);
    std::sort(users.begin() + 1, users.end(), [](const auto& a, const auto& b) { return a.uid.AsNumber() < b.uid.AsNumber(); });
    EXPECT_EQ(Names(users), "0: 1:Ann Lee 2:Bob Ray 3:c@x ") << "appended to the list";

    std::vector<QVDB::SUserEntryEx> all;
    // A null business asks for all users, and the role name then stays empty.
    factory.GetUsersEx(all, nullptr);
    ASSERT_EQ(all.size(), 3u);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.uid.AsNumber() < b.uid.AsNumber(); });
    EXPECT_EQ(all[0].userName, "Ann");
    EXPECT_EQ(all[0].state, 'A');
    EXPECT_TRUE(all[0].loggedIn);
    EXPECT_EQ(all[0].lastLogin.GetTime(), 0) << "no last logon";
    EXPECT_EQ(all[0].roleName, "");
    std::vector<QVDB::SUserEntryEx> firm;
    const QVFC::LIdent business = Uid(7);
    factory.GetUsersEx(firm, &business);
    ASSERT_EQ(firm.size(), 1u) << "named roles only";
    EXPECT_EQ(firm[0].uid, Uid(2));
    EXPECT_EQ(firm[0].roleName, "Reader");
}

TEST_P(RepoEngineTest, UserAddWritesNewRowsOnly)
{
    SeedUsers(*this);
    NGDB::LUserFactoryImpl factory(m_handle);
    QVFC::TPtr<QVDB::IEntity> made = factory.Create();
    // Both pointers refer to one object, so the fields set through dee are those of the entity the
    // factory created. The apostrophe in O'Neil checks that values reach the engine as data and
    // not as SQL text.
    QVFC::TPtr<QVDB::IUser> dee(dynamic_cast<QVDB::IUser*>(made.get()));
    ASSERT_TRUE(dee);
    dee->lastName = "O'Neil";
    dee->firstName = "Dee";
    dee->email = "d@x";
    dee->userName = "dee";
    dee->password.SetPlainText("secret");
    dee->state = 'P';
    dee->legacyGuid = "{G-4}";

    // An identifier with a row: that identifier, nothing written, whatever
    // the object's name.
    const QVFC::LIdent existing = Uid(2);
    EXPECT_EQ(factory.Add(dee, &existing), Uid(2));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVUSER\""), "3\n");

    // With no identifier passed the table supplies one, and Add returns it and also writes it into
    // the object.
    const QVFC::LIdent added = factory.Add(dee, nullptr);
    ASSERT_FALSE(added.IsEmpty());
    EXPECT_EQ(dee->uid, added);
    EXPECT_EQ(Outside("SELECT \"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_PASSWORD\", \"U_STATE\", "
                      "\"U_LEGACYGUID\" FROM \"QVUSER\" WHERE \"U_UID\" = " +
                      std::to_string(added.AsNumber())),
              "O'Neil|Dee|d@x|dee|" + Stored("secret") + "|P|{G-4}\n");
    EXPECT_TRUE(factory.LoginPassword(kRequirements, "dee", "secret", true) == nullptr)
        << "no repository record here";
    EXPECT_TRUE(factory.Login("dee", "secret", true, kRequirements));

    // The object already carries the uid of its first Add, but with a null identifier the user
    // name decides, and "dee" is taken. FAIL returns from the test and throws nothing, so the
    // handler sees only the factory's exception.
    try {
        (void)factory.Add(dee, nullptr);
        FAIL() << "a taken user name was added";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(e.GetCode(), QVDB::kCodeExists);
        EXPECT_EQ(std::string(e.GetWhere()), "LUserFactoryImpl::Add");
        EXPECT_EQ(std::string(e.GetMessage()), "A user with the username 'dee' already exists.");
    }
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVUSER\""), "4\n");

    // A user without a state code stores none.
    QVFC::TPtr<QVDB::IUser> eve = factory.NewUser().get();
    eve->userName = "eve";
    ASSERT_FALSE(factory.Add(eve, nullptr).IsEmpty());
    // COALESCE lets a NULL and an empty text both read as 0, so the check does not depend on which
    // of the two an engine keeps.
    EXPECT_EQ(Outside("SELECT COALESCE(LENGTH(\"U_STATE\"), 0) FROM \"QVUSER\" WHERE \"U_USERNAME\" = 'eve'"), "0\n");
}

TEST_P(RepoEngineTest, DirectoryLogonSwitchesEveryStoredPassword)
{
    SeedUsers(*this);
    FactoryRoad road(*this, m_db, "");
    NGDB::LUserFactoryImpl& factory = *road.factory;
    EXPECT_EQ(factory.GetAuthDomain(0), "");
    factory.SetAuthDomain("CORP", "S-1-5-21-1-2-3");
    EXPECT_EQ(factory.GetAuthDomain(0), "CORP");
    EXPECT_EQ(factory.GetAuthDomainSid(0), "S-1-5-21-1-2-3");
    EXPECT_EQ(Outside("SELECT \"RO_VALUE\" FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = 'AuthDomain'"),
              Stored("CORP") + "\n")
        << "stored enciphered";
    const std::string disabled = Outside("SELECT \"U_PASSWORD\" FROM \"QVUSER\" WHERE \"U_UID\" = 1");
    EXPECT_NE(disabled, Stored("right") + "\n");
    // The tool ends its output with a line break, which has to be cut off before the text can be
    // read as a stored password. Unpad then undoes what disabling did, and the clear text is there
    // again.
    QVFC::LPassword back(disabled.substr(0, disabled.size() - 1).c_str(), true);
    back.Unpad();
    EXPECT_EQ(back.GetPlainText(), "right") << "disabled, not lost";

    // An empty domain ends directory logon: both settings are removed as rows, not left empty, and
    // the stored passwords go back to a form that LoginPassword accepts.
    factory.SetAuthDomain("", nullptr);
    EXPECT_EQ(factory.GetAuthDomain(0), "");
    EXPECT_EQ(factory.GetAuthDomainSid(0), "");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" <> 'auth_mode'"), "0\n");
    EXPECT_TRUE(factory.LoginPassword(kRequirements, "Ann", "right", true)) << "enabled again";
}

TEST_P(RepoEngineTest, DirectorySidIsLookedUpOnceAndItsAbsenceRaises)
{
    FactoryRoad road(*this, m_db, "");
    NGDB::LUserFactoryImpl& factory = *road.factory;
    int lookups = 0;
    QVFC::LString answer = "S-1-5-21-9-8-7";
    // The callback reads answer by reference, so changing that variable later changes the outcome
    // of the next look-up without setting a new callback.
    factory.SetSidLookup([&](const QVFC::LString& name) {
        ++lookups;
        EXPECT_EQ(name, "CORP");
        return answer;
    });
    factory.UpdateADSid(0);
    EXPECT_EQ(lookups, 0) << "no domain, nothing to do";

    // Writes the domain row directly, because SetAuthDomain would store a SID with it. The value
    // has to be enciphered, as the factory deciphers it on reading.
    Run("INSERT INTO \"QVREPOPTIONS\" (\"RO_KEY\", \"RO_VALUE\") VALUES ('AuthDomain', '" + Stored("CORP") + "')");
    factory.UpdateADSid(0);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(factory.GetAuthDomainSid(0), "S-1-5-21-9-8-7");
    factory.UpdateADSid(0);
    EXPECT_EQ(lookups, 1) << "a stored SID is kept";

    // With this row gone the domain remains but its SID does not, so the next UpdateADSid must
    // look it up again. The empty answer then has to raise.
    Run("DELETE FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = '8CE1AC49-F607-4fee-8E5C-047D522FE163'");
    answer = "";
    try {
        factory.UpdateADSid(0);
        FAIL() << "no exception";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(e.GetCategory(), QVDB::kCategoryApplication);
        EXPECT_EQ(e.GetCode(), NGDB::kCodeDomainUnreachable);
        EXPECT_EQ(std::string(e.GetWhere()), "LUserFactoryImpl::UpdateADSid");
        EXPECT_EQ(std::string(e.GetMessage()), NGDB::kDomainUnreachableText);
    }
}

TEST_P(RepoEngineTest, TrustedLogonNeedsTheDomainOrTheHostsAllowance)
{
    SeedUsers(*this);
    FactoryRoad road(*this, m_db, "");
    NGDB::LUserFactoryImpl& factory = *road.factory;
    const QVFC::TPtr<QVDB::IUser> none;
    EXPECT_FALSE(factory.LoginTrusted(kRequirements, "Ann", false, none));
    QVFC::TPtr<QVDB::IUser> ann = factory.LoginTrusted(kRequirements, "Ann", true, none);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->uid, Uid(1));
    EXPECT_FALSE(factory.LoginTrusted(kRequirements, "ann", true, none)) << "exact names";

    // In domain logon without the host's allowance only the account this
    // process runs as logs on by name.
    factory.SetAuthDomain("CORP", "S-1");
    EXPECT_FALSE(factory.LoginTrusted(kRequirements, "Ann", false, none));
    const QVFC::LString me = QVDB::ProcessLogonUserName();
    ASSERT_FALSE(me.empty());
    // Adds the account of the running process as a user. Its logon without the host's allowance
    // succeeds where Ann's, just before, did not, so the name alone makes the difference.
    Run("INSERT INTO \"QVUSER\" (\"U_USERNAME\", \"U_EMAIL\", \"U_STATE\") VALUES ('" + std::string(me) +
        "', 'me@x', 'A')");
    QVFC::TPtr<QVDB::IUser> self = factory.LoginTrusted(kRequirements, me, false, none);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->userName, me);
    EXPECT_TRUE(factory.LoginTrusted(kRequirements, "Ann", true, none));
}

TEST_P(RepoEngineTest, SessionLogonFindsTheSessionsUserAndFlag)
{
    SeedUsers(*this);
    // The flag is bit 0 of WS_FLAGS: 3 is binary 11 and gives true, 2 is binary 10 and gives
    // false. Session 's-gone' points to user 42, who has no row.
    Run("INSERT INTO \"QVWEBSESSION\" (\"WS_SESSIONID\", \"WS_USERID\", \"WS_FLAGS\") VALUES ('s-one', 2, 3), "
        "('s-two', 1, 2), ('s-gone', 42, 1)");
    FactoryRoad road(*this, m_db, "");
    NGDB::LUserFactoryImpl& factory = *road.factory;
    bool flag = false;
    QVFC::TPtr<QVDB::IUser> bob = factory.LoginSession(kRequirements, "s-one", &flag);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->userName, "bob");
    EXPECT_TRUE(flag);
    QVFC::TPtr<QVDB::IUser> ann = factory.LoginSession(kRequirements, "s-two", &flag);
    ASSERT_TRUE(ann);
    EXPECT_FALSE(flag) << "bit 0 only";
    EXPECT_TRUE(factory.LoginSession(kRequirements, "s-two", nullptr));
    // Set to true first, so that a failed logon that cleared the flag would be noticed below.
    flag = true;
    EXPECT_FALSE(factory.LoginSession(kRequirements, "s-gone", &flag)) << "no such user";
    // The quote must reach the engine as part of the session id. The count of three users at the
    // end shows that the text was not run as a statement.
    EXPECT_FALSE(factory.LoginSession(kRequirements, "'; DROP TABLE \"QVUSER\"; --", &flag));
    EXPECT_TRUE(flag) << "untouched without a user";
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVUSER\""), "3\n");
}

TEST_P(RepoEngineTest, TokenLogonNeverLogsOn)
{
    for (const char* mode : {"", "negotiate"}) {
        SCOPED_TRACE(mode);
        SetUp();
        {
            FactoryRoad road(*this, m_db, mode);
            QVDB::SAuthToken token;
            // LoginToken takes this pointer by reference and may change it. Under negotiate it
            // comes back null, meaning no reply token; without a mode it still points to token. No
            // user is returned either way.
            QVDB::SAuthToken* reply = &token;
            QVFC::LString text;
            EXPECT_FALSE(road.factory->LoginToken(kRequirements, text, nullptr, reply));
            EXPECT_EQ(reply, *mode ? nullptr : &token);
        }
        TearDown();
    }
}

// Offline-copy rules that let every upgrade through, and a callback whose
// upgrade does nothing but succeed.
class UpgradingOfflineRules : public NGRepos::CRepositoryDBUpgradeRulesForSecondaryOfflineClients {
public:
    // Ignores the version comparison, so the result of the test does not hang on the real rules
    // for offline copies.
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare,
                                                            std::string&) override
    {
        return IVersionUpgrade::eUpgradeSilently;
    }
};

class SucceedingUpgrade : public IDatabaseUpgradeCallBack {
public:
    SucceedingUpgrade() : IDatabaseUpgradeCallBack(std::make_shared<UpgradingOfflineRules>()) {}
    bool DoProcess(IVersionUpgrade::CUpgradableResource*) override { return true; }
};

TEST_P(RepoEngineTest, UpgradedOfflineCopyLearnsItsDomainSid)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "the SID is found" : "no SID to be had");
        SetUp();
        {
            QVDB::SConnect record(QVDB::SConnectBase::eDirect);
            record.host = "srv";
            QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record);
            builder->GetHandle()->SetDatabase(m_db);
            // Minor version 11 is one below the 12 that FactoryRoad writes, which gives
            // InitRepository an upgrade to run.
            Run("INSERT INTO \"QVREPOSITORY\" (\"R_UID\", \"R_NAME\", \"R_VERSION\", \"R_MINORVERSION\") "
                "VALUES (1, 'Offline', 1, 11)");
            Run("INSERT INTO \"QVREPOPTIONS\" (\"RO_KEY\", \"RO_VALUE\") VALUES ('AuthDomain', '" +
                Stored("CORP") + "')");
            // FactoryRoad does not fit here, since the SID look-up has to be in place before
            // InitRepository calls it. The raw pointer stays valid because the builder keeps its
            // factory.
            auto* factory = dynamic_cast<NGDB::LUserFactoryImpl*>(builder->GetFactory(QVDB::eUserFactory).get());
            ASSERT_TRUE(factory);
            factory->SetSidLookup([&](const QVFC::LString&) { return QVFC::LString(found ? "S-1-5-21-4-5-6" : ""); });
            // A refused look-up is logged and does not stop the check.
            EXPECT_TRUE(builder->InitRepository(std::make_shared<SucceedingUpgrade>()));
            EXPECT_EQ(factory->GetAuthDomainSid(0), found ? "S-1-5-21-4-5-6" : "");
            (void)builder->Close();
        }
        TearDown();
    }
}

TEST(UserFactoryNtlm, DomainPasswordThroughTheNtlmExchange)
{
    qvtest::TempFile users("ntlmusers");
    ASSERT_TRUE(users.Write("CORP:ann:C0rrect-Horse-7\n"));
    qvtest::ScopedEnv file("NTLM_USER_FILE", users.Path().c_str());
    // The right password doubles as a probe for the mechanism. The refusals below mean something
    // only once it has been accepted, as without NTLM every check would fail.
    if (!NGDB::VerifyDomainPassword("CORP", "ann", "C0rrect-Horse-7"))
        GTEST_SKIP() << "no NTLM mechanism here";
    EXPECT_FALSE(NGDB::VerifyDomainPassword("CORP", "ann", "wrong"));
    EXPECT_FALSE(NGDB::VerifyDomainPassword("CORP", "nobody", "C0rrect-Horse-7"));
    EXPECT_FALSE(NGDB::VerifyDomainPassword("CORP", "ann", ""));
}

}  // namespace
}  // namespace usertests
}  // namespace ngdbtest
