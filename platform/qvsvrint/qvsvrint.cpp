#include "platform/qvsvrint/qvsvrint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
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

}  // namespace

bool ReadFrame(int fd, std::vector<uint8_t>& body)
{
    uint8_t len[4];
    if (!ReadExactly(fd, len, 4))
        return false;
    const uint32_t n = static_cast<uint32_t>(len[0]) | static_cast<uint32_t>(len[1]) << 8 |
                       static_cast<uint32_t>(len[2]) << 16 | static_cast<uint32_t>(len[3]) << 24;
    if (n < 2 || n > kMaxFrame)
        return false;
    body.resize(n);
    return ReadExactly(fd, body.data(), n);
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
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
            std::lock_guard<std::mutex> lock(m_sendMutex);
            if (m_fd >= 0)
                ::shutdown(m_fd, SHUT_RDWR);
        }
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
        }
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
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_fd >= 0)
            (void)WriteAll(m_fd, bytes);
    }

private:
    int Open()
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

    void SetSocket(int fd)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

    void Run()
    {
        const int fd = Open();
        if (fd < 0) {
            if (!m_stop && m_callback)
                m_callback->OnConnect(IQvServerIntCb::ecSocketError);
            return;
        }
        SetSocket(fd);
        if (m_callback)
            m_callback->OnConnect(IQvServerIntCb::ecConnectOk);
        std::vector<uint8_t> body;
        while (!m_stop && ReadFrame(CurrentFd(), body))
            Incoming(body);
        // Lost (or a frame refused): the caller decides whether to connect
        // again, and logs on afresh when it does.
        if (!m_stop && m_callback)
            m_callback->OnConnect(IQvServerIntCb::ecSocketError);
    }

    int CurrentFd()
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        return m_fd;
    }

    void Dispatch(std::function<void()> call)
    {
        std::function<void(std::function<void()>)> dispatcher;
        {
            std::lock_guard<std::mutex> lock(m_queue->mutex);
            if (!m_dispatcher) {
                m_queue->calls.push_back(std::move(call));
                return;
            }
            dispatcher = m_dispatcher;
        }
        dispatcher(std::move(call));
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

    std::mutex m_sendMutex;
    int m_fd = -1;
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
