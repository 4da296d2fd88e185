// Business entities over QVBusinessEntity and its member tables.
#include "repository/firebird/lbusiness.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/entityrows.h"

namespace QVDB {

namespace {

// Passed to RunOperation with the operation's name. Replace is the exception and passes the class
// name instead.
const char kBusinessIface[] = "IBusiness";
const char kBusinessFactoryIface[] = "IBusinessFactory";

// One user entry from the row's U_UID, names and e-mail address.
SUserEntry ReadBusinessUser(const IBPP::Statement& st)
{
    // The query behind the statement must select all four columns. They are read in capitals
    // because Firebird folds unquoted names to upper case, so u_uid comes back as U_UID.
    SUserEntry entry;
    entry.uid = ReadHexIdent(st, "U_UID");
    QVFC::LString last, first, email;
    ReadText(st, "U_LASTNAME", last);
    ReadText(st, "U_FIRSTNAME", first);
    ReadText(st, "U_EMAIL", email);
    // The first name goes before the last here, the reverse of the reads above; all three are
    // texts, so a swap would compile.
    entry.name = FormDisplayName(first, last, email);
    return entry;
}

// A one-character code as a text of exactly one character; an unset code
// goes as a blank, which is how the column shows an empty code.
std::string BusinessCodeParam(char code)
{
    // A code of 'A' gives "A" and a zero code gives " ". Without the swap, a zero code would give
    // a text holding one NUL character, not an empty text.
    return std::string(1, code == '\0' ? ' ' : code);
}

}  // namespace

LBusinessImpl::LBusinessImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LBusinessImpl::~LBusinessImpl() = default;

// Writes nothing and reports false. Fields changed on a loaded entity are not saved by this call;
// in this file the columns are written by the factory's Add.
bool LBusinessImpl::Store(int32_t)
{
    return false;
}

// Removes the row of QVBusinessEntity alone; the statement names no membership, role or case rows.
// The result is true even when no row had the identifier, since the number of rows deleted is not
// looked at.
bool LBusinessImpl::Delete()
{
    const QVFC::LString sql = "DELETE FROM QVBusinessEntity WHERE be_uid = " + db_sql_ident(uid) + ";";
    RunOperation(*m_database, kBusinessIface, "Delete", TransKind::Write,
                 [&](DbOperation& op) { op.NewStatement()->Execute(sql); });
    return true;
}

// Appends to the list without clearing it, so a caller that reuses a list empties it first.
void LBusinessImpl::GetUsers(std::vector<SUserEntry>& list)
{
    const QVFC::LString sql =
        "SELECT u_uid, u_lastname, u_firstname, u_email FROM QVUser, QVBusinessEntityUser "
        "WHERE u_uid = beu_uuid AND beu_beuid = " +
        db_sql_ident(uid) + ";";
    RunOperation(*m_database, kBusinessIface, "GetUsers", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch())
            list.push_back(ReadBusinessUser(st));
    });
}

// Finds members whose role in this same entity carries the permission. The role row is matched on
// both user and entity; matched on the user alone, a role held in another entity would count here.
// There is no DISTINCT, so a user comes back once per matching role and grant.
void LBusinessImpl::GetUsersWithPerm(const QVFC::LString& serviceId, const QVFC::LString& permissionId,
                                     std::vector<SUserEntry>& list)
{
    const QVFC::LString sql =
        "SELECT u_uid, u_lastname, u_firstname, u_email "
        "FROM QVUser, QVBusinessEntityUser, QVBusinessUserRole, QVRolePermission "
        "WHERE u_uid = beu_uuid AND bur_uuid = beu_uuid AND bur_beuid = beu_beuid AND rp_rluid = bur_rluid "
        "AND beu_beuid = " +
        db_sql_ident(uid) + " AND rp_suid = ? AND rp_pmuid = ?;";
    RunOperation(*m_database, kBusinessIface, "GetUsersWithPerm", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        // The placeholders count from 1 in the order they stand in the text: rp_suid, then
        // rp_pmuid. These are free texts from the caller, so they go as parameters, while the
        // identifier is already part of the statement.
        st->Set(1, serviceId);
        st->Set(2, permissionId);
        st->Execute();
        while (st->Fetch())
            list.push_back(ReadBusinessUser(st));
    });
}

