/*
 * Keeps a realtime text feed running over UDP datagrams and writes what arrives into a transcript.
 * Connecting binds a socket, starts a reader thread and waits for the server's answer; after that
 * a regularly called tick takes the queued datagrams, sends the numbered events to their handlers,
 * acknowledges them, counts silence and reconnects. The reader thread and the feed share a queue,
 * a sender filter and a failure flag under one mutex, and the reader must have ended before its
 * socket is closed. Text may also come as ready blocks of lines, which are counted separately from
 * the lines of the datagram road.
 */
#include "caselib/realtime/internetcat.h"

#include "base/sdlogger.h"
#include "caselib/realtime/catcipher.h"
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "base/lascii.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using QVFC::AsciiEqualNoCase;
using QVFC::AsciiStartsWithNoCase;

namespace {

// Both ports are held in host byte order and converted where an address is built. A change reaches
// the next bind or connect; a socket already bound keeps its port.
uint16_t g_serverPort = 1960;
uint16_t g_clientPort = 1961;

// The static lives inside the function so that it is built on first use, even when another file's
// static initialisation sets the host. Its callbacks may be empty, so callers test each before
// calling it.
InternetFeedHost& FeedHost()
{
    static InternetFeedHost host;
    return host;
}

constexpr const char* kDisconnect = "Command=disconnect\r\n";
constexpr uint32_t kKeepAliveMs = 5000;
constexpr uint32_t kReconnectMs = 3000;
constexpr uint32_t kWaitMs = 5000;
// The slice in which a reply is awaited: a pressed cancel button is noticed after about this time
// instead of after the whole kWaitMs.
constexpr uint32_t kPollMs = 100;

// The format must take exactly one int. A result longer than 127 characters is cut.
std::string Format(const char* format, int value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Compares by signed difference, so it stays right when the 32-bit millisecond clock wraps, as
// long as both times lie less than about 24 days apart. With now 0xFFFFFFF0 and deadline 0x10 the
// difference is 0xFFFFFFE0, that is -32, so the deadline is still 32 ms ahead although its number
// is smaller.
bool Passed(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

bool SameSender(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A decimal value; false when there is none.
bool Number(const char* message, const char* name, long& out)
{
    std::string text;
    if (!InternetCatSystemClass::FindValue(message, name, &text))
        return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    // The text needs only to begin with a number: "12abc" gives 12. For "abc" or an empty value
    // the answer is false, but out has then been set to 0; when the name is missing, out is
    // untouched.
    return end != text.c_str();
}

// Every socket of the client listens on the client port, on all addresses.
sockaddr_in ClientAddress()
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(g_clientPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return local;
}

}  // namespace

// Reads a datagram socket on a thread of its own from construction to
// destruction (which comes before the socket is closed), keeping the
// datagrams of one sender (or of all) in arrival order and dropping the
// rest as they arrive. Only reading and sorting happen here.
class InternetDatagramDrain {
public:
    struct Datagram {
        sockaddr_in from{};
        int size = 0;
        // Raw bytes as received, without a terminating zero; a longer datagram is cut to this size
        // by recvfrom.
        uint8_t bytes[InternetCatSystemClass::kMaxMessage];
    };

    InternetDatagramDrain(int fd, const sockaddr_in* keep) : m_fd(fd)
    {
        // The filter is set before the thread starts, so the first datagram read is already sorted
        // by it.
        Keep(keep);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) {
            SDLOG_ERROR(std::string("The internet feed cannot read its socket: ") + std::strerror(errno));
            // No thread exists yet, so no lock is needed. The flag makes Wait answer true and Pop
            // false, which Receive takes as a failed socket.
            m_failed = true;
            return;
        }
        // Started in the body, not in the initialiser list: the mutex, condition and queue are
        // declared after m_thread and have to exist before Run uses them.
        m_thread = std::thread([this] { Run(); });
    }
    ~InternetDatagramDrain()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            if (::write(m_wake, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
                SDLOG_ERROR(std::string("The internet feed's reader was not woken: ") + std::strerror(errno));
            // After the join nothing here reads m_fd any more, so the owner may close it.
            m_thread.join();
        }
        if (m_wake >= 0)
            ::close(m_wake);
    }
    InternetDatagramDrain(const InternetDatagramDrain&) = delete;
    InternetDatagramDrain& operator=(const InternetDatagramDrain&) = delete;

    // Null keeps every sender's datagrams from now on.
    void Keep(const sockaddr_in* sender)
    {
        // Only datagrams read after this call are sorted by the new filter. Those already queued
        // stay, which is why the callers compare the sender again after taking one out.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keepAll = sender == nullptr;
        if (sender)
            m_keep = *sender;
    }
    // Whether a datagram waits or reading failed, after waiting up to ms.
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A failure ends the wait like an arrival; the caller tells them apart by Pop finding
        // nothing. With 0 ms this is a plain test, and the predicate also sees datagrams that were
        // queued before the call.
        return m_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                                  [this] { return !m_queue.empty() || m_failed; });
    }
    // The oldest datagram kept; false when none waits.
    bool Pop(Datagram& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty())
            return false;
        out = m_queue.front();
        m_queue.pop_front();
        return true;
    }
