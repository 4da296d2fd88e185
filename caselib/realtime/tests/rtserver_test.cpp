// The server road against a stand-in realtime server of the test's own on
// loopback (speaking the interface's framing, written here from its
// description): logon, session choice, join, transcript lines into the
// session's realtime file, messaging, and the session ended and converted;
// the proxy road of "settings.ini"; refusals; the simulated connection.
#include "caselib/realtime/rtserver.h"

#include "caselib/framework/domainctlrs.h"
#include "caselib/framework/tests/casefixture.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtcatlink.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/tests/rtctlrfixture.h"
#include "testsupport/files.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "testsupport/loopback.h"
#include "caselib/realtime/tests/roadfeed.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvsvr::FrameReader;
using qvsvr::FrameWriter;
namespace op = qvsvr::op;

// One client at a time; answers the frames it gets as a server would.
class StandInServer {
public:
    // The socket listens before the thread starts, so a client may connect to Port() as soon as
    // the constructor returns, even if accept4 has not been reached yet.
    explicit StandInServer(std::vector<std::string> lines) : m_lines(std::move(lines))
    {
        const qvtest::LoopbackListener listener = qvtest::ListenOnLoopback(4);
        EXPECT_GE(listener.fd, 0);
        m_listen = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { Serve(); });
    }
    // Shutting down the listening socket makes a waiting accept4 fail, and shutting down the
    // client makes a waiting ReadFrame fail, so both loops in the thread can end. The join has to
    // come after that, or it would wait for a thread that is still blocked, and before the members
    // the thread uses are destroyed.
    ~StandInServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_client >= 0)
                ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }
    // Ends the current connection as a server that went away would.
    void DropClient()
    {
        // The connection is shut down here but closed by ServeClient, once its read loop fails.
        // Serve then goes back to accepting, so the same object can take the client's
        // reconnection.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }
    void AddLine(const std::string& line)
    {
        // Lines go out when a client subscribes. One added during a live subscription therefore
        // stays here until the next subscription, which is what the reconnection test relies on.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Seen()
    {
        // Returns a copy, so a test can search it without the lock while the server thread keeps
        // adding notes.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    std::string ProxyRequest()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_proxyRequest;
    }
    // These switches are read on the server thread without the mutex, so a test sets them before
    // it connects. Zero here accepts the logon; another value is sent back as the reason for
    // refusing it.
    int32_t rejectWith = 0;
    bool emptyList = false;
    bool announceAfterJoin = false;
    bool audio = false;
    std::string joinAnswer;  // the session id the join is answered with
    // The first connection ends right after the lines are sent.
    bool closeAfterLines = false;

private:
    void Note(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(s);
    }
    // Runs on the server thread, the one that also sets m_client, so the descriptor is read
    // without the lock. A failed write is ignored, since the client may already have gone; the
    // read loop notices that by itself.
    void Send(const FrameWriter& f) { (void)qvsvr::WriteAll(m_client, f.Finish()); }

    void Serve()
    {
        for (;;) {
            // A failing accept is the signal to stop: the destructor causes it by shutting down
            // the listening socket.
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ServeClient(fd);
        }
    }

    void ServeClient(int fd)
    {
        {
            // Published under the lock because DropClient and the destructor use the descriptor
            // from the test's thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_client = fd;
        }
        char first = 0;
        // The byte is peeked at and stays in the socket, so an ordinary first frame still reaches
        // ReadFrame whole. A 'C' is taken as the start of a proxy's CONNECT request.
        if (::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 'C') {
            std::string request;
            char c = 0;
            // Reading one byte at a time stops exactly after the blank line. A larger read could
            // swallow the beginning of the first frame that follows the request.
            while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
                request.push_back(c);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_proxyRequest = request;
            }
            const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
            (void)qvsvr::WriteAll(fd, std::vector<uint8_t>(ok.begin(), ok.end()));
        }
        std::vector<uint8_t> body;
        while (qvsvr::ReadFrame(fd, body))
            Answer(body);
        // Closing and resetting to -1 happen under one lock. Otherwise another thread could shut
        // down a descriptor number that has been closed and perhaps given to something else.
        std::lock_guard<std::mutex> lock(m_mutex);
        ::close(fd);
        m_client = -1;
    }

    void Answer(const std::vector<uint8_t>& body)
    {
        // Frames are sorted by kind and then by operation. One that matches no branch is dropped
        // without an answer or a note.
        FrameReader r(body);
        std::string a, b;
        uint32_t v = 0;
        if (r.Kind() == qvsvr::kKindUserAccess) {
            switch (r.Op()) {
            case op::kUapLogon: {
                r.Text(a);
                // The second text has to be read to step over it, but the note keeps just the
                // first, as in "logon jane".
                r.Text(b);
                Note("logon " + a);
                // A refused client gets no offers and no own user. The connection is left open, so
                // what happens next is up to the client.
                if (rejectWith) {
                    Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapRejected).U32(static_cast<uint32_t>(rejectWith)));
                    return;
                }
                // The offers come before the own user. The third one is sent only when the test
                // asked for audio.
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOffered).U32(0).U32(257));
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOffered).U32(4).U32(256));
                if (audio)
                    Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOffered).U32(6).U32(256));
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOwnUser).Text("me").Text("Me"));
                return;
            }
            case op::kUapSessions:
                Note("sessions");
                // Two markers frame the list, 0 before the entries and 0xFFFFFFFF after them. With
                // emptyList both are still sent, so the client sees a complete list with nothing
                // in it.
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapListMarker).U32(0));
                if (!emptyList) {
                    // The repeated "RT" is deliberate: the client must not subscribe twice because
                    // a service is listed twice.
                    std::vector<const char*> codes{"RT", "RT", "IM"};
                    if (audio)
                        codes.push_back("AU");
                    // The entries share session S1 and feed F1 and differ in the service, so the
                    // client has to gather them into one session.
                    for (const char* code : codes)
                        Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapEntry)
                                 .Text("S1").Text("Smith depo").Text("F1").Text("Feed").Text(code).Text(code)
                                 .U32(0).U32(0));
                }
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapListMarker).U32(0xFFFFFFFFu));
                return;
            case op::kUapJoin:
                r.Text(a);
                Note("join " + a);
                // Announces a stream of a session the client did not join. The first test checks
                // that no later request mentions S2.
                Send(FrameWriter(qvsvr::kKindTranscript, op::kRttAnnounced).Text("S2").Text("other"));
                if (audio)
                    Send(FrameWriter(qvsvr::kKindAudio, op::kRtaAnnounced).Text(a).Text("Smith audio"));
                // By default the stream is announced before the join is confirmed;
                // announceAfterJoin reverses the two. The client has to end up with one
                // subscription either way.
                if (!announceAfterJoin)
                    Send(FrameWriter(qvsvr::kKindTranscript, op::kRttAnnounced).Text(a).Text("Smith"));
                // Confirms the id that was asked for unless the test set another one, which lets a
                // test confirm a session missing from the list.
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapJoined).Text(joinAnswer.empty() ? a : joinAnswer));
                if (announceAfterJoin)
                    Send(FrameWriter(qvsvr::kKindTranscript, op::kRttAnnounced).Text(a).Text("Smith"));
                return;
            case op::kUapLeave:
                r.Text(a);
                Note("leave " + a);
                return;
            case op::kUapLogoff:
                Note("logoff");
                return;
            default:
                return;
            }
        }
        if (r.Kind() == qvsvr::kKindTranscript && r.Op() == op::kRttSubscribe) {
            r.Text(a);
            r.Text(b);
            // The number is how many lines the client already holds, and so the index of the first
            // line to send. With four lines here and a client holding three, the packet starts at
            // 3 and carries one line.
            r.U32(v);
            Note("subscribe " + a + " from " + std::to_string(v));
            Send(FrameWriter(qvsvr::kKindTranscript, op::kRttDescription).Text("T").Text(a).U32(0).U32(25).U32(0));
            // The lines after those the client holds.
            std::vector<std::string> lines;
            {
                // The lines are copied under the lock and sent after it is released, so a slow
                // socket does not hold up AddLine or Seen. A start at or past the end gives a
                // packet with no lines.
                std::lock_guard<std::mutex> lock(m_mutex);
                for (size_t i = v; i < m_lines.size(); ++i)
                    lines.push_back(m_lines[i]);
            }
            FrameWriter packet(qvsvr::kKindTranscript, op::kRttPacket);
            // The packet begins with the index of its first line and the count, followed by that
            // many texts. All the lines travel in one frame, even the 600 of the closing test.
            packet.U32(v).U32(static_cast<uint32_t>(lines.size()));
            for (const std::string& line : lines)
                packet.Text(line);
            Send(packet);
            // The flag is cleared before the connection ends, so a client that comes back is
            // served normally. The note is made before the shutdown, so a test that sees "closed"
            // may be slightly ahead of the actual end.
            if (closeAfterLines) {
                closeAfterLines = false;
                Note("closed");
                ::shutdown(m_client, SHUT_RDWR);
            }
            return;
        }
        if (r.Kind() == qvsvr::kKindTranscript && r.Op() == op::kRttUnsubscribe) {
            r.Text(a);
            Note("unsubscribe " + a);
            return;
        }
        if (r.Kind() == qvsvr::kKindAudio && r.Op() == op::kRtaSubscribe) {
            r.Text(a);
            Note("audio " + a);
            // A packet before the start is dropped by the channel.
            Send(FrameWriter(qvsvr::kKindAudio, op::kRtaPacket).U32(1).Bytes(std::vector<uint8_t>(66, 1)));
            // Sequence 1 went out before this start and 2 and 3 follow it, so a player should be
            // given exactly two packets of 66 bytes.
            Send(FrameWriter(qvsvr::kKindAudio, op::kRtaStarted).Text(a));
            Send(FrameWriter(qvsvr::kKindAudio, op::kRtaPacket).U32(2).Bytes(std::vector<uint8_t>(66, 2)));
            Send(FrameWriter(qvsvr::kKindAudio, op::kRtaPacket).U32(3).Bytes(std::vector<uint8_t>(66, 3)));
            return;
        }
        if (r.Kind() == qvsvr::kKindMessaging && r.Op() == op::kRtmJoin) {
            r.Text(a);
            Note("messaging " + a);
            // The logon is confirmed first, then a second user and one message follow. Its text is
            // what the tests wait for to know that messaging works.
            Send(FrameWriter(qvsvr::kKindMessaging, op::kRtmLoggedOn));
            Send(FrameWriter(qvsvr::kKindMessaging, op::kRtmUserJoined).Text("r").Text("Reporter"));
            Send(FrameWriter(qvsvr::kKindMessaging, op::kRtmData)
                     .U32(0xFF).U32(0).U32(1).Text("me").Text("Check page 2").U32(0));
            return;
        }
        if (r.Kind() == qvsvr::kKindMessaging && r.Op() == op::kRtmLogoff)
            Note("messaging logoff");
    }

    std::vector<std::string> m_lines;
    int m_listen = -1;
    // The connected client, or -1 when there is none. Written under m_mutex by the server thread
    // and read under it by the others.
    int m_client = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::string m_proxyRequest;
    std::thread m_thread;
};

