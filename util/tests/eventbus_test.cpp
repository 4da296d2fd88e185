// The event bus: delivery order, priorities, removal during delivery, muted
// producers and ignoring consumers, keys, registration and cloning.
#include "util/eventbus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test starts and ends with no bus.
class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override { CEventBus::DestroyInstance(); }
    void TearDown() override { CEventBus::DestroyInstance(); }
};

// Writes its name into a shared journal and runs an optional action.
class Recorder : public CEventConsumer {
public:
    Recorder(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    void Consume(CDrxEvent* event) override
    {
        m_journal->push_back(m_name);
        lastKey = event->GetKey();
        if (action)
            action(event);
    }
    std::string ConsumerName() const override { return m_name; }

    std::function<void(CDrxEvent*)> action;
    int32_t lastKey = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
};

class Sender : public CEventProducer {
public:
    std::string ProducerName() const override { return "Sender"; }
};

using Journal = std::vector<std::string>;

TEST_F(EventBusTest, SamePriorityInSubscriptionOrder)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal), c("c", &journal);
    b.Subscribe(25000, 22);
    a.Subscribe(25000, 22);
    c.Subscribe(25000, 22);
    Sender sender;
    sender.FireSimple(25000, 22);
    EXPECT_EQ(journal, (Journal{"b", "a", "c"}));
}

TEST_F(EventBusTest, LowerPriorityNumberFirst)
{
    Journal journal;
    Recorder p7("p7", &journal), p5("p5", &journal), p0("p0", &journal), p9("p9", &journal);
    p7.SubscribeWithPriority(25200, 11, 7);
    p5.Subscribe(25200, 11);
    p9.SubscribeWithPriority(25200, 11, 9);
    p0.SubscribeWithPriority(25200, 11, 0);
    Sender sender;
    sender.FireSimple(25200, 11);
    EXPECT_EQ(journal, (Journal{"p0", "p5", "p7", "p9"}));
    EXPECT_EQ(CEventBus::Instance()->ActivePriorities(), (std::vector<int>{0, 5, 7, 9}));
}

TEST_F(EventBusTest, PrioritiesAreClamped)
{
    EXPECT_EQ(ClampPriority(12), 9);
    EXPECT_EQ(ClampPriority(10), 9);
    EXPECT_EQ(ClampPriority(-3), 0);
    EXPECT_EQ(ClampPriority(4), 4);

    Journal journal;
    Recorder high("12", &journal), nine("9", &journal), low("-3", &journal), zero("0", &journal);
    high.SubscribeWithPriority(100, 1, 12);
    nine.SubscribeWithPriority(100, 1, 9);
    low.SubscribeWithPriority(100, 1, -3);
    zero.SubscribeWithPriority(100, 1, 0);
    Sender sender;
    sender.FireSimple(100, 1);
    // -3 went into bucket 0 before "0"; 12 into bucket 9 before "9".
    EXPECT_EQ(journal, (Journal{"-3", "0", "12", "9"}));
    EXPECT_EQ(CEventBus::Instance()->ActivePriorities(), (std::vector<int>{0, 9}));
}

TEST_F(EventBusTest, SubscribedTwiceCalledTwice)
{
    Journal journal;
    Recorder a("a", &journal);
    a.Subscribe(9200, 13);
    a.Subscribe(9200, 13);
    Sender sender;
    sender.FireSimple(9200, 13);
    EXPECT_EQ(journal, (Journal{"a", "a"}));
    a.UnsubscribeAll();
    journal.clear();
    sender.FireSimple(9200, 13);
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventBusTest, KeysKeepEventsApart)
{
    Journal journal;
    Recorder nav("nav", &journal), link("link", &journal), bundle22("b22", &journal);
    nav.Subscribe(25100, 21);
    link.Subscribe(25200, 9);
    bundle22.Subscribe(25000, 22);
    Sender sender;
    sender.FireSimple(25200, 9);
    EXPECT_EQ(journal, (Journal{"link"}));
    journal.clear();
    sender.FireSimple(25100, 21);
    EXPECT_EQ(journal, (Journal{"nav"}));
    journal.clear();
    sender.FireSimple(25000, 21);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(CDrxEvent::MakeKey(25000, 22), 25022);
}

