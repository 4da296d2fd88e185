#include "repository/business/rolefactories.h"

#include "base/sdlogger.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryquerysets.h"

#include <string>

namespace NGDB {

// ---- role objects ----

LRoleImpl::LRoleImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LRoleImpl::~LRoleImpl() = default;

bool LRoleImpl::Store(int32_t)
{
    return Execute("UPDATE " + Name("QVROLE") + " SET " + Name("RL_NAME") + " = " + P(1) + ", " + Name("RL_TYPE") +
                       " = " + P(2) + " WHERE " + Name("RL_UID") + " = " + P(3),
                   {ado::Variant(std::string(name)), ado::Variant(type), ado::Variant(number)});
}

bool LRoleImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVROLE") + " WHERE " + Name("RL_UID") + " = " + P(1), {ado::Variant(number)});
}

void LRoleImpl::GetPermissions(std::vector<QVDB::SPermissionEntry>& list)
{
    const std::string sql = "SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "PM_STATE"}) + " FROM " +
                            Names({"QVROLEPERMISSION", "QVPERMISSION"}) + " WHERE " + Name("RP_SUID") + " = " +
                            Name("PM_SUID") + " AND " + Name("RP_PMUID") + " = " + Name("PM_UID") + " AND " +
                            Name("RP_RLUID") + " = " + P(1);
    ReadLocked("LRoleImpl::GetPermissions", [&] {
        if (!DoOpen(sql, {ado::Variant(number)}) || !MoveFirst())
            return;
        do {
            list.push_back({ReadText("PM_SUID"), ReadText("PM_UID"), ReadText("PM_NAME"), ReadLong("PM_STATE")});
        } while (MoveNext());
    });
}

bool LRoleImpl::HasPermission(QVFC::LString serviceId, QVFC::LString permissionId)
{
    bool found = false;
    const std::string sql = "SELECT 1 AS " + Name("RET") + " FROM " + Name("QVROLEPERMISSION") + " WHERE " +
                            Name("RP_SUID") + " = " + P(1) + " AND " + Name("RP_PMUID") + " = " + P(2) + " AND " +
                            Name("RP_RLUID") + " = " + P(3);
    ReadLocked("LRoleImpl::HasPermission", [&] {
        found = DoOpen(sql, {ado::Variant(std::string(serviceId)), ado::Variant(std::string(permissionId)),
                             ado::Variant(number)}) &&
                MoveFirst();
    });
    return found;
}

std::string LRoleImpl::GrantCondition(int first) const
{
    return " WHERE " + Name("RP_RLUID") + " = " + P(first) + " AND " + Name("RP_SUID") + " = " + P(first + 1) +
           " AND " + Name("RP_PMUID") + " = " + P(first + 2);
}

bool LRoleImpl::AddPermission(QVFC::LString serviceId, QVFC::LString permissionId, int32_t state)
{
    return Execute("INSERT INTO " + Name("QVROLEPERMISSION") + " (" +
                       Names({"RP_RLUID", "RP_SUID", "RP_PMUID", "RP_STATE"}) + ") VALUES (" + P(1) + ", " + P(2) +
                       ", " + P(3) + ", " + P(4) + ")",
                   {ado::Variant(number), ado::Variant(std::string(serviceId)),
                    ado::Variant(std::string(permissionId)), ado::Variant(state)});
}

bool LRoleImpl::RemovePermission(QVFC::LString serviceId, QVFC::LString permissionId)
{
    return Execute("DELETE FROM " + Name("QVROLEPERMISSION") + GrantCondition(1),
                   {ado::Variant(number), ado::Variant(std::string(serviceId)),
                    ado::Variant(std::string(permissionId))});
}

bool LRoleImpl::SetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags)
{
    return Execute("UPDATE " + Name("QVROLEPERMISSION") + " SET " + Name("RP_STATE") + " = (" + Name("RP_STATE") +
                       " | " + P(1) + ")" + GrantCondition(2),
                   {ado::Variant(flags), ado::Variant(number), ado::Variant(std::string(serviceId)),
                    ado::Variant(std::string(permissionId))});
}

bool LRoleImpl::ResetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags)
{
    return Execute("UPDATE " + Name("QVROLEPERMISSION") + " SET " + Name("RP_STATE") + " = (" + Name("RP_STATE") +
                       " & " + P(1) + ")" + GrantCondition(2),
                   {ado::Variant(static_cast<int32_t>(~flags)), ado::Variant(number),
                    ado::Variant(std::string(serviceId)), ado::Variant(std::string(permissionId))});
}

