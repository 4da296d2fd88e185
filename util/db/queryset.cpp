#include "util/db/queryset.h"

#include "base/sdlogger.h"

#include <algorithm>
#include <ctime>

namespace {

std::string Description(const ado::ComError& e) {
    return e.Description();
}

// The calendar parts of an OLE date as a struct tm (no zone, no DST flag).
bool OleDateToTm(double date, struct tm* t) {
    int y, mo, d, h, mi, s;
    if (!ado::OleDateToParts(date, &y, &mo, &d, &h, &mi, &s))
        return false;
    *t = {};
    t->tm_year = y - 1900;
    t->tm_mon = mo - 1;
    t->tm_mday = d;
    t->tm_hour = h;
    t->tm_min = mi;
    t->tm_sec = s;
    return true;
}

bool OleDateFromTm(const struct tm& t, double* date) {
    return ado::OleDateFromParts(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, date);
}

// Calendar parts <-> time_t through the C library's zone conversion.
bool UtcToLocal(double utc, double* local) {
    struct tm t {};
    if (!OleDateToTm(utc, &t))
        return false;
    const time_t when = timegm(&t);
    struct tm lt {};
    if (!localtime_r(&when, &lt))
        return false;
    return OleDateFromTm(lt, local);
}

bool LocalToUtc(double local, double* utc) {
    struct tm t {};
    if (!OleDateToTm(local, &t))
        return false;
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    struct tm gt {};
    if (!gmtime_r(&when, &gt))
        return false;
    return OleDateFromTm(gt, utc);
}

// A day count with the status the query set gives it.
COleDateTime DateWithStatus(double date, COleDateTime::DateTimeStatus status) {
    COleDateTime result(date);
    result.SetStatus(status);
    return result;
}

}  // namespace

bool OleDateUtcToLocal(double utc, double* local) { return UtcToLocal(utc, local); }
bool OleDateLocalToUtc(double local, double* utc) { return LocalToUtc(local, utc); }

CSandorianQuerySet::CSandorianQuerySet(CSandorianDB* db) : m_pDB(db) {
    if (!m_pDB)
        return;
    m_pRecordset = ado::Recordset::Create();
    m_pUpdateable = m_pDB->CreateUpdateableRecordset(m_pRecordset);
}

template <class R, class F>
R CSandorianQuerySet::Guarded(LogAt level, R failed, const char* caller, F&& action) {
    try {
        return action();
    } catch (const ado::ComError& e) {
        const int at = level == LogAt::Debug ? 0 : 3;
        if (SDLoggingAtLevel(at))
            SDLogPP(at, SDLocatedText(Description(e), __FILE__, __LINE__, caller));
        ClearErrors();
        return failed;
    }
}

CSandorianQuerySet::~CSandorianQuerySet() {
    Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        if (m_bOpen && m_pRecordset && m_pRecordset->GetState() != ado::adStateClosed)
            m_pRecordset->Close();
        return true;
    });
    m_bOpen = false;
    delete m_pUpdateable;
    m_pUpdateable = nullptr;
    m_pRecordset.reset();
    ClearSortOrders();
}

void CSandorianQuerySet::ClearErrors() {
    if (ado::ConnectionPtr c = GetConnection())
        c->GetErrors().Clear();
}

ado::ConnectionPtr CSandorianQuerySet::GetConnection() const {
    return m_pDB ? m_pDB->GetConnection() : ado::ConnectionPtr();
}

const ado::Dialect& CSandorianQuerySet::GetDialect() const {
    return m_pDB ? m_pDB->GetDialect() : ado::SqliteDialect();
}

// ---- names ------------------------------------------------------------------

std::string CSandorianQuerySet::GetTableAlias(int table) {
    return m_pDB ? m_pDB->GetTableAlias(table) : std::string();
}

std::string CSandorianQuerySet::GetTableName(int table) {
    return m_pDB ? m_pDB->GetTableName(table) : std::string();
}

std::string CSandorianQuerySet::GetFieldName(int table, int field) {
    return m_pDB ? m_pDB->GetFieldName(table, field) : std::string();
}

