#include "foundation/lmsgthread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace QVFC;

namespace {

// Generous bound for waits that should end at once; never a pacing sleep.
constexpr uint32_t kLongWait = 20000;

class Recorder : public LMsgThread {
public:
    Recorder() : LMsgThread("recorder") {}
    ~Recorder() override { Shutdown(); }

    const LMsgMap* GetMessageMap() const override { return &kMap; }
    int32_t OnUnhandledMessage(const LMsg& message) override
    {
        Note(1000 + message.code, message.value);
        return -1;
    }

    int32_t OnFirst(uintptr_t value, void*) { return Note(1, value); }
    int32_t OnSecond(uintptr_t value, void* object)
    {
        if (object)
            static_cast<LEvent*>(object)->Set();
        return Note(2, value);
    }
    int32_t OnBase(uintptr_t value, void*) { return Note(3, value); }
    int32_t OnStop(uintptr_t value, void*)
    {
        Shutdown();
        return Note(4, value);
    }

    std::vector<std::pair<uint32_t, uintptr_t>> Seen()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_seen;
    }
    std::thread::id HandlerThread()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_handlerThread;
    }

private:
    int32_t Note(uint32_t which, uintptr_t value)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_seen.emplace_back(which, value);
        m_handlerThread = std::this_thread::get_id();
        return static_cast<int32_t>(which);
    }

    static const LMsgMapEntry kBaseEntries[];
    static const LMsgMapEntry kEntries[];
    static const LMsgMap kBaseMap;
    static const LMsgMap kMap;

    std::mutex m_mutex;
    std::vector<std::pair<uint32_t, uintptr_t>> m_seen;
    std::thread::id m_handlerThread;
};

const LMsgMapEntry Recorder::kBaseEntries[] = {
    {30, 0, QV_MSG_HANDLER(&Recorder::OnBase), 0, 0},
    {10, 0, QV_MSG_HANDLER(&Recorder::OnBase), 0, 0},  // shadowed by the first table
    {0, 0, nullptr, 0, 0},
};
const LMsgMapEntry Recorder::kEntries[] = {
    {10, 0, QV_MSG_HANDLER(&Recorder::OnFirst), 0, 0},
    {20, 0, QV_MSG_HANDLER(&Recorder::OnSecond), 0, 0},
    {40, 0, QV_MSG_HANDLER(&Recorder::OnStop), 0, 0},
    {0, 0, nullptr, 0, 0},
};
const LMsgMap Recorder::kBaseMap = {nullptr, kBaseEntries};
const LMsgMap Recorder::kMap = {&kBaseMap, kEntries};

}  // namespace

// Messages posted from several threads are handled on the target's thread,
// each poster's in its order; tables chain, and a code without an entry
// reaches OnUnhandledMessage.
TEST(LMsgThread, DispatchesOnItsThreadInOrder)
{
    Recorder r;
    ASSERT_TRUE(r.Start());
    std::thread poster([&r] {
        for (uintptr_t i = 0; i < 50; ++i)
            r.Post(10, i);
    });
    poster.join();
    r.Post(30, 7);
    r.Post(99, 8);
    LEvent done;
    r.Post(20, 9, &done);
    ASSERT_TRUE(done.Wait(kLongWait));
    r.Shutdown();
    EXPECT_FALSE(r.IsRunning());

    const auto seen = r.Seen();
    // The empty message of Shutdown is dispatched when the loop takes it
    // before it sees the running flag cleared.
    ASSERT_GE(seen.size(), 53u);
    ASSERT_LE(seen.size(), 54u);
    if (seen.size() == 54) {
        EXPECT_EQ(seen[53], std::make_pair(1000u, uintptr_t{0}));
    }
    for (uintptr_t i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], std::make_pair(1u, i));
    EXPECT_EQ(seen[50], std::make_pair(3u, uintptr_t{7}));
    EXPECT_EQ(seen[51], std::make_pair(1099u, uintptr_t{8}));
    EXPECT_EQ(seen[52], std::make_pair(2u, uintptr_t{9}));
    EXPECT_NE(r.HandlerThread(), std::this_thread::get_id());
}

