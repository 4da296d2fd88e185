// The user agent against responders of our own on loopback.
#include "platform/slp/slp.h"
#include "platform/slp/tests/slp_test_support.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <set>

using namespace qvslp;
using test::Responder;

namespace {

using Clock = std::chrono::steady_clock;

struct Report {
    bool hasUrl = false;
    std::string url;
    uint16_t lifetime = 0;
    Error error = SLP_OK;
    std::thread::id thread;
};

// Records every report; answers false once stopAfter reports were seen.
struct Collector {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Report> reports;
    size_t stopAfter = SIZE_MAX;

    static bool Callback(Handle*, const char* url, uint16_t lifetime, Error error, void* cookie)
    {
        auto* self = static_cast<Collector*>(cookie);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->reports.push_back({url != nullptr, url ? url : "", lifetime, error, std::this_thread::get_id()});
        self->changed.notify_all();
        return self->reports.size() < self->stopAfter;
    }

    std::vector<std::string> Urls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> urls;
        for (const auto& r : reports)
            if (r.hasUrl)
                urls.push_back(r.url);
        return urls;
    }
};

Config Loopback(uint16_t port, uint32_t timeoutMs = 1000)
{
    Config c;
    c.address = "127.0.0.1";
    c.port = port;
    c.timeoutMs = timeoutMs;
    return c;
}

struct HandleCloser {
    void operator()(Handle* h) const { Close(h); }
};
using HandlePtr = std::unique_ptr<Handle, HandleCloser>;

HandlePtr OpenOrFail(const Config& config, bool async = false)
{
    Handle* h = nullptr;
    EXPECT_EQ(Open(config, nullptr, async, &h), SLP_OK);
    return HandlePtr(h);
}

Responder::Datagram Reply(int peer, const test::Request& request, std::vector<wire::UrlEntry> entries)
{
    return {peer, test::EncodeSrvRply(request.header.xid, 0, entries)};
}

int64_t MillisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Nobody answers: one retransmission (a lost request is not the end), then
// the single last call, well before the full wait.
TEST(FindSrvs, NothingFoundGivesOneLastCall)
{
    Responder responder([](const test::Request&, int) { return std::vector<Responder::Datagram>(); });
    auto h = OpenOrFail(Loopback(responder.Port(), 2000));
    Collector c;
    const auto start = Clock::now();
    ASSERT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_OK);
    EXPECT_LT(MillisSince(start), 1500);
    ASSERT_EQ(c.reports.size(), 1u);
    EXPECT_EQ(c.reports[0].error, SLP_LAST_CALL);
    EXPECT_FALSE(c.reports[0].hasUrl);

    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header.xid, requests[1].header.xid);
    EXPECT_EQ(requests[1].prList, "");
}

