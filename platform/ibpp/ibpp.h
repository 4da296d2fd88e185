// IBPP: Firebird client classes over the Firebird C client library, which is
// loaded at run time (libfbclient.so.2). Database, transaction, statement and
// blob objects come from the factory functions below and are held by counted
// references; each keeps alive what it was made on (a statement its database
// and transaction, a transaction its database).
//
// Values are always bound as "?" parameters by number (from 1); nothing here
// writes a value into SQL text. Texts are bytes in the connection's character
// set, passed through unchanged.
//
// Errors: every failure throws IBPP::Exception. A failure reported by the
// client library or the server is an SQLException carrying the SQL code, the
// engine status (the first status code of the status vector) and the
// interpreted status texts; a misuse of the classes (unknown column, a value
// that does not fit, a statement run before it was prepared) and a client
// library that cannot be loaded are a LogicException with SQL code 0.
//
// Threads: one object is used by one thread at a time; distinct databases may
// be used on distinct threads. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace IBPP {

class Exception : public std::exception {
public:
    Exception(std::string origin, std::string message, int32_t sqlCode, int32_t engineCode);
    // The origin ("Statement::Execute"), the message and, for an engine
    // error, the SQL code and the server's interpreted status texts.
    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& Origin() const noexcept { return m_origin; }
    // The message alone, without origin or status texts.
    const std::string& Message() const noexcept { return m_message; }
    int32_t SqlCode() const noexcept { return m_sqlCode; }
    // The first status code of the server's status vector, 0 when none.
    int32_t EngineCode() const noexcept { return m_engineCode; }

protected:
    void AppendText(const std::string& more) { m_text += more; }

private:
    std::string m_origin;
    std::string m_message;
    std::string m_text;
    int32_t m_sqlCode;
    int32_t m_engineCode;
};

// A misuse of the classes, or a client library that cannot be loaded.
class LogicException : public Exception {
public:
    LogicException(std::string origin, std::string message);
};

// An error the client library or the server reported.
class SQLException : public Exception {
public:
    // statusTexts: the interpreted status vector, one text a line.
    SQLException(std::string origin, std::string message, int32_t sqlCode, int32_t engineCode,
                 const std::string& statusTexts);
};

// The client library to load, "libfbclient.so.2" unless changed. A new name
// takes effect for databases made afterwards; objects already made keep the
// library they were made with.
void SetClientLibrary(const std::string& name);
// Loads the client library now: false and the reason when it cannot be.
bool ClientLibraryAvailable(std::string* reason = nullptr);

enum class AccessMode { Read, Write };
enum class Isolation { Concurrency, Consistency, ReadCommitted };
enum class LockResolution { Wait, NoWait };
// Flags of a transaction. Read committed reads without record versions (it
// waits for, or conflicts with, an uncommitted change) unless
// tfRecordVersion is given.
enum TransactionFlags : uint32_t {
    tfNone = 0,
    tfRecordVersion = 1,
    tfNoRecordVersion = 2,
    tfNoAutoUndo = 4,
};

// A calendar date and time of day as the server keeps it (no time zone).
struct Timestamp {
    int year = 1858;
    int month = 11;  // 1 to 12
    int day = 17;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int tenThousandths = 0;  // fraction of the second, 0 to 9999

    Timestamp() = default;
    Timestamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int frac = 0)
        : year(y), month(mo), day(d), hour(h), minute(mi), second(s), tenThousandths(frac)
    {
    }
    bool operator==(const Timestamp&) const = default;
    // False for a field out of its range or a day the month does not have.
    bool IsValid() const;
};

class IDatabase;
class ITransaction;
class IStatement;
class IBlob;
using Database = std::shared_ptr<IDatabase>;
using Transaction = std::shared_ptr<ITransaction>;
using Statement = std::shared_ptr<IStatement>;
using Blob = std::shared_ptr<IBlob>;

class IDatabase {
public:
    virtual ~IDatabase() = default;
    virtual const std::string& ServerName() const = 0;
    virtual const std::string& DatabaseName() const = 0;
    virtual const std::string& Username() const = 0;
    virtual const std::string& CharSet() const = 0;

    // Attaches to the database; detaches first when attached.
    virtual void Connect() = 0;
    // Rolls back the transactions still started on it, releases its
    // statements and detaches. Nothing when not attached.
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // Creates the database file (SQL dialect 3; pageSize 0 takes the
    // server's default) and stays attached to it.
    virtual void Create(int pageSize = 0) = 0;
    // Drops the attached database.
    virtual void Drop() = 0;
};

// server: empty for a local path, else "host" or "host/port". No connection
// is made yet.
Database DatabaseFactory(const std::string& server, const std::string& database, const std::string& user,
                         const std::string& password, const std::string& role = std::string(),
                         const std::string& charSet = std::string());

class ITransaction {
public:
    virtual ~ITransaction() = default;
    virtual Database DatabasePtr() const = 0;
    virtual void Start() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Commit keeping the transaction's context open.
    virtual void CommitRetain() = 0;
    virtual bool Started() const = 0;
};

