#include "platform/qvsvrint/qvsvrint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace qvsvr {

// ---- wire form ----------------------------------------------------------------

FrameWriter::FrameWriter(uint8_t kind, uint8_t op) : m_body{kind, op} {}

FrameWriter& FrameWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

FrameWriter& FrameWriter::Text(const std::string& s)
{
    U32(static_cast<uint32_t>(s.size()));
    m_body.insert(m_body.end(), s.begin(), s.end());
    return *this;
}

FrameWriter& FrameWriter::Bytes(const std::vector<uint8_t>& b)
{
    U32(static_cast<uint32_t>(b.size()));
    m_body.insert(m_body.end(), b.begin(), b.end());
    return *this;
}

std::vector<uint8_t> FrameWriter::Finish() const
{
    std::vector<uint8_t> out;
    const auto n = static_cast<uint32_t>(m_body.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

bool FrameReader::U32(uint32_t& v)
{
    v = 0;
    if (!m_ok || m_body.size() - m_pos < 4 || m_pos > m_body.size()) {
        m_ok = false;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(m_body[m_pos + static_cast<size_t>(i)]) << (8 * i);
    m_pos += 4;
    return true;
}

bool FrameReader::Text(std::string& s)
{
    s.clear();
    uint32_t n = 0;
    if (!U32(n))
        return false;
    if (m_body.size() - m_pos < n) {
        m_ok = false;
        return false;
    }
    s.assign(reinterpret_cast<const char*>(m_body.data() + m_pos), n);
    m_pos += n;
    return true;
}

bool FrameReader::Bytes(std::vector<uint8_t>& b)
{
    std::string s;
    if (!Text(s)) {
        b.clear();
        return false;
    }
    b.assign(s.begin(), s.end());
    return true;
}

namespace {

bool ReadExactly(int fd, uint8_t* out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// A frame body through read(bytes, count), which answers whether it got
// them all.
template <class Read>
bool ReadFrameWith(Read read, std::vector<uint8_t>& body)
{
    uint8_t len[4];
    if (!read(len, 4))
        return false;
    const uint32_t n = static_cast<uint32_t>(len[0]) | static_cast<uint32_t>(len[1]) << 8 |
                       static_cast<uint32_t>(len[2]) << 16 | static_cast<uint32_t>(len[3]) << 24;
    if (n < 2 || n > kMaxFrame)
        return false;
    body.resize(n);
    return read(body.data(), n);
}

}  // namespace

bool ReadFrame(int fd, std::vector<uint8_t>& body)
{
    return ReadFrameWith([fd](uint8_t* out, size_t n) { return ReadExactly(fd, out, n); }, body);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t w = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        sent += static_cast<size_t>(w);
    }
    return true;
}

namespace {

int ConnectTcp(const std::string& host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        const int one = 1;
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // latency only: the link works without it
    }
    return fd;
}

// A header part that cannot end the header early or start another.
bool IsSafeHeaderText(const std::string& s, bool name)
{
    for (char c : s) {
        if (c == '\r' || c == '\n' || c == '\0' || (name && (c == ':' || c == ' ')))
            return false;
    }
    return !(name && s.empty());
}

// Asks the proxy for a tunnel to the server; true on a 2xx answer.
bool ProxyConnect(int fd, const ServerAddress& address)
{
    if (!IsSafeHeaderText(address.host, true))
        return false;
    const std::string target = address.host + ":" + std::to_string(address.port);
    std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    for (const auto& [name, value] : address.headers) {
        if (IsSafeHeaderText(name, true) && IsSafeHeaderText(value, false))
            request += name + ": " + value + "\r\n";
    }
    request += "\r\n";
    if (!WriteAll(fd, std::vector<uint8_t>(request.begin(), request.end())))
        return false;
    std::string answer;
    char c = 0;
    while (answer.size() < 8192 && answer.find("\r\n\r\n") == std::string::npos) {
        if (::recv(fd, &c, 1, 0) != 1)
            return false;
        answer.push_back(c);
    }
    return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 && answer[9] == '2';
}

// One connection to the server: whole reads and writes (writes from any
// thread, one frame at a time), and a shutdown that any thread may call to
// end a blocked read or write.
class Link {
public:
    explicit Link(int fd) : m_fd(fd) {}
    virtual ~Link() { ::close(m_fd); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    virtual bool Read(uint8_t* out, size_t n) = 0;
    virtual bool Write(const std::vector<uint8_t>& bytes) = 0;
    void Shutdown()
    {
        m_down = true;
        (void)::shutdown(m_fd, SHUT_RDWR);  // fails only on a socket already down, whose reader has ended
    }

protected:
    const int m_fd;
    std::atomic<bool> m_down{false};
};

class PlainLink : public Link {
public:
    using Link::Link;
    bool Read(uint8_t* out, size_t n) override { return ReadExactly(m_fd, out, n); }
    bool Write(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        return WriteAll(m_fd, bytes);
    }

private:
    std::mutex m_writeMutex;
};

// The socket under TLS: send without SIGPIPE, and the retry flags of a
// non-blocking socket.
int TlsBioWrite(BIO* bio, const char* data, int n)
{
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    const ssize_t w = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(w);
}

int TlsBioRead(BIO* bio, char* out, int n)
{
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    const ssize_t r = ::recv(fd, out, static_cast<size_t>(n), 0);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(r);
}

long TlsBioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* TlsBioMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qvsvrint socket");
        if (m) {
            (void)BIO_meth_set_write(m, TlsBioWrite);  // each answers 1 on a method just made
            (void)BIO_meth_set_read(m, TlsBioRead);  // each answers 1 on a method just made
            (void)BIO_meth_set_ctrl(m, TlsBioCtrl);  // each answers 1 on a method just made
        }
        return m;
    }();
    return method;
}

class TlsLink : public Link {
public:
    static constexpr auto kHandshakeTimeout = std::chrono::seconds(15);

    explicit TlsLink(int fd) : Link(fd) {}
    ~TlsLink() override
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }

    // TLS 1.2 or later with the server's certificate verified for the host
    // (a DNS name or an IP address). False on any failure, a shutdown or
    // after kHandshakeTimeout.
    bool Handshake(const ServerAddress& address)
    {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0 || address.host.empty())
            return false;
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx || SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION) != 1)
            return false;
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        const int trusted = address.caFile.empty()
                                ? SSL_CTX_set_default_verify_paths(m_ctx)
                                : SSL_CTX_load_verify_locations(m_ctx, address.caFile.c_str(), nullptr);
        if (trusted != 1)
            return false;
        m_ssl = SSL_new(m_ctx);
        BIO* bio = TlsBioMethod() ? BIO_new(TlsBioMethod()) : nullptr;
        if (!m_ssl || !bio) {
            BIO_free(bio);
            return false;
        }
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(m_fd)));
        BIO_set_init(bio, 1);
        SSL_set_bio(m_ssl, bio, bio);
        in6_addr ip{};
        const bool numeric = ::inet_pton(AF_INET, address.host.c_str(), &ip) == 1 ||
                             ::inet_pton(AF_INET6, address.host.c_str(), &ip) == 1;
        if (numeric) {
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), address.host.c_str()) != 1)
                return false;
        } else {
            SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (SSL_set_tlsext_host_name(m_ssl, address.host.c_str()) != 1 ||
                SSL_set1_host(m_ssl, address.host.c_str()) != 1)
                return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + kHandshakeTimeout;
        for (;;) {
            const int r = SSL_connect(m_ssl);
            if (r == 1)
                break;
            const int e = SSL_get_error(m_ssl, r);
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || m_down ||
                std::chrono::steady_clock::now() > deadline) {
                ERR_clear_error();
                return false;
            }
            Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
        }
        return SSL_get_verify_result(m_ssl) == X509_V_OK;
    }

    bool Read(uint8_t* out, size_t n) override
    {
        size_t got = 0;
        while (got < n) {
            if (m_down)
                return false;
            int r = 0;
            int e = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                r = SSL_read(m_ssl, out + got, static_cast<int>(std::min<size_t>(n - got, INT_MAX)));
                e = SSL_get_error(m_ssl, r);
            }
            if (r > 0) {
                got += static_cast<size_t>(r);
                continue;
            }
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            ERR_clear_error();
            return false;
        }
        return true;
    }

    bool Write(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (m_down)
                return false;
            const int r = SSL_write(m_ssl, bytes.data() + sent,
                                    static_cast<int>(std::min<size_t>(bytes.size() - sent, INT_MAX)));
            if (r > 0) {
                sent += static_cast<size_t>(r);
                continue;
            }
            const int e = SSL_get_error(m_ssl, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            ERR_clear_error();
            return false;
        }
        return true;
    }

