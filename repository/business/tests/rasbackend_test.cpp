// The back end over the remote access server, against the server stand-in
// running the statements on a repository file: the road from a builder
// over a URL through Init and a user's logon to a case found and opened,
// with the statements the server received; hosts made URLs, the factory
// table, transactions, refused logons and log-offs.
#include "repository/business/rasbackend.h"

#include "base/caughtexception.h"
#include "repository/business/factories.h"
#include "repository/business/user.h"
#include "repository/business/userfactory.h"
#include "storedlogin.h"

#include "binderdb/sqlsvrpasswordmgmt.h"
#include "platform/ado/dialect.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/manager/rasrepositorydb.h"
#include "repository/manager/rasusersessionmanager.h"
#include "repository/manager/tests/rastest.h"
#include "repository/manager/tests/repotest.h"
#include "testsupport/logwatch.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NGDBRAS::LFactoryBuilderRasImpl;

std::string XmlUnescape(std::string text)
{
    // The ampersand has to come last. The text "&amp;lt;" stands for "&lt;"; decoding the
    // ampersand first would expose a new "&lt;" and turn it into "<".
    const std::pair<std::string, std::string> forms[] = {
        {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    // The search goes on behind the inserted text, so "&amp;amp;" becomes "&amp;" and is not
    // reduced again to a bare ampersand.
    for (const auto& [from, to] : forms)
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
    return text;
}

// Keeps the log's order and passes over requests to other pages as well as bodies without both
// tags, so the result may be shorter than the log.
std::vector<std::string> Statements(const std::vector<rastest::Seen>& seen)
{
    std::vector<std::string> out;
    for (const rastest::Seen& s : seen) {
        const size_t begin = s.body.find("<Sql>");
        const size_t end = s.body.find("</Sql>");
        // The 5 is the length of "<Sql>". With the opening tag at 10 and the closing one at 23,
        // the statement is the 8 characters from position 15.
        if (s.path.find("SqlCmd.aspx") != std::string::npos && begin != std::string::npos && end != std::string::npos)
            out.push_back(XmlUnescape(s.body.substr(begin + 5, end - begin - 5)));
    }
    return out;
}

// The page is looked for anywhere in the path. "Login.aspx" does not count
// LoginUsingSessionId.aspx, because there the extension does not follow directly after "Login".
size_t CountPage(const std::vector<rastest::Seen>& seen, const std::string& page)
{
    size_t n = 0;
    for (const rastest::Seen& s : seen)
        n += s.path.find(page) != std::string::npos;
    return n;
}

// The stand-in runs SQLite: the remote database speaks its dialect.
class StandinBuilder : public LFactoryBuilderRasImpl {
public:
    using LFactoryBuilderRasImpl::LFactoryBuilderRasImpl;

protected:
    QVFC::TPtr<NGRepos::CRASRepositoryDB> NewRemoteDatabase() override
    {
        QVFC::TPtr<NGRepos::CRASRepositoryDB> db = LFactoryBuilderRasImpl::NewRemoteDatabase();
        // The dialect is set before the database is handed out, so even the first statement sent
        // through it is one that SQLite can run.
        db->SetServerDialect(ado::SqliteDialect());
        return db;
    }
};

class RASBackEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        // In mixed case: the server's path keeps its letter case.
        m_ns = std::string("b_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The reset comes before the database is registered. Tests that reset again to get an
        // empty log repeat the registration if they still need the file.
        rastest::Reset(m_ns);
        m_file = m_dir.Path() + "/repo.mdf";
        QVFC::TPtr<NGRepos::CRepositoryDB> local = new NGRepos::CRepositoryDB;
        try {
            local->CreateNewRepositoryFile(m_file);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            ADD_FAILURE() << e->GetDevString();
        }
        // The rows are written and the local connection is closed before the server is told about
        // the file, so the server starts from finished data.
        Seed(local);
        (void)local->Close();
        rastest::Control("database", m_ns, m_file);
        m_record.host = Url();
        m_record.database = "QVRepository";
        // The login is filed under a text derived from the record, so host and database have to be
        // set first. A test that changes the host must store the login again.
        m_registry.StoreLogin(NGDB::LFactoryBuilderImpl::ServerText(m_record), "dbuser", "");
    }

    // A user, a firm and a case, written directly into the file.
    void Seed(const QVFC::TPtr<NGRepos::CRepositoryDB>& db)
    {
        // The factories work on a handle, not on the database itself. Wrapping the local file this
        // way lets the ordinary factories write the rows, without going through the server.
        QVFC::TPtr<NGDB::IDatabase> handle = new NGDB::IDatabase(nullptr);
        handle->SetDatabase(db);
        NGDB::LUserFactoryImpl users(handle);
        QVFC::TPtr<QVDB::IEntity> made = users.Create();
        // Create returns a plain entity; this second pointer shares the same object under the
        // interface that has the user's fields.
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(made.get()));
        user->firstName = "Dee";
        user->lastName = "D'Arcy";
        // The apostrophe is deliberate, here and in the case name: the statements sent later only
        // work if quotes are doubled.
        user->userName = "d'arcy";
        user->password.SetPlainText("pw");
        user->state = 'A';
        // With null as the wanted uid, the factory chooses one and returns it; an empty uid means
        // that the row was not written.
        m_user = users.Add(user, nullptr);
        ASSERT_FALSE(m_user.IsEmpty());
        NGDB::LBusinessFactoryImpl firms(handle);
        QVFC::TPtr<QVDB::IEntity> madeFirm = firms.Create();
        QVFC::TPtr<QVDB::IBusiness> firm(dynamic_cast<QVDB::IBusiness*>(madeFirm.get()));
        firm->name = "Firm";
        firm->type = 'F';
        const QVFC::LIdent firmUid = firms.Add(firm, nullptr);
        NGDB::LCaseFactoryImpl cases(handle);
        QVFC::TPtr<QVDB::IEntity> madeCase = cases.Create();
        QVFC::TPtr<QVDB::ICase> one(dynamic_cast<QVDB::ICase*>(madeCase.get()));
        // The firm is added before the case because the case refers to it by the uid that Add
        // returned.
        one->beuid = firmUid;
        one->number = "N-1";
        one->name = "Smith's case";
        m_case = cases.Add(one, nullptr);
        ASSERT_FALSE(m_case.IsEmpty());
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(rastest::Port()) + "/" + m_ns; }
    std::vector<rastest::Seen> Seen() const { return rastest::Log(m_ns); }

    // With fallBack, a host that cannot be opened directly is tried as a remote access server.
    // With useAccount, the record's own user is logged on while connecting.
    QVFC::TPtr<LFactoryBuilderRasImpl> Builder(bool fallBack = false, bool useAccount = false) const
    {
        return new StandinBuilder(&m_record, false, fallBack, useAccount);
    }

    // The returned pointer is borrowed from the factory that hold refers to. The caller has to
    // keep hold for as long as it uses the result. The result is null if the builder has no such
    // factory.
    static QVDB::IUserFactory* Users(const QVFC::TPtr<LFactoryBuilderRasImpl>& builder,
                                     QVFC::TPtr<QVDB::IFactory>& hold)
    {
        hold = builder->GetFactory(QVDB::eUserFactory);
        return dynamic_cast<QVDB::IUserFactory*>(hold.get());
    }

    ngdbtest::ScopedRegistry m_registry;
    qvtest::TempDir m_dir;
    std::string m_ns;
    std::string m_file;
    QVDB::SConnect m_record{QVDB::SConnectBase::eDirect};
    QVFC::LIdent m_user;
    QVFC::LIdent m_case;
};

