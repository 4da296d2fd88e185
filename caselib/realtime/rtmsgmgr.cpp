/*
 * Turns what the messaging receiver reports into events on the bus. LRtm2Rx callbacks keep the
 * manager's user list current and hand log-on, join and leave to LRtMsgMgr::OnMessage, which fires
 * the matching event; received data is built into a message and goes to RxMsg instead. A
 * transmitter has to be attached before MessagingConnect can reach the server, and the channel
 * counts as connected once code 3 arrives, not when the connect call returns. Users are shared by
 * raw pointer between the list, the messages and the event codes, so the list's entries have to
 * stay alive while those are in use.
 */
#include "caselib/realtime/rtmsgmgr.h"

#include "base/sdlogger.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtserver.h"

QVFC::LIdent IdentOf(const std::string& bytes)
{
    QVFC::LIdent id;
    id.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return id;
}

CRealTimeMessagingEvent::~CRealTimeMessagingEvent()
{
    // RxMsg sets the owned mark for its copy; the log-on, join and leave events carry no message.
    if (m_messageOwned)
        delete m_message;
}

void CopyMessage(LRtmMsg& to, const LRtmMsg& from)
{
    to.m_number = from.m_number;
    to.m_time = from.m_time;
    to.m_value = from.m_value;
    // The not-owned bit describes the source's hold on its annotation, so it is not carried over;
    // ShareAnno sets it for the copy.
    to.m_flags = from.m_flags & ~kRtmMsgAnnoNotOwned;
    to.m_colour = from.m_colour;
    to.m_body1 = from.m_body1;
    to.m_body2 = from.m_body2;
    if (from.FindAnno())
        to.ShareAnno(from.FindAnno());
    for (LRtmUser* user : from.m_addressees) {
        SDLogPPDebugF("LRtmMsg::Copy add user %s\n", user ? user->m_name.c_str() : "");
        to.AddAddressee(user);
    }
}

// ---- the receiver -----------------------------------------------------------

namespace {

// The server road's monitor; none before the road exists.
RTMonProxy* Monitor()
{
    LServerMgr* road = CQVRealTimeUICtlr::GetInstance()->FindServerMgr();
    return road ? &road->GetMonitor() : nullptr;
}

}  // namespace

void LRtm2Rx::OnLoggedOn()
{
    // Attach sets the manager through SetManager; until then the callbacks are ignored.
    if (!m_manager)
        return;
    if (RTMonProxy* monitor = Monitor())
        (void)monitor->ServiceState(IRTMonitor::kMessaging, 4);  // the monitor only follows the road
    (void)m_manager->OnMessage(LRtMsgMgr::kMessagingEvent, 3, 0);  // handled inside; the answer is unread
}

void LRtm2Rx::OnLoggedOff()
{
    if (m_manager)
        (void)m_manager->OnMessage(LRtMsgMgr::kMessagingEvent, 4, 0);  // handled inside; the answer is unread
}

void LRtm2Rx::OnUserJoined(const std::string& userId, const std::string& name)
{
    if (!m_manager)
        return;
    LRtmUserList& users = m_manager->GetUserList();
    const QVFC::LIdent id = IdentOf(userId);
    LRtmUser* user = FindUser(users, id);
    // A user who left stays in the list, so a rejoin reuses the entry and messages that point to
    // it stay valid. A repeated join adds no second entry but is announced again.
    if (!user) {
        user = new LRtmUser(id, name);
        users.push_back(user);
    }
    user->m_flags |= kRtmUserPresent;
    // handled inside; the answer is unread
    (void)m_manager->OnMessage(LRtMsgMgr::kMessagingEvent, 5, reinterpret_cast<intptr_t>(user));
}

void LRtm2Rx::OnUserLeft(const std::string& userId)
{
    if (!m_manager)
        return;
    LRtmUser* user = FindUser(m_manager->GetUserList(), IdentOf(userId));
    // A leave is announced for a user marked present, so a second leave or an unknown identifier
    // passes silently.
    if (user && (user->m_flags & kRtmUserPresent)) {
        user->m_flags &= ~kRtmUserPresent;
        // handled inside; the answer is unread
        (void)m_manager->OnMessage(LRtMsgMgr::kMessagingEvent, 6, reinterpret_cast<intptr_t>(user));
    }
}