private:
    // More than the server sends between two ticks; beyond it datagrams
    // are dropped as the socket's buffer would.
    static constexpr size_t kMaxQueued = 4096;

    // Sleeps in poll without a timeout until the socket has data or the destructor writes to
    // m_wake, then empties the socket into the queue.
    void Run()
    {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                Fail("poll");
                return;
            }
            if (p[1].revents != 0)
                return;
            // The descriptor is not open. poll would report this again at once each time, so going
            // on would spin.
            if (p[0].revents & POLLNVAL) {
                Fail("poll");
                return;
            }
            // Reads until the socket has nothing left, so one wake-up takes in a whole burst.
            // MSG_DONTWAIT matters: a blocking recvfrom would hold the thread where m_wake cannot
            // reach it.
            for (;;) {
                Datagram d;
                socklen_t length = sizeof d.from;
                const ssize_t n = ::recvfrom(m_fd, d.bytes, sizeof d.bytes, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&d.from), &length);
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK)
                        break;
                    if (errno == EINTR)
                        continue;
                    Fail("recvfrom");
                    return;
                }
                // Zero is a valid size for a datagram and does not mean the end of a stream, so an
                // empty one is queued like the others.
                d.size = static_cast<int>(n);
                bool full = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_keepAll && !SameSender(d.from, m_keep))
                        continue;
                    // When the queue is full the newest datagram is the one dropped; those waiting
                    // keep their order.
                    full = m_queue.size() >= kMaxQueued;
                    if (!full) {
                        m_queue.push_back(d);
                        m_arrived.notify_all();
                    }
                }
                // Logged after the lock is released, so the consumer is not held up by the log,
                // and once per reader, however many datagrams are dropped.
                if (full && !m_toldFull) {
                    m_toldFull = true;
                    SDLOG_WARN("The internet feed's datagrams are not read: some are dropped");
                }
            }
        }
    }
    // Ends reading for good: m_failed is not cleared again, so a new drain must be made to go on.
    // The notification lets a caller in Wait return now instead of at its timeout. Datagrams
    // queued earlier can still be popped.
    void Fail(const char* call)
    {
        SDLOG_ERROR(std::string("InternetDatagramDrain ") + call + " failed: " + std::strerror(errno));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
        m_arrived.notify_all();
    }

    // Borrowed from the feed's socket and not closed here, unlike m_wake.
    const int m_fd;
    int m_wake = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Datagram> m_queue;
    bool m_keepAll = true;
    sockaddr_in m_keep{};
    bool m_failed = false;
    bool m_toldFull = false;  // the reader's own
};

void SetInternetFeedHost(const InternetFeedHost& host)
{
    FeedHost() = host;
}

const InternetFeedHost& GetInternetFeedHost()
{
    return FeedHost();
}

LCatSystem* MakeInternetCatSystem(CatSystemMgrClass* manager)
{
    return new InternetCatSystemClass(manager);
}

// Lets the next ConnectUDP skip asking for the deposition id. Null or a feed of another kind is
// left alone, since the cast then gives null.
void MarkDepositionKnown(LCatSystem* internetFeed)
{
    if (auto* feed = dynamic_cast<InternetCatSystemClass*>(internetFeed))
        feed->SetDepositionKnown(true);
}

void InternetCatSystemClass::SetPorts(uint16_t serverPort, uint16_t clientPort)
{
    g_serverPort = serverPort;
    g_clientPort = clientPort;
}

InternetCatSystemClass::InternetCatSystemClass(CatSystemMgrClass* manager) : m_manager(manager) {}

// Joins the reader and closes the socket without telling the server; the disconnect message is
// sent by Close.
InternetCatSystemClass::~InternetCatSystemClass()
{
    CloseSocket();
}

// Milliseconds cut to 32 bits, which wrap after about 49 days, so deadlines are compared through
// Passed. The steady clock does not jump when the system time is changed; m_clock, when set,
// replaces it.
uint32_t InternetCatSystemClass::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void InternetCatSystemClass::CloseSocket()
{
    // The reader stops before its descriptor is closed (and reused).
    m_drain.reset();
    if (m_socket.GetHandle() >= 0)
        (void)m_socket.Close();  // a datagram socket: each send was whole or failed when made
}

