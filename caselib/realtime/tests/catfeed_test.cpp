// The feed manager with real feeds: a serial line over a pseudo-terminal, a
// simulation file, a text file that grows; each into a realtime transcript
// file whose lines and text file are read back.
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "foundation/serialport.h"

#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "caselib/realtime/tests/catlines.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using cattest::Lines;
using cattest::TranscriptLines;

void Append(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

class CatFeedTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_textPath = m_dir.Path() + "/session.txt";
        qvtest::WriteText(m_textPath, "");
        m_file.SetFileName(m_textPath);
        CatFeedHost host;
        host.showMessage = [this](const std::string& text, CatIcon) { m_messages.push_back(text); };
        host.askYesNo = [this](const std::string& text, CatIcon) {
            m_questions.push_back(text);
            return m_answer;
        };
        host.startTimer = [this](uint32_t ms, std::function<void()> tick) {
            m_timerMs = ms;
            m_tick = std::move(tick);
            return 42u;
        };
        host.killTimer = [this](uint32_t id) { m_killed.push_back(id); };
        host.serverConnect = [this](bool simulated) {
            m_server.push_back(simulated ? "connect sim" : "connect");
            return true;
        };
        host.serverDisconnect = [this](bool simulated) {
            m_server.push_back(simulated ? "disconnect sim" : "disconnect");
        };
        host.programFolder = m_dir.Path();
        SetCatFeedHost(host);
    }
    void TearDown() override
    {
        m_manager.reset();
        SetCatFeedHost(CatFeedHost());
        platform::registry::CloseStores();
    }
    CatSystemMgrClass& Manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<CatSystemMgrClass>(&m_profiles);
            EXPECT_TRUE(m_manager->Init());
        }
        return *m_manager;
    }
    // The text file as its format is: every line its text and 251.
    static std::string Format(const Lines& lines)
    {
        std::string bytes;
        for (const std::string& l : lines)
            bytes += l + '\xfb';
        return bytes;
    }

    qvtest::TempDir m_dir{"qvcatfeed-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    std::string m_textPath;
    CTranscriptFileQVRT m_file{3};
    LConnectProfileSet m_profiles;
    std::unique_ptr<CatSystemMgrClass> m_manager;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_server;
    std::vector<uint32_t> m_killed;
    bool m_answer = false;
    uint32_t m_timerMs = 0;
    std::function<void()> m_tick;
};

}  // namespace

TEST_F(CatFeedTest, InitStartsTheTimerAndDeInitKillsIt)
{
    CatSystemMgrClass& mgr = Manager();
    EXPECT_TRUE(mgr.IsInitialised());
    EXPECT_EQ(m_timerMs, 500u);
    ASSERT_TRUE(m_tick);
    ASSERT_NE(mgr.GetCipher(), nullptr);
    EXPECT_TRUE(mgr.Init());  // once
    mgr.DeInit();
    EXPECT_EQ(m_killed, (std::vector<uint32_t>{42}));
    EXPECT_EQ(mgr.GetCipher(), nullptr);
    EXPECT_FALSE(mgr.IsInitialised());
}

TEST_F(CatFeedTest, FeedsAreKeptPerId)
{
    CatSystemMgrClass& mgr = Manager();
    LCatSystem* ascii = mgr.GetCatSystem(5);
    ASSERT_NE(ascii, nullptr);
    EXPECT_EQ(mgr.GetCatSystem(5), ascii);
    EXPECT_EQ(mgr.GetCatSystem(0), nullptr);
    EXPECT_EQ(mgr.GetCatSystem(0), nullptr);

    m_profiles.SetCurrentKind(LConnectProfile::kTextFile);
    m_profiles.GetFileProfile().m_catSystemId = 0;
    m_profiles.GetFileProfile().m_filePath = m_dir.Path() + "/feed.txt";
    EXPECT_FALSE(mgr.OpenConnection(&m_file));
    EXPECT_FALSE(mgr.IsConnected());
    EXPECT_TRUE(m_messages.empty());  // no feed: no message
}

