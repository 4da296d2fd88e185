// The interface's TLS road against a TLS stand-in server of the test's own
// on loopback, with certificates made here by the openssl tool: a logon
// over a verified link, refused certificates told as the TLS error before
// anything is sent, the retries (polling the caller) until the server's
// certificate is good, and plain TCP only on request.
#include "platform/qvsvrint/qvsvrint.h"

#include "platform/qvsvrint/tests/tlsstandin.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvtlstest::Certificates;
using qvtlstest::TlsStandIn;
using Clock = std::chrono::steady_clock;

// Polls the condition every 5 ms on the calling thread, so the condition may do work of its own,
// such as calling DeliverPending. It is tested before the clock, so one that already holds returns
// true without sleeping.
bool WaitForTls(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps every code in the order it was told, so tests can compare the whole sequence and notice a
// repeated or extra one. The mutex is needed because codes are added while the test thread reads
// them.
class TlsCallback : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
    }
    void OnPoll() override { ++polls; }
    // Returns a copy made under the lock, so the comparison in the test works on a list that no
    // longer changes.
    std::vector<int32_t> Codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes.size();
    }
    std::atomic<int> polls{0};

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_codes;
};

class TlsUapRx : public qvsvr::IUapRx {
public:
    int32_t GetKind() override { return qvsvr::kKindUserAccess; }
    int32_t GetVersion() override { return qvsvr::kVersion257; }
    void OnStatus(int32_t) override {}
    void OnChannelOffered(int32_t, int32_t) override {}
    // Joins both fields, so that one comparison such as "u1 jane" covers the id and the name.
    void OnOwnUserLoggedOn(const std::string& id, const std::string& name) override { ownUser = id + " " + name; }
    void OnLogonRejected(int32_t) override {}
    void OnDisconnectedByServer(const std::string&) override {}
    void OnSessionList(int32_t) override {}
    void OnSessionEntry(const qvsvr::SessionEntry&) override {}
    void OnSessionJoined(const std::string&) override {}
    void OnSessionRefused() override {}
    std::string ownUser;
};

class QvSvrTlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The certificates are a member and are built before SetUp runs, so without the tool ok is
        // already false. Testing for the tool first turns that into a skip and not a failure.
        if (!qvtest::ToolAvailable("openssl"))
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(m_certs.ok);
    }
    qvsvr::ServerAddress Address(const std::string& host, uint16_t port) const
    {
        qvsvr::ServerAddress a;
        a.host = host;
        a.port = port;
        // Makes the client trust the test CA; a case that wants it untrusted clears this field
        // afterwards.
        a.caFile = m_certs.Ca();
        return a;
    }
    // googletest builds a new fixture for each test, so each one gets its own set of keys and
    // certificates.
    Certificates m_certs;
};

TEST_F(QvSvrTlsTest, TheLogonTravelsOverAVerifiedLink)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        TlsStandIn server(m_certs, "good");
        TlsCallback cb;
        TlsUapRx rx;
        auto svr = qvsvr::GetQvServerInt(true);
        svr->Connect(Address(host, server.Port()), &cb);
        ASSERT_TRUE(WaitForTls([&] { return cb.Count() > 0; }));
        ASSERT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecConnectOk});
        // Attach returns a general sending interface; the cast gives the one with Logon, and null
        // would mean that the receiver's kind did not lead to it.
        auto* tx = dynamic_cast<qvsvr::IUap*>(svr->Attach(&rx));
        ASSERT_NE(tx, nullptr);
        qvsvr::LogonRecord logon;
        logon.user = "jane";
        logon.password = "s3cret";
        tx->Logon(logon, {0x01000004, 0});
        ASSERT_TRUE(WaitForTls([&] {
            (void)svr->DeliverPending();
            return !rx.ownUser.empty();
        }));
        EXPECT_EQ(rx.ownUser, "u1 jane");
        EXPECT_EQ(server.Seen(), std::vector<std::string>{"logon jane/s3cret"});
        svr->Disconnect(true);
    }
}