// A server named by its URL needs no stored database login: the user
// logs on to the server itself (a repository the user listed connects
// with nothing stored for its URL).
TEST_F(RASBackEndTest, AUrlHostConnectsWithoutAStoredLogin)
{
    // This second registry scope stands in for the one where SetUp stored a login, so the builder
    // finds nothing for the host.
    ngdbtest::ScopedRegistry empty;
    QVDB::SConnect listed(QVDB::SConnectBase::eDirect);
    listed.host = Url();
    listed.user.clear();
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = new StandinBuilder(&listed, false, false, false);
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    EXPECT_TRUE(builder->IsRemoteAccess());
    ASSERT_TRUE(builder->GetRepository());
    EXPECT_EQ(std::string(builder->GetRepository()->name), "Stand-in repository");
    // One request is enough to connect: the server is located once and the repository's name comes
    // from the reply.
    EXPECT_EQ(CountPage(Seen(), "Locate.aspx"), 1u);
}

TEST_F(RASBackEndTest, LogonAndCaseOpenThroughTheServer)
{
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    EXPECT_TRUE(builder->IsRemoteAccess());
    EXPECT_TRUE(builder->IsAvailable());
    // The record started as eDirect. The URL as host is what made the builder switch the type in
    // its own connection record.
    EXPECT_EQ(builder->GetConnect()->type, QVDB::SConnectBase::eRemoteAccess);
    EXPECT_EQ(std::string(builder->GetConnect()->host), Url());
    // Connect only located the server; the repository record is the server's.
    EXPECT_TRUE(builder->GetConnect()->ras.sessionId.empty());
    EXPECT_EQ(CountPage(Seen(), "Login.aspx"), 0u);
    ASSERT_TRUE(builder->GetRepository());
    EXPECT_EQ(std::string(builder->GetRepository()->name), "Stand-in repository");
    const QVFC::LIdent own = builder->GetRepository()->GetUID();
    // This uid holds the server's identity as text, so its bytes are compared. The uids of table
    // rows are numbers and are read with AsNumber further down.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(own.GetBytes()), size_t(own.GetLength())),
              "{0B1C2D3E-0000-4000-8000-000000000001}");

    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = Users(builder, hold);
    ASSERT_TRUE(dynamic_cast<NGDBRAS::LUserFactoryRasImpl*>(users));
    const QVDB::SLoginRequirements requirements(1, "Road app", "token-1", "road-host");
    // Emptying the log here limits the counts below to the logon itself.
    rastest::Reset(m_ns);
    rastest::Control("database", m_ns, m_file);
    // The stored name is "d'arcy". Logging on in capitals shows that letter case in the name does
    // not matter.
    QVFC::TPtr<QVDB::IUser> user = users->Login(requirements, "D'ARCY", QVFC::LString("pw"), false);
    ASSERT_TRUE(user);
    EXPECT_TRUE(dynamic_cast<NGDBRAS::LUserRasImpl*>(user.get()));
    EXPECT_EQ(user->uid, m_user);
    // The server's session is the builder's now.
    EXPECT_EQ(builder->GetConnect()->ras.sessionId.rfind("SID-", 0), 0u);
    std::vector<rastest::Seen> seen = Seen();
    EXPECT_EQ(CountPage(seen, "Login.aspx"), 1u);
    bool nameSent = false;
    for (const std::string& sql : Statements(seen)) {
        // Both sides are compared in upper case and the quote is doubled, so D'ARCY is sent as
        // 'D''ARCY'. One such statement among those sent is enough.
        nameSent |= sql.find("UPPER(\"U_USERNAME\") = 'D''ARCY'") != std::string::npos;
        EXPECT_EQ(sql.find("U_PASSWORD\" ="), std::string::npos) << "the server decides the password: " << sql;
    }
    EXPECT_TRUE(nameSent);

    // The case is found and opened through the server.
    QVFC::TPtr<QVDB::IFactory> caseHold = builder->GetFactory(QVDB::eCaseFactory);
    auto* cases = dynamic_cast<QVDB::ICaseFactory*>(caseHold.get());
    ASSERT_TRUE(cases);
    QVFC::TPtr<QVDB::ICase> found = cases->FindByUID(m_case);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->name), "Smith's case");
    EXPECT_EQ(user->OpenCase(m_case), NGDB::LUserImpl::kOpened);
    // Read from the file directly, past the server and the factories, to show that opening the
    // case really stored the user's row with state 1.
    EXPECT_EQ(repotest::Sqlite(m_file, "SELECT CU_STATE FROM QVCASEUSER WHERE CU_UUID = " +
                                           std::to_string(m_user.AsNumber()) +
                                           " AND CU_CUID = " + std::to_string(m_case.AsNumber())),
              "1\n");

    // The server keeps the sessions: the session manager is the server's.
    QVFC::TPtr<QVDB::IUserSessionManager> sessions = builder->GetRepository()->GetUserSessionManager();
    ASSERT_TRUE(dynamic_cast<NGDBRAS::LRASUserSessionManager*>(sessions.get()));
    // Create does not start a session of its own here: the identifier it ends up with is the one
    // the logon obtained.
    ASSERT_TRUE(sessions->Create(user->uid.AsNumber(), requirements));
    EXPECT_EQ(std::string(sessions->GetSessionId()), builder->GetConnect()->ras.sessionId);
    sessions = nullptr;

    // After a case was opened, releasing the database ends the session.
    const size_t before = CountPage(Seen(), "Logout.aspx");
    // The pointers that could keep the database in use are let go one by one, the builder last.
    // One left behind could put off the logout until after the count.
    found = nullptr;
    user = nullptr;
    hold = nullptr;
    caseHold = nullptr;
    builder = nullptr;
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), before + 1);
}

