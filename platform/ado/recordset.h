// The ADO Recordset equivalent, client-side: Open runs the statement and
// keeps every row in memory (RecordCount, absolute positions, Find and
// moves in both directions work on the kept rows). Requery runs it again.
//
// Editing (lock type other than adLockReadOnly): AddNew, PutCollect/PutValue,
// Update, Delete, CancelUpdate write the row's one base table with
// statements the dialect builds. An UPDATE or DELETE keeps the original
// values of all the row's columns of that table in its WHERE clause (NULL
// matched null-safely) and must change exactly one row: it runs in a
// savepoint that is rolled back otherwise. When no row matches, the call
// fails with DB_E_CONCURRENCYVIOLATION (0x80040E38); when several do (rows
// alike in every selected column), with E_FAIL; either way nothing is
// changed and the kept row is left as it was read. An INSERT reads the new row back (RETURNING), so automatic
// numbers and defaults appear in the kept row. Rows from more than one
// table, or from expressions only, cannot be edited (adErrFeatureNotAvailable).
//
// Errors: every failing call throws ComError; while the recordset is open on
// a connection, the error is also added to the connection's Errors().
// Field reads without a current row (BOF, EOF, a deleted row) throw
// adErrNoCurrentRecord. Threads: as the connection.
//
// Value types: SQLite values by the column's declared type (INTEGER-like
// VT_I4, VT_I8 when the value does not fit; BOOL/BIT/YESNO VT_BOOL;
// DATE/TIME VT_DATE; REAL-like VT_R8; BLOB bytes; else the stored value's
// type); PostgreSQL values by type OID (int8 VT_I8, numeric VT_R8, bytea
// bytes, uuid and unknown types text).
#pragma once

#include "platform/ado/comerror.h"
#include "platform/ado/connection.h"
#include "platform/ado/rowstore.h"
#include "platform/ado/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ado {

// Data types with ADO's numbers (Field::Type).
enum DataTypeEnum : int32_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adDate = 7,
    adBoolean = 11,
    adVariant = 12,
    adTinyInt = 16,
    adBigInt = 20,
    adGUID = 72,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};
enum EditModeEnum : int32_t {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
};
enum SearchDirectionEnum : int32_t {
    adSearchBackward = -1,
    adSearchForward = 1,
};
enum BookmarkEnum : int32_t {
    adBookmarkCurrent = 0,
    adBookmarkFirst = 1,
    adBookmarkLast = 2,
};
enum PositionEnum : int32_t {
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
};
enum AffectEnum : int32_t {
    adAffectCurrent = 1,
};