int CSandorianQuerySet::GetFieldSize(int table, int field) {
    return m_pDB ? m_pDB->GetFieldSize(table, field) : 0;
}

int CSandorianQuerySet::GetFieldType(int table, int field) {
    return m_pDB ? m_pDB->GetFieldType(table, field) : 0;
}

std::string CSandorianQuerySet::GetTableQualifier(int table) {
    return m_bDeleteMode ? GetTableName(table) : GetTableAlias(table);
}

bool CSandorianQuerySet::UsesTable(int table) const {
    return std::find(m_aTables.begin(), m_aTables.end(), table) != m_aTables.end();
}

// ---- description ----------------------------------------------------------

bool CSandorianQuerySet::AddField(int table, int field) {
    SSandorianDBField entry(table, field);
    return AddDBField(&entry);
}

bool CSandorianQuerySet::AddDBField(SSandorianDBField* entry) {
    if (!entry)
        return false;
    m_aFields.push_back(*entry);
    m_bPositionsStale = true;
    AddTable(entry->m_nTable);
    return true;
}

bool CSandorianQuerySet::AddTable(const int& table) {
    if (!UsesTable(table))
        m_aTables.push_back(table);
    return true;
}

int CSandorianQuerySet::GetFieldIndex(int table, int field) {
    for (size_t i = 0; i < m_aFields.size(); ++i)
        if (m_aFields[i].m_nTable == table && m_aFields[i].m_nField == field)
            return static_cast<int>(i);
    return -1;
}

namespace {
// Beyond this many cells the position table is not worth its memory and the
// reads ask GetFieldIndex.
constexpr long kMaxPositionCells = 1 << 16;
}  // namespace

void CSandorianQuerySet::BuildFieldPositions() {
    m_bPositionsStale = false;
    m_positions.clear();
    m_nPositionTables = 0;
    m_nPositionFields = 0;
    int maxTable = -1, maxField = -1;
    for (const SSandorianDBField& f : m_aFields) {
        if (f.m_nTable < 0 || f.m_nField < 0)
            return;
        maxTable = std::max(maxTable, f.m_nTable);
        maxField = std::max(maxField, f.m_nField);
    }
    if (maxTable < 0 || long(maxTable + 1) * long(maxField + 1) > kMaxPositionCells)
        return;
    m_nPositionTables = maxTable + 1;
    m_nPositionFields = maxField + 1;
    m_positions.assign(size_t(m_nPositionTables) * size_t(m_nPositionFields), -2);
    // Through the virtual GetFieldIndex, so that a subclass's answer is kept.
    for (const SSandorianDBField& f : m_aFields) {
        int& cell = m_positions[size_t(f.m_nTable) * size_t(m_nPositionFields) + size_t(f.m_nField)];
        if (cell == -2)
            cell = GetFieldIndex(f.m_nTable, f.m_nField);
    }
}

int CSandorianQuerySet::FieldPosition(int table, int field) {
    if (m_bPositionsStale)
        BuildFieldPositions();
    if (table >= 0 && field >= 0 && table < m_nPositionTables && field < m_nPositionFields) {
        const int cell = m_positions[size_t(table) * size_t(m_nPositionFields) + size_t(field)];
        if (cell != -2)
            return cell;
    }
    return GetFieldIndex(table, field);
}

bool CSandorianQuerySet::AddModifier(CDataModifier* m) {
    if (!m || !m->IsValid())
        return false;
    switch (m->m_nKind) {
    case kModifierRestriction: {
        const auto* r = dynamic_cast<const CDataRestriction*>(m);
        if (!r)
            return false;
        CJoinRestriction join(0, 0, 0, 0, kJoinInner);
        if (r->ToOuterJoin(join))
            m_aJoins.push_back(join);
        else
            m_aRestrictions.push_back(*r);
        break;
    }
    case kModifierSortOrder: {
        const auto* s = dynamic_cast<const CSortInfo*>(m);
        if (!s)
            return false;
        m_aSortOrders.push_back(s->Clone());
        break;
    }
    case kModifierWindow:
        m_window.m_nTable = m->m_nTable;
        m_window.m_nKind = m->m_nKind;
        m_window.m_bActive = m->m_bActive;
        break;
    case kModifierCount:
        m_bCountMode = true;
        break;
    case kModifierJoin: {
        const auto* j = dynamic_cast<const CJoinRestriction*>(m);
        if (!j)
            return false;
        m_aJoins.push_back(*j);
        break;
    }
    default:
        break;
    }
    return true;
}

