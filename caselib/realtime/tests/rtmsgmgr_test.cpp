// The messaging channel: users joining and leaving, received messages with
// their addressees and annotation, the events raised, and the transmitters
// used for connecting.
#include "caselib/realtime/rtmsgmgr.h"

#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtcatlink.h"
#include "caselib/realtime/rtcontroller.h"
#include "testsupport/env.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds plain copies of what an event carried, with addressees as names instead of user pointers,
// so a test can check them after the event and its message are gone. Fields keep their defaults
// when the event has no message or no annotation.
struct SeenMsg {
    int32_t code = 0;
    int32_t kind = 0;
    std::string text;
    uint32_t flags = 0;
    std::vector<std::string> to;
    std::string annoText;
};

// Subscribes in its constructor and turns each delivered event into one SeenMsg, in order of
// arrival. A test can therefore count events and check their sequence as well as their content.
class MsgListener : public CEventConsumer {
public:
    MsgListener()
    {
        (void)Subscribe(CRealTimeMessagingEvent::kType, 37);
        (void)Subscribe(CRealTimeMessagingEvent::kType, 33);
    }
    std::string ConsumerName() const override { return "MsgListener"; }
    void Consume(CDrxEvent* event) override
    {
        auto* m = dynamic_cast<CRealTimeMessagingEvent*>(event);
        // A fatal assertion returns from Consume at once, so an event of another type is never
        // dereferenced below.
        ASSERT_NE(m, nullptr);
        SeenMsg s;
        s.code = m->GetCode();
        s.kind = m->m_kind;
        s.text = m->m_text;
        if (m->m_message) {
            // The event must own its message. The pointers are read only during this call and
            // nothing of them is kept.
            EXPECT_TRUE(m->m_messageOwned);
            s.flags = m->m_message->m_flags;
            for (LRtmUser* u : m->m_message->m_addressees)
                s.to.push_back(u->m_name);
            if (m->m_message->FindAnno())
                s.annoText = m->m_message->FindAnno()->m_text;
        }
        seen.push_back(s);
    }
    std::vector<SeenMsg> seen;
};

// Stands in for a transmitter and writes down each call as a short string. The version given at
// construction is what the manager sees, so one class serves both ways of connecting: 257 leads to
// a join, 256 to a logon.
class FakeTx : public qvsvr::IRtm2 {
public:
    explicit FakeTx(int32_t version) : m_version(version) {}
    int32_t GetKind() override { return qvsvr::kKindMessaging; }
    int32_t GetVersion() override { return m_version; }
    // Only the user goes into the record, which is why a login with a password is compared as
    // "logon jane".
    void Logon(const qvsvr::LogonRecord& logon, bool) override { calls.push_back("logon " + logon.user); }
    void Join(const std::string& id) override { calls.push_back("join " + id); }
    void Logoff() override { calls.push_back("logoff"); }
    std::vector<std::string> calls;

private:
    int32_t m_version;
};