TEST_F(EventBusTest, ConsumerRemovedByAnEarlierOneIsSkipped)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal), c("c", &journal);
    a.Subscribe(25300, 9);
    b.Subscribe(25300, 9);
    c.Subscribe(25300, 9);
    a.action = [&](CDrxEvent*) { b.UnsubscribeAll(); };
    Sender sender;
    sender.FireSimple(25300, 9);
    EXPECT_EQ(journal, (Journal{"a", "c"}));
}

TEST_F(EventBusTest, RemovalReachesLaterPriorities)
{
    Journal journal;
    Recorder a("a", &journal), late("late", &journal);
    a.SubscribeWithPriority(25300, 9, 1);
    late.SubscribeWithPriority(25300, 9, 8);
    a.action = [&](CDrxEvent*) { late.UnsubscribeAll(); };
    Sender sender;
    sender.FireSimple(25300, 9);
    EXPECT_EQ(journal, (Journal{"a"}));
}

TEST_F(EventBusTest, ConsumerRemovingItselfIsNotCalledAgain)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal);
    a.Subscribe(25400, 11);
    b.Subscribe(25400, 11);
    a.Subscribe(25400, 11);  // a second entry after b
    a.action = [&](CDrxEvent*) { a.UnsubscribeAll(); };
    Sender sender;
    sender.FireSimple(25400, 11);
    EXPECT_EQ(journal, (Journal{"a", "b"}));
    EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(&a), 0u);
}

// Deletes itself in Consume; nothing of it is touched afterwards.
class SelfDeleter : public CEventConsumer {
public:
    explicit SelfDeleter(Journal* journal) : m_journal(journal) {}
    void Consume(CDrxEvent*) override
    {
        Journal* journal = m_journal;
        delete this;
        journal->push_back("self");
    }
    std::string ConsumerName() const override { return "SelfDeleter"; }

private:
    Journal* m_journal;
};

TEST_F(EventBusTest, ConsumerDestroyingItselfDuringConsume)
{
    Journal journal;
    auto* self = new SelfDeleter(&journal);
    Recorder after("after", &journal);
    self->Subscribe(16600, 1);
    after.Subscribe(16600, 1);
    self->Subscribe(16600, 1);  // a later entry of the destroyed one
    Sender sender;
    sender.FireSimple(16600, 1);
    EXPECT_EQ(journal, (Journal{"self", "after"}));
    journal.clear();
    sender.FireSimple(16600, 1);
    EXPECT_EQ(journal, (Journal{"after"}));
}

TEST_F(EventBusTest, ConsumerRemovedThenReAddedIsCalledOnce)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal), c("c", &journal);
    a.Subscribe(14100, 13);
    b.Subscribe(14100, 13);
    c.Subscribe(14100, 13);
    a.action = [&](CDrxEvent*) {
        b.UnsubscribeAll();
        b.Subscribe(14100, 13);  // now after c
    };
    Sender sender;
    sender.FireSimple(14100, 13);
    // b's snapshot entry finds it subscribed again: called once, in its
    // snapshot place; the new entry is not part of this bucket's snapshot.
    EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
    a.action = nullptr;
    journal.clear();
    sender.FireSimple(14100, 13);
    EXPECT_EQ(journal, (Journal{"a", "c", "b"}));
}