using InternetFeed = rttest::CRoadFeed;

using Prompts = rttest::CRoadPrompts;

// Stands in for the user: it answers each question at once with the offered default and keeps the
// texts, so no test waits for input and the wording can be compared.
class Ui : public IRealtimeUserInterface {
public:
    bool AskYesNo(const std::string& text, bool defaultYes, Icon) override
    {
        asked.push_back(text);
        return defaultYes;
    }
    std::vector<std::string> asked;
    void ShowMessage(const std::string& text, Icon) override { shown.push_back(text); }
    std::string LoadString(int32_t) override { return {}; }
    std::vector<std::string> shown;
};

// Subscribes on construction, so it must exist before the connection starts if it is to catch the
// early events. Change events are kept by their kind; of the messaging events, those of kind 3
// leave their text.
class EventLog : public CEventConsumer {
public:
    EventLog()
    {
        (void)Subscribe(CRealTimeEvent::kType, CRealTimeEvent::kChange);
        (void)Subscribe(CRealTimeMessagingEvent::kType, 37);
    }
    std::string ConsumerName() const override { return "ServerRoadLog"; }
    void Consume(CDrxEvent* event) override
    {
        if (auto* rt = dynamic_cast<CRealTimeEvent*>(event))
            kinds.push_back(rt->m_changeKind);
        if (auto* m = dynamic_cast<CRealTimeMessagingEvent*>(event); m && m->m_kind == 3)
            messages.push_back(m->m_text);
    }
    std::vector<int32_t> kinds;
    std::vector<std::string> messages;
};

