#include "foundation/lsync.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace QVFC;

namespace {

// Runs f on a thread of its own and returns its result.
template <class F>
auto OnOtherThread(F f)
{
    return std::async(std::launch::async, std::move(f)).get();
}

// Whether another thread can take the lock just now (it gives it back).
bool OtherThreadCanTake(LSyncObject& lock)
{
    return OnOtherThread([&lock] {
        if (!lock.TryLock())
            return false;
        lock.Unlock();
        return true;
    });
}

// A thread that takes the lock `takes` times and ends without giving it back.
void EndWhileHolding(LTimedMutex& lock, int takes = 1)
{
    std::thread([&lock, takes] {
        for (int i = 0; i < takes; ++i)
            lock.Lock();
    }).join();
}

class NoStateMutex : public LTimedMutex {
public:
    NoStateMutex() : LTimedMutex(NoStateTag{}) {}
};

}  // namespace

// Both kinds through the common interface: free, held elsewhere, held here.
TEST(LSyncObject, TryLockIsRecursiveAndExclusive)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<LSyncObject>()> make;
    } rows[] = {
        {"LMutex", [] { return std::make_unique<LMutex>(); }},
        {"LTimedMutex", [] { return std::make_unique<LTimedMutex>(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::unique_ptr<LSyncObject> lock = r.make();
        ASSERT_TRUE(lock->TryLock());      // free
        EXPECT_TRUE(lock->TryLock());      // held by this thread
        EXPECT_FALSE(OtherThreadCanTake(*lock));
        lock->Unlock();
        EXPECT_FALSE(OtherThreadCanTake(*lock));  // the second take is still held
        lock->Unlock();
        EXPECT_TRUE(OtherThreadCanTake(*lock));

        lock->Lock();
        lock->Lock();
        lock->Unlock();
        EXPECT_FALSE(OtherThreadCanTake(*lock));
        lock->Unlock();
        EXPECT_TRUE(OtherThreadCanTake(*lock));
    }
}

TEST(LTimedMutex, TimedLockReturnsZeroAndRecurses)
{
    LTimedMutex lock;
    EXPECT_EQ(lock.Lock(0), 0u);
    EXPECT_EQ(lock.Lock(0), 0u);  // the owner never waits
    lock.Unlock();
    lock.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(lock));
}

// A lock held elsewhere: time-out 0 throws at once, a short time-out throws
// after waiting about that long, and the caller holds nothing afterwards.
TEST(LTimedMutex, TimeOutThrowsAndHoldsNothing)
{
    LTimedMutex lock;
    lock.Lock();
    using Clock = std::chrono::steady_clock;
    for (uint32_t timeout : {0u, 50u}) {
        SCOPED_TRACE(timeout);
        const auto [threw, waited] = OnOtherThread([&lock, timeout] {
            const auto start = Clock::now();
            bool thrown = false;
            try {
                lock.Lock(timeout);
            } catch (const LTimedMutex::Exception& e) {
                thrown = true;
                EXPECT_EQ(e.GetText(), "");
            }
            // Had it taken the lock, this thread's end would abandon it.
            return std::make_pair(thrown, Clock::now() - start);
        });
        EXPECT_TRUE(threw);
        EXPECT_GE(waited, std::chrono::milliseconds(timeout));
        EXPECT_LT(waited, std::chrono::milliseconds(timeout + 2000));
    }
    lock.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(lock));  // not abandoned: nobody else ever held it
}

// A waiter blocked without limit is woken when the owner gives the lock back.
TEST(LTimedMutex, WaiterTakesTheLockWhenFreed)
{
    LTimedMutex lock;
    lock.Lock();
    auto waiter = std::async(std::launch::async, [&lock] {
        const uint32_t result = lock.Lock(LTimedMutex::kInfinite);
        lock.Unlock();
        return result;
    });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    lock.Unlock();
    EXPECT_EQ(waiter.get(), 0u);
}

// An owner thread that ends holding the lock (once or twice): the next Lock
// throws and holds nothing, the one after succeeds.
TEST(LTimedMutex, AbandonedIsReportedOnceThenFree)
{
    for (int takes : {1, 2}) {
        SCOPED_TRACE(takes);
        LTimedMutex lock;
        EndWhileHolding(lock, takes);
        EXPECT_THROW(lock.Lock(0), LTimedMutex::Exception);
        EXPECT_TRUE(OtherThreadCanTake(lock));  // the reporting call took nothing
        EXPECT_EQ(lock.Lock(0), 0u);
        lock.Unlock();
    }
}

