/*
 * Keeps the record of an upgrade from older repositories in five tables of the repository
 * database: a status per source repository, the state of each old case, and maps from old to new
 * numbers for users, quarrels and roles. GetUpdateStatus creates or completes the tables, so on a
 * database without them it has to run before the list, add and mark methods. Old identifiers and
 * source repositories are stored as upper-case hex text, and both writing and searching use that
 * one form. The list methods read through the object's own query set inside ReadLocked, while
 * short lookups open a local set; the add and mark methods write through a common helper that logs
 * a failure.
 */
#include "repository/business/upgradefactory.h"

#include "base/sdlogger.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "util/db/sandoriandb.h"

namespace NGDB {

namespace {

// Source repository and old identifiers are texts of 16 characters at most.
constexpr int kIdentTextSize = 16;

// The code knows two cases: PostgreSQL, and everything else, for which SQLite's catalogue and
// collation are used. A third engine would end up in the SQLite branch.
bool UpgradeOnPostgres(const ado::Dialect& d) { return d.GetEngine() == ado::Engine::Postgres; }

// Binds an identifier in the same spelling for inserts and for searches, so that a stored key is
// found again.
ado::Variant UpgradeText(const QVFC::LIdent& uid)
{
    return ado::Variant(std::string(LUpgradeFactoryImpl::IdentText(uid)));
}

QVFC::LIdent IdentFromText(const QVFC::LString& text)
{
    QVFC::LIdent uid;
    // A text that is not a valid identifier becomes an empty one instead of an error, and the
    // reset drops whatever the failed parse may have left behind. Several unreadable texts in one
    // table therefore share the same empty key in a map.
    if (!uid.SetFromHex(text))
        uid = QVFC::LIdent();
    return uid;
}

}  // namespace

// Describes a table as data, from which CreateStatement builds the SQL. The names are bare
// pointers, so they must outlive the description; the tables below use string literals.
struct LUpgradeFactoryImpl::STable {
    struct SColumn {
        const char* name;
        bool text;  // an identifier text, else an integer
    };
    const char* name;
    std::vector<SColumn> columns;
};

LUpgradeFactoryImpl::LUpgradeFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LUpgradeFactoryImpl::~LUpgradeFactoryImpl() = default;

QVFC::LString LUpgradeFactoryImpl::IdentText(const QVFC::LIdent& uid)
{
    // An empty identifier gives an empty text and is not passed through ToHex. Upper case gives
    // each identifier one spelling, so matching does not depend on how the column compares
    // letters.
    QVFC::LString text = uid.IsEmpty() ? QVFC::LString() : uid.ToHex();
    text.MakeUpper();
    return text;
}

// ---- tables ----

std::string LUpgradeFactoryImpl::CreateStatement(const STable& table) const
{
    // The status table, for example, becomes CREATE TABLE with an integer US_STATUS and a
    // 16-character text R_QVC_UID, both NULL. No key or unique constraint is made, so the database
    // accepts repeated rows, and a method that wants one row per case has to look first.
    const ado::Dialect& d = Dialect();
    std::string sql = "CREATE TABLE " + Name(table.name) + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const STable::SColumn& c = table.columns[i];
        if (i)
            sql += ", ";
        sql += Name(c.name) + " ";
        if (c.text) {
            // The identifiers compare without regard to case, as the
            // server's collation of these columns does.
            sql += d.ColumnType(ado::kColumnText, kIdentTextSize);
            if (!UpgradeOnPostgres(d))
                sql += " COLLATE NOCASE";
        } else {
            sql += d.ColumnType(ado::kColumnInteger, 0);
        }
        sql += " NULL";
    }
    return sql + ")";
}

// The result tells whether the query ran; the answer itself is in exists, which is written on
// success only. A caller must check the result first, or it would take a failed query for a
// missing table.
bool LUpgradeFactoryImpl::TableExists(const char* table, bool& exists)
{
    // A local set leaves the object's own cursor alone, which the list methods use for their rows.
    CRepDBSimpleQuerySet set(m_database);
    // On PostgreSQL only real tables of the current schema count, so a view of that name, or a
    // table in another schema, does not stop the table from being created.
    const std::string sql =
        UpgradeOnPostgres(Dialect())
            ? "SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = "
              "current_schema() AND TABLE_NAME = " + P(1)
            : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = " + P(1);
    if (!set.DoOpen(sql, {ado::Variant(std::string(table))}))
        return false;
    exists = set.MoveFirst();
    (void)set.Close();  // always true; the set was only read
    return true;
}

