/*
 * Runs a realtime session against the server, from connecting through logon and session choice to
 * the transcript and audio channels. LServerMgr holds the connection state machine: events from
 * the server interface are posted to it, while the channel receivers turn notices into OnMessage
 * codes for their managers. After a logon the session list is filled entry by entry, one session
 * is joined, and each offered service is connected for it. The joined session is a raw pointer
 * into that list, so it is dropped whenever the list is cleared. Teardown uses the transmitters
 * first and drops them once the interface that owns them is gone.
 */
#include "caselib/realtime/rtserver.h"

#include "base/sdlogger.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessmgr.h"
#include "foundation/linifile.h"
#include "util/process.h"

#include <sys/stat.h>

using Icon = IRealtimeUserInterface::Icon;

namespace {

CQVRealTimeUICtlr* Ctlr() { return CQVRealTimeUICtlr::GetInstance(); }

// The server road's monitor; none before the road exists.
RTMonProxy* Monitor()
{
    LServerMgr* road = Ctlr()->FindServerMgr();
    return road ? &road->GetMonitor() : nullptr;
}

void MonitorService(int32_t service, int32_t state)
{
    if (RTMonProxy* monitor = Monitor())
        (void)monitor->ServiceState(service, state);  // the monitor only follows the road
}

// RTMonProxy::Status writes the text to the log as well, so it is logged once whether or not a
// monitor can be reached.
void MonitorStatus(const std::string& text)
{
    if (RTMonProxy* monitor = Monitor())
        monitor->Status(text);
    else
        SDLogPPDebugF("%s", text.c_str());
}

// True for a regular file only. An empty path, a directory or a failing stat all count as not
// existing.
bool ServerPathExists(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Null without a feed connection or without a current feed, so callers test the result before they
// use it.
CTranscriptFileQVRT* CurrentFeedFile()
{
    IRtCatConnection* cat = Ctlr()->GetCatMgr();
    return cat && cat->HasCurrentFeed() ? cat->GetCurrentTranscript() : nullptr;
}

}  // namespace

// The code must match exactly, case included. The callers ask for "RT", "IM" and "AU".
bool LRtFeed::Offers(const std::string& code) const
{
    for (const LRtService& s : services)
        if (s.code == code)
            return true;
    return false;
}

// One feed with the service is enough. A session without feeds offers nothing.
bool LRtSession::Offers(const std::string& code) const
{
    for (const LRtFeed& f : feeds)
        if (f.Offers(code))
            return true;
    return false;
}

// ---- the transcript channel -------------------------------------------------

void LRtt1Rx::OnStreamAnnounced(const std::string& id, const std::string& name)
{
    if (!m_manager)
        return;
    // The event carries the address of id as an integer. It is valid only during this call, so
    // OnMessage must finish with it before returning and must not keep it.
    m_manager->GetStreams().push_back({id, name});
    // handled inside; the answer is unread
    (void)m_manager->OnMessage(LRtTransMgr::kTranscriptEvent, 2, reinterpret_cast<intptr_t>(&id));
}

void LRtt1Rx::OnStreamWithdrawn(const std::string& id)
{
    if (!m_manager)
        return;
    auto& streams = m_manager->GetStreams();
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        // Erasing invalidates the iterator, so the loop ends at once. If an id was announced
        // twice, one entry stays. The event below is sent even when the id was not listed.
        if (it->id == id) {
            streams.erase(it);
            break;
        }
    }
    // handled inside; the answer is unread
    (void)m_manager->OnMessage(LRtTransMgr::kTranscriptEvent, 3, reinterpret_cast<intptr_t>(&id));
}

// Of the description only the lines per page are used. Its arrival is also what marks the
// transcript as connected, through code 0, and that happens only while a current feed file exists.
void LRtt1Rx::OnStreamDescription(const std::string&, const std::string&, uint32_t, uint32_t linesPerPage, uint32_t)
{
    if (CTranscriptFileQVRT* file = CurrentFeedFile()) {
        file->SetLinesPerPage(static_cast<int32_t>(linesPerPage));
        if (m_manager)
            (void)m_manager->OnMessage(LRtTransMgr::kTranscriptEvent, 0, 0);  // handled inside; the answer is unread
    }
}

// Packets are passed on only while the current feed is the internet feed. Those that arrive under
// another feed, or under none, are dropped.
void LRtt1Rx::OnPacket(const qvsvr::TranscriptPacket& packet)
{
    IRtCatConnection* cat = Ctlr()->GetCatMgr();
    if (cat && cat->HasCurrentFeed() && cat->GetCurrentFeedId() == kRtInternetFeed)
        cat->ProcessInput(packet);
}

void LRtTransMgr::Attach(qvsvr::IRtt1* transmitter, LRtt1Rx* receiver)
{
    // A null transmitter is what a failed cast in LServerMgr::OnChannelOffered yields. It, or a
    // wrong kind or version, leaves the present attachment unchanged.
    if (!transmitter || transmitter->GetKind() != qvsvr::kKindTranscript ||
        transmitter->GetVersion() != qvsvr::kVersion256)
        return;
    m_tx = transmitter;
    m_rx = receiver;
    if (receiver)
        receiver->SetManager(this);
    m_serviceMark = true;
}

void LRtTransMgr::TransmitConnect(const std::string& sessionId)
{
    if (!m_tx)
        return;
    // The status text takes at most the first 50 characters of the identifier. Subscribe below
    // gets the full one.
    MonitorStatus("Transcript connect " + sessionId.substr(0, 50));
    CTranscriptFileQVRT* file = CurrentFeedFile();
    // One subscription at a time: a second before the first one's stream
    // flows would have the server send the same lines twice.
    if (!m_connected && !m_subscribed && file) {
        // The mark is set before the call, so a second TransmitConnect made from within Subscribe
        // is turned away. The file's present line count goes with the request: a file holding 1200
        // lines subscribes with 1200.
        m_subscribed = true;
        m_tx->Subscribe(sessionId, m_ownId, static_cast<uint32_t>(file->GetLineCount()));
    }
}

// Unsubscribes whether or not the stream has begun to flow. Both flags must be cleared, since
// either one left set would make the next TransmitConnect do nothing.
void LRtTransMgr::TransmitDisconnect(const std::string& sessionId)
{
    if (!m_tx)
        return;
    MonitorService(IRTMonitor::kTranscript, 3);
    MonitorStatus("Transcript disconnect " + sessionId);
    m_tx->Unsubscribe(sessionId);
    m_connected = false;
    m_subscribed = false;
}