TEST_F(RASBackEndTest, LogonBySessionAndLogoff)
{
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = Users(builder, hold);
    ASSERT_TRUE(users);
    // The stand-in knows no session rows: the session user is read by the
    // session's own statement.
    rastest::Reset(m_ns);
    rastest::Control("database", m_ns, m_file);
    bool flag = true;
    // This form of Login takes a session identifier in place of name and password. The server
    // accepts it, so it is recorded on the connection, yet the result is null because no user is
    // found for the session.
    EXPECT_FALSE(users->Login(QVDB::SLoginRequirements(), QVFC::LString("SID-old"), &flag));
    EXPECT_EQ(CountPage(Seen(), "LoginUsingSessionId.aspx"), 1u);
    EXPECT_EQ(builder->GetConnect()->ras.sessionId, "SID-old");

    rastest::Script(m_ns, {rastest::Xml("LoginUsingSessionId.aspx",
                                        "<DEVERROR Number=\"1010\">no such session</DEVERROR>", 299)});
    auto* remote = dynamic_cast<NGRepos::CRASRepositoryDB*>(builder->GetHandle()->GetDB());
    ASSERT_TRUE(remote);
    // The identifier recorded by the first attempt is removed, so the refused attempt starts
    // without a session.
    remote->ConnectionRecord().sessionId.clear();
    // The refusal numbered 1010 gives a null user, not an exception, unlike the refused password
    // logons in a later test.
    EXPECT_FALSE(users->Login(QVDB::SLoginRequirements(), QVFC::LString("SID-gone"), &flag));

    // A log-off the server refuses still forgets the session.
    QVFC::TPtr<QVDB::IUser> user = users->Login(QVDB::SLoginRequirements(), "d'arcy", QVFC::LString("pw"), true);
    ASSERT_TRUE(user);
    ASSERT_FALSE(remote->ConnectionRecord().sessionId.empty());
    rastest::Script(m_ns, {rastest::Xml("Logout.aspx", "<DEVERROR Number=\"9\">busy</DEVERROR>", 299)});
    // Logoff does not throw when the server answers with an error, and the local session
    // identifier is cleared all the same.
    user->Logoff();
    EXPECT_TRUE(remote->ConnectionRecord().sessionId.empty());
}

