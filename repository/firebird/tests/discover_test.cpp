// Repository discovery over real UDP on loopback: an SLP responder of the
// test's own plays the repository servers (extra peers on 127.0.0.2 and up
// play further hosts), and the QUOVELLA_SLP_* settings point the search at
// it. What Discover asks is read back from the datagrams the responder got.
#include "repository/firebird/discover.h"
#include "platform/slp/tests/slp_test_support.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using QVFC::LOpenSLP;
using qvslp::test::EncodeSrvRply;
using qvslp::test::Responder;
using qvslp::wire::UrlEntry;
using qvtest::ScopedEnv;

namespace {

using Found = std::vector<LOpenSLP::ServiceURL>;
using Datagrams = std::vector<Responder::Datagram>;

// One reply from a peer (0: the address asked) for the request's XID.
Responder::Datagram DiscoverReply(const qvslp::test::Request& r, int peer, std::vector<UrlEntry> entries,
                                  uint16_t errorCode = 0)
{
    return {peer, EncodeSrvRply(r.header.xid, errorCode, entries)};
}

// Every request answered by the address asked, with the same entries.
Responder::Handler DiscoverAnswer(std::vector<UrlEntry> entries, uint16_t errorCode = 0)
{
    return [entries, errorCode](const qvslp::test::Request& r, int) {
        return Datagrams{DiscoverReply(r, 0, entries, errorCode)};
    };
}

// An entry the caller already had, which Discover must keep or drop as a
// whole, never touch.
LOpenSLP::ServiceURL DiscoverEarlier()
{
    LOpenSLP::ServiceURL earlier;
    earlier.serviceType = "service:repository.quovella";
    earlier.host = "earlier";
    return earlier;
}

std::vector<std::string> DiscoverHosts(const Found& found)
{
    std::vector<std::string> hosts;
    for (const auto& f : found)
        hosts.push_back(f.host);
    return hosts;
}

// Points the search at a responder on loopback, with a short wait.
class DiscoverTest : public ::testing::Test {
protected:
    ~DiscoverTest() override { Restore(); }

    void Use(const Responder& responder, const char* timeoutMs = "600")
    {
        Restore();
        Set("QUOVELLA_SLP_ADDRESS", "127.0.0.1");
        Set("QUOVELLA_SLP_PORT", std::to_string(responder.Port()).c_str());
        Set("QUOVELLA_SLP_TIMEOUT_MS", timeoutMs);
        Set("QUOVELLA_SLP_DA", nullptr);
    }
    void Set(const char* name, const char* value) { m_env.push_back(std::make_unique<ScopedEnv>(name, value)); }

private:
    // Newest first, so that each variable gets back what it had before.
    void Restore()
    {
        while (!m_env.empty())
            m_env.pop_back();
    }

    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

}  // namespace

// The request: the repository service type, the default scope and the
// filter with the default terms that the caller's terms do not mention.
TEST_F(DiscoverTest, AsksForTheRepositoryTypeWithTheAttributeTerms)
{
    struct Row {
        const char* filter;
        const char* predicate;
    };
    const Row rows[] = {
        {nullptr, "(&(version=1.1)(type=enterprise))"},
        {"", "(&(version=1.1)(type=enterprise))"},
        {"(site=hq)", "(&(site=hq)(version=1.1)(type=enterprise))"},
        {"(version=2.0)", "(&(version=2.0)(type=enterprise))"},
        // "type" anywhere, even inside another attribute's value.
        {"(owner=prototype)", "(&(owner=prototype)(version=1.1))"},
        {"(type=departmental)(version=1.0)", "(&(type=departmental)(version=1.0))"},
        // The words are matched as written.
        {"(Version=2.0)(TYPE=x)", "(&(Version=2.0)(TYPE=x)(version=1.1)(type=enterprise))"},
    };
    Responder responder(DiscoverAnswer({}));
    Use(responder, "300");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter ? row.filter : "(null)");
        const size_t before = responder.Requests().size();
        Found found;
        Discover(found, row.filter);
        EXPECT_TRUE(found.empty());
        const auto requests = responder.Requests();
        ASSERT_GT(requests.size(), before);
        const auto& request = requests[before];
        EXPECT_EQ(request.serviceType, "service:repository.quovella");
        EXPECT_EQ(request.scopeList, "DEFAULT");
        EXPECT_EQ(request.predicate, row.predicate);
    }
}

