#include "repository/manager/repositoryschema.h"

#include <array>

namespace NGRepos {
namespace repSchema {
namespace {

struct SColumn {
    const char* name;
    int kind;
    int size;
};

struct STable {
    const char* name;
    const char* alias;
    std::array<SColumn, kMaxColumns> columns;
};

// clang-format off
const std::array<STable, kTableCount> kTables = {{
    {"QVBUSINESSENTITY", "be", {{{"BE_UID", 5, 1}, {"BE_NAME", 1, 100}, {"BE_ADDRESS1", 1, 100},
        {"BE_ADDRESS2", 7, 100}, {"BE_SUBURB", 1, 100}, {"BE_CITY", 1, 100}, {"BE_POSTCODE", 1, 10},
        {"BE_COUNTRY", 1, 100}, {"BE_PHONE", 7, 20}, {"BE_FAX", 7, 20}, {"BE_DISPLAYNAME", 1, 100},
        {"BE_TYPE", 1, 1}, {"BE_BILLABLE", 3, 0}, {"BE_QVC_BEUID", 1, 16}}}},
    {"QVBUSINESSENTITYUSER", "bu", {{{"BEU_BEUID", 2, 1}, {"BEU_UUID", 2, 1}}}},
    {"QVBUSINESSUSERROLE", "br", {{{"BUR_BEUID", 2, 1}, {"BUR_UUID", 2, 1}, {"BUR_RLUID", 2, 1}}}},
    {"QVCASE", "ca", {{{"C_UID", 5, 1}, {"C_BEUID", 2, 0}, {"C_NUMBER", 1, 50}, {"C_NAME", 1, 100},
        {"C_ESTSTART", 8, 0}, {"C_ESTEND", 8, 0}, {"C_ACTSTART", 8, 0}, {"C_ACTEND", 8, 0}, {"C_COUNTRY", 1, 2},
        {"C_CITY", 7, 50}, {"C_COURTTYPE", 7, 20}, {"C_COURTNAME", 7, 50}, {"C_LOCATION", 7, 512},
        {"C_CLIENTREF", 7, 64}, {"C_COMMENT", 7, 1025}, {"C_STATE", 2, 0}, {"C_RUID", 2, 0},
        {"C_CATALOG", 7, 512}}}},
    {"QVPERMISSION", "pe", {{{"PM_SUID", 1, 2}, {"PM_UID", 1, 3}, {"PM_NAME", 1, 100}, {"PM_STATE", 6, 0}}}},
    {"QVQUARREL", "qr", {{{"Q_UID", 5, 1}, {"Q_NAME", 1, 100}, {"Q_TYPE", 6, 0}}}},
    {"QVQUARRELCASE", "qc", {{{"QC_QUID", 2, 1}, {"QC_CUID", 2, 1}}}},
    {"QVQUARRELUSER", "qu", {{{"QU_QUID", 2, 1}, {"QU_UUID", 2, 1}}}},
    // The same alias as QVQUARREL: no query joins the two.
    {"QVQUARRELUSERROLE", "qr", {{{"QUR_QUID", 2, 1}, {"QUR_UUID", 2, 1}, {"QUR_RLUID", 2, 1}}}},
    {"QVREPOPTIONS", "ro", {{{"RO_KEY", 1, 128}, {"RO_VALUE", 1, 512}}}},
    {"QVREPOSITORY", "re", {{{"R_UID", 5, 1}, {"R_NAME", 1, 255}, {"R_VERSION", 2, 0}, {"R_CODE", 1, 100},
        {"R_BEUID", 6, 0}, {"R_UUID", 6, 0}, {"R_CUID", 6, 0}, {"R_SNUID", 6, 0}, {"R_QVC_UID", 7, 16},
        {"R_MINORVERSION", 6, 0}}}},
    {"QVROLE", "rl", {{{"RL_UID", 5, 1}, {"RL_NAME", 1, 100}, {"RL_TYPE", 2, 0}, {"RL_STATE", 6, 0}}}},
    {"QVROLEPERMISSION", "rp", {{{"RP_RLUID", 2, 0}, {"RP_SUID", 1, 2}, {"RP_PMUID", 1, 3}, {"RP_STATE", 2, 0}}}},
    {"QVUSER", "us", {{{"U_UID", 5, 1}, {"U_LASTNAME", 1, 100}, {"U_FIRSTNAME", 1, 100}, {"U_EMAIL", 7, 100},
        {"U_USERNAME", 1, 100}, {"U_PASSWORD", 1, 80}, {"U_PROMPT", 7, 255}, {"U_ANSWER", 7, 255},
        {"U_MESSAGE", 7, 1024}, {"U_LANGUAGE", 7, 2}, {"U_COUNTRY", 7, 2}, {"U_VARIANT", 7, 20},
        {"U_STATE", 7, 1}, {"U_LASTLOGIN", 8, 0}, {"U_LOGGEDIN", 6, 0}, {"U_LEGACYGUID", 7, 40},
        {"U_GUID", 1, 40}}}},
    {"QVUSERPREF", "up", {{{"UP_UUID", 2, 0}, {"UP_KEY", 1, 128}, {"UP_VALUE", 1, 512}}}},
    {"QVCASEUSER", "cu", {{{"CU_CUID", 2, 1}, {"CU_UUID", 2, 1}, {"CU_DATE", 2, 0}, {"CU_STATE", 2, 0}}}},
    {"QVWEBSESSION", "ws", {{{"WS_SESSIONID", 10, 1}, {"WS_USERID", 2, 0}, {"WS_CASEID", 2, 0},
        {"WS_LASTUPDATED", 4, 0}, {"WS_CASEDBCONN", 1, 1024}, {"WS_CASEFOLDER", 1, 260}, {"WS_EXPIRYID", 7, 36},
        {"WS_ACCESSTOKEN", 7, 512}, {"WS_CLIENTAPPLICATION", 7, 100}, {"WS_FLAGS", 6, 0},
        {"WS_CLIENTMACHINE", 7, 260}}}},
    {"QVWEBSESSIONREPORT", "wr", {{{"WSR_ID", 5, 1}, {"WSR_SESSIONID", 10, 0}, {"WSR_REPORTGUID", 1, 41},
        {"WSR_REPORTTYPE", 2, 0}}}},
}};
// clang-format on

const SColumn* Column(int table, int column) {
    if (table < 0 || table >= kTableCount || column < 0 || column >= kMaxColumns)
        return nullptr;
    const SColumn& c = kTables[static_cast<size_t>(table)].columns[static_cast<size_t>(column)];
    return c.name ? &c : nullptr;
}

}  // namespace

std::string TableName(int table) {
    return table >= 0 && table < kTableCount ? kTables[static_cast<size_t>(table)].name : "";
}

std::string TableAlias(int table) {
    return table >= 0 && table < kTableCount ? kTables[static_cast<size_t>(table)].alias : "";
}

std::string ColumnName(int table, int column) {
    const SColumn* c = Column(table, column);
    return c ? c->name : "";
}

int ColumnKind(int table, int column) {
    const SColumn* c = Column(table, column);
    return c ? c->kind : 0;
}

int ColumnSize(int table, int column) {
    const SColumn* c = Column(table, column);
    return c ? c->size : 0;
}

int ColumnCount(int table) {
    int n = 0;
    while (Column(table, n))
        ++n;
    return n;
}

bool IsKeyColumn(int table, int column) {
    const SColumn* c = Column(table, column);
    return c && c->size == 1 && (c->kind == 2 || c->kind == 5 || c->kind == 10);
}

DB_SCHEMA RepositorySchema() {
    DB_SCHEMA schema;
    for (int t = 0; t < kTableCount; ++t) {
        DB_SCHEMA::Table table;
        table.name = TableName(t);
        for (int c = 0; c < ColumnCount(t); ++c) {
            DB_SCHEMA::Column column;
            column.name = ColumnName(t, c);
            column.type = ColumnKind(t, c);
            // A yes/no column's value is its default code: 0, none.
            column.value = column.type == 3 ? 0 : ColumnSize(t, c);
            column.indexed = IsKeyColumn(t, c) && column.type != 5;
            table.columns.push_back(column);
        }
        schema.tables.push_back(std::move(table));
    }
    return schema;
}

namespace {
using SDDBForeignKey::SForeignKey;
constexpr auto kCascade = SForeignKey::eOnCascadeCascade;
constexpr auto kNoAction = SForeignKey::eOnCascadeDoNothing;

// clang-format off
const SForeignKey kKeys[] = {
    {kBusinessEntityUser, BusinessEntityUser::BEU_BEUID, kBusinessEntity, BusinessEntity::BE_UID, kCascade},
    {kBusinessEntityUser, BusinessEntityUser::BEU_UUID, kUser, User::U_UID, kCascade},
    {kBusinessUserRole, BusinessUserRole::BUR_BEUID, kBusinessEntity, BusinessEntity::BE_UID, kCascade},
    {kBusinessUserRole, BusinessUserRole::BUR_UUID, kUser, User::U_UID, kCascade},
    {kBusinessUserRole, BusinessUserRole::BUR_RLUID, kRole, Role::RL_UID, kCascade},
    {kCase, Case::C_BEUID, kBusinessEntity, BusinessEntity::BE_UID, kNoAction},
    {kQuarrelCase, QuarrelCase::QC_QUID, kQuarrel, Quarrel::Q_UID, kCascade},
    {kQuarrelCase, QuarrelCase::QC_CUID, kCase, Case::C_UID, kCascade},
    {kQuarrelUser, QuarrelUser::QU_QUID, kQuarrel, Quarrel::Q_UID, kCascade},
    {kQuarrelUser, QuarrelUser::QU_UUID, kUser, User::U_UID, kCascade},
    {kQuarrelUserRole, QuarrelUserRole::QUR_QUID, kQuarrel, Quarrel::Q_UID, kCascade},
    {kQuarrelUserRole, QuarrelUserRole::QUR_UUID, kUser, User::U_UID, kCascade},
    {kQuarrelUserRole, QuarrelUserRole::QUR_RLUID, kRole, Role::RL_UID, kCascade},
    {kRolePermission, RolePermission::RP_RLUID, kRole, Role::RL_UID, kNoAction},
    {kUserPref, UserPref::UP_UUID, kUser, User::U_UID, kCascade},
    {kWebSession, WebSession::WS_USERID, kUser, User::U_UID, kCascade},
    {kWebSessionReport, WebSessionReport::WSR_SESSIONID, kWebSession, WebSession::WS_SESSIONID, kCascade},
};
// clang-format on
constexpr size_t kShortNamed = 15;
}  // namespace

void BuildRepositoryForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list) {
    for (const SForeignKey& key : kKeys)
        list.Add(key);
}

void BuildShortNamedForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list) {
    for (size_t i = 0; i < kShortNamed; ++i)
        list.Add(kKeys[i]);
}

}  // namespace repSchema

void CRepositoryForeignKeyFormatter::FillShortNameKeys(SDDBForeignKey::CForeignKeyMgr& list) {
    repSchema::BuildShortNamedForeignKeyList(list);
}

}  // namespace NGRepos
