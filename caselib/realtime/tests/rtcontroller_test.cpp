// The realtime controller over a case file: its events and their gate, the
// conversion of realtime transcripts when a case opens (rows read back with
// sqlite3, the draft read back by the transcript library's reader) and the
// ending of a session fed through a CAT connection stand-in.
#include "caselib/realtime/rtcontroller.h"

#include "binderdb/transcriptsets.h"
#include "caselib/framework/domainctlrs.h"
#include "caselib/framework/tests/casefixture.h"
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtcatlink.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtserver.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/tests/rtctlrfixture.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Holds copies of an event's fields, so a test can compare them after Consume has returned without
// keeping the event pointer.
struct Seen {
    int32_t code;
    int32_t id;
    std::string text;
    int32_t kind;
    std::string source;
};

class Listener : public CEventConsumer {
public:
    // Two codes are subscribed to. An event with another code, such as 33, never reaches seen, so
    // an empty seen says nothing about it.
    Listener()
    {
        (void)Subscribe(CRealTimeEvent::kType, CRealTimeEvent::kSessionEnded);
        (void)Subscribe(CRealTimeEvent::kType, CRealTimeEvent::kChange);
    }
    std::string ConsumerName() const override { return "RtListener"; }
    void Consume(CDrxEvent* event) override
    {
        auto* rt = dynamic_cast<CRealTimeEvent*>(event);
        // A failed cast ends Consume here, because ASSERT_NE returns from the void function before
        // the next line reads through rt.
        ASSERT_NE(rt, nullptr);
        seen.push_back({rt->GetCode(), rt->m_transcriptId, rt->m_text, rt->m_changeKind, rt->m_source});
    }
    std::vector<Seen> seen;
};

class Sender : public CEventProducer {
public:
    std::string ProducerName() const override { return "RtTest"; }
};

// The CAT connection: a current feed writing into a session's file.
class FakeCat : public IRtCatConnection {
public:
    bool Init() override { return true; }
    void DeInit() override {}
    bool HasCurrentFeed() override { return file != nullptr; }
    int32_t GetCurrentFeedId() override { return file ? 2 : -1; }
    CTranscriptFileQVRT* GetCurrentTranscript() override { return file; }
    void CloseConnection() override
    {
        // The file must still be alive when the feed lets it go.
        if (file)
            closedWithLines = file->GetLineCount();
        // HasCurrentFeed and GetCurrentFeedId both read this pointer, so from here on they report
        // no feed (false and -1). closes also counts a call made when no file was set.
        file = nullptr;
        ++closes;
    }
    bool OpenConnection(CTranscriptFileQVRT* f) override
    {
        file = f;
        return true;
    }
    CTranscriptFileQVRT* file = nullptr;
    int closes = 0;
    // Starts at -1 so that a feed closed on an empty file, which gives 0, can be told from one
    // never closed with a file.
    int32_t closedWithLines = -1;
};

class FakeUi : public IRealtimeUserInterface {
public:
    // Notes the question and the default offered with it, then gives the answer the test has set;
    // nothing waits for a person.
    bool AskYesNo(const std::string& text, bool defaultYes, Icon) override
    {
        asked.push_back(text);
        askedDefault = defaultYes;
        return answer;
    }
    void ShowMessage(const std::string& text, Icon) override { shown.push_back(text); }
    // Just the id 11003 has a text here. A question built from another string would reach asked as
    // an empty string and fail the comparison there.
    std::string LoadString(int32_t id) override { return id == 11003 ? "Stop realtime?" : ""; }
    bool answer = true;
    // Starts as true so that finding false later proves AskYesNo was called and was given No as
    // its default.
    bool askedDefault = true;
    std::vector<std::string> asked;
    std::vector<std::string> shown;
};

class RtControllerTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        // A case opened by a program with realtime lists its realtime
        // transcripts.
        m_db->SetIncludeRealtime(true);
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
        m_ctlr->SetSessionManager(&m_sessions);
        // The controller is shared by the whole process, so its current transcript is reset rather
        // than assumed empty. The default value has the id -1.
        m_ctlr->SetCurrentTranscript({});
        m_ctlr->SetUserInterface(&m_ui);
        // The factory hands ownership to the controller and keeps a plain pointer for the checks.
        // It runs when the controller makes its CAT manager, so m_cat is null until then. The
        // lambda holds this, and so must be taken back before the fixture goes.
        m_ctlr->SetCatMgrFactory([this] {
            auto cat = std::make_unique<FakeCat>();
            m_cat = cat.get();
            return cat;
        });
        std::filesystem::create_directories(m_db->GetProjectFolder() + "/Transcripts");
    }
    void TearDown() override
    {
        // The controller outlives the fixture but holds pointers to m_sessions and m_ui and a
        // factory that captures this. They are withdrawn here, while those members and the case
        // still exist, and before the base class tears the case down.
        rttest::ReleaseController(*m_ctlr, m_sessions);
        CaseTest::TearDown();
    }
    std::string RtPath(const std::string& guid) { return m_db->GetProjectFolder() + "/Transcripts/" + guid + ".rtx"; }
    std::string PtxPath(const std::string& guid) { return m_db->GetProjectFolder() + "/Transcripts/" + guid + ".ptx"; }
    // Gives the row as sqlite3 prints it, with a bar between columns and an empty field for NULL.
    // "1|" is a realtime transcript with no draft flag, "0|1" one converted to a draft, and "?"
    // means the query gave no result.
    std::string Flags(int id)
    {
        auto out = Sql("SELECT IsRealtime, IsDraft FROM Transcript WHERE TranscriptId = " + std::to_string(id) + ";");
        return out ? *out : "?";
    }
    // The draft as the transcript library reads it: its first two lines.
    static std::string DraftText(const std::string& path)
    {
        CTXFile reader;
        // The marker text keeps a file that cannot be opened apart from a transcript that opens
        // but has no text.
        if (!reader.Open(path, CTranscriptKey()))
            return "<no transcript>";
        std::string text;
        reader.GetRangeText(text, CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 2, 255), false);
        return text;
    }
    // Plays the case framework's announcement. The tests look at rows and files straight after
    // this call, so the conversion has to be finished by the time Fire returns.
    void CaseOpened()
    {
        CDrxEvent opened(CQVRealTimeUICtlr::kCaseEventSource, CQVRealTimeUICtlr::kCaseOpened);
        m_sender.Fire(&opened);
    }
    // A live session of transcript 3 as its starter leaves it: registered,
    // one reference held, current, its feed writing.
    CTranscriptFileQVRT* StartSession()
    {
        if (m_sessions.CreateRtSession(RtPath("t3"), 3) != 1)
            return nullptr;
        CTranscriptFileQVRT* file = m_sessions.GetRealTimeFile(RtPath("t3"));
        m_ctlr->SetCurrentTranscript({3, "t3"});
        // GetCatMgr makes the manager on demand, so this is where FakeCat comes into being and
        // m_cat is set.
        if (m_ctlr->GetCatMgr())
            (void)m_ctlr->GetCatMgr()->OpenConnection(file);
        TextLineClass line;
        for (const char* t : {"Q. Where were you?", "A. At home."}) {
            line.SetText(t);
            // The lines go straight into the file, not through the feed. They are the two that
            // closedWithLines counts and that the draft must contain.
            file->AddLine(&line, 0, nullptr);
        }
        return file;
    }

    // Built after the base class, whose m_caseDir supplies the path, and before SetUp runs, so the
    // variable is in place before the controller is touched.
    qvtest::ScopedEnv m_rtRegistry{"QUOVELLA_REGISTRY_DIR", m_caseDir.Path() + "/registry"};
    CRTSessionManager m_sessions;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
    // Owned by the controller; do not use it after the controller has let its CAT manager go.
    FakeCat* m_cat = nullptr;
    FakeUi m_ui;
    Sender m_sender;
};