// Several servers on several hosts: each URL parsed, one leading "/" off its
// remaining part, appended after what the caller had.
TEST_F(DiscoverTest, SeveralRepositoriesAreAppendedInParts)
{
    Responder responder(
        [](const qvslp::test::Request& r, int) {
            return Datagrams{
                DiscoverReply(r, 0,
                              {{1800, "service:repository.quovella://db1.example:3050/db"},
                               {60, "service:repository.quovella://10.0.0.2"}}),
                DiscoverReply(r, 1, {{600, "service:repository.quovella://[fe80::1%eth0]:3051//twice"}}),
                // A concrete type of the repository type, and the type in
                // other letter case.
                DiscoverReply(r, 2,
                              {{600, "service:repository.quovella:firebird://fb.example/x;a=b"},
                               {600, "SERVICE:Repository.Quovella://upper/"}}),
            };
        },
        2);
    Use(responder);
    Found found{DiscoverEarlier()};
    Discover(found, nullptr);
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].host, "earlier");
    // Datagrams of different peers may be taken in any order.
    std::sort(found.begin() + 1, found.end(),
              [](const LOpenSLP::ServiceURL& a, const LOpenSLP::ServiceURL& b) { return a.host < b.host; });

    struct Expected {
        const char* serviceType;
        const char* host;
        int32_t port;
        const char* remainingPart;
    };
    const Expected expected[] = {
        {"service:repository.quovella", "10.0.0.2", 0, ""},
        {"service:repository.quovella", "db1.example", 3050, "db"},
        {"service:repository.quovella:firebird", "fb.example", 0, "x;a=b"},
        {"service:repository.quovella", "fe80::1%eth0", 3051, "/twice"},
        {"SERVICE:Repository.Quovella", "upper", 0, ""},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].host);
        const auto& f = found[i + 1];
        EXPECT_EQ(f.serviceType, expected[i].serviceType);
        EXPECT_EQ(f.host, expected[i].host);
        EXPECT_EQ(f.port, expected[i].port);
        EXPECT_EQ(f.networkFamily, "");
        EXPECT_EQ(f.remainingPart, expected[i].remainingPart);
    }
}

// No server answers with a URL, or none answers at all: nothing is added,
// nothing taken away, and the search ends within its wait.
TEST_F(DiscoverTest, NoneFoundLeavesTheListAsItWas)
{
    const Responder::Handler handlers[] = {
        DiscoverAnswer({}),
        [](const qvslp::test::Request&, int) { return Datagrams{}; },
    };
    for (const auto& handler : handlers) {
        Responder responder(handler);
        Use(responder, "400");
        Found found{DiscoverEarlier()};
        const auto start = std::chrono::steady_clock::now();
        Discover(found, "(site=none)");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"earlier"});
        EXPECT_FALSE(responder.Requests().empty());
    }
}

