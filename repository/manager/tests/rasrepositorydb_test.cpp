// The repository database over the remote access server, against the
// server stand-in: server addresses, locating and logging on with the
// server's refusals, statements with their values as literals (read back
// from what the stand-in received and from the repository file it ran
// them on), session ends on release, and the user-session manager.
#include "repository/manager/rasrepositorydb.h"
#include "base/caughtexception.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/rasusersessionmanager.h"
#include "repository/manager/repositoryprocs.h"
#include "repository/manager/tests/rastest.h"
#include "repository/manager/tests/repotest.h"

#include "platform/ado/dialect.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/iuser.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NGRepos::CRASRepositoryDB;
using rastest::Xml;

// The text goes in unescaped, so callers pass words without markup characters.
std::string DevError(int number, const std::string& text)
{
    return "<DEVERROR Number=\"" + std::to_string(number) + "\">" + text + "</DEVERROR>";
}

// Turns the entities back one kind at a time. The ampersand must come last: done first, an escaped
// entity in the original text would be decoded twice and come out as the character itself.
std::string XmlUnescape(std::string text)
{
    const std::pair<const char*, const char*> forms[] = {
        {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#xD;", "\r"}, {"&amp;", "&"}};
    // After a replacement the search goes on behind the inserted text, so a new ampersand is not
    // combined with what follows it into another entity.
    for (const auto& [from, to] : forms)
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += std::string(to).size())
            text.replace(at, std::string(from).size(), to);
    return text;
}

// The statements the stand-in received, in order.
std::vector<std::string> Statements(const std::vector<rastest::Seen>& seen)
{
    std::vector<std::string> out;
    for (const rastest::Seen& s : seen) {
        // Requests for other pages, such as the logon, are passed over, so the indexes in the
        // result count statements alone.
        if (s.path.find("SqlCmd.aspx") == std::string::npos)
            continue;
        const size_t begin = s.body.find("<Sql>");
        const size_t end = s.body.find("</Sql>");
        if (begin != std::string::npos && end != std::string::npos)
            out.push_back(XmlUnescape(s.body.substr(begin + 5, end - begin - 5)));
    }
    return out;
}

// Counts requests whose path contains the page name. Login.aspx does not match
// LoginUsingSessionId.aspx, because the text after Login differs.
size_t CountPage(const std::vector<rastest::Seen>& seen, const std::string& page)
{
    size_t n = 0;
    for (const rastest::Seen& s : seen)
        n += s.path.find(page) != std::string::npos;
    return n;
}

class RASRepositoryDBTest : public ::testing::Test {
protected:
    // Nothing is logged on here; a test opens its own database object, so the log starts empty.
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("d_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(rastest::Port()); }
    std::string Url() const { return Base() + "/" + m_ns; }
    std::vector<rastest::Seen> Seen() const { return rastest::Log(m_ns); }
    std::string m_ns;
};

// Placeholders outside quotes become literals, those inside single or double quotes stay as text.
// A number without a value and a quote that is never closed refuse the whole statement. No server
// is needed for this.
TEST(RASRepositoryLiterals, ValuesBecomeLiteralsOutsideQuotesOnly)
{
    struct Case {
        const ado::Dialect& dialect;
        const char* sql;
        const char* expected;  // null: refused
    };
    // The first value has a lone quote, a pair of quotes, a backslash and a comment marker. Each
    // quote is doubled, so the pair becomes four, and the rest is kept. The integer is written
    // without quotes.
    const std::vector<ado::Variant> values = {ado::Variant(std::string("O'Brien \\ '' --")), ado::Variant(int32_t(-7))};
    // Numbering starts at 1 and there are two values, so both 0 and 3 are out of range.
    const Case cases[] = {
        {ado::PostgresDialect(), "SELECT $1, $2", "SELECT 'O''Brien \\ '''' --', -7"},
        {ado::SqliteDialect(), "SELECT ?1, ?2", "SELECT 'O''Brien \\ '''' --', -7"},
        {ado::PostgresDialect(), "SELECT '$1', \"$2\", 'it''s $1', $2", "SELECT '$1', \"$2\", 'it''s $1', -7"},
        {ado::PostgresDialect(), "SELECT $3", nullptr},
        {ado::PostgresDialect(), "SELECT $0", nullptr},
        {ado::PostgresDialect(), "SELECT 'open $1", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = CRASRepositoryDB::WithLiterals(c.dialect, c.sql, values, out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.sql;
        // The output is compared for accepted statements only; after a refusal its content is not
        // part of the contract checked here.
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.sql;
        }
    }
}

TEST_F(RASRepositoryDBTest, ServerAddressesAreParsedBeforeAnythingIsSent)
{
    {
        // A trailing run of separators leaves path and URL.
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        // The scheme is accepted in capitals, and the mix of slashes and backslashes at the end is
        // dropped.
        ASSERT_TRUE(db->PreOpen("HTTP://127.0.0.1:" + std::to_string(rastest::Port()) + "/" + m_ns + "/\\/"));
        SRASConnectionInfo info;
        ASSERT_TRUE(db->GetRASConnectionInfo(info));
        EXPECT_EQ(info.host, "127.0.0.1");
        EXPECT_EQ(info.path, m_ns);
        EXPECT_EQ(info.port, rastest::Port());
        EXPECT_FALSE(info.secure);
        // The server URL comes back in lower case, while the path in the connection record keeps
        // the capitals of the test name.
        std::string lower = Url();
        // tolower is undefined for negative values, which a plain char may have, hence the cast.
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(db->GetServerURL(), lower);
        EXPECT_EQ(db->GetRepositoryName(), "Stand-in repository");
        EXPECT_EQ(db->GetRepositoryVersion(), "1.12");
        // PreOpen locates the repository but does not log on, so there is no session yet.
        EXPECT_TRUE(info.sessionId.empty());
    }
    {
        // A port without a path gets the default path.
        rastest::Reset("hqvras");
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        ASSERT_TRUE(db->PreOpen(Base()));
        SRASConnectionInfo info;
        db->GetRASConnectionInfo(info);
        EXPECT_EQ(info.path, "hqvras");
        EXPECT_EQ(db->GetServerURL(), Base() + "/hqvras");
        EXPECT_EQ(CountPage(rastest::Log("hqvras"), "Locate.aspx"), 1u);
    }
    // Clears the Locate request of the first block; the final check then sees just what the bad
    // addresses caused.
    rastest::Reset(m_ns);
    const std::string port = std::to_string(rastest::Port());
    // Refused are a missing scheme, a foreign scheme, a letter after the port digits, a negative
    // port and a port beyond 65535. Cutting the last one to 16 bits would reach the running
    // server, and the log would show it.
    for (const std::string& bad : {"127.0.0.1:" + port + "/" + m_ns, "ftp://127.0.0.1:" + port + "/" + m_ns,
                                   "http://127.0.0.1:" + port + "x/" + m_ns, "http://127.0.0.1:-1/" + m_ns,
                                   // would wrap to the stand-in's port in 16 bits
                                   "http://127.0.0.1:" + std::to_string(rastest::Port() + 65536) + "/" + m_ns}) {
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        // A malformed address makes both calls return false, whereas a server that refuses or does
        // not answer raises an exception.
        EXPECT_FALSE(db->PreOpen(bad)) << bad;
        EXPECT_FALSE(db->Open("ann", "pw", "", bad, nullptr)) << bad;
    }
    EXPECT_TRUE(Seen().empty());
}

TEST_F(RASRepositoryDBTest, OpenLocatesAndLogsOn)
{
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    // Without a user name Open stops after locating: it succeeds, has no session and sends no
    // Login request.
    ASSERT_TRUE(db->Open("", "", "ignored", Url(), nullptr));
    SRASConnectionInfo info;
    db->GetRASConnectionInfo(info);
    EXPECT_TRUE(info.sessionId.empty());
    EXPECT_EQ(CountPage(Seen(), "Login.aspx"), 0u);

    const QVDB::SLoginRequirements requirements(1, "Case App", "TOKEN-1", "DESK");
    // The same object is opened again for the same server, this time with a user. The requirements
    // are sent along in the logon body.
    ASSERT_TRUE(db->Open("ann", "secret", "", Url(), &requirements));
    db->GetRASConnectionInfo(info);
    EXPECT_EQ(info.sessionId.rfind("SID-", 0), 0u);
    EXPECT_EQ(info.timeout, 300);
    EXPECT_EQ(db->GetRASSessionId(), info.sessionId);
    EXPECT_EQ(db->GetRASHost(), "127.0.0.1");
    EXPECT_EQ(db->GetRASPath(), m_ns);
    EXPECT_EQ(db->GetRASUrl(), db->GetServerURL());
    const std::vector<rastest::Seen> seen = Seen();
    ASSERT_EQ(CountPage(seen, "Login.aspx"), 1u);
    for (const rastest::Seen& s : seen)
        if (s.path.find("Login.aspx") != std::string::npos) {
            EXPECT_NE(s.body.find("Case App"), std::string::npos);
            EXPECT_NE(s.body.find("TOKEN-1"), std::string::npos);
            // The password must not appear in the body as it was typed.
            EXPECT_EQ(s.body.find("secret"), std::string::npos);
        }

    // The same server while the session is held: nothing is sent.
    rastest::Reset(m_ns);
    // The session is still held and the address is the same, so PreOpen succeeds without a
    // request. Clearing the log first makes that visible.
    EXPECT_TRUE(db->PreOpen(Url()));
    EXPECT_TRUE(Seen().empty());
}

TEST_F(RASRepositoryDBTest, RefusedLogonsRaiseTheirCodes)
{
    struct Case {
        int number;
        int code;  // -1: the logon counts as made
    };
    // The server's number is translated to an exception code, for example 515 to 25. Number 516 is
    // an exception: the logon succeeds although the reply is an error.
    const Case cases[] = {{516, -1}, {1010, 26}, {515, 25}, {1433, 33}, {533, 28}, {1040, 6}, {42, 7}};
    for (const Case& c : cases) {
        rastest::Script(m_ns, {Xml("Login.aspx", DevError(c.number, "refused it"), 299)});
        // A new object for each case, so no session or address is carried over from the case
        // before.
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        qvtest::LogWatch log;
        try {
            const bool ok = db->Open("ann", "pw", "", Url(), nullptr);
            // Reached when Open returns; a case that should have raised fails here, because its
            // code is not -1.
            EXPECT_EQ(c.code, -1) << c.number;
            EXPECT_TRUE(ok);
        } catch (const QVDB::Exception& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.number;
            EXPECT_EQ(e.GetCategory(), QVDB::kCategoryApplication);
            EXPECT_EQ(std::string(e.GetWhere()), "CRASRepositoryDB::Open");
            // The message is the server's own text, passed on unchanged.
            EXPECT_EQ(std::string(e.GetMessage()), "refused it");
        }
        const bool logged = log.Text().find("Failed logging on to " + db->GetServerURL()) != std::string::npos;
        // 1010 is the one number in the table that raises without a log line. 516 does get one,
        // even though its logon succeeds.
        EXPECT_EQ(logged, c.number != 1010) << c.number;
    }
}

TEST_F(RASRepositoryDBTest, RefusedLocatesRaiseTheirCodes)
{
    struct Case {
        int number;
        const char* where;
        int code;
    };
    // The refusals come from the locate step, but 533 and 534 are reported as raised in Open and
    // the others in PreOpen. Callers that look at the place see the difference.
    const Case cases[] = {{533, "CRASRepositoryDB::Open", 28},
                          {534, "CRASRepositoryDB::Open", 32},
                          {1405, "CRASRepositoryDB::PreOpen", 5},
                          {12038, "CRASRepositoryDB::PreOpen", 27},
                          {12057, "CRASRepositoryDB::PreOpen", 27},
                          {404, "CRASRepositoryDB::PreOpen", 1}};
    for (const Case& c : cases) {
        rastest::Script(m_ns, {Xml("Locate.aspx", DevError(c.number, "cannot locate"), 299)});
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        qvtest::LogWatch log(2);
        try {
            (void)db->Open("", "", "", Url(), nullptr);
            // Reached only if Open returned; the number names the case that did not raise.
            ADD_FAILURE() << c.number << " did not raise";
        } catch (const QVDB::Exception& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.number;
            EXPECT_EQ(std::string(e.GetWhere()), c.where) << c.number;
        }
        EXPECT_NE(log.Text().find("Failed locating RAS Repository"), std::string::npos);
        // The certificate text must accompany code 27, here from 12038 and 12057, and must be
        // absent for the other cases.
        EXPECT_EQ(log.Text().find("Invalid certificate") != std::string::npos, c.code == 27) << c.number;
    }

    // A server that does not answer at all.
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    try {
        (void)db->PreOpen("http://127.0.0.1:" + std::to_string(rastest::DeadPort()) + "/x");
        ADD_FAILURE() << "a dead server did not raise";
    } catch (const QVDB::Exception& e) {
        // A refused connection raises the same code 1 as the 404 reply above.
        EXPECT_EQ(e.GetCode(), 1);
    }
}

TEST_F(RASRepositoryDBTest, AServerThatDoesNotAnswerTimesOut)
{
    // The client gives up after its receive time-out (30 seconds): the
    // locate is refused, not waited for without end.
    rastest::Script(m_ns, {{"Locate.aspx", 200, {}, "", "hang"}});
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    try {
        (void)db->Open("ann", "pw", "", Url(), nullptr);
        ADD_FAILURE() << "a silent server was located";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(std::string(e.GetWhere()), "CRASRepositoryDB::PreOpen");
    }
    // The failed locate ends Open, so the name and password are not sent to this server.
    EXPECT_EQ(CountPage(Seen(), "Login.aspx"), 0u);
}

TEST_F(RASRepositoryDBTest, ResumedSessionsAndRefusals)
{
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    // The given session id is kept as the object's own. The time-out of 600 comes from this reply,
    // while an ordinary logon gave 300.
    ASSERT_TRUE(db->OpenUsingSessionId("SID-kept", Url(), nullptr));
    SRASConnectionInfo info;
    db->GetRASConnectionInfo(info);
    EXPECT_EQ(info.sessionId, "SID-kept");
    EXPECT_EQ(info.timeout, 600);

    // Another server: the held session is ended first.
    rastest::Reset(m_ns + "b");
    rastest::Script(m_ns + "b", {Xml("LoginUsingSessionId.aspx", DevError(1010, "no such session"), 299)});
    // A session the server does not know gives false. The same number 1010 raises an exception
    // when it answers an ordinary logon.
    EXPECT_FALSE(db->OpenUsingSessionId("SID-gone", Url() + "b", nullptr));
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), 1u);

    // A refused log-out of the held session stops before locating.
    QVFC::TPtr<CRASRepositoryDB> held = new CRASRepositoryDB;
    ASSERT_TRUE(held->Open("ann", "pw", "", Url(), nullptr));
    rastest::Script(m_ns, {Xml("Logout.aspx", DevError(9, "busy"), 299)});
    rastest::Reset(m_ns + "c");
    // The old session could not be ended, so the object does not move on: the call returns false
    // and the new path receives nothing.
    EXPECT_FALSE(held->PreOpen(Url() + "c"));
    EXPECT_TRUE(rastest::Log(m_ns + "c").empty());
}

// Leaving the inner block releases the object. The log is not cleared between the blocks, so the
// single Logout at the end comes from the second one, where SetLogoutOnRelease was called.
TEST_F(RASRepositoryDBTest, ReleaseEndsTheSessionOnlyAfterCaseActivity)
{
    {
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        ASSERT_TRUE(db->Open("ann", "pw", "", Url(), nullptr));
    }
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), 0u);
    {
        QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
        ASSERT_TRUE(db->Open("ann", "pw", "", Url(), nullptr));
        db->SetLogoutOnRelease(true);
    }
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), 1u);
}