// Three responders with addresses of their own: two answer at once, the
// third loses the first request. The retransmission names the first two,
// which stay silent; the one after it names all three and hears nothing, so
// the search has converged. Stray datagrams (another XID, garbage) and a URL
// two responders share change nothing.
TEST(FindSrvs, ConvergesOverThePreviousResponderList)
{
    Responder responder(
        [](const test::Request& r, int index) {
            std::vector<Responder::Datagram> out;
            auto listed = [&](int peer) { return r.prList.find(Responder::PeerAddress(peer)) != std::string::npos; };
            if (!listed(1)) {
                out.push_back({1, test::EncodeSrvRply(uint16_t(r.header.xid + 1), 0, {{5, "service:x://stray"}})});
                out.push_back({1, {2, 2, 0, 0}});
                out.push_back(Reply(1, r, {{100, "service:x://a:1/"}, {100, "service:x://shared"}}));
            }
            if (!listed(2))
                out.push_back(Reply(2, r, {{200, "service:x://shared"}, {200, "service:x://b:2/"}}));
            if (!listed(3) && index > 0)
                out.push_back(Reply(3, r, {{300, "service:x://c:3/"}}));
            return out;
        },
        3);
    auto h = OpenOrFail(Loopback(responder.Port(), 2400));
    Collector c;
    ASSERT_EQ(FindSrvs(h.get(), "service:x", "SCOPE1,SCOPE2", "(version>=2)", Collector::Callback, &c), SLP_OK);

    const std::vector<std::string> urls = c.Urls();
    EXPECT_EQ(std::multiset<std::string>(urls.begin(), urls.end()),
              (std::multiset<std::string>{"service:x://a:1/", "service:x://shared", "service:x://b:2/",
                                          "service:x://c:3/"}));
    ASSERT_FALSE(c.reports.empty());
    EXPECT_EQ(c.reports.back().error, SLP_LAST_CALL);
    EXPECT_EQ(c.reports.size(), 5u);
    for (const auto& r : c.reports) {
        if (r.url == "service:x://c:3/") {
            EXPECT_EQ(r.lifetime, 300);
        }
    }

    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 3u);
    auto listSet = [](const std::string& list) {
        std::set<std::string> s;
        size_t start = 0;
        while (start < list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            s.insert(list.substr(start, comma - start));
            start = comma + 1;
        }
        return s;
    };
    EXPECT_EQ(requests[0].prList, "");
    EXPECT_EQ(listSet(requests[1].prList), (std::set<std::string>{"127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(listSet(requests[2].prList), (std::set<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    for (const auto& r : requests) {
        EXPECT_EQ(r.header.xid, requests[0].header.xid);
        EXPECT_EQ(r.header.language, "en");
        EXPECT_EQ(r.header.flags, 0);  // a unicast target: no multicast flag
        EXPECT_EQ(r.serviceType, "service:x");
        EXPECT_EQ(r.scopeList, "SCOPE1,SCOPE2");
        EXPECT_EQ(r.predicate, "(version>=2)");
        EXPECT_EQ(r.spi, "");
    }
}

// A callback answering false ends the search at once: no further report,
// no retransmission, no waiting out the time.
TEST(FindSrvs, CallbackStopsTheSearch)
{
    Responder responder([](const test::Request& r, int) {
        return std::vector<Responder::Datagram>{Reply(0, r, {{1, "service:x://a"}, {1, "service:x://b"}})};
    });
    auto h = OpenOrFail(Loopback(responder.Port(), 3000));
    Collector c;
    c.stopAfter = 1;
    const auto start = Clock::now();
    ASSERT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_OK);
    EXPECT_LT(MillisSince(start), 1000);  // a search going on would take 1.1 s to converge
    ASSERT_EQ(c.reports.size(), 1u);
    EXPECT_EQ(c.reports[0].url, "service:x://a");
    EXPECT_EQ(responder.Requests().size(), 1u);
}

// A directory agent's error goes to the callback; in a search among all
// agents an error reply is nobody's word (agents send none to a multicast
// request), so another agent's URLs still come and no error is reported.
TEST(FindSrvs, ErrorInReplyGoesToTheCallbackOnlyFromTheDirectoryAgent)
{
    Responder agent([](const test::Request& r, int) {
        return std::vector<Responder::Datagram>{{0, test::EncodeSrvRply(r.header.xid, 4, {})}};
    });
    Config config = Loopback(1);
    config.directoryAgent = "127.0.0.1:" + std::to_string(agent.Port());
    auto h = OpenOrFail(config);
    Collector c;
    c.stopAfter = 1;
    ASSERT_EQ(FindSrvs(h.get(), "service:x", "NOPE", nullptr, Collector::Callback, &c), SLP_OK);
    ASSERT_EQ(c.reports.size(), 1u);
    EXPECT_EQ(c.reports[0].error, SLP_SCOPE_NOT_SUPPORTED);
    EXPECT_FALSE(c.reports[0].hasUrl);

    Responder peers(
        [](const test::Request& r, int) {
            return std::vector<Responder::Datagram>{{0, test::EncodeSrvRply(r.header.xid, 4, {})},
                                                    Reply(1, r, {{60, "service:x://b"}})};
        },
        1);
    auto all = OpenOrFail(Loopback(peers.Port()));
    Collector d;
    ASSERT_EQ(FindSrvs(all.get(), "service:x", nullptr, nullptr, Collector::Callback, &d), SLP_OK);
    EXPECT_EQ(d.Urls(), std::vector<std::string>{"service:x://b"});
    for (const auto& r : d.reports)
        EXPECT_TRUE(r.error == SLP_OK || r.error == SLP_LAST_CALL) << r.error;
}

