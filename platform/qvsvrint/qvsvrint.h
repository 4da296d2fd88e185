// The realtime server interface: a connection to a realtime server over TLS
// on TCP (directly or through an HTTP proxy's CONNECT), or a simulated one
// played from a folder, whose channels (user access, messaging, transcript, audio)
// are pairs of a transmitter of this layer and a receiver of the caller.
//
// GetQvServerInt makes one interface. Connect and SimConnect start
// connecting and answer through the callback; Attach pairs a receiver with
// the transmitter of its kind. Disconnect ends the connection; the object
// is deleted by its owner afterwards.
//
// Wire form (ours): every frame is a u32 length (little-endian) of what
// follows, then u8 channel kind, u8 operation and the operation's fields:
// u32 values and texts as a u32 length and bytes. A frame longer than
// kMaxFrame, or whose fields run past its end, ends the connection.
//
// Threads: the callback runs on the layer's own thread. Receiver calls are
// handed to the dispatcher (SetDispatcher; the program's hop to its
// user-interface thread); without one they wait until DeliverPending is
// called. Transmitters may be called from any thread.
//
// TLS: at least version 1.2; the server's certificate must chain to the CA
// file the address names (else the system's trust store) and name the host
// (its DNS name, or its IP address when the host is one). Nothing is sent
// before the handshake succeeded. A failed handshake is told as ecSslError;
// the interface then tries again every kTlsRetryMs, polling the callback
// every kPollMs while it waits, until a try succeeds (ecReconnect, then
// ecConnectOk) or the caller disconnects. Plain TCP only when the address
// asks for it.
//
// Simulated connection: the folder's "transcript.txt" (one transcript line a
// line) is the transcript of one session "DEMO" offering "RT" and "IM";
// the logon is always accepted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvsvr {

// Channel kinds and versions.
inline constexpr int32_t kKindMessaging = 0;
inline constexpr int32_t kKindUserAccess = 1;
inline constexpr int32_t kKindTranscript = 4;
inline constexpr int32_t kKindAudio = 6;
inline constexpr int32_t kVersion256 = 256;
inline constexpr int32_t kVersion257 = 257;
inline constexpr uint32_t kMaxFrame = 1u << 20;
inline constexpr uint32_t kTlsRetryMs = 2000;
inline constexpr uint32_t kPollMs = 200;

class IProtocol {
public:
    virtual ~IProtocol() = default;
    virtual int32_t GetKind() = 0;
    virtual int32_t GetVersion() = 0;
};

// ---- records --------------------------------------------------------------

// The logon of a channel: user name, password, two byte buffers, a flag.
struct LogonRecord {
    std::string user;
    std::string password;
    std::vector<uint8_t> data1;
    std::vector<uint8_t> data2;
    uint32_t flag = 0;
};

// Where the server is, and the proxy to reach it through.
struct ServerAddress {
    std::string host;
    uint16_t port = 0;
    bool useProxy = false;
    std::string proxyHost;
    uint16_t proxyPort = 0;
    // Extra HTTP headers sent with the proxy request, in order.
    std::vector<std::pair<std::string, std::string>> headers;
    // The PEM file of the certificate authorities the server's certificate
    // must chain to; empty: the system's trust store.
    std::string caFile;
    // No TLS: only for a peer that speaks none (the password travels in
    // clear).
    bool plainTcp = false;
};