void InternetCatSystemClass::StartDrain(bool keepAll)
{
    // The old reader must be gone before the new one is built. Assigning alone would build the new
    // one first, and for a moment two threads would take datagrams from one socket.
    m_drain.reset();
    // The drain copies the address it is given, so m_server must be filled in before this, and a
    // later change of m_server needs another call of Keep.
    m_drain = std::make_unique<InternetDatagramDrain>(m_socket.GetHandle(), keepAll ? nullptr : &m_server);
}

// True may also mean that reading failed; the Receive that follows finds that out and closes the
// socket.
bool InternetCatSystemClass::DatagramWaiting(int ms)
{
    return m_socket.GetHandle() >= 0 && m_drain && m_drain->Wait(ms);
}

// A message is a run of "Name=value" lines. A name counts only at the start of a line and directly
// before "=", its case is ignored, and the first match wins. In "Event=text\r\nText1=A=B\r\n" the
// name "Text1" gives "A=B", while "Text" finds nothing because a "1" follows it. A null value
// pointer only asks whether the name is there.
bool InternetCatSystemClass::FindValue(const char* message, const char* name, std::string* value)
{
    if (!message || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = message; *at;) {
        if (AsciiStartsWithNoCase(at, std::string_view(name, length)) && at[length] == '=') {
            const char* start = at + length + 1;
            const char* end = std::strchr(start, '\r');
            if (value)
                value->assign(start, end ? static_cast<size_t>(end - start) : std::strlen(start));
            return true;
        }
        const char* lf = std::strchr(at, '\n');
        if (!lf)
            break;
        at = lf + 1;
    }
    return false;
}

// 75 gives " 1 minute 15 seconds" and 120 gives " 2 minutes": a part that is zero is left out.
std::string InternetCatSystemClass::SilenceText(int32_t seconds)
{
    std::string text = "Server has not responded for";
    const int32_t minutes = seconds / 60;
    seconds %= 60;
    char part[48];
    if (minutes > 0) {
        std::snprintf(part, sizeof part, " %d minute%s", minutes, minutes == 1 ? "" : "s");
        text += part;
    }
    if (seconds > 0) {
        std::snprintf(part, sizeof part, " %d second%s", seconds, seconds == 1 ? "" : "s");
        text += part;
    }
    return text + ", retrying...";
}

// ---- the socket ---------------------------------------------------------------

int InternetCatSystemClass::Send(const std::string& text)
{
    if (m_socket.GetHandle() < 0)
        return -1;
    // Zeroed so that the padding added below consists of zero bytes, at the first of which Receive
    // cuts a message.
    uint8_t buffer[kMaxMessage + 1] = {};
    const size_t length = std::min(text.size(), static_cast<size_t>(kMaxMessage));
    std::memcpy(buffer, text.data(), length);
    // Rounds up to whole 8-byte blocks for the cipher: 13 characters become 16 bytes, and 16 stay
    // 16, then with no zero at the end. Text beyond kMaxMessage has been cut before this.
    const int32_t padded = static_cast<int32_t>((length + 7) / 8 * 8);
    if (EncryptorClass* cipher = m_manager ? m_manager->GetCipher() : nullptr)
        cipher->Encrypt(buffer, padded);
    const int sent = m_socket.SendTo(buffer, padded, m_server);
    // A failed send leaves the feed without a socket. Callers that want to go on must look at the
    // handle again and reopen.
    if (sent < 0)
        CloseSocket();
    return sent;
}

// The buffer needs kMaxMessage + 1 bytes for the closing zero. -1 stands for two cases: nothing
// came within kWaitMs and the socket is still open, or reading failed and the socket has been
// closed. An empty datagram gives 0 and an empty text.
int InternetCatSystemClass::Receive(char* buffer, sockaddr_in& sender)
{
    if (!DatagramWaiting(static_cast<int>(kWaitMs)))
        return -1;
    InternetDatagramDrain::Datagram d;
    // This is the one place that takes datagrams out, so an empty queue after a successful wait
    // cannot mean that someone else was faster.
    if (!m_drain->Pop(d)) {
        // Reading failed.
        CloseSocket();
        return -1;
    }
    sender = d.from;
    const int n = d.size;
    uint8_t* bytes = d.bytes;
    if (EncryptorClass* cipher = m_manager ? m_manager->GetCipher() : nullptr)
        cipher->Decrypt(bytes, n);
    // The text ends at the first zero byte, which removes the padding; a message that fills its
    // last block has none and is taken whole.
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(n));
    const int length = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - bytes) : n;
    std::memcpy(buffer, bytes, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

// Starts afresh each time: the old socket, its reader and the datagrams still queued are dropped.
// reportBind changes only the wording of the message for a failed bind.
bool InternetCatSystemClass::OpenAndBind(bool reportBind)
{
    CloseSocket();
    if (!m_socket.Open()) {
        const int code = GetWinsockManager()->WSAGetLastError();
        CatFeedMessage(Format("Internal error [socket %d].", code), CatIcon::kError);
        return false;
    }
    if (m_socket.Bind(ClientAddress()) != 0) {
        // Read before CloseSocket, which could replace the error code.
        const int code = GetWinsockManager()->WSAGetLastError();
        CloseSocket();
        CatFeedMessage(Format(reportBind ? "Internal error [bind %d]." : "Internal error [socket %d].", code),
                       CatIcon::kError);
        return false;
    }
    // Only connecting opens it here: its reply may come from any address.
    StartDrain(true);
    return true;
}

// ---- connecting ---------------------------------------------------------------

bool InternetCatSystemClass::Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript)
{
    SDLOG_DEBUG("InternetCatSystemClass::Open Start");
    // The index of the last line counted from 0, so -1 stands for an empty or absent transcript.
    // Blocks of the server road are placed against it.
    m_lastLine = transcript ? transcript->GetLineCount() - 1 : -1;
    if (GetCatFeedHost().serverConnect && !GetCatFeedHost().serverConnect(false))
        return false;
    // No local input for this kind: the base opens nothing.
    (void)LCatSystem::Open(profile, transcript);
    m_open = 1;
    SDLOG_DEBUG("InternetCatSystemClass::Open End");
    return true;
}

