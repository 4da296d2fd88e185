// The realtime server road: LServerMgr logs on to a realtime server through
// the server interface (platform/qvsvrint), picks one of the sessions it
// offers, joins it and takes up its transcript and messaging channels.
//
// The interface's connection callbacks come on its own thread: LServerCb
// only posts them (message 2026) to the user-interface thread through the
// controller's runner, where OnMessage handles them. The receivers' calls
// reach the user-interface thread through the same runner (the interface's
// dispatcher). Without a runner both wait for ProcessPosted.
//
// The connection states and their names are those of StateName. Message
// boxes and questions go through the controller (Tell, Ask).
//
// Threads: the user-interface thread, except LServerCb. Nothing is locked
// but the queue of posted work.
#pragma once

#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "foundation/lstring.h"
#include "foundation/ltimer.h"
#include "platform/qvsvrint/qvsvrint.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The internet connection profile's part the server road reads.
struct RtServerProfile {
    // The current profile's kind: 1 internet, 3 text file, others direct.
    int32_t kind = 1;
    qvsvr::ServerAddress address;
    std::string user;
    std::string password;
    bool useConfigFile = false;
    std::string configFile;
    uint32_t msgPadColour = 255;
    bool audioAutoConnect = false;
};

// The session list's records.
struct LRtService {
    std::string code;  // "RT", "IM", "AU"
    std::string name;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};
struct LRtFeed {
    std::string id;
    std::string name;
    std::vector<LRtService> services;
    bool Offers(const std::string& code) const;
};
struct LRtSession {
    std::string id;
    std::string name;
    std::vector<LRtFeed> feeds;
    bool Offers(const std::string& code) const;
};

// A transcript stream the server announced.
struct LRtStream {
    std::string id;
    std::string name;
};

class LRtTransMgr;
class LRtAudioMgr;

// The audio player of the audio library as the audio channel uses it (its
// Start and PutPacket). The program hands in a factory that gets the
// library's player (GetPlayer with the channel's callback, codec mode 1 and
// the default device); the player is never released.
class IRtAudioPlayer {
public:
    virtual ~IRtAudioPlayer() = default;
    virtual int Start() = 0;
    virtual void PutPacket(int sequence, int length, const uint8_t* bytes) = 0;
};
using RtAudioPlayerFactory = std::function<IRtAudioPlayer*(int mode, uint32_t device)>;

class LRtaRx : public qvsvr::IRtaRx {
public:
    int32_t GetKind() override { return qvsvr::kKindAudio; }
    int32_t GetVersion() override { return qvsvr::kVersion256; }
    void OnAudioAnnounced(const std::string& id, const std::string& name) override;
    void OnAudioWithdrawn(const std::string& id) override;
    void OnAudioStarted(const std::string& id) override;
    void OnAudioPaused(const std::string& id) override;
    void OnAudioEnded(const std::string& id) override;
    void OnAudioPacket(const qvsvr::AudioPacket& packet) override;

    void SetManager(LRtAudioMgr* manager) { m_manager = manager; }
    void SetPlayer(IRtAudioPlayer* player) { m_player = player; }
    const std::string* GetTakenUp() const { return m_takenUp.empty() ? nullptr : &m_takenUp; }

private:
    LRtAudioMgr* m_manager = nullptr;
    IRtAudioPlayer* m_player = nullptr;
    std::string m_takenUp;  // the id of the last stream taken up
};

class LRtAudioMgr : public IListener {
public:
    static constexpr int32_t kAudioEvent = 2030;
    // Audio modes: 0 follow the auto-connect option, 1 always, 2 never.
    enum Mode : int32_t { kFollowOption = 0, kAlways = 1, kNever = 2 };

    void Attach(qvsvr::IRta* transmitter, LRtaRx* receiver);
    void AudioConnect(const std::string& sessionId);
    void AudioDisconnect();
    bool IsAudioOffered();
    intptr_t OnMessage(int32_t message, int32_t code, intptr_t value) override;
    void Detach()
    {
        m_tx = nullptr;
        m_connected = m_subscribed = false;
    }

