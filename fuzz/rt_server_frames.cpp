// Feeds arbitrary bytes to the realtime server interface as what a server
// sends on its connection: the bytes go out whole over a loopback socket
// the interface connected to, and the frames it takes apart reach the
// messaging channel's receiver (users and messages with their annotation),
// the user-access receiver's session list, and recording receivers of the
// transcript and audio channels. A frame the interface refuses ends the
// connection; nothing may read past a frame, and every call queued must be
// deliverable after the connection is gone.
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "caselib/realtime/rtserver.h"
#include "platform/qvsvrint/qvsvrint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    void WaitEnded()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended; });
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

    qvsvr::ServerAddress address;
    address.host = "127.0.0.1";
    address.port = listener.port;
    server->Connect(address, &callback);
    const int peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0 || !callback.WaitUp())
        std::abort();
    SendAll(peer, data, size);
    ::shutdown(peer, SHUT_WR);
    callback.WaitEnded();
    ::close(peer);

    // The calls are delivered while connected, or (odd sizes) after the
    // disconnection, when they must find no receiver.
    if (size % 2 == 0)
        (void)server->DeliverPending();
    server->Disconnect(true);
    const size_t before = transcript.m_seen + audio.m_seen;
    if (server->DeliverPending() > 0 && transcript.m_seen + audio.m_seen != before)
        std::abort();
    server.reset();
    DeleteUsers(users);
    return 0;
}