TEST_F(EventBusTest, SubscriptionDuringDeliveryOnlyInUnreachedBuckets)
{
    Journal journal;
    Recorder a("a", &journal), same("same", &journal), later("later", &journal),
        fresh("fresh", &journal);
    a.SubscribeWithPriority(700, 7, 3);
    later.SubscribeWithPriority(700, 7, 8);
    a.action = [&](CDrxEvent*) {
        same.SubscribeWithPriority(700, 7, 3);   // bucket already reached
        later.SubscribeWithPriority(700, 7, 8);  // bucket not reached yet
        fresh.SubscribeWithPriority(700, 7, 6);  // priority not active before
        a.action = nullptr;
    };
    Sender sender;
    sender.FireSimple(700, 7);
    EXPECT_EQ(journal, (Journal{"a", "later", "later"}));
    journal.clear();
    sender.FireSimple(700, 7);
    EXPECT_EQ(journal, (Journal{"a", "same", "fresh", "later", "later"}));
}

TEST_F(EventBusTest, ReentrantFire)
{
    Journal journal;
    Recorder a("a", &journal), inner("inner", &journal), b("b", &journal);
    Sender sender;
    a.Subscribe(800, 1);
    b.Subscribe(800, 1);
    inner.Subscribe(800, 2);
    a.action = [&](CDrxEvent*) { sender.FireSimple(800, 2); };
    sender.FireSimple(800, 1);
    EXPECT_EQ(journal, (Journal{"a", "inner", "b"}));
}

// An action left for the end of the delivery runs when the outermost Fire
// returns, after every receiver, also one left from a nested Fire or by an
// exception's way out; outside a delivery it runs at once.
TEST_F(EventBusTest, ActionsWaitForTheOutermostDeliveryToEnd)
{
    Journal journal;
    Recorder a("a", &journal), inner("inner", &journal), b("b", &journal);
    Sender sender;
    a.Subscribe(800, 1);
    b.Subscribe(800, 1);
    inner.Subscribe(800, 2);
    CEventBus* bus = CEventBus::Instance();
    inner.action = [&](CDrxEvent*) {
        EXPECT_TRUE(bus->IsDispatching());
        bus->WhenDispatchEnds([&] { journal.push_back("end"); });
    };
    a.action = [&](CDrxEvent*) { sender.FireSimple(800, 2); };
    sender.FireSimple(800, 1);
    EXPECT_EQ(journal, (Journal{"a", "inner", "b", "end"}));
    EXPECT_FALSE(bus->IsDispatching());

    journal.clear();
    bus->WhenDispatchEnds([&] { journal.push_back("now"); });
    EXPECT_EQ(journal, Journal{"now"});

    journal.clear();
    a.action = [&](CDrxEvent*) {
        bus->WhenDispatchEnds([&] { journal.push_back("end"); });
        throw 7;
    };
    EXPECT_THROW(sender.FireSimple(800, 1), int);
    EXPECT_EQ(journal, (Journal{"a", "end"}));
    EXPECT_FALSE(bus->IsDispatching());
}

TEST_F(EventBusTest, MutedProducerDeliversNothing)
{
    Journal journal;
    Recorder a("a", &journal);
    a.Subscribe(9400, 37);
    Sender muted, other;
    muted.SetMuted(true);
    EXPECT_TRUE(muted.IsMuted());
    muted.FireSimple(9400, 37);
    CDrxEvent event(9400, 37);
    muted.Fire(&event);
    EXPECT_TRUE(journal.empty());
    other.FireSimple(9400, 37);
    EXPECT_EQ(journal, (Journal{"a"}));
    muted.SetMuted(false);
    muted.Fire(&event);
    EXPECT_EQ(journal, (Journal{"a", "a"}));
}

TEST_F(EventBusTest, IgnoringConsumerReceivesNothing)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal);
    a.Subscribe(9600, 9);
    b.Subscribe(9600, 9);
    EXPECT_FALSE(a.IsIgnoringEvents());
    a.SetIgnoringEvents(true);
    Sender sender;
    sender.FireSimple(9600, 9);
    EXPECT_EQ(journal, (Journal{"b"}));
}