void LRtm2Rx::OnData(const qvsvr::MessageRecord& record, const qvsvr::AnnoRecord* anno)
{
    if (!m_manager)
        return;
    LRtmMsg message;
    message.m_colour = record.colour;
    const LRtmUserList& users = m_manager->GetUserList();
    const size_t count = record.addressees.size();
    for (size_t i = 0; i < count; ++i) {
        LRtmUser* user = FindUser(users, IdentOf(record.addressees[i]));
        // Addressees missing from the user list are logged and dropped: of three identifiers with
        // one unknown, the message gets two users.
        if (user) {
            SDLogPPDebugF("LRtm2Rx::RxData() add user %s", user->m_name.c_str());
            message.AddAddressee(user);
        } else {
            SDLogPPDebugF("NULL User %zu of %zu", i, count);
        }
    }
    message.m_body1 = record.text;
    // The annotation bits follow what is built here, not the sender: GetAnno sets them below, and
    // a bit taken from the record could claim an annotation that did not come.
    message.m_flags |= record.flags & ~(kRtmMsgAnnoNotOwned | kRtmMsgHasAnno);
    // The received message owns its annotation; the event's copy shares it
    // for the delivery (marked as not owning it).
    if (anno) {
        LRtmAnno& own = message.GetAnno();
        own.m_id1 = IdentOf(anno->id1);
        own.m_id2 = IdentOf(anno->id2);
        own.m_start = anno->start;
        own.m_startColumn = anno->startColumn;
        own.m_end = anno->end;
        own.m_endColumn = anno->endColumn;
        own.m_text = anno->text;
        own.m_items = anno->items;
    }
    // The event's copy points to the annotation that this local message frees at the end of the
    // method, so the delivery has to be finished when RxMsg returns.
    m_manager->RxMsg(&message);
    SDLogPPDebugF("msg.m_pAnno: %p", static_cast<void*>(message.FindAnno()));
}

// ---- the manager ------------------------------------------------------------

// always true
LRtMsgMgr::LRtMsgMgr() { (void)RegisterEvent(CRealTimeMessagingEvent::kType, CRealTimeMessagingEvent::kCode); }

LRtMsgMgr::~LRtMsgMgr() { ClearUsers(); }

// Frees the users themselves, so messages that still point to them must not use their addressees
// afterwards.
void LRtMsgMgr::ClearUsers() { DeleteUsers(m_users); }

void LRtMsgMgr::SetLogin(std::string user, std::string password)
{
    m_loginUser = std::move(user);
    m_loginPassword = std::move(password);
}

void LRtMsgMgr::Attach(qvsvr::IRtm2* transmitter, LRtm2Rx* receiver)
{
    // A live connection keeps its transmitter; a change has to wait for MessagingDisconnect or
    // Detach.
    if (m_connected || !transmitter || transmitter->GetKind() != qvsvr::kKindMessaging)
        return;
    IRtCatConnection* cat = CQVRealTimeUICtlr::GetInstance()->GetCatMgr();
    if (!cat || !cat->HasCurrentProfile())
        return;
    if (transmitter->GetVersion() == qvsvr::kVersion256) {
        m_tx256 = transmitter;
        m_rx256 = receiver;
    } else if (transmitter->GetVersion() == qvsvr::kVersion257) {
        m_tx257 = transmitter;
        m_rx257 = receiver;
        if (receiver)
            receiver->SetManager(this);
    }
}

void LRtMsgMgr::MessagingConnect(const std::string& sessionId)
{
    if (m_connected)
        return;
    if (RTMonProxy* monitor = Monitor())
        monitor->Status("Messaging connect");
    // Version 256 goes first when both transmitters are attached, and it leaves sessionId unused.
    // m_connected is not touched here; OnMessage sets it on code 3.
    if (m_tx256) {
        qvsvr::LogonRecord logon;
        logon.user = m_loginUser;
        logon.password = m_loginPassword;
        logon.flag = 1;
        m_tx256->Logon(logon, true);
    } else if (m_tx257) {
        m_tx257->Join(sessionId);
    }
}