    std::vector<LRtStream>& GetStreams() { return m_streams; }
    bool IsConnected() const { return m_connected; }
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    void SetPlayerFactory(RtAudioPlayerFactory factory) { m_factory = std::move(factory); }
    // The maker every audio manager without one of its own uses (installed
    // from above: the case library's entry hands in the audio library's
    // player); none: the session's audio is not played.
    static void SetDefaultPlayerFactory(RtAudioPlayerFactory factory);
    IRtAudioPlayer* GetPlayer() const { return m_player; }

private:
    std::vector<LRtStream> m_streams;
    qvsvr::IRta* m_tx = nullptr;
    LRtaRx* m_rx = nullptr;
    IRtAudioPlayer* m_player = nullptr;
    RtAudioPlayerFactory m_factory;
    std::string m_connectedStream;
    bool m_connected = false;
    bool m_subscribed = false;
    int32_t m_mode = kFollowOption;
};

class LRtt1Rx : public qvsvr::IRtt1Rx {
public:
    int32_t GetKind() override { return qvsvr::kKindTranscript; }
    int32_t GetVersion() override { return qvsvr::kVersion256; }
    void OnStreamAnnounced(const std::string& id, const std::string& name) override;
    void OnStreamWithdrawn(const std::string& id) override;
    void OnStreamDescription(const std::string& name, const std::string& sessionId, uint32_t value1,
                             uint32_t linesPerPage, uint32_t value3) override;
    void OnPacket(const qvsvr::TranscriptPacket& packet) override;
    void SetManager(LRtTransMgr* manager) { m_manager = manager; }

private:
    LRtTransMgr* m_manager = nullptr;
};

class LRtTransMgr : public IListener {
public:
    static constexpr int32_t kTranscriptEvent = 2029;

    // Only a kind-4, version-256 transmitter; sets the transcript-service
    // mark.
    void Attach(qvsvr::IRtt1* transmitter, LRtt1Rx* receiver);
    void TransmitConnect(const std::string& sessionId);
    void TransmitDisconnect(const std::string& sessionId);
    intptr_t OnMessage(int32_t message, int32_t code, intptr_t value) override;
    // The interface went: its transmitter with it (the service mark stays).
    void Detach()
    {
        m_tx = nullptr;
        m_connected = m_subscribed = false;
    }

    std::vector<LRtStream>& GetStreams() { return m_streams; }
    bool IsConnected() const { return m_connected; }
    bool HasTranscriptService() const { return m_serviceMark; }
    void ClearTranscriptService() { m_serviceMark = false; }
    // The joined session's id, as the server road tells it.
    void SetJoinedSessionId(std::string id) { m_joined = std::move(id); }

private:
    std::vector<LRtStream> m_streams;
    std::string m_ownId;
    qvsvr::IRtt1* m_tx = nullptr;
    LRtt1Rx* m_rx = nullptr;
    bool m_connected = false;
    bool m_subscribed = false;
    bool m_serviceMark = false;
    std::string m_joined;
};

class LServerMgr;

class LServerCb : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override;
    void OnPoll() override;
    LServerMgr* m_owner = nullptr;
};

class LUapRx : public qvsvr::IUapRx {
public:
    int32_t GetKind() override { return qvsvr::kKindUserAccess; }
    int32_t GetVersion() override { return qvsvr::kVersion257; }
    void OnStatus(int32_t value) override;
    void OnChannelOffered(int32_t kind, int32_t version) override;
    void OnOwnUserLoggedOn(const std::string& userId, const std::string& name) override;
    void OnLogonRejected(int32_t reason) override;
    void OnDisconnectedByServer(const std::string& reason) override;
    void OnSessionList(int32_t marker) override;
    void OnSessionEntry(const qvsvr::SessionEntry& entry) override;
    void OnSessionJoined(const std::string& sessionId) override;
    void OnSessionRefused() override;