TEST_F(RASBackEndTest, ADomainPasswordProvenHereGoesAsTheMarker)
{
    const qv_password_management_writer::CRASServerPasswordWriter cipher;
    std::string corp;
    // The server sends its domain encrypted with the cipher used for passwords. GetAuthDomain
    // giving "CORP" below shows that it was decrypted on arrival.
    cipher.Encrypt("CORP", corp);
    const std::string locate = "<LocateOK><RepositoryLocation>L</RepositoryLocation><RepositoryName>N</RepositoryName>"
                               "<RepositoryIdentity>I</RepositoryIdentity><RepositoryVersion>1.12</RepositoryVersion>"
                               "<RepositoryDomain>" + corp + "</RepositoryDomain></LocateOK>";
    // The same reply is queued four times, so the domain is still given if the server is located
    // more than once in a pass.
    std::vector<rastest::Reply> replies(4, rastest::Xml("Locate.aspx", locate));
    rastest::Script(m_ns, replies);
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    QVFC::TPtr<QVDB::IFactory> hold;
    auto* users = dynamic_cast<NGDB::LUserFactoryImpl*>(Users(builder, hold));
    ASSERT_TRUE(users);
    EXPECT_EQ(std::string(users->GetAuthDomain(0)), "CORP");
    for (bool proven : {true, false}) {
        // The lambda holds proven by reference, and that variable lives for one pass only, so a
        // new check is installed in each pass before anyone logs on. It also checks that the
        // domain and the name arrive unchanged.
        users->SetDomainCheck([&](const QVFC::LString& domain, const QVFC::LString& name, const QVFC::LString&) {
            EXPECT_EQ(std::string(domain), "CORP");
            EXPECT_EQ(std::string(name), "d'arcy");
            return proven;
        });
        // The log has to be emptied between the passes, otherwise the first logon's password could
        // be read as the second's. The file and the scripted replies are then given again.
        rastest::Reset(m_ns);
        rastest::Control("database", m_ns, m_file);
        rastest::Script(m_ns, replies);
        auto* remote = dynamic_cast<NGRepos::CRASRepositoryDB*>(builder->GetHandle()->GetDB());
        // The session of the previous pass is forgotten, so the second logon starts with none, as
        // the first did.
        remote->ConnectionRecord().sessionId.clear();
        ASSERT_TRUE(users->Login(QVDB::SLoginRequirements(), "d'arcy", QVFC::LString("domain pw"), true)) << proven;
        std::string sent;
        for (const rastest::Seen& s : Seen())
            if (s.path.find("Login.aspx") != std::string::npos) {
                XMLDoc body;
                ASSERT_TRUE(body.LoadXML(s.body));
                // The password travels encrypted in the Pwd element and is decrypted here to
                // compare what was sent. With several logon requests, the last one counts.
                CRASServerPasswordReader().DecryptText(body.GetNodeText(body.FindRootChild("Pwd")), sent);
            }
        // A password the server decides is sent as given; one proven here
        // as the marker.
        EXPECT_EQ(sent, proven ? std::string(NGDB::kIntegratedLogonMarker) : std::string("domain pw")) << proven;
    }
}