// DepoLines repeats the count that TextEvent last stored in the transcript, so a reconnect tells
// the server how far the text has come.
std::string InternetCatSystemClass::ConnectRequest()
{
    const int32_t* v = FeedHost().version;
    // Large enough for the longest result: the fixed text and five numbers of up to 11 characters
    // each make 86 characters.
    char tail[128];
    std::snprintf(tail, sizeof tail, "DepoLines=%d\r\nClientVersion=%d.%d.%d.%d\r\n",
                  m_transcript ? m_transcript->GetDepoLines() : 0, v[0], v[1], v[2], v[3]);
    const char* restart = m_transcript ? m_transcript->GetRestartID() : "";
    return "Command=connect\r\nUserName=" + m_userName + "\r\nPassword=" + m_depositionId +
           "\r\nRestartID=" + restart + "\r\n" + tail;
}

// Checks what can fail locally, asks for the deposition id and then runs the login, blocking until
// it is answered, refused or given up. m_connected is set only after an accepted reply.
bool InternetCatSystemClass::ConnectUDP(LNetProfile* profile)
{
    SDLOG_DEBUG("InternetCatSystemClass::ConnectUDP Start");
    if (m_open && m_connected)
        return true;
    if (!profile)
        return false;
    // The service understands only the deployment's key; unkeyed, every
    // datagram would be refused and the feed would retry for ever.
    if (!m_manager || !m_manager->GetCipher() || !m_manager->GetCipher()->HasKey()) {
        CatFeedMessage(std::string("No realtime feed key is configured (") + kInternetFeedKeySetting +
                           "); the internet feed cannot connect.",
                       CatIcon::kError);
        SDLOG_ERROR("InternetCatSystemClass::ConnectUDP No feed key");
        return false;
    }
    m_userName = profile->m_login.userName;
    m_hostAddress = profile->m_server.hostAddress;
    // Clears what an earlier connection's reconnect may have left, or the first tick would act on
    // it.
    m_connectReplyDeadline = 0;
    m_nextReconnect = 0;
    m_reconnectPending = 0;
    if (!GetWinsockManager()->Start()) {
        CatFeedMessage("The Windows Sockets subsystem could not be initialized.  Internet connections are disabled.",
                       CatIcon::kError);
        SDLOG_ERROR("InternetCatSystemClass::ConnectUDP Socket Error");
        return false;
    }
    if (!m_depositionKnown) {
        // Works on a copy, so a cancelled request leaves the former id in place; that id is also
        // what the callback is handed to begin with.
        std::string id = m_depositionId;
        if (!FeedHost().requestDepositionId || !FeedHost().requestDepositionId(id)) {
            SDLOG_WARN("InternetCatSystemClass::ConnectUDP - RequestDepositionID cancelled");
            return false;
        }
        m_depositionId = id;
    }
    // The mark holds for one attempt. Even if this connect fails, the next one asks again unless
    // the id is marked as known anew.
    m_depositionKnown = 0;
    // ConnectToServer opens the socket again for each round. Opening and binding here first means
    // that a port that cannot be bound is reported before a status window appears.
    if (m_socket.GetHandle() < 0 && !m_socket.Open()) {
        CatFeedMessage(Format("Internal error [socket %d].", GetWinsockManager()->WSAGetLastError()),
                       CatIcon::kError);
        SDLOG_ERROR("InternetCatSystemClass::ConnectUDP Socket open failed");
        return false;
    }
    if (m_socket.Bind(ClientAddress()) != 0) {
        const int code = GetWinsockManager()->WSAGetLastError();
        CloseSocket();
        CatFeedMessage(Format("Internal error [socket %d].", code), CatIcon::kError);
        SDLOG_ERROR("InternetCatSystemClass::ConnectUDP Couldn't bind to 0.0.0.0");
        return false;
    }
    StartDrain(true);
    if (!ConnectToServer(m_hostAddress, m_userName)) {
        CloseSocket();
        SDLOG_ERROR("Couldn't connect to server " + m_hostAddress);
        return false;
    }
    m_connected = 1;
    m_terminated = 0;
    m_missed = 0;
    m_keepAliveDeadline = Now() + kKeepAliveMs;
    return true;
}