// Code 0 means the stream's description came, 2 that a stream was announced and 3 that one was
// withdrawn. Other codes are ignored. For 2 and 3 value is the address of the stream's identifier;
// for 0 it is unused.
intptr_t LRtTransMgr::OnMessage(int32_t, int32_t code, intptr_t value)
{
    const auto* id = reinterpret_cast<const std::string*>(value);
    switch (code) {
    case 0:
        m_connected = true;
        break;
    case 2:
        // Subscribes only to the stream of the joined session; an empty m_joined means none is
        // joined. A repeated announcement while a subscription stands changes nothing but the
        // monitor, because TransmitConnect checks the flags.
        if (id && !m_joined.empty() && *id == m_joined) {
            MonitorService(IRTMonitor::kTranscript, 3);
            TransmitConnect(*id);
        }
        break;
    case 3:
        if (id && !m_joined.empty() && *id == m_joined) {
            MonitorService(IRTMonitor::kTranscript, 2);
            // Clearing both flags lets the stream be subscribed again when it is next announced:
            // code 3 followed by code 2 for the same id leads to a new Subscribe.
            m_connected = false;
            m_subscribed = false;
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---- the audio channel --------------------------------------------------------

namespace {

// The result points into the session list and may be null. It must not be kept across events,
// because a new list or a disconnect destroys the sessions.
const LRtSession* JoinedSession() { return Ctlr()->GetServerMgr()->GetJoinedSession(); }

}  // namespace

void LRtaRx::OnAudioAnnounced(const std::string& id, const std::string& name)
{
    if (!m_manager)
        return;
    m_manager->GetStreams().push_back({id, name});
    std::string text = "Audio connect notify " + id;
    const LRtSession* joined = JoinedSession();
    if (joined && joined->id == id) {
        text += " [current session]";
        MonitorService(IRTMonitor::kAudio, 3);
        // m_takenUp names a listed stream whose audio has started and not ended. Announcing that
        // stream again therefore means playback was interrupted and is to be resumed.
        const bool again = m_takenUp == id;
        const int32_t mode = m_manager->GetMode();
        const bool autoConnect = Ctlr()->GetServerMgr()->GetProfile().audioAutoConnect;
        // Three ways lead to a connection: the stream was playing before, the mode is kAlways, or
        // the profile asks for auto-connect and the mode is not kNever. AudioConnect tests kNever
        // again, so that mode gets no subscription on the first way either.
        if (again || mode == LRtAudioMgr::kAlways || (autoConnect && mode != LRtAudioMgr::kNever)) {
            text += again ? " - re-connecting..." : " - auto-connecting...";
            // AudioConnect returns at once while a stream is connected, so the old connection is
            // ended first. When none is connected this does nothing, and a subscription still
            // waiting to start is left standing.
            m_manager->AudioDisconnect();
            m_manager->AudioConnect(id);
        }
    }
    MonitorStatus(text);
}

// Only the joined session's stream causes a disconnect; another stream just leaves the list.
// m_takenUp is not touched here, so a later announcement of the same stream can be recognised as a
// reconnection.
void LRtaRx::OnAudioWithdrawn(const std::string& id)
{
    if (!m_manager)
        return;
    std::string text = "Audio disconnect notify " + id;
    const LRtSession* joined = JoinedSession();
    if (joined && joined->id == id) {
        text += " [current session] - disconnecting...";
        m_manager->AudioDisconnect();
        MonitorService(IRTMonitor::kAudio, 2);
    }
    auto& streams = m_manager->GetStreams();
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        if (it->id == id) {
            streams.erase(it);
            break;
        }
    }
    MonitorStatus(text);
}

void LRtaRx::OnAudioStarted(const std::string& id)
{
    if (!m_manager)
        return;
    MonitorService(IRTMonitor::kAudio, 4);
    // Cleared first, then set only if the stream is in the announced list. For an unlisted stream
    // it stays empty, and OnAudioPacket then drops the packets although the manager is marked
    // connected.
    m_takenUp.clear();
    for (const LRtStream& s : m_manager->GetStreams())
        if (s.id == id)
            m_takenUp = id;
    if (m_player)
        (void)m_player->Start();  // a player that fails stays silent; the transcript goes on
    (void)m_manager->OnMessage(LRtAudioMgr::kAudioEvent, 0, 0);  // handled inside; the answer is unread
}

// Code 1 changes no flag in LRtAudioMgr::OnMessage, so a paused stream still counts as connected
// and m_takenUp is kept.
void LRtaRx::OnAudioPaused(const std::string&)
{
    if (!m_manager)
        return;
    MonitorService(IRTMonitor::kAudio, 2);
    (void)m_manager->OnMessage(LRtAudioMgr::kAudioEvent, 1, 0);  // handled inside; the answer is unread
}

void LRtaRx::OnAudioEnded(const std::string&)
{
    if (m_manager)
        (void)m_manager->OnMessage(LRtAudioMgr::kAudioEvent, 7, 0);  // handled inside; the answer is unread
    // Runs even without a manager. From here on packets are dropped, and a new announcement of the
    // stream is no longer taken for a reconnection.
    m_takenUp.clear();
}

void LRtaRx::OnAudioPacket(const qvsvr::AudioPacket& packet)
{
    // A packet reaches the player only between OnAudioStarted for a listed stream and
    // OnAudioEnded, and only once AudioConnect has handed over a player.
    if (!m_takenUp.empty() && m_player)
        m_player->PutPacket(static_cast<int>(packet.sequence), static_cast<int>(packet.payload.size()),
                            packet.payload.data());
}

void LRtAudioMgr::Attach(qvsvr::IRta* transmitter, LRtaRx* receiver)
{
    // As for the transcript, a null or unsuitable transmitter leaves the manager as it was.
    if (!transmitter || transmitter->GetKind() != qvsvr::kKindAudio || transmitter->GetVersion() != qvsvr::kVersion256)
        return;
    m_tx = transmitter;
    m_rx = receiver;
    if (receiver)
        receiver->SetManager(this);
}

namespace {
// The factory is a function-local static, so it is built on first use and does not depend on the
// order in which other files' globals are initialised.
RtAudioPlayerFactory& DefaultPlayerFactory()
{
    static RtAudioPlayerFactory factory;
    return factory;
}
}  // namespace

// Takes effect for managers that have not made their player yet. AudioConnect makes a player once
// and keeps it, so a later change does not replace it.
void LRtAudioMgr::SetDefaultPlayerFactory(RtAudioPlayerFactory factory) { DefaultPlayerFactory() = std::move(factory); }

void LRtAudioMgr::AudioConnect(const std::string& sessionId)
{
    MonitorStatus("Audio connect " + sessionId);
    if (m_mode == kNever || m_connected || !m_tx)
        return;
    // The manager's own factory goes before the default one. If both are empty the stream is still
    // subscribed, but with no player its packets are dropped.
    const RtAudioPlayerFactory& factory = m_factory ? m_factory : DefaultPlayerFactory();
    if (!m_player && factory) {
        m_player = factory(1, 0xFFFFFFFFu);
        if (m_rx) {
            m_rx->SetPlayer(m_player);
            m_rx->SetManager(this);
        }
    }
    // A subscription to the same stream that has not started yet stands:
    // a second one would have the server send its packets twice.
    if (m_subscribed && m_connectedStream == sessionId)
        return;
    // m_connected stays false here; the started event sets it through code 0. Until then
    // m_subscribed with m_connectedStream is what stops a second request for the same stream.
    m_tx->Subscribe(sessionId);
    m_connectedStream = sessionId;
    m_subscribed = true;
}

// Acts only on a stream that has started. A subscription still waiting passes through unchanged,
// m_subscribed included, which lets AudioConnect recognise it.
void LRtAudioMgr::AudioDisconnect()
{
    if (!m_connected)
        return;
    MonitorService(IRTMonitor::kAudio, 3);
    MonitorStatus("Audio disconnect " + m_connectedStream);
    if (m_tx)
        m_tx->Unsubscribe(m_connectedStream);
    m_connected = false;
    m_subscribed = false;
}

// Two things must hold: the server has announced a stream with the joined session's identifier,
// and one of that session's feeds lists "AU". Either may come first, so the answer can change
// while a session is joined.
bool LRtAudioMgr::IsAudioOffered()
{
    const LRtSession* joined = JoinedSession();
    if (!joined)
        return false;
    bool listed = false;
    for (const LRtStream& s : m_streams)
        listed = listed || s.id == joined->id;
    return listed && joined->Offers("AU");
}

// Code 0 marks the stream connected and 7 clears both flags; both answer 0. Another code, such as
// 1 for a pause, changes nothing and is returned as it came.
intptr_t LRtAudioMgr::OnMessage(int32_t, int32_t code, intptr_t)
{
    if (code == 0)
        m_connected = true;
    else if (code == 7)
        m_connected = m_subscribed = false;
    else
        return code;
    return 0;
}

// ---- callbacks ----------------------------------------------------------------

void LServerCb::OnConnect(int32_t code)
{
    SDLOG_DEBUG("LServerCb::OnConnect");
    // The event is posted rather than handled here because handling it can reach Disconnect, which
    // destroys the server interface. Done directly, that could happen in the middle of the
    // interface's own call.
    if (LServerMgr* owner = m_owner) {
        // handled inside; the answer is unread
        owner->Post([owner, code] { (void)owner->OnMessage(LServerMgr::kServerEvent, code, 0); });
    }
}

void LServerCb::OnPoll()
{
    if (m_owner)
        m_owner->OnSvrPoll();
}

void LUapRx::OnStatus(int32_t value)
{
    if (m_manager)
        (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 0, value);  // handled inside; the answer is unread
}

// Kind and version travel in one integer, the version in the upper 16 bits and the kind in the
// lower 16. Version 257 with kind 5 becomes 0x01010005, and OnUapEvent splits it into 257 and 5
// again. Both must fit in 16 bits.
void LUapRx::OnChannelOffered(int32_t kind, int32_t version)
{
    if (m_manager)
        (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 1,  // handled inside; the answer is unread
                                   static_cast<intptr_t>((static_cast<uint32_t>(version) << 16) |
                                                         (static_cast<uint32_t>(kind) & 0xFFFF)));
}

void LUapRx::OnOwnUserLoggedOn(const std::string& userId, const std::string& name)
{
    if (!m_manager)
        return;
    // Keeps the own user at the front of the list. A known user is moved rather than made anew,
    // since addressees of messages point at the existing record; its name stays as it was. Without
    // a user list the logon event still goes out.
    if (m_users) {
        const QVFC::LIdent id = IdentOf(userId);
        LRtmUser* user = FindUser(*m_users, id);
        if (!user) {
            user = new LRtmUser(id, name);
            m_users->insert(m_users->begin(), user);
        } else if (m_users->front() != user) {
            RemoveUser(*m_users, user);
            m_users->insert(m_users->begin(), user);
        }
        user->m_flags |= kRtmUserOwn | kRtmUserPresent;
        user->m_colour = m_manager->GetProfile().msgPadColour;
    }
    (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 2, 0);  // handled inside; the answer is unread
}

void LUapRx::OnLogonRejected(int32_t reason)
{
    if (m_manager)
        (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 3, reason);  // handled inside; the answer is unread
}

// Code 4 has no case in OnUapEvent and so has no effect. Code 5 carries the address of the reason,
// valid during this call, and tears the connection down without offering to reconnect.
void LUapRx::OnDisconnectedByServer(const std::string& reason)
{
    if (!m_manager)
        return;
    (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 4, 0);  // handled inside; the answer is unread
    // handled inside; the answer is unread
    (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 5, reinterpret_cast<intptr_t>(&reason));
}

void LUapRx::OnSessionList(int32_t marker)
{
    if (m_manager)
        (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 6, marker);  // handled inside; the answer is unread
}

// Records what SyncIndex compares later. It must run after each change made here to the session
// list, or the next SyncIndex takes that change for a foreign one and rebuilds the index.
// m_sessions must not be null.
void LUapRx::NoteSessions()
{
    m_index.list = m_sessions;
    m_index.size = m_sessions->size();
    m_index.front = m_sessions->empty() ? nullptr : m_sessions->front().get();
    m_index.back = m_sessions->empty() ? nullptr : m_sessions->back().get();
}

// The list is also changed elsewhere, for example cleared by LServerMgr. Its address, its size and
// its first and last element are compared as a cheap sign of that. A change that keeps all four is
// not seen here, which is why OnSessionEntry also checks the id it finds.
void LUapRx::SyncIndex()
{
    const bool same = m_index.list == m_sessions && m_index.size == m_sessions->size() &&
                      m_index.front == (m_sessions->empty() ? nullptr : m_sessions->front().get()) &&
                      m_index.back == (m_sessions->empty() ? nullptr : m_sessions->back().get());
    if (same)
        return;
    m_index.sessions.clear();
    // One empty feed index per session, in the same order as the list. FeedPosition fills each one
    // when it is needed.
    m_index.feeds.assign(m_sessions->size(), FeedIndex{});
    // The last of equal ids wins, as a scan through the whole list finds it.
    for (size_t i = 0; i < m_sessions->size(); ++i)
        m_index.sessions[(*m_sessions)[i]->id] = i;
    NoteSessions();
}

// Returns the feed's position, or the number of feeds when it is not there. With feeds F1 and F2,
// asking for F2 gives 1 and asking for F9 gives 2, which the caller reads as "append". SyncIndex
// must have run, since the session number also selects the feed index.
size_t LUapRx::FeedPosition(size_t session, const std::string& feedId)
{
    std::vector<LRtFeed>& feeds = (*m_sessions)[session]->feeds;
    FeedIndex& index = m_index.feeds[session];
    auto rebuild = [&] {
        index.positions.clear();
        // The last of equal ids wins, as a scan through the feeds finds it.
        for (size_t i = 0; i < feeds.size(); ++i)
            index.positions[feeds[i].id] = i;
        index.indexed = feeds.size();
    };
    if (index.indexed != feeds.size())
        rebuild();
    auto found = index.positions.find(feedId);
    // A stored position is trusted only if it lies in range and still carries the id. The range is
    // tested first so that the element is not read past the end. Otherwise the index is rebuilt
    // and asked once more.
    if (found != index.positions.end() && (found->second >= feeds.size() || feeds[found->second].id != feedId)) {
        rebuild();
        found = index.positions.find(feedId);
    }
    return found != index.positions.end() ? found->second : feeds.size();
}

// Each entry describes one service together with its session and feed, and the rows are merged
// into a tree. The rows S1/F1/RT, S1/F1/AU and S1/F2/IM give one session with two feeds, the first
// holding two services. Services are appended without a check for repeats.
void LUapRx::OnSessionEntry(const qvsvr::SessionEntry& entry)
{
    if (!m_sessions)
        return;
    SyncIndex();
    size_t position = m_sessions->size();
    auto found = m_index.sessions.find(entry.sessionId);
    if (found != m_index.sessions.end() &&
        (found->second >= m_sessions->size() || (*m_sessions)[found->second]->id != entry.sessionId)) {
        // No list matches a null address, so SyncIndex cannot take the early way out and builds
        // the index again.
        m_index.list = nullptr;  // changed under the index: build it again
        SyncIndex();
        found = m_index.sessions.find(entry.sessionId);
    }
    if (found != m_index.sessions.end())
        position = found->second;
    // Position still equal to the size means the id was not found. The new session is entered in
    // the index by hand, which spares a full rebuild per entry, and the feed indexes grow along
    // with the list because both are addressed by the same position.
    if (position == m_sessions->size()) {
        m_sessions->push_back(std::make_unique<LRtSession>());
        LRtSession* added = m_sessions->back().get();
        added->id = entry.sessionId;
        added->name = entry.sessionName;
        m_index.sessions[entry.sessionId] = position;
        m_index.feeds.emplace_back();
        NoteSessions();
    }
    LRtSession* session = (*m_sessions)[position].get();
    const size_t feedAt = FeedPosition(position, entry.feedId);
    if (feedAt == session->feeds.size()) {
        session->feeds.push_back({entry.feedId, entry.feedName, {}});
        FeedIndex& index = m_index.feeds[position];
        index.positions[entry.feedId] = feedAt;
        index.indexed = session->feeds.size();
    }
    // Taken after the possible push_back, which may move the feeds in memory and would leave an
    // earlier pointer dangling.
    LRtFeed* feed = &session->feeds[feedAt];
    feed->services.push_back({entry.serviceCode, entry.serviceName, entry.value1, entry.value2});
}

void LUapRx::OnSessionJoined(const std::string& sessionId)
{
    if (!m_manager)
        return;
    // handled inside; the answer is unread
    (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 7, reinterpret_cast<intptr_t>(&sessionId));
}

void LUapRx::OnSessionRefused()
{
    if (m_manager)
        (void)m_manager->OnMessage(LServerMgr::kUserAccessEvent, 8, 0);  // handled inside; the answer is unread
}

// ---- the monitor ------------------------------------------------------------------

void RTMonProxy::Attach(std::unique_ptr<IRTMonitor> monitor)
{
    // The old monitor is told to release before the assignment below destroys it.
    if (m_monitor)
        (void)m_monitor->Release(0);  // the monitor only follows the road
    m_monitor = std::move(monitor);
}

void RTMonProxy::Status(const std::string& text)
{
    // The text goes in as an argument and not as the format, so a percent sign in a session or
    // host name is printed as it is.
    SDLogPPDebugF("%s", text.c_str());
    (void)StatusString(QVFC::LString(text.c_str()));  // the monitor only follows the road
    (void)StatusText(text.c_str());  // the monitor only follows the road
}

// ---- the server road ----------------------------------------------------------

LServerMgr::LServerMgr() = default;

// The timer is stopped first so that no further tick posts work. The interface is then closed and
// destroyed while the callback and the receivers, which are members here, still exist.
LServerMgr::~LServerMgr()
{
    StopReconnectTimer();
    if (m_server)
        m_server->Disconnect(true);
    m_server.reset();
}

const char* LServerMgr::StateName(int32_t state)
{
    switch (state) {
    case ecDisconnected: return "ecDisconnected";
    case ecConnectPending: return "ecConnectPending";
    case ecConnectCancelled: return "ecConnectCancelled";
    case ecConnected: return "ecConnected";
    case ecReconnecting: return "ecReconnecting";
    case ecRtmLogon: return "ecRtmLogon";
    case ecUapLogon: return "ecUapLogon";
    default: return "[unknown]";
    }
}

std::string LServerMgr::GetProgramFolder() const
{
    // The leading colons reach the free function of the same name; without them the method would
    // call itself. A folder set in m_programFolder takes precedence.
    return m_programFolder.empty() ? ::GetProgramFolder() : m_programFolder;
}

// Hands work to the thread that drives the session. With a user interface runner installed the
// work goes there; otherwise it waits in m_posted until ProcessPosted is called. Callers may be on
// another thread, hence the lock around the queue.
void LServerMgr::Post(std::function<void()> work)
{
    const CQVRealTimeUICtlr::UiRunner& runner = Ctlr()->GetUiRunner();
    if (runner) {
        // The runner may call after the road is gone. The weak pointer then no longer locks and
        // the work, which usually holds a raw pointer to the road, is skipped.
        std::weak_ptr<int> alive = m_alive;
        runner([alive, work = std::move(work)] {
            if (alive.lock())
                work();
        });
        return;
    }
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_posted.push_back(std::move(work));
}

// Runs queued work and server deliveries until neither has anything left, and returns how many
// were run. Two queued items, then a delivery of three that posts one more item, make 2 + 3 + 1 =
// 6.
int LServerMgr::ProcessPosted()
{
    int ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_postMutex);
            if (!m_posted.empty()) {
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
        }
        if (work) {
            // Run outside the lock: the work may call Post, which takes the same mutex and would
            // otherwise block for good.
            work();
            ++ran;
            continue;
        }
        // Asked only when the queue is empty. m_server is tested on each turn because the work
        // just run may have disconnected and destroyed it.
        const int delivered = m_server ? m_server->DeliverPending() : 0;
        if (delivered == 0)
            return ran;
        ran += delivered;
    }
}