bool LUpgradeFactoryImpl::ColumnExists(const char* table, const char* column, bool& exists)
{
    CRepDBSimpleQuerySet set(m_database);
    const std::string sql = UpgradeOnPostgres(Dialect())
                                ? "SELECT 1 FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = current_schema() "
                                  "AND TABLE_NAME = " + P(1) + " AND COLUMN_NAME = " + P(2)
                                : "SELECT 1 FROM pragma_table_info(" + P(1) + ") WHERE name = " + P(2) +
                                      " COLLATE NOCASE";
    if (!set.DoOpen(sql, {ado::Variant(std::string(table)), ado::Variant(std::string(column))}))
        return false;
    exists = set.MoveFirst();
    (void)set.Close();  // always true; the set was only read
    return true;
}

bool LUpgradeFactoryImpl::EnsureTable(const STable& table)
{
    bool exists = false;
    if (!TableExists(table.name, exists))
        return false;
    if (!exists)
        return Execute(CreateStatement(table));
    // An existing table is otherwise accepted as it stands; its columns are not compared with the
    // description. A column added to another table's description would reach new databases only,
    // unless it is also added here.
    if (std::string(table.name) != "UPGRADE_CASES")
        return true;
    // Tables of older clients lack the new case and its status.
    CSandorianDB* db = m_database ? m_database->GetDB() : nullptr;
    // Adding a column works on the raw connection and not through a query set, so both the
    // database and its connection must be there.
    if (!db || !db->GetConnection())
        return false;
    // The names repeat the last two columns of the description in _EnsureUpgradeCaseTable, and
    // both are integers. They are added as NULL, so rows from an older client have no new case and
    // no status.
    for (const char* column : {"UC_NEW_CASEID", "UC_STATUS"}) {
        std::string error;
        if (!Dialect().AddColumnIfMissing(*db->GetConnection(), table.name, column,
                                          Dialect().ColumnType(ado::kColumnInteger, 0), "NULL", &error)) {
            SDLOG_ERROR(error);
            return false;
        }
    }
    return true;
}

bool LUpgradeFactoryImpl::_EnsureUpgradeStatusTable()
{
    // The description is built once, on the first call. Column order does not matter to the
    // statements below, since they name their columns.
    static const STable table = {"UPGRADE_STATUS", {{"US_STATUS", false}, {"R_QVC_UID", true}}};
    return EnsureTable(table);
}

bool LUpgradeFactoryImpl::_EnsureUpgradeUserMapTable()
{
    static const STable table = {"UPGRADE_USERMAP",
                                 {{"UUM_REPID", true}, {"UUM_OLDUID", true}, {"UUM_NEWUID", false}}};
    return EnsureTable(table);
}

bool LUpgradeFactoryImpl::_EnsureUpgradeCaseTable()
{
    static const STable table = {
        "UPGRADE_CASES", {{"UC_REPID", true}, {"UC_CASEID", true}, {"UC_NEW_CASEID", false}, {"UC_STATUS", false}}};
    return EnsureTable(table);
}

bool LUpgradeFactoryImpl::_EnsureUpgradeQuarrelMapTable()
{
    static const STable table = {"UPGRADE_QUARRELS", {{"UQ_REPID", true}, {"UQ_OLDUID", true}, {"UQ_NEWUID", false}}};
    return EnsureTable(table);
}

bool LUpgradeFactoryImpl::_EnsureUpgradeRoleMapTable()
{
    // The old role number is an integer here, unlike the old identifiers of the other tables,
    // which is why roles have a list method of their own instead of using ListMap.
    static const STable table = {"UPGRADE_ROLES", {{"UR_REPID", true}, {"UR_OLDUID", false}, {"UR_NEWUID", false}}};
    return EnsureTable(table);
}

// ---- status ----

