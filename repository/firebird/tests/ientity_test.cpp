#include "repository/firebird/interfaces.h"

#include <gtest/gtest.h>

#include <ctime>
#include <type_traits>

using QVFC::LIdent;
using QVFC::TPtr;

namespace {

LIdent Ident(std::initializer_list<uint8_t> bytes)
{
    LIdent id;
    const std::vector<uint8_t> v(bytes);
    id.SetBytes(v.data(), static_cast<int32_t>(v.size()));
    return id;
}

// The least entity: counts its own identifier copies and its destruction.
class Named : public QVDB::INamedEntity {
public:
    explicit Named(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Named() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    using QVDB::INamedEntity::CopyFrom;
    bool Store(int32_t) override { return true; }
    bool Delete() override { return true; }
    void CopyFrom(const QVDB::IEntity& other) override
    {
        ++entityCopies;
        QVDB::INamedEntity::CopyFrom(other);
    }

    int entityCopies = 0;

private:
    bool* m_destroyed;
};

// A case with every operation answering a fixed value: that the interface
// can be implemented, and what its constructor gives.
class StubCase : public QVDB::ICase {
public:
    using QVDB::ICase::CopyFrom;
    bool Store(int32_t) override { return true; }
    bool Delete() override { return true; }
    bool RenewLease(const LIdent&) override { return false; }
    void Reserved9(intptr_t) override {}
    bool Reserved10(intptr_t) override { return false; }
    bool Reserved11(intptr_t) override { return false; }
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>&) override {}
    bool AddQuarrel(const LIdent&) override { return true; }
    bool RemoveQuarrel(const LIdent&) override { return true; }
    void Reserved15(intptr_t) override {}
    bool Reserved16(intptr_t) override { return false; }
    bool Reserved17(intptr_t) override { return false; }
    void Reserved18(intptr_t) override {}
    bool AddUser(const LIdent&) override { return true; }
    bool RemoveUser(const LIdent&) override { return true; }
    bool SetUserFlags(const LIdent&, int32_t) override { return true; }
    bool ResetUserFlags(const LIdent&, int32_t) override { return true; }
    int32_t GetUserFlags(const LIdent&) override { return 0; }
    void GetUsers(std::vector<QVDB::SUserEntry>&, int32_t) override {}
    void GetUsersEx(std::vector<QVDB::SUserEntryEx>&, const LIdent*) override {}
    void GetCaseUserData(std::vector<QVDB::SCaseUserEntry>&) override {}
    void AddCaseUserData(const std::vector<QVDB::SCaseUserEntry>&) override {}
    void CopyFrom(const QVDB::ICase& other) override { QVDB::INamedEntity::CopyFrom(other); }
    int32_t Lock(LIdent&) override { return 3; }
    bool Unlock(LIdent&) override { return true; }
};

template <class Factory>
class StubFactory : public Factory {
public:
    TPtr<QVDB::IEntity> Create() override { return nullptr; }
};

class StubIdentFactory : public StubFactory<QVDB::IIdentFactory> {
public:
    LIdent Alloc(int32_t) override { return LIdent(); }
};

class StubLogFactory : public StubFactory<QVDB::ILogFactory> {
public:
    void Add(const QVDB::SLogEntry&, uint32_t) override {}
};

class StubDocTypeFactory : public StubFactory<QVDB::IDocTypeFactory> {
public:
    void GetTypes(std::vector<QVDB::SDocTypeEntry>&) override {}
};

}  // namespace