// Connects the shared controller to this test's own session manager, user interface, prompts and
// feed. The controller is given pointers to members of the fixture, so TearDown releases it while
// those members still exist.
class RtServerTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the steps below need its database and case folder.
        CaseTest::SetUp();
        SeedContent();
        m_db->SetIncludeRealtime(true);
        std::filesystem::create_directories(m_db->GetProjectFolder() + "/Transcripts");
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
        m_ctlr->SetSessionManager(&m_sessions);
        m_ctlr->SetUserInterface(&m_ui);
        m_ctlr->SetConnectPrompts(std::make_unique<Prompts>());
        // The controller gets ownership of the feed and the fixture keeps a plain pointer to look
        // at it. That pointer is usable only as long as the controller keeps this feed.
        m_ctlr->SetCatMgrFactory([this] {
            auto feed = std::make_unique<InternetFeed>();
            m_feed = feed.get();
            return feed;
        });
        m_server = m_ctlr->GetServerMgr();
        // Points the program folder into the case's temporary folder, so "settings.ini" and the
        // demo text are the ones a test writes there.
        m_server->SetProgramFolder(m_caseDir.Path() + "/program");
        std::filesystem::create_directories(m_caseDir.Path() + "/program");
    }
    void TearDown() override
    {
        // Has to precede the base's teardown, as the controller is still tied to objects of this
        // test.
        rttest::ReleaseController(*m_ctlr, m_sessions);
        CaseTest::TearDown();
    }
    std::string RtPath() { return m_db->GetProjectFolder() + "/Transcripts/t3.rtx"; }
    CTranscriptFileQVRT* StartSession()
    {
        // The session is created on transcript 3 and its file is then looked up by the same path.
        // The current transcript is set before the connection opens; tests of a session that ended
        // look for its id going back to -1.
        EXPECT_EQ(m_sessions.CreateRtSession(RtPath(), 3), 1);
        CTranscriptFileQVRT* file = m_sessions.GetRealTimeFile(RtPath());
        m_ctlr->SetCurrentTranscript({3, "t3"});
        (void)m_ctlr->GetCatMgr()->OpenConnection(file);
        return file;
    }
    void UseStandIn(const StandInServer& standIn)
    {
        // The reference is to the manager's own profile, so these values are in force at the next
        // Connect, and a test can still change single ones after this call.
        RtServerProfile& p = m_server->GetProfile();
        p.kind = 1;
        p.address.host = "127.0.0.1";
        p.address.port = standIn.Port();
        p.address.plainTcp = true;  // the stand-in speaks no TLS
        p.user = "jane";
        p.password = "pw";
    }
    // Tests wait through this instead of sleeping, because the road's work stays queued until it
    // is pumped. The condition should be cheap and repeatable, as it is asked again and again.
    bool PumpUntil(const std::function<bool()>& done) { return rttest::PumpRoadUntil(*m_server, done); }

    CRTSessionManager m_sessions;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
    LServerMgr* m_server = nullptr;
    InternetFeed* m_feed = nullptr;
    Ui m_ui;
};

