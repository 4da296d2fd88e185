#include "foundation/ltimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A timer whose ticks run a test's function and are counted.
class CountingTimer : public QVFC::LTimer {
public:
    ~CountingTimer() override { Stop(); }
    void OnTimer() override {
        if (onTick)
            onTick();
        {
            std::lock_guard lock(m);
            ++ticks;
        }
        changed.notify_all();
    }
    // Waits (up to a generous limit) until at least n ticks ended.
    bool WaitForTicks(int n) {
        std::unique_lock lock(m);
        return changed.wait_for(lock, 30s, [&] { return ticks >= n; });
    }
    int Ticks() {
        std::lock_guard lock(m);
        return ticks;
    }

    std::function<void()> onTick;
    std::mutex m;
    std::condition_variable changed;
    int ticks = 0;
};

}  // namespace

// A periodic timer ticks until stopped, and not once after Stop returned.
TEST(LTimer, PeriodicTicksUntilStopped) {
    CountingTimer timer;
    std::atomic<bool> stopped{false}, tickAfterStop{false};
    timer.onTick = [&] {
        if (stopped)
            tickAfterStop = true;
    };
    EXPECT_EQ(timer.GetState(), QVFC::LTimer::kIdle);
    EXPECT_FALSE(timer.IsRunning());
    ASSERT_NE(timer.StartPeriodic(2), 0u);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(timer.WaitForTicks(3));
    timer.Stop();
    stopped = true;
    const int ticks = timer.Ticks();
    EXPECT_EQ(timer.GetState(), QVFC::LTimer::kIdle);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetId(), 0u);
    std::this_thread::sleep_for(30ms);  // room for a stray tick to show
    EXPECT_EQ(timer.Ticks(), ticks);
    EXPECT_FALSE(tickAfterStop);
}

// Stop from another thread waits for the tick that is running.
TEST(LTimer, StopWaitsForARunningTick) {
    CountingTimer timer;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> tickEnded{false};
    bool first = true;
    timer.onTick = [&] {
        if (!first)
            return;
        first = false;
        entered.set_value();
        released.wait();
        tickEnded = true;
    };
    timer.StartPeriodic(1);
    entered.get_future().wait();
    EXPECT_EQ(timer.GetState(), QVFC::LTimer::kFiring);
    EXPECT_TRUE(timer.IsRunning());
    auto stopping = std::async(std::launch::async, [&] {
        timer.Stop();
        return tickEnded.load();
    });
    EXPECT_EQ(stopping.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(stopping.get());
    EXPECT_EQ(timer.Ticks(), 1);
}

// A one-shot timer ticks once and then reads as fired; a tick may stop or
// restart its own timer without waiting for itself.
TEST(LTimer, OneShotAndStopOrRestartFromTheTick) {
    {
        CountingTimer timer;
        timer.StartOnce(1);
        ASSERT_TRUE(timer.WaitForTicks(1));
        // The thread ends after the counted tick; wait for it to say so.
        for (int i = 0; i < 3000 && timer.IsRunning(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_EQ(timer.GetState(), QVFC::LTimer::kFiring);
        timer.Stop();
        EXPECT_EQ(timer.GetState(), QVFC::LTimer::kIdle);
    }
    {
        CountingTimer timer;
        timer.onTick = [&] { timer.Stop(); };
        timer.StartPeriodic(1);
        ASSERT_TRUE(timer.WaitForTicks(1));
        EXPECT_FALSE(timer.IsRunning());
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(timer.Ticks(), 1);
    }
    {
        CountingTimer timer;
        std::atomic<int> restarts{0};
        timer.onTick = [&] {
            if (restarts++ == 0)
                timer.StartPeriodic(1);
        };
        timer.StartOnce(1);
        ASSERT_TRUE(timer.WaitForTicks(3));  // the one-shot tick, then the restarted periodic ones
        EXPECT_TRUE(timer.IsRunning());
    }
}

// Starts from two threads at once leave one running timer (a thread left
// joinable would end the process).
TEST(LTimer, StartsFromTwoThreadsAtOnce) {
    CountingTimer timer;
    auto starter = [&] {
        for (int i = 0; i < 200; ++i)
            timer.StartPeriodic(1);
    };
    std::thread a(starter), b(starter);
    a.join();
    b.join();
    EXPECT_TRUE(timer.IsRunning());
    const int before = timer.Ticks();
    EXPECT_TRUE(timer.WaitForTicks(before + 2));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
}