// Datagrams that are no reply to this search are dropped, URLs that do not
// parse are skipped, and URLs of another service type are no repositories;
// the one good reply still counts.
TEST_F(DiscoverTest, MalformedForeignAndOtherTypeRepliesAreSkipped)
{
    Responder responder(
        [](const qvslp::test::Request& r, int) {
            const auto good = EncodeSrvRply(r.header.xid, 0, {{10, "service:repository.quovella://good:3050/db"}});
            auto wrongVersion = good;
            wrongVersion[0] = 1;
            auto notAReply = good;
            notAReply[1] = 1;  // a service request
            auto truncated = good;
            truncated.resize(good.size() - 3);
            auto lengthTooLong = good;
            lengthTooLong[4] = static_cast<uint8_t>(lengthTooLong[4] + 1);
            const char nul[] = "service:repository.quovella://n\0ul/";
            auto withNul = EncodeSrvRply(r.header.xid, 0, {{10, std::string(nul, sizeof nul - 1)}});
            return Datagrams{
                {1, {0x02}},
                {1, std::vector<uint8_t>(200, 0xff)},
                {1, wrongVersion},
                {1, notAReply},
                {1, truncated},
                {1, lengthTooLong},
                {1, withNul},
                // Another search's reply (another XID), from another host.
                {2, EncodeSrvRply(static_cast<uint16_t>(r.header.xid + 1), 0,
                                  {{10, "service:repository.quovella://otherxid/"}})},
                {2, EncodeSrvRply(static_cast<uint16_t>(r.header.xid + 1), 4, {})},
                {3, EncodeSrvRply(r.header.xid, 0,
                                  {
                                      {10, "not a url"},
                                      {10, "service:repository.quovella://:3050/"},
                                      {10, "service:repository.quovella://port:99999/"},
                                      {10, "service:repository.quovella://ctl\x01/"},
                                      {10, "service:printer:lpr://printer/queue"},
                                      {10, "service:repository.quovellax://prefix/"},
                                      {10, "service:repository://abstract/"},
                                      {10, "http://web/"},
                                  })},
                {0, good},
            };
        },
        3);
    Use(responder);
    Found found;
    Discover(found, nullptr);
    ASSERT_EQ(DiscoverHosts(found), std::vector<std::string>{"good"});
    EXPECT_EQ(found[0].remainingPart, "db");
}

// With a directory agent, only the agent's own address is heard: a reply
// with the search's XID from another host is dropped.
TEST_F(DiscoverTest, DirectoryAgentHearsOnlyTheAgent)
{
    Responder responder(
        [](const qvslp::test::Request& r, int) {
            return Datagrams{
                DiscoverReply(r, 1, {{10, "service:repository.quovella://intruder/"}}),
                DiscoverReply(r, 0, {{10, "service:repository.quovella://agent/"}}),
            };
        },
        1);
    Use(responder);
    Set("QUOVELLA_SLP_DA", ("127.0.0.1:" + std::to_string(responder.Port())).c_str());
    Found found;
    Discover(found, nullptr);
    EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"agent"});
}

// An error reported for the search (the directory agent's) empties the
// list, whatever it held. Among all agents an error reply is nobody's word:
// one host's cannot wipe what the others found.
TEST_F(DiscoverTest, ErrorReportedForTheSearchEmptiesTheList)
{
    Responder responder(
        [](const qvslp::test::Request& r, int) {
            return Datagrams{
                DiscoverReply(r, 1, {{10, "service:repository.quovella://first/"}}),
                DiscoverReply(r, 0, {}, 4),  // SCOPE_NOT_SUPPORTED
            };
        },
        1);
    Use(responder);
    Found found{DiscoverEarlier()};
    Discover(found, nullptr);
    EXPECT_EQ(DiscoverHosts(found).back(), "first");

    Responder agent([](const qvslp::test::Request& r, int) { return Datagrams{DiscoverReply(r, 0, {}, 4)}; });
    Use(agent);
    Set("QUOVELLA_SLP_DA", ("127.0.0.1:" + std::to_string(agent.Port())).c_str());
    found = {DiscoverEarlier()};
    Discover(found, nullptr);
    EXPECT_TRUE(found.empty());

    // A silent directory agent is reported as a timeout: the same.
    Responder silent([](const qvslp::test::Request&, int) { return Datagrams{}; });
    Use(silent, "300");
    Set("QUOVELLA_SLP_DA", ("127.0.0.1:" + std::to_string(silent.Port())).c_str());
    found = {DiscoverEarlier()};
    Discover(found, nullptr);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(silent.Requests().empty());
}