TEST_F(EventBusTest, OneProducerPerKeyAndInformativeOnly)
{
    Sender first, second;
    EXPECT_FALSE(first.IsEventRegistered(25000, 18));
    EXPECT_TRUE(first.RegisterEvent(25000, 18));
    EXPECT_TRUE(second.RegisterEvent(25000, 18));
    EXPECT_TRUE(second.IsEventRegistered(25000, 18));
    EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25000, 18)), &first);
    first.UnregisterAll();
    EXPECT_FALSE(second.IsEventRegistered(25000, 18));

    // Fire needs no registration.
    Journal journal;
    Recorder a("a", &journal);
    a.Subscribe(25000, 22);
    second.FireSimple(25000, 22);
    EXPECT_EQ(journal, (Journal{"a"}));
}

TEST_F(EventBusTest, DestructorsTakeObjectsOff)
{
    Journal journal;
    {
        Recorder gone("gone", &journal);
        gone.Subscribe(12100, 11);
        Sender producer;
        producer.RegisterEvent(12100, 11);
        EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(&gone), 1u);
    }
    Sender sender;
    EXPECT_FALSE(sender.IsEventRegistered(12100, 11));
    sender.FireSimple(12100, 11);
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventBusTest, NoSubscriberNoEffectAndRemovalNeverCreatesTheBus)
{
    Journal journal;
    Recorder a("a", &journal);
    ASSERT_EQ(CEventBus::ExistingInstance(), nullptr);
    a.UnsubscribeAll();
    Sender s;
    s.UnregisterAll();
    EXPECT_EQ(CEventBus::ExistingInstance(), nullptr);
    s.FireSimple(1, 1);  // creates it, delivers nothing
    EXPECT_NE(CEventBus::ExistingInstance(), nullptr);
    EXPECT_TRUE(journal.empty());
    a.Subscribe(1, 1);
    CEventBus::DestroyInstance();
    s.FireSimple(1, 1);  // a fresh, empty bus
    EXPECT_TRUE(journal.empty());
}

// A subclass event: receivers see it whole; its clone is a plain event.
class CPubBundleTxEvent : public CDrxEvent {
public:
    CPubBundleTxEvent() : CDrxEvent(25400, 18) {}
    int contentId = 42;
};

TEST_F(EventBusTest, ReceiversSeeTheSubclassAndCloneIsPlain)
{
    CPubBundleTxEvent event;
    event.SetFlag(false);
    event.SetText("transcript");
    Journal journal;
    Recorder a("a", &journal);
    int seen = 0;
    a.action = [&](CDrxEvent* e) {
        if (auto* tx = dynamic_cast<CPubBundleTxEvent*>(e))
            seen = tx->contentId;
    };
    a.Subscribe(25400, 18);
    Sender sender;
    sender.Fire(&event);
    EXPECT_EQ(seen, 42);

    const std::unique_ptr<CDrxEvent> clone = event.Clone();
    EXPECT_EQ(dynamic_cast<CPubBundleTxEvent*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetType(), 25400);
    EXPECT_EQ(clone->GetCode(), 18);
    EXPECT_FALSE(clone->GetFlag());
    EXPECT_EQ(clone->GetText(), "transcript");
}

TEST_F(EventBusTest, EventTextIsCutTo259)
{
    CDrxEvent event(1, 2);
    EXPECT_TRUE(event.GetFlag());
    EXPECT_EQ(event.GetText(), "");
    event.SetText(std::string(400, 'x'));
    EXPECT_EQ(event.GetText(), std::string(259, 'x'));
}

TEST_F(EventBusTest, ReceiverExceptionPassesToSender)
{
    Journal journal;
    Recorder a("a", &journal), b("b", &journal);
    a.Subscribe(2, 1);
    b.Subscribe(2, 1);
    a.action = [](CDrxEvent*) { throw std::runtime_error("receiver"); };
    Sender sender;
    EXPECT_THROW(sender.FireSimple(2, 1), std::runtime_error);
    EXPECT_EQ(journal, (Journal{"a"}));
}

