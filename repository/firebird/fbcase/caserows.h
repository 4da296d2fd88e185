// Column forms of the case tables shared by the case object and its
// factory: identifiers bound as upper-case hexadecimal text, dates as
// timestamps, the comment as a text blob, and the reading of case list rows.
// Internal to the back end.
#pragma once

#include "foundation/ldate.h"
#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "platform/ibpp/ibpp.h"
#include "repository/firebird/entries.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class DbOperation;
class IDatabase;

// The SQL code of a deadlock or an update conflict with a concurrent
// transaction: the operations that lock rows start over on it.
constexpr int32_t kSqlConflict = -913;

// Whether a conflict, given by its error text, is with the builder's own
// external transaction: that one cannot end while its owner waits for the
// operation, so starting over would wait for ever. False when the external
// transaction is not started or the text names no transaction.
bool ConflictsWithExternal(IDatabase& db, const std::string& errorText);

// A row-locking attempt's own transaction (writes, read committed without
// record versions, waits on locks), started, and two statements on it; one
// not committed is rolled back as it is released.
class RowLockAttempt {
public:
    explicit RowLockAttempt(IDatabase& db);
    ~RowLockAttempt();
    RowLockAttempt(const RowLockAttempt&) = delete;
    RowLockAttempt& operator=(const RowLockAttempt&) = delete;

    // Quietly: it is on a failure's or a refusal's way.
    void Rollback();

    IBPP::Transaction transaction;
    IBPP::Statement row;
    IBPP::Statement other;
};

// Binds the identifier, the date or the comment (NULL when empty, else a new
// blob on the operation's transaction holding the text's bytes).
void BindIdent(const IBPP::Statement& st, int param, const QVFC::LIdent& id);
void BindDate(const IBPP::Statement& st, int param, const QVFC::LDate& date);
void BindComment(DbOperation& op, const IBPP::Statement& st, int param, const QVFC::LString& comment);

// Column readers of the current row; a NULL column leaves the value as it
// is, except for dates, which become the empty date.
void ReadIdent(const IBPP::Statement& st, const char* column, QVFC::LIdent& id);
void ReadText(const IBPP::Statement& st, const char* column, QVFC::LString& text);
void ReadDate(const IBPP::Statement& st, const char* column, QVFC::LDate& date);
// Through the blob object of the operation (NULL or empty: unchanged).
void ReadComment(const IBPP::Statement& st, const char* column, IBPP::Blob& blob, QVFC::LString& text);

// The columns every case list selects: c_uid, c_number, c_name, c_location,
// c_comment, c_clientref, c_state; appends one entry per row.
void ReadCaseEntries(DbOperation& op, const IBPP::Statement& st, std::vector<SCaseEntry>& list);

}  // namespace QVDB
