// The case factory.
#include "repository/firebird/fbcase/lcasefactoryimpl.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/fbcase/caserows.h"
#include "repository/firebird/fbcase/lcaseimpl.h"

namespace QVDB {

namespace {

// Creates, counts, finds, lists and adds cases in the QVCase table. Public methods mostly supply
// SQL text to a few private helpers, which run it as a read operation under the method's name;
// adding is the one write operation. List queries share this column list because the common row
// reader fetches its columns by name, so a column dropped here would break each of them.
constexpr const char* kListColumns = "SELECT c_uid, c_number, c_name, c_location, c_comment,        c_clientref, "
                                     "c_state ";

}  // namespace

LCaseFactoryImpl::LCaseFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LCaseFactoryImpl::~LCaseFactoryImpl() = default;

QVFC::TPtr<IEntity> LCaseFactoryImpl::Create()
{
    // The new object is tied to the factory's database, but no row is written until Add is called.
    return QVFC::TPtr<IEntity>(new LCaseImpl(m_database));
}

// Runs a query that yields a single number in its first column; the result is -1 if no row comes
// back.
int32_t LCaseFactoryImpl::CountQuery(const char* method, const QVFC::LString& sql)
{
    return RunOperation(*m_database, "ICaseFactory", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        return n;
    });
}

int32_t LCaseFactoryImpl::Count()
{
    return CountQuery("Count", "SELECT COUNT(*) FROM QVCase;");
}

int32_t LCaseFactoryImpl::CountAssociated()
{
    // Counts users, not cases: DISTINCT makes a user who reaches cases through several quarrels
    // count once.
    return CountQuery("CountAssociated",
                      "SELECT COUNT( DISTINCT u_uid ) FROM QVQuarrelCase qc JOIN QVQuarrelUser qu ON qc.qc_quid = "
                      "qu.qu_quid JOIN QVUser         u ON u.u_uid    = qu.qu_uuid;");
}

int32_t LCaseFactoryImpl::CountWithState(int32_t mask)
{
    QVFC::LString sql = "SELECT COUNT(C_UID) AS THECOUNT FROM QVCASE";
    // A mask of 0 counts all cases; with the condition in place it would match none. Otherwise one
    // shared bit is enough: mask 6 counts states 2, 4 and 7, but not 1 or 8.
    if (mask != 0)
        sql += " WHERE BIN_And( C_STATE, " + db_sql_number(mask) + " ) <> 0";
    return CountQuery("CountWithState", sql);
}

// Gives a null pointer when no case has the identifier, which Add relies on for its existence
// check. The identifier can stand in the SQL text because its literal is just quoted hexadecimal
// digits.
QVFC::TPtr<ICase> LCaseFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    const QVFC::LString sql = "SELECT c_uid, c_beuid, c_number, c_name, c_eststart, c_estend,        c_actstart, "
                              "c_actend, c_country, c_city, c_courttype,        c_courtname, c_location, "
                              "c_clientref,        c_comment, c_state, c_ruid FROM   QVCase WHERE  c_uid = " +
                              db_sql_ident(uid) + ";";
    return RunOperation(*m_database, "ICaseFactory", "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<ICase> found;
        if (st->Fetch()) {
            // Held as the concrete type because ReadRow is called on it. The row is read inside
            // the operation, while its statement and transaction are still in use.
            QVFC::TPtr<LCaseImpl> item(new LCaseImpl(m_database));
            item->ReadRow(op, st);
            found = item;
        }
        return found;
    });
}

// Runs a finished SQL text and appends its rows to the list, keeping entries already there. The
// text must select the columns in kListColumns.
void LCaseFactoryImpl::ListQuery(const char* method, const QVFC::LString& sql, std::vector<SCaseEntry>& list)
{
    RunOperation(*m_database, "ICaseFactory", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        ReadCaseEntries(op, st, list);
    });
}