TEST_F(RtServerTest, ASessionFedByTheServerIsEndedAndConverted)
{
    StandInServer standIn({"Q. State your name.", "A. Jane Roe.", "Q. Thank you."});
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_NE(file, nullptr);
    // Created before Connect so that the join event is not missed.
    EventLog events;

    ASSERT_TRUE(m_server->Connect(false));
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecConnectPending);
    EXPECT_TRUE(m_server->Connect(false));  // pending: nothing more
    // Transcript lines and messages come over separate services, so neither proves that the other
    // has arrived. The state is waited for on its own as well.
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 3 && !events.messages.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetState() == LServerMgr::ecRtmLogon; }));
    ASSERT_NE(m_server->GetJoinedSession(), nullptr);
    EXPECT_EQ(m_server->GetJoinedSession()->id, "S1");
    EXPECT_EQ(events.messages, std::vector<std::string>{"Check page 2"});
    EXPECT_NE(std::find(events.kinds.begin(), events.kinds.end(), RtChange::kJoined), events.kinds.end());
    // The own user leads the messaging list, then the reporter.
    const LRtmUserList& users = m_ctlr->GetMsgMgr()->GetUserList();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]->m_name, "Me");
    EXPECT_TRUE(users[0]->m_flags & kRtmUserOwn);

    const std::vector<std::string> seen = standIn.Seen();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "subscribe S1 from 0"), 1);  // "RT" twice, one subscription
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.find("S2") != std::string::npos; }), 0);

    EXPECT_TRUE(m_ctlr->DisconnectAndNotify(false, true));
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
    ASSERT_TRUE(PumpUntil([&] {
        const auto s = standIn.Seen();
        return std::find(s.begin(), s.end(), "logoff") != s.end();
    }));
    // A fresh copy is taken after the logoff was seen, so a leave sent before the logoff is
    // already in it.
    const auto after = standIn.Seen();
    EXPECT_NE(std::find(after.begin(), after.end(), "leave S1"), after.end());

    CTXFile reader;
    ASSERT_TRUE(reader.Open(m_db->GetProjectFolder() + "/Transcripts/t3.ptx", CTranscriptKey()));
    std::string text;
    reader.GetRangeText(text, CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 3, 255), false);
    EXPECT_EQ(text, "Q. State your name. A. Jane Roe. Q. Thank you.");
    EXPECT_FALSE(std::filesystem::exists(RtPath()));
    // Ending the session must clear the realtime mark of row 3 and leave it a draft, which reads
    // as "0|1".
    EXPECT_EQ(Sql("SELECT IsRealtime, IsDraft FROM Transcript WHERE TranscriptId = 3;").value_or("?"), "0|1\n");
}

// What the road tells its monitor, as "op args" lines.
class MonitorLog : public IRTMonitor {
public:
    // The lines belong to the test, so the vector has to outlive the monitor, or the monitor must
    // be detached first.
    explicit MonitorLog(std::vector<std::string>* lines) : m_lines(lines) {}
    int32_t Release(int32_t code) override { return Note("release " + std::to_string(code)); }
    int32_t ConnectStep(int32_t step) override { return Note("step " + std::to_string(step)); }
    int32_t ServiceState(int32_t service, int32_t state) override
    {
        return Note("service " + std::to_string(service) + "=" + std::to_string(state));
    }
    int32_t Session(const std::string& id) override { return Note("session " + id); }
    int32_t StatusString(const QVFC::LString& text) override { return Note("status " + std::string(text.c_str())); }
    // Compares instead of noting, so each status appears once in the lines, though the road
    // reports it in two forms.
    int32_t StatusText(const char* text) override
    {
        // The same text as the string form just before it.
        EXPECT_FALSE(m_lines->empty());
        EXPECT_EQ(m_lines->back(), std::string("status ") + text);
        return 0;
    }
    int32_t LinkState(int32_t state) override { return Note("link " + std::to_string(state)); }

private:
    int32_t Note(std::string line)
    {
        m_lines->push_back(std::move(line));
        return 0;
    }
    std::vector<std::string>* m_lines;
};

// Whether the lines hold the expected ones in this order (others between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // The position only moves forward and a match uses up its line, so a text expected twice must
    // occur twice. For lines a, b, a the expectation a, a matches the first and the third.
    size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at] != e)
            ++at;
        // Running off the end means the text is missing or came too early. The whole log goes into
        // the failure so the two can be told apart.
        if (at == lines.size()) {
            std::string all;
            for (const std::string& l : lines)
                all += l + "\n";
            return ::testing::AssertionFailure() << "missing or out of order: " << e << "\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(RtServerTest, TheMonitorFollowsTheConnection)
{
    StandInServer standIn({"one"});
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_NE(file, nullptr);
    std::vector<std::string> lines;
    m_server->GetMonitor().Attach(std::make_unique<MonitorLog>(&lines));
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetState() == LServerMgr::ecRtmLogon && file->GetLineCount() == 1; }));
    const std::string port = std::to_string(standIn.Port());
    EXPECT_TRUE(InOrder(lines, {"step 2", "status Connecting to 127.0.0.1:" + port + "...", "step 5", "session S1",
                                "service 0=2", "status Transcript connect S1", "service 1=2", "status Messaging connect",
                                "service 2=1", "service 1=4"}));
    // Emptied so that the lines of the connection cannot satisfy what is expected of the
    // disconnection.
    lines.clear();
    EXPECT_TRUE(m_ctlr->DisconnectAndNotify(false, true));
    // The session is reported with an empty id both at the start and at the end of the
    // disconnection, hence the entry listed twice.
    EXPECT_TRUE(InOrder(lines, {"session ", "service 0=3", "status Transcript disconnect S1", "service 1=2",
                                "status Messaging disconnect", "session "}));
    lines.clear();
    // Detaching tells the old monitor to let go, with code 0. It also ends the monitor's use of
    // the local vector before the test returns.
    m_server->GetMonitor().Attach(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"release 0"});
}