TEST_F(RASBackEndTest, RefusedLogonsPassOutOfTheFactory)
{
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = Users(builder, hold);
    // The reply is queued after Init, so connecting succeeds and only the logon meets the refusal.
    rastest::Script(m_ns, {rastest::Xml("Login.aspx", "<DEVERROR Number=\"515\">disabled</DEVERROR>", 299)});
    try {
        (void)users->Login(QVDB::SLoginRequirements(), "d'arcy", QVFC::LString("pw"), true);
        ADD_FAILURE() << "a refused logon gave a user";
    } catch (const QVDB::Exception& e) {
        // The server's error 515 reaches the caller as code 25, with the place where the database
        // was opened. A null user would have lost that reason.
        EXPECT_EQ(e.GetCode(), 25);
        EXPECT_EQ(std::string(e.GetWhere()), "CRASRepositoryDB::Open");
    }

    // With the account flag the builder logs its record's user on; the
    // server's refusal passes out of Connect.
    m_record.user = "dbuser";
    rastest::Script(m_ns, {rastest::Xml("Login.aspx", "<DEVERROR Number=\"1433\">no</DEVERROR>", 299)});
    // Built with useAccount, so Connect itself sends a logon for "dbuser" and meets the scripted
    // refusal; no user factory is involved.
    QVFC::TPtr<LFactoryBuilderRasImpl> account = Builder(false, true);
    try {
        (void)account->Connect(&m_record);
        ADD_FAILURE() << "a refused account logon connected";
    } catch (const QVDB::Exception& e) {
        // Here the server's 1433 is turned into code 33.
        EXPECT_EQ(e.GetCode(), 33);
    }
}

TEST_F(RASBackEndTest, AServerRepositoryOfAnotherVersionIsRefused)
{
    // The first version differs from the accepted 1.12 in its minor part only, and the second has
    // no minor part at all.
    for (const char* version : {"1.11", "2"}) {
        // Each version starts with an empty log, so the check for statements at the end of the
        // pass covers that version alone.
        rastest::Reset(m_ns);
        rastest::Script(m_ns, {rastest::Xml("Locate.aspx", std::string("<LocateOK><RepositoryLocation>x</RepositoryLocation>"
                                                                        "<RepositoryName>Old</RepositoryName>"
                                                                        "<RepositoryIdentity></RepositoryIdentity>"
                                                                        "<RepositoryVersion>") +
                                                               version + "</RepositoryVersion><RepositoryDomain></RepositoryDomain></LocateOK>")});
        QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
        try {
            (void)builder->Init(nullptr, nullptr, false);
            ADD_FAILURE() << version << " was opened";
        } catch (const QVDB::Exception& e) {
            EXPECT_EQ(e.GetCode(), 16) << version << " " << e.GetWhere() << ": " << e.GetMessage();
        }
        // Nothing was changed on the server.
        EXPECT_TRUE(Statements(Seen()).empty()) << version;
    }
}

