// The roles and their factory.
#include "repository/firebird/fbrepo/role.h"

#include "repository/firebird/dbhelpers.h"

namespace QVDB {

namespace {

constexpr const char* kRoleIface = "IRole";
constexpr const char* kRoleFactoryIface = "IRoleFactory";

void BindRoleText(IBPP::Statement& st, int param, const QVFC::LString& text)
{
    st->Set(param, static_cast<const std::string&>(text));
}

}  // namespace

LRoleImpl::LRoleImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LRoleImpl::~LRoleImpl() = default;

bool LRoleImpl::Store(int32_t /*option*/)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "UPDATE QVRole SET rl_name = ?, rl_type = %d WHERE rl_uid = %d;", type, number);
    return RunOperation(*m_database, kRoleIface, "Store", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        BindRoleText(st, 1, GetName());
        st->Execute();
        return true;
    });
}

bool LRoleImpl::Delete()
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted("DELETE FROM QVRole WHERE rl_uid = %d;", number);
    return RunOperation(*m_database, kRoleIface, "Delete", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

void LRoleImpl::GetPermissions(std::vector<SPermissionEntry>& list)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "SELECT pm_suid, pm_uid, pm_name, pm_state   FROM QVRolePermission, QVPermission  WHERE rp_suid  = "
        "pm_suid    AND rp_pmuid = pm_uid    AND rp_rluid = %d;",
        number);
    RunOperation(*m_database, kRoleIface, "GetPermissions", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SPermissionEntry entry;
            st->Get("PM_SUID", entry.serviceId);
            st->Get("PM_UID", entry.permissionId);
            st->Get("PM_NAME", entry.name);
            st->Get("PM_STATE", entry.state);
            list.push_back(std::move(entry));
        }
    });
}

bool LRoleImpl::HasPermission(QVFC::LString serviceId, QVFC::LString permissionId)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "SELECT 1 AS ret FROM QVRolePermission WHERE rp_suid = ? AND rp_pmuid = ? AND rp_rluid = %d;", number);
    return RunOperation(*m_database, kRoleIface, "HasPermission", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        BindRoleText(st, 1, serviceId);
        BindRoleText(st, 2, permissionId);
        st->Execute();
        if (!st->Fetch())
            return false;
        int32_t ret = 0;
        st->Get("ret", ret);
        return true;
    });
}

bool LRoleImpl::AddPermission(QVFC::LString serviceId, QVFC::LString permissionId, int32_t state)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (%d, ?, ?, %d);", number,
        state);
    return ChangeGrant("AddPermission", sql, serviceId, permissionId);
}

bool LRoleImpl::RemovePermission(QVFC::LString serviceId, QVFC::LString permissionId)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "DELETE FROM QVRolePermission WHERE rp_rluid = %d AND rp_suid = ? AND rp_pmuid = ?;", number);
    return ChangeGrant("RemovePermission", sql, serviceId, permissionId);
}

bool LRoleImpl::SetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "UPDATE QVRolePermission SET rp_state = BIN_Or( rp_state, %d ) WHERE rp_rluid = %d AND rp_suid = ? AND "
        "rp_pmuid = ?;",
        flags, number);
    return ChangeGrant("SetPermissionState", sql, serviceId, permissionId);
}

bool LRoleImpl::ResetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "UPDATE QVRolePermission SET rp_state = BIN_And( rp_state, %d ) WHERE rp_rluid = %d AND rp_suid = ? AND "
        "rp_pmuid = ?;",
        ~flags, number);
    return ChangeGrant("ResetPermissionState", sql, serviceId, permissionId);
}

bool LRoleImpl::ChangeGrant(const char* method, const QVFC::LString& sql, const QVFC::LString& serviceId,
                            const QVFC::LString& permissionId)
{
    return RunOperation(*m_database, kRoleIface, method, TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        BindRoleText(st, 1, serviceId);
        BindRoleText(st, 2, permissionId);
        st->Execute();
        return true;
    });
}

void LRoleImpl::CopyFrom(const IRole& other)
{
    number = other.number;
    type = other.type;
    INamedEntity::CopyFrom(static_cast<const INamedEntity&>(other));
}

LRoleFactoryImpl::LRoleFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LRoleFactoryImpl::~LRoleFactoryImpl() = default;

QVFC::TPtr<IEntity> LRoleFactoryImpl::Create()
{
    return new LRoleImpl(m_database);
}

int32_t LRoleFactoryImpl::Count()
{
    return RunOperation(*m_database, kRoleFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(QVFC::LString::MakeFormatted("SELECT COUNT(*) FROM QVRole WHERE rl_type = %d;",
                                                 IRole::kTypeNamed));
        int32_t count = -1;
        if (st->Fetch())
            st->Get(1, count);
        return count;
    });
}

void LRoleFactoryImpl::GetRoles(std::vector<SRoleEntry>& list)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "SELECT rl_uid, rl_name, rl_type FROM QVRole WHERE rl_type = %d;", IRole::kTypeNamed);
    ListRoles("GetRoles", sql.c_str(), list);
}

void LRoleFactoryImpl::GetAllRoles(std::vector<SRoleEntry>& list)
{
    ListRoles("GetAllRoles", "SELECT rl_uid, rl_name, rl_type FROM QVRole;", list);
}

void LRoleFactoryImpl::ListRoles(const char* method, const char* sql, std::vector<SRoleEntry>& list)
{
    RunOperation(*m_database, kRoleFactoryIface, method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SRoleEntry entry;
            st->Get("RL_UID", entry.number);
            st->Get("RL_NAME", entry.name);
            st->Get("RL_TYPE", entry.type);
            list.push_back(std::move(entry));
        }
    });
}

QVFC::TPtr<IRole> LRoleFactoryImpl::FindByUID(int32_t number)
{
    const QVFC::LString sql =
        QVFC::LString::MakeFormatted("SELECT rl_uid, rl_name, rl_type FROM QVRole  WHERE rl_uid = %d;", number);
    return RunOperation(*m_database, kRoleFactoryIface, "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<IRole> role;
        if (st->Fetch()) {
            role = new LRoleImpl(m_database);
            st->Get("RL_UID", role->number);
            st->Get("RL_NAME", role->GetName());
            st->Get("RL_TYPE", role->type);
        }
        return role;
    });
}

int32_t LRoleFactoryImpl::Add(QVFC::TPtr<IRole>& item)
{
    if (!item)
        return -1;
    // Its own transaction, committed whatever becomes of the insert.
    const int32_t number = db_identity(*m_database, kIdentityRole);
    if (number < 0)
        return number;
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (%d, ?, %d);", number, item->type);
    return RunOperation(*m_database, kRoleFactoryIface, "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        BindRoleText(st, 1, item->GetName());
        st->Execute();
        return 1;
    });
}

}  // namespace QVDB
