// Logging users on against a repository of the tests' own server: by
// password in each logon mode, in domain logon (Windows' check stood in, and
// once the real NTLM exchange against a user file of the test's own), and
// trusted logons.
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/firebird/user/tests/userfixture.h"
#include "testsupport/tool.h"

#include <atomic>
#include <cstdlib>
#include <thread>

// gss-ntlmssp never frees the MD4 it fetches from libcrypto: its leak.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by name and drops a leak whose stack matches the pattern.
    // Leaks that do not pass through libcrypto are still reported.
    return "leak:libcrypto.so\n";
}

namespace userlogontest {

using namespace fbusertest;

const QVDB::SLoginRequirements kNoRequirements;

class UserLogon : public UserRepo {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp returns only from that function. Without the
        // check below, AddUser would run with no connection and no factory.
        UserRepo::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // AddUser splices both extra strings into its INSERT as they stand, so each begins with
        // its own comma and the value brings its own quotes.
        AddUser("00000000000000A1", "Ann", ", u_password", ", '" + db_encrypt("right", eDbTextBase64) + "'");
    }
    // Dereferences the record, so it must not be called after a test has set builder->repository
    // to null.
    void Mode(int32_t mode) { builder->repository->authMode = mode; }
    QVFC::TPtr<QVDB::IUser> Password(const char* name, const char* password, bool exact = true)
    {
        return factory->Login(kNoRequirements, name, QVFC::LString(password), exact);
    }
};

TEST_F(UserLogon, PasswordLogonInEachMode)
{
    // Hides the fixture's Row alias, the query row type, inside this test.
    struct Row {
        int32_t mode;
        const char* password;
        bool found;
    };
    // The insecure rows pass with a wrong and even an empty password, because there the name alone
    // decides. The Kerberos row fails even with the right one.
    const Row rows[] = {
        {QVDB::IRepository::eAuthPassword, "right", true},  {QVDB::IRepository::eAuthPassword, "wrong", false},
        {QVDB::IRepository::eAuthNegotiate, "right", true}, {QVDB::IRepository::eAuthNegotiate, "", false},
        {QVDB::IRepository::eAuthInsecure, "wrong", true},  {QVDB::IRepository::eAuthInsecure, "", true},
        {QVDB::IRepository::eAuthKerberos, "right", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + row.password);
        Mode(row.mode);
        QVFC::TPtr<QVDB::IUser> user = Password("Ann", row.password);
        EXPECT_EQ(static_cast<bool>(user), row.found);
        // The EXPECT above lets the loop go on after a mismatch, so a null user has to be kept
        // from being dereferenced.
        if (user) {
            EXPECT_EQ(user->uid, Ident("00000000000000A1"));
        }
    }
    // A name nobody has, in any mode.
    Mode(QVDB::IRepository::eAuthInsecure);
    // Insecure mode ignores the password, so this refusal can only come from the name.
    EXPECT_FALSE(Password("Nobody", "right"));
    // Logging on writes nothing.
    EXPECT_EQ(Value("SELECT u_loggedin FROM QVUser"), "0");
    EXPECT_EQ(Value("SELECT u_lastlogin FROM QVUser"), kNull);
}

TEST_F(UserLogon, KerberosModeAndAMissingRecordRefuseWithoutTheDatabase)
{
    Mode(QVDB::IRepository::eAuthKerberos);
    // With the connection closed, a plain null result rather than an exception shows that the
    // refusal comes before any query. TearDown disconnects once more, so Disconnect has to bear a
    // second call.
    db->Disconnect();  // a query would fail now
    EXPECT_FALSE(Password("Ann", "right"));
    builder->repository = nullptr;
    EXPECT_FALSE(Password("Ann", "right"));
}