TEST_F(QvSvrTlsTest, ARefusedCertificateIsTheTlsErrorAndNothingIsSent)
{
    struct Case {
        const char* why;
        const char* certificate;
        const char* host;
        bool withCa;
    };
    // The first row has the right names but the wrong signer. The next two have the trusted signer
    // but list only other.example, tried against a name and against an address. The last has a
    // good certificate and no CA file to check it with.
    const Case cases[] = {
        {"signed by nobody the client trusts", "self", "127.0.0.1", true},
        {"made out to another name", "othername", "localhost", true},
        {"made out to another address", "othername", "127.0.0.1", true},
        {"a test CA the system does not trust", "good", "localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TlsStandIn server(m_certs, c.certificate);
        TlsCallback cb;
        TlsUapRx rx;
        auto svr = qvsvr::GetQvServerInt(true);
        qvsvr::ServerAddress address = Address(c.host, server.Port());
        if (!c.withCa)
            address.caFile.clear();
        svr->Connect(address, &cb);
        ASSERT_TRUE(WaitForTls([&] { return cb.Count() > 0; }));
        // Comparing the whole list, here and again after the polling, shows that the error is told
        // once and not for every retry.
        EXPECT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError});
        // The caller is polled while the interface waits to try again; a
        // logon meanwhile goes nowhere.
        auto* tx = dynamic_cast<qvsvr::IUap*>(svr->Attach(&rx));
        ASSERT_NE(tx, nullptr);
        qvsvr::LogonRecord logon;
        logon.user = "jane";
        logon.password = "s3cret";
        tx->Logon(logon, {0});
        // A poll shows that the interface is in its wait between tries, after the logon above was
        // handed over.
        ASSERT_TRUE(WaitForTls([&] { return cb.polls > 0; }));
        svr->Disconnect(true);
        const int tries = server.connections;
        // The server side of a handshake completes only with the client's final message, and a
        // client that refuses the certificate does not send it. The connection count, by contrast,
        // goes up on every try.
        EXPECT_EQ(server.handshakes, 0);
        EXPECT_TRUE(server.Seen().empty());
        // Disconnect ended the retries.
        EXPECT_EQ(server.connections, tries);
        EXPECT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError});
    }
}

TEST_F(QvSvrTlsTest, RetriesGoOnUntilTheCertificateIsGood)
{
    TlsStandIn server(m_certs, "self");
    TlsCallback cb;
    auto svr = qvsvr::GetQvServerInt(true);
    svr->Connect(Address("127.0.0.1", server.Port()), &cb);
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() > 0; }));
    // Connections are counted at accept, before the handshake, so this sees refused tries, for
    // which the callback gets no further code.
    ASSERT_TRUE(WaitForTls([&] { return server.connections >= 2; }));  // a second try, still refused
    EXPECT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError});
    // Used from the next accepted connection on. One already being served keeps "self" and is
    // still refused, so the wait below allows for more tries.
    server.UseCertificate("good");
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() >= 3; }));
    // The one error covers all the refused tries; the change to the good certificate then brings
    // ecReconnect followed by ecConnectOk.
    EXPECT_EQ(cb.Codes(), (std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError,
                                                qvsvr::IQvServerIntCb::ecReconnect,
                                                qvsvr::IQvServerIntCb::ecConnectOk}));
    EXPECT_GE(cb.polls, 1);
    // The stand-in counts its handshake once its own side is done, which can
    // be after the client has already said it is connected.
    ASSERT_TRUE(WaitForTls([&] { return server.handshakes >= 1; }));
    EXPECT_EQ(server.handshakes, 1);
    svr->Disconnect(true);
}

TEST_F(QvSvrTlsTest, PlainTcpIsOnlyTakenWhenAskedFor)
{
    // A TLS server asked for plain frames reads garbage as a handshake: the
    // client's plain link comes up, and a server speaking TLS refuses it.
    TlsStandIn server(m_certs, "good");
    TlsCallback cb;
    auto svr = qvsvr::GetQvServerInt(true);
    qvsvr::ServerAddress address = Address("127.0.0.1", server.Port());
    // The CA file stays set in the address, so it is this flag alone that turns TLS off.
    address.plainTcp = true;
    svr->Connect(address, &cb);
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() > 0; }));
    // Without TLS the link counts as connected as soon as TCP is up, although the server is still
    // waiting for a handshake.
    EXPECT_EQ(cb.Codes().front(), qvsvr::IQvServerIntCb::ecConnectOk);
    TlsUapRx rx;
    auto* tx = dynamic_cast<qvsvr::IUap*>(svr->Attach(&rx));
    ASSERT_NE(tx, nullptr);
    qvsvr::LogonRecord logon;
    logon.user = "jane";
    // This sends the bytes that make the server give up. Until then it sits in SSL_accept waiting
    // for the client to speak, and no loss would follow.
    tx->Logon(logon, {0});
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() >= 2; }));  // the server hung up
    EXPECT_EQ(cb.Codes().back(), qvsvr::IQvServerIntCb::ecSocketError);
    EXPECT_EQ(server.handshakes, 0);
    EXPECT_TRUE(server.Seen().empty());
    svr->Disconnect(true);
}

}  // namespace