TEST_F(RASRepositoryDBTest, NothingLocalIsDoneForARemoteRepository)
{
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    ASSERT_TRUE(db->Open("ann", "pw", "", Url(), nullptr));
    // Removes the requests of the logon, so the empty log at the end speaks for the calls below
    // alone.
    rastest::Reset(m_ns);
    std::string name = "x";
    EXPECT_EQ(db->EnsureDB("u", "p", name, "s"), NGRepos::CRepositoryDB::eFailed);
    EXPECT_FALSE(db->ExecuteSql("DELETE FROM QVUSER"));
    EXPECT_FALSE(db->EnsureMinorVersion());
    EXPECT_TRUE(db->IsRemoteAccess());
    EXPECT_FALSE(db->BeginTransaction());
    // Close succeeds but does not log out; the check of the log would show a Logout request.
    EXPECT_TRUE(db->Close());
    EXPECT_TRUE(Seen().empty());
}

// Statements on a repository file that the stand-in runs them on.
class RASRepositoryStatementTest : public RASRepositoryDBTest {
protected:
    void SetUp() override
    {
        // The base class sets m_ns, which the Control calls below need.
        RASRepositoryDBTest::SetUp();
        m_file = m_dir.Path() + "/repo.mdf";
        {
            // A local repository object creates the file with its tables and is closed at the end
            // of this block, before the server gets to use the file.
            QVFC::TPtr<NGRepos::CRepositoryDB> local = new NGRepos::CRepositoryDB;
            try {
                local->CreateNewRepositoryFile(m_file);
            } catch (CSDException* caught) {
                // The exception arrives as a pointer; TakeException hands it to e, which holds it
                // while the text is read.
                const auto e = TakeException(caught);
                ADD_FAILURE() << e->GetDevString();
            }
            (void)local->Close();
        }
        rastest::Control("database", m_ns, m_file);
        m_db = new CRASRepositoryDB;
        // The file is an SQLite one, so placeholders and literals must follow that dialect. It is
        // set before Open and stays in force for the statements of the tests.
        m_db->SetServerDialect(ado::SqliteDialect());
        ASSERT_TRUE(m_db->Open("ann", "pw", "", Url(), nullptr));
        // Drops the logon from the log so that tests count their own requests, then names the file
        // for this path once more.
        rastest::Reset(m_ns);
        rastest::Control("database", m_ns, m_file);
    }
    // Declared before m_db and therefore destroyed after it, so the folder outlasts the database
    // object.
    qvtest::TempDir m_dir;
    std::string m_file;
    QVFC::TPtr<CRASRepositoryDB> m_db;
};

