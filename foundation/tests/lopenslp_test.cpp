// Service location through LOpenSLP, answered by an SLP responder of the
// test's own on loopback (the QUOVELLA_SLP_* settings point the search at it).
#include "foundation/lopenslp.h"
#include "platform/slp/tests/slp_test_support.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>

using namespace QVFC;
using qvslp::test::Responder;
using qvtest::ScopedEnv;

namespace {

struct Seen {
    LString url;
    uint16_t lifetime = 0;
    bool lastCall = false;
    std::thread::id thread;
};

// Collects what it is told, as the repository back end does: every URL that
// is not the last call is parsed into a record.
class Receiver : public ISLPCallback {
public:
    void OnError(const LSLPException& error) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(error);
        changed.notify_all();
    }
    void OnServiceURL(const LString& url, uint16_t lifetime, bool lastCall) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({url, lifetime, lastCall, std::this_thread::get_id()});
        if (!lastCall) {
            LOpenSLP::ServiceURL record;
            LOpenSLP::ParseServiceURL(url, record);
            records.push_back(record);
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LSLPException> errors;
    std::vector<Seen> seen;
    std::vector<LOpenSLP::ServiceURL> records;
};

Responder::Handler Answer(std::vector<qvslp::wire::UrlEntry> entries, uint16_t errorCode = 0)
{
    return [entries, errorCode](const qvslp::test::Request& r, int) {
        return std::vector<Responder::Datagram>{{0, qvslp::test::EncodeSrvRply(r.header.xid, errorCode, entries)}};
    };
}

// Points the search at a responder on loopback.
class LOpenSLPTest : public ::testing::Test {
protected:
    ~LOpenSLPTest() override { Restore(); }

