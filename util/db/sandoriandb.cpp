// The database connection.
#include "util/db/sandoriandb.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"
#include "util/db/updateablerecordset.h"

#include <cerrno>
#include <cstring>

namespace {

// The schema column kinds GetADOType maps; every other kind is an integer.
enum SchemaColumnKind : int {
    kSchemaNone = 0,
    kSchemaText = 1,
    kSchemaBoolean = 3,
    kSchemaGuid = 10,
};

}  // namespace

// Doubles only the quote character, so it's turns into it''s. The enclosing quotes are not added:
// the caller writes them, as TSqlBackupStatement does with N'...'. An empty text gives an empty
// result.
std::string QuoteSqlLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

// Only the closing bracket ends a bracketed identifier, so a]b becomes a]]b while [ passes through
// unchanged. The caller supplies the surrounding brackets.
std::string QuoteSqlIdentifier(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ']')
            out += ']';
        out += c;
    }
    return out;
}

std::string MaskConnectionString(const std::string& text) {
    return ado::MaskConnectionString(text);
}

// A failed Create does not throw: the object lives on without a connection. Methods that need one
// throw E_POINTER into their own catch block, so a missing connection is reported the same way as
// a driver error.
CSandorianDB::CSandorianDB() : m_connection(ado::Connection::Create()) {
    if (m_connection)
        SDLogPPDebugF("Created ADO connection object %p for CSandorianDB instance %p",
                      static_cast<void*>(m_connection.get()), static_cast<void*>(this));
    else
        SDLogPPErrorF("Failed to create ADO connection object. HRESULT = 0x%x",
                      static_cast<unsigned>(ado::E_OUTOFMEMORY));
}

// Close is virtual, but in a destructor the call resolves to this class's version, not to a
// subclass override. A subclass with cleanup of its own in Close has to run it from its own
// destructor.
CSandorianDB::~CSandorianDB() {
    (void)Close();  // a destructor has no one to tell
    m_connection.reset();
}

// Empties the connection's error collection once a failure has been handled, so that entries of
// one operation are not taken for those of the next. The catch blocks read their text from the
// exception, not from this collection.
void CSandorianDB::ClearErrors() {
    if (m_connection)
        m_connection->GetErrors().Clear();
}

const ado::Dialect& CSandorianDB::GetDialect() const {
    return m_connection ? m_connection->GetDialect() : ado::SqliteDialect();
}

// Answers from m_bOpen, this object's own record, without asking the driver. Null params ask only
// whether the database is open; otherwise the stored parameters must equal the given ones, so a
// database opened through OpenGeneric alone, with nothing stored, does not match any.
bool CSandorianDB::IsConnected(IDBConnParamsInterface* params) const {
    if (!m_connection || !m_bOpen)
        return false;
    if (!params)
        return true;
    return m_params && m_params->Equals(*params);
}

bool CSandorianDB::OpenGeneric(const char* connectionString, std::string* error) {
    SDLOG_DEBUG("Connection String: ");
    SDLOG_DEBUG(MaskConnectionString(connectionString ? connectionString : ""));
    // A database that is open is closed first, so the answer is the
    // answer of this open: a failed reopen answers false.
    if (m_bOpen && !Close())
        return false;
    try {
        if (!m_connection)
            throw ado::ComError(ado::E_POINTER, {});
        // The separate user and password arguments stay empty because the login travels inside the
        // connection string.
        m_connection->Open(connectionString ? connectionString : "", "", "", GetConnectOptions());
        m_bOpen = true;
    } catch (const ado::ComError& e) {
        // Masked before it goes to the caller or the log, since a driver's message can repeat
        // parts of the connection string.
        const std::string description = MaskConnectionString(e.Description());
        if (error)
            *error = description;
        SDLOG_ERROR(description);
        ClearErrors();
    }
    // m_bOpen was false when the try block began, so it is true here only if this Open succeeded.
    return m_bOpen;
}