void LRoleImpl::CopyFrom(const QVDB::IRole& other)
{
    number = other.number;
    type = other.type;
    QVDB::INamedEntity::CopyFrom(other);
}

// ---- groups ----

LGroupImpl::LGroupImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LGroupImpl::~LGroupImpl() = default;

LGroupFactoryImpl::LGroupFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LGroupFactoryImpl::~LGroupFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LGroupFactoryImpl::Create() { return new LGroupImpl(m_database); }

QVFC::LIdent LGroupFactoryImpl::Add(QVFC::TPtr<QVDB::IGroup>&, const QVFC::LIdent*)
{
    SDLogPP(3, std::string("UNIMPLEMENTED CODE section.\nFile: .\\groupfact\nLine: ") + std::to_string(__LINE__) +
                   "\nDatetime: " + __DATE__ + " " + __TIME__);
    QVDB::ThrowNotImplEx("IGroupFactory::Add");
}

// ---- searches and document types ----

LSearchFactoryImpl::LSearchFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LSearchFactoryImpl::~LSearchFactoryImpl() = default;

LDocTypeFactoryImpl::LDocTypeFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LDocTypeFactoryImpl::~LDocTypeFactoryImpl() = default;

// ---- roles ----

LRoleFactoryImpl::LRoleFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LRoleFactoryImpl::~LRoleFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LRoleFactoryImpl::Create() { return new LRoleImpl(m_database); }

int32_t LRoleFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql =
        "SELECT COUNT(*) AS THECOUNT FROM " + Name("QVROLE") + " WHERE " + Name("RL_TYPE") + " = 0";
    ReadLocked("LRoleFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

void LRoleFactoryImpl::ReadEntries(const std::string& sql, const char* context,
                                   std::vector<QVDB::SRoleEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql) || !MoveFirst())
            return;
        do {
            list.push_back({ReadLong("RL_UID"), ReadText("RL_NAME"), ReadLong("RL_TYPE")});
        } while (MoveNext());
    });
}

void LRoleFactoryImpl::GetRoles(std::vector<QVDB::SRoleEntry>& list)
{
    ReadEntries("SELECT " + Names({"RL_UID", "RL_NAME", "RL_TYPE"}) + " FROM " + Name("QVROLE") + " WHERE " +
                    Name("RL_TYPE") + " = 0",
                "LRoleFactoryImpl::GetRoles", list);
}

void LRoleFactoryImpl::GetAllRoles(std::vector<QVDB::SRoleEntry>& list)
{
    ReadEntries("SELECT " + Names({"RL_UID", "RL_NAME", "RL_TYPE"}) + " FROM " + Name("QVROLE"),
                "LRoleFactoryImpl::GetAllRoles", list);
}

QVFC::TPtr<QVDB::IRole> LRoleFactoryImpl::FindByUID(int32_t number)
{
    QVFC::TPtr<QVDB::IRole> found;
    const std::string sql = "SELECT " + Names({"RL_UID", "RL_NAME", "RL_TYPE"}) + " FROM " + Name("QVROLE") +
                            " WHERE " + Name("RL_UID") + " = " + P(1);
    ReadLocked("LRoleFactoryImpl::FindByUID", [&] {
        if (!DoOpen(sql, {ado::Variant(number)}) || !MoveFirst())
            return;
        QVFC::TPtr<LRoleImpl> r = new LRoleImpl(m_database);
        r->number = ReadLong("RL_UID");
        r->uid.SetNumber(static_cast<uint32_t>(r->number));
        r->name = ReadText("RL_NAME");
        r->type = ReadLong("RL_TYPE");
        found = r;
    });
    return found;
}

int32_t LRoleFactoryImpl::Add(QVFC::TPtr<QVDB::IRole>& item)
{
    if (!item)
        return -1;
    NGRepos::CRepRoleQuerySet row(m_database->GetDB());
    row.m_strName = item->name;
    row.m_nType = item->type;
    if (!row.AddNewRecord() || row.m_nUID == 0)
        return -1;
    item->number = row.m_nUID;
    item->uid.SetNumber(static_cast<uint32_t>(row.m_nUID));
    return row.m_nUID;
}

}  // namespace NGDB
