/*
 * Holds a query's whole result in memory and writes edits back to the database one row at a time.
 * Load runs the source and fills m_fields and m_values; the Move methods and Find shift m_pos over
 * those rows, and GetValue reads the row there. PutValue or AddNew opens an edit in m_editValues,
 * and Update, which moving away also calls, sends it through SaveEdit or SaveNew. The rows in
 * memory change only after the database has accepted the statement. SaveEdit and Delete go through
 * ChangeOneRow, which refuses a statement that touches more or fewer than one row.
 */
#include "platform/ado/recordset.h"

#include "base/sdlogger.h"
#include "platform/ado/backend.h"
#include "platform/codepage/codepage.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

namespace ado {

namespace {

std::string LowerAnsi(const std::string& text) { return codepage::AnsiLower(text); }

// Runs its action when the scope is left by an exception, whatever its type:
// the clean-up of a failed step, while the step's own exception goes on. An
// exception of the action itself is logged and dropped, since a destructor
// that throws during unwinding ends the program.
template <typename Action>
class CleanUpOnThrow {
public:
    explicit CleanUpOnThrow(Action action) : m_action(std::move(action)) {}
    CleanUpOnThrow(const CleanUpOnThrow&) = delete;
    CleanUpOnThrow& operator=(const CleanUpOnThrow&) = delete;
    ~CleanUpOnThrow() {
        // The count is compared with the one taken at construction instead of with zero, so an
        // object made while another exception is already unwinding does not mistake that one for a
        // failure of its own scope.
        if (std::uncaught_exceptions() <= m_exceptions)
            return;
        try {
            m_action();
        } catch (const std::exception& e) {
            SDLogPPError(std::string("Clean-up after a failed step failed as well: ") + e.what());
        }
    }

private:
    Action m_action;
    int m_exceptions = std::uncaught_exceptions();
};

// LIKE with * or % (any run) and _ or ? (one character); text already lower-cased.
bool LikeMatch(const char* text, const char* pattern) {
    if (!*pattern)
        return !*text;
    if (*pattern == '*' || *pattern == '%') {
        // Tries the rest of the pattern at each tail of the text. For "abc" and "*c" the tails
        // "abc" and "bc" fail and "c" matches. The end of the text is tested after the attempt, so
        // a trailing * also matches nothing.
        for (const char* t = text;; ++t) {
            if (LikeMatch(t, pattern + 1))
                return true;
            if (!*t)
                return false;
        }
    }
    if (!*text)
        return false;
    if (*pattern == '_' || *pattern == '?' || *pattern == *text)
        return LikeMatch(text + 1, pattern + 1);
    return false;
}

// One comparison as ParseCriterion reads it. A NULL in value is legal and is treated apart in
// Matches.
struct Criterion {
    std::string column;
    std::string op;  // = <> < > <= >= LIKE
    Variant value;
};

// Reads a single comparison: [Unit Price] >= 10 gives the column "Unit Price", the operator ">="
// and the integer 10. c is filled along the way, so its content counts only when the result is
// true.
bool ParseCriterion(const std::string& text, Criterion* c) {
    size_t i = 0;
    const size_t n = text.size();
    auto blanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    blanks();
    if (i < n && text[i] == '[') {
        const size_t close = text.find(']', i);
        if (close == std::string::npos)
            return false;
        c->column = text.substr(i + 1, close - i - 1);
        i = close + 1;
    } else {
        while (i < n && text[i] != ' ' && text[i] != '=' && text[i] != '<' && text[i] != '>' && text[i] != '!')
            c->column += text[i++];
    }
    if (c->column.empty())
        return false;
    blanks();
    // LIKE must be followed by a blank, a quote or the end of the text, so a longer word that
    // merely starts with it is not taken for the operator.
    if (i + 4 <= n && LowerAnsi(text.substr(i, 4)) == "like" && (i + 4 == n || text[i + 4] == ' ' || text[i + 4] == '\'')) {
        c->op = "LIKE";
        i += 4;
    } else {
        while (i < n && (text[i] == '=' || text[i] == '<' || text[i] == '>' || text[i] == '!'))
            c->op += text[i++];
        if (c->op == "!=")
            c->op = "<>";
        if (c->op != "=" && c->op != "<>" && c->op != "<" && c->op != ">" && c->op != "<=" && c->op != ">=")
            return false;
    }
    blanks();
    if (i >= n)
        return false;
    if (text[i] == '\'') {
        std::string value;
        ++i;
        bool closed = false;
        while (i < n) {
            if (text[i] == '\'') {
                // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A
                // single one ends the value.
                if (i + 1 < n && text[i + 1] == '\'') {
                    value += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            value += text[i++];
        }
        if (!closed)
            return false;
        c->value = Variant(value);
    } else if (text[i] == '#') {
        const size_t close = text.find('#', i + 1);
        double d = 0;
        if (close == std::string::npos || !OleDateFromText(text.substr(i + 1, close - i - 1), &d))
            return false;
        c->value = Variant::Date(d);
        i = close + 1;
    } else {
        std::string word;
        while (i < n && text[i] != ' ')
            word += text[i++];
        if (LowerAnsi(word) == "null") {
            c->value = Variant::Null();
        } else {
            char* end = nullptr;
            const double d = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end)
                return false;
            // Below 9e15 a double still holds whole numbers exactly, so the cast loses nothing.
            // Both 10 and 10.0 become an integer, while 10.5 stays a double.
            if (d == std::trunc(d) && std::fabs(d) < 9e15)
                c->value = Variant(static_cast<int64_t>(d));
            else
                c->value = Variant(d);
        }
    }
    blanks();
    // Anything left over refuses the criterion. "A = 1 AND B = 2" fails here, because reading
    // stops after the 1.
    if (i != n)
        return false;
    if (c->op == "LIKE" && c->value.Type() != VT_BSTR)
        return false;
    return true;
}

// Decides whether a cell meets the criterion. Against NULL only = and <> can hold. Against any
// other value an empty cell does not match, not even with <>, as in SQL.
bool Matches(const Variant& v, const Criterion& c) {
    if (c.value.IsNull()) {
        const bool isNull = v.IsEmptyOrNull();
        return c.op == "=" ? isNull : c.op == "<>" ? !isNull : false;
    }
    if (v.IsEmptyOrNull())
        return false;
    int cmp = 0;
    if (c.op == "LIKE") {
        return LikeMatch(LowerAnsi(v.AsString()).c_str(), LowerAnsi(c.value.GetText()).c_str());
    }
    try {
        // Two texts compare without regard to case; a number or Boolean in the cell makes the
        // comparison numeric even when the criterion is quoted. So 9 < '10' holds, although as
        // texts "9" sorts after "10". A value that does not convert throws and counts as no match.
        if (c.value.Type() == VT_BSTR && !v.IsNumber() && v.Type() != VT_BOOL) {
            const std::string a = LowerAnsi(v.AsString()), b = LowerAnsi(c.value.GetText());
            cmp = a < b ? -1 : a > b ? 1 : 0;
        } else {
            const double a = v.Type() == VT_DATE ? v.GetDate() : v.AsDouble();
            const double b = c.value.Type() == VT_DATE ? c.value.GetDate() : c.value.AsDouble();
            cmp = a < b ? -1 : a > b ? 1 : 0;
        }
    } catch (const ComError&) {
        return false;
    }
    if (c.op == "=")
        return cmp == 0;
    if (c.op == "<>")
        return cmp != 0;
    if (c.op == "<")
        return cmp < 0;
    if (c.op == ">")
        return cmp > 0;
    if (c.op == "<=")
        return cmp <= 0;
    return cmp >= 0;
}

// A value read back from the engine, given the type the column was read with.
Variant Coerce(const FieldInfo& f, Variant v) {
    if (v.IsNull())
        return v;
    // Keeps stored values in line with the column's announced type: in an adBoolean column -1
    // becomes true, in an adDouble column 3 becomes 3.0. A date text that cannot be read stays
    // text.
    if (f.type == adDate && v.Type() == VT_BSTR) {
        double d = 0;
        if (OleDateFromText(v.GetText(), &d))
            return Variant::Date(d);
    }
    if (f.type == adBoolean && v.IsInteger())
        return Variant(v.AsInt64() != 0);
    if (f.type == adDouble && v.IsInteger())
        return Variant(v.AsDouble());
    return v;
}

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

RecordsetPtr Recordset::Create() { return RecordsetPtr(new Recordset()); }

// Makes an open recordset from rows that already exist, without running a query. It is read-only,
// so RequireEditable refuses changes. m_scratch needs its slot per column here just as in Load,
// because GetValue indexes it.
RecordsetPtr Recordset::FromRows(const ConnectionPtr& connection, std::string source, std::vector<FieldInfo> fields,
                                 RowStore values) {
    RecordsetPtr rs = Create();
    rs->m_connection = connection;
    rs->m_source = std::move(source);
    rs->m_cursorLocation = adUseClient;
    rs->m_cursorType = adOpenStatic;
    rs->m_lockType = adLockReadOnly;
    rs->m_fields = std::move(fields);
    rs->m_values = std::move(values);
    rs->m_rowCount = rs->m_values.Rows();
    rs->m_scratch.assign(rs->m_fields.size(), Variant());
    rs->m_pos = 0;
    rs->m_open = true;
    return rs;
}

// Reports through the connection when there is one and throws directly otherwise. Callers rely on
// it not returning: FieldIndex, for one, has no return statement after it.
void Recordset::Fail(HRESULT code, const std::string& description) const {
    if (m_connection)
        m_connection->Fail(code, description);
    throw ComError(code, description, "ADODB.Recordset");
}

void Recordset::RequireOpen() const {
    if (!m_open)
        Fail(adErrObjectClosed, {});
}

// A row being added counts as current although m_pos still points at the earlier row, so that test
// comes before the position tests. After Delete there is no current row until the next move.
void Recordset::RequireCurrent() const {
    RequireOpen();
    if (m_editMode == adEditAdd)
        return;
    if (m_currentDeleted || m_pos < 0 || m_pos >= m_rowCount)
        Fail(adErrNoCurrentRecord, {});
}

void Recordset::RequireEditable() const {
    RequireOpen();
    if (m_lockType == adLockReadOnly || m_lockType == adLockUnspecified)
        Fail(adErrFeatureNotAvailable, {});
}

void Recordset::PutCursorLocation(CursorLocationEnum location) {
    if (m_open)
        Fail(adErrObjectOpen, {});
    m_cursorLocation = location;
}

void Recordset::Open(const std::string& source, const ConnectionPtr& activeConnection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, int32_t options) {
    Open(source, activeConnection, cursorType, lockType, options, {});
}

void Recordset::Open(const std::string& source, const ConnectionPtr& activeConnection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, int32_t /*options*/, std::vector<Variant> params) {
    if (m_open)
        Fail(adErrObjectOpen, {});
    if (!activeConnection || activeConnection->GetState() != adStateOpen) {
        if (activeConnection)
            activeConnection->Fail(adErrInvalidConnection, {});
        throw ComError(adErrInvalidConnection, {}, "ADODB.Recordset");
    }
    m_connection = activeConnection;
    m_source = source;
    m_params = std::move(params);
    // The whole result is fetched at once, so a forward-only cursor can be moved freely and is
    // reported as static.
    m_cursorType = cursorType == adOpenForwardOnly || cursorType == adOpenUnspecified ? adOpenStatic : cursorType;
    m_lockType = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    {
        // Load needs m_connection, so it is set beforehand and dropped again if Load throws.
        // m_open is set last, which leaves the recordset closed after a failure and lets Open be
        // called again.
        CleanUpOnThrow forget([this] { m_connection.reset(); });
        Load();
    }
    m_open = true;
}

// The result is collected in a local and the members are replaced only after Execute has returned,
// so a Requery that fails there keeps the old rows and position. A pending edit is dropped here,
// not saved as a move would do.
void Recordset::Load() {
    detail::QueryResult result;
    detail::Backend& backend = m_connection->GetBackend();
    detail::CountStatement(*m_connection);
    backend.Execute(m_source, m_params, &result);
    m_fields = std::move(result.fields);
    m_values = std::move(result.values);
    m_rowCount = m_values.Rows();
    m_scratch.assign(m_fields.size(), Variant());
    m_pos = 0;
    m_currentDeleted = false;
    m_editMode = adEditNone;
    m_editValues.clear();
    m_editChanged.clear();
}

// A pending edit is dropped without being saved. Closing twice fails in RequireOpen with
// adErrObjectClosed.
void Recordset::Close() {
    RequireOpen();
    m_open = false;
    m_editMode = adEditNone;
    m_fields.clear();
    m_values.Reset(0);
    m_scratch.clear();
    m_rowCount = 0;
    m_pos = -1;
    m_connection.reset();
}

void Recordset::Requery(int32_t) {
    RequireOpen();
    if (!m_connection || m_connection->GetState() != adStateOpen)
        Fail(adErrInvalidConnection, {});
    Load();
}

// An empty recordset is at BOF and EOF at once, whatever m_pos holds. While a row is being added
// neither is true, so the new row can be read and filled.
bool Recordset::IsBOF() const {
    RequireOpen();
    return m_editMode != adEditAdd && (m_rowCount == 0 || m_pos < 0);
}

bool Recordset::IsEOF() const {
    RequireOpen();
    return m_editMode != adEditAdd && (m_rowCount == 0 || m_pos >= m_rowCount);
}

int32_t Recordset::GetRecordCount() const {
    RequireOpen();
    return static_cast<int32_t>(m_rowCount);
}

int32_t Recordset::GetAbsolutePosition() const {
    RequireOpen();
    // m_pos counts from 0, with -1 before the first row and m_rowCount after the last. Callers see
    // positions from 1, so m_pos 0 is reported as 1.
    if (m_rowCount == 0)
        return adPosUnknown;
    if (m_pos < 0)
        return adPosBOF;
    if (m_pos >= m_rowCount)
        return adPosEOF;
    return static_cast<int32_t>(m_pos + 1);
}

void Recordset::AfterMove() { m_currentDeleted = false; }

void Recordset::PutAbsolutePosition(int32_t position) {
    RequireOpen();
    // The range is tested before the pending edit is saved, so a bad position leaves the edit
    // open. Saving can add a row but does not remove one, so the position is still valid
    // afterwards.
    if (position < 1 || position > m_rowCount)
        Fail(adErrInvalidArgument, {});
    if (m_editMode != adEditNone)
        Update();
    m_pos = position - 1;
    AfterMove();
}

void Recordset::MoveFirst() {
    RequireOpen();
    // The edit has to be saved before m_pos changes, because SaveEdit takes the original row from
    // m_pos and writes the new values there. If saving throws, the position and the edit stay as
    // they were. The other moves keep the same order.
    if (m_editMode != adEditNone)
        Update();
    m_pos = 0;
    AfterMove();
}

void Recordset::MoveLast() {
    RequireOpen();
    if (m_editMode != adEditNone)
        Update();
    // m_rowCount is read after Update, so a row that was just added is the one reached.
    m_pos = m_rowCount > 0 ? m_rowCount - 1 : 0;
    AfterMove();
}

void Recordset::MoveNext() {
    RequireOpen();
    if (m_editMode != adEditNone)
        Update();
    if (m_currentDeleted) {
        AfterMove();  // the next row has moved into the deleted one's place
        return;
    }
    if (m_rowCount == 0 || m_pos >= m_rowCount)
        Fail(adErrNoCurrentRecord, {});
    ++m_pos;
    AfterMove();
}

void Recordset::MovePrevious() {
    RequireOpen();
    if (m_editMode != adEditNone)
        Update();
    if (m_rowCount == 0 || m_pos < 0)
        Fail(adErrNoCurrentRecord, {});
    // This needs no special case for a deleted row: when B of A, B, C is erased at position 1,
    // going back to 0 gives A.
    --m_pos;
    AfterMove();
}

// Works out a starting point, adds the offset and clamps the result. With 5 rows, Move(10) from
// position 3 gives 13, which becomes 5, the EOF position. Starting beyond an end and moving
// further out is an error.
void Recordset::Move(int32_t numRecords, BookmarkEnum start) {
    RequireOpen();
    if (m_editMode != adEditNone)
        Update();
    if (m_rowCount == 0) {
        if (numRecords != 0)
            Fail(adErrNoCurrentRecord, {});
        return;
    }
    // The sum is made in 64 bits, so a numRecords near the limits of int32_t cannot overflow
    // before the clamp.
    int64_t base = m_pos;
    if (start == adBookmarkFirst)
        base = 0;
    else if (start == adBookmarkLast)
        base = m_rowCount - 1;
    else if (m_currentDeleted && numRecords > 0)
        base = m_pos - 1;
    else if ((base < 0 && numRecords < 0) || (base >= m_rowCount && numRecords > 0))
        Fail(adErrNoCurrentRecord, {});
    int64_t target = base + numRecords;
    if (target < 0)
        target = -1;
    if (target > m_rowCount)
        target = m_rowCount;
    m_pos = target;
    AfterMove();
}

// The criterion is read and the column looked up before the pending edit is saved, so a mistake in
// either leaves the edit open. With skipRecords 0 the current row itself is tested first, so
// finding the next match takes a skip of 1.
void Recordset::Find(const std::string& criteria, int32_t skipRecords, SearchDirectionEnum direction,
                     BookmarkEnum start) {
    RequireOpen();
    Criterion c;
    if (!ParseCriterion(criteria, &c))
        Fail(adErrInvalidArgument, "The criteria of Find cannot be read: " + criteria);
    const int32_t col = FieldIndex(c.column);
    if (m_editMode != adEditNone)
        Update();
    const int64_t step = direction == adSearchBackward ? -1 : 1;
    int64_t pos = m_pos;
    if (start == adBookmarkFirst)
        pos = 0;
    else if (start == adBookmarkLast)
        pos = m_rowCount - 1;
    else if (m_currentDeleted && step > 0)
        pos = m_pos - 1 + (skipRecords > 0 ? 1 : 0);
    pos += step * skipRecords;
    Variant value;
    for (; pos >= 0 && pos < m_rowCount; pos += step) {
        m_values.Load(pos, static_cast<size_t>(col), &value);
        if (Matches(value, c)) {
            m_pos = pos;
            AfterMove();
            return;
        }
    }
    // Without a match the position goes past the end in the direction of the search, so callers
    // test IsEOF, or IsBOF after a backward search.
    m_pos = step > 0 ? m_rowCount : -1;
    AfterMove();
}

// A closed recordset has 0 fields; unlike its neighbours this does not fail.
int32_t Recordset::FieldCount() const { return m_open ? static_cast<int32_t>(m_fields.size()) : 0; }

int32_t Recordset::FieldIndex(const std::string& name) const {
    RequireOpen();
    // The exact spelling is tried first, so a result with both "ID" and "id" can address each.
    // Without regard to case, and among equal names, the leftmost column wins.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return static_cast<int32_t>(i);
    const std::string lower = LowerAnsi(name);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (LowerAnsi(m_fields[i].name) == lower)
            return static_cast<int32_t>(i);
    Fail(adErrItemNotFound, {});
}

const FieldInfo& Recordset::GetFieldInfo(int32_t index) const {
    RequireOpen();
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        Fail(adErrItemNotFound, {});
    return m_fields[static_cast<size_t>(index)];
}

const Variant& Recordset::GetValue(int32_t index) const {
    RequireOpen();
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        Fail(adErrItemNotFound, {});
    RequireCurrent();
    // During an edit the pending values are returned, including those just assigned. A column not
    // yet set in a new row reads as an empty Variant.
    if (m_editMode != adEditNone)
        return m_editValues[static_cast<size_t>(index)];
    // The returned reference points at this column's scratch slot. The next GetValue of the same
    // column overwrites it, so a value needed after a move must be copied.
    Variant& out = m_scratch[static_cast<size_t>(index)];
    m_values.Load(m_pos, static_cast<size_t>(index), &out);
    return out;
}

// Works like GetValue but goes past m_scratch: the view is taken straight from m_editValues or
// m_values.
VariantView Recordset::PeekValue(int32_t index) const {
    RequireOpen();
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        Fail(adErrItemNotFound, {});
    RequireCurrent();
    if (m_editMode != adEditNone)
        return m_editValues[static_cast<size_t>(index)].View();
    return m_values.View(m_pos, static_cast<size_t>(index));
}

const Variant& Recordset::GetValue(const std::string& name) const { return GetValue(FieldIndex(name)); }

int32_t Recordset::ResolveIndex(const Variant& index) const {
    // A text is taken as a name, even when it holds digits: "1" looks for a column called 1, the
    // number 1 for the second column.
    if (index.Type() == VT_BSTR)
        return FieldIndex(index.GetText());
    try {
        const int32_t i = index.AsLong();
        if (i < 0 || static_cast<size_t>(i) >= m_fields.size())
            Fail(adErrItemNotFound, {});
        return i;
    } catch (const ComError& e) {
        // The error for a bad index passes on as it is. A failed conversion to a number is turned
        // into the same error, so callers see one code for both.
        if (e.Error() == adErrItemNotFound)
            throw;
        Fail(adErrItemNotFound, {});
    }
}

Variant Recordset::GetCollect(const Variant& index) const {
    RequireOpen();
    return GetValue(ResolveIndex(index));
}

void Recordset::PutCollect(const Variant& index, const Variant& value) {
    RequireEditable();
    PutValue(ResolveIndex(index), value);
}

void Recordset::PutValue(int32_t index, const Variant& value) {
    RequireEditable();
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        Fail(adErrItemNotFound, {});
    RequireCurrent();
    // The first assignment to an existing row copies all its values, so that GetValue can serve
    // the untouched columns from m_editValues as well. The row in m_values stays as it was read,
    // because SaveEdit needs it for the WHERE. Nothing reaches the database before Update.
    if (m_editMode == adEditNone) {
        const size_t ncols = m_fields.size();
        m_editValues.resize(ncols);
        for (size_t i = 0; i < ncols; ++i)
            m_values.Load(m_pos, i, &m_editValues[i]);
        m_editChanged.assign(ncols, false);
        m_editMode = adEditInProgress;
    }
    m_editValues[static_cast<size_t>(index)] = value;
    m_editChanged[static_cast<size_t>(index)] = true;
}

// True when the columns that have a base table share a single one. Computed columns are passed
// over, so id with COUNT(*) is still updatable, while columns of two joined tables are not.
bool Recordset::IsUpdatable() const {
    if (!m_open || m_lockType == adLockReadOnly)
        return false;
    std::string table;
    for (const auto& f : m_fields) {
        if (f.baseTable.empty())
            continue;
        if (!table.empty() && f.baseTable != table)
            return false;
        table = f.baseTable;
    }
    return !table.empty();
}

std::string Recordset::EditTable() const {
    if (!IsUpdatable())
        Fail(adErrFeatureNotAvailable, "Insufficient base table information for updating or refreshing.");
    if (!m_connection || m_connection->GetState() != adStateOpen)
        Fail(adErrInvalidConnection, {});
    for (const auto& f : m_fields)
        if (!f.baseTable.empty())
            return f.baseTable;
    return {};
}

void Recordset::AddNew(const Variant& fieldList, const Variant& values) {
    RequireEditable();
    if (!fieldList.IsMissing() || !values.IsMissing())
        Fail(E_NOTIMPL, "AddNew with a field list is not implemented.");
    // Called for its checks, not its result: a recordset that cannot be updated is refused before
    // a pending edit is saved or a new one begins.
    EditTable();
    if (m_editMode != adEditNone)
        Update();
    m_editValues.assign(m_fields.size(), Variant());
    m_editChanged.assign(m_fields.size(), false);
    // m_pos is left alone, so CancelUpdate returns to the row that was current before.
    m_editMode = adEditAdd;
    m_currentDeleted = false;
}

void Recordset::Update(const Variant& fields, const Variant& values) {
    RequireOpen();
    if (!fields.IsMissing() || !values.IsMissing())
        Fail(E_NOTIMPL, "Update with a field list is not implemented.");
    // With no edit pending this does nothing. If saving throws, the edit stays open, and the
    // caller can correct the values and try again or call CancelUpdate.
    if (m_editMode == adEditInProgress)
        SaveEdit();
    else if (m_editMode == adEditAdd)
        SaveNew();
}

// Discards the edit buffers. SaveEdit and SaveNew also end with it, after the values have been
// stored.
void Recordset::CancelUpdate() {
    RequireOpen();
    m_editMode = adEditNone;
    m_editValues.clear();
    m_editChanged.clear();
}

namespace {

// The WHERE clause that finds a kept row by all its original values.
std::string OriginalRowWhere(const Dialect& d, const std::vector<FieldInfo>& fields, const std::string& table,
                             const Variant* row, std::vector<Variant>* params) {
    std::string where;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].baseTable != table)
            continue;
        if (!where.empty())
            where += " AND ";
        // The value is pushed before the placeholder is made, so the size of params is its number,
        // counted from 1. An UPDATE has its SET values in params already: with two of them the
        // first condition gets number 3.
        params->push_back(row[i].IsEmpty() ? Variant::Null() : row[i]);
        where += d.NullSafeEquals(d.QuoteIdentifier(fields[i].baseColumn),
                                  d.Placeholder(static_cast<int>(params->size())), fields[i].type == adDate);
    }
    return where;
}

}  // namespace

