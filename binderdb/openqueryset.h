// Query sets over free SQL.
//
// CSimpleQuerySet: a read-only, client-side recordset over an SQL text whose
// columns are read by name (no schema). Values go in bound: Open takes the
// text with the dialect's placeholders (CSandorianDB::GetDialect().
// Placeholder(n)) and the values apart, never pasted into it.
// COpenQuerySet: the updateable query set opened on a free text.
//
// Ownership: the database is not owned. Threads: one set on its database's
// thread. Failures: driver errors are caught, the connection's error list
// cleared and the call answers false (or 0, "failure", for the readers that
// tell failure, NULL and value apart).
#pragma once

#include "platform/ado/ado.h"
#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

class CSimpleQuerySet {
public:
    // What the readers that can tell them apart answer.
    enum EReadResult { kReadFailed = 0, kReadValue = 1, kReadNull = 2 };

    explicit CSimpleQuerySet(CSandorianDB* db, ado::CursorTypeEnum cursor = ado::adOpenStatic,
                             ado::LockTypeEnum lock = ado::adLockReadOnly);
    virtual ~CSimpleQuerySet();
    CSimpleQuerySet(const CSimpleQuerySet&) = delete;
    CSimpleQuerySet& operator=(const CSimpleQuerySet&) = delete;

    // Opens the text (closing first); error receives "The database has not
    // been set for this query object.", "This query object is open and could
    // not be closed before reopening." or the engine's text.
    virtual bool Open(const std::string& sql, std::string* error = nullptr);
    // The same with bound values for the text's placeholders.
    bool Open(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error = nullptr);
    [[nodiscard]] virtual bool Close();
    virtual bool MoveFirst();
    virtual bool MoveLast();
    virtual bool MoveNext();
    virtual bool MovePrevious();
    bool IsEOF() const;
    bool IsBOF() const;
    bool IsOpen() const { return m_bOpen; }
    long GetRecordCount() const;

    // False when closed or at the end.
    bool GetFieldValue(ado::Variant& value, const std::string& column) const;
    int GetFieldString(const std::string& column, std::string& text) const;
    // NULL marks the date not valid; toLocal reads the stored value as UTC.
    int GetFieldDate(const std::string& column, COleDateTime& date, bool toLocal) const;
    int ReadFieldLong(const std::string& column, int32_t& value) const;
    int32_t GetFieldLong(const std::string& column) const;  // 0 for NULL or failure
    uint32_t GetFieldULong(const std::string& column) const;
    bool TryGetFieldLong(int32_t& value, const std::string& column) const;
    // 0 on failure, else 1 with the value (NULL reads as false).
    int GetFieldBool(const std::string& column, bool& value) const;

protected:
    void ClearErrors() const;
    // Runs a step on the open recordset: the fallback when the set is not
    // open or the engine fails (its errors cleared).
    template <typename T, typename Step>
    T Guarded(T fallback, Step&& step) const
    {
        if (!m_bOpen)
            return fallback;
        try {
            return step();
        } catch (const ado::ComError&) {
            ClearErrors();
            return fallback;
        }
    }

    ado::RecordsetPtr m_pRecordset;
    IUpdateableRecordset* m_pUpdateable = nullptr;
    CSandorianDB* m_pDB;
    ado::CursorTypeEnum m_cursorType;
    ado::LockTypeEnum m_lockType;
    bool m_bOpen = false;
};

// The updateable query set opened on a free text.
class COpenQuerySet : public CSandorianUpdateableQuerySet {
public:
    explicit COpenQuerySet(CSandorianDB* db) : CSandorianUpdateableQuerySet(db) {}
    bool Open(const std::string& sql, int cursor, int lock, int32_t options);
    bool OpenSQL(const std::string& sql, int cursor, int lock, int32_t options) {
        return Open(sql, cursor, lock, options);
    }
    using CSandorianUpdateableQuerySet::Open;

protected:
    // Closes what is open and asks for a client cursor: false when the set
    // cannot be opened.
    bool PrepareOpen();
};
