// The server road over TLS as the stored internet profile sets it up: the
// profile's CA file lets the logon reach a TLS stand-in server; without it
// the server's certificate is refused, nothing is sent and the road shows
// its connection-lost state.
#include "caselib/realtime/rtserver.h"

#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtcatlink.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/tests/rtctlrfixture.h"
#include "platform/qvsvrint/tests/tlsstandin.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "caselib/realtime/tests/roadfeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Stands in for the user: the logon is confirmed with the profile left as it came, and a request
// for a deposition is turned down.
class TlsPrompts : public IRealtimeConnectPrompts {
public:
    bool ConfirmLogon(RtServerProfile&, bool) override { return true; }
    int32_t ChooseSession() override { return -1; }
    bool RequestDepositionID(std::string&) override { return false; }
};

class RtServerTlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or failed assertion here still leads to TearDown, so nothing there may count on
        // this method having reached its end.
        if (!qvtest::ToolAvailable("openssl"))
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(m_certs.ok);
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
        m_ctlr->SetConnectPrompts(std::make_unique<TlsPrompts>());
        auto* cat = dynamic_cast<CRtCatConnection*>(m_ctlr->GetCatMgr());
        ASSERT_NE(cat, nullptr);
        LConnectProfileSet& profiles = cat->GetProfiles();
        profiles.SetCurrentKind(LConnectProfile::kInternet);
        m_net = &profiles.GetNetProfile();
        m_net->m_server.hostAddress = "localhost";
        m_net->m_server.hostPort = m_server.Port();
        m_net->m_server.useProxy = false;
        m_net->m_login.userName = "jane";
        m_net->m_login.password = "pw";
        m_road = m_ctlr->GetServerMgr();
        m_road->SetProgramFolder(m_dir.Path());
    }
    void TearDown() override
    {
        // Still null when SetUp stopped before fetching the controller.
        if (m_ctlr)
            rttest::ReleaseController(*m_ctlr, m_sessions);
        // Must come before the members are destroyed, while the registry folder inside m_dir still
        // exists.
        platform::registry::CloseStores();
    }
    bool PumpUntil(const std::function<bool()>& done) { return rttest::PumpRoadUntil(*m_road, done, std::chrono::seconds(30)); }

    qvtest::TempDir m_dir{"qvrttls-"};
    // Built from m_dir's path, so it has to stay declared after it.
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path() + "/registry"};
    qvtlstest::Certificates m_certs;
    // Takes m_certs, so it follows it; both are built before SetUp runs its checks.
    qvtlstest::TlsStandIn m_server{m_certs, "good"};
    CRTSessionManager m_sessions;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
    LNetProfile* m_net = nullptr;
    LServerMgr* m_road = nullptr;
};

TEST_F(RtServerTlsTest, TheProfilesCaFileCarriesTheLogon)
{
    // Set before Connect, and the one difference from the refusal test below.
    m_net->m_caFile = m_certs.Ca().c_str();
    ASSERT_TRUE(m_road->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return m_road->GetState() == LServerMgr::ecUapLogon; }));
    // Exactly one entry, made of the user and password that SetUp stored.
    EXPECT_EQ(m_server.Seen(), std::vector<std::string>{"logon jane/pw"});
    EXPECT_FALSE(m_road->IsReconnectProgressShown());
    m_road->Disconnect(true);
}

TEST_F(RtServerTlsTest, WithoutItTheCertificateIsRefusedAndNothingSent)
{
    ASSERT_TRUE(m_road->Connect(false));
    // The wait is on the progress flag because the state is expected to be ecConnectPending even
    // after the refusal, so the state could not mark the end of the attempt.
    ASSERT_TRUE(PumpUntil([&] { return m_road->IsReconnectProgressShown(); }));
    EXPECT_EQ(m_road->GetState(), LServerMgr::ecConnectPending);
    EXPECT_TRUE(m_server.Seen().empty());
    // An empty Seen would also fit a finished handshake with no logon after it; the zero count
    // rules that out.
    EXPECT_EQ(m_server.handshakes, 0);
    m_road->Disconnect(true);
}

}  // namespace
