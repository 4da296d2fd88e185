// Feeds arbitrary bytes to the realtime server interface as what a server
// sends on its connection: the bytes go out whole over a loopback socket
// the interface connected to, and the frames it takes apart reach the
// messaging channel's receiver (users and messages with their annotation),
// the user-access receiver's session list, and recording receivers of the
// transcript and audio channels; or the same through a proxy, whose request
// must carry the extra header only when it is safe and whose answer comes
// first. A frame the interface refuses ends the connection; nothing may
// read past a frame, and every call queued must be deliverable after the
// connection is gone.
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "caselib/realtime/rtserver.h"
#include "platform/qvsvrint/qvsvrint.h"
#include "testsupport/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// One listening socket on loopback for the whole run.
struct Listener {
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            std::abort();
        port = ntohs(a.sin_port);
    }
    int fd = -1;
    uint16_t port = 0;
};

// Waits for the interface's end of the connection.
class Callback : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (code == ecConnectOk)
            m_up = true;
        else
            m_ended = true;
        m_changed.notify_all();
    }
    void OnPoll() override {}
    bool WaitUp()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_up || m_ended; });
        return m_up;
    }
    // The end is told once the calls before it were delivered: they are
    // delivered here meanwhile.
    void WaitEnded(qvsvr::IQvServerInt& server)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_ended) {
            lock.unlock();
            (void)server.DeliverPending();
            lock.lock();
            m_changed.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_ended; });
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_up = false;
    bool m_ended = false;
};

class Transcript : public qvsvr::IRtt1Rx {
public:
    int32_t GetKind() override { return qvsvr::kKindTranscript; }
    int32_t GetVersion() override { return qvsvr::kVersion256; }
    void OnStreamAnnounced(const std::string& id, const std::string& name) override { m_seen += id.size() + name.size(); }
    void OnStreamWithdrawn(const std::string& id) override { m_seen += id.size(); }
    void OnStreamDescription(const std::string& name, const std::string& session, uint32_t, uint32_t, uint32_t) override
    {
        m_seen += name.size() + session.size();
    }
    void OnPacket(const qvsvr::TranscriptPacket& packet) override
    {
        for (const std::string& line : packet.lines)
            m_seen += line.size();
    }
    size_t m_seen = 0;
};

class Audio : public qvsvr::IRtaRx {
public:
    int32_t GetKind() override { return qvsvr::kKindAudio; }
    int32_t GetVersion() override { return qvsvr::kVersion256; }
    void OnAudioAnnounced(const std::string& id, const std::string& name) override { m_seen += id.size() + name.size(); }
    void OnAudioWithdrawn(const std::string& id) override { m_seen += id.size(); }
    void OnAudioStarted(const std::string& id) override { m_seen += id.size(); }
    void OnAudioPaused(const std::string& id) override { m_seen += id.size(); }
    void OnAudioEnded(const std::string& id) override { m_seen += id.size(); }
    void OnAudioPacket(const qvsvr::AudioPacket& packet) override
    {
        if (!packet.payload.empty() && packet.payload.front() == 0 && packet.payload.back() == 0)
            ++m_seen;
    }
    size_t m_seen = 0;
};

void SendAll(int fd, const uint8_t* data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t w = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;  // the interface refused a frame and closed
        sent += static_cast<size_t>(w);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Listener listener;

    Callback callback;
    std::unique_ptr<qvsvr::IQvServerInt> server = qvsvr::GetQvServerInt(true);
    LRtMsgMgr messaging;
    LRtm2Rx messagingRx;
    LUapRx access;
    LRtmUserList users;
    RtSessionList sessions;
    access.m_users = &users;
    access.m_sessions = &sessions;
    Transcript transcript;
    Audio audio;
    messaging.Attach(dynamic_cast<qvsvr::IRtm2*>(server->Attach(&messagingRx)), &messagingRx);
    if (!server->Attach(&access) || !server->Attach(&transcript) || !server->Attach(&audio))
        std::abort();

    // The first byte: odd for a connection through a proxy, whose one extra
    // header (name and value, each up to a zero byte) comes next; the proxy's
    // answer is then the start of what the "server" sends.
    size_t at = 0;
    const bool proxy = size > 0 && (data[at++] & 1) != 0;
    auto text = [&] {
        std::string t;
        while (at < size && data[at] != 0)
            t.push_back(static_cast<char>(data[at++]));
        if (at < size)
            ++at;
        return t;
    };
    qvsvr::ServerAddress address;
    address.host = "127.0.0.1";
    address.port = listener.port;
    address.plainTcp = true;  // the frames are what is fuzzed, not a TLS handshake
    std::string headerName, headerValue;
    if (proxy) {
        headerName = text();
        headerValue = text();
        address.host = "realtime.example";
        address.port = 1960;
        address.useProxy = true;
        address.proxyHost = "127.0.0.1";
        address.proxyPort = listener.port;
        address.headers = {{headerName, headerValue}};
    }
    server->Connect(address, &callback);
    const int peer = qvtest::AcceptOne(listener.fd);
    if (peer < 0)
        std::abort();
    if (proxy) {
        // The request: its line, the host, and the header only when neither
        // part could end the header early or start another.
        std::string request;
        char c = 0;
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t r = ::recv(peer, &c, 1, 0);
            if (r < 0 && errno == EINTR)
                continue;
            if (r != 1)
                break;
            request.push_back(c);
        }
        std::string expected = "CONNECT realtime.example:1960 HTTP/1.1\r\nHost: realtime.example:1960\r\n";
        const bool safe = !headerName.empty() && headerName.find_first_of("\r\n: ") == std::string::npos &&
                          headerValue.find_first_of("\r\n") == std::string::npos;
        if (safe)
            expected += headerName + ": " + headerValue + "\r\n";
        if (request != expected + "\r\n")
            std::abort();
    }
    SendAll(peer, data + at, size - at);
    ::shutdown(peer, SHUT_WR);
    if (!callback.WaitUp() && !proxy)
        std::abort();
    // The calls are delivered while connected, or (odd sizes) after the
    // disconnection, when they must find no receiver; the end of the
    // connection is told only after the calls before it ran, so with odd
    // sizes it is not waited for.
    if (size % 2 == 0)
        callback.WaitEnded(*server);
    ::close(peer);
    server->Disconnect(true);
    const size_t before = transcript.m_seen + audio.m_seen;
    if (server->DeliverPending() > 0 && transcript.m_seen + audio.m_seen != before)
        std::abort();
    server.reset();
    DeleteUsers(users);
    return 0;
}
