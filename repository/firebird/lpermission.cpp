// The permission catalogue over QVPermission.
#include "repository/firebird/lpermission.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/entityrows.h"

namespace QVDB {

namespace {

const char kPermissionFactoryIface[] = "IPermissionFactory";

void ReadPermissionEntries(const IBPP::Statement& st, std::vector<SPermissionEntry>& list)
{
    while (st->Fetch()) {
        SPermissionEntry entry;
        ReadText(st, "PM_SUID", entry.serviceId);
        ReadText(st, "PM_UID", entry.permissionId);
        ReadText(st, "PM_NAME", entry.name);
        ReadInt(st, "PM_STATE", entry.state);
        list.push_back(std::move(entry));
    }
}

}  // namespace

LPermissionFactoryImpl::LPermissionFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LPermissionFactoryImpl::~LPermissionFactoryImpl() = default;

QVFC::TPtr<IEntity> LPermissionFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>();
}

int32_t LPermissionFactoryImpl::Count()
{
    return RunOperation(*m_database, kPermissionFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVPermission;");
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        return n;
    });
}

void LPermissionFactoryImpl::GetPermissions(std::vector<SPermissionEntry>& list, int32_t mask)
{
    QVFC::LString sql = "SELECT pm_suid, pm_uid, pm_name, pm_state FROM QVPermission";
    if (mask != 0)
        sql += " WHERE BIN_And( pm_state, " + db_sql_number(mask) + " ) <> 0";
    sql += ";";
    RunOperation(*m_database, kPermissionFactoryIface, "GetPermissions", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        ReadPermissionEntries(st, list);
    });
}

void LPermissionFactoryImpl::GetServicePerms(QVFC::LString serviceId, std::vector<SPermissionEntry>& list)
{
    RunOperation(*m_database, kPermissionFactoryIface, "GetServicePerms", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("SELECT pm_suid, pm_uid, pm_name, pm_state FROM QVPermission WHERE pm_suid = ?;");
        st->Set(1, serviceId);
        st->Execute();
        ReadPermissionEntries(st, list);
    });
}

bool LPermissionFactoryImpl::Add(const SPermissionEntry& permission)
{
    RunOperation(*m_database, kPermissionFactoryIface, "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO QVPermission ( pm_suid, pm_uid, pm_name ) VALUES ( ?, ?, ? );");
        st->Set(1, permission.serviceId);
        st->Set(2, permission.permissionId);
        st->Set(3, permission.name);
        st->Execute();
    });
    return true;
}

}  // namespace QVDB
