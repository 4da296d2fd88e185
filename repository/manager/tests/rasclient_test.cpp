// The remote access client against the server stand-in: addresses and
// pages, the session requests and what they send, retries and the
// network-error handler with suspended sessions, error mapping, SQL with
// its result sets, and that no secret reaches the log.
#include "repository/manager/rasclient.h"
#include "repository/manager/tests/rastest.h"

#include "binderdb/sqlsvrpasswordmgmt.h"
#include "testsupport/logwatch.h"
#include "util/ripemd160.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rastest::Reply;
using rastest::Xml;

// The client with its protected sends in reach.
class TestClient : public CRASClient {
public:
    using CRASClient::CRASClient;
    using CRASClient::Post;
    void NoteActivity() override { ++activity; }
    int activity = 0;
};

class RASClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("c_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
    }
    TestClient Client() { return TestClient(rastest::Host(), m_ns + "/", false, rastest::Port()); }
    std::vector<rastest::Seen> Seen() { return rastest::Log(m_ns); }
    std::string m_ns;
};

TEST_F(RASClientTest, AddressesAndPages)
{
    TestClient client("Example.COM", "HQVras//", false, 0);
    EXPECT_EQ(client.GetBasePath(), "HQVras");
    EXPECT_EQ(client.GetServerUrl(), "http://example.com/hqvras");
    client.SetServer("", "", true, 443);
    EXPECT_EQ(client.GetHost(), "Example.COM");
    EXPECT_EQ(client.GetBasePath(), "HQVras");
    EXPECT_EQ(client.GetServerUrl(), "https://example.com/hqvras");
    client.SetServer("", "", true, 0);
    EXPECT_EQ(client.GetServerUrl(), "https://example.com/hqvras");
    client.SetServer("h", "p/", false, 8080);
    EXPECT_EQ(client.GetServerUrl(), "http://h:8080/p");

    // Commands outside the table fail before any traffic.
    TestClient local = Client();
    NGRepos::CWebMemFile body("<x/>");
    NGRepos::CWebMemFile reply;
    for (int command : {0, 33, -1}) {
        EXPECT_FALSE(local.Post(command, &body, &reply));
        EXPECT_EQ(local.m_strError, "Invalid Url");
    }
    EXPECT_TRUE(Seen().empty());

    std::string page;
    uint32_t timeout = 0;
    ASSERT_TRUE(CRASCmd::GetCommand(23, page, timeout));
    EXPECT_EQ(page, "LoginUsingSessionId.aspx");
    ASSERT_TRUE(CRASCmd::GetCommand(20, page, timeout));
    EXPECT_EQ(timeout, 3000000u);
}

TEST_F(RASClientTest, EmptyBasePathAsksForTheBarePage)
{
    TestClient client(rastest::Host(), "", false, rastest::Port());
    rastest::Reset("");
    std::string v[7];
    ASSERT_TRUE(client.Locate(v[0], v[1], v[2], v[3], v[4], v[5], v[6])) << client.m_strError;
    const auto seen = rastest::Log("");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/Locate.aspx");
}