TEST_F(UserLogon, UserNamesMatchWithoutCaseUnlessAskedToBeExact)
{
    // Windows-1252 letters too, as the repository's UPPER has them.
    AddUser("00000000000000A2", "Jos\xE9", ", u_password", ", '" + db_encrypt("pw", eDbTextBase64) + "'");
    EXPECT_TRUE(Password("aNN", "right", false));
    EXPECT_FALSE(Password("aNN", "right", true));
    EXPECT_TRUE(Password("Ann", "right", true));
    // In Windows-1252 \xC9 is the capital of \xE9, so this matches only if case is folded beyond
    // ASCII.
    EXPECT_TRUE(Password("JOS\xC9", "pw", false));
    EXPECT_FALSE(Password("JOS\xC9", "pw", true));
    // A name with a quote is a bound value like any other.
    EXPECT_FALSE(Password("x' OR '1'='1", "right", false));
}

TEST_F(UserLogon, WithoutARecordTheCredentialLookUpComparesThePassword)
{
    // Login refuses without a record, as the Kerberos test shows, but this look-up does not need
    // one and still tells "right" from "wrong".
    builder->repository = nullptr;
    EXPECT_TRUE(factory->FindByUsername("Ann", "right", true, kNoRequirements));
    EXPECT_FALSE(factory->FindByUsername("Ann", "wrong", true, kNoRequirements));
}

TEST_F(UserLogon, TheStateTakesNoPart)
{
    Exec("UPDATE QVUser SET u_state = 'D'");
    QVFC::TPtr<QVDB::IUser> user = Password("Ann", "right");
    ASSERT_TRUE(user);
    // A logon does not filter by state. A caller that wants to bar such a user has to look at the
    // state of the object it gets.
    EXPECT_EQ(user->state, 'D');
}

TEST_F(UserLogon, DomainLogonAsksWindowsAndNotTheStoredPassword)
{
    factory->SetAuthDomain("CORP", nullptr);  // disables the stored password
    int checks = 0;
    QVFC::LString seen;
    bool accept = false;
    // The check captures this test's locals by reference: setting accept later changes its answer
    // without installing it again, and it must not be called once the test body has returned.
    factory->SetDomainCheck([&](const QVFC::LString& domain, const QVFC::LString& name, const QVFC::LString& pw) {
        ++checks;
        seen = domain + "\\" + name + ":" + pw;
        return accept;
    });
    EXPECT_FALSE(Password("ann", "winpass", false));
    EXPECT_EQ(checks, 1);
    // The check gets the name as it was typed, "ann", while the user returned further down carries
    // the repository's spelling, "Ann".
    EXPECT_EQ(seen, "CORP\\ann:winpass");
    accept = true;
    QVFC::TPtr<QVDB::IUser> user = Password("ann", "winpass", false);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userName, "Ann");
    // In Kerberos mode no one gets as far as Windows.
    Mode(QVDB::IRepository::eAuthKerberos);
    EXPECT_FALSE(Password("ann", "winpass", false));
    // One refused and one accepted logon make two checks; the Kerberos attempt adds none.
    EXPECT_EQ(checks, 2);
}

TEST_F(UserLogon, DomainLogonThroughTheNtlmExchange)
{
    qvtest::TempFile users("ntlmusers");
    ASSERT_TRUE(users.Write("CORP:ann:C0rrect-Horse-7\n"));
    qvtest::ScopedEnv file("NTLM_USER_FILE", users.Path().c_str());
    // The right credentials serve as the probe: if even they fail, the test is skipped. The
    // refusals below mean something only once this has succeeded.
    if (!QVDB::LUserFactoryImpl::VerifyDomainLogon("CORP", "ann", "C0rrect-Horse-7"))
        GTEST_SKIP() << "no NTLM mechanism here";
    EXPECT_FALSE(QVDB::LUserFactoryImpl::VerifyDomainLogon("CORP", "ann", "wrong"));
    EXPECT_FALSE(QVDB::LUserFactoryImpl::VerifyDomainLogon("CORP", "nobody", "C0rrect-Horse-7"));
    EXPECT_FALSE(QVDB::LUserFactoryImpl::VerifyDomainLogon("CORP", "ann", ""));

    // No check is installed in this test, so the factory's logons go through the real exchange.
    // Ann's stored password "right" is then refused.
    factory->SetAuthDomain("CORP", nullptr);
    EXPECT_TRUE(Password("ann", "C0rrect-Horse-7", false));
    EXPECT_FALSE(Password("ann", "right", false));
}

