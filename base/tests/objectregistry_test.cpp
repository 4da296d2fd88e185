#include "base/objectregistry.h"
#include "base/tests/test_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Service interfaces and implementations as components write them: each
// interface adds itself in its constructor and names what it needs.
namespace regtest {

using ObjReg::CRegisteredObjectBase;

struct IStore : CRegisteredObjectBase {
    IStore() { AddType(); }
};
struct Store : IStore {};
struct OtherStore : IStore {};

struct IClock : CRegisteredObjectBase {
    IClock() { AddType(); }
};
struct Clock : IClock {};

// Needs a store.
struct Cache : CRegisteredObjectBase {
    Cache() {
        AddType();
        AddDependency(typeid(IStore));
    }
};

// Needs a store and a clock.
struct Scheduler : CRegisteredObjectBase {
    Scheduler() {
        AddType();
        AddDependency(typeid(IStore));
        AddDependency(typeid(IClock));
    }
};

// Offers itself under two types, one per constructor.
struct DualBase : CRegisteredObjectBase {
    DualBase() { AddType(); }
};
struct Dual : DualBase {
    Dual() { AddType(); }
};

// Needs the second of Dual's types only.
struct NeedsDual : CRegisteredObjectBase {
    NeedsDual() {
        AddType();
        AddDependency(typeid(Dual));
    }
};

}  // namespace regtest