uint32_t LUpgradeFactoryImpl::GetUpdateStatus(const QVFC::LIdent& repository)
{
    // The checks stop at the first table that cannot be made ready. The answer 0 stands for
    // failure throughout this method, whether of a table, the query or the insert.
    if (!_EnsureUpgradeStatusTable() || !_EnsureUpgradeUserMapTable() || !_EnsureUpgradeCaseTable() ||
        !_EnsureUpgradeQuarrelMapTable() || !_EnsureUpgradeRoleMapTable())
        return 0;
    CRepDBSimpleQuerySet set(m_database);
    if (!set.DoOpen("SELECT " + Name("US_STATUS") + " FROM " + Name("UPGRADE_STATUS") + " WHERE (" +
                        Name("R_QVC_UID") + " = " + P(1) + ")",
                    {UpgradeText(repository)}))
        return 0;
    // A stored status is returned as it is. The search is by repository, so upgrades from several
    // sources keep separate states in the one table.
    if (set.MoveFirst()) {
        const uint32_t status = static_cast<uint32_t>(set.ReadLong("US_STATUS"));
        (void)set.Close();  // always true; the status was only read
        return status;
    }
    (void)set.Close();  // always true; the set was only read
    // A repository seen for the first time starts at status 8.
    constexpr uint32_t kFirstStatus = 8;
    return SetUpdateStatus(repository, kFirstStatus) ? 1 : 0;
}

bool LUpgradeFactoryImpl::SetUpdateStatus(const QVFC::LIdent& repository, uint32_t status)
{
    // The status goes through the signed column by its bit pattern, and the cast in
    // GetUpdateStatus turns it back: 0x80000000 is bound as -2147483648 and read as 0x80000000
    // again.
    return Execute("INSERT INTO " + Name("UPGRADE_STATUS") + " (" + Names({"US_STATUS", "R_QVC_UID"}) +
                       ") VALUES (" + P(1) + ", " + P(2) + ")",
                   {ado::Variant(static_cast<int32_t>(status)), UpgradeText(repository)});
}

// Adds to Execute a log line that says which operation failed. The parameters must be in the order
// of the placeholder numbers, which differs between the statements below.
bool LUpgradeFactoryImpl::Write(const std::string& sql, const std::vector<ado::Variant>& params, const char* failure)
{
    if (Execute(sql, params))
        return true;
    SDLOG_ERROR(failure);
    return false;
}

// ---- maps ----

int32_t LUpgradeFactoryImpl::ListMap(const char* context, const char* table, const char* oldColumn,
                                     const char* newColumn, const char* repositoryColumn,
                                     const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map)
{
    // The map is emptied before anything is read, so after a failed query it is empty and the
    // result is 0, just as for a repository without entries.
    map.clear();
    const std::string sql = "SELECT " + Names({oldColumn, newColumn}) + " FROM " + Name(table) + " WHERE (" +
                            Name(repositoryColumn) + " = " + P(1) + ")";
    // The rows are read through this object's own cursor, so the whole loop stays inside the
    // callback. The return in it leaves the callback alone, and the count below is still taken.
    ReadLocked(context, [&] {
        if (!DoOpen(sql, {UpgradeText(repository)}) || !MoveFirst())
            return;
        do {
            // An entry already present is not overwritten. If one old identifier has rows with 12
            // and 15, the map keeps the row read first, and the result counts one entry, not two.
            // No ORDER BY settles which row that is.
            map.emplace(IdentFromText(ReadText(oldColumn)), ReadLong(newColumn));
        } while (MoveNext());
    });
    return static_cast<int32_t>(map.size());
}

int32_t LUpgradeFactoryImpl::ListUpgradedUsers(const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map)
{
    // The names go in as old, new and repository column. All are plain text pointers, so the
    // compiler would not notice a swap.
    return ListMap("LUpgradeFactoryImpl::ListUpgradedUsers", "UPGRADE_USERMAP", "UUM_OLDUID", "UUM_NEWUID",
                   "UUM_REPID", repository, map);
}

bool LUpgradeFactoryImpl::AddUpgradedUser(const QVFC::LIdent& repository, const QVFC::LIdent& oldUser,
                                          int32_t newUid)
{
    // Each call adds a row without looking for an earlier one for the same user, so a caller
    // should record a user once.
    return Write("INSERT INTO " + Name("UPGRADE_USERMAP") + " (" + Names({"UUM_REPID", "UUM_OLDUID", "UUM_NEWUID"}) +
                     ") VALUES (" + P(1) + ", " + P(2) + ", " + P(3) + ")",
                 {UpgradeText(repository), UpgradeText(oldUser), ado::Variant(newUid)},
                 "Unable to append user to db map.");
}