void LServerMgr::ReconnectTimer::OnTimer()
{
    LServerMgr* owner = &m_owner;
    owner->Post([owner] {
        // The timer may have been stopped between the tick and this moment; a tick that was
        // already posted must then not start a connection.
        if (!owner->m_timerRunning)
            return;
        // Connect goes ahead only from the disconnected or the reconnecting state. This one also
        // makes it skip the profile's configuration file and lets OnSvrConnect go without the
        // logon prompt.
        owner->m_state = ecReconnecting;
        (void)owner->Connect(false);  // a failed reconnect disconnects the road itself
    });
}

void LServerMgr::StartReconnectTimer()
{
    if (m_timerRunning)
        return;
    // A timer that could not be started leaves the flag false, so the next call tries again.
    m_timerRunning = m_timer.StartPeriodic(kReconnectPeriodMs) != 0;
}

void LServerMgr::StopReconnectTimer()
{
    if (!m_timerRunning)
        return;
    // Cleared before the timer stops, so that a tick already posted finds it false and does
    // nothing.
    m_timerRunning = false;
    m_timer.Stop();
}

// Can run twice in one Connect, and the later file's host and port replace the earlier ones. A
// failure is logged and not passed on; values assigned before it stay.
void LServerMgr::ReadProxySettings(const std::string& path)
{
    try {
        QVFC::LIniFile ini(path.c_str(), false);
        m_profile.address.proxyHost = ini.GetString("ProxyAddress", "Host", "").c_str();
        const int32_t port = ini.GetInt("ProxyAddress", "Port", 0);
        // A port outside 0 to 65535 becomes 0. The bare cast would instead wrap it into a
        // plausible wrong port: 70000 would turn into 4464.
        m_profile.address.proxyPort = static_cast<uint16_t>(port < 0 || port > 65535 ? 0 : port);
        // Headers are replaced as a set, and only if the file has the section. Otherwise those
        // already in the profile remain.
        if (QVFC::LIniSection* headers = ini.FindSection("HTTPHeaders")) {
            m_profile.address.headers.clear();
            for (const auto& [name, value] : headers->GetEntries())
                m_profile.address.headers.emplace_back(name.c_str(), value.c_str());
        }
    } catch (const std::exception& e) {
        SDLOG_ERROR(std::string("The proxy settings could not be read: ") + e.what());
    }
}