TEST_F(UserLogon, TrustedLogon)
{
    const QVFC::TPtr<QVDB::IUser> none;
    EXPECT_FALSE(factory->Login(kNoRequirements, "Ann", false, none));
    // The third argument is the host's word that the user is already authenticated; with it no
    // password is needed.
    QVFC::TPtr<QVDB::IUser> user = factory->Login(kNoRequirements, "Ann", true, none);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, Ident("00000000000000A1"));
    EXPECT_FALSE(factory->Login(kNoRequirements, "ann", true, none));  // exact names only

    // In domain logon without the host's word, only the process's own
    // account logs on by name.
    factory->SetAuthDomain("CORP", nullptr);
    EXPECT_FALSE(factory->Login(kNoRequirements, "Ann", false, none));
    const QVFC::LString me = QVDB::ProcessLogonUserName();
    ASSERT_FALSE(me.empty());
    // Trusted logons match names exactly, so the row takes the process account's name just as it
    // is reported.
    AddUser("00000000000000A3", me);
    QVFC::TPtr<QVDB::IUser> self = factory->Login(kNoRequirements, me, false, none);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->uid, Ident("00000000000000A3"));
    EXPECT_TRUE(factory->Login(kNoRequirements, "Ann", true, none));
}

TEST_F(UserLogon, ThreadsLogOnThroughOneFactoryAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // Neighbouring threads start on opposite passwords: thread 0 begins with "right",
                // thread 1 with "wrong". A result that strayed from one thread to another would
                // show up as a mismatch.
                const bool right = (i + t) % 2 == 0;
                QVFC::TPtr<QVDB::IUser> user = Password("ann", right ? "right" : "wrong", false);
                if (static_cast<bool>(user) != right)
                    ++wrong;
            }
        });
    }
    // Joining comes before the count is read and before TearDown releases the factory that the
    // threads use.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(UserLogon, TokenAndSessionLogonsAreNotServed)
{
    QVDB::SAuthToken token;
    QVFC::LString text;
    bool flag = true;
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Mode(mode);
        // Set again on each pass, since the call takes the pointer by reference and may clear it.
        // Modes 2 and 3 set it to null, while 0 and 1 leave it pointing at token.
        QVDB::SAuthToken* reply = &token;
        EXPECT_FALSE(factory->LoginToken(kNoRequirements, text, &token, reply));
        EXPECT_EQ(reply, mode > 1 ? nullptr : &token);
    }
    builder->repository = nullptr;
    QVDB::SAuthToken* reply = &token;
    EXPECT_FALSE(factory->LoginToken(kNoRequirements, text, &token, reply));
    EXPECT_EQ(reply, &token);
    EXPECT_FALSE(factory->Login(kNoRequirements, QVFC::LString("session"), &flag));
    // The flag went in as true, so this shows that the refused session logon did not reset it.
    EXPECT_TRUE(flag);
}

TEST_F(UserLogon, TheProcessUsersNames)
{
    EXPECT_EQ(factory->GetLogonUserName(), QVDB::ProcessLogonUserName());
    std::string id = qvtest::RunToolText({"id", "-un"}).value_or("?");
    // Cuts the trailing newline: for "ann\n" the last other character is at 2, so erasing starts
    // at 3. With nothing but newlines, npos + 1 wraps to 0 and the whole string goes.
    id.erase(id.find_last_not_of("\n") + 1);
    EXPECT_EQ(factory->GetLogonUserName(), id);
    EXPECT_EQ(factory->GetLogonUserDN(), "");
    const QVFC::LString domain = factory->GetLogonDomain();
    EXPECT_EQ(domain.find('\\'), std::string::npos);
}

}  // namespace userlogontest