// Waits up to kWaitMs for one of two events; event2 may be null. Other events that arrive
// meanwhile are taken from the queue and lost. out and sender are written only on a match; false
// covers cancel, timeout and a lost socket alike. The time comes from the steady clock directly,
// so m_clock has no effect here.
bool InternetCatSystemClass::AwaitEvent(const char* event1, const char* event2, bool anyFrom,
                                        ICatStatusDialog* dialog, std::string& out, sockaddr_in* sender)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(kWaitMs);
    if (m_drain)
        m_drain->Keep(anyFrom ? nullptr : &m_server);
    while (steady_clock::now() < end) {
        if (dialog && dialog->Cancelled())
            return false;
        if (m_socket.GetHandle() < 0)
            return false;
        if (!DatagramWaiting(static_cast<int>(kPollMs)))
            continue;
        char buffer[kMaxMessage + 1];
        sockaddr_in from{};
        if (Receive(buffer, from) < 0)
            return false;
        // Still needed with the filter set above, as the queue may hold datagrams that came in
        // while all senders were kept.
        if (!anyFrom && !SameSender(from, m_server))
            continue;
        std::string event;
        if (FindValue(buffer, "Event", &event) &&
            (AsciiEqualNoCase(event, event1) || (event2 && AsciiEqualNoCase(event, event2)))) {
            out = buffer;
            if (sender)
                *sender = from;
            return true;
        }
    }
    return false;
}

bool InternetCatSystemClass::ConnectToServer(const std::string& host, const std::string& user)
{
    uint32_t address = 0;
    try {
        address = ResolveAddress(host.c_str());
    } catch (const QVFC::LSocketException&) {
        SDLOG_ERROR("InternetCatSystemClass::ConnectToServer Socket exception");
        CatFeedMessage("Server name must be in the numeric form 1.2.3.4", CatIcon::kError);
        return false;
    }
    if (address == INADDR_NONE) {
        CatFeedMessage("Server name must be in the numeric form 1.2.3.4", CatIcon::kError);
        return false;
    }
    m_server = sockaddr_in{};
    m_server.sin_family = AF_INET;
    m_server.sin_port = htons(g_serverPort);
    m_server.sin_addr.s_addr = address;

    std::unique_ptr<ICatStatusDialog> dialog = FeedHost().openStatus ? FeedHost().openStatus() : nullptr;
    if (dialog)
        dialog->SetText("Connecting to server (" + host + ") ...");
    SDLOG_DEBUG("InternetCatSystemClass::ConnectToServer server=" + host + ",name=" + user);
    // The same count that ConnectRequest sends, so both sides number the following lines from one
    // point.
    m_receivedLines = m_transcript ? m_transcript->GetDepoLines() : 0;
    const std::string request = ConnectRequest();

    std::string reply;
    sockaddr_in from{};
    bool replied = false;
    // Each round takes a new socket, sends disconnect and then connect, and waits for the reply.
    // The status window's cancel button is what ends the retries when no reply comes.
    for (;;) {
        if (dialog && dialog->Cancelled())
            break;
        if (!OpenAndBind(true))
            return false;
        if (Send(kDisconnect) < 0)
            SDLOG_WARN(Format("InternetCatSystemClass::ConnectToServer Send disconnect Failed(%d)",
                              GetWinsockManager()->WSAGetLastError()));
        // A failed Send has closed the socket, so it is opened again before the next step needs
        // it.
        if (m_socket.GetHandle() < 0 && !OpenAndBind(true))
            return false;
        if (Send(request) < 0)
            SDLOG_WARN(Format("InternetCatSystemClass::ConnectToServer Send Failed(%d)",
                              GetWinsockManager()->WSAGetLastError()));
        if (m_socket.GetHandle() < 0 && !OpenAndBind(true))
            return false;
        // The reply may come from another address of the server: any sender.
        if (AwaitEvent("connect", nullptr, true, dialog.get(), reply, &from)) {
            replied = true;
            break;
        }
        if (!dialog)
            break;  // nobody can cancel: one round
        dialog->SetText("No reply from server (" + host + "), retrying...");
    }
    dialog.reset();
    if (!replied)
        return false;
    std::string status;
    // The status must be exactly "OK", case included, whereas event names are compared without
    // case.
    if (!FindValue(reply.c_str(), "Status", &status) || status != "OK") {
        CatFeedMessage("The connection request was refused by the server.", CatIcon::kError);
        return false;
    }
    // Whoever answered is the peer from now on, address and port, even if they differ from those
    // the request was sent to.
    m_server = from;
    // From here on only the server's datagrams are kept.
    if (m_drain)
        m_drain->Keep(&m_server);
    // The connect reply counts as number 1, so a datagram must carry at least 2 to be dispatched.
    m_lastSequence = 1;
    Send("Command=ack\r\nID=1\r\n");
    return true;
}