bool LServerMgr::Connect(bool simulation)
{
    SDLOG_DEBUG("bool __thiscall LServerMgr::Connect(bool)");
    m_simulation = simulation;
    // A cancelled attempt counts as disconnected here, so the user can connect again.
    if (m_state == ecConnectCancelled)
        m_state = ecDisconnected;
    // A connection is already up or under way. That is reported as success and nothing is started.
    if (m_state != ecDisconnected && m_state != ecReconnecting)
        return true;
    IRtCatConnection* cat = Ctlr()->GetCatMgr();
    if (!cat || !cat->Init()) {
        SDLOG_DEBUG("Cat Mgr is NOT OPEN");
        Disconnect(true);
        return false;
    }
    SDLOG_DEBUG("Cat Mgr IS OPEN");
    (void)cat->GetServerProfile(m_profile);  // false: the connection keeps none, and the road keeps what it had
    // Disconnect destroys the interface, so a new attempt after it makes a new one. One that still
    // exists is used again.
    if (!m_server) {
        m_server = qvsvr::GetQvServerInt(true);
        if (const CQVRealTimeUICtlr::UiRunner& runner = Ctlr()->GetUiRunner())
            m_server->SetDispatcher(runner);
    }
    (void)m_monitor.ConnectStep(2);  // the monitor only follows the road

    if (m_profile.address.useProxy && m_profile.useConfigFile && m_state != ecReconnecting &&
        ServerPathExists(m_profile.configFile))
        ReadProxySettings(m_profile.configFile);
    // A settings.ini in the program folder forces the proxy for this attempt even if the profile
    // has it switched off. The flag is remembered here and put back after the connect call, so the
    // profile keeps its own choice.
    const bool usedProxy = m_profile.address.useProxy;
    const std::string settings = GetProgramFolder() + "/settings.ini";
    if (ServerPathExists(settings)) {
        ReadProxySettings(settings);
        m_profile.address.useProxy = true;
    }
    m_monitor.Status("Connecting to " +
                     (m_profile.address.host.empty()
                          ? std::string("simulation")
                          : m_profile.address.host + ":" + std::to_string(m_profile.address.port)) +
                     "...");
    // Must be set before connecting, because LServerCb ignores events while it has no owner.
    m_callback.m_owner = this;
    if (simulation)
        m_server->SimConnect(&m_callback, GetProgramFolder() + "/Demo");
    else
        m_server->Connect(m_profile.address, &m_callback);
    m_profile.address.useProxy = usedProxy;
    // A reconnection keeps its own state, which OnSvrEvent and OnSvrConnect later use to tell it
    // from a first attempt.
    if (m_state == ecDisconnected)
        m_state = ecConnectPending;
    return true;
}