// The WHERE of an UPDATE or DELETE names the row by its original values; a
// set that does not select the table's key can share those values with other
// rows, and the statement would change them all. So it runs in a savepoint
// (a transaction of its own when none is open) that is kept only when exactly
// one row changed: none is a concurrency violation, more is refused. Both
// engines take the same statements.
void Recordset::ChangeOneRow(const std::string& sql, const std::vector<Variant>& params, const char* what) {
    const bool nested = m_connection->InTransaction();
    detail::Backend& backend = m_connection->GetBackend();
    const auto hold = backend.HoldStatements();
    backend.Execute(nested ? "SAVEPOINT qv_one_row" : "BEGIN", {}, nullptr);
    // Errors of the undo are swallowed so that they do not replace the failure that led to it.
    auto undo = [&] {
        try {
            if (nested) {
                // Rolling back to a savepoint leaves it defined, so it is released as well. The
                // caller's own transaction stays open with its earlier work intact.
                backend.Execute("ROLLBACK TO SAVEPOINT qv_one_row", {}, nullptr);
                backend.Execute("RELEASE SAVEPOINT qv_one_row", {}, nullptr);
            } else {
                backend.Execute("ROLLBACK", {}, nullptr);
            }
        } catch (const ComError&) {
            // The statement's own error is the one to report.
        }
    };
    int32_t affected = 0;
    {
        CleanUpOnThrow rollBack(undo);
        m_connection->ExecuteParams(sql, params, &affected, adExecuteNoRecords);
    }
    // No row has the original values any more, because it was changed or deleted after it was
    // read.
    if (affected == 0) {
        undo();
        Fail(DB_E_CONCURRENCYVIOLATION, {});
    }
    if (affected != 1) {
        undo();
        Fail(E_FAIL, "The " + std::string(what) + " would have changed " + std::to_string(affected) +
                         " rows with the same values, not one; nothing was changed (the rows have no key the "
                         "recordset selects).");
    }
    {
        // The final step can fail too: PostgreSQL checks deferred constraints at COMMIT. The error
        // then goes on to the caller after the undo.
        CleanUpOnThrow rollBack(undo);
        backend.Execute(nested ? "RELEASE SAVEPOINT qv_one_row" : "COMMIT", {}, nullptr);
    }
}