TEST_F(RASRepositoryStatementTest, TextValuesTravelAsDoubledQuoteLiterals)
{
    const ado::Dialect& d = m_db->GetDialect();
    // If its quote were not doubled, this text would end the literal early and the rest would run
    // as a statement. Doubled, it stays one value.
    const std::string hostile = "O'Brien'); DELETE FROM \"QVUSER\"; --";
    const std::string insert = "INSERT INTO \"QVUSERPREF\" (\"UP_UUID\", \"UP_KEY\", \"UP_VALUE\") VALUES (1, " +
                               d.Placeholder(1) + ", " + d.Placeholder(2) + ")";
    std::string error;
    // The second value looks like a placeholder itself. It must arrive as text, so a literal
    // already put in is not searched again.
    ASSERT_TRUE(m_db->RunBoundStatement(insert, {ado::Variant(hostile), ado::Variant(std::string("it's ?2"))},
                                        &error))
        << error;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The quoted ?1 must survive as a column value while the placeholder in the condition is
    // replaced, both in one statement.
    ASSERT_TRUE(m_db->OpenBoundRecordset(
        rs, "SELECT \"UP_VALUE\", '?1' AS \"MARK\" FROM \"QVUSERPREF\" WHERE \"UP_KEY\" = " + d.Placeholder(1),
        ado::adOpenForwardOnly, ado::adLockReadOnly, 0, {ado::Variant(hostile)}));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetValue(0).GetText(), "it's ?2");
    EXPECT_EQ(rs->GetValue(1).GetText(), "?1");

    // The server receives finished statements with no values beside them, so the text sent shows
    // the complete result of the replacement.
    const std::vector<std::string> sent = Statements(Seen());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "INSERT INTO \"QVUSERPREF\" (\"UP_UUID\", \"UP_KEY\", \"UP_VALUE\") VALUES (1, "
                       "'O''Brien''); DELETE FROM \"QVUSER\"; --', 'it''s ?2')");
    EXPECT_EQ(sent[1], "SELECT \"UP_VALUE\", '?1' AS \"MARK\" FROM \"QVUSERPREF\" WHERE \"UP_KEY\" = "
                       "'O''Brien''); DELETE FROM \"QVUSER\"; --'");
    // Read back by an outside reader: the one new row, and the rest kept.
    EXPECT_EQ(repotest::Sqlite(m_file, "SELECT UP_KEY || '|' || UP_VALUE FROM QVUSERPREF"),
              hostile + "|it's ?2\n");
    // The role table still has its 6 rows, so the insert changed nothing beyond its own table.
    EXPECT_EQ(repotest::Sqlite(m_file, "SELECT COUNT(*) FROM QVROLE"), "6\n");

    // A placeholder without its value is refused before anything is sent.
    rastest::Reset(m_ns);
    // The statement asks for value 2 and just one is given. The client refuses it itself, as the
    // empty log shows.
    EXPECT_FALSE(m_db->RunBoundStatement("DELETE FROM \"QVUSER\" WHERE \"U_UID\" = " + d.Placeholder(2),
                                         {ado::Variant(int32_t(1))}, &error));
    EXPECT_TRUE(Seen().empty());
}