// One column of a recordset.
struct FieldInfo {
    std::string name;        // as the statement names it
    DataTypeEnum type = adVariant;
    int32_t definedSize = 0; // declared text size; 0 when unknown
    std::string baseTable;   // the table the column comes from; empty for expressions
    std::string baseColumn;  // its name in that table
};

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    // The CreateInstance equivalent: a closed recordset.
    static RecordsetPtr Create();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Where the cursor lives; only adUseClient is implemented, adUseServer is
    // accepted and behaves the same. Fails with adErrObjectOpen while open.
    void PutCursorLocation(CursorLocationEnum location);
    CursorLocationEnum GetCursorLocation() const { return m_cursorLocation; }

    // Runs `source` (SQL text) on the connection and keeps the rows; the
    // current row is the first (BOF and EOF both true when there is none).
    // cursorType adOpenForwardOnly/Unspecified gives adOpenStatic (all kept);
    // lockType adLockReadOnly or Unspecified forbids editing.
    void Open(const std::string& source, const ConnectionPtr& activeConnection,
              CursorTypeEnum cursorType = adOpenStatic, LockTypeEnum lockType = adLockReadOnly,
              int32_t options = adCmdText);
    // The same with bound values: Dialect().Placeholder(n) in the source
    // stands for params[n-1]; Requery binds them again.
    void Open(const std::string& source, const ConnectionPtr& activeConnection, CursorTypeEnum cursorType,
              LockTypeEnum lockType, int32_t options, std::vector<Variant> params);
    // Closes (a pending edit is cancelled). adErrObjectClosed when closed.
    void Close();
    ObjectStateEnum GetState() const { return m_open ? adStateOpen : adStateClosed; }
    // Runs the statement again on the same connection; position on the first
    // row. adErrObjectClosed when closed. options are ignored.
    void Requery(int32_t options = adOptionUnspecified);

    // --- Position ---
    bool IsBOF() const;
    bool IsEOF() const;
    int32_t GetRecordCount() const;  // rows kept (-1 when closed: adErrObjectClosed is thrown)
    // 1-based position; adPosBOF / adPosEOF / adPosUnknown (no rows).
    int32_t GetAbsolutePosition() const;
    void PutAbsolutePosition(int32_t position);  // 1..RecordCount, else adErrInvalidArgument
    void MoveFirst();
    void MoveLast();
    // At EOF (BOF), MoveNext (MovePrevious) fails with adErrNoCurrentRecord.
    void MoveNext();
    void MovePrevious();
    // Relative move from the current row (start adBookmarkCurrent) or from
    // the first/last (adBookmarkFirst/Last); moving before the first row
    // leaves BOF, after the last EOF (as ADO).
    void Move(int32_t numRecords, BookmarkEnum start = adBookmarkCurrent);
    // ADO's Find with one criterion: "<column> <op> <value>", op one of
    // = <> != < > <= >= LIKE; value a number, a 'quoted' text ('' for a
    // quote), #date# or NULL (with = / <>). LIKE takes * or % as the
    // wildcard (anywhere) and _ / ? for one character; text comparisons
    // ignore case (ANSI), as ADO's client cursor does. The search starts at the current row
    // (skipRecords later) and moves in the direction; when nothing matches the
    // recordset is left at EOF (forward) or BOF (backward).
    // adErrInvalidArgument for criteria it cannot read, adErrItemNotFound
    // for an unknown column.
    void Find(const std::string& criteria, int32_t skipRecords = 0,
              SearchDirectionEnum direction = adSearchForward, BookmarkEnum start = adBookmarkCurrent);

    // --- Fields of the current row ---
    int32_t FieldCount() const;  // 0 when closed
    // Index of a field by name (case-insensitive); adErrItemNotFound.
    int32_t FieldIndex(const std::string& name) const;
    const FieldInfo& GetFieldInfo(int32_t index) const;  // adErrItemNotFound
    // The value; adErrNoCurrentRecord without a current row. The reference
    // is good until the next call on the recordset.
    const Variant& GetValue(int32_t index) const;
    const Variant& GetValue(const std::string& name) const;
    // The value read in place, with GetValue's checks: nothing is copied, and
    // a text is a view good until the next call that moves, edits, requeries
    // or closes the recordset. For readers that convert at once.
    VariantView PeekValue(int32_t index) const;
    // The collect forms: index a number (position) or a text (name).
    Variant GetCollect(const Variant& index) const;
    // Writes the current row's value (starts an edit when none is in
    // progress); needs an editable recordset (adErrFeatureNotAvailable).
    void PutCollect(const Variant& index, const Variant& value);
    void PutValue(int32_t index, const Variant& value);

    // --- Editing ---
    // Starts a new row (all values EMPTY, then the row is current). fieldList
    // and values: only Missing() (both not given) is implemented.
    void AddNew(const Variant& fieldList = Variant::Missing(), const Variant& values = Variant::Missing());
    // Writes the edit or the new row (see the top of the file); does nothing
    // when no edit is in progress.
    void Update(const Variant& fields = Variant::Missing(), const Variant& values = Variant::Missing());
    // Throws the edit away (the row's values as they were read).
    void CancelUpdate();
    // Deletes the current row from its table and from the kept rows; the
    // row stays "current" and deleted until the next move (reads throw
    // adErrNoCurrentRecord); MoveNext then goes to the row after it.
    void Delete(AffectEnum affect = adAffectCurrent);
    EditModeEnum GetEditMode() const { return m_editMode; }
    bool IsUpdatable() const;

    CursorTypeEnum GetCursorType() const { return m_cursorType; }
    LockTypeEnum GetLockType() const { return m_lockType; }
    const std::string& GetSource() const { return m_source; }
    ConnectionPtr GetActiveConnection() const { return m_connection; }

    // For Connection::Execute: a recordset made from rows already fetched.
    // values: the rows one after another, fields.size() values each.
    static RecordsetPtr FromRows(const ConnectionPtr& connection, std::string source, std::vector<FieldInfo> fields,
                                 RowStore values);

private:
    Recordset();
    [[noreturn]] void Fail(HRESULT code, const std::string& description) const;
    void RequireOpen() const;
    void RequireCurrent() const;
    void RequireEditable() const;
    void Load();
    void AfterMove();
    void SaveEdit();
    void SaveNew();
    void ChangeOneRow(const std::string& sql, const std::vector<Variant>& params, const char* what);
    int32_t ResolveIndex(const Variant& index) const;
    std::string EditTable() const;

    ConnectionPtr m_connection;
    std::string m_source;
    std::vector<Variant> m_params;  // the source's bound values
    CursorLocationEnum m_cursorLocation = adUseServer;
    CursorTypeEnum m_cursorType = adOpenForwardOnly;
    LockTypeEnum m_lockType = adLockReadOnly;
    bool m_open = false;
    std::vector<FieldInfo> m_fields;
    RowStore m_values;
    mutable std::vector<Variant> m_scratch;  // what GetValue hands out, one per column
    int64_t m_rowCount = 0;
    // Current row: -1 BOF, m_rowCount EOF.
    int64_t m_pos = -1;
    bool m_currentDeleted = false;
    EditModeEnum m_editMode = adEditNone;
    std::vector<Variant> m_editValues;    // the row being edited or added
    std::vector<bool> m_editChanged;
};

}  // namespace ado