TEST(LMsgThread, ShutdownWithoutStartEmptiesTheQueue)
{
    Recorder r;
    r.Post(10, 1);
    r.Post(10, 2);
    r.Shutdown();
    EXPECT_EQ(r.GetQueue().Count(), 0u);
    EXPECT_TRUE(r.Seen().empty());
    EXPECT_FALSE(r.SetPriority(2));  // no thread
}

TEST(LMsgThread, DispatchResults)
{
    Recorder r;
    EXPECT_EQ(r.Dispatch(LMsg{20, 4, nullptr}), 2);
    EXPECT_EQ(r.Dispatch(LMsg{55, 0, nullptr}), -1);
    LMsgTarget plain;
    EXPECT_EQ(plain.Dispatch(LMsg{10, 0, nullptr}), 0);
}

// Clear wakes a reader waiting on the queue; it finds nothing and, still
// running, waits again for the next message.
TEST(LMsgQueue, ClearWakesWaitingReader)
{
    LMsgQueue queue(1);
    LEvent woke;
    LMsg taken;
    bool got = true;
    std::thread reader([&] {
        got = queue.Get(taken, true);
        woke.Set();
    });
    queue.Clear();
    ASSERT_TRUE(woke.Wait(kLongWait));
    reader.join();
    EXPECT_FALSE(got);

    EXPECT_TRUE(queue.Post(5, 6, nullptr));
    EXPECT_TRUE(queue.Get(taken, false));
    EXPECT_EQ(taken.code, 5u);
    EXPECT_EQ(taken.value, 6u);
    EXPECT_FALSE(queue.Get(taken, false));
}

TEST(LMsgTarget, LoopKeepsRunningAfterClear)
{
    Recorder r;
    ASSERT_TRUE(r.Start());
    r.GetQueue().Clear();
    LEvent done;
    r.Post(20, 1, &done);
    EXPECT_TRUE(done.Wait(kLongWait));
    EXPECT_TRUE(r.IsRunning());
    r.Shutdown();
    EXPECT_FALSE(r.IsRunning());
}

// A message thread destroyed while its loop runs stops the loop first.
TEST(LMsgThread, DestroyedWhileRunning)
{
    {
        LMsgThread plain("plain");
        ASSERT_TRUE(plain.Start());
        for (int i = 0; i < 100; ++i)
            plain.Post(static_cast<uint32_t>(i + 1));
        EXPECT_TRUE(plain.IsRunning());
    }
    SUCCEED();  // returned: the loop was stopped and its thread ended
}

namespace {

// A message thread whose loop begins only when let through, so that a
// Shutdown can come first.
class LateLoop : public LMsgThread {
public:
    int32_t Run() override
    {
        gate.Lock();
        return LMsgThread::Run();
    }
    // Stops a loop that missed the Shutdown, so that the test can end.
    void Rescue()
    {
        SetRunningLoop(false);
        Post(0);
    }
    LEvent gate;
};

}  // namespace

// A Shutdown that comes before the thread reaches its loop still stops it:
// the loop does not set the running flag again.
TEST(LMsgThread, ShutdownBeforeTheLoopBegins)
{
    LateLoop t;
    ASSERT_TRUE(t.Start());
    LEvent stopped;
    std::thread stopper([&] {
        t.Shutdown();
        stopped.Set();
    });
    while (t.IsRunningLoop())
        std::this_thread::yield();
    t.gate.Set();  // the loop begins after the flag was cleared
    const bool ended = stopped.Wait(kLongWait);
    EXPECT_TRUE(ended);
    if (!ended)
        t.Rescue();
    stopper.join();
    EXPECT_FALSE(t.IsRunning());
}

// A handler may shut its own target down: the loop ends after it returns.
TEST(LMsgThread, ShutdownFromAHandler)
{
    Recorder r;
    ASSERT_TRUE(r.Start());
    r.Post(40, 1);
    ASSERT_TRUE(r.Wait(kLongWait));
    EXPECT_FALSE(r.IsRunning());
    ASSERT_FALSE(r.Seen().empty());
    EXPECT_EQ(r.Seen().front(), std::make_pair(4u, uintptr_t{1}));
}

namespace {

class Gate : public LThread {
public:
    int32_t Run() override
    {
        started.Set();
        release.Lock();
        return 0;
    }
    ~Gate() override
    {
        release.Set();
        Wait(LEvent::kInfinite);
    }
    LEvent started;
    LEvent release;
};

}  // namespace