// The first request is lost: the retransmission finds the server.
TEST_F(DiscoverTest, LostFirstReplyIsMadeUpByTheRetransmission)
{
    Responder responder([](const qvslp::test::Request& r, int index) {
        if (index == 0)
            return Datagrams{};
        return Datagrams{DiscoverReply(r, 0, {{10, "service:repository.quovella://late/"}})};
    });
    Use(responder, "1000");
    Found found;
    Discover(found, nullptr);
    EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"late"});
    EXPECT_GE(responder.Requests().size(), 2u);
}

// A server that answers only after the search has given up: Discover returns
// within its wait with nothing, and the late reply harms nothing.
TEST_F(DiscoverTest, SlowServerIsNotWaitedFor)
{
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    struct Release {
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    };
    Responder responder([release](const qvslp::test::Request& r, int) {
        release.wait();
        return Datagrams{DiscoverReply(r, 0, {{10, "service:repository.quovella://slow/"}})};
    });
    {
        // Lets the responder go before it is destroyed, on every path.
        Release releaseOnExit{released};
        Use(responder, "500");
        Found found;
        const auto start = std::chrono::steady_clock::now();
        Discover(found, nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_TRUE(found.empty());
    }
    // The handle is gone; a new search is answered at once.
    Found found;
    Discover(found, nullptr);
    EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"slow"});
}

// When the session cannot be opened or the request cannot be sent, nothing
// escapes and the list is as it was.
TEST_F(DiscoverTest, SessionFailuresLeaveTheListUnchanged)
{
    Responder responder(DiscoverAnswer({{10, "service:repository.quovella://never/"}}));
    struct Row {
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {"QUOVELLA_SLP_ADDRESS", "not-an-address"},
        {"QUOVELLA_SLP_PORT", "70000"},
        {"QUOVELLA_SLP_TIMEOUT_MS", "soon"},
        {"QUOVELLA_SLP_ADDRESS", "255.255.255.255"},  // broadcast is refused without permission
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        Use(responder);
        Set(row.name, row.value);
        Found found{DiscoverEarlier()};
        EXPECT_NO_THROW(Discover(found, nullptr));
        EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"earlier"});
    }
    EXPECT_TRUE(responder.Requests().empty());
}

// Hostile attribute text from the caller goes out exactly as given as long as
// the request fits one datagram, and is refused whole (nothing sent, list
// unchanged) when it does not; a huge URL in a reply is taken whole.
TEST_F(DiscoverTest, HostileAttributeTextIsBounded)
{
    const std::string fits = "(site=" + std::string(1200, 'a') + ")";
    const std::string oddBytes = std::string("(na)me=\xe9\x01\x7f*)") + "(|(x=*))";
    const std::string longUrl = "service:repository.quovella://big:1/" + std::string(60000, 'p');
    Responder responder(DiscoverAnswer({{10, longUrl}}));
    Use(responder);
    for (const std::string& filter : {fits, oddBytes}) {
        const size_t before = responder.Requests().size();
        Found found;
        Discover(found, filter.c_str());
        ASSERT_GT(responder.Requests().size(), before);
        EXPECT_EQ(responder.Requests()[before].predicate, "(&" + filter + "(version=1.1)(type=enterprise))");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].remainingPart.size(), 60000u);
    }

    const size_t before = responder.Requests().size();
    for (size_t length : {1400u, 70000u, 1u << 20}) {
        SCOPED_TRACE(length);
        const std::string tooLong = "(site=" + std::string(length, 'z') + ")";
        Found found{DiscoverEarlier()};
        EXPECT_NO_THROW(Discover(found, tooLong.c_str()));
        EXPECT_EQ(DiscoverHosts(found), std::vector<std::string>{"earlier"});
    }
    EXPECT_EQ(responder.Requests().size(), before);
}