TEST_F(RtControllerTest, OneControllerWithItsRegistrations)
{
    EXPECT_EQ(CQVRealTimeUICtlr::GetInstance(), m_ctlr);
    for (int32_t code : {33, 34, 37})
        EXPECT_TRUE(m_ctlr->IsEventRegistered(8800, code)) << code;
    EXPECT_EQ(m_ctlr->ConsumerName(), "QVRealTimeUICtlr");
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);

    // De-initialised: the registrations stay and members are made again.
    (void)m_ctlr->DeInitialize();
    EXPECT_TRUE(m_ctlr->IsEventRegistered(8800, 37));
    EXPECT_NE(m_ctlr->GetMsgMgr(), nullptr);
    EXPECT_NE(m_ctlr->GetCatMgr(), nullptr);
}

// Without a session manager of its own the controller makes one, and the
// case framework's session manager serves realtime paths from it.
TEST_F(RtControllerTest, TheFrameworksSessionManagerReachesTheRealtimeSessions)
{
    m_ctlr->SetSessionManager(nullptr);
    CRTSessionManager* own = m_ctlr->GetSessionManager();
    ASSERT_NE(own, nullptr);
    // A second call must give the same manager, or sessions registered through the first would not
    // be found.
    EXPECT_EQ(m_ctlr->GetSessionManager(), own);
    ASSERT_EQ(own->CreateRtSession(RtPath("t3"), 3), 1);
    CTXSessionMgr* framework = GetRTSessionManager();
    ASSERT_NE(framework, nullptr);
    CTXFile* file = framework->OpenSession(RtPath("t3"));
    ASSERT_NE(file, nullptr);
    // The framework hands out the very file object of the live session, not a second reader on the
    // same path.
    EXPECT_EQ(file, own->FindSession(RtPath("t3"))->m_file.get());
    EXPECT_TRUE(framework->IsOpenSession(file));
    // Starts as false so that true afterwards shows MoveTranscript set it: the move was refused
    // because the session is open.
    bool denied = false;
    EXPECT_FALSE(framework->MoveTranscript(RtPath("t3"), RtPath("t4"), denied));
    EXPECT_TRUE(denied);
    EXPECT_TRUE(framework->CloseSession(file));
    // CloseSession takes the pointer by reference and clears it, so the caller is not left with a
    // stale one.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(own->FindSession(RtPath("t3")), nullptr);  // the last holder let go
    EXPECT_EQ(framework->OpenSession(PtxPath("t3")), nullptr);  // no such transcript file
}