// Case-insensitive prefix search shared by the name, matter and number lookups. The column name
// goes straight into the SQL, so it must be one of the callers' fixed names; the pattern is bound
// as a parameter.
void LCaseFactoryImpl::FindByPrefix(const char* method, const char* column, QVFC::LString& pattern,
                                    std::vector<SCaseEntry>& list)
{
    // Changes the caller's string, which stays in upper case after the call. It has to match the
    // UPPER() applied to the column.
    pattern.MakeUpper();
    const QVFC::LString sql = QVFC::LString(kListColumns) + "FROM QVCase WHERE UPPER( " + column + " ) LIKE ?;";
    // "Smi" becomes "SMI%" and finds "Smith". An empty pattern becomes "%", which matches every
    // row whose column is not NULL.
    const std::string prefix = pattern + "%";
    RunOperation(*m_database, "ICaseFactory", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Set(1, prefix);
        st->Execute();
        ReadCaseEntries(op, st, list);
    });
}

void LCaseFactoryImpl::FindByName(QVFC::LString& pattern, std::vector<SCaseEntry>& list)
{
    FindByPrefix("FindByName", "c_name", pattern, list);
}

void LCaseFactoryImpl::FindByMatter(QVFC::LString& pattern, std::vector<SCaseEntry>& list)
{
    FindByPrefix("FindByMatter", "c_clientref", pattern, list);
}

void LCaseFactoryImpl::FindByNumber(QVFC::LString& pattern, std::vector<SCaseEntry>& list)
{
    FindByPrefix("FindByNumber", "c_number", pattern, list);
}

void LCaseFactoryImpl::FindByUser(const QVFC::LIdent& user, std::vector<SCaseEntry>& list)
{
    // Links user to quarrel and quarrel to case. There is no DISTINCT, so a case the user reaches
    // through two quarrels is listed twice.
    ListQuery("FindByUser",
              QVFC::LString(kListColumns) +
                  "  FROM QVCase, QVQuarrelUser, QVQuarrelCase  WHERE c_uid   = qc_cuid    AND qu_quid = qc_quid    "
                  "AND qu_uuid = " +
                  db_sql_ident(user) + ";",
              list);
}

void LCaseFactoryImpl::GetCases(std::vector<SCaseEntry>& list)
{
    ListQuery("GetCases", QVFC::LString(kListColumns) + "  FROM QVCase;", list);
}

// Stores the item under the given identifier and returns that identifier; a null uid or item gives
// the empty identifier and writes nothing.
QVFC::LIdent LCaseFactoryImpl::Add(QVFC::TPtr<ICase>& item, const QVFC::LIdent* uid)
{
    if (!uid || !item)
        return QVFC::LIdent();
    // An existing case is left as it is: its identifier is returned and the item's values are not
    // written. This lookup is a read operation of its own, finished before the insert starts.
    if (FindByUID(*uid))
        return *uid;
    const ICase& c = *item;
    return RunOperation(*m_database, "ICaseFactory", "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // Parameters are bound by position, so the column list, the 17 question marks and the
        // numbers below must change together.
        st->Prepare("INSERT INTO QVCase ( c_uid, c_beuid, c_number, c_name, c_eststart,  c_estend, c_actstart, "
                    "c_actend,  c_country, c_city, c_courttype,  c_courtname, c_location,  c_clientref, c_comment, "
                    "c_state, c_ruid )      VALUES        ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );");
        // The key comes from the uid argument, not from the item.
        BindIdent(st, 1, *uid);
        BindIdent(st, 2, c.beuid);
        st->Set(3, c.number);
        st->Set(4, c.name);
        BindDate(st, 5, c.estStart);
        BindDate(st, 6, c.estEnd);
        BindDate(st, 7, c.actStart);
        BindDate(st, 8, c.actEnd);
        st->Set(9, c.country);
        st->Set(10, c.city);
        st->Set(11, c.courtType);
        st->Set(12, c.courtName);
        st->Set(13, c.location);
        st->Set(14, c.clientRef);
        // Needs the operation as well, since a comment that is not empty becomes a blob on the
        // same transaction as the insert.
        BindComment(op, st, 15, c.comment);
        st->Set(16, c.state);
        BindIdent(st, 17, c.ruid);
        st->Execute();
        return QVFC::LIdent(*uid);
    });
}

}  // namespace QVDB