void CSandorianQuerySet::SetCountMode(bool on, int table, int field, bool distinct) {
    m_bCountMode = on;
    m_nCountTable = table;
    m_nCountField = field;
    m_bCountDistinct = distinct;
}

void CSandorianQuerySet::ClearSortOrders() {
    for (CSortInfo* s : m_aSortOrders)
        delete s;
    m_aSortOrders.clear();
}

void CSandorianQuerySet::ClearFields() {
    (void)Close();  // the rows go whatever the driver says
    m_aFields.clear();
    m_bPositionsStale = true;
    m_aTables.clear();
    m_nCurrentIndex = 0;
    m_bIndexStale = false;
}

void CSandorianQuerySet::ClearModifiers() {
    ClearSortOrders();
    m_window = CQueryWindow();
    m_aRestrictions.clear();
    m_bDistinct = false;
}

// ---- the statement ----------------------------------------------------------

void CSandorianQuerySet::BuildSelectList(std::string& text) {
    const ado::Dialect& d = GetDialect();
    text.clear();
    if (m_bCountMode) {
        if (m_nCountTable < 0) {
            text = "COUNT(*) ";
        } else {
            const std::string col = d.QuoteIdentifier(GetTableAlias(m_nCountTable)) + "." +
                                    d.QuoteIdentifier(GetFieldName(m_nCountTable, m_nCountField));
            text = (m_bCountDistinct ? "COUNT(DISTINCT " : "COUNT(") + col + ") ";
        }
        return;
    }
    for (size_t i = 0; i < m_aFields.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += d.QuoteIdentifier(GetTableAlias(m_aFields[i].m_nTable)) + "." +
                d.QuoteIdentifier(GetFieldName(m_aFields[i].m_nTable, m_aFields[i].m_nField)) + " ";
    }
}

void CSandorianQuerySet::BuildFromList(std::string& text) {
    const ado::Dialect& d = GetDialect();
    text.clear();
    for (int table : m_aTables) {
        const bool joined = std::any_of(m_aJoins.begin(), m_aJoins.end(),
                                        [table](const CJoinRestriction& j) { return j.m_nJoinedTable == table; });
        if (joined)
            continue;
        if (!text.empty())
            text += ", ";
        if (m_bDeleteMode)
            text += d.QuoteIdentifier(GetTableName(table));
        else
            text += d.QuoteIdentifier(GetTableName(table)) + " AS " + d.QuoteIdentifier(GetTableAlias(table)) + " ";
    }
}

bool CSandorianQuerySet::AppendJoins(std::string& sql) {
    std::string text;
    for (const CJoinRestriction& j : m_aJoins)
        sql += j.BuildText(text, this);
    return !m_aJoins.empty();
}

bool CSandorianQuerySet::AppendWhere(std::string& sql, bool andMode) {
    if (m_aRestrictions.empty())
        return false;
    std::string where;
    std::string term;
    for (size_t i = 0; i < m_aRestrictions.size(); ++i) {
        where += m_aRestrictions[i].BuildText(term, this);
        if (i + 1 < m_aRestrictions.size())
            where += m_aRestrictions[i].m_bOrWithNext ? "OR " : "AND ";
    }
    sql += (andMode ? " AND " : "WHERE ") + where + " ";
    return true;
}

bool CSandorianQuerySet::AppendOrderBy(std::string& sql, bool continueList) {
    if (m_bCountMode)
        return false;
    std::string list;
    std::string term;
    bool any = false;
    for (const CSortInfo* s : m_aSortOrders) {
        if (!UsesTable(s->m_nTable))
            continue;
        if (any || continueList)
            list += ", ";
        list += s->BuildText(term, this);
        any = true;
    }
    if (any)
        sql += "ORDER BY " + list + " ";
    return any;
}