void LServerMgr::Disconnect(bool final)
{
    SDLOG_DEBUG("void __thiscall LServerMgr::Disconnect(bool)");
    StopReconnectTimer();
    (void)m_monitor.Session({});  // the monitor only follows the road
    if (!m_server || m_state == ecDisconnected)
        return;
    // An attempt still under way is only marked here. OnSvrConnect finishes it when the answer
    // comes, or the cancel event does, by setting the state to connected and calling this method
    // again.
    if (m_state == ecConnectPending) {
        m_state = ecConnectCancelled;
        return;
    }
    CQVRealTimeUICtlr* ctlr = Ctlr();
    if (IRealtimeConnectPrompts* prompts = ctlr->GetConnectPrompts())
        prompts->CloseSessionPrompt();
    LRtTransMgr* trans = ctlr->GetTransMgr();
    // Leaving and unsubscribing need the session's id and the live transmitters, so they come
    // before the list is cleared and the interface destroyed. m_joined points into that list and
    // is nulled before the clearing.
    if (m_joined) {
        if (m_uapTx)
            m_uapTx->Leave(m_joined->id);
        trans->TransmitDisconnect(m_joined->id);
        trans->GetStreams().clear();
        trans->SetJoinedSessionId({});
        m_joined = nullptr;
        ctlr->GetSessionList()->clear();
    }
    ctlr->GetMsgMgr()->MessagingDisconnect();
    ctlr->GetAudioMgr()->AudioDisconnect();
    ctlr->GetAudioMgr()->GetStreams().clear();
    if (m_uapTx) {
        SDLOG_DEBUG("Calling LUapMsgTx::Logoff()");
        m_uapTx->Logoff();
    } else {
        SDLOG_DEBUG("NOT Calling LUapMsgTx::Logoff()");
    }
    m_server->Disconnect(true);
    m_server.reset();
    // The user access transmitter was obtained from the interface just destroyed, so the pointer
    // must not outlive it.
    m_uapTx = nullptr;
    // The channels' transmitters belonged to the interface.
    trans->Detach();
    ctlr->GetAudioMgr()->Detach();
    ctlr->GetMsgMgr()->Detach();
    // When reconnecting with final false, the session id and the transcript service mark are kept,
    // and OnSessionList can rejoin the same session without asking. In the other cases both are
    // cleared.
    if (!(m_state == ecReconnecting && !final)) {
        (void)m_monitor.Session({});  // the monitor only follows the road
        trans->ClearTranscriptService();
        m_sessionId.clear();
    }
    m_state = ecDisconnected;
}