// Without a factory the controller drives the CAT feed manager over the
// stored profiles: opened at once, no feed until a connection is opened.
TEST_F(RtControllerTest, TheDefaultCatConnectionIsTheFeedManager)
{
    // The poll timer the library's entry installs, played here.
    uint32_t timerMs = 0;
    std::function<void()> tick;
    std::vector<uint32_t> killed;
    CQVRealTimeUICtlr::UiDefaults defaults;
    // Both callbacks capture locals of this test by reference, so they must be uninstalled before
    // it returns.
    defaults.startTimer = [&](uint32_t ms, std::function<void()> onTick) {
        timerMs = ms;
        tick = std::move(onTick);
        return 31u;
    };
    defaults.killTimer = [&](uint32_t id) { killed.push_back(id); };
    CQVRealTimeUICtlr::InstallUiDefaults(std::move(defaults));
    (void)m_ctlr->DeInitialize();
    // With the factory emptied and the old members dropped, the next GetCatMgr builds the default
    // connection, which picks up the timer callbacks installed above.
    m_ctlr->SetCatMgrFactory({});
    auto* cat = dynamic_cast<CRtCatConnection*>(m_ctlr->GetCatMgr());
    ASSERT_NE(cat, nullptr);
    EXPECT_TRUE(cat->GetManager().IsInitialised());
    EXPECT_FALSE(m_ctlr->IsConnected());
    EXPECT_EQ(cat->GetCurrentFeedId(), -1);
    EXPECT_EQ(cat->GetCurrentTranscript(), nullptr);
    EXPECT_FALSE(cat->ConnectUDP());  // no internet feed current
    RtServerProfile profile;
    EXPECT_TRUE(cat->GetServerProfile(profile));
    EXPECT_EQ(profile.kind, cat->GetProfiles().GetCurrentKind());
    // Having no feed to end counts as success, so the answer is true.
    EXPECT_TRUE(m_ctlr->DisconnectCurrentRealtimeSession(false, true));

    // The manager polls by the installed timer: a live session on a growing
    // text file gets its lines on the tick alone.
    ASSERT_EQ(timerMs, 500u);
    // Calling an empty std::function throws, so the callback is checked before the test plays the
    // timer by hand.
    ASSERT_TRUE(tick);
    const std::string feed = m_db->GetProjectFolder() + "/feed.txt";
    qvtest::WriteText(feed, "Polled\r");
    // The profile must be complete before StartLiveSession, which opens the feed from it. The
    // system id 5 set here comes back as the current feed id below.
    cat->GetProfiles().SetCurrentKind(LConnectProfile::kTextFile);
    cat->GetProfiles().GetFileProfile().m_catSystemId = 5;
    cat->GetProfiles().GetFileProfile().m_filePath = feed;
    const std::string path = RtPath("{44444444-0000-0000-0000-000000000001}");
    ASSERT_TRUE(m_ctlr->StartLiveSession({4, "{44444444-0000-0000-0000-000000000001}"}, path));
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, 4);
    EXPECT_EQ(cat->GetCurrentFeedId(), 5);
    tick();
    // The carriage return ended the line in the feed; in the realtime file the byte 0xFB ends each
    // piece, so "Polled\r" is stored as "Polled" and 0xFB after the leading "P" and 0xFB.
    EXPECT_EQ(qvtest::ReadText(path), "P\xFBPolled\xFB");
    m_ctlr->EndLiveSession(path);
    EXPECT_FALSE(cat->HasCurrentFeed());
    EXPECT_FALSE(std::filesystem::exists(path));  // the last release deletes it
    // A start that fails must not leave transcript 4 current, hence the -1 expected next.
    EXPECT_FALSE(m_ctlr->StartLiveSession({4, "x"}, m_db->GetProjectFolder() + "/not-realtime.txt"));
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);

    (void)m_ctlr->DeInitialize();
    // DeInitialize must hand back the id that startTimer returned, once. It therefore runs while
    // killTimer is still installed, and the defaults are cleared after it.
    EXPECT_EQ(killed, (std::vector<uint32_t>{31u}));
    CQVRealTimeUICtlr::InstallUiDefaults({});
}

TEST_F(RtControllerTest, NothingIsAnnouncedWhileNoTranscriptIsCurrent)
{
    Listener listener;
    for (int32_t none : {-1, 0}) {
        m_ctlr->SetCurrentTranscript({none, "x"});
        m_ctlr->NotifyRealtimeChange({5, "g5"}, 5);
        m_ctlr->NotifySessionEnded();
        // The id stays as it was, 0 included. Had NotifySessionEnded gone past the gate, it would
        // have reset the id to -1.
        EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, none);
    }
    EXPECT_TRUE(listener.seen.empty());

    // Another transcript's record is announced as long as one is current.
    m_ctlr->SetCurrentTranscript({3, "t3"});
    m_ctlr->NotifyRealtimeChange({5, "g5"}, 5);
    // Ending the session clears the current transcript, which shuts the gate again. The change
    // sent next is dropped, so three calls give two events.
    m_ctlr->NotifySessionEnded();
    m_ctlr->NotifyRealtimeChange({5, "g5"}, 5);
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[0].code, 37);
    EXPECT_EQ(listener.seen[0].id, 5);
    EXPECT_EQ(listener.seen[0].text, "g5");
    EXPECT_EQ(listener.seen[0].kind, 5);
    EXPECT_EQ(listener.seen[0].source, "Realtime");
    EXPECT_EQ(listener.seen[1].code, 34);
    // The event still names transcript 3 although the controller has forgotten it by now, so the
    // event has to be filled before the reset.
    EXPECT_EQ(listener.seen[1].id, 3);
    EXPECT_EQ(listener.seen[1].text, "t3");
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);
    EXPECT_TRUE(m_ctlr->GetCurrentTranscript().guid.empty());
}

