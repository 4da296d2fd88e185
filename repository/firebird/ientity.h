// The object model of the repository: reference-counted interface objects of
// namespace QVDB, entities (a case, a user, a role ...) and one factory per
// kind of entity, all handed out by the factory builder in QVFC::TPtr
// pointers; holders never delete one directly. The interfaces are shared by
// every back end of the system. Virtual operations are declared in slot
// order; the comment of each gives its slot.
//
// Ownership: an object lives as long as a TPtr refers to it (counts start
// at 0 and change atomically, QVFC::LRefCount).
// Threads: nothing in these bases is locked; an entity object must not be
// used by two threads at once. The database work of all objects of one
// builder is serialised by its database object.
// Failure: the shared operations here never fail.
#pragma once

#include "foundation/lident.h"
#include "foundation/lrefcount.h"
#include "foundation/lstring.h"
#include "repository/firebird/qvdb_export.h"

#include <cstdint>

namespace QVDB {

// A stored (or not yet stored) object of the repository.
class QVDB_EXPORT IEntity : public QVFC::LRefCount {
public:
    IEntity();
    explicit IEntity(const QVFC::LIdent& uid);

    // 0
    ~IEntity() override;
    // 1: writes the entity's fields to its table. The argument is for the
    // back ends that use one; callers pass 0.
    virtual bool Store(int32_t option) = 0;
    // 2: deletes the entity's row(s).
    virtual bool Delete() = 0;
    // 3: whether both identifiers are equal (length and bytes; two empty
    // identifiers are equal).
    virtual bool IsSameEntity(const IEntity& other) const;
    // 4: copies the identifier.
    virtual void CopyFrom(const IEntity& other);

    // Empty for an entity that is not stored yet.
    QVFC::LIdent uid;
};

// An entity with a name.
class QVDB_EXPORT INamedEntity : public IEntity {
public:
    INamedEntity();
    explicit INamedEntity(const QVFC::LIdent& uid);
    ~INamedEntity() override;

    using IEntity::CopyFrom;

    // 5
    virtual QVFC::LString& GetName();
    // 6: the same identifier and the same name, character for character.
    virtual bool IsSame(const INamedEntity& other) const;
    // 7: copies the name, then runs slot 4 so that an override of it runs
    // too.
    virtual void CopyFrom(const INamedEntity& other);

    QVFC::LString name;
};

// The second interface of the entities that users lock (the case, the
// annotation, the issue mark). Never deleted through this interface.
class QVDB_EXPORT ILockable {
public:
    // 0 when the lock is taken; other values are the refusal reasons of
    // each entity.
    virtual int32_t Lock(QVFC::LIdent& user) = 0;
    virtual bool Unlock(QVFC::LIdent& user) = 0;

protected:
    ILockable() = default;
    ILockable(const ILockable&) = default;
    ILockable& operator=(const ILockable&) = default;
    ~ILockable() = default;
};

// The factory identifiers: the argument of the builder's GetFactory.
enum EFactoryId : int32_t {
    eIdentFactory = 0,
    eBusinessFactory = 1,
    eUserFactory = 2,
    eCaseFactory = 3,
    eTranscriptFactory = 4,
    eDocumentFactory = 5,
    eQuarrelFactory = 6,
    eIssueFactory = 7,
    eAnnotationFactory = 8,
    eIssueMarkFactory = 9,
    eSessionFactory = 10,
    // 11 has no factory in any back end.
    eServiceFactory = 12,
    eSearchFactory = 13,
    eGroupFactory = 14,
    eLogFactory = 15,
    ePermissionFactory = 16,
    eRoleFactory = 17,
    // 18 has no factory in any back end.
    eDocTypeFactory = 20,
    // 22 to 24: served by the back end over a repository database on a
    // server only.
    eUpgradeFactory = 22,
    eWebSessionFactory = 23,
    eWebSessionReportFactory = 24,
};

// One row of the factory table.
struct SFactoryKind {
    EFactoryId id;
    // "ICaseFactory": the interface, and the prefix of its operations' names.
    const char* interfaceName;
    // "LCaseFactoryImpl": the Firebird back end's class.
    const char* implementationName;
    // Whether Create makes entities of the kind.
    bool makesEntities;
};

// The table row of a factory identifier; null for 11, 18 and every value
// outside the table, which yield no factory.
QVDB_EXPORT const SFactoryKind* FindFactoryKind(int32_t id);

// The base of every factory. Its identifier is set by the factory
// interface's constructor.
class QVDB_EXPORT IFactory : public QVFC::LRefCount {
public:
    explicit IFactory(EFactoryId id);

    // 0
    ~IFactory() override;
    // 1: a new, empty entity of the factory's kind, bound to the factory's
    // database object and not stored; empty for factories without entities.
    virtual QVFC::TPtr<IEntity> Create() = 0;
    // 2: the number of stored entities of the kind; -1 when the factory
    // cannot count or the count query gives no row.
    virtual int32_t Count();

    EFactoryId GetFactoryId() const { return m_id; }

private:
    EFactoryId m_id;
};

}  // namespace QVDB