// A text file another program keeps writing: each tick reads exactly what
// was appended since; an idle feed flushes the text file after 31 ticks.
TEST_F(CatFeedTest, GrowingTextFile)
{
    const std::string feed = m_dir.Path() + "/feed.txt";
    qvtest::WriteText(feed, "First\r");
    m_profiles.SetCurrentKind(LConnectProfile::kTextFile);
    m_profiles.GetFileProfile().m_catSystemId = 5;
    m_profiles.GetFileProfile().m_linesPerPage = 30;
    m_profiles.GetFileProfile().m_filePath = feed;
    CatSystemMgrClass& mgr = Manager();
    m_file.SetHold(true);
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    EXPECT_FALSE(m_file.IsHeld());
    EXPECT_EQ(m_file.GetLinesPerPage(), 30);

    m_tick();
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First"}));
    m_tick();  // nothing new
    EXPECT_EQ(mgr.GetIdleCount(), 1);
    Append(feed, "Sec");
    m_tick();
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First", "Sec"}));
    EXPECT_EQ(mgr.GetIdleCount(), 0);
    Append(feed, "ond\r");
    m_tick();
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First", "Second"}));

    for (int i = 0; i < 30; ++i)
        m_tick();
    EXPECT_EQ(mgr.GetIdleCount(), 30);
    m_tick();
    EXPECT_EQ(mgr.GetIdleCount(), 0);  // flushed, counting again
    // Every revision of a line is appended; nothing is removed.
    EXPECT_EQ(qvtest::ReadText(m_textPath), Format({"F", "First", "S", "Sec", "Second"}));

    // Closed: the session's transcript collects lines on hold.
    mgr.CloseConnection();
    EXPECT_FALSE(mgr.IsConnected());
    EXPECT_TRUE(m_file.IsHeld());
    mgr.CloseConnection();  // no feed: nothing
    m_tick();               // no feed: nothing
    TextLineClass line;
    line.SetText("held");
    m_file.AddLine(&line, 0, nullptr);
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First", "Second"}));
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First", "Second", "held"}));
}

TEST_F(CatFeedTest, SimulationPlaysInALoopWithoutAGapTick)
{
    qvtest::WriteText(m_dir.Path() + "/sim.txt", "ABCDEFGHIJKL\n");
    m_profiles.SetCurrentKind(LConnectProfile::kSimulation);  // "sim.txt" beside the program
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    EXPECT_EQ(m_server, (std::vector<std::string>{"connect sim"}));
    LCatSystem* sim = mgr.GetCurrent();
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->ProcessInput());  // 9 bytes
    EXPECT_TRUE(sim->ProcessInput());  // the last 4, then back to the start
    EXPECT_TRUE(sim->ProcessInput());  // 9 from the start
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"ABCDEFGHIJKL", "ABCDEFGHI"}));
    mgr.CloseConnection();
    EXPECT_EQ(m_file.GetDepoLines(), 2);
    EXPECT_EQ(m_server.back(), "disconnect sim");
}

TEST_F(CatFeedTest, OpeningFailuresAreTold)
{
    CatSystemMgrClass& mgr = Manager();
    m_profiles.SetCurrentKind(LConnectProfile::kSimulation);
    m_profiles.GetSimProfile().m_filePath = "";
    EXPECT_FALSE(mgr.OpenConnection(&m_file));
    m_profiles.GetSimProfile().m_filePath = "missing.txt";
    EXPECT_FALSE(mgr.OpenConnection(&m_file));
    m_profiles.SetCurrentKind(LConnectProfile::kTextFile);
    m_profiles.GetFileProfile().m_catSystemId = 5;
    m_profiles.GetFileProfile().m_filePath = m_dir.Path() + "/missing.txt";
    EXPECT_FALSE(mgr.OpenConnection(&m_file));
    m_profiles.SetCurrentKind(LConnectProfile::kSerial);
    LSerialProfile* serial = m_profiles.NewSerialProfile();
    serial->m_serialPort = m_dir.Path() + "/not-a-terminal";
    qvtest::WriteText(serial->m_serialPort, "");
    EXPECT_FALSE(mgr.OpenConnection(&m_file));
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{
                  "The text file is not set in the current connection license.",
                  "The text file is not set in the current connection license.",
                  "Can't open CAT system text file.",
                  serial->m_serialPort +
                      " could not be opened.\nThis may be because it is in use by another application.\nPlease "
                      "check and try again."}));
    EXPECT_FALSE(mgr.IsConnected());
}