// The work and the result are the stored procedure's. The entity goes first and the user second;
// RemoveUser keeps the same order.
bool LBusinessImpl::AddUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().AddBusinessUser(uid, user);
}

bool LBusinessImpl::RemoveUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().RemoveBusinessUser(uid, user);
}

LBusinessFactoryImpl::LBusinessFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LBusinessFactoryImpl::~LBusinessFactoryImpl() = default;

QVFC::TPtr<IEntity> LBusinessFactoryImpl::Create()
{
    // The new entity shares the factory's database but has no row yet; Add gives it one.
    return QVFC::TPtr<IEntity>(new LBusinessImpl(m_database));
}

int32_t LBusinessFactoryImpl::Count()
{
    return RunOperation(*m_database, kBusinessFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVBusinessEntity;");
        // Tells a missing result from an empty table: no fetched row leaves -1, a table without
        // rows gives 0.
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        return n;
    });
}

QVFC::TPtr<IBusiness> LBusinessFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    const QVFC::LString sql =
        "SELECT be_uid, be_name, be_address1, be_address2, be_suburb, be_city, be_postcode, be_country, "
        "be_phone, be_fax, be_displayname, be_type, be_billable FROM QVBusinessEntity WHERE be_uid = " +
        db_sql_ident(uid) + ";";
    return RunOperation(*m_database, kBusinessFactoryIface, "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<IBusiness> found;
        if (!st->Fetch())
            return found;
        LBusinessImpl* item = new LBusinessImpl(m_database);
        // The pointer takes the object before the columns are read, so an exception from a read
        // releases it. The raw pointer stays usable because found holds the object until the
        // return.
        found = item;
        item->uid = ReadHexIdent(st, "BE_UID");
        ReadText(st, "BE_NAME", item->name);
        ReadText(st, "BE_ADDRESS1", item->address1);
        ReadText(st, "BE_ADDRESS2", item->address2);
        ReadText(st, "BE_SUBURB", item->suburb);
        ReadText(st, "BE_CITY", item->city);
        ReadText(st, "BE_POSTCODE", item->postcode);
        ReadText(st, "BE_COUNTRY", item->country);
        ReadText(st, "BE_PHONE", item->phone);
        ReadText(st, "BE_FAX", item->fax);
        ReadText(st, "BE_DISPLAYNAME", item->displayName);
        ReadCode(st, "BE_TYPE", item->type);
        ReadCode(st, "BE_BILLABLE", item->billable);
        // An entity named "North" with no display name shows as "North". GetBusinesses has no such
        // fallback and lists the column as stored.
        if (item->displayName.empty())
            item->displayName = item->name;
        return found;
    });
}

// Inserts but never updates: an identifier already stored is returned with its row untouched,
// whatever the item holds. The result therefore does not tell a new row from an old one; an empty
// identifier means nothing was added.
QVFC::LIdent LBusinessFactoryImpl::Add(QVFC::TPtr<IBusiness>& item, const QVFC::LIdent* uid)
{
    // An empty identifier would make a row no one can name.
    if (!item || !uid || uid->GetLength() == 0)
        return QVFC::LIdent();
    if (FindByUID(*uid))
        return *uid;
    IBusiness& b = *item;
    RunOperation(*m_database, kBusinessFactoryIface, "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO QVBusinessEntity (be_uid, be_name, be_address1, be_address2, be_suburb, be_city, "
                    "be_postcode, be_country, be_phone, be_fax, be_displayname, be_type, be_billable) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        // A parameter takes the text from db_hex_ident, while statements built as text splice in
        // db_sql_ident's. The positions below follow the column list, so a new column shifts those
        // after it.
        st->Set(1, db_hex_ident(*uid));
        st->Set(2, b.GetName());
        st->Set(3, b.address1);
        st->Set(4, b.address2);
        st->Set(5, b.suburb);
        st->Set(6, b.city);
        st->Set(7, b.postcode);
        st->Set(8, b.country);
        st->Set(9, b.phone);
        st->Set(10, b.fax);
        // Stores the name when there is no display name, so that GetBusinesses, which reads this
        // column alone, has a text to show.
        st->Set(11, b.displayName.empty() ? b.GetName() : b.displayName);
        st->Set(12, BusinessCodeParam(b.type));
        st->Set(13, BusinessCodeParam(b.billable));
        st->Execute();
    });
    return *uid;
}

