// The transaction log over QVTransactionLog.
#include "repository/firebird/llog.h"

#include "repository/firebird/dbhelpers.h"

namespace QVDB {

namespace {

// Only whole 8-byte identifiers go into the log.
constexpr int32_t kLoggedIdentLength = 8;

// Both lists grow by one item per call, which keeps columns and values paired by position. The
// separator comes first, so the row must already hold a column; MakeRow starts it with tx_date.
void AddLogColumn(LLogFactoryImpl::Row& row, const char* column, const QVFC::LString& value)
{
    row.columns += ", ";
    row.columns += column;
    row.values += ", ";
    row.values += value;
}

// A selected identifier of any other length, an empty one included, is left out without an error,
// and its column is then not named in the INSERT.
void AddLogIdent(LLogFactoryImpl::Row& row, uint32_t mask, uint32_t bit, const char* column, const QVFC::LIdent& id)
{
    if ((mask & bit) && id.GetLength() == kLoggedIdentLength)
        AddLogColumn(row, column, db_sql_ident(id));
}

// The text itself never enters the SQL. The placeholder and the text are added together, so the
// n-th "?" belongs to texts[n-1].
void AddLogText(LLogFactoryImpl::Row& row, uint32_t mask, uint32_t bit, const char* column, const QVFC::LString& text)
{
    if ((mask & bit) && !text.empty()) {
        AddLogColumn(row, column, "?");
        row.texts.push_back(text);
    }
}

}  // namespace

LLogFactoryImpl::LLogFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LLogFactoryImpl::~LLogFactoryImpl() = default;

QVFC::TPtr<IEntity> LLogFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>();
}

// Works from its arguments alone and needs no database. With only kLogService and kLogInfo set,
// suid "abc" and an empty info, the columns are "tx_date, tx_suid", the values are the date
// literal and "?", and texts holds just "abc".
LLogFactoryImpl::Row LLogFactoryImpl::MakeRow(const SLogEntry& e, uint32_t mask, const QVFC::LDate& now)
{
    Row row;
    row.columns = "tx_date";
    row.values = db_sql_date((mask & SLogEntry::kLogDate) ? e.date : now);
    AddLogIdent(row, mask, SLogEntry::kLogBusiness, "tx_beuid", e.beuid);
    AddLogIdent(row, mask, SLogEntry::kLogUser, "tx_uuid", e.uuid);
    AddLogText(row, mask, SLogEntry::kLogService, "tx_suid", e.suid);
    AddLogText(row, mask, SLogEntry::kLogPermission, "tx_pmuid", e.pmuid);
    AddLogIdent(row, mask, SLogEntry::kLogCase, "tx_cuid", e.cuid);
    AddLogIdent(row, mask, SLogEntry::kLogQuarrel, "tx_quid", e.quid);
    AddLogIdent(row, mask, SLogEntry::kLogT, "tx_tuid", e.tuid);
    AddLogIdent(row, mask, SLogEntry::kLogDs, "tx_dsuid", e.dsuid);
    AddLogIdent(row, mask, SLogEntry::kLogSession, "tx_snuid", e.snuid);
    AddLogIdent(row, mask, SLogEntry::kLogDocument, "tx_duid", e.duid);
    AddLogIdent(row, mask, SLogEntry::kLogDocType, "tx_dtuid", e.dtuid);
    AddLogIdent(row, mask, SLogEntry::kLogI, "tx_iuid", e.iuid);
    AddLogIdent(row, mask, SLogEntry::kLogA, "tx_auid", e.auid);
    AddLogIdent(row, mask, SLogEntry::kLogG, "tx_guid", e.guid);
    AddLogIdent(row, mask, SLogEntry::kLogM, "tx_muid", e.muid);
    AddLogText(row, mask, SLogEntry::kLogType, "tx_type", e.type);
    AddLogText(row, mask, SLogEntry::kLogAction, "tx_action", e.action);
    AddLogText(row, mask, SLogEntry::kLogInfo, "tx_info", e.info);
    return row;
}

void LLogFactoryImpl::Add(const SLogEntry& entry, uint32_t mask)
{
    // The default-constructed date supplies the time of writing, which MakeRow uses only when the
    // mask lacks kLogDate.
    const Row row = MakeRow(entry, mask, QVFC::LDate());
    const QVFC::LString sql =
        "INSERT INTO QVTransactionLog ( " + row.columns + " ) VALUES ( " + row.values + " );";
    RunOperation(*m_database, "ILogFactory", "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        // IBPP numbers parameters from 1, while the vector starts at 0. The texts must be bound in
        // vector order to meet their placeholders; a row without texts skips the loop and executes
        // with nothing bound.
        int param = 1;
        for (const QVFC::LString& text : row.texts)
            st->Set(param++, text);
        st->Execute();
    });
}

}  // namespace QVDB