TEST_F(RASClientTest, LocateReadsTheRepositoryAndDeciphersTheDomains)
{
    TestClient client = Client();
    std::string location, name, identity, version, domain, serverDomain = "kept", domainName = "kept too";
    ASSERT_TRUE(client.Locate(location, name, identity, version, domain, serverDomain, domainName));
    EXPECT_EQ(location, "standin");
    EXPECT_EQ(name, "Stand-in repository");
    EXPECT_EQ(version, "1.12");
    // Optional fields that are absent leave their outputs alone.
    EXPECT_EQ(serverDomain, "kept");
    EXPECT_EQ(domainName, "kept too");
    auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/Locate.aspx");
    EXPECT_EQ(seen[0].body, "<Locate>5.5.1.149</Locate>");
    EXPECT_EQ(seen[0].agent, "Sandorian-WebCopy");
    EXPECT_EQ(client.activity, 1);

    const qv_password_management_writer::CRASServerPasswordWriter cipher;
    std::string corp, server, corpName;
    cipher.Encrypt("CORP", corp);
    cipher.Encrypt("RASDOM", server);
    cipher.Encrypt("Corp Inc.", corpName);
    auto locate = [&](const std::string& extra) {
        return Xml("Locate.aspx", "<LocateOK><RepositoryLocation>L</RepositoryLocation><RepositoryName>N</RepositoryName>"
                                  "<RepositoryIdentity>I</RepositoryIdentity><RepositoryVersion>1.12</RepositoryVersion>"
                                  "<RepositoryDomain>" + corp + "</RepositoryDomain><RASServerDomain>" + server +
                                      "</RASServerDomain><RepositoryDomainName>" + corpName +
                                      "</RepositoryDomainName>" + extra + "</LocateOK>");
    };
    rastest::Script(m_ns, {locate("<RASVersionMajor>2</RASVersionMajor>"),
                           locate("<RASVersionMajor>3</RASVersionMajor><RASVersionMinor>0</RASVersionMinor>")});
    ASSERT_TRUE(client.Locate(location, name, identity, version, domain, serverDomain, domainName));
    EXPECT_EQ(domain, "CORP");
    EXPECT_EQ(serverDomain, "RASDOM");
    EXPECT_EQ(domainName, "Corp Inc.");
    SRASConnectionInfo record;
    client.GetConnectionInfo(record);
    EXPECT_EQ(record.domain, "CORP");
    EXPECT_EQ(record.location, "L");
    EXPECT_EQ(record.path, m_ns);

    EXPECT_FALSE(client.Locate(location, name, identity, version, domain, serverDomain, domainName));
    EXPECT_EQ(client.m_nError, 534);
    EXPECT_EQ(client.m_strError, "Incompatible RAS version");
}

TEST_F(RASClientTest, LoginSendsEncipheredCredentialsAndEscapedTexts)
{
    TestClient client = Client();
    const std::string password = "Pa55<&>word";
    {
        qvtest::LogWatch watch(0);
        ASSERT_TRUE(client.Login("clerk", password, "Quorant & Co", "tok<1>", "desk\"7\""));
        const std::string log = watch.Text();
        EXPECT_EQ(log.find(password), std::string::npos);
        const qv_password_management_writer::CRASServerPasswordWriter cipher;
        std::string enciphered;
        cipher.Encrypt(password, enciphered);
        EXPECT_EQ(log.find(enciphered.substr(0, 12)), std::string::npos);
    }
    EXPECT_EQ(client.GetSessionId().rfind("SID-", 0), 0u);
    EXPECT_EQ(client.GetSessionTimeout(), 300);
    // Login tells of activity only once it succeeded.
    EXPECT_EQ(client.activity, 1);

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    XMLDoc body;
    ASSERT_TRUE(body.LoadXML(seen[0].body)) << seen[0].body;
    EXPECT_EQ(body.GetNodeName(body.GetRootElement()), "Login");
    const CRASServerPasswordReader reader;
    std::string clear;
    reader.DecryptText(body.GetNodeText(body.FindRootChild("UserID")), clear);
    EXPECT_EQ(clear, "clerk");
    const std::string pwd = body.GetNodeText(body.FindRootChild("Pwd"));
    EXPECT_EQ(pwd.find("Pa55"), std::string::npos);
    reader.DecryptText(pwd, clear);
    EXPECT_EQ(clear, password);
    EXPECT_EQ(body.GetNodeText(body.FindRootChild("AccessToken")), "tok<1>");
    EXPECT_EQ(body.GetNodeText(body.FindRootChild("ClientApplication")), "Quorant & Co");
    EXPECT_EQ(body.GetNodeText(body.FindRootChild("ClientMachine")), "desk\"7\"");
    EXPECT_NE(seen[0].body.find("<AccessToken>tok&lt;1&gt;</AccessToken>"), std::string::npos);

    SRASConnectionInfo record;
    client.GetConnectionInfo(record);
    EXPECT_EQ(record.sessionId, client.GetSessionId());
    EXPECT_EQ(record.timeout, 300);
    TestClient again(record);
    EXPECT_EQ(again.GetSessionId(), client.GetSessionId());
}