TEST(LThread, RunsWaitsAndTakesPriority)
{
    Gate g;
    EXPECT_FALSE(g.IsRunning());
    EXPECT_FALSE(g.Wait(0));
    ASSERT_TRUE(g.Start());
    ASSERT_TRUE(g.started.Wait(kLongWait));
    EXPECT_TRUE(g.IsRunning());
    EXPECT_FALSE(g.Wait(0));
    EXPECT_NE(g.GetThreadId(), 0u);
    EXPECT_TRUE(g.SetPriority(LThread::kBelowNormal));
    EXPECT_EQ(g.GetPriority(), LThread::kBelowNormal);
    g.SetPriority(7);
    EXPECT_EQ(g.GetPriority(), LThread::kNormal);
    g.release.Set();
    EXPECT_TRUE(g.Wait(kLongWait));
    EXPECT_FALSE(g.IsRunning());

    // A second run after the first ended.
    g.release.Reset();
    g.started.Reset();
    ASSERT_TRUE(g.Start());
    ASSERT_TRUE(g.started.Wait(kLongWait));
    EXPECT_TRUE(g.IsRunning());
}

TEST(LEvent, AutoAndManualReset)
{
    LEvent manual(false);
    EXPECT_FALSE(manual.TryLock());
    manual.Set();
    EXPECT_TRUE(manual.TryLock());
    EXPECT_TRUE(manual.TryLock());  // stays signalled
    LEvent shared(manual);
    manual.Unlock();
    EXPECT_FALSE(shared.TryLock());  // the copy is the same event

    LEvent autoReset(true);
    autoReset.Set();
    EXPECT_TRUE(autoReset.TryLock());
    EXPECT_FALSE(autoReset.TryLock());  // one waiter per Set
}

TEST(LSemaphore, CountsAndMaximum)
{
    LSemaphore s(3);
    EXPECT_EQ(s.GetReleaseCount(), 3);
    EXPECT_FALSE(s.TryLock());
    EXPECT_TRUE(s.Release(2));
    EXPECT_TRUE(s.TryLock());
    s.Lock();
    EXPECT_FALSE(s.TryLock());
    EXPECT_TRUE(s.Release(2147483647));
    EXPECT_FALSE(s.Release(1));  // past the maximum
    EXPECT_FALSE(s.Release(0));
}

namespace {

class CountingTimer : public LTimer {
public:
    ~CountingTimer() override { Stop(); }
    void OnTimer() override
    {
        ++ticks;
        fired.Set();
    }
    std::atomic<int> ticks{0};
    LEvent fired{true};
};

}  // namespace

// A message timer posts itself as the value and its object on every tick.
TEST(LMsgTimer, PostsTicksToTarget)
{
    LMsgTarget target;
    LMsgTimer timer;
    int payload = 0;
    timer.Set(&target, 77, &payload);
    ASSERT_NE(timer.StartPeriodic(5), 0u);
    LMsg first, second;
    ASSERT_TRUE(target.GetQueue().Get(first, true));
    ASSERT_TRUE(target.GetQueue().Get(second, true));
    timer.Stop();
    EXPECT_EQ(first.code, 77u);
    EXPECT_EQ(first.value, reinterpret_cast<uintptr_t>(&timer));
    EXPECT_EQ(first.object, &payload);
    EXPECT_EQ(second.value, reinterpret_cast<uintptr_t>(&timer));
}

// A one-shot timer stays in the firing state after its tick; a new start
// first kills the running timer.
TEST(LMsgTimer, OneShotStateAndRestart)
{
    CountingTimer t;
    ASSERT_NE(t.StartOnce(1), 0u);
    ASSERT_TRUE(t.fired.Wait(kLongWait));
    // The state is set before the tick: wait for the tick to end.
    for (int i = 0; i < 2000 && t.IsRunning(); ++i)
        std::this_thread::yield();
    EXPECT_EQ(t.GetState(), LTimer::kFiring);

    const uint32_t first = t.StartPeriodic(60000);
    EXPECT_EQ(t.GetState(), LTimer::kArmed);
    const uint32_t second = t.StartPeriodic(60000);
    EXPECT_NE(first, second);
    EXPECT_EQ(t.GetId(), second);
    t.Stop();
    EXPECT_EQ(t.GetState(), LTimer::kIdle);
    EXPECT_EQ(t.ticks.load(), 1);
}