int32_t LUpgradeFactoryImpl::ListUpgradedQuarrels(const QVFC::LIdent& repository,
                                                  std::map<QVFC::LIdent, int32_t>& map)
{
    return ListMap("LUpgradeFactoryImpl::ListUpgradedQuarrels", "UPGRADE_QUARRELS", "UQ_OLDUID", "UQ_NEWUID",
                   "UQ_REPID", repository, map);
}

bool LUpgradeFactoryImpl::AddUpgradedQuarrel(const QVFC::LIdent& repository, const QVFC::LIdent& oldGroup,
                                             int32_t newUid)
{
    return Write("INSERT INTO " + Name("UPGRADE_QUARRELS") + " (" + Names({"UQ_REPID", "UQ_OLDUID", "UQ_NEWUID"}) +
                     ") VALUES (" + P(1) + ", " + P(2) + ", " + P(3) + ")",
                 {UpgradeText(repository), UpgradeText(oldGroup), ado::Variant(newUid)},
                 "Unable to append quarrel to db map.");
}

int32_t LUpgradeFactoryImpl::ListUpgradedRoles(const QVFC::LIdent& repository, std::map<int32_t, int32_t>& map)
{
    // Same course as ListMap, but the key is read as a number, so no text needs parsing. A failed
    // read again leaves an empty map and the result 0.
    map.clear();
    const std::string sql = "SELECT " + Names({"UR_OLDUID", "UR_NEWUID"}) + " FROM " + Name("UPGRADE_ROLES") +
                            " WHERE (" + Name("UR_REPID") + " = " + P(1) + ")";
    ReadLocked("LUpgradeFactoryImpl::ListUpgradedRoles", [&] {
        if (!DoOpen(sql, {UpgradeText(repository)}) || !MoveFirst())
            return;
        do {
            map.emplace(ReadLong("UR_OLDUID"), ReadLong("UR_NEWUID"));
        } while (MoveNext());
    });
    return static_cast<int32_t>(map.size());
}

bool LUpgradeFactoryImpl::AddUpgradedRole(const QVFC::LIdent& repository, int32_t oldRole, int32_t newRole)
{
    return Write("INSERT INTO " + Name("UPGRADE_ROLES") + " (" + Names({"UR_REPID", "UR_OLDUID", "UR_NEWUID"}) +
                     ") VALUES (" + P(1) + ", " + P(2) + ", " + P(3) + ")",
                 {UpgradeText(repository), ado::Variant(oldRole), ado::Variant(newRole)},
                 "Unable to append role to db map.");
}

// ---- cases ----

int32_t LUpgradeFactoryImpl::ListUpgradedCases(const QVFC::LIdent& repository, std::vector<QVFC::LIdent>& list)
{
    list.clear();
    // The filter is the repository alone. Cases marked as failed, or as deleted after the upgrade,
    // are listed too, so being in this list means that the case has a row, not that its upgrade
    // succeeded. Unlike the maps, the list keeps repeated identifiers.
    const std::string sql = "SELECT " + Name("UC_CASEID") + " FROM " + Name("UPGRADE_CASES") + " WHERE (" +
                            Name("UC_REPID") + " = " + P(1) + ")";
    ReadLocked("LUpgradeFactoryImpl::ListUpgradedCases", [&] {
        if (!DoOpen(sql, {UpgradeText(repository)}) || !MoveFirst())
            return;
        do {
            list.push_back(IdentFromText(ReadText("UC_CASEID")));
        } while (MoveNext());
    });
    return static_cast<int32_t>(list.size());
}

// Decides for the mark methods between updating and inserting. False means no row found, but also
// a query that failed, and the caller then goes on to insert.
bool LUpgradeFactoryImpl::OldCaseExists(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase)
{
    CRepDBSimpleQuerySet set(m_database);
    // None of the selected values is read; whether a first row exists is the whole answer.
    const std::string sql = "SELECT 1 AS " + Name("YUP") + ", " + Names({"UC_REPID", "UC_CASEID"}) + " FROM " +
                            Name("UPGRADE_CASES") + " WHERE (" + Name("UC_REPID") + " = " + P(1) + ") AND (" +
                            Name("UC_CASEID") + " = " + P(2) + ")";
    const bool found = set.DoOpen(sql, {UpgradeText(repository), UpgradeText(oldCase)}) && set.MoveFirst();
    (void)set.Close();  // always true; the set was only read
    return found;
}

