#include "repository/business/issuefactories.h"

#include "repository/business/moreentities.h"
#include "repository/business/repquerysets.h"
#include "repository/firebird/exception.h"

namespace NGDB {

namespace {

// A new catalogue row of service, identifier and name only, so that the
// state is the column's own default.
class NewPermissionRow : public CRepPermissionQuerySet {
public:
    explicit NewPermissionRow(CSandorianDB* db) : CRepPermissionQuerySet(db) {}

    bool SetDataToRecordset() override
    {
        using namespace NGRepos::repSchema;
        return SetFieldString(m_strSUID, kPermission, Permission::PM_SUID) &&
               SetFieldString(m_strUID, kPermission, Permission::PM_UID) &&
               SetFieldString(m_strName, kPermission, Permission::PM_NAME);
    }
};

}  // namespace

// ---- issue and service objects ----

LIssueImpl::LIssueImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LIssueImpl::~LIssueImpl() = default;

LServiceImpl::LServiceImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LServiceImpl::~LServiceImpl() = default;

// ---- issues ----

LIssueFactoryImpl::LIssueFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LIssueFactoryImpl::~LIssueFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LIssueFactoryImpl::Create() { return new LIssueImpl(m_database); }

QVFC::LIdent LIssueFactoryImpl::Add(QVFC::TPtr<QVDB::IIssue>&, const QVFC::LIdent*)
{
    QVDB::ThrowNotImplEx("IIssueFactory::Add");
}

QVFC::TPtr<QVDB::IIssue> LIssueFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    QVDB::ThrowNotImplEx("IIssueFactory::FindByUID");
}

// ---- annotations ----

LAnnotationFactoryImpl::LAnnotationFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LAnnotationFactoryImpl::~LAnnotationFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LAnnotationFactoryImpl::Create() { return new LAnnotationImpl(m_database); }

QVFC::TPtr<QVDB::IAnnotation> LAnnotationFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    QVDB::ThrowNotImplEx("IAnnotationFactory::FindByUID");
}

QVFC::LIdent LAnnotationFactoryImpl::Add(QVFC::TPtr<QVDB::IAnnotation>&, const QVFC::LIdent*)
{
    QVDB::ThrowNotImplEx("IAnnotationFactory::Add");
}

// ---- issue marks ----

LIssueMarkFactoryImpl::LIssueMarkFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LIssueMarkFactoryImpl::~LIssueMarkFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LIssueMarkFactoryImpl::Create() { return new LIssueMarkImpl(m_database); }

QVFC::LIdent LIssueMarkFactoryImpl::Add(QVFC::TPtr<QVDB::IIssueMark>&, const QVFC::LIdent*)
{
    QVDB::ThrowNotImplEx("IIssueMarkFactory::Add");
}

// ---- sessions ----

LSessionFactoryImpl::LSessionFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LSessionFactoryImpl::~LSessionFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LSessionFactoryImpl::Create() { return new LSessionImpl(m_database); }

QVFC::LIdent LSessionFactoryImpl::Add(QVFC::TPtr<QVDB::ISession>&, const QVFC::LIdent* uid)
{
    if (uid && FindByUID(*uid))
        return *uid;
    return QVFC::LIdent();
}

// ---- services and the log ----

LServiceFactoryImpl::LServiceFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LServiceFactoryImpl::~LServiceFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LServiceFactoryImpl::Create() { return new LServiceImpl(m_database); }

LLogFactoryImpl::LLogFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LLogFactoryImpl::~LLogFactoryImpl() = default;

// ---- permissions ----

LPermissionFactoryImpl::LPermissionFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LPermissionFactoryImpl::~LPermissionFactoryImpl() = default;

int32_t LPermissionFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql = "SELECT COUNT(*) AS THECOUNT FROM " + Name("QVPERMISSION");
    ReadLocked("LPermissionFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

void LPermissionFactoryImpl::ReadEntries(const std::string& sql, const std::vector<ado::Variant>& params,
                                         const char* context, std::vector<QVDB::SPermissionEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            list.push_back({ReadText("PM_SUID"), ReadText("PM_UID"), ReadText("PM_NAME"), ReadLong("PM_STATE")});
        } while (MoveNext());
    });
}

void LPermissionFactoryImpl::GetPermissions(std::vector<QVDB::SPermissionEntry>& list, int32_t mask)
{
    std::string sql =
        "SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "PM_STATE"}) + " FROM " + Name("QVPERMISSION");
    std::vector<ado::Variant> params;
    if (mask != 0) {
        sql += " WHERE ((" + Name("PM_STATE") + " & " + P(1) + ") <> 0)";
        params.emplace_back(mask);
    }
    ReadEntries(sql, params, "LPermissionFactoryImpl::GetPermissions", list);
}

void LPermissionFactoryImpl::GetServicePerms(QVFC::LString serviceId, std::vector<QVDB::SPermissionEntry>& list)
{
    ReadEntries("SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "PM_STATE"}) + " FROM " + Name("QVPERMISSION") +
                    " WHERE " + Name("PM_SUID") + " = " + P(1),
                {ado::Variant(std::string(serviceId))}, "LPermissionFactoryImpl::GetServicePerms", list);
}

bool LPermissionFactoryImpl::Add(const QVDB::SPermissionEntry& permission)
{
    try {
        DatabaseLock lock(*m_database);
        NewPermissionRow row(m_database->GetDB());
        row.m_strSUID = permission.serviceId;
        row.m_strUID = permission.permissionId;
        row.m_strName = permission.name;
        return row.AddNewRecord();
    } catch (...) {
        Rethrow("LPermissionFactoryImpl::Add");
    }
}

}  // namespace NGDB
