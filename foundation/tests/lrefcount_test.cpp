#include "foundation/lrefcount.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using QVFC::LRefCount;
using QVFC::TPtr;

namespace {

// Counts its own destructions, so a double delete shows as 2.
class Counted : public LRefCount {
public:
    explicit Counted(std::atomic<int>* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }

private:
    std::atomic<int>* m_deaths;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

}  // namespace

// Whatever order three holders go in, the last one deletes, exactly once.
TEST(TPtr, LastOfThreeCopiesDeletesOnce)
{
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
        std::atomic<int> deaths{0};
        Counted* object = new Counted(&deaths);
        EXPECT_EQ(object->GetRefCount(), 0);

        std::array<std::optional<TPtr<Counted>>, 3> holders;
        holders[0].emplace(object);
        holders[1].emplace(*holders[0]);  // copy construction
        holders[2].emplace();
        *holders[2] = *holders[1];  // copy assignment
        EXPECT_EQ(object->GetRefCount(), 3);

        holders[order[0]].reset();
        holders[order[1]].reset();
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(object->GetRefCount(), 1);
        holders[order[2]].reset();
        EXPECT_EQ(deaths, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Self-assignment raises before it lowers: the sole holder keeps the object.
TEST(TPtr, SelfAssignmentKeepsObjectAndCount)
{
    std::atomic<int> deaths{0};
    TPtr<Counted> p = new Counted(&deaths);
    TPtr<Counted>& alias = p;

    p = alias;
    EXPECT_EQ(p->GetRefCount(), 1);
    p = p.get();
    EXPECT_EQ(p->GetRefCount(), 1);
    p = std::move(alias);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);

    p = nullptr;
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(p);
}

TEST(TPtr, NullHoldsNothing)
{
    TPtr<Counted> empty;
    TPtr<Counted> fromNull = nullptr;
    TPtr<Counted> copy = empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(copy == fromNull);
    EXPECT_EQ(copy.get(), nullptr);

    std::atomic<int> deaths{0};
    TPtr<Counted> held = new Counted(&deaths);
    held = empty;  // the object goes, the null stays null
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(held);
    EXPECT_FALSE(empty);
}

// Moves hand the count over; derived-to-base copies share it.
TEST(TPtr, MoveAndConversionShareOneCount)
{
    std::atomic<int> deaths{0};
    TPtr<Derived> derived = new Derived(&deaths);
    TPtr<Counted> base = derived;
    EXPECT_TRUE(base == derived);
    EXPECT_EQ(base->GetRefCount(), 2);

    TPtr<Counted> moved = std::move(base);
    EXPECT_FALSE(base);
    EXPECT_EQ(moved->GetRefCount(), 2);

    TPtr<Counted> other = new Counted(&deaths);
    other = std::move(moved);  // other's first object goes now
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(other->GetRefCount(), 2);
    EXPECT_TRUE(other == derived.get());
    EXPECT_NE(other, TPtr<Counted>());

    derived = nullptr;
    other = nullptr;
    EXPECT_EQ(deaths, 2);
}

namespace {

// Its destructor looks at the pointer that is being reassigned away from it.
class Watcher : public LRefCount {
public:
    Watcher(TPtr<Watcher>* holder, Watcher** seen) : m_holder(holder), m_seen(seen) {}
    ~Watcher() override
    {
        if (m_holder)
            *m_seen = m_holder->get();
    }

private:
    TPtr<Watcher>* m_holder;
    Watcher** m_seen;
};

}  // namespace

// Regression: the old object's destructor must not find itself, half
// destroyed, through the pointer that is being reassigned.
TEST(TPtr, ReleaseOnAssignSeesTheNewObject)
{
    Watcher* seen = reinterpret_cast<Watcher*>(1);
    TPtr<Watcher> holder;
    holder = new Watcher(&holder, &seen);
    Watcher* next = new Watcher(nullptr, nullptr);
    holder = next;
    EXPECT_EQ(seen, next);
}

// Copies made and dropped on several threads at once: the object is deleted
// once, by whichever release comes last.
TEST(TPtr, ConcurrentReleaseDeletesOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kCopies = 100;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> deaths{0};
        TPtr<Counted> shared = new Counted(&deaths);
        std::latch start(kThreads + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([mine = shared, &start]() mutable {
                start.arrive_and_wait();
                for (int i = 0; i < kCopies; ++i) {
                    TPtr<Counted> copy = mine;
                    TPtr<Counted> again;
                    again = copy;
                }
                mine = nullptr;
            });
        }
        shared = nullptr;  // from here on only the threads hold it
        start.arrive_and_wait();
        for (auto& t : threads)
            t.join();
        ASSERT_EQ(deaths, 1) << "round " << round;
    }
}