    LServerMgr* m_manager = nullptr;
    LRtmUserList* m_users = nullptr;
    RtSessionList* m_sessions = nullptr;

private:
    // Where each session of m_sessions sits by its id, and each of its
    // feeds by theirs, so that an entry finds its own in constant time.
    // Rebuilt when the list changed under it (cleared for a new list).
    struct FeedIndex {
        size_t indexed = 0;  // feeds of the session the map covers
        std::unordered_map<std::string, size_t> positions;
    };
    struct ListIndex {
        const RtSessionList* list = nullptr;
        size_t size = 0;
        const LRtSession* front = nullptr;
        const LRtSession* back = nullptr;
        std::unordered_map<std::string, size_t> sessions;
        std::vector<FeedIndex> feeds;
    };
    void SyncIndex();
    void NoteSessions();
    size_t FeedPosition(size_t session, const std::string& feedId);

    ListIndex m_index;
};

// The realtime monitor: another program's window that follows the server
// road. Such a monitor would come from a library loaded at run time, and
// nothing in this system provides one; the road reports to the proxy all
// the same, and a program may attach a monitor of its own. Only the
// operations the road uses are here.
class IRTMonitor {
public:
    // Services.
    static constexpr int32_t kTranscript = 0;
    static constexpr int32_t kMessaging = 1;
    static constexpr int32_t kAudio = 2;

    virtual ~IRTMonitor() = default;
    // The first operation; the proxy calls it with 0 when it lets go.
    virtual int32_t Release(int32_t code) = 0;
    // 2 connecting, 5 the user logged on.
    virtual int32_t ConnectStep(int32_t step) = 0;
    // A service's state, 0 to 4.
    virtual int32_t ServiceState(int32_t service, int32_t state) = 0;
    // The joined session's id; empty when none.
    virtual int32_t Session(const std::string& id) = 0;
    // A status text, as a text object and as plain text.
    virtual int32_t StatusString(const QVFC::LString& text) = 0;
    virtual int32_t StatusText(const char* text) = 0;
    // The internet feed's link: 4 data arriving, 3 not responding, 2 lost.
    virtual int32_t LinkState(int32_t state) = 0;
};

// Forwards to the attached monitor; without one every call does nothing
// and answers 0.
class RTMonProxy : public IRTMonitor {
public:
    RTMonProxy() = default;
    ~RTMonProxy() override { Attach(nullptr); }
    RTMonProxy(const RTMonProxy&) = delete;
    RTMonProxy& operator=(const RTMonProxy&) = delete;

    // The monitor before is released (its first operation with 0) and deleted.
    void Attach(std::unique_ptr<IRTMonitor> monitor);
    bool IsAttached() const { return m_monitor != nullptr; }

    int32_t Release(int32_t code) override { return m_monitor ? m_monitor->Release(code) : 0; }
    int32_t ConnectStep(int32_t step) override { return m_monitor ? m_monitor->ConnectStep(step) : 0; }
    int32_t ServiceState(int32_t service, int32_t state) override
    {
        return m_monitor ? m_monitor->ServiceState(service, state) : 0;
    }
    int32_t Session(const std::string& id) override { return m_monitor ? m_monitor->Session(id) : 0; }
    int32_t StatusString(const QVFC::LString& text) override { return m_monitor ? m_monitor->StatusString(text) : 0; }
    int32_t StatusText(const char* text) override { return m_monitor ? m_monitor->StatusText(text) : 0; }
    int32_t LinkState(int32_t state) override { return m_monitor ? m_monitor->LinkState(state) : 0; }
    // A status text in both forms (and the debug log).
    void Status(const std::string& text);

private:
    std::unique_ptr<IRTMonitor> m_monitor;
};