TEST_F(RASRepositoryStatementTest, ServerErrorsAndHostileReplies)
{
    std::string error;
    EXPECT_FALSE(m_db->RunStatement("UPDATE \"NO_SUCH_TABLE\" SET X = 1", &error));
    // The server's error text must reach the caller; the name of the missing table proves that it
    // is the real message.
    EXPECT_NE(error.find("NO_SUCH_TABLE"), std::string::npos) << error;

    ado::Variant value;
    EXPECT_TRUE(m_db->ExecuteScalar("SELECT COUNT(*) FROM \"QVROLE\"", value));
    EXPECT_EQ(value.AsLong(), 6);

    // A reply that is not a result set, a cut connection and a cut body.
    const std::string cut("QVRS\x01\x00\x00\x00\xff\xff\xff\x7f", 12);
    rastest::Script(m_ns, {{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}}, cut, {}},
                           {"SqlCmd.aspx", 200, {}, "", "close"},
                           {"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}}, "QVRS", "truncate"}});
    // Each pass uses up one of the three replies. All three must end in a plain false, with no
    // exception leaving OpenRecordset.
    for (int i = 0; i < 3; ++i) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_FALSE(m_db->OpenRecordset(rs, "SELECT 1", ado::adOpenForwardOnly, ado::adLockReadOnly, 0)) << i;
    }
}