std::string& CSandorianQuerySet::BuildSQL(std::string& sql) {
    const ado::Dialect& d = GetDialect();
    std::string selectList;
    std::string fromList;
    BuildSelectList(selectList);
    BuildFromList(fromList);
    if (m_pUpdateable)
        m_pUpdateable->SetTableText(fromList);
    const std::string distinct = m_bDistinct ? " DISTINCT" : "";
    const bool window = !m_bDeleteMode && m_window.m_bActive && m_nWindowRows > 0;
    if (m_bDeleteMode) {
        sql = "DELETE FROM " + fromList + " ";
    } else {
        std::string top = window ? d.TopClause(m_nWindowRows) : std::string();
        if (!top.empty() && top.back() != ' ')
            top += " ";
        sql = "SELECT" + distinct + " " + top + selectList + " FROM " + fromList + " ";
    }
    AppendJoins(sql);
    AppendAfterJoins(sql);
    AppendWhere(sql, false);

    // The companion gets the bare restriction text with table names (and
    // literals: a direct-SQL companion sends it as text).
    std::string restriction;
    const bool wasDelete = m_bDeleteMode;
    std::vector<ado::Variant>* binding = m_pBinding;
    m_pBinding = nullptr;
    m_bDeleteMode = true;
    AppendWhere(restriction, false);
    m_bDeleteMode = wasDelete;
    m_pBinding = binding;
    if (m_pUpdateable)
        m_pUpdateable->SetRestrictionText(restriction);

    if (!m_bDeleteMode)
        AppendOrderBy(sql, false);
    AppendAtEnd(sql);
    if (window)
        sql += d.LimitClause(m_nWindowRows);
    return sql;
}

std::string CSandorianQuerySet::TextValue(const std::string& text) {
    const ado::Dialect& d = GetDialect();
    if (!m_pBinding)
        return d.QuoteLiteral(text);
    m_pBinding->emplace_back(text);
    return d.Placeholder(static_cast<int>(m_pBinding->size()));
}

std::string CSandorianQuerySet::BuildBoundSQL() {
    m_params.clear();
    std::string sql;
    struct Unbind {
        std::vector<ado::Variant>*& binding;
        ~Unbind() { binding = nullptr; }
    } unbind{m_pBinding};
    if (m_pDB && !m_pDB->IsRemoteAccess())
        m_pBinding = &m_params;
    BuildSQL(sql);
    return sql;
}

std::vector<std::string> SplitStatementForLog(const std::string& sql) {
    std::vector<std::string> pieces;
    const std::string text = sql + " ";
    size_t pos = 0;
    while (pos < text.size()) {
        std::string piece = text.substr(pos, 80);
        if (piece.back() != ' ') {
            const size_t blank = piece.rfind(' ');
            if (blank != std::string::npos)
                piece.resize(blank + 1);
        }
        pos += piece.size();
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void CSandorianQuerySet::LogStatement(const std::string& sql) {
    m_strLastSQL = sql;
    if (!SDLoggingAtLevel(0))
        return;
    SDLOG_DEBUG("CSandorianQuerySet SQL: ");
    for (const std::string& piece : SplitStatementForLog(sql))
        SDLOG_DEBUG(piece);
}

// ---- opening ----------------------------------------------------------------

bool CSandorianQuerySet::Open(bool useCompanion) {
    if (!m_pDB || !m_pRecordset)
        return false;
    if (m_bOpen && !Close())
        return false;
    const std::string sql = BuildBoundSQL();
    LogStatement(sql);
    if (useCompanion && m_pUpdateable && m_pUpdateable->OpensByItself()) {
        m_bOpen = true;
        return true;
    }
    if (!Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
            m_pRecordset->PutCursorLocation(static_cast<ado::CursorLocationEnum>(GetCursorLocation()));
            return true;
        }))
        return false;
    m_bOpen = m_pDB->OpenBoundRecordset(m_pRecordset, sql, static_cast<ado::CursorTypeEnum>(GetCursorType()),
                                        static_cast<ado::LockTypeEnum>(GetLockType()),
                                        static_cast<int32_t>(GetOpenOptions()), m_params);
    m_nCurrentIndex = 0;
    m_bIndexStale = false;
    BuildFieldPositions();
    return m_bOpen;
}