// Does nothing when the database is already open with equal parameters; otherwise it closes and
// reopens. Null params mean the ones stored by an earlier Connect or OpenWithParams, which makes
// Connect(nullptr) a reconnect after Close.
bool CSandorianDB::Connect(IDBConnParamsInterface* params, std::string* error) {
    if (IsConnected(params))
        return true;
    // Closing comes before the stored parameters change: if the driver refuses to close, m_params
    // still describes the connection that is open.
    if (!Close())
        return false;
    if (params) {
        // The caller keeps its own object either way. An existing m_params is assigned to rather
        // than replaced, so a pointer taken earlier from GetStoredParams stays valid across this
        // call.
        if (m_params)
            m_params->Assign(*params);
        else
            m_params.reset(params->Clone());
    } else if (!m_params) {
        if (error)
            *error = "Database Connection parameters have never been defined for this object";
        return false;
    }
    return OpenGeneric(m_params->BuildConnectionString().c_str(), error);
}

bool CSandorianDB::OpenWithParams(const char* dataSource, std::string* error) {
    if (!Close())
        return false;
    m_dataSource = dataSource ? dataSource : "";
    // Parameters already stored are kept, and only the three entries below are set anew; any other
    // setting in them carries over to the new connection string.
    if (!m_params)
        m_params = std::make_unique<IJetDBConnParams>();
    m_params->SetParam("Data Source", m_dataSource);
    // Both getters are virtual. In this class they read m_params itself, so the values are written
    // back as they were; a subclass that overrides them supplies its own login here.
    m_params->SetParam("User Id", GetUserId());
    m_params->SetParam("Password", GetPassword());
    return OpenGeneric(m_params->BuildConnectionString().c_str(), error);
}

bool CSandorianDB::Close() {
    if (!m_connection || !m_bOpen)
        return true;
    try {
        m_connection->Close();
        m_bOpen = false;
        if (m_nTransactionLevel != 0)
            SDLogPPWarnF("CSandorianDB::Close - transaction level %d dropped with the connection",
                         m_nTransactionLevel);
        // The count must start from 0 for the next open. With a level left over, BeginTransaction
        // would only raise the count and no transaction would be started on the new connection.
        m_nTransactionLevel = 0;
        m_bTransactionDoomed = false;
        return true;
    } catch (const ado::ComError& e) {
        ClearErrors();
        // Closed already (behind our back): the database is closed, as asked.
        if (e.Error() == ado::adErrObjectClosed) {
            m_bOpen = false;
            return true;
        }
        SDLOG_ERROR(e.Description());
        return false;  // the driver failed: not a success
    }
}

std::string CSandorianDB::GetTableAlias(int) { return {}; }
std::string CSandorianDB::GetTableName(int) { return {}; }
std::string CSandorianDB::GetFieldName(int, int) { return {}; }
int CSandorianDB::GetFieldType(int, int) { return 0; }
int CSandorianDB::GetFieldSize(int, int) { return 0; }

// Kinds without a case do not fail: 2, for example, gives adInteger. EnsureColumnExists does not
// use this mapping; it hands GetFieldType's answer straight to the dialect.
int CSandorianDB::GetADOType(int kind) {
    switch (kind) {
    case kSchemaNone:
        return ado::adEmpty;
    case kSchemaText:
        return ado::adVarChar;
    case kSchemaBoolean:
        return ado::adBoolean;
    case kSchemaGuid:
        return ado::adGUID;
    default:
        return ado::adInteger;
    }
}

std::string CSandorianDB::GetProvider() { return m_params ? m_params->GetProvider() : "Microsoft.Jet.OLEDB.4.0"; }
std::string CSandorianDB::GetUserId() { return m_params ? m_params->GetUserId() : std::string(); }
std::string CSandorianDB::GetPassword() { return m_params ? m_params->GetPassword() : std::string(); }