TEST_F(RASClientTest, SessionRequests)
{
    TestClient client = Client();
    ASSERT_TRUE(client.LoginUsingSessionID("S-1&2", "app", "tok", "machine"));
    EXPECT_EQ(client.GetSessionId(), "S-1&2");
    EXPECT_EQ(client.GetSessionTimeout(), 600);
    ASSERT_TRUE(client.TouchSession());
    ASSERT_TRUE(client.OpenCase(42));
    ASSERT_TRUE(client.CloseCase());
    int32_t user = 0, kase = 0;
    ASSERT_TRUE(client.FindSession("other", user, kase));
    EXPECT_EQ(user, 7);
    EXPECT_EQ(kase, 9);
    XMLDoc facts;
    ASSERT_TRUE(client.GetKeyFacts(facts));
    EXPECT_EQ(facts.GetNodeText(facts.FindRootChild("KeyFact")), "The first fact");
    ASSERT_TRUE(client.Logout());
    EXPECT_EQ(client.GetSessionId(), "");
    EXPECT_EQ(client.GetSessionTimeout(), 0);

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/LoginUsingSessionId.aspx");
    EXPECT_NE(seen[0].body.find("<SessionID>S-1&amp;2</SessionID>"), std::string::npos);
    EXPECT_EQ(seen[1].body, "<TouchSession><SessionID>S-1&amp;2</SessionID></TouchSession>");
    EXPECT_EQ(seen[2].body, "<OpenCase><SessionID>S-1&amp;2</SessionID><CaseID>42</CaseID></OpenCase>");
    EXPECT_EQ(seen[3].body, "<CloseCase><SessionID>S-1&amp;2</SessionID></CloseCase>");
    EXPECT_EQ(seen[4].body, "<FindSession><SessionID>other</SessionID></FindSession>");
    EXPECT_EQ(seen[5].body, "<GetKeyFacts><SessionID>S-1&amp;2</SessionID><KeyFactID>0</KeyFactID></GetKeyFacts>");
    EXPECT_EQ(seen[6].body, "<Logout><SessionID>S-1&amp;2</SessionID></Logout>");
}

TEST_F(RASClientTest, RepliesThatDoNotAnswer)
{
    rastest::Script(m_ns, {
                              Xml("Login.aspx", "<LoginOK><SessionTimeout>5</SessionTimeout></LoginOK>"),
                              Xml("Login.aspx", "<LoginOK><X><SessionID>deep</SessionID></X>"
                                                "<SessionTimeout>5</SessionTimeout></LoginOK>"),
                              Xml("Login.aspx", "<LogoutOK><SessionID>s</SessionID><SessionTimeout>5</SessionTimeout></LogoutOK>"),
                              Xml("Login.aspx", "this is not XML"),
                              Xml("Login.aspx", ""),
                              Reply{"Login.aspx", 200, {}, "<LoginOK><SessionID>cut", "truncate"},
                              Reply{"Login.aspx", 200, {}, "", "close"},
                          });
    TestClient client = Client();
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(client.Login("u", "p", "a", "t", "m")) << i;
        EXPECT_EQ(client.GetSessionId(), "") << i;
    }
    EXPECT_EQ(Seen().size(), 7u);
}