class RtMsgMgrTest : public testing::Test {
protected:
    void SetUp() override { m_mgr.Attach(&m_tx, &m_rx); }
    // The controller's CAT connection reads its profiles from here.
    void TearDown() override { (void)CQVRealTimeUICtlr::GetInstance()->DeInitialize(); }
    // Members are built in declaration order: the folder comes first because the registry variable
    // is set to a path inside it, and both precede the manager.
    qvtest::TempDir m_dir{"qvrtmsg-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path() + "/registry"};
    LRtMsgMgr m_mgr;
    LRtm2Rx m_rx;
    FakeTx m_tx{qvsvr::kVersion257};
    MsgListener m_listener;
};

// Joining twice keeps one list entry but still raises two events. The first leave raises one more
// and the other two raise none, so 2 + 1 + 0 + 0 gives the three events checked. Leaving clears
// the present flag and keeps the entry in the list.
TEST_F(RtMsgMgrTest, AUserWhoJoinsTwiceIsListedOnce)
{
    m_rx.OnUserJoined("u1", "Reporter");
    m_rx.OnUserJoined("u1", "Reporter");
    ASSERT_EQ(m_mgr.GetUserList().size(), 1u);
    EXPECT_TRUE(m_mgr.GetUserList()[0]->m_flags & kRtmUserPresent);
    EXPECT_EQ(m_mgr.GetUserList()[0]->m_colour, 255u);

    m_rx.OnUserLeft("u1");
    m_rx.OnUserLeft("u1");  // no longer present: nothing
    m_rx.OnUserLeft("nobody");
    ASSERT_EQ(m_mgr.GetUserList().size(), 1u);
    EXPECT_FALSE(m_mgr.GetUserList()[0]->m_flags & kRtmUserPresent);

    ASSERT_EQ(m_listener.seen.size(), 3u);
    EXPECT_EQ(m_listener.seen[0].kind, 1);
    EXPECT_EQ(m_listener.seen[0].text, "Reporter joined the session");
    EXPECT_EQ(m_listener.seen[2].kind, 2);
    EXPECT_EQ(m_listener.seen[2].text, "Reporter left the session");
}

TEST_F(RtMsgMgrTest, AMessageCarriesItsListedAddressees)
{
    m_rx.OnUserJoined("a", "Ann");
    m_rx.OnUserJoined("c", "Cy");
    // Drops the two join events, so the single event expected below is the message.
    m_listener.seen.clear();
    qvsvr::MessageRecord record;
    record.text = "Please repeat";
    record.colour = 0x00FF00;
    record.addressees = {"a", "b", "c"};
    qvtest::LogWatch log(0);
    m_rx.OnData(record, nullptr);
    // The log counts from zero: "b" has index 1 among the three ids and is not a listed user. It
    // is skipped, and the message still goes out to the other two in their order.
    EXPECT_NE(log.Text().find("NULL User 1 of 3"), std::string::npos) << log.Text();
    ASSERT_EQ(m_listener.seen.size(), 1u);
    EXPECT_EQ(m_listener.seen[0].code, 37);
    EXPECT_EQ(m_listener.seen[0].kind, 3);
    EXPECT_EQ(m_listener.seen[0].text, "Please repeat");
    EXPECT_EQ(m_listener.seen[0].to, (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_FALSE(m_listener.seen[0].flags & kRtmMsgHasAnno);
}

// The event owns its message copy but not the annotation that copy refers to, hence both flags are
// set and the text can still be read through it.
TEST_F(RtMsgMgrTest, AnAnnotatedMessageIsSharedWithTheEventsCopy)
{
    qvsvr::MessageRecord record;
    record.text = "see this";
    qvsvr::AnnoRecord anno;
    anno.text = "note";
    anno.items = {"one"};
    m_rx.OnData(record, &anno);
    ASSERT_EQ(m_listener.seen.size(), 1u);
    EXPECT_TRUE(m_listener.seen[0].flags & kRtmMsgAnnoNotOwned);
    EXPECT_TRUE(m_listener.seen[0].flags & kRtmMsgHasAnno);
    EXPECT_EQ(m_listener.seen[0].annoText, "note");
}

TEST_F(RtMsgMgrTest, ConnectingUsesTheTransmitterOfItsVersion)
{
    m_mgr.MessagingConnect("S1");
    EXPECT_EQ(m_tx.calls, (std::vector<std::string>{"join S1"}));
    // Sending the join does not make the channel connected; that takes OnLoggedOn from the
    // receiver. Until then a disconnect sends no logoff.
    m_mgr.MessagingDisconnect();  // not connected yet: nothing
    EXPECT_EQ(m_tx.calls.size(), 1u);

    m_rx.OnUserJoined("u", "User");
    m_rx.OnLoggedOn();
    EXPECT_TRUE(m_mgr.IsConnected());
    m_mgr.MessagingConnect("S1");  // connected: nothing
    EXPECT_EQ(m_tx.calls.size(), 1u);
    m_mgr.MessagingDisconnect();
    EXPECT_FALSE(m_mgr.IsConnected());
    EXPECT_EQ(m_tx.calls.back(), "logoff");
    // Disconnecting also clears the present flag of listed users, though no OnUserLeft arrived for
    // them.
    EXPECT_FALSE(m_mgr.GetUserList()[0]->m_flags & kRtmUserPresent);

    // A version-256 channel logs on with the login; its receiver gets no
    // manager.
    LRtMsgMgr old;
    FakeTx tx256(qvsvr::kVersion256);
    LRtm2Rx rx;
    old.SetLogin("jane", "secret");
    old.Attach(&tx256, &rx);
    old.MessagingConnect("S1");
    EXPECT_EQ(tx256.calls, (std::vector<std::string>{"logon jane"}));
    rx.OnUserJoined("x", "X");
    EXPECT_TRUE(old.GetUserList().empty());
}

TEST_F(RtMsgMgrTest, NoTransmitterIsKeptWithoutACurrentProfile)
{
    auto* cat = dynamic_cast<CRtCatConnection*>(CQVRealTimeUICtlr::GetInstance()->GetCatMgr());
    ASSERT_NE(cat, nullptr);
    LConnectProfileSet& profiles = cat->GetProfiles();
    const int32_t kind = profiles.GetCurrentKind();
    // Kind 7 has no profile here, as the next assertion confirms, so Attach runs without a current
    // one. The earlier kind was saved to be put back for the second half.
    profiles.SetCurrentKind(7);
    ASSERT_EQ(profiles.GetCurrentProfile(), nullptr);

    LRtMsgMgr mgr;
    FakeTx tx(qvsvr::kVersion257);
    LRtm2Rx rx;
    mgr.Attach(&tx, &rx);
    mgr.MessagingConnect("S1");
    rx.OnUserJoined("u1", "Reporter");
    EXPECT_TRUE(tx.calls.empty());
    EXPECT_TRUE(mgr.GetUserList().empty());

    profiles.SetCurrentKind(kind);
    ASSERT_NE(profiles.GetCurrentProfile(), nullptr);
    // The refused Attach is not remembered or retried: the same pair must be attached again once a
    // profile is current, and then connecting sends the join.
    mgr.Attach(&tx, &rx);
    mgr.MessagingConnect("S1");
    EXPECT_EQ(tx.calls, (std::vector<std::string>{"join S1"}));
}

TEST_F(RtMsgMgrTest, OtherCodesAreIgnored)
{
    // Code 9 is answered with 3 and raises no event the listener would see.
    EXPECT_EQ(m_mgr.OnMessage(2028, 9, 0), 3);
    EXPECT_TRUE(m_listener.seen.empty());
    EXPECT_TRUE(m_mgr.IsEventRegistered(9100, 37));
}

}  // namespace