// Unlike ConnectToServer this does not wait: it sends both messages and returns, and the reply
// comes in through ProcessInput and ConnectEvent. On false the caller plans the next try; what is
// left open then is closed by the next call.
bool InternetCatSystemClass::ClientReconnect()
{
    m_connectReplyDeadline = 0;
    CloseSocket();
    if (!m_socket.Open())
        return false;
    if (m_socket.Bind(ClientAddress()) != 0) {
        CloseSocket();
        return false;
    }
    in_addr numeric{};
    if (::inet_pton(AF_INET, m_hostAddress.c_str(), &numeric) != 1)
        return false;
    m_server = sockaddr_in{};
    m_server.sin_family = AF_INET;
    m_server.sin_port = htons(g_serverPort);
    m_server.sin_addr = numeric;
    StartDrain(false);
    SDLOG_DEBUG("server=" + m_hostAddress + ",name=" + m_userName);
    if (Send(kDisconnect) < 0) {
        SDLOG_WARN("InternetCatSystemClass::ClientReconnect() Send disconnect Failed");
        return false;
    }
    if (Send(ConnectRequest()) < 0) {
        SDLOG_WARN("Send connect Failed");
        return false;
    }
    m_connectReplyDeadline = Now() + kReconnectMs;
    // 0 means that no reply is awaited. If the clock stands at 4294964296, adding 3000 wraps to
    // exactly 0, and the deadline is moved by 1 ms so that it still counts.
    if (m_connectReplyDeadline == 0)
        m_connectReplyDeadline = 1;
    m_reconnectPending = 0;
    return true;
}

// ---- the tick -----------------------------------------------------------------

bool InternetCatSystemClass::ProcessInput()
{
    if (!m_connected || !m_open)
        return false;
    uint32_t now = Now();
    if (m_reconnectPending && Passed(now, m_nextReconnect) && !ClientReconnect())
        m_nextReconnect = now + kReconnectMs;
    // No reply came in time. m_nextReconnect lies in the past already, so the next tick tries
    // again at once; a try that fails in ClientReconnect waits kReconnectMs instead.
    if (m_connectReplyDeadline != 0 && Passed(now, m_connectReplyDeadline)) {
        m_connectReplyDeadline = 0;
        m_reconnectPending = 1;
        return true;
    }
    bool arrived = false;
    if (m_drain)
        m_drain->Keep(&m_server);
    while (!m_reconnectPending && DatagramWaiting(0)) {
        char buffer[kMaxMessage + 1];
        sockaddr_in from{};
        // If reading failed, Receive has closed the socket and the loop condition ends the loop.
        if (Receive(buffer, from) < 0 || !SameSender(from, m_server))
            continue;
        if (!arrived && FeedHost().monitorLink)
            FeedHost().monitorLink(4);
        arrived = true;
        CatSystemMgrClass::LogInternetPacket(buffer, from.sin_addr.s_addr, ntohs(from.sin_port));
        if (HandleMessage(buffer))
            return true;
    }
    now = Now();
    if (Passed(now, m_keepAliveDeadline)) {
        ++m_missed;
        // Each missed deadline is 5 s of silence; said every 30 s from 15 s.
        if (m_missed >= 3 && (m_missed - 3) % 6 == 0) {
            m_silenceText = SilenceText(m_missed * static_cast<int32_t>(kKeepAliveMs / 1000));
            SDLOG_WARN(m_silenceText);
        }
        if (m_missed >= 3 && FeedHost().monitorLink)
            FeedHost().monitorLink(3);
        // Left out while a reconnect is planned or its reply is awaited, so that the running try
        // is not cut off.
        if (!m_terminated && !m_reconnectPending && m_connectReplyDeadline == 0 && m_missed >= 3) {
            SDLOG_WARN("InternetCatSystemClass::ProcessInput the server stopped answering; reconnecting");
            if (FeedHost().monitorLink)
                FeedHost().monitorLink(2);
            m_reconnectPending = 1;
            m_nextReconnect = now;
            // With 0 here, a connect reply numbered 1 is high enough to reach ConnectEvent, which
            // sets the number back to 1.
            m_lastSequence = 0;
            CloseSocket();
        }
        m_keepAliveDeadline = now + kKeepAliveMs;
    }
    return true;
}