// One offered service of a session's feed.
struct SessionEntry {
    std::string sessionId;
    std::string sessionName;
    std::string feedId;
    std::string feedName;
    std::string serviceCode;
    std::string serviceName;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

// Transcript lines; firstLine is the 0-based index of the first.
struct TranscriptPacket {
    uint32_t firstLine = 0;
    std::vector<std::string> lines;
};

struct AudioPacket {
    uint32_t sequence = 0;
    std::vector<uint8_t> payload;
};

struct AnnoRecord {
    std::string id1;
    std::string id2;
    uint32_t start = 0;
    uint16_t startColumn = 0;
    uint32_t end = 0;
    uint16_t endColumn = 0;
    std::string text;
    std::vector<std::string> items;
};

struct MessageRecord {
    uint32_t colour = 0;
    uint32_t flags = 0;
    std::vector<std::string> addressees;  // user ids
    std::string text;
};

// ---- channels ---------------------------------------------------------------

// User access (kind 1, version 257).
class IUap : public IProtocol {
public:
    virtual void Logon(const LogonRecord& logon, const std::vector<uint32_t>& channels) = 0;
    virtual void NegativeStatus() = 0;
    virtual void Logoff() = 0;
    // After the own user's logon: asks for the session list.
    virtual void RequestSessions() = 0;
    virtual void Join(const std::string& sessionId) = 0;
    virtual void Leave(const std::string& sessionId) = 0;
};

class IUapRx : public IProtocol {
public:
    virtual void OnStatus(int32_t value) = 0;
    virtual void OnChannelOffered(int32_t kind, int32_t version) = 0;
    virtual void OnOwnUserLoggedOn(const std::string& userId, const std::string& name) = 0;
    virtual void OnLogonRejected(int32_t reason) = 0;
    virtual void OnDisconnectedByServer(const std::string& reason) = 0;
    // A marker of 0 or more starts a list, a negative one ends it.
    virtual void OnSessionList(int32_t marker) = 0;
    virtual void OnSessionEntry(const SessionEntry& entry) = 0;
    virtual void OnSessionJoined(const std::string& sessionId) = 0;
    virtual void OnSessionRefused() = 0;
};

// Transcript (kind 4, version 256).
class IRtt1 : public IProtocol {
public:
    virtual void Subscribe(const std::string& sessionId, const std::string& ownId, uint32_t linesHeld) = 0;
    virtual void Unsubscribe(const std::string& sessionId) = 0;
};

class IRtt1Rx : public IProtocol {
public:
    virtual void OnStreamAnnounced(const std::string& id, const std::string& name) = 0;
    virtual void OnStreamWithdrawn(const std::string& id) = 0;
    virtual void OnStreamDescription(const std::string& name, const std::string& sessionId, uint32_t value1,
                                     uint32_t linesPerPage, uint32_t value3) = 0;
    virtual void OnPacket(const TranscriptPacket& packet) = 0;
};

// Audio (kind 6, version 256).
class IRta : public IProtocol {
public:
    virtual void Subscribe(const std::string& sessionId) = 0;
    virtual void Unsubscribe(const std::string& streamId) = 0;
};

class IRtaRx : public IProtocol {
public:
    virtual void OnAudioAnnounced(const std::string& id, const std::string& name) = 0;
    virtual void OnAudioWithdrawn(const std::string& id) = 0;
    virtual void OnAudioStarted(const std::string& id) = 0;
    virtual void OnAudioPaused(const std::string& id) = 0;
    virtual void OnAudioEnded(const std::string& id) = 0;
    virtual void OnAudioPacket(const AudioPacket& packet) = 0;
};

// Messaging (kind 0, version 256 or 257).
class IRtm2 : public IProtocol {
public:
    // Version 256.
    virtual void Logon(const LogonRecord& logon, bool flag) = 0;
    // Version 257.
    virtual void Join(const std::string& sessionId) = 0;
    virtual void Logoff() = 0;
};

class IRtm2Rx : public IProtocol {
public:
    virtual void OnLoggedOn() = 0;
    virtual void OnLoggedOff() = 0;
    virtual void OnUserJoined(const std::string& userId, const std::string& name) = 0;
    virtual void OnUserLeft(const std::string& userId) = 0;
    virtual void OnData(const MessageRecord& message, const AnnoRecord* anno) = 0;
};

// ---- the interface ----------------------------------------------------------

class IQvServerIntCb {
public:
    // This layer answers ecConnectOk, and ecSocketError when the
    // connection does not come up or is lost later (the caller connects
    // again and logs on afresh). A failed TLS handshake is ecSslError,
    // after which the layer keeps trying by itself and polls; a later
    // success is ecReconnect followed by ecConnectOk.
    enum Code : int32_t {
        ecConnectOk = 0,
        ecSocketError = 1,
        ecSslError = 2,  // TLS failed; the layer tries again by itself
        ecReconnect = 3,  // reconnected
        ecCancelConnection = 4,
    };
    virtual ~IQvServerIntCb() = default;
    virtual void OnConnect(int32_t code) = 0;
    virtual void OnPoll() = 0;
};

class IQvServerInt {
public:
    virtual ~IQvServerInt() = default;
    virtual void Connect(const ServerAddress& address, IQvServerIntCb* callback) = 0;
    virtual void SimConnect(IQvServerIntCb* callback, const std::string& folder) = 0;
    virtual void Disconnect(bool final) = 0;
    // The transmitter for the receiver's kind (owned by the interface);
    // null for an unknown kind or version.
    virtual IProtocol* Attach(IProtocol* receiver) = 0;