bool LUpgradeFactoryImpl::MarkCaseUpgraded(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase,
                                           int32_t newCaseUid)
{
    constexpr const char* kFailure = "Unable to append case to db map.";
    // An existing row is rewritten, because the table itself would accept a second one. A case
    // marked with 12 and later with 15 ends as one row with 15. The new number is the first
    // parameter here, since SET comes before WHERE, but the third in the insert below.
    if (OldCaseExists(repository, oldCase))
        return Write("UPDATE " + Name("UPGRADE_CASES") + " SET " + Name("UC_NEW_CASEID") + " = " + P(1) + ", " +
                         Name("UC_STATUS") + " = " + std::to_string(QVDB::eCaseUpgraded) + " WHERE (" +
                         Name("UC_REPID") + " = " + P(2) + ") AND (" + Name("UC_CASEID") + " = " + P(3) + ")",
                     {ado::Variant(newCaseUid), UpgradeText(repository), UpgradeText(oldCase)}, kFailure);
    return Write("INSERT INTO " + Name("UPGRADE_CASES") + " (" +
                     Names({"UC_REPID", "UC_CASEID", "UC_NEW_CASEID", "UC_STATUS"}) + ") VALUES (" + P(1) + ", " +
                     P(2) + ", " + P(3) + ", " + std::to_string(QVDB::eCaseUpgraded) + ")",
                 {UpgradeText(repository), UpgradeText(oldCase), ado::Variant(newCaseUid)}, kFailure);
}

bool LUpgradeFactoryImpl::MarkCaseFailed(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase)
{
    constexpr const char* kFailure = "LUpgradeFactoryImpl::MarkCaseFailed failed";
    // The new case number is cleared along with the status. If a case upgraded to 12 is later
    // marked as failed, MarkCaseDeleted(12) no longer matches its row, and the failed status
    // stays.
    if (OldCaseExists(repository, oldCase))
        return Write("UPDATE " + Name("UPGRADE_CASES") + " SET " + Name("UC_NEW_CASEID") + " = NULL, " +
                         Name("UC_STATUS") + " = " + std::to_string(QVDB::eCaseUpgradeFailed) + " WHERE (" +
                         Name("UC_REPID") + " = " + P(1) + ") AND (" + Name("UC_CASEID") + " = " + P(2) + ")",
                     {UpgradeText(repository), UpgradeText(oldCase)}, kFailure);
    // NULL and the status are written into the statement itself, so just two parameters remain.
    return Write("INSERT INTO " + Name("UPGRADE_CASES") + " (" +
                     Names({"UC_REPID", "UC_CASEID", "UC_NEW_CASEID", "UC_STATUS"}) + ") VALUES (" + P(1) + ", " +
                     P(2) + ", NULL, " + std::to_string(QVDB::eCaseUpgradeFailed) + ")",
                 {UpgradeText(repository), UpgradeText(oldCase)}, kFailure);
}

// Finds the row by the new case number alone, without a source repository, since the caller knows
// the case only as it is in the new repository. The row is kept and only its status changes, so
// the old case still shows up in ListUpgradedCases.
bool LUpgradeFactoryImpl::MarkCaseDeleted(int32_t newCaseUid)
{
    constexpr const char* kFailure = "LUpgradeFactoryImpl::MarkCaseDeleted failed";
    // A table of an older client without the new case column has nothing
    // to mark.
    bool hasColumn = false;
    // A lookup that could not run is an error, whereas a lookup that finds no such column is a
    // success with nothing to do. The check comes first because the update would fail on a table
    // without the column.
    if (!ColumnExists("UPGRADE_CASES", "UC_NEW_CASEID", hasColumn)) {
        SDLOG_ERROR(kFailure);
        return false;
    }
    if (!hasColumn)
        return true;
    return Write("UPDATE " + Name("UPGRADE_CASES") + " SET " + Name("UC_STATUS") + " = " + P(1) + " WHERE (" +
                     Name("UC_NEW_CASEID") + " = " + P(2) + ")",
                 {ado::Variant(static_cast<int32_t>(QVDB::eCaseDeletedAfterUpgrade)), ado::Variant(newCaseUid)},
                 kFailure);
}

}  // namespace NGDB