TEST_F(RASClientTest, ErrorMapping)
{
    rastest::Script(m_ns, {
                              Xml("Logout.aspx", "<DEVERROR Number=\"1010\">The session is gone</DEVERROR>", 299),
                              Xml("Logout.aspx", "<DEVERROR>No number</DEVERROR>", 299),
                              Xml("Logout.aspx", "<DEVERROR Number=\"x1\">Not a number</DEVERROR>", 299),
                              Xml("Logout.aspx", "<<not xml", 299),
                              Reply{"Logout.aspx", 404, {}, "nothing here", {}},
                              Reply{"Logout.aspx", 500, {}, "<DEVERROR Number=\"3\">x</DEVERROR>", {}},
                              // A transient failure before the server's own error: the
                              // error is the last answer's.
                              Reply{"Logout.aspx", 503, {}, "", {}},
                              Xml("Logout.aspx", "<DEVERROR Number=\"1010\">After a retry</DEVERROR>", 299),
                          });
    TestClient client = Client();
    struct Expected {
        int32_t code;
        std::string text;
    };
    const Expected expected[] = {
        {1010, "The session is gone"},
        {0, "No number"},
        {0, "Not a number"},
        {3, "299:Unknown Error, description in inline XML."},
        {404, "Http error code: 404"},
        {500, "Http error code: 500"},
        {1010, "After a retry"},
    };
    for (const Expected& e : expected) {
        EXPECT_FALSE(client.Logout());
        EXPECT_EQ(client.m_nError, e.code) << e.text;
        EXPECT_EQ(client.m_strError, e.text);
    }
}

TEST_F(RASClientTest, TransientFailuresAreSentSixTimes)
{
    std::vector<Reply> replies(5, Reply{"Login.aspx", 503, {}, "busy", {}});
    replies.push_back(Xml("Login.aspx", "<LoginOK><SessionID>late</SessionID><SessionTimeout>9</SessionTimeout></LoginOK>"));
    replies.insert(replies.end(), 6, Reply{"Logout.aspx", 503, {}, "busy", {}});
    rastest::Script(m_ns, replies);
    TestClient client = Client();
    ASSERT_TRUE(client.Login("u", "p", "a", "t", "m"));
    EXPECT_EQ(client.GetSessionId(), "late");
    EXPECT_FALSE(client.Logout());
    EXPECT_EQ(client.m_nError, 503);
    EXPECT_EQ(client.GetSessionId(), "late");
    EXPECT_EQ(Seen().size(), 12u);
}

class Handler : public IRASNetworkErrorHandler {
public:
    bool CanHandleRASNetworkError() override
    {
        ++asked;
        suspendedWhileAsked = CRASClient::IsSessionSuspended(session);
        return can;
    }
    bool HandleRASNetworkError() override
    {
        ++handled;
        return retry-- > 0;
    }
    std::string session;
    bool can = true;
    int retry = 0;
    int asked = 0;
    int handled = 0;
    bool suspendedWhileAsked = false;
};

// The handler is registered for one test only.
struct Registered {
    explicit Registered(IRASNetworkErrorHandler* h) { SetRASNetworkErrorHandler(h); }
    ~Registered() { SetRASNetworkErrorHandler(nullptr); }
};