// True means that an event ended the feed and the caller must stop handling datagrams. Events
// without a sequence number are logged but not dispatched.
bool InternetCatSystemClass::HandleMessage(const char* buffer)
{
    long sequence = 0;
    const bool hasSequence = Number(buffer, "Sequence", sequence);
    std::string event;
    FindValue(buffer, "Event", &event);
    bool old = false;
    if (hasSequence) {
        if (sequence > m_lastSequence) {
            Dispatch(buffer);
            if (m_terminated)
                return true;
        } else {
            old = true;
        }
        std::string ack;
        // Also sent for a datagram whose number was too low to be dispatched, as the server may
        // still be waiting for the answer.
        if (FindValue(buffer, "Ack", &ack) && ack == "y")
            Send("Command=ack\r\nID=" + std::to_string(sequence) + "\r\n");
    } else {
        SDLOG_DEBUG(std::string("InternetCatSystemClass::ProcessInput datagram without a sequence: ") + buffer);
    }
    // Signs of life restart the silence count, even without a sequence number. A connect reply
    // does not: the server must send something else before the count goes back to 0.
    if (!old && !AsciiEqualNoCase(event, "connect")) {
        m_missed = 0;
        m_keepAliveDeadline = Now() + kKeepAliveMs;
    }
    return false;
}

void InternetCatSystemClass::Dispatch(const std::string& message)
{
    std::string event;
    FindValue(message.c_str(), "Event", &event);
    auto is = [&](const char* name) { return AsciiEqualNoCase(event, name); };
    if (is("text")) {
        TextEvent(message);
    } else if (is("quit")) {
        QuitEvent(message);
    } else if (is("connect")) {
        ConnectEvent(message);
    } else if (is("alert")) {
        std::string alert;
        if (FindValue(message.c_str(), "Alert", &alert))
            SDLOG_INFO("Realtime server alert: " + alert);
    }
}

void InternetCatSystemClass::SetLine(const std::string& text)
{
    line.SetText(text.substr(0, kMaxLine));
    // Measured on the text as stored, not on the argument, so both positions fit what the line
    // really holds.
    m_cursor = m_sent = static_cast<int32_t>(std::strlen(line.GetText()));
}

void InternetCatSystemClass::Terminate(const std::string& text)
{
    // Set before the connection is closed, because HandleMessage reads it after the handler
    // returns and ProcessInput starts no reconnect once it is set.
    m_terminated = 1;
    CatFeedMessage(text, CatIcon::kError);
    if (m_manager)
        m_manager->CloseConnection();
}

void InternetCatSystemClass::TextEvent(const std::string& message)
{
    long d = 0;
    if (!Number(message.c_str(), "DepoLines", d))
        return;
    // A line number from the wire: kept to what a transcript can hold.
    d = std::clamp(d, 0L, static_cast<long>(kRealtimeMaxLines));
    const long r = m_receivedLines;
    if (d > r + 1) {
        Terminate("Synchronization with the server has been lost.  The connection will be terminated.");
        return;
    }
    std::string text;
    FindValue(message.c_str(), "Text1", &text);
    if (d <= r) {
        // Lines sent again: take them back, then the first replaces the
        // line then last (the take-back loads that line's old text, so the
        // new text is set after it).
        for (long i = 0; i < r - d && TranscriptLines() > 0; ++i)
            TakeBackLastLine();
        SetLine(text);
        UpdateLastLine();
    } else {
        SetLine(text);
        if (!StartNewLine()) {
            Terminate("Unable to gain access to the transcript file. The connection will be terminated.");
            return;
        }
    }
    // Stops at the first missing number. Text1 to Text3 with DepoLines 11 leave the count at 13.
    for (int k = 2;; ++k) {
        std::string more;
        if (!FindValue(message.c_str(), ("Text" + std::to_string(k)).c_str(), &more))
            break;
        SetLine(more);
        StartNewLine();
        ++d;
    }
    // Stored in the transcript too, where the next ConnectRequest finds it.
    m_receivedLines = static_cast<int32_t>(d);
    if (m_transcript)
        m_transcript->SetDepoLines(m_receivedLines);
}

void InternetCatSystemClass::QuitEvent(const std::string& message)
{
    std::string status;
    if (FindValue(message.c_str(), "Status", &status) && !status.empty())
        Terminate("Realtime Disconnected: " + status);
    else
        Terminate("Realtime Disconnected: The Quovella server application has quit.  The connection will be "
                  "terminated.");
}