// A session's text left behind by a process that ended without closing it.
TEST_F(RtControllerTest, ACaseOpenConvertsLeftoverRealtimeTranscripts)
{
    // The literal is split because a hex escape takes in all hex digits that follow: written as
    // one, "\xFBA" would swallow the A of the second line.
    qvtest::WriteText(RtPath("t3"), "Q. Your name?\xFB" "A. Smith.\xFB");
    Listener listener;
    CaseOpened();
    EXPECT_EQ(Flags(3), "0|1\n");
    EXPECT_EQ(DraftText(PtxPath("t3")), "Q. Your name? A. Smith.");
    EXPECT_FALSE(std::filesystem::exists(RtPath("t3")));
    EXPECT_EQ(m_sessions.FindSession(RtPath("t3")), nullptr);
    EXPECT_TRUE(listener.seen.empty());  // no transcript was current

    // A case without realtime transcripts: nothing happens.
    CaseOpened();
    EXPECT_TRUE(listener.seen.empty());
}

TEST_F(RtControllerTest, ConversionsAreAnnouncedWhileATranscriptIsCurrent)
{
    m_ctlr->SetCurrentTranscript({2, "t2"});
    Listener listener;
    CaseOpened();
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[0].kind, 11);
    EXPECT_EQ(listener.seen[0].id, 3);
    EXPECT_EQ(listener.seen[0].text, "t3");
    // Kind 11 carries the id of the converted transcript, 3, while kind 12 carries that of the
    // current one, 2. The two ids differ here so that a mix-up would show.
    EXPECT_EQ(listener.seen[1].kind, 12);
    EXPECT_EQ(listener.seen[1].id, 2);
}

TEST_F(RtControllerTest, AFileHeldElsewhereIsNotConverted)
{
    qvtest::WriteText(RtPath("t3"), "held\xFB");
    const int fd = ::open(RtPath("t3").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file description, not to the process. The controller's own
    // open of the file therefore conflicts with this one, and a single process can play the other
    // holder.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    qvtest::LogWatch log(0);
    CaseOpened();
    ::close(fd);
    EXPECT_EQ(Flags(3), "1|\n");
    EXPECT_FALSE(std::filesystem::exists(PtxPath("t3")));
    EXPECT_TRUE(std::filesystem::exists(RtPath("t3")));
    EXPECT_NE(log.Text().find("Failed to convert realtime transcripts!"), std::string::npos);
}

// The draft cannot be written: the realtime text stays for the next try.
TEST_F(RtControllerTest, AFailedSaveKeepsTheRealtimeText)
{
    const std::string bytes = "kept\xFB";
    qvtest::WriteText(RtPath("t3"), bytes);
    {
        // Renames fail with EIO and other file steps go through, so the save gets as far as
        // putting the draft under its final name.
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Rename ? platform::fs::Fault::Error(EIO) : platform::fs::Fault::None();
        });
        // The faults last as long as the enclosing block, so the checks below read the real file
        // system.
        CaseOpened();
    }
    EXPECT_EQ(Flags(3), "1|\n");
    EXPECT_EQ(qvtest::ReadText(RtPath("t3")), bytes);
    EXPECT_FALSE(std::filesystem::exists(PtxPath("t3")));
    EXPECT_EQ(m_sessions.FindSession(RtPath("t3")), nullptr);
}

