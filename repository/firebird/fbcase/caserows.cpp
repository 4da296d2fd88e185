// Column forms of the case tables.
#include "repository/firebird/fbcase/caserows.h"

#include "repository/firebird/database.h"
#include "repository/firebird/dbhelpers.h"

#include <cstdlib>

namespace QVDB {

// Converts between case table columns and the program's values, and supports operations that lock
// rows and start over on conflicts. Binders fill parameters before a statement runs, and readers
// take the current row after a fetch; comments pass through blobs on the operation's transaction.
// A row-locking attempt owns its transaction, while the conflict test compares the transaction
// number in an error text with that of the external transaction.
bool ConflictsWithExternal(IDatabase& db, const std::string& errorText)
{
    if (db.GetState() != 1 || !db.GetExternalTransaction())
        return false;
    // The server names the transaction it conflicted with.
    static const std::string kNamed = "concurrent transaction number is ";
    const size_t at = errorText.find(kNamed);
    if (at == std::string::npos)
        return false;
    // Points just past the phrase: for "concurrent transaction number is 4711" the parse yields
    // 4711. If no digit follows, end stays at digits and the answer is false.
    const char* digits = errorText.c_str() + at + kNamed.size();
    char* end = nullptr;
    const long long other = std::strtoll(digits, &end, 10);
    if (end == digits)
        return false;
    try {
        // Runs on the external transaction itself, so CURRENT_TRANSACTION gives that transaction's
        // number.
        IBPP::Statement st = IBPP::StatementFactory(db.GetClientDatabase(), db.GetExternalTransaction());
        st->Execute("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        int64_t own = -1;
        // Get returns true for NULL, so a missing row and a NULL number both count as no match.
        if (!st->Fetch() || st->Get(1, own))
            return false;
        return own == other;
    } catch (const IBPP::Exception&) {
        // Not known to be the caller's own: the conflict is waited out.
        return false;
    }
}

RowLockAttempt::RowLockAttempt(IDatabase& db)
{
    transaction = db.MakeTransaction(TransKind::External);
    transaction->Start();
    row = IBPP::StatementFactory(db.GetClientDatabase(), transaction);
    other = IBPP::StatementFactory(db.GetClientDatabase(), transaction);
}

RowLockAttempt::~RowLockAttempt()
{
    // Both statements belong to the transaction, so they are let go before it is rolled back.
    row = nullptr;
    other = nullptr;
    Rollback();
}

void RowLockAttempt::Rollback()
{
    // After a commit the transaction is no longer started, so the destructor's call does nothing
    // then.
    if (transaction && transaction->Started()) {
        // The destructor runs this too, perhaps while another exception is under way; one escaping
        // from there would end the program.
        try {
            transaction->Rollback();
        } catch (const IBPP::Exception&) {
            // Released without a commit all the same.
        }
    }
}

void BindIdent(const IBPP::Statement& st, int param, const QVFC::LIdent& id)
{
    // The cast names the std::string form of Set explicitly among its overloads.
    st->Set(param, static_cast<const std::string&>(db_hex_ident(id)));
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
    // The blob is created on the transaction the operation works in, then written and closed
    // before it is bound, so the row refers to a finished blob.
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
    // A NULL overwrites the old date here, unlike in the text and identifier readers.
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
    // One blob object serves the comments of all rows; each non-NULL comment column attaches it
    // anew.
    IBPP::Blob blob = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
    while (st->Fetch()) {
        // Made anew for each row: the readers skip NULL columns, so a reused entry would carry
        // over values from the row before.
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