// Handles the reply to ClientReconnect; the reply to the first login is read by ConnectToServer
// itself.
void InternetCatSystemClass::ConnectEvent(const std::string& message)
{
    m_connectReplyDeadline = 0;
    std::string version;
    if (FindValue(message.c_str(), "RemoteVersion", &version))
        SDLOG_DEBUG("InternetCatSystemClass::ConnectEvent Remote version (" + version + ")");
    if (FindValue(message.c_str(), "ProxyVersion", &version))
        SDLOG_DEBUG("InternetCatSystemClass::ConnectEvent Proxy version (" + version + ")");
    std::string status;
    if (FindValue(message.c_str(), "Status", &status) && status == "OK") {
        m_lastSequence = 1;
        SDLOG_DEBUG("InternetCatSystemClass::ConnectEvent Connected");
        return;
    }
    CatFeedMessage("The connection request was refused by the server.", CatIcon::kError);
    // m_connected stays set, so after a refusal the silence count in ProcessInput leads to another
    // try.
    CloseSocket();
    SDLOG_WARN("InternetCatSystemClass::ConnectEvent Connection refused");
}

// ---- text of the server road ----------------------------------------------------

void InternetCatSystemClass::ProcessInput(LRtt1Text* block)
{
    if (!block)
        return;
    const int32_t f = block->firstLine;
    const int32_t n = static_cast<int32_t>(block->lines.size());
    if (f < m_lastLine) {
        for (int32_t i = 0; i < m_lastLine - f && TranscriptLines() > 0; ++i)
            TakeBackLastLine();
    }
    if (n > 12500 && FeedHost().notifyRealtimeChange)
        FeedHost().notifyRealtimeChange(37, 17);
    std::unique_ptr<ICatStatusDialog> dialog;
    if (n > 100 && !m_quiet && FeedHost().openStatus) {
        dialog = FeedHost().openStatus();
        if (dialog) {
            dialog->SetText("Receiving buffered realtime text");
            dialog->SetProgress("RealTime Transcript", n);
            dialog->ShowButton(false);
            if (FeedHost().busy)
                FeedHost().busy(1);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        std::string text = block->lines[static_cast<size_t>(i)];
        // Cuts at the first line break, so each entry gives one transcript line.
        const size_t cut = text.find_first_of("\r\n");
        if (cut != std::string::npos)
            text.resize(cut);
        SetLine(text);
        // Compares with the old m_lastLine, which is therefore moved on only after the loop.
        if (i == 0 && f <= m_lastLine)
            UpdateLastLine();
        else
            StartNewLine();
        // Progress goes in tens; a remainder below ten is not reported.
        if (dialog && (i + 1) % 10 == 0)
            dialog->StepProgress(10);
    }
    m_lastLine = f + n - 1;
    // Runs exactly when a window was opened above, so the busy count raised there is lowered
    // again.
    if (dialog) {
        dialog->SetText("Rebuilding search index");
        dialog->ShowButton(true);
        dialog.reset();
        if (FeedHost().busy)
            FeedHost().busy(-1);
    }
}

// ---- closing --------------------------------------------------------------------

void InternetCatSystemClass::DisconnectExchange()
{
    std::unique_ptr<ICatStatusDialog> dialog = FeedHost().openStatus ? FeedHost().openStatus() : nullptr;
    if (dialog) {
        dialog->SetText("Disconnecting from server...");
        dialog->SetButtonText("Continue");
    }
    for (;;) {
        if (dialog && dialog->Cancelled())
            break;
        if (m_socket.GetHandle() < 0 || Send(kDisconnect) < 0)
            break;
        std::string reply;
        if (AwaitEvent("disconnect", "quit", false, dialog.get(), reply, nullptr))
            break;
        if (!dialog || m_socket.GetHandle() < 0)
            break;  // nobody can stop the retries: one round
        dialog->SetText("No reply from server, retrying...");
    }
}

void InternetCatSystemClass::Close()
{
    SDLOG_DEBUG("InternetCatSystemClass::Close() Start");
    if (!m_open) {
        SDLOG_DEBUG("InternetCatSystemClass::Close() Already closed");
        return;
    }
    // Cleared before the exchange with the server, so a tick from here on returns at once and
    // cannot start a reconnect.
    m_reconnectPending = 0;
    m_connected = 0;
    m_depositionKnown = 0;
    if (GetCatFeedHost().serverDisconnect)
        GetCatFeedHost().serverDisconnect(true);
    if (m_socket.GetHandle() >= 0) {
        DisconnectExchange();
        CloseSocket();
    }
    // Writes the line only if text stands beyond the cursor. SetLine leaves both positions equal,
    // so a line it set last needs nothing here.
    if (m_sent > m_cursor && m_transcript)
        UpdateLastLine();
    m_open = 0;
    SDLOG_DEBUG("InternetCatSystemClass::Close() End");
}
