// InternetCatSystemClass (CAT system id 2): the feed of a deposition the
// realtime service serves over the internet. It writes text blocks that the
// server road hands it, and runs a text protocol of its own over UDP:
// "Name=value" lines, every datagram enciphered with the manager's cipher;
// the client announces itself with the deposition identifier, receives
// numbered text, ping, alert and quit events, acknowledges what it is asked
// to, and reconnects by itself when the server falls silent.
//
// The server listens on UDP port 1960 and the client binds 1961 on all
// addresses (SetPorts moves both, for a test on loopback). Datagrams from
// any other sender than the server are ignored.
//
// Threads: the user-interface thread (the manager's tick, the controller's
// calls and the blocking waits of connecting and disconnecting, which pump
// the status dialog every 100 ms). While the socket is open a thread of the
// feed reads it as datagrams arrive and drops those of other senders, so a
// flood cannot fill the socket's buffer between ticks and push the server's
// datagrams out; deciphering and dispatch stay on the tick.
#pragma once

#include "caselib/realtime/catsystem.h"
#include "foundation/wsockmgr.h"
#include "foundation/lstring.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CatSystemMgrClass;
class LNetProfile;
class InternetDatagramDrain;

// A text block of the server road's transcript channel: the 0-based index
// of its first line and its lines.
struct LRtt1Text {
    int32_t firstLine = 0;
    std::vector<QVFC::LString> lines;
};

// The controller's realtime status dialog, as the internet feed uses it.
class ICatStatusDialog {
public:
    virtual ~ICatStatusDialog() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetButtonText(const std::string&) {}
    virtual void ShowButton(bool) {}
    virtual void SetProgress(const std::string& /*title*/, int32_t /*range*/) {}
    virtual void StepProgress(int32_t) {}
    // Pumps the dialog's events; true once the user pressed its button.
    virtual bool Cancelled() = 0;
};

// What the internet feed asks of its host beyond CatFeedHost.
struct InternetFeedHost {
    // Asks for the deposition identifier (the previous one offered); false
    // when the user cancels.
    std::function<bool(std::string& depositionId)> requestDepositionId;
    // A status dialog; none: every wait makes one round only.
    std::function<std::unique_ptr<ICatStatusDialog>()> openStatus;
    // The realtime event of the controller (code, change kind), and its busy
    // count.
    std::function<void(int32_t code, int32_t kind)> notifyRealtimeChange;
    std::function<void(int32_t delta)> busy;
    // The server road's monitor told of the link: 4 datagrams arrive, 3 the
    // server does not respond, 2 the link was declared lost.
    std::function<void(int32_t state)> monitorLink;
    // The application's four version numbers.
    int32_t version[4] = {0, 0, 0, 0};
};

void SetInternetFeedHost(const InternetFeedHost& host);
const InternetFeedHost& GetInternetFeedHost();

class InternetCatSystemClass : public LCatSystem {
public:
    static constexpr int32_t kMaxMessage = 400;
    using Clock = std::function<uint32_t()>;

    explicit InternetCatSystemClass(CatSystemMgrClass* manager);
    ~InternetCatSystemClass() override;

    bool Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript) override;
    void Close() override;
    bool ProcessInput() override;
    int32_t GetId() override { return 2; }
    void Reset() override {}

    bool ConnectUDP(LNetProfile* profile);
    // A text block of the server road.
    void ProcessInput(LRtt1Text* block);
    // -1 when the socket is closed, else what the socket answered.
    int Send(const std::string& text);
    // The next datagram kept from the socket, deciphered, into buffer (at
    // least kMaxMessage + 1 bytes), waiting up to 5 s for one: the text's
    // length, or -1 when none came or reading failed (the socket is then
    // closed).
    int Receive(char* buffer, sockaddr_in& sender);

    // One datagram's text from the server: dispatched when its sequence is
    // new, acknowledged when asked; true when it ended the connection.
    bool HandleMessage(const char* text);

    // A value of a message: name (any case) at the start or after a line
    // feed, then "="; the value runs to the next carriage return.
    static bool FindValue(const char* message, const char* name, std::string* value);
    // "Server has not responded for 1 minute 5 seconds, retrying...": what
    // the feed says (in its log) every 30 s of silence from 15 s on.
    static std::string SilenceText(int32_t seconds);
    const std::string& GetLastSilenceText() const { return m_silenceText; }

    void SetDepositionKnown(bool on) { m_depositionKnown = on ? 1 : 0; }
    bool IsConnected() const { return m_connected != 0; }
    bool IsTerminated() const { return m_terminated != 0; }
    bool IsReconnectPending() const { return m_reconnectPending != 0; }
    int32_t GetReceivedLines() const { return m_receivedLines; }
    int32_t GetLastSequence() const { return m_lastSequence; }
    const std::string& GetDepositionId() const { return m_depositionId; }
    bool IsSocketOpen() const { return m_socket.GetHandle() >= 0; }

    // For tests: the ports, and the millisecond clock (the default is the
    // monotonic clock).
    static void SetPorts(uint16_t serverPort, uint16_t clientPort);
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    uint32_t Now() const;
    bool OpenAndBind(bool reportBind);
    // Starts reading the freshly bound socket; with keepAll every sender's
    // datagrams are kept (while the reply to a connect may come from
    // another address of the server), else only the server's.
    void StartDrain(bool keepAll);
    // Whether a datagram waits, or reading failed; waits up to ms.
    bool DatagramWaiting(int ms);
    void CloseSocket();
    std::string ConnectRequest();
    bool ConnectToServer(const std::string& host, const std::string& user);
    bool ClientReconnect();
    // Waits up to 5000 ms for a datagram from the server (any sender while
    // anyFrom) whose Event is one of the two; the message in out.
    bool AwaitEvent(const char* event1, const char* event2, bool anyFrom, ICatStatusDialog* dialog,
                    std::string& out, sockaddr_in* sender);
    void DisconnectExchange();
    void Dispatch(const std::string& message);
    void TextEvent(const std::string& message);
    void QuitEvent(const std::string& message);
    void ConnectEvent(const std::string& message);
    void Terminate(const std::string& text);
    void SetLine(const std::string& text);

    CatSystemMgrClass* m_manager;
    sockaddr_in m_server{};
    DatagramSocketClass m_socket;
    std::unique_ptr<InternetDatagramDrain> m_drain;
    uint8_t m_terminated = 0;
    int32_t m_lastSequence = 0;
    int32_t m_receivedLines = 0;
    uint32_t m_keepAliveDeadline = 0;
    int32_t m_missed = 0;
    uint8_t m_reconnectPending = 0;
    uint8_t m_connected = 0;
    int32_t m_lastLine = -1;
    std::string m_userName;
    std::string m_depositionId;
    std::string m_hostAddress;
    uint32_t m_nextReconnect = 0;
    uint32_t m_connectReplyDeadline = 0;
    uint8_t m_depositionKnown = 0;
    Clock m_clock;
    std::string m_silenceText;
};