// Entry point for posted events and receiver notices. For user access codes 5 and 7 value is the
// address of a string owned by the caller, so the work is done before this returns. An unknown
// message gives a nonzero answer.
intptr_t LServerMgr::OnMessage(int32_t message, int32_t code, intptr_t value)
{
    switch (message) {
    case kServerEvent:
        OnSvrEvent(code);
        return 0;
    case kUserAccessEvent:
        OnUapEvent(code, value);
        SDLogPPDebugF("WM_USER_UAP_EVENT (%d, %d)", code, static_cast<int>(value));
        return 0;
    case kMessagingEvent:
        // Posted work: a connection that went in the meantime stays gone.
        if (code == 3 && m_server && m_state != ecDisconnected && m_state != ecReconnecting &&
            m_state != ecConnectCancelled)
            m_state = ecRtmLogon;
        return 0;
    default:
        return message - kMessagingEvent;
    }
}

void LServerMgr::OnSvrPoll()
{
    // The interface's thread: only the two flags are read here.
    if (m_reconnectShown && m_reconnectCancelled) {
        // handled inside; the answer is unread
        Post([this] { (void)OnMessage(kServerEvent, qvsvr::IQvServerIntCb::ecCancelConnection, 0); });
        return;
    }
    // The main window is looked up when the work runs, not now, so a window closed in the meantime
    // is not called.
    Post([] {
        if (IRtWindow* main = CQVRealTimeUICtlr::GetInstance()->GetMainWindow())
            (void)main->OnWindowMessage(kPollAnswer, 0, 0);  // handled inside; the answer is unread
    });
}

// Resets the dialog and both flags together. A cancel flag left set would make OnSvrPoll cancel
// the next lost connection as soon as it is shown.
void LServerMgr::CloseReconnectProgress()
{
    m_reconnect.reset();
    m_reconnectShown = false;
    m_reconnectCancelled = false;
}

void LServerMgr::OnSvrEvent(int32_t code)
{
    SDLOG_DEBUG("void __thiscall LServerMgr::OnSvrEvent(int)");
    CQVRealTimeUICtlr* ctlr = Ctlr();
    IRealtimeUserInterface* ui = ctlr->GetUserInterface();
    switch (code) {
    case qvsvr::IQvServerIntCb::ecConnectOk:
        SDLOG_DEBUG("IQvServerIntCb::ecConnectOk");
        OnSvrConnect(0);
        break;
    case qvsvr::IQvServerIntCb::ecSocketError:
        SDLOG_DEBUG("IQvServerIntCb::ecSocketError");
        // While reconnecting a socket error is ignored, because the periodic timer makes the next
        // attempt.
        if (m_state != ecDisconnected && m_state != ecReconnecting)
            OnSvrReconnect();
        break;
    case qvsvr::IQvServerIntCb::ecSslError:
        SDLOG_DEBUG("IQvServerIntCb::ecSslError");
        // A second loss while the dialog is up keeps the one dialog.
        if (!m_reconnect && ui) {
            m_reconnectCancelled = false;
            // The dialog's cancel only sets a flag. OnSvrPoll sees it and posts the cancel event,
            // so the teardown does not run inside the dialog's callback.
            m_reconnect = ui->NewReconnectProgress([this] { m_reconnectCancelled = true; });
            if (m_reconnect) {
                m_reconnect->Start("Server connection lost...", -1);
                m_reconnect->SetMessage("Attempting to reconnect...");
            }
        }
        // Set even when no dialog could be made, since the event below decides by this flag
        // whether the loss was a passing one.
        m_reconnectShown = true;
        break;
    case qvsvr::IQvServerIntCb::ecReconnect:
        SDLOG_DEBUG("IQvServerIntCb::ecReconnect");
        if (m_reconnectShown) {
            CloseReconnectProgress();
        } else {
            // With this state OnSvrReconnect takes its first branch: it disconnects and warns
            // without offering another attempt.
            m_state = ecConnectCancelled;
            OnSvrReconnect();
            // unasked, false only when no feed was connected (logged inside)
            (void)ctlr->DisconnectAndNotify(false, true);
            ctlr->GetMsgMgr()->ClearUsers();
        }
        break;
    case qvsvr::IQvServerIntCb::ecCancelConnection:
        SDLOG_DEBUG("IQvServerIntCb::ecCancelConnection");
        (void)ctlr->DisconnectAndNotify(false, true);  // unasked, false only when no feed was connected (logged inside)
        CloseReconnectProgress();
        // A connection that never came up answers nothing more while the
        // interface keeps trying: the user's cancel ends it here.
        if (m_server && (m_state == ecConnectPending || m_state == ecConnectCancelled)) {
            // In the pending state Disconnect would only mark the attempt cancelled and return.
            // Calling it connected makes it go through the full teardown.
            m_state = ecConnected;
            Disconnect(true);
        }
        break;
    default:
        break;
    }
}

void LServerMgr::OnSvrConnect(int32_t status)
{
    SDLOG_DEBUG("void __thiscall LServerMgr::OnSvrConnect(int)");
    SDLogPPDebugF("iStatus: %d m_eState: %d", status, m_state);
    // The answer to an attempt the user has already cancelled. The state is set to connected so
    // that Disconnect really closes the connection.
    if (m_state == ecConnectCancelled) {
        m_state = ecConnected;
        Disconnect(true);
        return;
    }
    StopReconnectTimer();
    if (m_state == ecConnectPending && (status == 1 || status == 2)) {
        StartInternetFeed();
        return;
    }
    CQVRealTimeUICtlr* ctlr = Ctlr();
    // Kind 1 has the user confirm the logon, except on a reconnection, which goes on with the
    // profile as it stands. With no prompts available the logon counts as refused.
    if (m_profile.kind == 1 && m_state != ecReconnecting && m_state != ecConnectCancelled) {
        IRealtimeConnectPrompts* prompts = ctlr->GetConnectPrompts();
        if (!prompts || !prompts->ConfirmLogon(m_profile, m_logonFlag)) {
            m_state = ecConnectCancelled;
            // unasked, false only when no feed was connected (logged inside)
            (void)ctlr->DisconnectAndNotify(false, true);
            return;
        }
    } else if (m_profile.kind == 3) {
        ctlr->Tell("No Show", Icon::kInformation);
        Logon();
        return;
    }
    if (status != 0) {
        (void)m_monitor.ServiceState(IRTMonitor::kMessaging, 0);  // the monitor only follows the road
        (void)m_monitor.ServiceState(IRTMonitor::kAudio, 0);  // the monitor only follows the road
        StartInternetFeed();
        // Tested after StartInternetFeed, which ends the realtime session when its connection
        // fails. The timer was stopped above, so each failed attempt starts it anew.
        if (m_state != ecDisconnected && m_state != ecConnectCancelled)
            StartReconnectTimer();
        return;
    }
    m_state = ecConnected;
    Logon();
}

