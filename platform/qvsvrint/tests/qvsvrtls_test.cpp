// The interface's TLS road against a TLS stand-in server of the test's own
// on loopback, with certificates made here by the openssl tool: a logon
// over a verified link, refused certificates told as the TLS error before
// anything is sent, the retries (polling the caller) until the server's
// certificate is good, and plain TCP only on request.
#include "platform/qvsvrint/qvsvrint.h"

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

using Clock = std::chrono::steady_clock;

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

// A test CA, a server certificate it signed for "localhost" and 127.0.0.1,
// one it signed for another name, and a self-signed one for the right names.
class Certificates {
public:
    Certificates()
    {
        const std::string d = m_dir.Path();
        const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        auto req = [&](std::vector<std::string> args) {
            std::vector<std::string> all{"openssl", "req"};
            all.insert(all.end(), ec.begin(), ec.end());
            all.insert(all.end(), args.begin(), args.end());
            return qvtest::RunTool(all).has_value();
        };
        ok = req({"-x509", "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-subj", "/CN=Realtime Test CA", "-days",
                  "2"}) &&
             Signed("good", "subjectAltName=DNS:localhost,IP:127.0.0.1") &&
             Signed("othername", "subjectAltName=DNS:other.example") &&
             req({"-x509", "-keyout", d + "/self.key", "-out", d + "/self.pem", "-subj", "/CN=localhost", "-days", "2",
                  "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    }
    std::string Ca() const { return m_dir.Path() + "/ca.pem"; }
    std::string Cert(const std::string& name) const { return m_dir.Path() + "/" + name + ".pem"; }
    std::string Key(const std::string& name) const { return m_dir.Path() + "/" + name + ".key"; }
    bool ok = false;

private:
    bool Signed(const std::string& name, const std::string& san)
    {
        const std::string d = m_dir.Path();
        {
            std::ofstream ext(d + "/" + name + ".ext");
            ext << san << "\n";
        }
        return qvtest::RunTool({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                "-keyout", d + "/" + name + ".key", "-out", d + "/" + name + ".csr", "-subj",
                                "/CN=" + name})
                   .has_value() &&
               qvtest::RunTool({"openssl", "x509", "-req", "-in", d + "/" + name + ".csr", "-CA", d + "/ca.pem",
                                "-CAkey", d + "/ca.key", "-CAcreateserial", "-out", d + "/" + name + ".pem", "-days",
                                "2", "-extfile", d + "/" + name + ".ext"})
                   .has_value();
    }
    qvtest::TempDir m_dir{"qvsvrtls-"};
};

// One client at a time over TLS with the certificate named last; records
// the frames it reads and answers a logon with the own user.
class TlsStandIn {
public:
    explicit TlsStandIn(const Certificates& certs, std::string name) : m_certs(certs), m_name(std::move(name))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t n = sizeof a;
        EXPECT_EQ(::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n), 0);
        m_port = ntohs(a.sin_port);
        EXPECT_EQ(::listen(m_listen, 8), 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TlsStandIn()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_client >= 0)
                ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    void UseCertificate(std::string name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = std::move(name);
    }
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    std::atomic<int> connections{0};
    std::atomic<int> handshakes{0};

private:
    void Serve()
    {
        // The server's writes to a client that hung up must not end the
        // test; only this thread's.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ++connections;
            std::string name;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = fd;
                name = m_name;
            }
            ServeClient(fd, name);
            std::lock_guard<std::mutex> lock(m_mutex);
            ::close(fd);
            m_client = -1;
        }
    }

    bool ReadAll(SSL* ssl, uint8_t* out, size_t n)
    {
        for (size_t got = 0; got < n;) {
            const int r = SSL_read(ssl, out + got, static_cast<int>(n - got));
            if (r <= 0)
                return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    void ServeClient(int fd, const std::string& name)
    {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(ctx, m_certs.Cert(name).c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, m_certs.Key(name).c_str(), SSL_FILETYPE_PEM) != 1) {
            ADD_FAILURE() << "server certificate " << name;
            SSL_CTX_free(ctx);
            return;
        }
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            ++handshakes;
            for (;;) {
                uint8_t len[4];
                if (!ReadAll(ssl, len, 4))
                    break;
                const uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24;
                if (n < 2 || n > qvsvr::kMaxFrame)
                    break;
                std::vector<uint8_t> body(n);
                if (!ReadAll(ssl, body.data(), n))
                    break;
                qvsvr::FrameReader r(body);
                std::string user, password;
                if (r.Kind() == qvsvr::kKindUserAccess && r.Op() == qvsvr::op::kUapLogon && r.Text(user) &&
                    r.Text(password)) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_seen.push_back("logon " + user + "/" + password);
                    }
                    const std::vector<uint8_t> answer =
                        qvsvr::FrameWriter(qvsvr::kKindUserAccess, qvsvr::op::kUapOwnUser).Text("u1").Text(user).Finish();
                    (void)SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                }
            }
        }
        ERR_clear_error();
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }

    const Certificates& m_certs;
    std::string m_name;
    int m_listen = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::thread m_thread;
};

class TlsCallback : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
    }
    void OnPoll() override { ++polls; }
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
        if (!qvtest::ToolAvailable("openssl"))
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(m_certs.ok);
    }
    qvsvr::ServerAddress Address(const std::string& host, uint16_t port) const
    {
        qvsvr::ServerAddress a;
        a.host = host;
        a.port = port;
        a.caFile = m_certs.Ca();
        return a;
    }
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
        EXPECT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError});
        // The caller is polled while the interface waits to try again; a
        // logon meanwhile goes nowhere.
        auto* tx = dynamic_cast<qvsvr::IUap*>(svr->Attach(&rx));
        ASSERT_NE(tx, nullptr);
        qvsvr::LogonRecord logon;
        logon.user = "jane";
        logon.password = "s3cret";
        tx->Logon(logon, {0});
        ASSERT_TRUE(WaitForTls([&] { return cb.polls > 0; }));
        svr->Disconnect(true);
        const int tries = server.connections;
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
    ASSERT_TRUE(WaitForTls([&] { return server.connections >= 2; }));  // a second try, still refused
    EXPECT_EQ(cb.Codes(), std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError});
    server.UseCertificate("good");
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() >= 3; }));
    EXPECT_EQ(cb.Codes(), (std::vector<int32_t>{qvsvr::IQvServerIntCb::ecSslError,
                                                qvsvr::IQvServerIntCb::ecReconnect,
                                                qvsvr::IQvServerIntCb::ecConnectOk}));
    EXPECT_GE(cb.polls, 1);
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
    address.plainTcp = true;
    svr->Connect(address, &cb);
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() > 0; }));
    EXPECT_EQ(cb.Codes().front(), qvsvr::IQvServerIntCb::ecConnectOk);
    TlsUapRx rx;
    auto* tx = dynamic_cast<qvsvr::IUap*>(svr->Attach(&rx));
    ASSERT_NE(tx, nullptr);
    qvsvr::LogonRecord logon;
    logon.user = "jane";
    tx->Logon(logon, {0});
    ASSERT_TRUE(WaitForTls([&] { return cb.Count() >= 2; }));  // the server hung up
    EXPECT_EQ(cb.Codes().back(), qvsvr::IQvServerIntCb::ecSocketError);
    EXPECT_EQ(server.handshakes, 0);
    EXPECT_TRUE(server.Seen().empty());
    svr->Disconnect(true);
}

}  // namespace