// Success is reported through *ok, not through the returned pointer: a statement can succeed and
// still give no recordset, and ExtractScalar allows for that. *ok is cleared first, so it also
// reads false if an exception other than ComError leaves the method.
ado::RecordsetPtr CSandorianDB::ExecuteCommand(const std::string& sql, bool* ok, bool noRecords, std::string* error) {
    if (ok)
        *ok = false;
    try {
        if (!m_connection)
            throw ado::ComError(ado::E_POINTER, {});
        ado::RecordsetPtr rs =
            m_connection->Execute(sql, nullptr, noRecords ? ado::adExecuteNoRecords : ado::adCmdText);
        if (ok)
            *ok = true;
        return rs;
    } catch (const ado::ComError& e) {
        std::string description = e.Description();
        // While a hold lasts the engine's message alone would not tell why a write was refused, so
        // the cause is added. The test looks only at the hold, so a failed read in that time gets
        // the same note.
        if (WritesHeld())
            description += " (writes are refused: a transaction could not be begun)";
        SDLogPPErrorF("Failed to execute the SQL command:\n %s\nError: %s", MaskConnectionString(sql).c_str(),
                      description.c_str());
        ClearErrors();
        if (error)
            *error = description;
        return nullptr;
    }
}

// Runs through the virtual ExecuteCommand, so a subclass that replaces that method changes this
// one and ExecuteSQL as well.
bool CSandorianDB::RunStatement(const std::string& sql, std::string* error) {
    bool ok = false;
    ExecuteCommand(sql, &ok, true, error);
    return ok;
}

// True means that the statement ran, not that a value was found: a SELECT matching no row answers
// true with value set to Null. After a failed statement value keeps what it held before the call.
bool CSandorianDB::ExecuteScalar(const std::string& sql, ado::Variant& value) {
    bool ok = false;
    ado::RecordsetPtr rs = ExecuteCommand(sql, &ok, false, nullptr);
    ExtractScalar(rs, ok, value);
    return ok;
}

void CSandorianDB::ExtractScalar(const ado::RecordsetPtr& rs, bool ok, ado::Variant& value) {
    if (!ok)
        return;
    if (!rs) {
        SDLOG_ERROR("CSandorianDB::ExtractScalar - invalid recordset");
        value = ado::Variant::Null();
        return;
    }
    // A statement without a result set can still hand back a recordset with no columns; reading
    // column 0 of it would raise an error, so Null is given directly.
    if (rs->FieldCount() <= 0) {
        value = ado::Variant::Null();
        return;
    }
    try {
        value = rs->GetValue(0);
    } catch (const ado::ComError&) {
        // No current row. Anything else (std::bad_alloc) is not "no value"
        // and goes to the caller.
        ClearErrors();
        SDLOG_ERROR("SQL statement yielded no records - not typical for execute scalar");
        value = ado::Variant::Null();
    }
}

// The map is added to, not cleared, so pass an empty one to get just this row. As with
// ExecuteScalar, true says only that the statement ran; an empty result is recognised by nothing
// having been added.
bool CSandorianDB::GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) {
    bool ok = false;
    ado::RecordsetPtr rs = ExecuteCommand(sql, &ok, false, nullptr);
    if (ok && rs) {
        try {
            // The value is read before emplace can insert, so a column whose read throws leaves no
            // entry. Columns read before it stay in the map.
            for (int32_t i = 0; i < rs->FieldCount(); ++i)
                values.emplace(rs->GetFieldInfo(i).name, rs->GetValue(i));
        } catch (const ado::ComError& e) {
            // No row: nothing to insert; not the caller's error.
            SDLOG_DEBUG(e.Description());
            ClearErrors();
        }
    }
    return ok;
}

// The recordset object must exist already: this method opens it and does not create one. A null
// sql is passed on as an empty text.
bool CSandorianDB::OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum cursor,
                                 ado::LockTypeEnum lock, int32_t options) {
    try {
        if (!rs)
            throw ado::ComError(ado::E_POINTER, {});
        rs->Open(sql ? sql : "", m_connection, cursor, lock, options);
        return true;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(e.Description());
        ClearErrors();
        return false;
    }
}

bool CSandorianDB::OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                                      ado::LockTypeEnum lock, int32_t options,
                                      const std::vector<ado::Variant>& params) {
    if (params.empty())
        return OpenRecordset(rs, sql.c_str(), cursor, lock, options);
    try {
        if (!rs)
            throw ado::ComError(ado::E_POINTER, {});
        rs->Open(sql, m_connection, cursor, lock, options, params);
        return true;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(e.Description());
        ClearErrors();
        return false;
    }
}