    // Where receiver calls are run; empty: queued for DeliverPending.
    virtual void SetDispatcher(std::function<void(std::function<void()>)> dispatcher) = 0;
    // Runs the queued receiver calls; answers how many ran.
    virtual int DeliverPending() = 0;
};

std::unique_ptr<IQvServerInt> GetQvServerInt(bool create);

// ---- the wire form, shared with test servers --------------------------------

class FrameWriter {
public:
    FrameWriter(uint8_t kind, uint8_t op);
    FrameWriter& U32(uint32_t v);
    FrameWriter& Text(const std::string& s);
    FrameWriter& Bytes(const std::vector<uint8_t>& b);
    // The whole frame, with its length.
    std::vector<uint8_t> Finish() const;

private:
    std::vector<uint8_t> m_body;
};

class FrameReader {
public:
    // body: a frame without its length.
    explicit FrameReader(const std::vector<uint8_t>& body) : m_body(body) {}
    uint8_t Kind() const { return m_body.size() > 0 ? m_body[0] : 0xFF; }
    uint8_t Op() const { return m_body.size() > 1 ? m_body[1] : 0xFF; }
    // False once a field ran past the end; later reads give empty values.
    bool U32(uint32_t& v);
    bool Text(std::string& s);
    bool Bytes(std::vector<uint8_t>& b);
    bool Ok() const { return m_ok; }

private:
    const std::vector<uint8_t>& m_body;
    size_t m_pos = 2;
    bool m_ok = true;
};

// Reads one frame body from a connected socket; false on end, error or a
// frame over kMaxFrame.
bool ReadFrame(int fd, std::vector<uint8_t>& body);
[[nodiscard]] bool WriteAll(int fd, const std::vector<uint8_t>& bytes);

// Operations.
namespace op {
// client -> server
inline constexpr uint8_t kUapLogon = 1, kUapNegative = 2, kUapLogoff = 3, kUapSessions = 4, kUapJoin = 5,
                         kUapLeave = 6;
inline constexpr uint8_t kRttSubscribe = 1, kRttUnsubscribe = 2;
inline constexpr uint8_t kRtaSubscribe = 1, kRtaUnsubscribe = 2;
inline constexpr uint8_t kRtmLogon = 1, kRtmJoin = 2, kRtmLogoff = 3;
// server -> client
inline constexpr uint8_t kUapStatus = 1, kUapOffered = 2, kUapOwnUser = 3, kUapRejected = 4, kUapServerClosed = 5,
                         kUapListMarker = 6, kUapEntry = 7, kUapJoined = 8, kUapRefused = 9;
inline constexpr uint8_t kRttAnnounced = 1, kRttWithdrawn = 2, kRttDescription = 3, kRttPacket = 4;
inline constexpr uint8_t kRtaAnnounced = 1, kRtaWithdrawn = 2, kRtaStarted = 3, kRtaPaused = 4, kRtaEnded = 5,
                         kRtaPacket = 6;
inline constexpr uint8_t kRtmLoggedOn = 1, kRtmLoggedOff = 2, kRtmUserJoined = 3, kRtmUserLeft = 4, kRtmData = 5;
}  // namespace op

}  // namespace qvsvr