// The stream announced after the join: the join's subscription stands, the
// lines come once.
TEST_F(RtServerTest, AStreamAnnouncedAfterTheJoinIsSubscribedOnce)
{
    StandInServer standIn({"one", "two"});
    standIn.announceAfterJoin = true;
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() >= 2 && m_ctlr->GetTransMgr()->IsConnected(); }));
    // A round that handles nothing shows that the late announcement has been worked through, so a
    // second subscription would have had its chance to appear.
    ASSERT_TRUE(PumpUntil([&] { return m_server->ProcessPosted() == 0 && m_server->GetState() == LServerMgr::ecRtmLogon; }));
    const auto seen = standIn.Seen();
    // Matches the beginning of the note, so "unsubscribe" is not counted.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& x) { return x.rfind("subscribe", 0) == 0; }), 1);
    EXPECT_EQ(file->GetLineCount(), 2);
    m_server->Disconnect(true);
}

// The lock lets packets arrive on another thread while the test polls Count(). It keeps sequence
// and length and leaves the audio bytes aside.
class FakePlayer : public IRtAudioPlayer {
public:
    int Start() override
    {
        ++starts;
        return 0;
    }
    void PutPacket(int sequence, int length, const uint8_t*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        packets.emplace_back(sequence, length);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return packets.size();
    }
    int starts = 0;
    std::mutex mutex;
    std::vector<std::pair<int, int>> packets;
};

TEST_F(RtServerTest, TheSessionsAudioGoesToThePlayerOnceStarted)
{
    StandInServer standIn({"line"});
    standIn.audio = true;
    UseStandIn(standIn);
    m_server->GetProfile().audioAutoConnect = true;
    FakePlayer player;
    int factoryCalls = 0;
    // The factory returns the address of a local object, so the audio manager may use the player
    // but must not delete it.
    m_ctlr->GetAudioMgr()->SetPlayerFactory([&](int mode, uint32_t device) -> IRtAudioPlayer* {
        ++factoryCalls;
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(device, 0xFFFFFFFFu);
        return &player;
    });
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return player.Count() == 2; }));
    EXPECT_EQ(player.starts, 1);
    // Sequence 1 is missing because it was sent before the start. Comparing the whole list also
    // checks the order and the lengths.
    EXPECT_EQ(player.packets, (std::vector<std::pair<int, int>>{{2, 66}, {3, 66}}));
    EXPECT_EQ(factoryCalls, 1);
    EXPECT_TRUE(m_ctlr->GetAudioMgr()->IsConnected());
    EXPECT_TRUE(m_ctlr->GetAudioMgr()->IsAudioOffered());
    m_server->Disconnect(true);
    EXPECT_FALSE(m_ctlr->GetAudioMgr()->IsConnected());
}

TEST_F(RtServerTest, AudioModeNeverDoesNotConnect)
{
    StandInServer standIn({"line"});
    standIn.audio = true;
    UseStandIn(standIn);
    m_server->GetProfile().audioAutoConnect = true;
    // The session lists audio and the profile asks for automatic connection, so this mode is the
    // only thing that can keep the audio off.
    m_ctlr->GetAudioMgr()->SetMode(LRtAudioMgr::kNever);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 1; }));
    // Reaching this state first gives the audio request time to be made; checking earlier could
    // pass merely because nothing had happened yet.
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetState() == LServerMgr::ecRtmLogon; }));
    const auto seen = standIn.Seen();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "audio S1"), 0);
    EXPECT_EQ(m_ctlr->GetAudioMgr()->GetPlayer(), nullptr);
    m_server->Disconnect(true);
}

// The server goes away; the user agrees to reconnect; the reconnection logs
// on afresh, rejoins the same session and asks for the lines after those
// the file holds.
TEST_F(RtServerTest, ALostServerIsRejoinedAfterTheUserAgrees)
{
    StandInServer standIn({"one", "two", "three"});
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 3 && m_server->GetState() == LServerMgr::ecRtmLogon; }));

    // Added before the connection is dropped, so the server holds four lines when the client
    // returns. The open subscription does not deliver it.
    standIn.AddLine("four");
    standIn.DropClient();
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.asked.empty(); }));
    EXPECT_EQ(m_ui.asked[0], "The server has closed the connection unexpectedly.\r\n\r\nThe following services have "
                             "been disabled:\r\n   - Realtime Transcript\r\n   - Realtime Messaging\r\n\r\nWould "
                             "you like to attempt to reconnect?");
    // The default answer has agreed to the reconnection, which is now under way: the state has
    // changed and the timer runs, but no new line has come yet.
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecReconnecting);
    EXPECT_TRUE(m_server->IsReconnectTimerRunning());

    // Three lines held and one new make four. A subscription from 0 would send the first three
    // again, which the check for "subscribe S1 from 3" rules out.
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 4; }));
    EXPECT_FALSE(m_server->IsReconnectTimerRunning());
    ASSERT_NE(m_server->GetJoinedSession(), nullptr);
    EXPECT_EQ(m_server->GetJoinedSession()->id, "S1");
    const auto seen = standIn.Seen();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "subscribe S1 from 3"), 1);
    // Once for the first connection and once for the reconnection.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "join S1"), 2);
    EXPECT_EQ(file->GetTranscript().GetFirstPage()->GetLastLineRT()->GetTextView(), "four");
    m_server->Disconnect(true);
}