// Exported with the controller: a host's main window hands it 2026 and 2028.
class DOSSEL_EXPORT LServerMgr : public IListener {
public:
    enum State : int32_t {
        ecDisconnected = 0,
        ecConnectPending = 1,
        ecConnectCancelled = 2,
        ecConnected = 3,
        ecReconnecting = 4,
        ecRtmLogon = 5,
        ecUapLogon = 6,
    };
    static constexpr int32_t kServerEvent = 2026;
    static constexpr int32_t kUserAccessEvent = 2027;
    static constexpr int32_t kMessagingEvent = 2028;
    static constexpr int32_t kPollAnswer = 2032;
    static constexpr uint32_t kReconnectPeriodMs = 5000;

    LServerMgr();
    ~LServerMgr() override;

    bool Connect(bool simulation);
    void Disconnect(bool final);
    intptr_t OnMessage(int32_t message, int32_t code, intptr_t value) override;
    virtual void OnSvrPoll();

    void OnSvrEvent(int32_t code);
    void OnSvrConnect(int32_t status);
    void OnSvrReconnect();
    bool ReconnectPrompt(const std::string& text, bool offerReconnect);
    void StartInternetFeed();
    void Logon();

    // Runs work on the user-interface thread (the controller's runner, else
    // the queue).
    void Post(std::function<void()> work);
    // Runs the queued work (and the interface's queued receiver calls);
    // answers how many ran.
    int ProcessPosted();

    static const char* StateName(int32_t state);
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    RtServerProfile& GetProfile() { return m_profile; }
    LRtSession* GetJoinedSession() const { return m_joined; }
    bool IsReconnectTimerRunning() const { return m_timerRunning; }
    // The connection-lost dialog: up (and shown) from server event 2 until
    // event 3 or 4.
    bool IsReconnectProgressShown() const { return m_reconnectShown; }
    IRtProgressDialog* GetReconnectProgress() const { return m_reconnect.get(); }
    // Where "settings.ini" and the "Demo" folder are looked for (the
    // program's folder unless set).
    void SetProgramFolder(std::string folder) { m_programFolder = std::move(folder); }
    std::string GetProgramFolder() const;
    qvsvr::IQvServerInt* GetServerInterface() const { return m_server.get(); }
    LRtm2Rx& GetMessagingReceiver() { return m_rtmRx; }
    RTMonProxy& GetMonitor() { return m_monitor; }

    // The user-access handlers.
    void OnUapEvent(int32_t code, intptr_t value);
    void OnChannelOffered(int32_t kind, int32_t version);
    void OnLogonRejected(int32_t code);
    void OnSessionList(int32_t marker);
    void OnJoinSession(const std::string& sessionId);
    void OnSessionRefused();

private:
    class ReconnectTimer : public QVFC::LTimer {
    public:
        explicit ReconnectTimer(LServerMgr& owner) : m_owner(owner) {}
        void OnTimer() override;

    private:
        LServerMgr& m_owner;
    };

    void StartReconnectTimer();
    void StopReconnectTimer();
    void ReadProxySettings(const std::string& path);
    void EndSessionQuietly();
    void CloseReconnectProgress();

    int32_t m_state = ecDisconnected;
    std::unique_ptr<qvsvr::IQvServerInt> m_server;
    LServerCb m_callback;
    qvsvr::IUap* m_uapTx = nullptr;
    LUapRx m_uapRx;
    bool m_logonFlag = false;
    bool m_simulation = false;
    LRtSession* m_joined = nullptr;
    std::string m_sessionId;
    bool m_timerRunning = false;
    // Read by the interface's poll on its own thread.
    std::atomic<bool> m_reconnectShown{false};
    std::atomic<bool> m_reconnectCancelled{false};
    std::unique_ptr<IRtProgressDialog> m_reconnect;
    ReconnectTimer m_timer{*this};
    // Work posted to the user-interface thread runs only while this lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    LRtt1Rx m_rttRx;
    LRtaRx m_rtaRx;
    LRtm2Rx m_rtmRx;
    RtServerProfile m_profile;
    RTMonProxy m_monitor;
    std::string m_programFolder;
    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
};
