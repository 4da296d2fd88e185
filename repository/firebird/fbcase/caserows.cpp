// Column forms of the case tables.
#include "repository/firebird/fbcase/caserows.h"

#include "repository/firebird/database.h"
#include "repository/firebird/dbhelpers.h"

namespace QVDB {

RowLockAttempt::RowLockAttempt(IDatabase& db)
{
    transaction = db.MakeTransaction(TransKind::External);
    transaction->Start();
    row = IBPP::StatementFactory(db.GetClientDatabase(), transaction);
    other = IBPP::StatementFactory(db.GetClientDatabase(), transaction);
}

RowLockAttempt::~RowLockAttempt()
{
    row = nullptr;
    other = nullptr;
    Rollback();
}

void RowLockAttempt::Rollback()
{
    if (transaction && transaction->Started()) {
        try {
            transaction->Rollback();
        } catch (const IBPP::Exception&) {
            // Released without a commit all the same.
        }
    }
}

QVFC::LString UpperHex(const QVFC::LIdent& id)
{
    QVFC::LString hex = id.ToHex();
    hex.MakeUpper();
    return hex;
}

void BindIdent(const IBPP::Statement& st, int param, const QVFC::LIdent& id)
{
    st->Set(param, static_cast<const std::string&>(UpperHex(id)));
}

void BindDate(const IBPP::Statement& st, int param, const QVFC::LDate& date)
{
    st->Set(param, db_date2timestamp(date));
}

void BindComment(DbOperation& op, const IBPP::Statement& st, int param, const QVFC::LString& comment)
{
    if (comment.empty()) {
        st->SetNull(param);
        return;
    }
    IBPP::Blob blob = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
    blob->Create();
    blob->Write(comment.data(), comment.size());
    blob->Close();
    st->Set(param, blob);
}

void ReadIdent(const IBPP::Statement& st, const char* column, QVFC::LIdent& id)
{
    std::string text;
    if (!st->Get(column, text))
        id.SetFromHex(text);
}

void ReadText(const IBPP::Statement& st, const char* column, QVFC::LString& text)
{
    std::string value;
    if (!st->Get(column, value))
        text = value;
}

void ReadDate(const IBPP::Statement& st, const char* column, QVFC::LDate& date)
{
    IBPP::Timestamp ts;
    if (st->Get(column, ts))
        date = QVFC::LDate(0);
    else
        date = db_timestamp2date(ts);
}

void ReadComment(const IBPP::Statement& st, const char* column, IBPP::Blob& blob, QVFC::LString& text)
{
    if (!st->Get(column, blob))
        db_blob2string(blob, text);
}

void ReadCaseEntries(DbOperation& op, const IBPP::Statement& st, std::vector<SCaseEntry>& list)
{
    IBPP::Blob blob = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
    while (st->Fetch()) {
        SCaseEntry entry;
        ReadIdent(st, "C_UID", entry.uid);
        ReadText(st, "C_NUMBER", entry.number);
        ReadText(st, "C_NAME", entry.name);
        ReadText(st, "C_LOCATION", entry.location);
        ReadComment(st, "C_COMMENT", blob, entry.comment);
        ReadText(st, "C_CLIENTREF", entry.clientRef);
        st->Get("C_STATE", entry.state);
        list.push_back(std::move(entry));
    }
}

}  // namespace QVDB