// A directory agent's reply is complete: the search ends with it. Replies
// from any other address are not the agent's and are dropped.
TEST(FindSrvs, DirectoryAgentAnswersOnce)
{
    Responder responder(
        [](const test::Request& r, int) {
            return std::vector<Responder::Datagram>{Reply(1, r, {{9, "service:x://impostor"}}),
                                                    Reply(0, r, {{60, "service:x://da-known:7/"}})};
        },
        1);
    Config config = Loopback(1, 3000);
    config.directoryAgent = "127.0.0.1:" + std::to_string(responder.Port());
    auto h = OpenOrFail(config);
    Collector c;
    const auto start = Clock::now();
    ASSERT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_OK);
    EXPECT_LT(MillisSince(start), 1000);
    EXPECT_EQ(c.Urls(), std::vector<std::string>{"service:x://da-known:7/"});
    ASSERT_EQ(c.reports.size(), 2u);
    EXPECT_EQ(c.reports[1].error, SLP_LAST_CALL);
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].header.flags, 0);
}

TEST(FindSrvs, SilentDirectoryAgentTimesOut)
{
    Responder responder([](const test::Request&, int) { return std::vector<Responder::Datagram>(); });
    Config config = Loopback(1, 800);
    config.directoryAgent = "127.0.0.1:" + std::to_string(responder.Port());
    auto h = OpenOrFail(config);
    Collector c;
    const auto start = Clock::now();
    ASSERT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_OK);
    EXPECT_GE(MillisSince(start), 780);
    ASSERT_EQ(c.reports.size(), 2u);
    EXPECT_EQ(c.reports[0].error, SLP_NETWORK_TIMED_OUT);
    EXPECT_EQ(c.reports[1].error, SLP_LAST_CALL);
    const auto requests = responder.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_LE(requests.size(), 6u);
    for (const auto& r : requests)
        EXPECT_EQ(r.header.xid, requests[0].header.xid);
}