private:
    void Wait(short events)
    {
        pollfd p{m_fd, events, 0};
        // A wait only: the TLS call made next says whether the socket is ready.
        (void)::poll(&p, 1, static_cast<int>(kPollMs));
    }

    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    // Every call on the TLS object: it is not shared between threads.
    std::mutex m_mutex;
};

class ServerInt;

// The transmitters: each sends its frames through the interface.
class Sender {
public:
    explicit Sender(ServerInt& owner) : m_owner(owner) {}
    void Send(const FrameWriter& frame);

private:
    ServerInt& m_owner;
};

class UapTx : public IUap, Sender {
public:
    using Sender::Sender;
    int32_t GetKind() override { return kKindUserAccess; }
    int32_t GetVersion() override { return kVersion257; }
    void Logon(const LogonRecord& logon, const std::vector<uint32_t>& channels) override
    {
        FrameWriter f(kKindUserAccess, op::kUapLogon);
        f.Text(logon.user).Text(logon.password).Bytes(logon.data1).Bytes(logon.data2).U32(logon.flag);
        uint32_t n = 0;
        while (n < channels.size() && channels[n] != 0)
            ++n;
        f.U32(n);
        for (uint32_t i = 0; i < n; ++i)
            f.U32(channels[i]);
        Send(f);
    }
    void NegativeStatus() override { Send(FrameWriter(kKindUserAccess, op::kUapNegative)); }
    void Logoff() override { Send(FrameWriter(kKindUserAccess, op::kUapLogoff)); }
    void RequestSessions() override { Send(FrameWriter(kKindUserAccess, op::kUapSessions)); }
    void Join(const std::string& id) override
    {
        FrameWriter f(kKindUserAccess, op::kUapJoin);
        Send(f.Text(id));
    }
    void Leave(const std::string& id) override
    {
        FrameWriter f(kKindUserAccess, op::kUapLeave);
        Send(f.Text(id));
    }
};