bool CSandorianQuerySet::ReQuery() {
    if (!m_bOpen)
        return Open(false);
    m_bOpen = Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        m_pRecordset->Requery(ado::adOptionUnspecified);
        m_bOpen = true;
        IndexMoved();
        return true;
    });
    return m_bOpen;
}

bool CSandorianQuerySet::Close() {
    if (m_bOpen) {
        GetCurrentIndex();  // the index outlives the recordset's rows
        Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
            if (m_pRecordset && m_pRecordset->GetState() != ado::adStateClosed)
                m_pRecordset->Close();
            return true;
        });
    }
    m_bOpen = false;
    return true;
}

// ---- navigation -------------------------------------------------------------

// Navigation failures are routine (an empty set, a step past an end), so
// they log at debug level.
bool CSandorianQuerySet::MoveFirst() {
    if (!m_bOpen)
        return false;
    if (!Guarded(LogAt::Debug, false, __PRETTY_FUNCTION__, [&] {
            if (m_pRecordset->IsBOF() && m_pRecordset->IsEOF())
                return false;
            m_pRecordset->MoveFirst();
            return true;
        }))
        return false;
    IndexMoved();
    return true;
}

bool CSandorianQuerySet::MoveLast() {
    if (!m_bOpen)
        return false;
    if (!Guarded(LogAt::Debug, false, __PRETTY_FUNCTION__, [&] {
            m_pRecordset->MoveLast();
            return true;
        }))
        return false;
    IndexMoved();
    return true;
}

// A step onto an end answers false; StepBackAtEnds() puts the cursor back on
// the last row it passed.
bool CSandorianQuerySet::StepTo(bool forward, const char* caller) {
    if (!m_bOpen)
        return false;
    if (!Guarded(LogAt::Debug, false, caller, [&] {
            if (forward)
                m_pRecordset->MoveNext();
            else
                m_pRecordset->MovePrevious();
            if (forward ? m_pRecordset->IsEOF() : m_pRecordset->IsBOF()) {
                if (StepBackAtEnds()) {
                    if (forward)
                        m_pRecordset->MovePrevious();
                    else
                        m_pRecordset->MoveNext();
                }
                IndexMoved();
                return false;
            }
            return true;
        }))
        return false;
    IndexMoved();
    return true;
}

bool CSandorianQuerySet::MoveNext() {
    return StepTo(true, __PRETTY_FUNCTION__);
}

bool CSandorianQuerySet::MovePrevious() {
    return StepTo(false, __PRETTY_FUNCTION__);
}

bool CSandorianQuerySet::Move(long count) {
    if (!m_bOpen)
        return false;
    if (!Guarded(LogAt::Debug, false, __PRETTY_FUNCTION__, [&] {
            m_pRecordset->Move(static_cast<int32_t>(count), ado::adBookmarkCurrent);
            return true;
        }))
        return false;
    IndexMoved();
    return true;
}

long CSandorianQuerySet::GetAbsolutePosition() {
    if (!m_bOpen)
        return 0;
    return Guarded(LogAt::Debug, 0L, __PRETTY_FUNCTION__,
                   [&]() -> long { return m_pRecordset->GetAbsolutePosition(); });
}

void CSandorianQuerySet::UpdateCurrentIndex() {
    m_bIndexStale = true;
    GetCurrentIndex();
}