TEST_F(RASRepositoryStatementTest, AnExclusiveOpenWritesTheLeaseItCannotCount)
{
    // The server tells no row counts: a lease row that is missing is added,
    // one that is there is updated, never doubled.
    ASSERT_TRUE(NGRepos::OpenCaseExclusive(m_db.get(), 5, 7));
    // The row reads as case 5, user 7 and state 8, read from the file itself and not through the
    // client.
    EXPECT_EQ(repotest::Sqlite(m_file, "SELECT CU_CUID, CU_UUID, CU_STATE FROM QVCASEUSER"), "5|7|8\n");
    // Empties date and state but leaves the row, so the next call meets an existing lease. A
    // second insert would show as two lines in the check that follows.
    repotest::Sqlite(m_file, "UPDATE QVCASEUSER SET CU_DATE = 0, CU_STATE = 0");
    ASSERT_TRUE(NGRepos::OpenCaseExclusive(m_db.get(), 5, 7));
    EXPECT_EQ(repotest::Sqlite(m_file, "SELECT CU_CUID, CU_UUID, CU_STATE FROM QVCASEUSER"), "5|7|8\n");
    // A live lease of another user blocks it.
    EXPECT_FALSE(NGRepos::OpenCaseExclusive(m_db.get(), 5, 8));
}