class RttTx : public IRtt1, Sender {
public:
    using Sender::Sender;
    int32_t GetKind() override { return kKindTranscript; }
    int32_t GetVersion() override { return kVersion256; }
    void Subscribe(const std::string& session, const std::string& own, uint32_t held) override
    {
        FrameWriter f(kKindTranscript, op::kRttSubscribe);
        Send(f.Text(session).Text(own).U32(held));
    }
    void Unsubscribe(const std::string& session) override
    {
        FrameWriter f(kKindTranscript, op::kRttUnsubscribe);
        Send(f.Text(session));
    }
};

class RtaTx : public IRta, Sender {
public:
    using Sender::Sender;
    int32_t GetKind() override { return kKindAudio; }
    int32_t GetVersion() override { return kVersion256; }
    void Subscribe(const std::string& session) override
    {
        FrameWriter f(kKindAudio, op::kRtaSubscribe);
        Send(f.Text(session));
    }
    void Unsubscribe(const std::string& stream) override
    {
        FrameWriter f(kKindAudio, op::kRtaUnsubscribe);
        Send(f.Text(stream));
    }
};

class RtmTx : public IRtm2, Sender {
public:
    RtmTx(ServerInt& owner, int32_t version) : Sender(owner), m_version(version) {}
    int32_t GetKind() override { return kKindMessaging; }
    int32_t GetVersion() override { return m_version; }
    void Logon(const LogonRecord& logon, bool flag) override
    {
        FrameWriter f(kKindMessaging, op::kRtmLogon);
        Send(f.Text(logon.user).Text(logon.password).U32(flag ? 1 : 0));
    }
    void Join(const std::string& id) override
    {
        FrameWriter f(kKindMessaging, op::kRtmJoin);
        Send(f.Text(id));
    }
    void Logoff() override { Send(FrameWriter(kKindMessaging, op::kRtmLogoff)); }

private:
    int32_t m_version;
};