bool CSandorianDB::RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                                     std::string* error, int32_t* affected) {
    // RunStatement has no way to return a row count, so a caller asking for one takes the
    // ExecuteParams path even without values. An override of RunStatement is therefore bypassed
    // whenever affected is given.
    if (params.empty() && !affected)
        return RunStatement(sql, error);
    try {
        if (!m_connection)
            throw ado::ComError(ado::E_POINTER, {});
        m_connection->ExecuteParams(sql, params, affected, ado::adExecuteNoRecords);
        return true;
    } catch (const ado::ComError& e) {
        std::string description = e.Description();
        if (WritesHeld())
            description += " (writes are refused: a transaction could not be begun)";
        SDLogPPErrorF("Failed to execute the SQL command:\n %s\nError: %s", MaskConnectionString(sql).c_str(),
                      description.c_str());
        ClearErrors();
        if (error)
            *error = description;
        return false;
    }
}

IUpdateableRecordset* CSandorianDB::CreateUpdateableRecordset(const ado::RecordsetPtr& rs) {
    return new CUpdateableRecordset(rs);
}

// Both inputs are quoted for the place they stand in: database a]b and path it's.bak give BACKUP
// DATABASE [a]]b] TO  DISK = N'it''s.bak'. INIT overwrites the backup sets in the file, NOINIT
// appends to them.
std::string CSandorianDB::TSqlBackupStatement(const std::string& database, const std::string& path, bool init) {
    const std::string mode = init ? "INIT" : "NOINIT";
    return "BACKUP DATABASE [" + QuoteSqlIdentifier(database) + "] TO  DISK = N'" + QuoteSqlLiteral(path) +
           "' WITH NOFORMAT, " + mode + ", SKIP, NOREWIND, NOUNLOAD,  STATS = 10";
}

bool CSandorianDB::Backup(const std::string& database, const std::string& path, std::string* error, bool init) {
    if (SDLoggingAtLevel(1))
        SDLogPPInfo("Attempting to backup " + database + " to " + path);
    // Tested before the replacement begins, so that a closed database leaves no temporary file
    // behind.
    if (!m_connection || !m_bOpen) {
        if (error)
            *error = ado::DescriptionOf(ado::adErrObjectClosed);
        SDLOG_ERROR("Backup: the database is not open");
        return false;
    }
    const ado::Dialect& dialect = GetDialect();
    // The engine writes a temporary beside the backup, which replaces the
    // file only when whole: a backup failing midway leaves an earlier one
    // as it was (and no half file where there was none).
    platform::fs::FileReplacement replacement;
    platform::fs::FileReplacement::Options options;
    // Without init an existing file must not be replaced; Begin then reports it as EEXIST, which
    // is handled below.
    options.exclusive = !init;
    if (const int e = replacement.Begin(path, options)) {
        // Called with the real path and init false, so that the dialect itself meets the existing
        // file and puts its own wording into *error.
        if (e == EEXIST)  // the engine's own refusal text
            return dialect.Backup(*m_connection, database, path, false, error);
        if (error)
            *error = "The backup file '" + path + "' cannot be written: " + std::strerror(e);
        SDLogPPError(error ? *error : "The backup file cannot be written.");
        return false;
    }
    // Here init is true because the target is the temporary, which may be overwritten freely. The
    // caller's init has already had its effect through options.exclusive.
    if (!dialect.Backup(*m_connection, database, replacement.TempPath(), true, error)) {
        replacement.Abandon();
        return false;
    }
    // Only this step puts the finished backup under the requested path, so a true answer needs
    // both the engine's success and this one.
    if (const int e = replacement.Commit()) {
        if (error)
            *error = "The backup file '" + path + "' could not be put in place: " + std::strerror(e);
        SDLogPPError(error ? *error : "The backup file could not be put in place.");
        return false;
    }
    return true;
}