TEST_F(RASBackEndTest, FactoriesAndTransactions)
{
    QVFC::TPtr<LFactoryBuilderRasImpl> builder = Builder();
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    // This kind of factory is not offered over a server. The result is null, so callers have to
    // test it before use.
    EXPECT_FALSE(builder->GetFactory(QVDB::eWebSessionReportFactory));
    EXPECT_TRUE(builder->GetFactory(QVDB::eWebSessionFactory));
    EXPECT_TRUE(builder->GetFactory(QVDB::eCaseFactory));
    // Both temporaries live until the comparison is done, so equal addresses mean that the builder
    // gave out one cached factory twice.
    EXPECT_EQ(builder->GetFactory(QVDB::eUserFactory).get(), builder->GetFactory(QVDB::eUserFactory).get());

    // Emptied so that a single request caused by the three transaction calls would show up in the
    // log.
    rastest::Reset(m_ns);
    qvtest::LogWatch log;
    // The calls answer true but send nothing and leave a line in the log, so statements sent
    // between them are not grouped.
    EXPECT_TRUE(builder->StartTrans());
    EXPECT_TRUE(builder->Commit());
    EXPECT_TRUE(builder->Rollback());
    EXPECT_TRUE(Seen().empty());
    for (const char* what : {"StartTrans", "Commit", "Rollback"})
        EXPECT_NE(log.Text().find(std::string("LFactoryBuilderRasImpl::") + what + " called when it shouldn't be."),
                  std::string::npos);
}

TEST(RASBackEndHosts, HostsBecomeServerURLs)
{
    // A bare name gets the https scheme and the default path in lower case. A path given with the
    // name is kept, and a backslash before it becomes a slash.
    EXPECT_EQ(LFactoryBuilderRasImpl::HostAsURL("server1"), "https://server1/hqvras");
    EXPECT_EQ(LFactoryBuilderRasImpl::HostAsURL("server1/lit"), "https://server1/lit");
    EXPECT_EQ(LFactoryBuilderRasImpl::HostAsURL("server1\\lit"), "https://server1/lit");
    // This one expects a complete URL and adds its path, in capitals, only where there is none.
    // The trailing slash after the port is used and not doubled.
    EXPECT_EQ(LFactoryBuilderRasImpl::WithServerPath("https://h"), "https://h/HQVRAS");
    EXPECT_EQ(LFactoryBuilderRasImpl::WithServerPath("https://h:81/"), "https://h:81/HQVRAS");
    EXPECT_EQ(LFactoryBuilderRasImpl::WithServerPath("https://h/lit"), "https://h/lit");
    uint32_t major = 0, minor = 0;
    // The parts are read as whole numbers on either side of the point, so "1.12" has the minor
    // version 12.
    NGDBRAS::LRepositoryRASImpl::ParseVersion("1.12", major, minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 12u);
    // The variables still hold 1 and 12 from the call before, so the check shows that a version
    // without a point sets the minor part to 0.
    NGDBRAS::LRepositoryRASImpl::ParseVersion("2", major, minor);
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 0u);
}

TEST_F(RASBackEndTest, AHostThatIsNotAURL)
{
    // Nothing answers directly: without the fall-back that is the end.
    m_record.host = "127.0.0.1";
    m_record.port = rastest::DeadPort();
    // The record has changed since SetUp, and with it the text the login is filed under. Storing
    // it again makes the attempt fail at the connection and not for want of a login.
    m_registry.StoreLogin(NGDB::LFactoryBuilderImpl::ServerText(m_record), "dbuser", "");
    QVFC::TPtr<LFactoryBuilderRasImpl> direct = Builder();
    qvtest::LogWatch log(0);
    // A host that cannot be reached makes Init answer false with a log line; it does not throw.
    EXPECT_FALSE(direct->Init(nullptr, nullptr, false));
    EXPECT_NE(log.Text().find("Failed opening repository"), std::string::npos);
    EXPECT_FALSE(direct->IsRemoteAccess());

    // With it, the host is tried as a remote access server.
    m_record.user = "dbuser";
    QVFC::TPtr<LFactoryBuilderRasImpl> fallBack = Builder(true);
    // How this ends depends on whether something answers on the machine's https port, so both a
    // false result and an exception from PreOpen are accepted.
    try {
        EXPECT_FALSE(fallBack->Connect(&m_record));
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(std::string(e.GetWhere()), "CRASRepositoryDB::PreOpen");
    }
    // This line shows that the fall-back was tried, however the attempt ended. The address comes
    // from the host alone; the record's port is not carried over.
    EXPECT_NE(log.Text().find("Host is now https://127.0.0.1/hqvras"), std::string::npos);
}

}  // namespace