// Appends in whatever order the database returns the rows, as the query sets none.
void LBusinessFactoryImpl::GetBusinesses(std::vector<SBusinessEntry>& list)
{
    RunOperation(*m_database, kBusinessFactoryIface, "GetBusinesses", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT be_uid, be_displayname FROM QVBusinessEntity;");
        while (st->Fetch()) {
            SBusinessEntry entry;
            entry.uid = ReadHexIdent(st, "BE_UID");
            ReadText(st, "BE_DISPLAYNAME", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

void LBusinessFactoryImpl::Replace(const QVFC::LIdent& oldUid, const QVFC::LIdent& newUid,
                                   QVFC::TPtr<IBusiness>& item)
{
    // Runs as its own operation ahead of the moves, so the new entity's row is there before other
    // rows are pointed at it. If newUid is stored already, its row stays as it is and the old
    // entity's members, cases and log rows join it.
    Add(item, &newUid);
    // Moving an entity onto itself would only delete it, and moving it to
    // no identifier would strand its cases; neither moves anything.
    if (newUid.IsEmpty() || newUid.Compare(oldUid) == 0)
        return;
    const std::string oldHex = db_hex_ident(oldUid);
    const std::string newHex = db_hex_ident(newUid);
    RunOperation(*m_database, "LBusinessFactoryImpl", "Replace", TransKind::Write, [&](DbOperation& op) {
        // Each statement with its parameters: true for (new, old), false for (old).
        const struct {
            const char* sql;
            bool both;
        } steps[] = {
            {"INSERT INTO QVBusinessEntityUser SELECT ?, beu_uuid FROM QVBusinessEntityUser "
             "WHERE beu_beuid = ?;",
             true},
            {"UPDATE QVBusinessUserRole SET BUR_BEUID = ? WHERE BUR_BEUID = ?;", true},
            {"DELETE FROM QVBusinessEntityUser WHERE beu_beuid = ?;", false},
            {"UPDATE QVCASE SET C_BEUID = ? WHERE C_BEUID = ?;", true},
            {"DELETE FROM QVBusinessEntity WHERE be_uid = ?;", false},
            {"UPDATE QVSESSION SET SN_BEUID = ? WHERE SN_BEUID = ?;", true},
            {"UPDATE QVTRANSACTIONLOG SET TX_BEUID = ? WHERE TX_BEUID = ?;", true},
        };
        // The order matters. With users U and V in the old entity, both first become members of
        // the new one, then their roles move, and only then do the old memberships go, so no moved
        // role lacks its membership. Cases move before the old entity's row is deleted, so none is
        // left naming it. All steps share one write operation.
        for (const auto& step : steps) {
            IBPP::Statement st = op.NewStatement();
            st->Prepare(step.sql);
            if (step.both) {
                st->Set(1, newHex);
                st->Set(2, oldHex);
            } else {
                // A step with one placeholder takes the old identifier at position 1, where the
                // other steps take the new one.
                st->Set(1, oldHex);
            }
            st->Execute();
        }
    });
}

}  // namespace QVDB