    void Use(const Responder& responder, const char* timeoutMs = "1000")
    {
        Restore();
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_ADDRESS", "127.0.0.1"));
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_PORT", std::to_string(responder.Port())));
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_TIMEOUT_MS", timeoutMs));
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_DA", std::nullopt));
    }
    void SetAddress(const char* address)
    {
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_ADDRESS", address));
    }
    // Sends the search to the responder as its directory agent.
    void UseAsAgent(const Responder& responder)
    {
        Use(responder);
        m_env.push_back(std::make_unique<ScopedEnv>("QUOVELLA_SLP_DA", "127.0.0.1:" + std::to_string(responder.Port())));
    }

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

TEST_F(LOpenSLPTest, NothingFoundIsOneLastCall)
{
    Responder responder(Answer({}));
    Use(responder);
    Receiver receiver;
    LOpenSLP slp(&receiver, false);
    slp.FindServices("service:quovella-repo", "", "(version=2)");
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_TRUE(receiver.seen[0].lastCall);
    EXPECT_EQ(receiver.seen[0].url, "");
    EXPECT_TRUE(receiver.errors.empty());
    ASSERT_FALSE(responder.Requests().empty());
    EXPECT_EQ(responder.Requests()[0].scopeList, "DEFAULT");
    EXPECT_EQ(responder.Requests()[0].predicate, "(version=2)");
}

// Each URL reaches the receiver with its lifetime, on the caller's thread,
// before FindServices returns; then the last call.
TEST_F(LOpenSLPTest, FoundUrlsReachTheReceiverAndParse)
{
    Responder responder(Answer({{1800, "service:x://host:1234/path"}, {60, "service:x://[::1]/"}}));
    Use(responder);
    Receiver receiver;
    LOpenSLP slp(&receiver, false);
    slp.FindServices("service:x", "DEFAULT", "");
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[0].url, "service:x://host:1234/path");
    EXPECT_EQ(receiver.seen[0].lifetime, 1800);
    EXPECT_FALSE(receiver.seen[0].lastCall);
    EXPECT_EQ(receiver.seen[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(receiver.seen[2].lastCall);

    ASSERT_EQ(receiver.records.size(), 2u);
    const auto& r = receiver.records[0];
    EXPECT_EQ(r.serviceType, "service:x");
    EXPECT_EQ(r.host, "host");
    EXPECT_EQ(r.port, 1234);
    EXPECT_EQ(r.networkFamily, "");
    EXPECT_EQ(r.remainingPart, "/path");
    EXPECT_EQ(receiver.records[1].host, "::1");
    EXPECT_EQ(receiver.records[1].port, 0);

    // The handle serves further searches.
    slp.FindServices("service:x", "", "");
    EXPECT_EQ(receiver.seen.size(), 6u);
}

// Without a receiver the first report stops the search: one request, no
// retransmission, no waiting out the time.
TEST_F(LOpenSLPTest, NoReceiverStopsAtTheFirstReport)
{
    Responder responder(Answer({{1, "service:x://a"}, {1, "service:x://b"}}));
    Use(responder, "3000");
    LOpenSLP slp(nullptr, false);
    const auto start = std::chrono::steady_clock::now();
    slp.FindServices("service:x", "", "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(responder.Requests().size(), 1u);
}

// A directory agent's error goes to OnError with the callback's detail and
// ends the search; FindServices itself throws nothing.
TEST_F(LOpenSLPTest, ErrorInReplyGoesToOnError)
{
    Responder responder(Answer({}, 2));
    UseAsAgent(responder);
    Receiver receiver;
    LOpenSLP slp(&receiver, false);
    EXPECT_NO_THROW(slp.FindServices("service:x", "", "(broken"));
    ASSERT_EQ(receiver.errors.size(), 1u);
    EXPECT_EQ(receiver.errors[0].GetCode(), -2);
    EXPECT_EQ(receiver.errors[0].GetText(), "LSLPException: Error in Service URL CBSLP_PARSE_ERROR");
    EXPECT_TRUE(receiver.seen.empty());
}

TEST_F(LOpenSLPTest, NetworkFailuresThrow)
{
    Responder responder(Answer({}));
    Use(responder);
    Receiver receiver;
    {
        SetAddress("not-an-address");
        try {
            LOpenSLP slp(&receiver, false);
            ADD_FAILURE() << "no exception";
        } catch (const LSLPException& e) {
            EXPECT_EQ(e.GetCode(), -20);
            EXPECT_EQ(e.GetText(), "LSLPException: SLP_NETWORK_INIT_FAILED");
        }
    }
    {
        SetAddress("255.255.255.255");  // the kernel refuses broadcast without permission
        LOpenSLP slp(&receiver, false);
        try {
            slp.FindServices("service:x", "", "");
            ADD_FAILURE() << "no exception";
        } catch (const LSLPException& e) {
            EXPECT_EQ(e.GetCode(), -23);
            EXPECT_EQ(e.GetText(), "LSLPException: SLP_NETWORK_ERROR");
        }
    }
    EXPECT_TRUE(receiver.seen.empty());
    EXPECT_TRUE(receiver.errors.empty());
}

TEST(LOpenSLP, ParseServiceURLThrowsOnMalformedUrls)
{
    LOpenSLP::ServiceURL record;
    record.host = "kept";
    for (const char* url : {"", "service:x", "service:x://host:99999/", "service:x://[::1/"}) {
        SCOPED_TRACE(url);
        try {
            LOpenSLP::ParseServiceURL(url, record);
            ADD_FAILURE() << "no exception";
        } catch (const LSLPException& e) {
            EXPECT_EQ(e.GetCode(), -2);
            EXPECT_EQ(e.GetText(), "LSLPException: SLP_PARSE_ERROR");
        }
    }
    EXPECT_EQ(record.host, "kept");
    LOpenSLP::ParseServiceURL("service:a:b://h", record);
    EXPECT_EQ(record.serviceType, "service:a:b");
    EXPECT_EQ(record.remainingPart, "");
}

// Asynchronous: FindServices returns at once, the receiver hears on another
// thread, and the destructor waits for the search to end.
TEST_F(LOpenSLPTest, AsynchronousSearch)
{
    Responder responder(Answer({{5, "service:x://async"}}));
    Use(responder, "600");
    Receiver receiver;
    {
        LOpenSLP slp(&receiver, true);
        slp.FindServices("service:x", "", "");
    }
    ASSERT_EQ(receiver.seen.size(), 2u);
    EXPECT_EQ(receiver.seen[0].url, "service:x://async");
    EXPECT_NE(receiver.seen[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(receiver.seen[1].lastCall);
}