// The bus is the user-interface thread's; asking for it from
// a second thread stops the program.
TEST_F(EventBusTest, InstanceFromASecondThreadStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CEventBus::Instance();
            CEventBus::Instance();
            std::thread([] { CEventBus::Instance(); }).join();
        },
        "second thread");
}

// --- typed subscriptions ---

// A class sent under one key, and one sent under several codes.
class CountEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = 25600;
    static constexpr int32_t kCode = 21;
    explicit CountEvent(int n) : CDrxEvent(kType, kCode), count(n) {}
    int count;
};
class LinkLikeEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = 25200;
    LinkLikeEvent(int32_t code, std::string what) : CDrxEvent(kType, code), what(std::move(what)) {}
    std::string what;
};

// The handler receives the class itself; a plain event under the same key
// is not handed to it, while a Consume subscriber of the key still sees both.
TEST_F(EventBusTest, TypedHandlerSeesOnlyItsClass)
{
    Journal journal;
    Recorder typed("typed", &journal), plain("plain", &journal);
    std::vector<int> counts;
    typed.Subscribe<CountEvent>([&counts](CountEvent& event) { counts.push_back(event.count); });
    plain.Subscribe(CountEvent::kType, CountEvent::kCode);
    Sender sender;
    CountEvent three(3);
    sender.Fire(&three);
    sender.FireSimple(CountEvent::kType, CountEvent::kCode);
    EXPECT_EQ(counts, std::vector<int>{3});
    // Consume of the typed subscriber is never called for its typed entry.
    EXPECT_EQ(journal, (Journal{"plain", "plain"}));
}

// One class under several codes: each handler hears its own code only.
TEST_F(EventBusTest, TypedHandlersByCode)
{
    Journal journal;
    Recorder consumer("c", &journal);
    std::vector<std::string> heard;
    consumer.Subscribe<LinkLikeEvent>(11, [&heard](LinkLikeEvent& e) { heard.push_back("added " + e.what); });
    consumer.Subscribe<LinkLikeEvent>(9, [&heard](LinkLikeEvent& e) { heard.push_back("removed " + e.what); });
    Sender sender;
    LinkLikeEvent removed(9, "a"), added(11, "b"), other(39, "c");
    sender.Fire(&removed);
    sender.Fire(&added);
    sender.Fire(&other);
    EXPECT_EQ(heard, (std::vector<std::string>{"removed a", "added b"}));
    EXPECT_TRUE(journal.empty());
}

// Typed and Consume entries share the priority order, and a typed handler
// removed by an earlier receiver, or with its destroyed consumer, is not
// called.
TEST_F(EventBusTest, TypedHandlersKeepOrderAndRemoval)
{
    Journal journal;
    Recorder early("early", &journal), late("late", &journal);
    auto typed = std::make_unique<Recorder>("typed", &journal);
    typed->Subscribe<CountEvent>([&journal](CountEvent&) { journal.push_back("typed-handler"); }, 7);
    late.SubscribeWithPriority(CountEvent::kType, CountEvent::kCode, 9);
    early.SubscribeWithPriority(CountEvent::kType, CountEvent::kCode, 2);
    Sender sender;
    CountEvent event(1);
    sender.Fire(&event);
    EXPECT_EQ(journal, (Journal{"early", "typed-handler", "late"}));

    journal.clear();
    early.action = [&typed](CDrxEvent*) { typed->UnsubscribeAll(); };
    sender.Fire(&event);
    EXPECT_EQ(journal, (Journal{"early", "late"}));
    EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(typed.get()), 0u);

    // Subscribed again, then destroyed by the earlier receiver.
    typed->Subscribe<CountEvent>([&journal](CountEvent&) { journal.push_back("typed-handler"); });
    journal.clear();
    early.action = [&typed](CDrxEvent*) { typed.reset(); };
    sender.Fire(&event);
    EXPECT_EQ(journal, (Journal{"early", "late"}));
}

}  // namespace
