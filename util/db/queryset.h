// Query sets: one SQL query over a CSandorianDB described as data (a select
// list of table/column index pairs plus restrictions, joins and sort orders)
// and opened as a client-side recordset, with navigation, search, typed
// column reads and, in the updateable form, writes, new rows and deletion.
//
// Table and column names never appear in a query set: it asks its database
// by index, so one description works for every database whose schema the
// CSandorianDB subclass supplies. The statement is assembled from fixed
// templates; names go through the connection dialect's identifier quoting
// and values through its literal quoting (see datamodifier.h).
//
// Ownership: the database is not owned and must outlive the set; the set
// owns its recordset, its editing companion and its sort-order clones.
// Threads: a set, its database and its recordset belong to one thread.
// Failures: every recordset call catches the driver's error (ado::ComError),
// logs it as a located line, clears the connection's error collection and
// answers false, 0 or an empty text. Nothing throws except std::bad_alloc.
#pragma once

#include "platform/ado/ado.h"
#include "util/db/datamodifier.h"
#include "util/db/sandoriandb.h"
#include "util/db/updateablerecordset.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

// One select-list entry.
struct SSandorianDBField {
    SSandorianDBField() = default;
    SSandorianDBField(int table, int field) : m_nTable(table), m_nField(field) {}
    virtual ~SSandorianDBField() = default;
    int m_nTable = 0;
    int m_nField = 0;
};

// The pieces a statement is logged in: the statement and one blank, cut
// into pieces of at most 80 characters that end just after a blank (a
// piece without any blank stays whole).
std::vector<std::string> SplitStatementForLog(const std::string& sql);

// OLE dates between UTC and the local zone (the C library's rules); false
// when the date is outside what the conversion can take.
bool OleDateUtcToLocal(double utc, double* local);
bool OleDateLocalToUtc(double local, double* utc);

class CSandorianQuerySet {
public:
    // With a database: makes the recordset and asks the database for its
    // editing companion. Without one the set cannot open.
    explicit CSandorianQuerySet(CSandorianDB* db);
    CSandorianQuerySet(const CSandorianQuerySet&) = delete;
    CSandorianQuerySet& operator=(const CSandorianQuerySet&) = delete;
    virtual ~CSandorianQuerySet();

    // Builds the statement and opens it; false without a database or when
    // the engine refuses it. useCompanion lets a companion that opens the
    // set by itself do so.
    virtual bool Open(bool useCompanion = false);
    // Runs the open statement again (opens when closed).
    virtual bool ReQuery();
    // Always leaves the set closed; true.
    [[nodiscard]] virtual bool Close();

    // Navigation; false when closed or on a driver error. MoveNext past the
    // last row (MovePrevious before the first) answers false and, when
    // StepBackAtEnds holds, steps back onto that row.
    virtual bool MoveFirst();
    virtual bool MoveLast();
    virtual bool MoveNext();
    virtual bool MovePrevious();
    virtual bool Move(long count);
    // Absolute, zero-based.
    virtual bool GoToRecord(int index);
    // The first row from the start whose column equals value (or, for
    // text, equals or matches the LIKE pattern). The text is quoted for the
    // recordset's criteria, so quotes in it are searched for as they stand.
    virtual bool FindNum(int table, int field, unsigned long value);
    virtual bool FindString(int table, int field, const char* text, bool like);

    // Subclasses copy between the current row and their record.
    virtual bool LoadCurrentRecord() { return false; }
    virtual bool UpdateCurrentRecord() { return false; }
    virtual bool AddNewRecord() { return false; }
    virtual bool DeleteCurrentRecord() { return false; }

    // Column write through the companion; column read of the current row.
    virtual bool SetFieldVar(const ado::Variant& value, int table, int field);
    virtual bool GetFieldVar(ado::Variant& value, int table, int field);

    // The database's answers; empty without a database.
    virtual std::string GetTableAlias(int table);
    virtual std::string GetTableName(int table);
    virtual std::string GetFieldName(int table, int field);

    // DELETE of the rows the restrictions select; error receives the
    // engine's text on failure.
    virtual bool RunQueryAsDelete(std::string& error);
    virtual int GetFieldSize(int table, int field);
    // The database's column type code (ado::kColumnBit for yes/no columns).
    int GetFieldType(int table, int field);
    virtual std::string& BuildSQL(std::string& sql);

    virtual bool AddField(int table, int field);
    virtual bool AddDBField(SSandorianDBField* entry);
    virtual bool AddTable(const int& table);
    // Position in the select list; -1 when the column is not selected.
    virtual int GetFieldIndex(int table, int field);