// A server that closes right after sending 600 lines: the loss is handled
// after the lines arrived, so all of them are in the realtime file (in
// memory and in its text file) when the user is asked to reconnect. The
// road's work is left waiting until the server has gone, as on a busy
// user-interface thread.
TEST_F(RtServerTest, LinesSentJustBeforeTheServerClosesReachTheFile)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 600; ++i)
        lines.push_back("line " + std::to_string(i));
    StandInServer standIn(lines);
    standIn.closeAfterLines = true;
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    auto closed = [&] {
        const auto seen = standIn.Seen();
        return std::find(seen.begin(), seen.end(), "closed") != seen.end();
    };
    // Pumps just far enough for the subscription to reach the server. From here to the wait for
    // the question nothing is pumped, so the lines and the loss pile up together.
    ASSERT_TRUE(PumpUntil([&] {
        const auto seen = standIn.Seen();
        return std::find(seen.begin(), seen.end(), "subscribe S1 from 0") != seen.end();
    }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps rather than pumps on purpose: pumping would let the lines be handled before the
    // connection is lost, and the order under test would no longer matter.
    while (!closed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(closed()) << "the server did not close within 10 s";
    // The note comes shortly before the shutdown, so this pause lets the end of the connection
    // reach the client as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.asked.empty(); }));
    EXPECT_EQ(file->GetLineCount(), 600);
    // Written out first, since the next step reads the text file from disk and not from memory.
    file->Flush();
    const std::vector<uint8_t> text = qvtest::ReadBytes(file->GetTextFileName());
    // The text file is expected to hold the byte 251 once for each line, so counting it counts the
    // lines written.
    EXPECT_EQ(std::count(text.begin(), text.end(), static_cast<uint8_t>(251)), 600);
    m_server->Disconnect(true);
}

// The server confirms a session the list did not hold: the user is told and
// the session ends, with the streams still listed once the interface is
// gone.
TEST_F(RtServerTest, AJoinOfAnUnlistedSessionEndsTheSession)
{
    StandInServer standIn({"line"});
    // The list names S1 alone, so a confirmation of S9 matches no session the client knows.
    standIn.joinAnswer = "S9";
    UseStandIn(standIn);
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.shown.empty(); }));
    EXPECT_EQ(m_ui.shown[0], "Quovella could not locate the session you connected to.\r\n\r\nPlease contact Quovella support");
    EXPECT_EQ(m_feed->file, nullptr);
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);
    const auto seen = standIn.Seen();
    // The session ends without an unsubscribe request being sent to the server.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& x) { return x.rfind("unsubscribe", 0) == 0; }), 0);
}

// The whole road with the CAT feed manager's own internet feed: opening the
// connection connects the server road, whose lines the feed writes.
TEST_F(RtServerTest, TheInternetFeedWritesTheServersLines)
{
    StandInServer standIn({"Q. Good morning.", "A. Morning."});
    (void)m_ctlr->DeInitialize();
    // With an empty factory the controller makes its own CAT manager instead of the fixture's
    // feed; the cast below confirms which one it is.
    m_ctlr->SetCatMgrFactory({});
    m_ctlr->SetConnectPrompts(std::make_unique<Prompts>());
    auto* cat = dynamic_cast<CRtCatConnection*>(m_ctlr->GetCatMgr());
    ASSERT_NE(cat, nullptr);
    // Fetched again after DeInitialize, because PumpUntil works on this pointer. The program
    // folder has to be set again for the same reason.
    m_server = m_ctlr->GetServerMgr();
    m_server->SetProgramFolder(m_caseDir.Path() + "/program");
    LConnectProfileSet& profiles = cat->GetProfiles();
    // The address is entered in the feed manager's profiles and not in the server manager's, so
    // this also checks that the settings are carried over when the connection opens.
    profiles.SetCurrentKind(LConnectProfile::kInternet);
    profiles.GetNetProfile().m_server.hostAddress = "127.0.0.1";
    profiles.GetNetProfile().m_server.hostPort = standIn.Port();
    profiles.GetNetProfile().m_plainTcp = true;  // the stand-in speaks no TLS
    profiles.GetNetProfile().m_login.userName = "jane";

    ASSERT_EQ(m_sessions.CreateRtSession(RtPath(), 3), 1);
    CTranscriptFileQVRT* file = m_sessions.GetRealTimeFile(RtPath());
    m_ctlr->SetCurrentTranscript({3, "t3"});
    // No Connect call follows: opening the CAT connection must by itself start the server road, as
    // the pending state below shows.
    ASSERT_TRUE(cat->OpenConnection(file));
    EXPECT_EQ(cat->GetCurrentFeedId(), kRtInternetFeed);
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecConnectPending);
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 2; }));
    const auto seen = standIn.Seen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "logon jane"), seen.end());

    EXPECT_TRUE(m_ctlr->DisconnectAndNotify(false, true));
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
    CTXFile reader;
    ASSERT_TRUE(reader.Open(m_db->GetProjectFolder() + "/Transcripts/t3.ptx", CTranscriptKey()));
    std::string text;
    reader.GetRangeText(text, CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 2, 255), false);
    EXPECT_EQ(text, "Q. Good morning. A. Morning.");
}