// Uses none of this object's members: the restore runs through a creator with its own login, so
// this database need be neither open nor connected to the same server. A null server is looked up
// as an empty host name.
bool CSandorianDB::CreateFromBackup(const char* server, const std::string& databaseName,
                                    const std::string& backupFile, const std::string& logicalDataName,
                                    const std::string& logicalLogName, const std::string& dataFilePath,
                                    std::string& error) {
    const std::string host = server ? server : "";
    CSqlServerPasswordReader reader;
    const std::string user = reader.GetUserName(host);
    const std::string password = reader.GetPassword(host);
    CSandorianDBCreator creator;
    const bool ok = creator.RestoreDatabase(host, user, password, databaseName, backupFile, logicalDataName,
                                            logicalLogName, dataFilePath, error);
    creator.Close();
    return ok;
}

// The begin mode counts only at level 0. An Immediate begin inside a Deferred transaction just
// raises the level and does not change the lock already chosen.
bool CSandorianDB::BeginTransaction(ado::Connection::Begin begin) {
    SDLogPPDebugF("CSandorianDB::BeginTransaction - m_nTransactionLevel = %d", m_nTransactionLevel);
    if (IsRemoteAccess()) {
        SDLOG_ERROR("BeginTransaction not performed - database is remote access");
        return false;
    }
    if (m_nTransactionLevel == 0) {
        try {
            if (!m_connection)
                throw ado::ComError(ado::E_POINTER, {});
            m_connection->BeginTrans(begin);
        } catch (const ado::ComError& e) {
            SDLOG_ERROR(e.Description());
            ClearErrors();
            return false;
        }
        m_bTransactionDoomed = false;
    }
    // Reached only after the driver has begun or at an inner level, so a failed begin leaves the
    // level at 0 and the caller owes no rollback.
    ++m_nTransactionLevel;
    return true;
}

// Inner commits only lower the count; the driver commits at level 1. Example: Begin, Begin,
// Commit, Commit goes 1, 2, 1, 0, and data is committed at the last step only.
bool CSandorianDB::CommitTransaction() {
    if (IsRemoteAccess()) {
        SDLOG_INFO("CommitTransaction not performed - database is remote access");
        return false;
    }
    if (m_nTransactionLevel <= 0) {
        // No transaction to commit: a failure, not a success.
        SDLOG_ERROR("CommitTransaction without a transaction");
        return false;
    }
    if (m_bTransactionDoomed) {
        // An inner level rolled back: what the transaction holds is partial.
        if (m_nTransactionLevel > 1) {
            SDLOG_ERROR("CommitTransaction refused - an inner level rolled back");
            return false;
        }
        SDLOG_ERROR("CommitTransaction refused - an inner level rolled back; the transaction is rolled back");
        // At level 1 this ends the transaction: the level drops to 0 and the doomed mark is
        // cleared. Example: Begin, Begin, Rollback leaves level 1 and doomed; the Commit that
        // follows rolls everything back and answers false.
        RollbackTransaction();
        return false;
    }
    if (m_nTransactionLevel == 1) {
        try {
            if (!m_connection)
                throw ado::ComError(ado::E_POINTER, {});
            m_connection->CommitTrans();
        } catch (const ado::ComError& e) {
            SDLogPPWarnF("Connection15.CommitTrans() failed with HR = %d.", e.Error());
            ClearErrors();
            // The level stays at 1 after a failed commit, so the transaction can still be rolled
            // back.
            return false;
        }
    }
    --m_nTransactionLevel;
    return true;
}

void CSandorianDB::RollbackTransaction() {
    if (IsRemoteAccess()) {
        SDLOG_INFO("RollbackTransaction not performed - database is remote access");
        return;
    }
    if (m_nTransactionLevel <= 0) {
        // The level never goes below 0, or no later Begin would begin.
        SDLOG_ERROR("RollbackTransaction without a transaction");
        return;
    }
    if (m_nTransactionLevel == 1) {
        try {
            if (!m_connection)
                throw ado::ComError(ado::E_POINTER, {});
            m_connection->RollbackTrans();
        } catch (const ado::ComError& e) {
            // A failed rollback is only logged. The level still falls to 0 below, so the next
            // BeginTransaction goes to the driver again.
            SDLogPPErrorF("Connection15.RollbackTrans failed with HR = %d", e.Error());
            ClearErrors();
        }
        m_bTransactionDoomed = false;
    } else {
        // Nothing is sent to the engine here: the inner level's changes stay in the open
        // transaction until the outermost level ends, and the mark makes sure that they are not
        // committed.
        m_bTransactionDoomed = true;
    }
    --m_nTransactionLevel;
}