// A walk reads many rows and rarely the index, so a move only marks it and
// the position is asked for here.
int CSandorianQuerySet::GetCurrentIndex() const {
    if (!m_bIndexStale)
        return m_nCurrentIndex;
    m_bIndexStale = false;
    m_nCurrentIndex = 0;
    if (!m_bOpen || !m_pRecordset)
        return 0;
    try {
        // BOF, EOF and "unknown" are negative positions; they leave index 0
        // rather than a negative one.
        const long position = m_pRecordset->GetAbsolutePosition();
        m_nCurrentIndex = position > 0 ? static_cast<int>(position - 1) : 0;
    } catch (const ado::ComError& e) {
        if (SDLoggingAtLevel(0))
            SDLogPP(0, SDLocatedText(Description(e), __FILE__, __LINE__, __PRETTY_FUNCTION__));
        if (ado::ConnectionPtr c = GetConnection())
            c->GetErrors().Clear();
    }
    return m_nCurrentIndex;
}

bool CSandorianQuerySet::GoToRecord(int index) {
    if (!m_bOpen || index < 0 || index >= GetSize())
        return false;
    const int current = GetCurrentIndex();
    if (index == current && current != 0)
        return true;
    if (!MoveFirst())
        return false;
    UpdateCurrentIndex();
    return Move(index);
}

bool CSandorianQuerySet::IsEOF() {
    if (!m_bOpen)
        return true;
    return Guarded(LogAt::Error, true, __PRETTY_FUNCTION__, [&] { return m_pRecordset->IsEOF(); });
}

bool CSandorianQuerySet::IsEmpty() {
    if (!m_bOpen)
        return true;
    return Guarded(LogAt::Error, true, __PRETTY_FUNCTION__,
                   [&] { return m_pRecordset->IsBOF() && m_pRecordset->IsEOF(); });
}

long CSandorianQuerySet::GetSize() {
    if (!m_bOpen)
        return 0;
    return Guarded(LogAt::Error, 0L, __PRETTY_FUNCTION__, [&]() -> long {
        const int32_t count = m_pRecordset->GetRecordCount();
        return count < 0 ? 0 : count;
    });
}

long CSandorianQuerySet::GetCount() {
    if (!m_bCountMode)
        return GetSize();
    if (!m_bOpen)
        return 0;
    return Guarded(LogAt::Error, 0L, __PRETTY_FUNCTION__, [&]() -> long {
        const ado::Variant& v = m_pRecordset->GetValue(0);
        return v.IsInteger() ? static_cast<long>(v.AsInt64()) : 0;
    });
}

// ---- search -----------------------------------------------------------------

bool CSandorianQuerySet::FindNum(int table, int field, unsigned long value) {
    if (!m_bOpen || !MoveFirst())
        return false;
    std::string name = GetFieldName(table, field);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::string criteria = name + "=" + std::to_string(value);
    if (!Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
            m_pRecordset->Find(criteria, 0, ado::adSearchForward, ado::adBookmarkCurrent);
            return true;
        }))
        return false;
    IndexMoved();
    return !IsEmpty() && !IsEOF();
}

bool CSandorianQuerySet::FindString(int table, int field, const char* text, bool like) {
    if (!m_bOpen || !MoveFirst())
        return false;
    std::string name = GetFieldName(table, field);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // The criteria's own quoting: a quote in the text is doubled, so the
    // text is searched for as it stands and cannot end the value early.
    std::string quoted = "'";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'')
            quoted += '\'';
        quoted += *p;
    }
    quoted += "'";
    const std::string criteria = name + (like ? " LIKE " : " = ") + quoted;
    if (!Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
            m_pRecordset->Find(criteria, 0, ado::adSearchForward, ado::adBookmarkCurrent);
            return true;
        }))
        return false;
    IndexMoved();
    return !IsEmpty() && !IsEOF();
}

// ---- column values ----------------------------------------------------------

bool CSandorianQuerySet::GetFieldVar(ado::Variant& value, int table, int field) {
    if (!m_bOpen)
        return false;
    return Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        value = m_pRecordset->GetValue(FieldPosition(table, field));
        return true;
    });
}

bool CSandorianQuerySet::PeekField(int table, int field, ado::VariantView& value) {
    if (!m_bOpen)
        return false;
    return Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        value = m_pRecordset->PeekValue(FieldPosition(table, field));
        return true;
    });
}