void Recordset::SaveEdit() {
    const std::string table = EditTable();
    const Dialect& d = m_connection->GetDialect();
    const size_t ncols = m_fields.size();
    std::vector<Variant> params;
    std::string set;
    for (size_t i = 0; i < ncols; ++i) {
        // A changed column without a base table cannot be written and is left out of the SET. When
        // nothing remains, the edit simply ends without a statement.
        if (!m_editChanged[i] || m_fields[i].baseTable != table)
            continue;
        if (!set.empty())
            set += ", ";
        params.push_back(m_editValues[i].IsEmpty() ? Variant::Null() : m_editValues[i]);
        set += d.QuoteIdentifier(m_fields[i].baseColumn) + " = " + d.Placeholder(static_cast<int>(params.size()));
    }
    if (set.empty()) {
        CancelUpdate();
        return;
    }
    // The condition is built from the row as last read, not from m_editValues; with the new values
    // it would look for a row that does not exist yet.
    std::vector<Variant> row(ncols);
    for (size_t i = 0; i < ncols; ++i)
        m_values.Load(m_pos, i, &row[i]);
    const std::string where = OriginalRowWhere(d, m_fields, table, row.data(), &params);
    const std::string sql = "UPDATE " + d.QuoteIdentifier(table) + " SET " + set + " WHERE " + where;
    ChangeOneRow(sql, params, "update");
    // Runs only after the statement has been kept. The stored values are those assigned, passed
    // through Coerce and not read back, so a change made by a trigger shows only after Requery.
    for (size_t i = 0; i < ncols; ++i)
        if (m_editChanged[i])
            m_values.Set(m_pos, i, Coerce(m_fields[i], m_editValues[i]));
    CancelUpdate();
}

