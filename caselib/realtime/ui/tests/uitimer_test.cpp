// The CAT feeds' poll timer on the application's thread: it ticks by the
// event loop alone, and once killed (by DeInit or the manager's end) no
// tick of it reaches anything, not even one already due.
#include "caselib/realtime/ui/rtdialogs.h"

#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/tests/catlines.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace {

using cattest::Lines;
using cattest::TranscriptLines;

// Runs the event loop until done() holds; false after the bound.
bool PumpTimerUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PumpTimerFor(std::chrono::milliseconds span)
{
    (void)PumpTimerUntil([] { return false; }, span);  // runs the loop for the whole span
}

}  // namespace

TEST(RtUiTimerTest, TicksUntilKilledAndNotAfterEvenWhenDue)
{
    int ticks = 0;
    const uint32_t id = CRealtimeDialogs::StartUiTimer(10, [&] { ++ticks; });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpTimerUntil([&] { return ticks >= 3; })) << "the timer did not tick by the event loop";

    // Due but not yet delivered when it is killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const int before = ticks;
    CRealtimeDialogs::KillUiTimer(id);
    PumpTimerFor(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks, before);
    CRealtimeDialogs::KillUiTimer(id);  // twice, and unknown ids: nothing
    CRealtimeDialogs::KillUiTimer(0);

    // Another thread gets none.
    uint32_t other = 1;
    std::thread([&] { other = CRealtimeDialogs::StartUiTimer(10, [] {}); }).join();
    EXPECT_EQ(other, 0u);
    // Every start has an id of its own.
    const uint32_t a = CRealtimeDialogs::StartUiTimer(1000, [] {});
    const uint32_t b = CRealtimeDialogs::StartUiTimer(1000, [] {});
    EXPECT_NE(a, b);
    EXPECT_NE(a, id);
    CRealtimeDialogs::KillUiTimer(a);
    CRealtimeDialogs::KillUiTimer(b);
}

class RtPolledFeedTest : public testing::Test {
protected:
    void SetUp() override
    {
        CatFeedHost host;
        host.startTimer = &CRealtimeDialogs::StartUiTimer;
        host.killTimer = &CRealtimeDialogs::KillUiTimer;
        SetCatFeedHost(host);
        qvtest::WriteText(m_dir.Path() + "/session.txt", "");
        m_file.SetFileName(m_dir.Path() + "/session.txt");
        m_feed = m_dir.Path() + "/feed.txt";
        qvtest::WriteText(m_feed, "");
        m_profiles.SetCurrentKind(LConnectProfile::kTextFile);
        m_profiles.GetFileProfile().m_catSystemId = 5;
        m_profiles.GetFileProfile().m_filePath = m_feed;
    }
    void TearDown() override
    {
        SetCatFeedHost(CatFeedHost());
        platform::registry::CloseStores();
    }
    void Append(const std::string& bytes)
    {
        std::ofstream out(m_feed, std::ios::binary | std::ios::app);
        out << bytes;
    }

    qvtest::TempDir m_dir{"qvuitimer-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    CTranscriptFileQVRT m_file{5};
    LConnectProfileSet m_profiles;
    std::string m_feed;
};

// A growing text file reaches the transcript by the event loop alone; after
// DeInit and after the manager's end nothing more is read (a tick reaching
// a deleted manager is a use after free under the sanitizers).
TEST_F(RtPolledFeedTest, TheEventLoopPollsTheFeedUntilDeInitAndTheManagersEnd)
{
    auto manager = std::make_unique<CatSystemMgrClass>(&m_profiles);
    ASSERT_TRUE(manager->Init());
    ASSERT_TRUE(manager->OpenConnection(&m_file));
    Append("First\r");
    ASSERT_TRUE(PumpTimerUntil([&] { return TranscriptLines(m_file) == Lines{"First"}; }))
        << "the feed was not polled";

    manager->DeInit();
    Append("Second\r");
    PumpTimerFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"First"}));

    ASSERT_TRUE(manager->Init());
    ASSERT_TRUE(manager->OpenConnection(&m_file));
    ASSERT_TRUE(PumpTimerUntil([&] { return TranscriptLines(m_file).size() >= 2; })) << "not polled after Init";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a tick falls due
    manager.reset();
    PumpTimerFor(std::chrono::milliseconds(1200));
}