namespace {

class SerialFeedTest : public CatFeedTest {
protected:
    void SetUp() override
    {
        CatFeedTest::SetUp();
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_serial = m_profiles.NewSerialProfile();
        m_serial->m_serialPort = name;
        m_serial->m_baudRate = 9600;
        m_serial->m_catSystemId = 5;
        m_serial->m_logInput = true;
        m_logPath = m_dir.Path() + "/logs/deep/cat.log";
        m_serial->m_logPath = m_logPath;
        m_profiles.SetCurrentKind(LConnectProfile::kSerial);
    }
    void TearDown() override
    {
        CatFeedTest::TearDown();
        ::close(m_slave);
        ::close(m_master);
    }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Ticks until the transcript shows the lines, for at most 20 s.
    bool TickUntil(const Lines& lines)
    {
        for (int i = 0; i < 400; ++i) {
            m_tick();
            if (TranscriptLines(m_file) == lines)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Ticks until the log holds n bytes, for at most 20 s.
    bool TickUntilLogged(size_t n)
    {
        for (int i = 0; i < 400 && qvtest::ReadText(m_logPath).size() < n; ++i) {
            m_tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return qvtest::ReadText(m_logPath).size() >= n;
    }

    int m_master = -1;
    int m_slave = -1;
    LSerialProfile* m_serial = nullptr;
    std::string m_logPath;
};

}  // namespace

// Every byte from the line reaches the log unchanged, also those the parser
// drops.
TEST_F(SerialFeedTest, LineIsParsedAndLogged)
{
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file)) << (m_messages.empty() ? "" : m_messages[0]);
    EXPECT_TRUE(GetSerialPort().IsOpen());
    const std::string bytes = std::string("Q: Where\x01\xff were you?\r") + '\0' + "\xfb" "A: Home\r";
    Send(bytes);
    EXPECT_TRUE(TickUntil({"Q: Where were you?", "A: Home"})) << testing::PrintToString(TranscriptLines(m_file));
    EXPECT_TRUE(TickUntilLogged(bytes.size()));
    mgr.CloseConnection();
    EXPECT_FALSE(GetSerialPort().IsOpen());
    EXPECT_EQ(qvtest::ReadText(m_logPath), bytes);
    EXPECT_TRUE(m_questions.empty());  // no log file yet: nothing asked

    // A manager ended with the feed open gives the port back.
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    m_manager.reset();
    EXPECT_FALSE(GetSerialPort().IsOpen());
}

// An idle line never holds the tick, which runs on the user-interface
// thread: ten ticks half a second apart, each over in a blink, and a line
// sent after them still arrives.
TEST_F(SerialFeedTest, AnIdleLineDoesNotHoldTheTick)
{
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file)) << (m_messages.empty() ? "" : m_messages[0]);
    auto longest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        m_tick();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 2 ? 500 : 20));
    }
    EXPECT_LT(longest, std::chrono::milliseconds(250));
    Send("A: Here\r");
    EXPECT_TRUE(TickUntil({"A: Here"})) << testing::PrintToString(TranscriptLines(m_file));
    mgr.CloseConnection();
}

TEST_F(SerialFeedTest, OldLogIsDeletedOnlyWhenTheUserSaysSo)
{
    ASSERT_EQ(::mkdir((m_dir.Path() + "/logs").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((m_dir.Path() + "/logs/deep").c_str(), 0700), 0);
    qvtest::WriteText(m_logPath, "old");
    CatSystemMgrClass& mgr = Manager();
    m_answer = false;
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    Send("x\r");
    ASSERT_TRUE(TickUntil({"x"}));
    ASSERT_TRUE(TickUntilLogged(5));
    mgr.CloseConnection();
    EXPECT_EQ(qvtest::ReadText(m_logPath), "oldx\r");
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], "Delete cat.log file?");

    // Lines in the transcript: not asked again.
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    EXPECT_EQ(m_questions.size(), 1u);
    mgr.CloseConnection();

    CTranscriptFileQVRT fresh(4);
    m_answer = true;
    ASSERT_TRUE(mgr.OpenConnection(&fresh));
    EXPECT_EQ(m_questions.size(), 2u);
    mgr.CloseConnection();
    EXPECT_EQ(qvtest::ReadText(m_logPath), "");
}

// A second writer of the same log is refused; the feed runs without a log.
TEST_F(SerialFeedTest, LogHeldByAnotherWriter)
{
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    ASSERT_NE(mgr.GetCurrent(), nullptr);
    // Another feed object of the same kind, on the same log.
    std::unique_ptr<LCatSystem> other(MakeLocalCatSystem(5));
    char name[256] = {};
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    LSerialProfile second(2);
    second.m_serialPort = name;
    second.m_logInput = true;
    second.m_logPath = m_logPath;
    // The process has one serial port: the other feed takes it over, while
    // the manager's feed still holds the log.
    (void)GetSerialPort().Close();
    EXPECT_TRUE(other->Open(&second, &m_file));
    EXPECT_EQ(m_messages.back(),
              "Cannot open serial port log file 'cat.log'. There may be other users connected to this file.");
    other->Close();
    ::close(slave);
    ::close(master);
}