struct Receivers {
    std::mutex mutex;
    IUapRx* uap = nullptr;
    IRtt1Rx* rtt = nullptr;
    IRtaRx* rta = nullptr;
    IRtm2Rx* rtm = nullptr;
};

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    // Calls handed on (queued here or to the dispatcher) and not yet run.
    size_t outstanding = 0;
    std::condition_variable delivered;
};

class ServerInt : public IQvServerInt {
public:
    ServerInt()
        : m_uap(*this), m_rtt(*this), m_rta(*this), m_rtm256(*this, kVersion256), m_rtm257(*this, kVersion257)
    {
    }
    ~ServerInt() override { Disconnect(true); }

    void Connect(const ServerAddress& address, IQvServerIntCb* callback) override
    {
        Disconnect(true);
        m_stop = false;
        m_sim = false;
        m_address = address;
        m_callback = callback;
        m_thread = std::thread([this] { Run(); });
    }

    void SimConnect(IQvServerIntCb* callback, const std::string& folder) override
    {
        Disconnect(true);
        m_stop = false;
        m_sim = true;
        m_callback = callback;
        m_simLines.clear();
        std::ifstream in(folder + "/transcript.txt");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_simLines.push_back(line);
        }
        m_thread = std::thread([this] {
            if (m_callback)
                m_callback->OnConnect(IQvServerIntCb::ecConnectOk);
        });
    }

    void Disconnect(bool) override
    {
        m_stop = true;
        {
            // A reader waiting for its calls to be delivered stops waiting.
            std::lock_guard<std::mutex> lock(m_queue->mutex);
            m_queue->delivered.notify_all();
        }
        std::shared_ptr<Link> handshaking;
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            handshaking = m_handshaking;
        }
        if (handshaking)
            handshaking->Shutdown();
        if (std::shared_ptr<Link> link = CurrentLink())
            link->Shutdown();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        SetLink(nullptr);
        // Calls still on their way find no receiver.
        std::lock_guard<std::mutex> lock(m_rx->mutex);
        m_rx->uap = nullptr;
        m_rx->rtt = nullptr;
        m_rx->rta = nullptr;
        m_rx->rtm = nullptr;
    }

    IProtocol* Attach(IProtocol* receiver) override
    {
        if (!receiver)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_rx->mutex);
        const int32_t kind = receiver->GetKind();
        const int32_t version = receiver->GetVersion();
        if (kind == kKindUserAccess && version == kVersion257) {
            m_rx->uap = dynamic_cast<IUapRx*>(receiver);
            return m_rx->uap ? static_cast<IProtocol*>(&m_uap) : nullptr;
        }
        if (kind == kKindTranscript && version == kVersion256) {
            m_rx->rtt = dynamic_cast<IRtt1Rx*>(receiver);
            return m_rx->rtt ? static_cast<IProtocol*>(&m_rtt) : nullptr;
        }
        if (kind == kKindAudio && version == kVersion256) {
            m_rx->rta = dynamic_cast<IRtaRx*>(receiver);
            return m_rx->rta ? static_cast<IProtocol*>(&m_rta) : nullptr;
        }
        if (kind == kKindMessaging && (version == kVersion256 || version == kVersion257)) {
            m_rx->rtm = dynamic_cast<IRtm2Rx*>(receiver);
            if (!m_rx->rtm)
                return nullptr;
            return version == kVersion256 ? static_cast<IProtocol*>(&m_rtm256) : static_cast<IProtocol*>(&m_rtm257);
        }
        return nullptr;
    }

    void SetDispatcher(std::function<void(std::function<void()>)> dispatcher) override
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_dispatcher = std::move(dispatcher);
    }

    int DeliverPending() override
    {
        // A call may end this interface: only the shared queue is touched
        // after one.
        std::shared_ptr<Queue> queue = m_queue;
        int ran = 0;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                if (queue->calls.empty())
                    return ran;
                call = std::move(queue->calls.front());
                queue->calls.pop_front();
            }
            call();
            ++ran;
        }
    }

    void SendFrame(const FrameWriter& frame)
    {
        const std::vector<uint8_t> bytes = frame.Finish();
        if (m_sim) {
            SimAnswer(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
            return;
        }
        // Nothing goes out before the link is up (after a verified
        // handshake, under TLS).
        if (std::shared_ptr<Link> link = CurrentLink())
            (void)link->Write(bytes);  // fails only on a broken socket, whose reader reports the loss
    }

private:
    int OpenTcp()
    {
        if (m_address.useProxy) {
            const int fd = ConnectTcp(m_address.proxyHost, m_address.proxyPort);
            if (fd >= 0 && !ProxyConnect(fd, m_address)) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        return ConnectTcp(m_address.host, m_address.port);
    }

    void SetLink(std::shared_ptr<Link> link)
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_link = std::move(link);
    }

    std::shared_ptr<Link> CurrentLink()
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        return m_link;
    }

    // The TLS link over fd once its handshake succeeded; the link is
    // reachable by Disconnect during the handshake, so that it can end it.
    std::shared_ptr<Link> Secure(int fd)
    {
        auto tls = std::make_shared<TlsLink>(fd);
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            m_handshaking = tls;
        }
        const bool ok = !m_stop && tls->Handshake(m_address) && !m_stop;
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_handshaking.reset();
        return ok ? tls : nullptr;
    }

    // After a failed handshake: a new connection every kTlsRetryMs, the
    // callback polled every kPollMs meanwhile, until one is secured or the
    // interface stops.
    std::shared_ptr<Link> RetrySecure()
    {
        while (!m_stop) {
            for (uint32_t waited = 0; waited < kTlsRetryMs && !m_stop; waited += kPollMs) {
                if (m_callback)
                    m_callback->OnPoll();
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
            if (m_stop)
                break;
            const int fd = OpenTcp();
            if (fd < 0)
                continue;
            if (std::shared_ptr<Link> link = Secure(fd))
                return link;
        }
        return nullptr;
    }

    void Run()
    {
        const int fd = OpenTcp();
        if (fd < 0) {
            if (!m_stop && m_callback)
                m_callback->OnConnect(IQvServerIntCb::ecSocketError);
            return;
        }
        std::shared_ptr<Link> link;
        if (m_address.plainTcp) {
            link = std::make_shared<PlainLink>(fd);
        } else {
            link = Secure(fd);
            if (!link) {
                if (m_stop)
                    return;
                if (m_callback)
                    m_callback->OnConnect(IQvServerIntCb::ecSslError);
                link = RetrySecure();
                if (!link)
                    return;
                if (m_callback)
                    m_callback->OnConnect(IQvServerIntCb::ecReconnect);
            }
        }
        SetLink(link);
        if (m_stop)
            return;
        if (m_callback)
            m_callback->OnConnect(IQvServerIntCb::ecConnectOk);
        std::vector<uint8_t> body;
        while (!m_stop && ReadFrameWith([&link](uint8_t* out, size_t n) { return link->Read(out, n); }, body))
            Incoming(body);
        // Lost (or a frame refused): the caller decides whether to connect
        // again, and logs on afresh when it does. What came before the loss
        // is delivered first, so that the caller's answer to the loss (which
        // disconnects, and calls after that do nothing) cannot overtake it.
        WaitUntilDelivered();
        if (!m_stop && m_callback)
            m_callback->OnConnect(IQvServerIntCb::ecSocketError);
    }

    void WaitUntilDelivered()
    {
        std::unique_lock<std::mutex> lock(m_queue->mutex);
        m_queue->delivered.wait(lock, [this] { return m_queue->outstanding == 0 || m_stop; });
    }

    void Dispatch(std::function<void()> call)
    {
        // Counted until it has run and gone, wherever it runs; one the
        // dispatcher drops unrun stops counting too.
        std::weak_ptr<Queue> weak = m_queue;
        std::shared_ptr<void> token(nullptr, [weak](void*) {
            if (std::shared_ptr<Queue> queue = weak.lock()) {
                std::lock_guard<std::mutex> lock(queue->mutex);
                --queue->outstanding;
                queue->delivered.notify_all();
            }
        });
        std::function<void()> counted = [token = std::move(token), call = std::move(call)] { call(); };
        std::function<void(std::function<void()>)> dispatcher;
        {
            std::lock_guard<std::mutex> lock(m_queue->mutex);
            ++m_queue->outstanding;
            if (!m_dispatcher) {
                m_queue->calls.push_back(std::move(counted));
                return;
            }
            dispatcher = m_dispatcher;
        }
        dispatcher(std::move(counted));
    }

    // Takes a frame apart here and hands the receiver call on.
    void Incoming(const std::vector<uint8_t>& body)
    {
        FrameReader r(body);
        std::function<void()> call;
        switch (r.Kind()) {
        case kKindUserAccess:
            call = UapCall(r);
            break;
        case kKindTranscript:
            call = RttCall(r);
            break;
        case kKindAudio:
            call = RtaCall(r);
            break;
        case kKindMessaging:
            call = RtmCall(r);
            break;
        default:
            break;
        }
        if (call && r.Ok())
            Dispatch(std::move(call));
    }

    // A receiver call: it finds its receiver when it runs, so a call still
    // waiting after a disconnection (or the interface's end) does nothing.
    template <class Rx, class F>
    std::function<void()> To(Rx* Receivers::*member, F f)
    {
        std::shared_ptr<Receivers> table = m_rx;
        return [table, member, f] {
            Rx* rx = nullptr;
            {
                std::lock_guard<std::mutex> lock(table->mutex);
                rx = (*table).*member;
            }
            if (rx)
                f(*rx);
        };
    }

    std::function<void()> UapCall(FrameReader& r)
    {
        uint32_t v = 0;
        std::string a, b;
        switch (r.Op()) {
        case op::kUapStatus:
            r.U32(v);
            return To(&Receivers::uap, [v](IUapRx& rx) { rx.OnStatus(static_cast<int32_t>(v)); });
        case op::kUapOffered: {
            uint32_t version = 0;
            r.U32(v);
            r.U32(version);
            return To(&Receivers::uap, [v, version](IUapRx& rx) {
                rx.OnChannelOffered(static_cast<int32_t>(v), static_cast<int32_t>(version));
            });
        }
        case op::kUapOwnUser:
            r.Text(a);
            r.Text(b);
            return To(&Receivers::uap, [a, b](IUapRx& rx) { rx.OnOwnUserLoggedOn(a, b); });
        case op::kUapRejected:
            r.U32(v);
            return To(&Receivers::uap, [v](IUapRx& rx) { rx.OnLogonRejected(static_cast<int32_t>(v)); });
        case op::kUapServerClosed:
            r.Text(a);
            return To(&Receivers::uap, [a](IUapRx& rx) { rx.OnDisconnectedByServer(a); });
        case op::kUapListMarker:
            r.U32(v);
            return To(&Receivers::uap, [v](IUapRx& rx) { rx.OnSessionList(static_cast<int32_t>(v)); });
        case op::kUapEntry: {
            SessionEntry e;
            r.Text(e.sessionId);
            r.Text(e.sessionName);
            r.Text(e.feedId);
            r.Text(e.feedName);
            r.Text(e.serviceCode);
            r.Text(e.serviceName);
            r.U32(e.value1);
            r.U32(e.value2);
            return To(&Receivers::uap, [e](IUapRx& rx) { rx.OnSessionEntry(e); });
        }
        case op::kUapJoined:
            r.Text(a);
            return To(&Receivers::uap, [a](IUapRx& rx) { rx.OnSessionJoined(a); });
        case op::kUapRefused:
            return To(&Receivers::uap, [](IUapRx& rx) { rx.OnSessionRefused(); });
        default:
            return {};
        }
    }

    std::function<void()> RttCall(FrameReader& r)
    {
        std::string a, b;
        switch (r.Op()) {
        case op::kRttAnnounced:
            r.Text(a);
            r.Text(b);
            return To(&Receivers::rtt, [a, b](IRtt1Rx& rx) { rx.OnStreamAnnounced(a, b); });
        case op::kRttWithdrawn:
            r.Text(a);
            return To(&Receivers::rtt, [a](IRtt1Rx& rx) { rx.OnStreamWithdrawn(a); });
        case op::kRttDescription: {
            uint32_t v1 = 0, lpp = 0, v3 = 0;
            r.Text(a);
            r.Text(b);
            r.U32(v1);
            r.U32(lpp);
            r.U32(v3);
            return To(&Receivers::rtt,
                      [a, b, v1, lpp, v3](IRtt1Rx& rx) { rx.OnStreamDescription(a, b, v1, lpp, v3); });
        }
        case op::kRttPacket: {
            TranscriptPacket p;
            uint32_t n = 0;
            r.U32(p.firstLine);
            r.U32(n);
            for (uint32_t i = 0; i < n && r.Ok(); ++i) {
                std::string line;
                if (r.Text(line))
                    p.lines.push_back(std::move(line));
            }
            return To(&Receivers::rtt, [p](IRtt1Rx& rx) { rx.OnPacket(p); });
        }
        default:
            return {};
        }
    }

    std::function<void()> RtaCall(FrameReader& r)
    {
        std::string a, b;
        switch (r.Op()) {
        case op::kRtaAnnounced:
            r.Text(a);
            r.Text(b);
            return To(&Receivers::rta, [a, b](IRtaRx& rx) { rx.OnAudioAnnounced(a, b); });
        case op::kRtaWithdrawn:
            r.Text(a);
            return To(&Receivers::rta, [a](IRtaRx& rx) { rx.OnAudioWithdrawn(a); });
        case op::kRtaStarted:
            r.Text(a);
            return To(&Receivers::rta, [a](IRtaRx& rx) { rx.OnAudioStarted(a); });
        case op::kRtaPaused:
            r.Text(a);
            return To(&Receivers::rta, [a](IRtaRx& rx) { rx.OnAudioPaused(a); });
        case op::kRtaEnded:
            r.Text(a);
            return To(&Receivers::rta, [a](IRtaRx& rx) { rx.OnAudioEnded(a); });
        case op::kRtaPacket: {
            AudioPacket p;
            r.U32(p.sequence);
            r.Bytes(p.payload);
            return To(&Receivers::rta, [p](IRtaRx& rx) { rx.OnAudioPacket(p); });
        }
        default:
            return {};
        }
    }

    std::function<void()> RtmCall(FrameReader& r)
    {
        std::string a, b;
        switch (r.Op()) {
        case op::kRtmLoggedOn:
            return To(&Receivers::rtm, [](IRtm2Rx& rx) { rx.OnLoggedOn(); });
        case op::kRtmLoggedOff:
            return To(&Receivers::rtm, [](IRtm2Rx& rx) { rx.OnLoggedOff(); });
        case op::kRtmUserJoined:
            r.Text(a);
            r.Text(b);
            return To(&Receivers::rtm, [a, b](IRtm2Rx& rx) { rx.OnUserJoined(a, b); });
        case op::kRtmUserLeft:
            r.Text(a);
            return To(&Receivers::rtm, [a](IRtm2Rx& rx) { rx.OnUserLeft(a); });
        case op::kRtmData: {
            MessageRecord m;
            uint32_t n = 0, hasAnno = 0;
            r.U32(m.colour);
            r.U32(m.flags);
            r.U32(n);
            for (uint32_t i = 0; i < n && r.Ok(); ++i) {
                std::string id;
                if (r.Text(id))
                    m.addressees.push_back(std::move(id));
            }
            r.Text(m.text);
            r.U32(hasAnno);
            auto anno = std::make_shared<AnnoRecord>();
            if (hasAnno) {
                uint32_t c1 = 0, c2 = 0, items = 0;
                r.Text(anno->id1);
                r.Text(anno->id2);
                r.U32(anno->start);
                r.U32(c1);
                r.U32(anno->end);
                r.U32(c2);
                anno->startColumn = static_cast<uint16_t>(c1);
                anno->endColumn = static_cast<uint16_t>(c2);
                r.Text(anno->text);
                r.U32(items);
                for (uint32_t i = 0; i < items && r.Ok(); ++i) {
                    std::string item;
                    if (r.Text(item))
                        anno->items.push_back(std::move(item));
                }
            }
            return To(&Receivers::rtm, [m, anno, hasAnno](IRtm2Rx& rx) { rx.OnData(m, hasAnno ? anno.get() : nullptr); });
        }
        default:
            return {};
        }
    }

    // The simulated server's answers to a frame of ours.
    void SimAnswer(const std::vector<uint8_t>& body)
    {
        FrameReader r(body);
        auto answer = [this](const FrameWriter& f) {
            const std::vector<uint8_t> bytes = f.Finish();
            Incoming(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
        };
        std::string id;
        if (r.Kind() == kKindUserAccess && r.Op() == op::kUapLogon) {
            answer(FrameWriter(kKindUserAccess, op::kUapOffered).U32(kKindMessaging).U32(kVersion257));
            answer(FrameWriter(kKindUserAccess, op::kUapOffered).U32(kKindTranscript).U32(kVersion256));
            answer(FrameWriter(kKindUserAccess, op::kUapOwnUser).Text("demo").Text("Demo"));
        } else if (r.Kind() == kKindUserAccess && r.Op() == op::kUapSessions) {
            answer(FrameWriter(kKindUserAccess, op::kUapListMarker).U32(0));
            for (const char* code : {"RT", "IM"})
                answer(FrameWriter(kKindUserAccess, op::kUapEntry)
                           .Text("DEMO").Text("Demo session").Text("F1").Text("Demo feed").Text(code).Text(code)
                           .U32(0).U32(0));
            answer(FrameWriter(kKindUserAccess, op::kUapListMarker).U32(0xFFFFFFFFu));
        } else if (r.Kind() == kKindUserAccess && r.Op() == op::kUapJoin && r.Text(id)) {
            answer(FrameWriter(kKindTranscript, op::kRttAnnounced).Text(id).Text("Demo transcript"));
            answer(FrameWriter(kKindUserAccess, op::kUapJoined).Text(id));
        } else if (r.Kind() == kKindTranscript && r.Op() == op::kRttSubscribe && r.Text(id)) {
            std::string own;
            uint32_t held = 0;
            r.Text(own);
            r.U32(held);
            answer(FrameWriter(kKindTranscript, op::kRttDescription).Text("Demo").Text(id).U32(0).U32(25).U32(0));
            FrameWriter packet(kKindTranscript, op::kRttPacket);
            packet.U32(held).U32(held < m_simLines.size() ? static_cast<uint32_t>(m_simLines.size() - held) : 0);
            for (size_t i = held; i < m_simLines.size(); ++i)
                packet.Text(m_simLines[i]);
            answer(packet);
        } else if (r.Kind() == kKindMessaging && r.Op() == op::kRtmJoin) {
            answer(FrameWriter(kKindMessaging, op::kRtmLoggedOn));
        }
    }

    UapTx m_uap;
    RttTx m_rtt;
    RtaTx m_rta;
    RtmTx m_rtm256;
    RtmTx m_rtm257;

    std::shared_ptr<Receivers> m_rx = std::make_shared<Receivers>();

    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    std::function<void(std::function<void()>)> m_dispatcher;

    std::mutex m_linkMutex;
    std::shared_ptr<Link> m_link;
    std::shared_ptr<TlsLink> m_handshaking;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sim{false};
    ServerAddress m_address;
    IQvServerIntCb* m_callback = nullptr;
    std::vector<std::string> m_simLines;
    std::thread m_thread;
};

void Sender::Send(const FrameWriter& frame) { m_owner.SendFrame(frame); }

}  // namespace

std::unique_ptr<IQvServerInt> GetQvServerInt(bool create)
{
    if (!create)
        return nullptr;
    return std::make_unique<ServerInt>();
}

}  // namespace qvsvr