TEST_F(RASClientTest, NetworkErrorHandlerRetriesOrSuspendsTheSession)
{
    // A server that is gone: every send fails to connect.
    SRASConnectionInfo record;
    record.host = rastest::Host();
    record.port = rastest::DeadPort();
    record.path = m_ns;
    record.sessionId = m_ns + "-session";
    Handler handler;
    handler.session = record.sessionId;
    handler.retry = 1;
    Registered registered(&handler);
    TestClient client(record);
    EXPECT_FALSE(client.TouchSession());
    EXPECT_EQ(client.m_nError, 12029);
    EXPECT_EQ(client.m_strError, "The attempt to connect to the server failed.");
    // Asked twice: once retried, then declined.
    EXPECT_EQ(handler.asked, 2);
    EXPECT_EQ(handler.handled, 2);
    EXPECT_TRUE(handler.suspendedWhileAsked);
    EXPECT_TRUE(CRASClient::IsSessionSuspended(record.sessionId));

    // From now on the session fails at once, its log-out included, and
    // another client of the same session shares the suspension.
    client.m_strError = "unchanged";
    client.m_nError = -7;
    EXPECT_FALSE(client.Logout());
    EXPECT_EQ(client.m_strError, "unchanged");
    EXPECT_EQ(client.m_nError, -7);
    EXPECT_EQ(client.GetSessionId(), record.sessionId);
    record.port = rastest::Port();
    TestClient other(record);
    EXPECT_FALSE(other.OpenCase(1));
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(handler.asked, 2);

    // A client without a session is never suspended.
    TestClient fresh = Client();
    std::string v[7];
    EXPECT_TRUE(fresh.Locate(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

TEST_F(RASClientTest, OtherFailuresDoNotReachTheHandler)
{
    rastest::Script(m_ns, {Reply{"TouchSession.aspx", 500, {}, "", {}}});
    Handler handler;
    Registered registered(&handler);
    TestClient client = Client();
    EXPECT_FALSE(client.TouchSession());
    EXPECT_EQ(client.m_nError, 500);
    EXPECT_EQ(handler.asked, 0);
    EXPECT_EQ(Seen().size(), 1u);
}

TEST_F(RASClientTest, SqlCommandsAndTheirResultSets)
{
    TestClient client = Client();
    ado::RecordsetPtr rs;
    const std::string sql = "select ID, NAME from QVCASE where NAME = 'a<b' and X > 1";
    ASSERT_TRUE(client.SqlCmd(sql, rs, true)) << client.m_strError;
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(rs->GetFieldInfo(1).name, "NAME");
    EXPECT_EQ(rs->GetRecordCount(), 2);
    EXPECT_EQ(rs->GetValue(0).AsLong(), 1);
    rs->MoveNext();
    EXPECT_EQ(rs->GetValue("NAME").AsString(), "it's");

    auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].agent, "Quovella-WebStream");
    EXPECT_EQ(seen[0].body, "<SqlCmd><SessionID></SessionID><AdminDB/><Sql>select ID, NAME from QVCASE where NAME = "
                            "&apos;a&lt;b&apos; and X &gt; 1</Sql><Hash>" +
                                CCreateHash::CreateHash(sql.c_str()) + "</Hash></SqlCmd>");

    // A statement without rows leaves the caller's result set alone.
    ado::RecordsetPtr kept = rs;
    ASSERT_TRUE(client.SqlCmd("update QVCASE set NAME = 'x'", kept, false));
    EXPECT_EQ(kept, rs);
    seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].body.find("<AdminDB/>"), std::string::npos);
}

