// Feeds arbitrary bytes to the realtime server road as everything a server
// sends on one connection: the road connects to a loopback listener of the
// target's own, the bytes go out whole, and the road works through them
// (logon, channels offered, session lists and joins, transcript lines into
// the session's realtime file, messages, audio to a player) until the
// connection ends and the road has given up on it (the user declines every
// question). The road must end disconnected, with no joined session it did
// not keep.
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtserver.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/rttranscript.h"
#include "caselib/realtime/tests/roadfeed.h"
#include "testsupport/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using Feed = rttest::CRoadFeed;

using Prompts = rttest::CRoadPrompts;

// The session's audio player: packets as the channel hands them on.
class Player : public IRtAudioPlayer {
public:
    int Start() override { return 0; }
    void PutPacket(int, int length, const uint8_t* bytes) override
    {
        if (length < 0 || (length > 0 && !bytes))
            std::abort();
        for (int i = 0; i < length; ++i)
            sum += bytes[i];
    }
    unsigned sum = 0;
};

// Declines everything, so that the road never waits to reconnect.
class Ui : public IRealtimeUserInterface {
public:
    bool AskYesNo(const std::string&, bool, Icon) override { return false; }
    void ShowMessage(const std::string&, Icon) override {}
    std::string LoadString(int32_t) override { return {}; }
};

struct Road {
    Road()
    {
        for (const char* root : {"/dev/shm", "/tmp"}) {
            folder = std::string(root) + "/fuzz_rt_server_road.XXXXXX";
            if (::mkdtemp(folder.data()))
                break;
            folder.clear();
        }
        listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (folder.empty() || listen < 0 || ::bind(listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen, 4) != 0 || ::getsockname(listen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            std::abort();
        port = ntohs(a.sin_port);
        ctlr = CQVRealTimeUICtlr::GetInstance();
        ctlr->SetSessionManager(&sessions);
        ctlr->SetUserInterface(&ui);
        ctlr->SetConnectPrompts(std::make_unique<Prompts>());
        ctlr->SetCatMgrFactory([] { return std::make_unique<Feed>(); });
        ctlr->GetServerMgr()->SetProgramFolder(folder);
        LRtAudioMgr::SetDefaultPlayerFactory([this](int, uint32_t) { return &player; });
    }
    ~Road()
    {
        std::remove((folder + "/t3.rtx").c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder;
    int listen = -1;
    uint16_t port = 0;
    CRTSessionManager sessions;
    Ui ui;
    Player player;
    CQVRealTimeUICtlr* ctlr = nullptr;
};

void SendAll(int fd, const uint8_t* data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t w = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        sent += static_cast<size_t>(w);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Road road;
    const std::string path = road.folder + "/t3.rtx";
    if (road.sessions.CreateRtSession(path, 3) != 1)
        std::abort();
    CTranscriptFileQVRT* file = road.sessions.GetRealTimeFile(path);
    road.ctlr->SetCurrentTranscript({3, "t3"});
    if (!road.ctlr->GetCatMgr()->OpenConnection(file))
        std::abort();
    LServerMgr* server = road.ctlr->GetServerMgr();
    RtServerProfile& profile = server->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = road.port;
    profile.address.plainTcp = true;  // what the server sends is fuzzed, not a TLS handshake
    profile.user = "jane";
    profile.password = "pw";
    profile.audioAutoConnect = true;

    if (server->Connect(false)) {
        const int peer = qvtest::AcceptOne(road.listen);
        if (peer < 0)
            std::abort();
        SendAll(peer, data, size);
        ::shutdown(peer, SHUT_WR);
        // Until the road has seen the end of the connection and given up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server->GetState() != LServerMgr::ecDisconnected) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "the road is still in state %s\n", LServerMgr::StateName(server->GetState()));
                std::abort();
            }
            if (server->ProcessPosted() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(peer);
    }
    if (const LRtSession* joined = server->GetJoinedSession()) {
        bool listed = false;
        for (const auto& s : *road.ctlr->GetSessionList())
            listed = listed || s.get() == joined;
        if (!listed)
            std::abort();
    }
    server->Disconnect(true);
    (void)server->ProcessPosted();
    if (IRtCatConnection* cat = road.ctlr->GetCatMgr())
        cat->CloseConnection();
    road.ctlr->SetCurrentTranscript({});
    if (!CheckTranscriptRT(file->GetTranscript()))
        std::abort();
    road.sessions.ReleaseRealTimeFile(path, false);
    return 0;
}