bool CSandorianDB::EnsureColumnExists(int table, int field) {
    const std::string tableName = GetTableName(table);
    const std::string column = GetFieldName(table, field);
    const int type = GetFieldType(table, field);
    const int size = GetFieldSize(table, field);
    const ado::Dialect& d = GetDialect();
    const std::string declaration = d.ColumnType(type, size);
    // For integer and bit columns the size field carries the default instead of a length. An
    // integer of size 5 gives NULL DEFAULT 5, and one of size 0 plain NULL; a bit of size 1 is NOT
    // NULL with default true, of size 2 with default false, of any other size NULL.
    std::string nullability = "NULL";
    if (type == ado::kColumnInteger && size != 0)
        nullability = "NULL DEFAULT " + std::to_string(size);
    else if (type == ado::kColumnBit && size == 1)
        nullability = "NOT NULL DEFAULT " + d.Literal(ado::Variant(true));
    else if (type == ado::kColumnBit && size == 2)
        nullability = "NOT NULL DEFAULT " + d.Literal(ado::Variant(false));
    // An empty declaration means that the dialect offers no column form for this type, so the
    // table is left alone.
    if (declaration.empty()) {
        SDLogPPErrorF("Tried to add non-nullable field %s to existing database table %s", column.c_str(),
                      tableName.c_str());
        return false;
    }
    SDLogPPInfoF("Ensuring that %s column exists in %s table.", column.c_str(), tableName.c_str());
    // Set in advance because the condition below stops at a missing or closed connection before
    // AddColumnIfMissing can write a text of its own.
    std::string error = ado::DescriptionOf(ado::adErrObjectClosed);
    if (!m_connection || !m_bOpen ||
        !d.AddColumnIfMissing(*m_connection, tableName, column, declaration, nullability, &error)) {
        SDLogPPErrorF("Failed to ensure %s %s column exists in db: %s", tableName.c_str(), column.c_str(),
                      error.c_str());
        return false;
    }
    return true;
}

// Takes the data name from the first column and the log name from the second. True means that the
// query ran: a name that is null or absent leaves its argument unchanged, so the caller should set
// both beforehand.
bool CSandorianDB::GetLogicalMdfAndLogFileNames(std::string& dataName, std::string& logName) {
    bool ok = false;
    ado::RecordsetPtr rs = ExecuteCommand(GetDialect().LogicalFileNamesSql(), &ok, false, nullptr);
    if (ok && rs && rs->FieldCount() > 0) {
        try {
            const ado::Variant& first = rs->GetValue(0);
            if (!first.IsEmptyOrNull())
                dataName = first.AsString();
            if (rs->FieldCount() > 1) {
                const ado::Variant& second = rs->GetValue(1);
                if (!second.IsEmptyOrNull())
                    logName = second.AsString();
            }
        } catch (const ado::ComError& e) {
            SDLOG_ERROR(e.Description());
            ClearErrors();
        }
    }
    return ok;
}

bool CSandorianDB::HoldWrites() {
    // Only the step from 0 to 1 goes on to the engine; nested holds just count. The count rises
    // even when the refusal fails, so each call needs its ReleaseWrites whatever the answer was.
    if (m_nWriteHolds++ > 0)
        return true;
    try {
        if (!m_connection)
            throw ado::ComError(ado::E_POINTER, {});
        m_connection->RefuseWrites(true);
        return true;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("Writes could not be refused: " + e.Description());
        ClearErrors();
        return false;
    }
}

void CSandorianDB::ReleaseWrites() {
    // A release without a hold returns before the decrement, which keeps the count from going
    // negative. With two holds the first release goes from 2 to 1 and returns; the second reaches
    // 0 and lets writes through again.
    if (m_nWriteHolds <= 0 || --m_nWriteHolds > 0)
        return;
    try {
        // The connection is asked first, since it may not be refusing at all, for example after a
        // hold that failed.
        if (m_connection && m_connection->RefusesWrites())
            m_connection->RefuseWrites(false);
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("Writes could not be allowed again: " + e.Description());
        ClearErrors();
    }
}