TEST_F(RASClientTest, DigestMismatchLogsTheStatementWithoutItsPassword)
{
    rastest::Script(m_ns, {Xml("SqlCmd.aspx", "<DEVERROR Number=\"518\">Hash mismatch</DEVERROR>", 299)});
    TestClient client = Client();
    qvtest::LogWatch watch(0);
    ado::RecordsetPtr rs;
    EXPECT_FALSE(client.SqlCmd("update QVUSER set U_PASSWORD = 'Sekr''et9' where U_ID = 3", rs, true));
    EXPECT_EQ(client.m_nError, 518);
    const std::string log = watch.Text();
    EXPECT_NE(log.find("SQL: update QVUSER set U_PASSWORD = '********' where U_ID = 3 Hash code calculated: "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Sekr"), std::string::npos);
}

std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST_F(RASClientTest, HostileResultSetsAreRefused)
{
    const std::string head = "QVRS" + Le32(1);
    const std::string oneField = head + Le32(1) + std::string("\2\0", 2) + "ID" + std::string("\3\0", 2) + Le32(4);
    const std::string streams[] = {
        "",
        "XXXX",
        "QVRS" + Le32(2) + Le32(0) + Le32(0),
        head + Le32(0xFFFFFFFF),                         // a field count far beyond the data
        oneField + Le32(0x7FFFFFFF),                     // a row count far beyond the data
        oneField + Le32(1) + "\6" + Le32(0xFFFFFFF0) + "abc",  // a text longer than the stream
        oneField + Le32(1) + "\x09",                     // an unknown tag
        oneField + Le32(2) + "\1" + Le32(5),             // a row missing
    };
    std::vector<Reply> replies;
    for (const std::string& s : streams)
        replies.push_back(Reply{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}}, s, {}});
    replies.push_back(Reply{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}},
                            oneField + Le32(1) + "\1" + Le32(5), {}});
    rastest::Script(m_ns, replies);
    TestClient client = Client();
    for (size_t i = 0; i < std::size(streams); ++i) {
        ado::RecordsetPtr rs;
        EXPECT_TRUE(client.SqlCmd("select 1", rs, true)) << i;
        EXPECT_FALSE(rs) << i;
        EXPECT_EQ(client.m_nError, 2) << i;
    }
    ado::RecordsetPtr rs;
    ASSERT_TRUE(client.SqlCmd("select 1", rs, true));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetValue(0).AsLong(), 5);
}

// One field "V", `nulls` NULL rows (a byte each), then a row of a text of
// `text` bytes when text is not 0.
std::string NullsAndAText(uint32_t nulls, uint32_t text)
{
    std::string s = "QVRS" + Le32(1) + Le32(1) + std::string("\1\0", 2) + "V" + std::string("\x08\0", 2) + Le32(0) +
                    Le32(nulls + (text != 0 ? 1 : 0));
    s.append(nulls, '\0');
    if (text != 0)
        s += "\6" + Le32(text) + std::string(text, 't');
    return s;
}

// A result set's memory is bounded whatever its reply holds: each cell
// takes a 16-byte slot (a NULL one byte of the reply), a text its length
// besides. At the bound it decodes; one byte of text more is refused as it
// is decoded, one cell more from the header, before a cell is.
TEST(RASResultSetBoundTest, AResultSetPastItsMemoryBoundIsRefused)
{
    const size_t cell = ado::RowStore::CellBytes();
    const auto most = uint32_t(kMaxRASResultSetBytes / cell);  // the cells the bound holds
    const struct {
        const char* name;
        uint32_t nulls;
        uint32_t text;
        bool decodes;
    } rows[] = {
        {"every cell but one, and a text that fills the bound", most - 2, uint32_t(cell), true},
        {"the same text one byte longer", most - 2, uint32_t(cell) + 1, false},
        {"one cell more than the bound holds", most + 1, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = NullsAndAText(row.nulls, row.text);
        ado::RecordsetPtr rs;
        std::string reason;
        const bool decoded = ReadRASRecordset(std::vector<uint8_t>(text.begin(), text.end()), rs, reason);
        ASSERT_EQ(decoded, row.decodes) << reason;
        if (!row.decodes) {
            EXPECT_FALSE(rs);
            EXPECT_EQ(reason, "The result set is too large: it would take more than 256 MiB of memory.");
            continue;
        }
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->GetRecordCount(), int64_t(most - 1));
        EXPECT_TRUE(rs->GetValue(0).IsNull());
        rs->MoveLast();
        EXPECT_EQ(rs->GetValue(0).AsString(), std::string(row.text, 't'));
    }
}

// Through a request: the client answers the reply with its result-set
// error and no result set.
TEST_F(RASClientTest, AReplyPastTheResultSetBoundIsARecordsetError)
{
    const auto most = uint32_t(kMaxRASResultSetBytes / ado::RowStore::CellBytes());
    rastest::Script(m_ns, {Reply{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}},
                                 NullsAndAText(most + 1, 0), {}}});
    TestClient client = Client();
    ado::RecordsetPtr rs;
    EXPECT_TRUE(client.SqlCmd("select V from T", rs, true));
    EXPECT_FALSE(rs);
    EXPECT_EQ(client.m_nError, int32_t(RASError::Recordset));
    EXPECT_EQ(client.m_strError, "The result set is too large: it would take more than 256 MiB of memory.");
}