TEST_F(RASRepositoryDBTest, SessionManagerKeepsTheServersSession)
{
    QVFC::TPtr<CRASRepositoryDB> db = new CRASRepositoryDB;
    ASSERT_TRUE(db->Open("ann", "pw", "", Url(), nullptr));
    SRASConnectionInfo info;
    db->GetRASConnectionInfo(info);
    {
        QVFC::TPtr<QVDB::IUserSessionManager> manager = db->GetUserSessionManager();
        ASSERT_TRUE(manager);
        // Create does not log on again: the manager reports the id and the time-out of the session
        // that the database already holds.
        EXPECT_TRUE(manager->Create(3, QVDB::SLoginRequirements()));
        EXPECT_EQ(std::string(manager->GetSessionId()), info.sessionId);
        EXPECT_EQ(manager->GetSessionTimeoutInSecs(), 300);
        EXPECT_EQ(std::string(manager->GetServerName()), NGRepos::RASServerAddress(info));
        EXPECT_TRUE(manager->Touch());
        uint32_t user = 0, flags = 0;
        // The outputs start at 0, so 7 and 9 must have come from the server's answer.
        EXPECT_TRUE(manager->FindSession("SID-x", user, flags));
        EXPECT_EQ(user, 7u);
        EXPECT_EQ(flags, 9u);
        // This manager's Delete succeeds without ending the server's session, which still belongs
        // to the database object: no Logout is logged after the block.
        EXPECT_TRUE(manager->Delete());
        EXPECT_TRUE(manager->SetCase(9, "", ""));
    }
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), 0u);
    EXPECT_EQ(CountPage(Seen(), "TouchSession.aspx"), 1u);
    {
        // A second manager for the same database, without a call to Create. By the end of this
        // block one Logout has been sent, unlike in the first.
        QVFC::TPtr<QVDB::IUserSessionManager> manager = db->GetUserSessionManager();
        EXPECT_TRUE(manager->Delete());
        rastest::Script(m_ns, {Xml("TouchSession.aspx", DevError(1010, "expired"), 299)});
        // An error reply to Touch gives false and no exception, so callers have to check the
        // result to notice an expired session.
        EXPECT_FALSE(manager->Touch());
    }
    EXPECT_EQ(CountPage(Seen(), "Logout.aspx"), 1u);
}

}  // namespace