// Not started yet. A transaction released while started is rolled back.
Transaction TransactionFactory(const Database& database, AccessMode access = AccessMode::Write,
                               Isolation isolation = Isolation::Concurrency,
                               LockResolution lock = LockResolution::Wait, uint32_t flags = tfNone);

enum class StatementType { Unknown, Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, DDL, Other };

class IStatement {
public:
    virtual ~IStatement() = default;
    virtual Database DatabasePtr() const = 0;
    virtual Transaction TransactionPtr() const = 0;

    // The transaction must be started.
    virtual void Prepare(const std::string& sql) = 0;
    // Runs the prepared statement; every parameter must have been set. A
    // select opens its result set; an executed procedure's one output row is
    // read by the first Fetch.
    virtual void Execute() = 0;
    // Prepare and Execute at once.
    virtual void Execute(const std::string& sql) = 0;
    // Execute under a cursor name, for "WHERE CURRENT OF" on its rows.
    virtual void CursorExecute(const std::string& cursor) = 0;
    virtual void CursorExecute(const std::string& cursor, const std::string& sql) = 0;
    // True while a row was read; false after the last one.
    virtual bool Fetch() = 0;
    // Closes an open result set.
    virtual void Close() = 0;

    virtual StatementType Type() const = 0;
    virtual const std::string& Sql() const = 0;
    // Rows changed by the last insert, update or delete.
    virtual int AffectedRows() = 0;

    virtual int Parameters() const = 0;
    virtual int Columns() const = 0;
    // Column numbers are from 1. The name is the alias when there is one.
    virtual std::string ColumnName(int column) const = 0;
    // The column of that name (case-blind); LogicException when none.
    virtual int ColumnNum(const std::string& name) const = 0;

    // Parameters, by number from 1.
    virtual void SetNull(int param) = 0;
    virtual void Set(int param, bool value) = 0;
    virtual void Set(int param, int16_t value) = 0;
    virtual void Set(int param, int32_t value) = 0;
    virtual void Set(int param, int64_t value) = 0;
    virtual void Set(int param, double value) = 0;
    // A text parameter; to a blob parameter the text is written as a new blob.
    virtual void Set(int param, const std::string& value) = 0;
    virtual void Set(int param, const char* value) = 0;
    virtual void Set(int param, const void* bytes, size_t count) = 0;
    virtual void Set(int param, const Timestamp& value) = 0;
    virtual void Set(int param, const Blob& value) = 0;

    // Columns of the current row. Each gives true when the column is NULL
    // and writes the value only when it is not. A value that does not fit
    // the type asked for is a LogicException.
    virtual bool IsNull(int column) const = 0;
    virtual bool Get(int column, bool& value) const = 0;
    virtual bool Get(int column, int16_t& value) const = 0;
    virtual bool Get(int column, int32_t& value) const = 0;
    virtual bool Get(int column, int64_t& value) const = 0;
    virtual bool Get(int column, double& value) const = 0;
    virtual bool Get(int column, float& value) const = 0;
    // Text as stored (a CHAR column keeps its padding); a blob column is
    // read whole; numbers and dates as their text.
    virtual bool Get(int column, std::string& value) const = 0;
    // NUL-terminated; LogicException when the text and its NUL do not fit.
    virtual bool Get(int column, char* buffer, size_t capacity) const = 0;
    virtual bool Get(int column, Timestamp& value) const = 0;
    // The blob the column names, to Open and Read (made when value is null).
    virtual bool Get(int column, Blob& value) const = 0;

    template <class T>
    bool Get(const std::string& column, T& value) const
    {
        return Get(ColumnNum(column), value);
    }
    bool Get(const std::string& column, char* buffer, size_t capacity) const
    {
        return Get(ColumnNum(column), buffer, capacity);
    }
    bool IsNull(const std::string& column) const { return IsNull(ColumnNum(column)); }
};

// Bound to that transaction; no SQL text yet.
Statement StatementFactory(const Database& database, const Transaction& transaction);

class IBlob {
public:
    virtual ~IBlob() = default;
    // A new blob, open for writing; Close ends it and it can then be bound.
    virtual void Create() = 0;
    virtual void Write(const void* bytes, size_t count) = 0;
    virtual void Close() = 0;
    // Abandons a blob being created.
    virtual void Cancel() = 0;
    // Opens the blob a statement's column named, for reading.
    virtual void Open() = 0;
    // Total size in bytes, largest segment and number of segments.
    virtual void Info(int64_t* size, int32_t* largest, int32_t* segments) = 0;
    // Reads up to count bytes; the number read, 0 at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // The whole blob: Open, read, Close; and Create, write, Close.
    virtual void Load(std::string& bytes) = 0;
    virtual void Save(const std::string& bytes) = 0;
};

Blob BlobFactory(const Database& database, const Transaction& transaction);

}  // namespace IBPP