// A null db is allowed and makes an inert scope: IsBegun and Commit answer false and the
// destructor does nothing. Otherwise the database must outlive the scope, which keeps only the
// pointer.
CTransaction::CTransaction(CSandorianDB* db) : m_db(db) {
    if (!m_db)
        return;
    if (m_db->IsRemoteAccess()) {
        SDLOG_ERROR("CTransaction not initiated - database is remote access");
        // Counts as begun although no transaction exists, so that Commit can answer true on a
        // remote-access database.
        m_bBegun = true;
        return;
    }
    m_bBegun = m_db->BeginTransaction(ado::Connection::Begin::Immediate);
    if (!m_bBegun) {
        // Carrying on in autocommit would write the scope's statements one
        // by one and keep them when the commit then fails.
        SDLOG_ERROR("CTransaction could not begin: writes are refused until the scope ends");
        m_db->HoldWrites();
        // Set whatever HoldWrites answered, because its count has risen in either case and the
        // destructor has to lower it again.
        m_bHolding = true;
    }
}

bool CTransaction::Commit() {
    if (!m_db)
        return false;
    if (!m_bBegun) {
        SDLOG_ERROR("CTransaction no commit - the transaction was never begun");
        return false;
    }
    if (m_db->IsRemoteAccess()) {
        SDLOG_INFO("CTransaction no commit - database is remote access");
    } else {
        // On refusal m_bPending stays true, so the destructor rolls this level back. That is how
        // an inner scope of a doomed transaction gets its level lowered, from 2 to 1 for instance.
        if (!m_db->CommitTransaction())
            return false;
        SDLOG_INFO("transaction commit");
    }
    m_bPending = false;
    return true;
}

CTransaction::~CTransaction() {
    // Safe before the null test below, since m_bHolding is set only with a database present. A
    // holding scope never began, so it ends here without a rollback.
    if (m_bHolding)
        m_db->ReleaseWrites();
    if (!m_db || !m_bPending || !m_bBegun)
        return;
    if (m_db->IsRemoteAccess()) {
        SDLOG_INFO("CTransaction no rollback - database is remote access");
        return;
    }
    SDLOG_ERROR("transaction rollback");
    m_db->RollbackTransaction();
}

// A failure does not throw: it is logged and the scope carries on, so a caller that needs explicit
// identity values has to check IsSwitchedOn.
CAutoNumberSwitch::CAutoNumberSwitch(bool requested, CSandorianDB* db, int table)
    : m_bRequested(requested), m_db(db), m_nTable(table) {
    if (!m_bRequested || !m_db)
        return;
    std::string error;
    ado::ConnectionPtr connection = m_db->GetConnection();
    // The state is read from the connection itself. The null test must come first, as the dialect
    // is given a reference to the connection.
    m_bSwitchedOn = connection && connection->GetState() == ado::adStateOpen &&
                    m_db->GetDialect().SetIdentityInsert(*connection, m_db->GetTableName(m_nTable), true, &error);
    // The message speaks of the opposite setting: turning automatic numbering off is the same act
    // as turning identity insert on.
    if (!m_bSwitchedOn)
        SDLogPPErrorF("Unable to turn off AutoNumber property in Table %d.", m_nTable);
}

CAutoNumberSwitch::~CAutoNumberSwitch() {
    // Undoes only what the constructor achieved; a switch that was not requested, or that failed,
    // is left alone.
    if (!m_bRequested || !m_bSwitchedOn || !m_db)
        return;
    std::string error;
    ado::ConnectionPtr connection = m_db->GetConnection();
    // The table name is asked for again rather than remembered, so GetTableName must give the same
    // answer throughout the scope. If the database was closed in the meantime, the switch back is
    // skipped and logged.
    if (!connection || connection->GetState() != ado::adStateOpen ||
        !m_db->GetDialect().SetIdentityInsert(*connection, m_db->GetTableName(m_nTable), false, &error))
        SDLogPPErrorF("Unable to turn on AutoNumber property in Table %d.", m_nTable);
}