bool CSandorianQuerySet::SetFieldVar(const ado::Variant& value, int table, int field) {
    if (!m_bOpen || !m_pUpdateable)
        return false;
    try {
        m_pUpdateable->SetValue(table, field, ado::Variant(static_cast<int32_t>(FieldPosition(table, field))), value);
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(Description(e));
        if (ado::ConnectionPtr c = GetConnection()) {
            const ado::Errors& errors = c->GetErrors();
            for (int32_t i = 0; i < errors.Count(); ++i)
                SDLogPPErrorF("Error number: %x\t%s\n", static_cast<unsigned>(errors.Item(i).number),
                              errors.Item(i).description.c_str());
        }
        ClearErrors();
        return false;
    }
    return true;
}

// The reads convert the kept value where it lies; only the rare conversions
// (a text read as a number, a number as text) go through a Variant.
long CSandorianQuerySet::GetFieldLong(int table, int field) {
    ado::VariantView v;
    if (!PeekField(table, field, v) || !v.IsInteger())
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(v.i));
}

bool CSandorianQuerySet::GetFieldULong(unsigned long* out, int table, int field) {
    ado::VariantView v;
    if (!out || !PeekField(table, field, v) || !v.IsInteger())
        return false;
    *out = static_cast<uint32_t>(v.i);
    return true;
}

bool CSandorianQuerySet::GetFieldBool(int table, int field) {
    ado::VariantView v;
    if (!PeekField(table, field, v))
        return false;
    if (v.IsEmptyOrNull())
        return GetNullBoolValue(table, field);
    if (v.vt == ado::VT_BOOL || v.IsInteger())
        return v.i != 0;
    try {
        return v.ToVariant().AsBool();
    } catch (const ado::ComError&) {
        return false;
    }
}

std::string CSandorianQuerySet::GetFieldString(int table, int field) {
    ado::VariantView v;
    if (!PeekField(table, field, v) || v.IsEmptyOrNull())
        return {};
    if (v.vt == ado::VT_BSTR || v.vt == ado::VT_ARRAY_UI1)
        return std::string(v.text);
    try {
        return v.ToVariant().AsString();
    } catch (const ado::ComError&) {
        return {};
    }
}

double CSandorianQuerySet::GetFieldFloat(int table, int field) {
    ado::VariantView v;
    if (!PeekField(table, field, v))
        return 0.0;
    if (v.vt == ado::VT_R4 || v.vt == ado::VT_R8)
        return v.d;
    if (v.IsInteger())
        return v.vt == ado::VT_UI8 ? static_cast<double>(static_cast<uint64_t>(v.i)) : static_cast<double>(v.i);
    return 0.0;
}

bool CSandorianQuerySet::IsFieldNull(int table, int field) {
    ado::VariantView v;
    return PeekField(table, field, v) && v.vt == ado::VT_NULL;
}

COleDateTime CSandorianQuerySet::GetFieldDate(int table, int field, bool toLocal) {
    ado::VariantView v;
    if (!PeekField(table, field, v))
        return DateWithStatus(0.0, COleDateTime::valid);
    if (v.IsEmptyOrNull())
        return DateWithStatus(0.0, COleDateTime::invalid);
    double date = 0.0;
    if (v.vt == ado::VT_DATE) {
        date = v.d;
    } else {
        try {
            date = v.ToVariant().AsDate();
        } catch (const ado::ComError&) {
            return DateWithStatus(0.0, COleDateTime::valid);
        }
    }
    if (!toLocal)
        return DateWithStatus(date, COleDateTime::valid);
    double local = 0.0;
    if (!UtcToLocal(date, &local))
        return DateWithStatus(0.0, COleDateTime::invalid);
    return DateWithStatus(local, COleDateTime::valid);
}

bool CSandorianQuerySet::SetFieldLong(long value, int table, int field) {
    return SetFieldVar(ado::Variant(static_cast<int32_t>(value)), table, field);
}

bool CSandorianQuerySet::SetFieldULong(const unsigned long& value, int table, int field) {
    return SetFieldVar(ado::Variant(static_cast<uint32_t>(value)), table, field);
}