void LServerMgr::Logon()
{
    if (!m_server)
        return;
    // The cast gives null if the interface returns no user access transmitter, and the logon is
    // then not sent.
    auto* tx = dynamic_cast<qvsvr::IUap*>(m_server->Attach(&m_uapRx));
    if (!tx)
        return;
    m_uapTx = tx;
    CQVRealTimeUICtlr* ctlr = Ctlr();
    // The receiver drops notices while it has no manager, so its pointers are set before the logon
    // request whose answers it has to deliver.
    m_uapRx.m_manager = this;
    m_uapRx.m_users = &ctlr->GetMsgMgr()->GetUserList();
    m_uapRx.m_sessions = ctlr->GetSessionList();
    qvsvr::LogonRecord logon;
    logon.user = m_profile.user;
    logon.password = m_profile.password;
    m_uapTx->Logon(logon, {0x01010000u, 0x01000004u, 0x01000006u, 0u});
}

// Called from several points of the connection sequence, so it first checks whether there is
// anything to do: no transcript service yet, the internet feed selected, and not a feed still
// running through a reconnection. If the feed cannot connect, the realtime session is ended.
void LServerMgr::StartInternetFeed()
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    if (ctlr->GetTransMgr()->HasTranscriptService())
        return;
    IRtCatConnection* cat = ctlr->GetCatMgr();
    if (!cat || !cat->HasCurrentFeed() || cat->GetCurrentFeedId() != kRtInternetFeed)
        return;
    if (cat->IsFeedConnected() && m_state == ecReconnecting)
        return;
    if (!cat->ConnectUDP()) {
        cat->CloseConnection();
        ctlr->EndRealtimeSession();
    }
}

void LServerMgr::EndSessionQuietly()
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    // Listeners are told only if a session was really disconnected.
    if (ctlr->DisconnectCurrentRealtimeSession(false, true))
        ctlr->NotifySessionEnded();
}

void LServerMgr::OnSvrReconnect()
{
    SDLOG_DEBUG("void __thiscall LServerMgr::OnSvrReconnect()");
    SDLogPPDebugF("m_eState: %s", StateName(m_state));
    StopReconnectTimer();
    CQVRealTimeUICtlr* ctlr = Ctlr();
    IRealtimeConnectPrompts* prompts = ctlr->GetConnectPrompts();
    if (prompts)
        prompts->CloseSessionPrompt();
    // A connection that never came up, or was cancelled, is not retried: the user is warned and
    // the session ends.
    if (m_state == ecConnectPending || m_state == ecConnectCancelled) {
        Disconnect(true);
        if (prompts)
            prompts->CloseLogonPrompt();
        ctlr->Tell("The server has closed the connection unexpectedly. \r\n\r\nPlease try to connect again later.",
                   Icon::kWarning);
        // From the pending state Disconnect has only marked the attempt cancelled, so the final
        // state is set here.
        m_state = ecDisconnected;
        EndSessionQuietly();
        return;
    }
    if (!ReconnectPrompt("The server has closed the connection unexpectedly.", true)) {
        if (IRtCatConnection* cat = ctlr->GetCatMgr())
            cat->CloseConnection();
    }
}

// Takes the connection down, tells the user, and returns true only if a reconnection was offered
// and accepted. On true the timer is running; on false the session has been ended.
bool LServerMgr::ReconnectPrompt(const std::string& text, bool offerReconnect)
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    // Read before Disconnect, which clears these flags and the stream list. The joined session's
    // id is saved for the same reason, as Disconnect drops the session.
    const bool transcript = ctlr->GetTransMgr()->IsConnected();
    const bool messaging = ctlr->GetMsgMgr()->IsConnected();
    const bool audio = ctlr->GetAudioMgr()->IsConnected() || ctlr->GetAudioMgr()->IsAudioOffered();
    if (m_joined)
        m_sessionId = m_joined->id;
    // Set before Disconnect so that the session id survives it, and again afterwards because
    // Disconnect always ends a full teardown in the disconnected state.
    m_state = ecReconnecting;
    Disconnect(false);
    m_state = ecReconnecting;
    std::string message = text;
    if (transcript || messaging || audio) {
        message += "\r\n\r\nThe following services have been disabled:\r\n";
        if (transcript)
            message += "   - Realtime Transcript\r\n";
        if (messaging)
            message += "   - Realtime Messaging\r\n";
    }
    if (offerReconnect)
        message += "\r\nWould you like to attempt to reconnect?";
    bool yes = false;
    if (offerReconnect)
        yes = ctlr->Ask(message, true, Icon::kQuestion);
    else
        ctlr->Tell(message, Icon::kQuestion);
    for (int32_t service : {IRTMonitor::kTranscript, IRTMonitor::kMessaging, IRTMonitor::kAudio})
        (void)m_monitor.ServiceState(service, yes ? 1 : 0);  // the monitor only follows the road
    if (yes) {
        // The first attempt is made by the timer's first tick, not here.
        StartReconnectTimer();
        m_state = ecReconnecting;
        return true;
    }
    m_state = ecDisconnected;
    EndSessionQuietly();
    return false;
}

// The meaning of value depends on the code: a status for 0, packed kind and version for 1, a
// reason for 3, a marker for 6, and the address of a string for 5 and 7.
void LServerMgr::OnUapEvent(int32_t code, intptr_t value)
{
    switch (code) {
    case 0:
        if (value < 0 && m_uapTx)
            m_uapTx->NegativeStatus();
        break;
    case 1: {
        const auto packed = static_cast<uint32_t>(value);
        OnChannelOffered(static_cast<int32_t>(packed & 0xFFFF), static_cast<int32_t>(packed >> 16));
        break;
    }
    case 2:
        if (m_uapTx) {
            (void)m_monitor.ConnectStep(5);  // the monitor only follows the road
            m_state = ecUapLogon;
            m_uapTx->RequestSessions();
        }
        break;
    case 3:
        OnLogonRejected(static_cast<int32_t>(value));
        break;
    case 5: {
        const auto* text = reinterpret_cast<const std::string*>(value);
        // only tells: without the offer there is no answer to read
        (void)ReconnectPrompt(text ? *text : std::string(), false);
        break;
    }
    case 6:
        OnSessionList(static_cast<int32_t>(value));
        break;
    case 7: {
        const auto* id = reinterpret_cast<const std::string*>(value);
        OnJoinSession(id ? *id : std::string());
        break;
    }
    case 8:
        OnSessionRefused();
        break;
    default:
        break;
    }
}