namespace {

// A feed that asks to be reconnected to another transcript on its first
// tick.
class ReconnectingFeed : public LCatSystem {
public:
    bool Open(LConnectProfile*, CTranscriptFileQVRT* transcript) override
    {
        m_transcript = transcript;
        m_open = 1;
        ++opens;
        return true;
    }
    void Close() override { m_open = 0; }
    bool ProcessInput() override
    {
        if (request.transcript) {
            SReconnect r = request;
            request.transcript = nullptr;
            throw r;
        }
        return false;
    }
    int32_t GetId() override { return 50; }
    void Reset() override {}

    SReconnect request;
    int opens = 0;
};

}  // namespace

TEST_F(CatFeedTest, ReconnectRequestReopensOnlyWhenTheUserAgrees)
{
    CatSystemMgrClass& mgr = Manager();
    auto* feed = new ReconnectingFeed();
    mgr.AdoptCatSystem(50, feed);
    m_profiles.SetCurrentKind(LConnectProfile::kTextFile);
    m_profiles.GetFileProfile().m_catSystemId = 50;
    CTranscriptFileQVRT other(9);
    other.SetSessionPath("/cases/Smith.rtx");

    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    feed->request.transcript = &other;
    feed->request.ask = 1;
    m_answer = false;
    mgr.TimerMsg();
    EXPECT_FALSE(mgr.IsConnected());
    EXPECT_TRUE(m_file.IsHeld());
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].rfind("This realtime transcript stream was connected to the existing transcript "
                                   "'/cases/Smith.rtx'\r\n\r\nYou have two options:",
                                   0),
              0u);

    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    feed->request.transcript = &other;
    m_answer = true;
    mgr.TimerMsg();
    EXPECT_TRUE(mgr.IsConnected());
    EXPECT_EQ(feed->GetTranscript(), &other);
    EXPECT_EQ(feed->opens, 3);

    // Not asked: straight back.
    feed->request.transcript = &m_file;
    feed->request.ask = 0;
    mgr.TimerMsg();
    EXPECT_EQ(feed->GetTranscript(), &m_file);
    EXPECT_EQ(m_questions.size(), 2u);
}

// A write to the input log that fails is logged; the bytes logged before
// stay, the feed's lines still reach the transcript, and later bytes are
// logged again.
TEST_F(SerialFeedTest, AFailedLogWriteIsToldAndKeepsTheLogAndTheFeed)
{
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    Send("x\r");
    ASSERT_TRUE(TickUntil({"x"}));
    ASSERT_TRUE(TickUntilLogged(2));
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC, "cat.log");
        qvtest::LogWatch log;
        Send("y\r");
        EXPECT_TRUE(TickUntil({"x", "y"}));
        EXPECT_NE(log.Text().find("Could not write the serial log: No space left on device"), std::string::npos);
    }
    EXPECT_EQ(qvtest::ReadText(m_logPath), "x\r");
    Send("z\r");
    EXPECT_TRUE(TickUntil({"x", "y", "z"}));
    EXPECT_TRUE(TickUntilLogged(4));
    mgr.CloseConnection();
    EXPECT_EQ(qvtest::ReadText(m_logPath), "x\rz\r");
}

// The log's last bytes may be lost with a close that fails: it is told as
// a failed write is, and the connection still closes.
TEST_F(SerialFeedTest, AFailedLogCloseIsTold)
{
    CatSystemMgrClass& mgr = Manager();
    ASSERT_TRUE(mgr.OpenConnection(&m_file));
    Send("x\r");
    ASSERT_TRUE(TickUntil({"x"}));
    ASSERT_TRUE(TickUntilLogged(2));
    platform::fs::FaultyFileSystem faults;
    faults.FailNth(platform::fs::Op::Close, 1, EIO, "cat.log");
    qvtest::LogWatch log;
    mgr.CloseConnection();
    EXPECT_FALSE(mgr.IsConnected());
    EXPECT_NE(log.Text().find("Could not close the serial log: Input/output error"), std::string::npos);
}