TEST_F(RASClientTest, OnlyPlainHostsAreContacted)
{
    for (const char* host : {"file:///etc/passwd", "ftp://x", "http://h", "a/b", "user@h"}) {
        TestClient client(host, "p", false, 0);
        std::string v[7];
        EXPECT_FALSE(client.Locate(v[0], v[1], v[2], v[3], v[4], v[5], v[6])) << host;
        EXPECT_EQ(client.m_strError, "The URL is invalid.") << host;
    }
}

}  // namespace

namespace {

// Cancels from inside the request, as another thread would while it runs.
class CancellingClient : public TestClient {
public:
    using TestClient::TestClient;
    void NoteActivity() override { Cancel(); }
};

TEST_F(RASClientTest, CancelAndLogoutOnDestroy)
{
    {
        CancellingClient client(rastest::Host(), m_ns, false, rastest::Port());
        std::string v[7];
        EXPECT_FALSE(client.Locate(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
        EXPECT_EQ(client.m_strError, "Operation Canceled.");
    }
    {
        SRASConnectionInfo record;
        record.host = rastest::Host();
        record.port = rastest::Port();
        record.path = m_ns;
        record.sessionId = "to-end";
        TestClient kept(record);
        TestClient ended(record);
        ended.SetLogoutOnDestroy(true);
    }
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].body, "<Logout><SessionID>to-end</SessionID></Logout>");
}

}  // namespace

namespace {

// The stand-in checks each statement against its digest, so a statement
// that arrives changed in any byte is refused (518).
TEST_F(RASClientTest, StatementsArriveIntact)
{
    TestClient client = Client();
    const std::string statements[] = {
        "select * from QVUSER where U_NAME = 'O''Brien' and U_NOTE <> '<b>&amp;</b>'",
        "select 1 -- \"quoted\" \t tab",
        "select '\xe9\x80\x9f'",
        "select 1\r\nfrom QVCASE\rwhere 1 = 1\n",
        "select '" + std::string(200, 'y') + "'",
    };
    for (const std::string& sql : statements) {
        ado::RecordsetPtr rs;
        EXPECT_TRUE(client.SqlCmd(sql, rs, false)) << sql << ": " << client.m_nError << " " << client.m_strError;
        EXPECT_TRUE(rs) << sql;
    }
}

}  // namespace

namespace {

// A reply that asks for a file of this machine gets nothing of it.
TEST_F(RASClientTest, HostileRepliesReadNoLocalFiles)
{
    char name[] = "/tmp/qvsecretXXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string secret = "local-secret-7731";
    ASSERT_EQ(::write(fd, secret.data(), secret.size()), ssize_t(secret.size()));
    ::close(fd);
    const std::string doctype = std::string("<!DOCTYPE LoginOK [<!ENTITY x SYSTEM \"file://") + name + "\">]>";
    rastest::Script(m_ns, {Xml("Login.aspx", doctype + "<LoginOK><SessionID>&x;</SessionID>"
                                                       "<SessionTimeout>5</SessionTimeout></LoginOK>"),
                           Xml("Logout.aspx", doctype + "<DEVERROR Number=\"9\">&x;</DEVERROR>", 299)});
    TestClient client = Client();
    client.Login("u", "p", "a", "t", "m");
    EXPECT_EQ(client.GetSessionId().find(secret), std::string::npos);
    EXPECT_FALSE(client.Logout());
    EXPECT_EQ(client.m_strError.find(secret), std::string::npos);
    std::remove(name);
}

}  // namespace