TEST_F(RtServerTest, SettingsBesideTheProgramSendTheConnectionThroughTheirProxy)
{
    // Plays the proxy here. The profile names another host, so the connection can reach this
    // object only through the settings file.
    StandInServer proxy({});
    RtServerProfile& p = m_server->GetProfile();
    p.kind = 1;
    p.address.host = "realtime.example";
    p.address.port = 4443;
    p.address.plainTcp = true;  // the stand-in speaks no TLS
    // The headers are written with X-B first, so the order checked below cannot simply be the
    // order of the file.
    qvtest::WriteText(m_caseDir.Path() + "/program/settings.ini",
                      "[ProxyAddress]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(proxy.Port()) +
                          "\r\n[HTTPHeaders]\r\nX-B=2\r\nX-A=1\r\n");
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    EXPECT_FALSE(m_server->GetProfile().address.useProxy);  // restored after the connect call
    // A request for the sessions shows that frames pass through after the proxy's answer and that
    // the logon went through that way.
    ASSERT_TRUE(PumpUntil([&] {
        const auto s = proxy.Seen();
        return std::find(s.begin(), s.end(), "sessions") != s.end();
    }));
    const std::string request = proxy.ProxyRequest();
    EXPECT_EQ(request.rfind("CONNECT realtime.example:4443 HTTP/1.1\r\n", 0), 0u) << request;
    const size_t a = request.find("X-A: 1\r\n");
    const size_t b = request.find("X-B: 2\r\n");
    ASSERT_NE(a, std::string::npos) << request;
    ASSERT_NE(b, std::string::npos) << request;
    EXPECT_LT(a, b);  // in the order of their names
    m_server->Disconnect(true);
}

TEST_F(RtServerTest, ARejectedLogonIsToldAndFallsBackToTheDirectConnection)
{
    StandInServer standIn({});
    // An arbitrary reason that must come back in the message as "Unknown error: 7".
    standIn.rejectWith = 7;
    UseStandIn(standIn);
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.shown.empty(); }));
    EXPECT_EQ(m_ui.shown[0], "Unknown error: 7");
    // The CAT connection was opened again on the current transcript's file.
    EXPECT_EQ(m_feed->file, file);
}

TEST_F(RtServerTest, AnEmptySessionListEndsTheSession)
{
    StandInServer standIn({});
    // The list arrives complete but without entries, so the client has nothing to choose and must
    // end the session instead of waiting for more.
    standIn.emptyList = true;
    UseStandIn(standIn);
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.shown.empty(); }));
    EXPECT_EQ(m_ui.shown[0].rfind("Quovella could not locate any configured sessions for you.", 0), 0u);
    EXPECT_EQ(m_feed->file, nullptr);
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
}

TEST_F(RtServerTest, ADisconnectionWhilePendingIsCompletedByTheAnswer)
{
    StandInServer standIn({});
    UseStandIn(standIn);
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    // Nothing has been pumped since Connect, so the logon is still unanswered. The disconnection
    // can only mark the attempt as cancelled and is finished when the answer comes.
    m_server->Disconnect(true);
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecConnectCancelled);
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetState() == LServerMgr::ecDisconnected; }));
    // With the cancelled attempt over, no interface remains. The two checks after this one cover a
    // message that arrives in that state and a state number that has no name.
    EXPECT_EQ(m_server->GetServerInterface(), nullptr);
    EXPECT_EQ(m_server->OnMessage(2031, 0, 0), 3);
    EXPECT_STREQ(LServerMgr::StateName(9), "[unknown]");
}

TEST_F(RtServerTest, AConnectionThatNeverComesUpIsToldAndEndsTheSession)
{
    RtServerProfile& p = m_server->GetProfile();
    p.kind = 1;
    p.address.host = "127.0.0.1";
    {
        StandInServer gone({});
        p.address.port = gone.Port();
    }  // nothing listens there now
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_server->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return !m_ui.shown.empty(); }));
    EXPECT_EQ(m_ui.shown[0], "The server has closed the connection unexpectedly. \r\n\r\nPlease try to connect "
                             "again later.");
    // Unlike a loss after joining, this failure brings a message and not a question. The feed is
    // closed and the current transcript is cleared.
    EXPECT_EQ(m_feed->file, nullptr);
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);
}

TEST_F(RtServerTest, TheSimulatedConnectionPlaysTheDemoFolder)
{
    std::filesystem::create_directories(m_caseDir.Path() + "/program/Demo");
    qvtest::WriteText(m_caseDir.Path() + "/program/Demo/transcript.txt", "One.\r\nTwo.\r\n");
    m_server->GetProfile().kind = 2;
    CTranscriptFileQVRT* file = StartSession();
    ASSERT_TRUE(m_server->Connect(true));
    ASSERT_TRUE(PumpUntil([&] { return file->GetLineCount() == 2; }));
    EXPECT_EQ(file->GetTranscript().GetFirstPage()->GetFirstLineRT()->GetTextView(), "One.");
    m_server->Disconnect(true);
}

}  // namespace

