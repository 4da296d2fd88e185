// The issue, annotation, issue-mark, session, service, log and permission
// factories of the SQL Server repository back end (factory numbers 7, 8, 9,
// 10, 12, 15 and 16), and the issue and service objects. Only permissions
// are kept in this repository (the QVPERMISSION catalogue: each service's
// permissions, identified by texts); the other factories make blank
// objects, count -1, find nothing, and refuse what they cannot do with the
// repository's not-implemented exception. The log factory writes nothing.
//
// Failure: permission reads and the permission Add turn what escapes into a
// repository exception naming the operation ("LPermissionFactoryImpl::..."),
// as the other factories do (factories.h); a failed statement is logged and
// gives the empty answer (-1, an unchanged list, false).
// Threads: every permission operation holds the database handle's lock.
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/ilog.h"
#include "repository/firebird/ipermission.h"
#include "repository/firebird/iservice.h"
#include "repository/firebird/isession.h"

namespace NGDB {

class LIssueImpl : public QVDB::IIssue, public CRepDBSimpleQuerySet {
public:
    explicit LIssueImpl(const QVFC::TPtr<IDatabase>& db);
    ~LIssueImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return Reserved8(0); }
    bool Reserved8(intptr_t) override { return false; }
    bool Reserved9() override { return false; }

    // A flag word of the object's own, never set here.
    QVDB::LFlags ownFlags;
};

class LServiceImpl : public QVDB::IService, public CRepDBSimpleQuerySet {
public:
    explicit LServiceImpl(const QVFC::TPtr<IDatabase>& db);
    ~LServiceImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    void Reserved(intptr_t) override {}
};

class LIssueFactoryImpl : public QVDB::IIssueFactory, public CRepDBSimpleQuerySet {
public:
    explicit LIssueFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LIssueFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    // Not implemented here: both raise.
    [[noreturn]] QVFC::LIdent Add(QVFC::TPtr<QVDB::IIssue>& item, const QVFC::LIdent* uid) override;
    [[noreturn]] QVFC::TPtr<QVDB::IIssue> FindByUID(const QVFC::LIdent& uid) override;
};

class LAnnotationFactoryImpl : public QVDB::IAnnotationFactory, public CRepDBSimpleQuerySet {
public:
    explicit LAnnotationFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LAnnotationFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    // Not implemented here: both raise.
    [[noreturn]] QVFC::TPtr<QVDB::IAnnotation> FindByUID(const QVFC::LIdent& uid) override;
    [[noreturn]] QVFC::LIdent Add(QVFC::TPtr<QVDB::IAnnotation>& item, const QVFC::LIdent* uid) override;
};

class LIssueMarkFactoryImpl : public QVDB::IIssueMarkFactory, public CRepDBSimpleQuerySet {
public:
    explicit LIssueMarkFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LIssueMarkFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::TPtr<QVDB::IIssueMark> Reserved3(intptr_t, intptr_t, intptr_t) override { return nullptr; }
    // Not implemented here: raises.
    [[noreturn]] QVFC::LIdent Add(QVFC::TPtr<QVDB::IIssueMark>& item, const QVFC::LIdent* uid) override;
};

class LSessionFactoryImpl : public QVDB::ISessionFactory, public CRepDBSimpleQuerySet {
public:
    explicit LSessionFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LSessionFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::TPtr<QVDB::ISession> FindByUID(const QVFC::LIdent&) override { return nullptr; }
    // The identifier when a session has it, else the empty one; since no
    // session is found here, always the empty one. Writes nothing.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::ISession>& item, const QVFC::LIdent* uid) override;
    // The list stays as given.
    void GetSessions(std::vector<QVDB::SSessionEntry>&) override {}
};

class LServiceFactoryImpl : public QVDB::IServiceFactory, public CRepDBSimpleQuerySet {
public:
    explicit LServiceFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LServiceFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::TPtr<QVDB::IService> FindByUID(const QVFC::LString&) override { return nullptr; }
    QVFC::LString Reserved(intptr_t, intptr_t) override { return QVFC::LString(); }
};

class LLogFactoryImpl : public QVDB::ILogFactory, public CRepDBSimpleQuerySet {
public:
    explicit LLogFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LLogFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    int32_t Count() override { return -1; }
    // This repository keeps no log: nothing is written.
    void Add(const QVDB::SLogEntry&, uint32_t) override {}
};

class LPermissionFactoryImpl : public QVDB::IPermissionFactory, public CRepDBSimpleQuerySet {
public:
    explicit LPermissionFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LPermissionFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    // Every catalogue row; -1 when they cannot be counted.
    int32_t Count() override;
    // Mask 0: every permission; otherwise those whose state shares a bit
    // with the mask.
    void GetPermissions(std::vector<QVDB::SPermissionEntry>& list, int32_t mask) override;
    void GetServicePerms(QVFC::LString serviceId, std::vector<QVDB::SPermissionEntry>& list) override;
    // Service, identifier and name; the state is left to the column's
    // default. False when the row cannot be added.
    bool Add(const QVDB::SPermissionEntry& permission) override;

private:
    void ReadEntries(const std::string& sql, const std::vector<ado::Variant>& params, const char* context,
                     std::vector<QVDB::SPermissionEntry>& list);
};

}  // namespace NGDB
