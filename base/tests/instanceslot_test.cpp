#include "base/instanceslot.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct Manager;
TInstanceSlot<Manager>& Slot()
{
    static TInstanceSlot<Manager> slot;
    return slot;
}

struct Manager {
    static int made;
    static Manager* seenByDestructor;
    Manager() { ++made; }
    ~Manager() { seenByDestructor = Slot().Get(); }
};
int Manager::made = 0;
Manager* Manager::seenByDestructor = nullptr;

}  // namespace

// Left alone at process exit: nothing runs after the libraries are gone.
static_assert(std::is_trivially_destructible_v<TInstanceSlot<Manager>>);

TEST(InstanceSlot, MakesOnceKeepsNoFailedStartAndEmptiesBeforeDestroying)
{
    Manager::made = 0;
    EXPECT_EQ(nullptr, Slot().GetOrMake([] { return std::unique_ptr<Manager>(); }));
    EXPECT_EQ(nullptr, Slot().Get());

    Manager* first = Slot().GetOrMake([] { return std::make_unique<Manager>(); });
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Slot().GetOrMake([] { return std::make_unique<Manager>(); }));
    EXPECT_EQ(1, Manager::made);

    Manager::seenByDestructor = first;
    Slot().Destroy();
    EXPECT_EQ(nullptr, Manager::seenByDestructor);
    EXPECT_EQ(nullptr, Slot().Get());
    Slot().Destroy();  // twice is harmless

    Manager* installed = Slot().Install(std::make_unique<Manager>());
    const Manager other;
    Slot().Forget(&other);  // not the installed one: kept
    EXPECT_EQ(installed, Slot().Get());
    Slot().Destroy();
}