namespace {

// The session list as a scan of the whole list builds it from entries: a
// session by its id, a feed of it by its id, each entry one more service.
RtSessionList ScannedList(const std::vector<qvsvr::SessionEntry>& entries)
{
    // Kept deliberately plain, as it is the yardstick for the real receiver. Its cost grows with
    // the length of the list for each entry.
    RtSessionList list;
    for (const qvsvr::SessionEntry& e : entries) {
        LRtSession* session = nullptr;
        for (auto& s : list)
            if (s->id == e.sessionId)
                session = s.get();
        // The names are taken from the first entry of a session; later entries with the same id do
        // not change them.
        if (!session) {
            list.push_back(std::make_unique<LRtSession>());
            session = list.back().get();
            session->id = e.sessionId;
            session->name = e.sessionName;
        }
        LRtFeed* feed = nullptr;
        for (LRtFeed& f : session->feeds)
            if (f.id == e.feedId)
                feed = &f;
        if (!feed) {
            // The pointer is taken after the push, because adding a feed may move the others. It
            // is used for this one entry and looked up anew for the next.
            session->feeds.push_back({e.feedId, e.feedName, {}});
            feed = &session->feeds.back();
        }
        // Services are not merged: an entry that occurs twice leaves two services in its feed.
        feed->services.push_back({e.serviceCode, e.serviceName, e.value1, e.value2});
    }
    return list;
}

std::string Describe(const RtSessionList& list)
{
    // Turns a list into one text line per session, so two lists can be compared and a difference
    // read in the failure. One entry S1, F1, T gives "S1(name of S1): F1(name of F1)[T/service
    // T/2/2;]".
    std::string text;
    for (const auto& s : list) {
        text += s->id + "(" + s->name + "):";
        for (const LRtFeed& f : s->feeds) {
            text += " " + f.id + "(" + f.name + ")[";
            for (const LRtService& v : f.services)
                text += v.code + "/" + v.name + "/" + std::to_string(v.value1) + "/" + std::to_string(v.value2) + ";";
            text += "]";
        }
        text += "\n";
    }
    return text;
}

qvsvr::SessionEntry Entry(const std::string& session, const std::string& feed, const std::string& service)
{
    // Names and values are derived from the ids, so entries with equal ids agree in everything
    // else. The values are the lengths of the ids: "S1" gives 2 and "S12" gives 3.
    qvsvr::SessionEntry e;
    e.sessionId = session;
    e.sessionName = "name of " + session;
    e.feedId = feed;
    e.feedName = "name of " + feed;
    e.serviceCode = service;
    e.serviceName = "service " + service;
    e.value1 = static_cast<uint32_t>(session.size());
    e.value2 = static_cast<uint32_t>(feed.size());
    return e;
}

}  // namespace

// Entries in any order build the list the scan builds: sessions and feeds
// met again are found, not added; a list cleared for a new one starts over,
// and a session added by someone else is found too.
TEST(RtSessionEntryTest, EntriesBuildTheListAScanBuilds)
{
    // Sessions are interleaved, so remembering just the last one would not be enough. F1 occurs
    // under both S1 and S2, which must stay separate feeds, and S1, F1, T comes twice, so that
    // feed ends with the services T, A, T.
    const std::vector<qvsvr::SessionEntry> entries = {
        Entry("S1", "F1", "T"), Entry("S1", "F1", "A"), Entry("S2", "F1", "T"), Entry("S1", "F2", "M"),
        Entry("S2", "F1", "A"), Entry("S3", "F9", "T"), Entry("S1", "F1", "T"), Entry("S2", "F3", "T"),
    };
    RtSessionList list;
    LUapRx rx;
    // The receiver fills the test's list through this pointer, so the list can be changed without
    // the receiver being told. The later steps depend on that.
    rx.m_sessions = &list;
    for (const auto& e : entries)
        rx.OnSessionEntry(e);
    EXPECT_EQ(Describe(list), Describe(ScannedList(entries)));

    // A new list.
    list.clear();
    // S2 was in the old list too. Anything the receiver remembers of it now refers to a session
    // that is gone, so it must notice that and add S2 anew.
    const std::vector<qvsvr::SessionEntry> again = {Entry("S2", "F1", "T"), Entry("S9", "F1", "T"),
                                                     Entry("S2", "F1", "A")};
    for (const auto& e : again)
        rx.OnSessionEntry(e);
    EXPECT_EQ(Describe(list), Describe(ScannedList(again)));

    // Changed under the receiver: a session put in front of the others.
    list.insert(list.begin(), std::make_unique<LRtSession>());
    // The insertion moves S9 from index 1 to index 2, so a remembered position would lead to the
    // wrong session. S0 was never seen by the receiver and must still be found.
    list.front()->id = "S0";
    rx.OnSessionEntry(Entry("S0", "F1", "T"));
    rx.OnSessionEntry(Entry("S9", "F1", "A"));
    // Still S0, S2 and S9: neither of the two entries added a session of its own. S9's feed now
    // holds the earlier T and the new A.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->feeds.size(), 1u);
    ASSERT_EQ(list[2]->id, "S9");
    EXPECT_EQ(list[2]->feeds.at(0).services.size(), 2u);
}

// 200,000 entries (20,000 sessions of five feeds with two services each)
// take a scan of every session for each: minutes. Found by id, seconds.
TEST(RtSessionEntryTest, ALongListIsBuiltInLinearTime)
{
    RtSessionList list;
    LUapRx rx;
    rx.m_sessions = &list;
    const auto start = std::chrono::steady_clock::now();
    // A scan would compare each of a session's ten entries with the sessions listed so far, about
    // 10 x 20,000 x 20,000 / 2, or two billion comparisons in all.
    for (int s = 0; s < 20000; ++s)
        for (int f = 0; f < 5; ++f)
            for (const char* v : {"T", "A"})
                rx.OnSessionEntry(Entry("S" + std::to_string(s), "F" + std::to_string(f), v));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The contents are checked before the time, so a receiver that is fast because it loses or
    // doubles entries does not pass.
    ASSERT_EQ(list.size(), 20000u);
    for (const auto& session : list) {
        ASSERT_EQ(session->feeds.size(), 5u) << session->id;
        for (const LRtFeed& feed : session->feeds)
            ASSERT_EQ(feed.services.size(), 2u) << session->id << " " << feed.id;
    }
    // A generous limit: it is meant to separate linear growth from quadratic, not to measure
    // speed, so a slow machine should still pass.
    EXPECT_LT(seconds, 20.0) << "200,000 entries";
}