void Recordset::SaveNew() {
    const std::string table = EditTable();
    const Dialect& d = m_connection->GetDialect();
    const size_t ncols = m_fields.size();
    std::vector<Variant> params;
    std::string columns, values, returning;
    std::vector<size_t> returned;
    for (size_t i = 0; i < ncols; ++i) {
        if (m_fields[i].baseTable != table)
            continue;
        if (!returning.empty())
            returning += ", ";
        returning += d.QuoteIdentifier(m_fields[i].baseColumn);
        // Remembers which recordset column each RETURNING column belongs to. If columns 0 and 2
        // come from the table and 1 is computed, returned is {0, 2}, so the second value goes to
        // column 2 and column 1 stays NULL.
        returned.push_back(i);
        if (!m_editChanged[i])
            continue;
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        params.push_back(m_editValues[i].IsEmpty() ? Variant::Null() : m_editValues[i]);
        columns += d.QuoteIdentifier(m_fields[i].baseColumn);
        values += d.Placeholder(static_cast<int>(params.size()));
    }
    std::string sql = "INSERT INTO " + d.QuoteIdentifier(table);
    // An INSERT with empty parentheses is not valid, so a row with nothing assigned takes the
    // DEFAULT VALUES form.
    sql += columns.empty() ? std::string(" DEFAULT VALUES") : " (" + columns + ") VALUES (" + values + ")";
    sql += " RETURNING " + returning;
    // The row is read back because the database fills in what was not assigned, such as defaults
    // and automatic numbers. Later edits need those values for their WHERE.
    RecordsetPtr back = m_connection->ExecuteParams(sql, params);
    std::vector<Variant> row(ncols, Variant::Null());
    if (back && back->GetRecordCount() > 0)
        for (size_t k = 0; k < returned.size(); ++k)
            row[returned[k]] = Coerce(m_fields[returned[k]], back->GetValue(static_cast<int32_t>(k)));
    // The new row goes to the end, whatever order the query asked for, and becomes the current
    // one. m_rowCount has to grow with m_values, since the moves test against it.
    for (const Variant& v : row)
        m_values.Append(v);
    m_values.EndRow();
    ++m_rowCount;
    m_pos = m_rowCount - 1;
    m_currentDeleted = false;
    CancelUpdate();
}

void Recordset::Delete(AffectEnum affect) {
    RequireEditable();
    if (affect != adAffectCurrent)
        Fail(E_NOTIMPL, "Only the current record can be deleted.");
    // Deleting while a row is being added just abandons that row; the database has not seen it
    // yet.
    if (m_editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    // A pending edit is dropped, not saved, since the row is going away.
    CancelUpdate();
    RequireCurrent();
    const std::string table = EditTable();
    const Dialect& d = m_connection->GetDialect();
    const size_t ncols = m_fields.size();
    std::vector<Variant> params;
    std::vector<Variant> row(ncols);
    for (size_t i = 0; i < ncols; ++i)
        m_values.Load(m_pos, i, &row[i]);
    const std::string sql = "DELETE FROM " + d.QuoteIdentifier(table) + " WHERE " +
                            OriginalRowWhere(d, m_fields, table, row.data(), &params);
    ChangeOneRow(sql, params, "delete");
    // The row leaves memory only after the database has deleted it. m_pos then points at the row
    // that followed, and m_currentDeleted keeps it from being read or deleted by mistake until the
    // next move.
    m_values.EraseRow(m_pos);
    --m_rowCount;
    m_currentDeleted = true;
}

}  // namespace ado
