// A TLS stand-in realtime server on loopback for tests, with certificates
// made by the openssl tool: a test CA, a server certificate it signed for
// "localhost" and 127.0.0.1 ("good"), one it signed for another name
// ("othername"), and a self-signed one for the right names ("self").
#pragma once

#include "platform/qvsvrint/qvsvrint.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtlstest {

// Makes all keys and certificates in a temporary directory when constructed, by running the
// openssl tool. Users must look at ok first: a failed run stops the rest, and the paths given out
// may then name files that do not exist.
class Certificates {
public:
    Certificates()
    {
        const std::string d = m_dir.Path();
        // Elliptic-curve keys are quick to make, which matters as the set is made anew for each
        // fixture. -nodes leaves the key files unencrypted, so loading them asks for no
        // passphrase.
        const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // Puts the shared key options in front of the given ones and reports whether the tool ran
        // successfully.
        auto req = [&](std::vector<std::string> args) {
            std::vector<std::string> all{"openssl", "req"};
            all.insert(all.end(), ec.begin(), ec.end());
            all.insert(all.end(), args.begin(), args.end());
            return qvtest::RunTool(all).has_value();
        };
        // The order matters: Signed needs ca.pem and ca.key, so the CA comes first, and && stops
        // at the first failure. The self-signed one carries the same names as "good", so the two
        // differ in who signed them and not in the hosts they match.
        ok = req({"-x509", "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-subj", "/CN=Realtime Test CA", "-days",
                  "2"}) &&
             Signed("good", "subjectAltName=DNS:localhost,IP:127.0.0.1") &&
             Signed("othername", "subjectAltName=DNS:other.example") &&
             req({"-x509", "-keyout", d + "/self.key", "-out", d + "/self.pem", "-subj", "/CN=localhost", "-days", "2",
                  "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    }
    std::string Ca() const { return m_dir.Path() + "/ca.pem"; }
    // The name given to Signed is also the file name, so Cert("good") is good.pem in the directory
    // and Key("good") the matching good.key.
    std::string Cert(const std::string& name) const { return m_dir.Path() + "/" + name + ".pem"; }
    std::string Key(const std::string& name) const { return m_dir.Path() + "/" + name + ".key"; }
    bool ok = false;

private:
    // Works in two steps: a new key with a signing request, then a certificate that the CA issues
    // from that request. The alternative names go in at the second step, through the extension
    // file.
    bool Signed(const std::string& name, const std::string& san)
    {
        const std::string d = m_dir.Path();
        {
            // The inner block closes the stream, so the text is on disk before openssl opens the
            // file.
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
    // Initialised before the constructor's body runs, so the directory is there for the first
    // openssl call.
    qvtest::TempDir m_dir{"qvsvrtls-"};
};

// One client at a time over TLS with the certificate named last; records
// the frames it reads and answers a logon with the own user.
class TlsStandIn {
public:
    // Holds the certificates by reference, so they must outlive the server. The thread starts
    // last, because Serve uses m_listen at once.
    explicit TlsStandIn(const Certificates& certs, std::string name) : m_certs(certs), m_name(std::move(name))
    {
        const qvtest::LoopbackListener listener = qvtest::ListenOnLoopback(8);
        // A constructor cannot use ASSERT_GE, which returns a value-less result on failure, so the
        // failure is only recorded here.
        EXPECT_GE(listener.fd, 0);
        m_listen = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { Serve(); });
    }
    // Shutting down the listener wakes a thread blocked in accept, and shutting down the client's
    // socket wakes one blocked in a read. The listener is closed only after the join, so its
    // descriptor number cannot be reused while Serve still has it.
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
    // Counts every accepted client, while handshakes counts only those that completed TLS; the gap
    // between the two is the number of refused or unfinished tries.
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
                // Publishes the descriptor for the destructor and copies the name under one lock,
                // so a later UseCertificate does not affect this client.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = fd;
                name = m_name;
            }
            ServeClient(fd, name);
            // Closing and resetting happen under the lock the destructor takes, so it cannot shut
            // down a descriptor that is already closed and perhaps in use for something else.
            std::lock_guard<std::mutex> lock(m_mutex);
            ::close(fd);
            m_client = -1;
        }
    }

    // SSL_read may return fewer bytes than asked for, so this repeats until n have arrived. A
    // closed link and an error both end it with false.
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
        // A new context for each client is what lets a changed certificate name take effect
        // without restarting the server.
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
                // Low byte first, so 19, 0, 0, 0 gives 19. The top byte is widened before the
                // shift, as a value of 0x80 or more moved up by 24 would not fit in an int.
                const uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24;
                // A frame needs at least its kind and op, two bytes. The upper limit is checked
                // before the body is allocated, so the peer's number cannot ask for more than
                // kMaxFrame.
                if (n < 2 || n > qvsvr::kMaxFrame)
                    break;
                std::vector<uint8_t> body(n);
                if (!ReadAll(ssl, body.data(), n))
                    break;
                qvsvr::FrameReader r(body);
                std::string user, password;
                // Evaluated left to right: the texts are read only from a logon frame, user before
                // password as they lie in it. Other frames are passed over and the loop goes on.
                if (r.Kind() == qvsvr::kKindUserAccess && r.Op() == qvsvr::op::kUapLogon && r.Text(user) &&
                    r.Text(password)) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        // Recorded before the answer goes out, so a test that has seen the answer
                        // will find the entry in Seen().
                        m_seen.push_back("logon " + user + "/" + password);
                    }
                    const std::vector<uint8_t> answer =
                        qvsvr::FrameWriter(qvsvr::kKindUserAccess, qvsvr::op::kUapOwnUser).Text("u1").Text(user).Finish();
                    (void)SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                }
            }
        }
        // OpenSSL keeps its errors per thread, and this thread serves the next client too, so what
        // a failed handshake left behind is cleared.
        ERR_clear_error();
        // SSL_set_fd does not hand over ownership of the socket, so fd stays open here and is
        // closed by Serve.
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }

    const Certificates& m_certs;
    std::string m_name;
    int m_listen = -1;
    // -1 while no client is being served. Like m_name and m_seen, it is shared with the test's
    // thread and guarded by m_mutex.
    int m_client = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::thread m_thread;
};

}  // namespace qvtlstest