bool CSandorianQuerySet::SetFieldLongOrNull(const long* value, int table, int field) {
    return SetFieldVar(value ? ado::Variant(static_cast<int32_t>(*value)) : ado::Variant::Null(), table, field);
}

bool CSandorianQuerySet::SetFieldBool(bool value, int table, int field) {
    return SetFieldVar(ado::Variant(value), table, field);
}

bool CSandorianQuerySet::SetFieldString(const std::string& text, int table, int field) {
    std::string value = text;
    if (TruncateLongStrings()) {
        const int size = GetFieldSize(table, field);
        // A size of 0 means the size is not known: nothing is cut.
        if (size > 0 && value.size() > static_cast<size_t>(size)) {
            value.resize(static_cast<size_t>(size));
            SDLogPPWarnF("DB String Length Violation. Truncating string field table %d field %d from '%s' to '%s'.",
                         table, field, text.c_str(), value.c_str());
        }
    }
    return SetFieldVar(ado::Variant(value), table, field);
}

bool CSandorianQuerySet::SetFieldGUIDString(const std::string& text, int table, int field) {
    std::string value = text;
    if (value.empty() || value.back() != '}')
        value += "}";
    if (value.front() != '{')
        value.insert(value.begin(), '{');
    return SetFieldString(value, table, field);
}

bool CSandorianQuerySet::SetFieldDate(const COleDateTime& date, int table, int field, bool fromLocal) {
    if (date.GetStatus() != COleDateTime::valid)
        return SetFieldVar(ado::Variant::Null(), table, field);
    double value = date.GetDate();
    if (fromLocal && !LocalToUtc(date.GetDate(), &value))
        return SetFieldVar(ado::Variant::Null(), table, field);
    return SetFieldVar(ado::Variant::Date(value), table, field);
}

// ---- writing ----------------------------------------------------------------

bool CSandorianQuerySet::MakeNewRecord() {
    if (!m_bOpen || !m_pUpdateable)
        return false;
    return Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        m_pUpdateable->AddNew();
        return true;
    });
}

bool CSandorianQuerySet::SaveCurrentRecordset() {
    m_bConcurrencyConflict = false;
    if (!m_bOpen || !m_pUpdateable)
        return false;
    try {
        m_pUpdateable->Update();
        return true;
    } catch (const ado::ComError& e) {
        const std::string description = Description(e);
        try {
            m_pUpdateable->CancelUpdate();
        } catch (const ado::ComError& cancel) {
            SDLOG_ERROR(Description(cancel));
        }
        // A lost update is a failure, not a success: the row was changed or
        // removed since it was read and this edit was not written.
        if (e.Error() == ado::DB_E_CONCURRENCYVIOLATION) {
            m_bConcurrencyConflict = true;
            SDLOG_ERROR("Concurrency error '" + description + "': the row was changed since it was read; not saved.");
        } else {
            SDLOG_ERROR(description);
        }
        ClearErrors();
        return false;
    }
}

bool CSandorianQuerySet::RunQueryAsDelete(std::string& error) {
    error.clear();
    if (!m_pDB)
        return false;
    if (m_bOpen && !Close())
        return false;
    m_bDeleteMode = true;
    const std::string sql = BuildBoundSQL();
    m_bDeleteMode = false;
    LogStatement(sql);
    return m_pDB->RunBoundStatement(sql, m_params, &error);
}

bool CSandorianUpdateableQuerySet::UpdateCurrentRecord() {
    return SetDataToRecordset() && SaveCurrentRecordset();
}

bool CSandorianUpdateableQuerySet::AddNewRecord() {
    return MakeNewRecord() && SetDataToRecordset() && SaveCurrentRecordset();
}

bool CSandorianUpdateableQuerySet::DeleteCurrentRecord() {
    if (!m_bOpen || !m_pUpdateable)
        return false;
    return Guarded(LogAt::Error, false, __PRETTY_FUNCTION__, [&] {
        m_pUpdateable->DeleteCurrent();
        return true;
    });
}