// Each channel is taken only in the one version handled here, 257 for messaging and 256 for the
// other two; other offers are ignored. The receivers are members of the road, and Disconnect
// detaches the managers from the transmitters.
void LServerMgr::OnChannelOffered(int32_t kind, int32_t version)
{
    if (!m_server)
        return;
    CQVRealTimeUICtlr* ctlr = Ctlr();
    if (kind == qvsvr::kKindTranscript && version == qvsvr::kVersion256) {
        ctlr->GetTransMgr()->Attach(dynamic_cast<qvsvr::IRtt1*>(m_server->Attach(&m_rttRx)), &m_rttRx);
    } else if (kind == qvsvr::kKindAudio && version == qvsvr::kVersion256) {
        ctlr->GetAudioMgr()->Attach(dynamic_cast<qvsvr::IRta*>(m_server->Attach(&m_rtaRx)), &m_rtaRx);
    } else if (kind == qvsvr::kKindMessaging && version == qvsvr::kVersion257) {
        ctlr->GetMsgMgr()->Attach(dynamic_cast<qvsvr::IRtm2*>(m_server->Attach(&m_rtmRx)), &m_rtmRx);
    }
}

void LServerMgr::OnLogonRejected(int32_t code)
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    std::string text;
    switch (code) {
    case 1: text = "Internal server error."; break;
    case 2: text = "Logon rejected: Invalid username/password combination."; break;
    case 3: text = "Logon rejected: This user is already connected to a server."; break;
    case 4: text = "Logon rejected: This user account has been disabled by an administrator."; break;
    default: text = "Unknown error: " + std::to_string(code); break;
    }
    ctlr->Tell(text, Icon::kWarning);
    IRtCatConnection* cat = ctlr->GetCatMgr();
    if (cat)
        cat->CloseConnection();
    const RtTranscriptRecord current = ctlr->GetCurrentTranscript();
    CRTSessionManager* sessions = ctlr->GetSessionManager();
    // After a refused logon the feed is closed and then opened again for the current transcript,
    // if there is one; id 0 means there is none. The file obtained from the session manager must
    // be released again, whether or not the feed opened.
    if (current.id != 0 && cat && sessions) {
        const std::string path = CQVRealTimeUICtlr::RealtimePathOf(current.guid);
        if (CTranscriptFileQVRT* file = path.empty() ? nullptr : sessions->GetRealTimeFile(path)) {
            (void)cat->OpenConnection(file);  // a feed that cannot open tells the user itself
            sessions->ReleaseRealTimeFile(path);
        }
    }
}

// A marker of 0 or more starts a new list and empties the old one; OnSessionEntry then fills it,
// and a negative marker ends it and leads to the choice.
void LServerMgr::OnSessionList(int32_t marker)
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    RtSessionList* list = ctlr->GetSessionList();
    if (marker >= 0) {
        // The joined session lives in the list: with a new list none is
        // joined until one is chosen or confirmed again.
        m_joined = nullptr;
        list->clear();
        return;
    }
    if (list->empty()) {
        ctlr->Tell("Quovella could not locate any configured sessions for you.\r\n\r\nPlease contact your System "
                   "Administrator or try again later if you believe a session will become available.",
                   Icon::kWarning);
        EndSessionQuietly();
        return;
    }
    LRtSession* chosen = nullptr;
    // A simulation takes the first session, a reconnection the one it had before, and otherwise
    // the user is asked. If the remembered id is not in the new list, nothing is chosen and no
    // join is sent.
    if (m_simulation) {
        chosen = list->front().get();
    } else if (!m_sessionId.empty()) {
        for (auto& s : *list)
            if (s->id == m_sessionId)
                chosen = s.get();
    } else if (IRealtimeConnectPrompts* prompts = ctlr->GetConnectPrompts()) {
        const int32_t index = prompts->ChooseSession();
        // A negative index means the user declined. An index beyond the list chooses nothing.
        if (index < 0) {
            // unasked, false only when no feed was connected (logged inside)
            (void)ctlr->DisconnectAndNotify(false, true);
            return;
        }
        if (static_cast<size_t>(index) < list->size())
            chosen = (*list)[static_cast<size_t>(index)].get();
    }
    if (chosen) {
        // Set ahead of the server's answer. OnJoinSession looks the session up again by the
        // confirmed id and sets it anew.
        m_joined = chosen;
        if (m_uapTx)
            m_uapTx->Join(chosen->id);
        StartInternetFeed();
    }
}

void LServerMgr::OnJoinSession(const std::string& sessionId)
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    LRtSession* session = nullptr;
    for (auto& s : *ctlr->GetSessionList())
        if (s->id == sessionId)
            session = s.get();
    // Set before the services are connected, because IsAudioOffered and the audio receiver find
    // the joined session through it.
    m_joined = session;
    if (!session) {
        ctlr->Tell("Quovella could not locate the session you connected to.\r\n\r\nPlease contact Quovella support",
                   Icon::kError);
        EndSessionQuietly();
        return;
    }
    (void)m_monitor.Session(session->id);  // the monitor only follows the road
    LRtTransMgr* trans = ctlr->GetTransMgr();
    // Must come before TransmitConnect: LRtTransMgr compares announced and withdrawn streams with
    // this id.
    trans->SetJoinedSessionId(session->id);
    bool transcript = false;
    bool messaging = false;
    bool audio = false;
    LRtAudioMgr* audioMgr = ctlr->GetAudioMgr();
    // With a first feed offering RT and a second offering RT and IM, the first sets transcript to
    // 2 and messaging and audio to 1. The second skips transcript, raises messaging to 2 and
    // leaves audio at 1. Each service is thus connected at most once.
    for (const LRtFeed& feed : session->feeds) {
        // Each service until a feed offers it; a feed without it says 1.
        if (!transcript) {
            transcript = feed.Offers("RT");
            // the monitor only follows the road
            (void)m_monitor.ServiceState(IRTMonitor::kTranscript, transcript ? 2 : 1);
            if (transcript)
                trans->TransmitConnect(session->id);
        }
        if (!messaging) {
            messaging = feed.Offers("IM");
            // the monitor only follows the road
            (void)m_monitor.ServiceState(IRTMonitor::kMessaging, messaging ? 2 : 1);
            if (messaging)
                ctlr->GetMsgMgr()->MessagingConnect(session->id);
        }
        if (!audio) {
            audio = feed.Offers("AU");
            // Audio shows 3 when its stream has already been announced and 2 when a feed merely
            // lists it. In the second case nothing is connected now; OnAudioAnnounced does it when
            // the stream appears.
            const bool offered = audio && audioMgr->IsAudioOffered();
            // the monitor only follows the road
            (void)m_monitor.ServiceState(IRTMonitor::kAudio, audio ? (offered ? 3 : 2) : 1);
            if (offered && m_profile.audioAutoConnect)
                audioMgr->AudioConnect(session->id);
        }
    }
    ctlr->NotifyRealtimeChange(ctlr->GetCurrentTranscript(), RtChange::kJoined);
}

void LServerMgr::OnSessionRefused()
{
    CQVRealTimeUICtlr* ctlr = Ctlr();
    ctlr->Tell("The server rejected your connection to the session.\r\n\r\nPlease contact Quovella support",
               Icon::kWarning);
    if (IRtCatConnection* cat = ctlr->GetCatMgr())
        cat->CloseConnection();
}
