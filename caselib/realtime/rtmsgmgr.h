// The realtime messaging channel: the participants of a realtime session on
// the server (the messaging users) and their messages, announced on the
// event bus as CRealTimeMessagingEvent (source 9100, code 37).
//
// LRtMsgMgr (owned by the realtime controller) holds the user list and the
// channel's transmitters; its receiver LRtm2Rx is attached by the server
// road when the server offers messaging. Received messages become LRtmMsg
// copies owned by the events; the manager keeps none.
//
// Threads: the receiver calls the manager on the thread that delivers the
// data; events are raised on that thread. Nothing is locked.
#pragma once

#include "caselib/realtime/rtmsgstore.h"
#include "platform/qvsvrint/qvsvrint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>

// The events of the server road's managers: message, code, value.
class IListener {
public:
    virtual ~IListener() = default;
    virtual intptr_t OnMessage(int32_t message, int32_t code, intptr_t value) = 0;
};

class CRealTimeMessagingEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kRealTimeMessaging;
    static constexpr int32_t kCode = DrxEventCode::kNotify;
    // Kinds: 0 logged on (code 33), 1 a user joined, 2 a user left, 3 a
    // message arrived.
    CRealTimeMessagingEvent(int32_t code, int32_t kind) : CDrxEvent(kType, code), m_kind(kind) {}
    ~CRealTimeMessagingEvent() override;

    int32_t m_kind;
    LRtmMsg* m_message = nullptr;
    bool m_messageOwned = false;
    std::string m_text;
};

// Copies number, time, value, flags, colour, both bodies and the
// annotation (shared: the copy is marked as not owning it), and adds each
// addressee unless present.
void CopyMessage(LRtmMsg& to, const LRtmMsg& from);

class LRtMsgMgr;

class LRtm2Rx : public qvsvr::IRtm2Rx {
public:
    int32_t GetKind() override { return qvsvr::kKindMessaging; }
    int32_t GetVersion() override { return qvsvr::kVersion257; }
    void OnLoggedOn() override;
    void OnLoggedOff() override;
    void OnUserJoined(const std::string& userId, const std::string& name) override;
    void OnUserLeft(const std::string& userId) override;
    void OnData(const qvsvr::MessageRecord& message, const qvsvr::AnnoRecord* anno) override;

    void SetManager(LRtMsgMgr* manager) { m_manager = manager; }

private:
    LRtMsgMgr* m_manager = nullptr;
};

class LRtMsgMgr : public IListener, public CEventProducer {
public:
    static constexpr int32_t kMessagingEvent = 2028;

    LRtMsgMgr();
    ~LRtMsgMgr() override;

    std::string ProducerName() const override { return "LRtMsgMgr"; }

    // Keeps a transmitter of kind 0 with its receiver (a version-257
    // receiver gets this manager); ignored while connected, without a
    // current connection profile, without a transmitter or for another kind.
    void Attach(qvsvr::IRtm2* transmitter, LRtm2Rx* receiver);
    // Version 256: logs on with the login (flag 1); version 257: joins.
    void MessagingConnect(const std::string& sessionId);
    void MessagingDisconnect();
    // The interface went: its transmitters with it.
    void Detach();
    // Announces a received message (kind 3; the event owns a copy).
    void RxMsg(LRtmMsg* message);
    // Codes 3 logged on, 5 user joined, 6 user left (value: the user).
    intptr_t OnMessage(int32_t message, int32_t code, intptr_t value) override;

    bool IsConnected() const { return m_connected; }
    LRtmUserList& GetUserList() { return m_users; }
    void ClearUsers();
    // The internet profile's login, used by a version-256 logon.
    void SetLogin(std::string user, std::string password);

private:
    std::string FormatUserText(int32_t resource, const char* fallback, const LRtmUser* user) const;

    std::string m_serviceCode = "IM";
    bool m_connected = false;
    LRtmUserList m_users;
    qvsvr::IRtm2* m_tx256 = nullptr;
    LRtm2Rx* m_rx256 = nullptr;
    qvsvr::IRtm2* m_tx257 = nullptr;
    LRtm2Rx* m_rx257 = nullptr;
    std::string m_loginUser;
    std::string m_loginPassword;
};

// An identifier from the server's bytes.
QVFC::LIdent IdentOf(const std::string& bytes);