void LRtMsgMgr::MessagingDisconnect()
{
    if (!m_connected)
        return;
    if (RTMonProxy* monitor = Monitor()) {
        (void)monitor->ServiceState(IRTMonitor::kMessaging, 2);  // the monitor only follows the road
        monitor->Status("Messaging disconnect");
    }
    if (m_tx256)
        m_tx256->Logoff();
    else if (m_tx257)
        m_tx257->Logoff();
    // The users stay in the list as absent, and no leave events are fired. The transmitters are
    // kept too, so MessagingConnect can run again without a new Attach.
    for (LRtmUser* user : m_users)
        user->m_flags &= ~kRtmUserPresent;
    m_connected = false;
}

void LRtMsgMgr::Detach()
{
    // Forgets the pointers without deleting them or sending a log-off; a new Attach is needed
    // before the next connect.
    m_tx256 = m_tx257 = nullptr;
    m_rx256 = m_rx257 = nullptr;
    m_connected = false;
}

void LRtMsgMgr::RxMsg(LRtmMsg* message)
{
    SDLOG_DEBUG("LRtMsgMgr::RxMsg");
    // The event is local, so it and its copy are gone when this method returns. A handler must
    // copy what it wants to keep, the annotation's content included.
    CRealTimeMessagingEvent event(CRealTimeMessagingEvent::kCode, 3);
    auto* copy = new LRtmMsg;
    CopyMessage(*copy, *message);
    event.m_message = copy;
    event.m_messageOwned = true;
    event.m_text = message->m_body1;
    Fire(&event);
}

std::string LRtMsgMgr::FormatUserText(int32_t resource, const char* fallback, const LRtmUser* user) const
{
    IRealtimeUserInterface* ui = CQVRealTimeUICtlr::GetInstance()->GetUserInterface();
    std::string text = ui ? ui->LoadString(resource) : std::string();
    if (text.empty())
        text = fallback;
    // The name goes in where the text asks for it; the resource is never
    // used as a format.
    const std::string name = user ? user->m_name : std::string();
    // Replaces the first %s alone; a text without one stays as it is. With the name Ann, "%s
    // joined the session" has the mark at 0 and becomes "Ann joined the session".
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

intptr_t LRtMsgMgr::OnMessage(int32_t, int32_t code, intptr_t value)
{
    switch (code) {
    case 3: {
        // Set before the event is fired, so a handler that asks IsConnected gets true.
        m_connected = true;
        CQVRealTimeUICtlr* ctlr = CQVRealTimeUICtlr::GetInstance();
        IRtCatConnection* cat = ctlr->GetCatMgr();
        // Without a current feed and transcript the log-on is recorded in m_connected but not
        // announced.
        if (cat && cat->HasCurrentFeed() && cat->GetCurrentTranscript()) {
            LServerMgr* server = ctlr->GetServerMgr();
            // handled inside; the answer is unread
            server->Post([server] { (void)server->OnMessage(LServerMgr::kMessagingEvent, 3, 0); });
            CRealTimeMessagingEvent event(33, 0);
            Fire(&event);
        }
        return 0;
    }
    case 5:
    case 6: {
        const auto* user = reinterpret_cast<const LRtmUser*>(value);
        // The leaving user is looked up again by identifier. If the list has no such user, the
        // event still goes out as kind 2, with an empty text.
        if (code == 6 && user)
            user = FindUser(m_users, user->m_id);
        CRealTimeMessagingEvent event(CRealTimeMessagingEvent::kCode, code == 5 ? 1 : 2);
        if (code == 5)
            event.m_text = FormatUserText(11005, "%s joined the session", user);
        else if (user)
            event.m_text = FormatUserText(11006, "%s left the session", user);
        Fire(&event);
        return 0;
    }
    default:
        return code - 6;
    }
}