// The report reaches a waiter that was already blocked when the owner ended.
TEST(LTimedMutex, AbandonedWakesABlockedWaiter)
{
    LTimedMutex lock;
    std::promise<void> taken, finish;
    std::thread owner([&] {
        lock.Lock();
        taken.set_value();
        finish.get_future().wait();
    });
    taken.get_future().wait();
    auto waiter = std::async(std::launch::async, [&lock] {
        try {
            lock.Lock();
        } catch (const LTimedMutex::Exception&) {
            return true;
        }
        lock.Unlock();
        return false;
    });
    finish.set_value();
    owner.join();
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(lock.Lock(0), 0u);
    lock.Unlock();
}

TEST(LTimedMutex, TryLockUsesUpTheAbandonedReport)
{
    LTimedMutex lock;
    EndWhileHolding(lock);
    EXPECT_FALSE(lock.TryLock());
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

// Unlock by a thread that does not hold the lock changes nothing.
TEST(LTimedMutex, UnlockByOtherThreadDoesNothing)
{
    LTimedMutex lock;
    OnOtherThread([&lock] { lock.Unlock(); });  // free lock: nothing to give back
    lock.Lock();
    OnOtherThread([&lock] { lock.Unlock(); });
    EXPECT_FALSE(OtherThreadCanTake(lock));
    lock.Unlock();
    lock.Unlock();  // one more than taken: nothing
    EXPECT_TRUE(OtherThreadCanTake(lock));
}

// A lock destroyed while a thread still holds it: that thread's end passes
// over it (a lock made since, perhaps in the same memory, stays as it is)
// and still abandons the other lock the thread holds.
TEST(LTimedMutex, DestroyedWhileHeldIsForgotten)
{
    std::promise<void> destroyed;
    auto lock = std::make_unique<LTimedMutex>();
    LTimedMutex other;
    std::promise<void> taken;
    std::thread owner([&] {
        lock->Lock();
        other.Lock();
        taken.set_value();
        destroyed.get_future().wait();
    });
    taken.get_future().wait();
    lock.reset();
    LTimedMutex fresh;
    fresh.Lock();
    destroyed.set_value();
    owner.join();
    EXPECT_FALSE(OtherThreadCanTake(fresh));
    fresh.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(fresh));
    EXPECT_THROW(other.Lock(0), LTimedMutex::Exception);
    EXPECT_TRUE(OtherThreadCanTake(other));
}

// Without state every Lock says so with the system-error text; the other
// calls do nothing, and destruction closes nothing.
TEST(LTimedMutex, WithoutStateLockThrowsWin32Exception)
{
    NoStateMutex lock;
    try {
        lock.Lock(0);
        FAIL() << "no exception";
    } catch (const LWin32Exception& e) {
        EXPECT_EQ(e.GetText().rfind("Inavlid MUTEX handle: ", 0), 0u) << e.GetText();
    }
    EXPECT_THROW(lock.Lock(), LWin32Exception);
    EXPECT_FALSE(lock.TryLock());
    lock.Unlock();
}

TEST(GlobalMutex, GuardsAcrossThreads)
{
    EXPECT_EQ(LockGlobalMutex(0), 0u);
    EXPECT_TRUE(OnOtherThread([] {
        try {
            LockGlobalMutex(0);
        } catch (const LTimedMutex::Exception&) {
            return true;
        }
        UnlockGlobalMutex();
        return false;
    }));
    UnlockGlobalMutex();

    const auto otherCanTake = [] {
        return OnOtherThread([] {
            try {
                LockGlobalMutex(0);
            } catch (const LTimedMutex::Exception&) {
                return false;
            }
            UnlockGlobalMutex();
            return true;
        });
    };
    LockGlobalMutexIf(false);
    EXPECT_TRUE(otherCanTake());
    LockGlobalMutexIf(true);
    EXPECT_FALSE(otherCanTake());
    UnlockGlobalMutex();
    EXPECT_TRUE(otherCanTake());
}