namespace {

using ObjReg::CObjectRegistry;
using ObjReg::TypeId;
using namespace regtest;

// Opens the protected checks for the tests.
class TestRegistry : public CObjectRegistry {
public:
    using CObjectRegistry::CObjectRegistry;
    using CObjectRegistry::CheckObjectDependencies;
    using CObjectRegistry::CheckReverseObjectDependencies;
    using CObjectRegistry::GetAllObjects;
    using CObjectRegistry::GetDependenciesAsString;
};

class ObjectRegistryTest : public basalt_test::SharedLogTest {
protected:
    std::shared_ptr<TestRegistry> m_registry = std::make_shared<TestRegistry>();
};

const std::string kStore = "class regtest::IStore";
const std::string kClock = "class regtest::IClock";

TEST(ObjectRegistryNames, DisplayNamesOfTypes) {
    EXPECT_EQ(ObjReg::TypeDisplayName(typeid(regtest::Store)), "class regtest::Store");
    EXPECT_EQ(ObjReg::TypeDisplayName(TypeId(typeid(regtest::IStore))), kStore);
    EXPECT_EQ(ObjReg::TypeDisplayName(typeid(int)), "int");
    EXPECT_EQ(ObjReg::TypeDisplayName(typeid(const char*)), "char const*");
    Store store;
    EXPECT_EQ(store.GetClassName(), "class regtest::Store");
}

// Each constructor that calls AddType adds its own class, in order.
TEST(ObjectRegistryTypes, AddTypeTakesTheClassUnderConstruction) {
    Dual dual;
    EXPECT_THAT(dual.GetTypes(), ElementsAre(TypeId(typeid(DualBase)), TypeId(typeid(Dual))));
    Scheduler scheduler;
    EXPECT_THAT(scheduler.GetDependencies(), ElementsAre(TypeId(typeid(IStore)), TypeId(typeid(IClock))));
    Scheduler copy(scheduler);
    EXPECT_EQ(copy.GetTypes(), scheduler.GetTypes());
    EXPECT_EQ(copy.GetDependencies(), scheduler.GetDependencies());
}

TEST(ObjectRegistryHint, LinkIsWeakAndSetReturnsThePrevious) {
    auto first = std::make_shared<CObjectRegistry>();
    auto second = std::make_shared<CObjectRegistry>();
    Store store;
    EXPECT_EQ(store.GetObjectRegistry(), nullptr);
    EXPECT_TRUE(store.SetObjectRegistry(first).expired());
    EXPECT_EQ(store.SetObjectRegistry(second).lock(), first);
    EXPECT_EQ(store.GetObjectRegistry(), second);
    second.reset();
    EXPECT_EQ(store.GetObjectRegistry(), nullptr);
}

// An open registry takes B (needing A); verification fails until A is there.
TEST_F(ObjectRegistryTest, VerifyFailsUntilDependencyIsRegistered) {
    auto cache = std::make_shared<Cache>();
    EXPECT_TRUE(m_registry->Register(cache, false));
    EXPECT_EQ(cache->GetObjectRegistry(), m_registry);
    EXPECT_FALSE(m_registry->VerifyDependencies());
    EXPECT_FALSE(m_registry->IsVerified());
    EXPECT_THAT(m_log.Since(), HasSubstr("ERROR qvsd : Dependency check failed: class regtest::Cache depends on [ " +
                                         kStore + " ] \t"));
    EXPECT_TRUE(m_registry->Register(std::make_shared<Store>(), false));
    EXPECT_TRUE(m_registry->VerifyDependencies());
    EXPECT_TRUE(m_registry->VerifyDependencies());
}

// Every missing dependency of every object goes into one report.
TEST_F(ObjectRegistryTest, ReportListsAllMissingDependencies) {
    auto scheduler = std::make_shared<Scheduler>();
    ObjReg::DependencyReport report;
    EXPECT_FALSE(m_registry->CheckObjectDependencies(scheduler, &report));
    EXPECT_EQ(TestRegistry::GetDependenciesAsString(report),
              "class regtest::Scheduler depends on [ " + kStore + " " + kClock + " ] ");
    EXPECT_FALSE(m_registry->CheckObjectDependencies(scheduler, nullptr));
    ObjReg::DependencyReport withEmpty{{TypeId(typeid(Store)), {}}};
    EXPECT_EQ(TestRegistry::GetDependenciesAsString(withEmpty), "");
}

// Below a verified registry's parent: a need the parent alone meets is met;
// needs split between child and parent are not.
TEST_F(ObjectRegistryTest, VerifiedChildMeetsNeedsThroughParentOnlyAsAWhole) {
    auto parent = m_registry;
    ASSERT_TRUE(parent->Register(std::make_shared<Store>(), false));
    auto child = std::make_shared<TestRegistry>(parent);
    ASSERT_TRUE(child->VerifyDependencies());
    ASSERT_TRUE(child->Register(std::make_shared<Clock>(), false));  // no needs

    EXPECT_TRUE(child->Register(std::make_shared<Cache>(), false));

    m_log.Mark(0);
    auto scheduler = std::make_shared<Scheduler>();  // store in parent, clock here
    EXPECT_FALSE(child->Register(scheduler, false));
    EXPECT_EQ(child->GetRegisteredObject(typeid(Scheduler)), nullptr);
    EXPECT_EQ(scheduler->GetObjectRegistry(), nullptr);
    EXPECT_THAT(m_log.Since(),
                HasSubstr("ERROR qvsd : Registration of object failed - missing dependencies: "
                          "class regtest::Scheduler depends on [ " +
                          kStore + " ] \t"));
}

// A taken type refuses the newcomer (here or in a parent) unless it may
// replace; replacing every type it has gives false and no registry link.
TEST_F(ObjectRegistryTest, ConflictingTypesAndReplacement) {
    auto first = std::make_shared<Store>();
    ASSERT_TRUE(m_registry->Register(first, false));
    auto second = std::make_shared<OtherStore>();
    EXPECT_FALSE(m_registry->Register(second, false));
    EXPECT_EQ(m_registry->GetRegisteredObject(typeid(IStore)), first);
    EXPECT_THAT(m_log.Since(), HasSubstr("ERROR qvsd : Registration of object class regtest::OtherStore failed - "
                                         "conflicting type: " +
                                         kStore + " already registered by class regtest::Store\t"));

    auto child = std::make_shared<TestRegistry>(m_registry);
    EXPECT_FALSE(child->Register(second, false));
    EXPECT_EQ(child->GetRegisteredObject(typeid(IStore)), first);

    EXPECT_FALSE(m_registry->Register(second, true));
    EXPECT_EQ(m_registry->GetRegisteredObject(typeid(IStore)), second);
    EXPECT_EQ(second->GetObjectRegistry(), nullptr);

    // One free type is enough for success and the link.
    auto dualFirst = std::make_shared<DualBase>();
    ASSERT_TRUE(m_registry->Register(dualFirst, false));
    auto dual = std::make_shared<Dual>();
    EXPECT_TRUE(m_registry->Register(dual, true));
    EXPECT_EQ(m_registry->GetRegisteredObject(typeid(DualBase)), dual);
    EXPECT_EQ(dual->GetObjectRegistry(), m_registry);

    // No types: nothing taken, nothing linked.
    auto bare = std::make_shared<CRegisteredObjectBase>();
    EXPECT_FALSE(m_registry->Register(bare, false));
    EXPECT_EQ(bare->GetObjectRegistry(), nullptr);
}

TEST_F(ObjectRegistryTest, LookupAndRemovalAcrossParentAndTypes) {
    auto store = std::make_shared<Store>();
    ASSERT_TRUE(m_registry->Register(store, false));
    auto child = std::make_shared<TestRegistry>(m_registry);
    auto dual = std::make_shared<Dual>();
    ASSERT_TRUE(child->Register(dual, false));

    EXPECT_EQ(child->GetRegisteredObject(typeid(IStore)), store);
    EXPECT_EQ(child->GetRegisteredObject(typeid(IClock)), nullptr);
    EXPECT_EQ(child->GetAllObjects().size(), 1u);  // one object under two types, parent not included

    // Removal never reaches the parent.
    EXPECT_EQ(child->Unregister(typeid(IStore)), nullptr);
    EXPECT_EQ(m_registry->GetRegisteredObject(typeid(IStore)), store);

    // Removed under one type, still there under the other; the link stays.
    EXPECT_EQ(child->Unregister(typeid(DualBase)), dual);
    EXPECT_EQ(child->GetRegisteredObject(typeid(DualBase)), nullptr);
    EXPECT_EQ(child->GetRegisteredObject(typeid(Dual)), dual);
    EXPECT_EQ(dual->GetObjectRegistry(), child);
    EXPECT_EQ(child->Unregister(typeid(DualBase)), nullptr);
}

// Verified: an object another one needs cannot go, whichever of its types
// is named; unverified it can.
TEST_F(ObjectRegistryTest, VerifiedRegistryRefusesRemovalThatBreaksDependencies) {
    auto dual = std::make_shared<Dual>();
    auto needsDual = std::make_shared<NeedsDual>();
    ASSERT_TRUE(m_registry->Register(dual, false));
    ASSERT_TRUE(m_registry->Register(needsDual, false));

    ObjReg::DependencyReport report;
    EXPECT_TRUE(m_registry->CheckReverseObjectDependencies(dual, &report));
    EXPECT_FALSE(m_registry->CheckReverseObjectDependencies(needsDual, nullptr));

    ASSERT_TRUE(m_registry->VerifyDependencies());
    m_log.Mark(0);
    EXPECT_EQ(m_registry->Unregister(typeid(DualBase)), nullptr);  // needed type is Dual, not DualBase
    EXPECT_EQ(m_registry->GetRegisteredObject(typeid(DualBase)), dual);
    EXPECT_THAT(m_log.Since(), HasSubstr("ERROR qvsd : Un-registration of object failed - would cause broken "
                                         "dependencies: class regtest::NeedsDual depends on [ class regtest::Dual ] "
                                         "\t"));
    // The dependent itself can go, and then so can what it needed.
    EXPECT_EQ(m_registry->Unregister(typeid(NeedsDual)), needsDual);
    EXPECT_EQ(m_registry->Unregister(typeid(DualBase)), dual);

    auto open = std::make_shared<TestRegistry>();
    ASSERT_TRUE(open->Register(dual, false));
    ASSERT_TRUE(open->Register(needsDual, false));
    EXPECT_EQ(open->Unregister(typeid(Dual)), dual);
}

// Objects hold the registry only weakly: dropping the owner destroys it.
TEST_F(ObjectRegistryTest, RegistryDoesNotKeepItselfAlive) {
    auto store = std::make_shared<Store>();
    ASSERT_TRUE(m_registry->Register(store, false));
    std::weak_ptr<TestRegistry> watch = m_registry;
    m_registry.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(store->GetObjectRegistry(), nullptr);
    EXPECT_EQ(store.use_count(), 1);
}

}  // namespace