// Failures before the first request leaves: a code, and no report at all.
TEST(FindSrvs, RefusesBeforeSending)
{
    Config broadcast = Loopback(427);
    broadcast.address = "255.255.255.255";  // refused by the kernel without SO_BROADCAST
    auto b = OpenOrFail(broadcast);
    auto h = OpenOrFail(Loopback(9));
    Collector c;
    EXPECT_EQ(FindSrvs(b.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_NETWORK_ERROR);
    EXPECT_EQ(FindSrvs(h.get(), nullptr, nullptr, nullptr, Collector::Callback, &c), SLP_PARAMETER_BAD);
    EXPECT_EQ(FindSrvs(h.get(), "", nullptr, nullptr, Collector::Callback, &c), SLP_PARAMETER_BAD);
    EXPECT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, nullptr, &c), SLP_PARAMETER_BAD);
    EXPECT_EQ(FindSrvs(nullptr, "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_PARAMETER_BAD);
    const std::string filter(2000, 'f');
    EXPECT_EQ(FindSrvs(h.get(), "service:x", nullptr, filter.c_str(), Collector::Callback, &c), SLP_BUFFER_OVERFLOW);
    EXPECT_TRUE(c.reports.empty());
}

TEST(Open, RefusesUnusableSettings)
{
    struct Row {
        const char* name;
        Config config;
        const char* language;
        Error expected;
    };
    auto with = [](auto change) {
        Config c = Loopback(427);
        change(c);
        return c;
    };
    const Row rows[] = {
        {"address not IPv4", with([](Config& c) { c.address = "not-an-address"; }), nullptr, SLP_NETWORK_INIT_FAILED},
        {"agent port not a number", with([](Config& c) { c.directoryAgent = "127.0.0.1:x"; }), nullptr,
         SLP_NETWORK_INIT_FAILED},
        {"agent port zero", with([](Config& c) { c.directoryAgent = "127.0.0.1:0"; }), nullptr,
         SLP_NETWORK_INIT_FAILED},
        {"agent without host", with([](Config& c) { c.directoryAgent = ":427"; }), nullptr, SLP_NETWORK_INIT_FAILED},
        {"port zero", with([](Config& c) { c.port = 0; }), nullptr, SLP_PARAMETER_BAD},
        {"no wait", with([](Config& c) { c.timeoutMs = 0; }), nullptr, SLP_PARAMETER_BAD},
        {"language with a blank", Loopback(427), "en US", SLP_PARAMETER_BAD},
        {"language tag", Loopback(427), "de-CH", SLP_OK},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Handle* h = reinterpret_cast<Handle*>(1);
        EXPECT_EQ(Open(r.config, r.language, false, &h), r.expected);
        EXPECT_EQ(h != nullptr, r.expected == SLP_OK);
        Close(h);
    }
    EXPECT_EQ(Open(Loopback(427), nullptr, false, nullptr), SLP_PARAMETER_BAD);
}

TEST(Config, ReadsTheEnvironment)
{
    qvtest::ScopedEnv address("QUOVELLA_SLP_ADDRESS", "127.0.0.9");
    qvtest::ScopedEnv port("QUOVELLA_SLP_PORT", "1427");
    qvtest::ScopedEnv agent("QUOVELLA_SLP_DA", "127.0.0.8:2427");
    qvtest::ScopedEnv timeout("QUOVELLA_SLP_TIMEOUT_MS", "1234");
    Config c;
    ASSERT_EQ(Config::FromEnvironment(c), SLP_OK);
    EXPECT_EQ(c.address, "127.0.0.9");
    EXPECT_EQ(c.port, 1427);
    EXPECT_EQ(c.directoryAgent, "127.0.0.8:2427");
    EXPECT_EQ(c.timeoutMs, 1234u);

    for (const char* bad : {"0", "65536", "12x", "-1"}) {
        SCOPED_TRACE(bad);
        qvtest::ScopedEnv badPort("QUOVELLA_SLP_PORT", bad);
        Config d;
        EXPECT_EQ(Config::FromEnvironment(d), SLP_PARAMETER_BAD);
        EXPECT_EQ(d.port, 427);  // unchanged
    }
    qvtest::ScopedEnv badTimeout("QUOVELLA_SLP_TIMEOUT_MS", "99999999999");
    Config e;
    EXPECT_EQ(Config::FromEnvironment(e), SLP_PARAMETER_BAD);
}

// An asynchronous search returns after sending; the reports come on the
// worker; the handle is in use until the last call; Close waits for it.
TEST(FindSrvs, AsynchronousSearchReportsOnTheWorker)
{
    Responder responder([](const test::Request& r, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::vector<Responder::Datagram>{Reply(0, r, {{1, "service:x://later"}})};
    });
    auto h = OpenOrFail(Loopback(responder.Port(), 1500), true);
    Collector c;
    ASSERT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_OK);
    EXPECT_EQ(FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &c), SLP_HANDLE_IN_USE);
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        EXPECT_TRUE(c.reports.empty());
        ASSERT_TRUE(c.changed.wait_for(lock, std::chrono::seconds(5), [&] {
            return !c.reports.empty() && c.reports.back().error == SLP_LAST_CALL;
        }));
        ASSERT_EQ(c.reports.size(), 2u);
        EXPECT_EQ(c.reports[0].url, "service:x://later");
        EXPECT_NE(c.reports[0].thread, std::this_thread::get_id());
    }
    // Once the worker is back from the last call the handle takes the next
    // search.
    Collector again;
    again.stopAfter = 1;
    Error next = SLP_HANDLE_IN_USE;
    for (int i = 0; i < 100 && next == SLP_HANDLE_IN_USE; ++i) {
        next = FindSrvs(h.get(), "service:x", nullptr, nullptr, Collector::Callback, &again);
        if (next == SLP_HANDLE_IN_USE)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(next, SLP_OK);
    h.reset();  // Close waits for the worker
    EXPECT_EQ(again.reports.size(), 1u);
}