TEST_F(RtControllerTest, AMissingRowIsAddedFromTheDescription)
{
    m_ctlr->SetCurrentTranscript({3, "t3"});
    CTranscriptInfo info;
    info.m_strGUID = "t9";
    info.m_strName = "Nine";
    info.m_bRealtime = true;
    // The session is registered under the id 99, which has no row. The GUID in its path, t9, is
    // the one given in the description.
    ASSERT_EQ(m_sessions.CreateRtSession(RtPath("t9"), 99), 1);
    Listener listener;
    // Passed by reference: it goes in as 99 and comes back as the id of the row that was added,
    // which is also the id announced.
    int32_t id = 99;
    ASSERT_EQ(m_ctlr->ConvertRealtimeTranscript(nullptr, id, &info), 1);
    EXPECT_NE(id, 99);
    EXPECT_EQ(Sql("SELECT IsRealtime, IsDraft, Name FROM Transcript WHERE GUID = 't9';").value_or("?"), "0|1|Nine\n");
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].kind, 11);
    EXPECT_EQ(listener.seen[0].id, id);

    // Without a description, an id or a session nothing is done.
    int32_t zero = 0;
    EXPECT_EQ(m_ctlr->ConvertRealtimeTranscript(nullptr, zero, &info), 0);
    EXPECT_EQ(m_ctlr->ConvertRealtimeTranscript(nullptr, id, nullptr), 0);
    info.m_strGUID = "t8";
    EXPECT_EQ(m_ctlr->ConvertRealtimeTranscript(nullptr, id, &info), 0);
}

TEST_F(RtControllerTest, EndingASessionConvertsItsTranscriptAfterTheFeedLetsGo)
{
    ASSERT_NE(StartSession(), nullptr);
    ASSERT_TRUE(m_ctlr->IsConnected());
    Listener listener;
    EXPECT_TRUE(m_ctlr->DisconnectAndNotify(false, true));
    EXPECT_TRUE(m_ui.asked.empty());
    EXPECT_EQ(m_cat->closes, 1);
    // Both lines were still readable when the feed closed, so the file was released after the feed
    // and not before it.
    EXPECT_EQ(m_cat->closedWithLines, 2);
    EXPECT_FALSE(m_ctlr->IsConnected());

    std::vector<std::pair<int32_t, int32_t>> codes;
    for (const Seen& s : listener.seen)
        codes.emplace_back(s.code, s.kind);
    // The order matters: the session's end (34) must come last, because it clears the current
    // transcript and later changes would be dropped. Kinds 11 and 12 are those a case open also
    // announces; kind 10 comes before them.
    EXPECT_EQ(codes, (std::vector<std::pair<int32_t, int32_t>>{{37, 10}, {37, 11}, {37, 12}, {34, 0}}));
    EXPECT_EQ(Flags(3), "0|1\n");
    EXPECT_EQ(DraftText(PtxPath("t3")), "Q. Where were you? A. At home.");
    EXPECT_FALSE(std::filesystem::exists(RtPath("t3")));
    EXPECT_EQ(m_sessions.FindSession(RtPath("t3")), nullptr);
    EXPECT_EQ(m_ctlr->GetCurrentTranscript().id, -1);
}

TEST_F(RtControllerTest, AnsweringNoLeavesTheSessionRunning)
{
    ASSERT_NE(StartSession(), nullptr);
    Listener listener;
    // Set before the call, since AskYesNo returns it at once. The first argument below asks for
    // the question; the test above passes false there and asked stays empty.
    m_ui.answer = false;
    EXPECT_FALSE(m_ctlr->DisconnectCurrentRealtimeSession(true, false));
    ASSERT_EQ(m_ui.asked.size(), 1u);
    EXPECT_EQ(m_ui.asked[0], "Stop realtime?");
    EXPECT_FALSE(m_ui.askedDefault);
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_TRUE(m_ctlr->IsConnected());
    EXPECT_EQ(Flags(3), "1|\n");
}

TEST_F(RtControllerTest, DisconnectingWithoutAFeedOnlyLogs)
{
    Listener listener;
    // With a transcript current the gate is open, so an empty seen means that nothing was sent,
    // not that it was held back.
    m_ctlr->SetCurrentTranscript({3, "t3"});
    qvtest::LogWatch log(0);
    EXPECT_TRUE(m_ctlr->DisconnectCurrentRealtimeSession(true, true));
    EXPECT_NE(log.Text().find("CatMgr does not think we are connected!"), std::string::npos);
    EXPECT_TRUE(listener.seen.empty());
    // The first argument would allow the question, so its absence shows that the check for a feed
    // comes before it.
    EXPECT_TRUE(m_ui.asked.empty());
}

}  // namespace