    virtual void BuildSelectList(std::string& text);
    virtual void BuildFromList(std::string& text);
    // Hooks for subclasses that add their own text.
    virtual void AppendAfterJoins(std::string& /*sql*/) {}
    virtual void AppendAtEnd(std::string& /*sql*/) {}
    virtual bool AppendWhere(std::string& sql, bool andMode);
    virtual bool AppendJoins(std::string& sql);
    virtual bool AppendOrderBy(std::string& sql, bool continueList);

    virtual bool SetDataToRecordset() { return false; }
    virtual bool GetNullBoolValue(int /*table*/, int /*field*/) { return false; }
    virtual int GetCursorLocation() { return ado::adUseClient; }
    virtual int GetCursorType() { return ado::adOpenStatic; }
    virtual int GetLockType() { return ado::adLockReadOnly; }
    virtual long GetOpenOptions() { return ado::adCmdText; }
    virtual bool StepBackAtEnds() { return true; }
    virtual bool TruncateLongStrings() { return false; }

    // --- Typed column reads (an empty read is an EMPTY or NULL value) ---
    // They answer what GetFieldVar's value would give, but read the kept
    // value in place (no copy) at the position found when the set opened.
    // Any integer value's low 32 bits; 0 when empty, not an integer or
    // unreadable.
    long GetFieldLong(int table, int field);
    // false (out untouched) when empty or unreadable.
    bool GetFieldULong(unsigned long* out, int table, int field);
    // The value's truth; GetNullBoolValue when empty; false when unreadable.
    bool GetFieldBool(int table, int field);
    // The value as text; empty when empty or unreadable.
    std::string GetFieldString(int table, int field);
    // A single-precision column (Jet's Single, or the REAL a SQLite file
    // keeps in its place) as its number; integers as their value; 0 when
    // empty, of another type or unreadable.
    double GetFieldFloat(int table, int field);
    bool IsFieldNull(int table, int field);
    // Empty or NULL: a zero date with status invalid; unreadable: a zero
    // date, valid. toLocal converts from UTC to local time.
    COleDateTime GetFieldDate(int table, int field, bool toLocal);

    // --- Typed column writes (the updateable form) ---
    bool SetFieldLong(long value, int table, int field);
    bool SetFieldULong(const unsigned long& value, int table, int field);
    bool SetFieldLongOrNull(const long* value, int table, int field);
    bool SetFieldBool(bool value, int table, int field);
    // Cut to GetFieldSize when TruncateLongStrings holds (with a warning).
    bool SetFieldString(const std::string& text, int table, int field);
    // Braced when the text is not.
    bool SetFieldGUIDString(const std::string& text, int table, int field);
    // NULL unless the date is valid; fromLocal converts local time to UTC.
    bool SetFieldDate(const COleDateTime& date, int table, int field, bool fromLocal);

    // --- State ---
    bool IsOpen() const { return m_bOpen; }
    bool IsEOF();
    bool IsEmpty();
    // One-based; 0 when closed.
    long GetAbsolutePosition();
    // Reads the current index from the recordset now. Moves only mark the
    // index as out of date; GetCurrentIndex reads it on demand.
    void UpdateCurrentIndex();
    // Zero-based position of the current record (0 when closed, at BOF or EOF).
    int GetCurrentIndex() const;
    long GetSize();
    long GetCount();
    ado::ConnectionPtr GetConnection() const;
    CSandorianDB* GetDatabase() const { return m_pDB; }
    // The dialect the statement is written in (the database's; SQLite's
    // without one).
    const ado::Dialect& GetDialect() const;

    // A text value as the statement takes it: while the set builds the
    // statement it runs on its own connection, a placeholder with the value
    // bound; otherwise (shown, logged, or sent as text to a remote-access
    // server) the dialect's literal.
    std::string TextValue(const std::string& text);
    // The values bound to the statement the set opened or deleted with last.
    const std::vector<ado::Variant>& GetLastParameters() const { return m_params; }

    // The table's name while a DELETE is built, its alias otherwise.
    std::string GetTableQualifier(int table);
    bool UsesTable(int table) const;

