// The server road's state against a server's late or repeated answers. A
// server that starts a new session list after the client joined one: the
// joined session it pointed into is gone with the old list, so the road
// must not keep pointing at it (its audio, reconnection and state all look
// at the joined session). The messaging channel's logon, told after the
// road has already dropped the connection: the road stays disconnected and
// can connect again. The server here is a script of the test's own on
// loopback, answering the client's frames in the interface's framing.
#include "caselib/realtime/rtserver.h"

#include "caselib/framework/tests/casefixture.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/tests/rtctlrfixture.h"
#include "testsupport/loopback.h"
#include "caselib/realtime/tests/roadfeed.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvsvr::FrameReader;
using qvsvr::FrameWriter;
namespace op = qvsvr::op;

// Logs the client on, lists session S1, and answers its join with the
// confirmation and then a new list holding only S9.
class RelistingServer {
public:
    RelistingServer()
    {
        const qvtest::LoopbackListener listener = qvtest::ListenOnLoopback(1);
        EXPECT_GE(listener.fd, 0);
        m_listen = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { Serve(); });
    }
    ~RelistingServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    static FrameWriter Entry(const char* session, const char* code)
    {
        FrameWriter f(qvsvr::kKindUserAccess, op::kUapEntry);
        f.Text(session).Text("Smith depo").Text("F1").Text("Feed").Text(code).Text(code).U32(0).U32(0);
        return f;
    }
    void Send(const FrameWriter& f) { (void)qvsvr::WriteAll(m_client, f.Finish()); }
    void Serve()
    {
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_client < 0)
            return;
        std::vector<uint8_t> body;
        while (qvsvr::ReadFrame(m_client, body)) {
            FrameReader r(body);
            if (r.Kind() != qvsvr::kKindUserAccess)
                continue;
            if (r.Op() == op::kUapLogon) {
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOffered).U32(4).U32(256));
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapOwnUser).Text("me").Text("Me"));
            } else if (r.Op() == op::kUapSessions) {
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapListMarker).U32(0));
                Send(Entry("S1", "RT"));
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapListMarker).U32(0xFFFFFFFFu));
            } else if (r.Op() == op::kUapJoin) {
                std::string id;
                r.Text(id);
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapJoined).Text(id));
                Send(FrameWriter(qvsvr::kKindUserAccess, op::kUapListMarker).U32(0));
                Send(Entry("S9", "IM"));
            }
        }
        ::close(m_client);
        m_client = -1;
    }

    int m_listen = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

using RelistFeed = rttest::CRoadFeed;

using RelistPrompts = rttest::CRoadPrompts;

class RelistUi : public IRealtimeUserInterface {
public:
    bool AskYesNo(const std::string&, bool, Icon) override { return false; }
    void ShowMessage(const std::string&, Icon) override {}
    std::string LoadString(int32_t) override { return {}; }
};

class RtServerListTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        m_db->SetIncludeRealtime(true);
        std::filesystem::create_directories(m_db->GetProjectFolder() + "/Transcripts");
        std::filesystem::create_directories(m_caseDir.Path() + "/program");
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
        m_ctlr->SetSessionManager(&m_sessions);
        m_ctlr->SetUserInterface(&m_ui);
        m_ctlr->SetConnectPrompts(std::make_unique<RelistPrompts>());
        m_ctlr->SetCatMgrFactory([] { return std::make_unique<RelistFeed>(); });
        m_server = m_ctlr->GetServerMgr();
        m_server->SetProgramFolder(m_caseDir.Path() + "/program");
    }
    void TearDown() override
    {
        rttest::ReleaseController(*m_ctlr, m_sessions);
        CaseTest::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& done) { return rttest::PumpRoadUntil(*m_server, done); }

    CRTSessionManager m_sessions;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
    LServerMgr* m_server = nullptr;
    RelistUi m_ui;
};

TEST_F(RtServerListTest, ANewSessionListLeavesNoPointerToTheOldOnesJoinedSession)
{
    RelistingServer server;
    RtServerProfile& profile = m_server->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = server.Port();
    profile.address.plainTcp = true;  // the stand-in speaks no TLS
    profile.user = "jane";
    profile.password = "pw";
    const std::string path = m_db->GetProjectFolder() + "/Transcripts/t3.rtx";
    ASSERT_EQ(m_sessions.CreateRtSession(path, 3), 1);
    m_ctlr->SetCurrentTranscript({3, "t3"});
    ASSERT_TRUE(m_ctlr->GetCatMgr()->OpenConnection(m_sessions.GetRealTimeFile(path)));
    ASSERT_TRUE(m_server->Connect(false));

    RtSessionList* list = m_ctlr->GetSessionList();
    ASSERT_TRUE(PumpUntil([&] { return list->size() == 1 && list->front()->id == "S9"; }));
    // Whatever the road keeps of the joined session is still S1 (freed with
    // the old list, its memory may hold the new list's S9).
    if (const LRtSession* joined = m_server->GetJoinedSession()) {
        EXPECT_EQ(joined->id, "S1");
    }
    m_server->Disconnect(true);
    m_sessions.ReleaseRealTimeFile(path, true);
}

// The logon is handed on as posted work; a connection lost in the meantime
// was handled first.
TEST_F(RtServerListTest, AMessagingLogonToldAfterTheConnectionWentLeavesTheRoadDisconnected)
{
    const std::string path = m_db->GetProjectFolder() + "/Transcripts/t3.rtx";
    ASSERT_EQ(m_sessions.CreateRtSession(path, 3), 1);
    m_ctlr->SetCurrentTranscript({3, "t3"});
    ASSERT_TRUE(m_ctlr->GetCatMgr()->OpenConnection(m_sessions.GetRealTimeFile(path)));
    ASSERT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);
    (void)m_ctlr->GetMsgMgr()->OnMessage(LRtMsgMgr::kMessagingEvent, 3, 0);
    m_ctlr->GetMsgMgr()->Detach();
    (void)m_server->ProcessPosted();
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecDisconnected);

    // And a connection is made again.
    RelistingServer server;
    RtServerProfile& profile = m_server->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = server.Port();
    profile.address.plainTcp = true;
    ASSERT_TRUE(m_server->Connect(false));
    EXPECT_EQ(m_server->GetState(), LServerMgr::ecConnectPending);
    m_server->Disconnect(true);
    m_sessions.ReleaseRealTimeFile(path, true);
}

}  // namespace