// Two empty identifiers are the same entity; length and bytes both count.
TEST(EntityModel, IsSameEntityTable)
{
    const struct {
        const char* name;
        LIdent a;
        LIdent b;
        bool same;
    } rows[] = {
        {"both empty", LIdent(), LIdent(), true},
        {"empty and not", LIdent(), Ident({1}), false},
        {"same bytes", Ident({1, 2, 3, 4, 5, 6, 7, 8}), Ident({1, 2, 3, 4, 5, 6, 7, 8}), true},
        {"one byte differs", Ident({1, 2, 3, 4}), Ident({1, 2, 3, 5}), false},
        {"prefix", Ident({1, 2, 3, 4}), Ident({1, 2, 3, 4, 0}), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Named a;
        Named b;
        a.uid = r.a;
        b.uid = r.b;
        EXPECT_EQ(a.IsSameEntity(b), r.same);
        EXPECT_EQ(b.IsSameEntity(a), r.same);
    }
}

// Names must match character for character, case included.
TEST(EntityModel, IsSameComparesNameWithCase)
{
    Named a;
    Named b;
    a.uid = b.uid = Ident({9, 9, 9, 9});
    a.name = "Smith v. Jones";
    b.name = "smith v. jones";
    EXPECT_TRUE(a.IsSameEntity(b));
    EXPECT_FALSE(a.IsSame(b));
    b.name = a.name;
    EXPECT_TRUE(a.IsSame(b));
    b.uid = Ident({9, 9, 9, 8});
    EXPECT_FALSE(a.IsSame(b));
    EXPECT_EQ(&a.GetName(), &a.name);
}

// The named copy takes the name and then the identifier through slot 4, so
// an entity's own identifier copy runs too.
TEST(EntityModel, NamedCopyRunsTheEntityCopy)
{
    Named source;
    source.uid = Ident({1, 2});
    source.name = "Quarrel A";
    Named target;
    target.CopyFrom(static_cast<const QVDB::INamedEntity&>(source));
    EXPECT_EQ(target.name, "Quarrel A");
    EXPECT_EQ(target.uid, source.uid);
    EXPECT_EQ(target.entityCopies, 1);

    // The plain entity copy leaves the name alone.
    Named other;
    other.name = "kept";
    other.CopyFrom(static_cast<const QVDB::IEntity&>(source));
    EXPECT_EQ(other.name, "kept");
    EXPECT_EQ(other.uid, source.uid);
}

// Assigning a pointer to itself keeps the object; the last release deletes
// it.
TEST(EntityModel, CountedPointerKeepsAndReleases)
{
    bool destroyed = false;
    {
        TPtr<QVDB::IEntity> held = new Named(&destroyed);
        TPtr<QVDB::IEntity>& alias = held;
        held = alias;
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(held->GetRefCount(), 1);
        TPtr<QVDB::INamedEntity> named = static_cast<QVDB::INamedEntity*>(held.get());
        EXPECT_EQ(held->GetRefCount(), 2);
    }
    EXPECT_TRUE(destroyed);
}

TEST(EntityModel, NewCaseHasDatesOfItsMaking)
{
    const std::time_t before = std::time(nullptr);
    StubCase made;
    const std::time_t after = std::time(nullptr);
    for (const QVFC::LDate* date : {&made.estStart, &made.estEnd, &made.actStart, &made.actEnd}) {
        EXPECT_GE(date->GetTime(), before);
        EXPECT_LE(date->GetTime(), after);
    }
    EXPECT_TRUE(made.uid.IsEmpty());
    EXPECT_TRUE(made.beuid.IsEmpty());
    EXPECT_EQ(made.state, 0);
    EXPECT_EQ(made.name, "");
    EXPECT_EQ(made.catalog, "");

    // Held as an entity, found again as a case and as a lockable.
    TPtr<QVDB::IEntity> entity = new StubCase;
    ASSERT_NE(dynamic_cast<QVDB::ICase*>(entity.get()), nullptr);
    QVDB::ILockable* lockable = dynamic_cast<QVDB::ILockable*>(entity.get());
    ASSERT_NE(lockable, nullptr);
    LIdent user;
    EXPECT_EQ(lockable->Lock(user), 3);
}

TEST(EntityModel, FactoriesCarryTheirIdentifier)
{
    StubIdentFactory ident;
    StubLogFactory log;
    StubDocTypeFactory docTypes;
    StubFactory<QVDB::ISearchFactory> search;
    EXPECT_EQ(ident.GetFactoryId(), 0);
    EXPECT_EQ(log.GetFactoryId(), 15);
    EXPECT_EQ(docTypes.GetFactoryId(), 20);
    EXPECT_EQ(search.GetFactoryId(), 13);
    // A factory that does not count answers -1.
    for (QVDB::IFactory* factory : std::initializer_list<QVDB::IFactory*>{&ident, &log, &docTypes, &search})
        EXPECT_EQ(factory->Count(), -1);
}

TEST(EntityModel, FactoryTable)
{
    const struct {
        int32_t id;
        const char* interfaceName;
        const char* implementationName;
        bool makesEntities;
    } rows[] = {
        {0, "IIdentFactory", "LIdentFactoryImpl", false},
        {1, "IBusinessFactory", "LBusinessFactoryImpl", true},
        {2, "IUserFactory", "LUserFactoryImpl", true},
        {3, "ICaseFactory", "LCaseFactoryImpl", true},
        {4, "ITranscriptFactory", "LTranscriptFactoryImpl", true},
        {5, "IDocumentFactory", "LDocumentFactoryImpl", true},
        {6, "IQuarrelFactory", "LQuarrelFactoryImpl", true},
        {7, "IIssueFactory", "LIssueFactoryImpl", true},
        {8, "IAnnotationFactory", "LAnnotationFactoryImpl", true},
        {9, "IIssueMarkFactory", "LIssueMarkFactoryImpl", true},
        {10, "ISessionFactory", "LSessionFactoryImpl", true},
        {12, "IServiceFactory", "LServiceFactoryImpl", true},
        {13, "ISearchFactory", "LSearchFactoryImpl", false},
        {14, "IGroupFactory", "LGroupFactoryImpl", true},
        {15, "ILogFactory", "LLogFactoryImpl", false},
        {16, "IPermissionFactory", "LPermissionFactoryImpl", false},
        {17, "IRoleFactory", "LRoleFactoryImpl", true},
        {20, "IDocTypeFactory", "LDocTypeFactoryImpl", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.interfaceName);
        const QVDB::SFactoryKind* kind = QVDB::FindFactoryKind(r.id);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->id, r.id);
        EXPECT_STREQ(kind->interfaceName, r.interfaceName);
        EXPECT_STREQ(kind->implementationName, r.implementationName);
        EXPECT_EQ(kind->makesEntities, r.makesEntities);
    }
    // No factory in any back end.
    for (int32_t id : {11, 18, 19, 21, 22, -1, 1000})
        EXPECT_EQ(QVDB::FindFactoryKind(id), nullptr) << id;
}

// What derives from what.
static_assert(std::is_abstract_v<QVDB::ICaseFactory> && std::is_abstract_v<QVDB::IUser>);
static_assert(std::is_base_of_v<QVDB::ILockable, QVDB::IAnnotation> &&
              std::is_base_of_v<QVDB::ILockable, QVDB::IIssueMark> && std::is_base_of_v<QVDB::IEntity, QVDB::IIssueMark> &&
              !std::is_base_of_v<QVDB::INamedEntity, QVDB::IAnnotation>);