    // Takes a copy (restrictions, joins, the window) or a clone (sort
    // orders) of m. False for none or an invalid modifier. The outer-join
    // restriction operators become joins.
    bool AddModifier(CDataModifier* m);
    void ClearSortOrders();
    void ClearFields();
    void ClearModifiers();
    // Re-targeting a set: ResetModifiers drops sort orders, restrictions,
    // the window (a fresh CQueryWindow) and DISTINCT, keeping joins and the
    // count mode; ResetFields closes the set and empties the select list.
    void ResetModifiers() { ClearModifiers(); }
    void ResetFields() { ClearFields(); }
    void SetDistinct(bool distinct) { m_bDistinct = distinct; }
    // Count mode: COUNT(*) for a negative table, else COUNT([DISTINCT] alias.column).
    void SetCountMode(bool on, int table = -1, int field = -1, bool distinct = false);
    // The row limit an active window gives (the dialect's LIMIT); an active
    // window with no positive limit limits nothing.
    void SetWindowRows(long rows) { m_nWindowRows = rows; }

    // --- Updateable form ---
    [[nodiscard]] bool SaveCurrentRecordset();
    bool MakeNewRecord();
    // True when the last SaveCurrentRecordset failed because the row had
    // been changed or removed by someone else since it was read.
    bool HadConcurrencyConflict() const { return m_bConcurrencyConflict; }

    // The statement the set opened or deleted with last (for diagnostics).
    const std::string& GetLastSQL() const { return m_strLastSQL; }

protected:
    void ClearErrors();
    void LogStatement(const std::string& sql);

    enum class LogAt { Debug, Error };
    // Runs `action` against the record set; a COM error is logged at `level`
    // under the caller's signature, cleared from the connection and answered
    // with `failed`. Other exceptions pass through.
    template <class R, class F>
    R Guarded(LogAt level, R failed, const char* caller, F&& action);
    // MoveNext (forward) and MovePrevious share one step.
    bool StepTo(bool forward, const char* caller);
    const std::vector<CDataRestriction>& Restrictions() const { return m_aRestrictions; }
    // The current row's value of (table, field) in place (see
    // ado::Recordset::PeekValue); false, logged, when closed or unreadable.
    bool PeekField(int table, int field, ado::VariantView& value);
    // GetFieldIndex's answer, from the table built at Open for the selected
    // columns (GetFieldIndex itself for any other pair).
    int FieldPosition(int table, int field);
    void BuildFieldPositions();
    void IndexMoved() { m_bIndexStale = true; }

    ado::RecordsetPtr m_pRecordset;
    IUpdateableRecordset* m_pUpdateable = nullptr;
    CSandorianDB* m_pDB = nullptr;
    std::vector<SSandorianDBField> m_aFields;
    std::vector<int> m_aTables;
    std::vector<CDataRestriction> m_aRestrictions;
    std::vector<CSortInfo*> m_aSortOrders;
    std::vector<CJoinRestriction> m_aJoins;
    CDataModifier m_window{kModifierWindow};
    bool m_bCountMode = false;
    int m_nCountTable = -1;
    int m_nCountField = -1;
    bool m_bCountDistinct = false;
    bool m_bOpen = false;
    bool m_bDistinct = false;
    bool m_bDeleteMode = false;
    long m_nWindowRows = 0;
    bool m_bConcurrencyConflict = false;
    std::string m_strLastSQL;
    std::vector<ado::Variant> m_params;

    // Builds the statement to run, binding text values unless SQL text
    // travels to a remote-access server.
    std::string BuildBoundSQL();

private:
    // Read from the recordset when asked for after a move (GetCurrentIndex).
    mutable int m_nCurrentIndex = 0;
    mutable bool m_bIndexStale = false;
    // GetFieldIndex for the pairs of the select list: m_positions[table *
    // m_nPositionFields + field], -2 for a pair not in the list. Rebuilt when
    // the list changes; empty when the indices are too spread for a table.
    std::vector<int> m_positions;
    int m_nPositionTables = 0;
    int m_nPositionFields = 0;
    bool m_bPositionsStale = true;
    // Where TextValue puts bound values; null while no statement to run is
    // being built.
    std::vector<ado::Variant>* m_pBinding = nullptr;
};

class CSandorianUpdateableQuerySet : public CSandorianQuerySet {
public:
    explicit CSandorianUpdateableQuerySet(CSandorianDB* db) : CSandorianQuerySet(db) {}
    ~CSandorianUpdateableQuerySet() override = default;

    // SetDataToRecordset, then SaveCurrentRecordset.
    bool UpdateCurrentRecord() override;
    // MakeNewRecord, SetDataToRecordset, SaveCurrentRecordset.
    bool AddNewRecord() override;
    bool DeleteCurrentRecord() override;
    int GetCursorType() override { return ado::adOpenKeyset; }
    int GetLockType() override { return ado::adLockOptimistic; }
};
