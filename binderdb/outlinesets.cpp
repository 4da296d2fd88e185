/*
 * Moves outline rows between the case database and plain structs. COutlineQuerySet carries a full
 * record both ways through m_data: loading fills it from the current row, and SetDataToRecordset
 * writes it back. For lists, COutlineDisplayQuerySet builds its own narrower SELECT, and
 * ReadDisplayInfo turns the current row into a COutlineDisplayInfo once Open has succeeded.
 * COutlineDisplayInfoVector holds such items in memory and orders them itself, independently of
 * the query's ORDER BY.
 */
#include "binderdb/outlinesets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "platform/ado/dialect.h"

#include <algorithm>
#include <strings.h>

using namespace bndSchema;

COutlineQuerySet::COutlineQuerySet(CBinderDB* db, uint32_t outlineId, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    // Takes in every column index of the outline table, so the field reads and writes below find
    // their columns in the query.
    for (int c = 0; c < Outline::ColumnCount; ++c)
        AddField(kOutline, c);
    if (outlineId != 0) {
        CDataRestriction r(kOutline, Outline::OutlineId, static_cast<long>(outlineId));
        AddModifier(&r);
    }
    SetSortOrder(kOutline, Outline::OutlineId, sort);
}

bool COutlineQuerySet::LoadCurrentRecord() {
    m_data.OutlineId = static_cast<uint32_t>(GetFieldLong(kOutline, Outline::OutlineId));
    // The base class's current row id is kept equal to the loaded outline's id.
    m_nCurrentRowId = m_data.OutlineId;
    m_data.LastName = GetFieldString(kOutline, Outline::LastName);
    m_data.FirstName = GetFieldString(kOutline, Outline::FirstName);
    m_data.DeponentType = static_cast<int32_t>(GetFieldLong(kOutline, Outline::DeponentType));
    m_data.Title = GetFieldString(kOutline, Outline::Title);
    m_data.OutlineType = static_cast<int32_t>(GetFieldLong(kOutline, Outline::OutlineType));
    m_data.Comment = GetFieldString(kOutline, Outline::Comment);
    m_data.Created = GetFieldDate(kOutline, Outline::Created, true);
    m_data.Modified = GetFieldDate(kOutline, Outline::Modified, true);
    m_data.Author = static_cast<int32_t>(GetFieldLong(kOutline, Outline::Author));
    m_data.GUID = GetFieldString(kOutline, Outline::GUID);
    return true;
}

// The chain stops at the first field that fails, and fields before it have already been set by
// then. OutlineId is left out, as the row's key is not edited. The true passed with both dates
// mirrors the one in LoadCurrentRecord; changing just one side would shift the times on each load
// and save.
bool COutlineQuerySet::SetDataToRecordset() {
    return SetFieldString(m_data.LastName, kOutline, Outline::LastName) &&
           SetFieldString(m_data.FirstName, kOutline, Outline::FirstName) &&
           SetFieldLong(m_data.DeponentType, kOutline, Outline::DeponentType) &&
           SetFieldString(m_data.Title, kOutline, Outline::Title) &&
           SetFieldLong(m_data.OutlineType, kOutline, Outline::OutlineType) &&
           SetFieldString(m_data.Comment, kOutline, Outline::Comment) &&
           SetFieldDate(m_data.Created, kOutline, Outline::Created, true) &&
           SetFieldDate(m_data.Modified, kOutline, Outline::Modified, true) &&
           SetFieldLong(m_data.Author, kOutline, Outline::Author) &&
           SetFieldString(m_data.GUID, kOutline, Outline::GUID);
}

bool COutlineQuerySet::AddNewRecord() {
    if (!CBinderQuerySet::AddNewRecord())
        return false;
    // The id is read only after the base call has succeeded. The other fields of m_data stay as
    // the caller left them.
    m_data.OutlineId = m_nCurrentRowId;
    return true;
}

bool COutlineDisplayQuerySet::Open(const bndDefines::CBinderSorts& sort, uint32_t outlineId) {
    const ado::Dialect& d = m_pDB->GetDialect();
    const std::string direction = m_pDB->GetDialect().SortDirection(sort.m_bAscending);
    // A sort kind other than 1 and 5 leaves this empty, and the rows come in whatever order the
    // server gives. For kind 5 the direction applies to the type alone; titles within a type stay
    // ascending.
    std::string order;
    if (sort.m_nSortKind == 1)
        order = "ORDER BY " + d.QuoteIdentifier("Title") + direction;
    else if (sort.m_nSortKind == 5)
        order = "ORDER BY " + d.QuoteIdentifier("OutlineType") + direction + ", " + d.QuoteIdentifier("Title");
    std::string sql = "SELECT ";
    // "SELECT " is 7 characters long, so the size test is false for the first column only and each
    // later one gets a comma before it.
    for (const char* c : {"OutlineId", "DeponentType", "Title", "OutlineType", "Created", "Modified"})
        sql += std::string(sql.size() > 7 ? ", " : "") + d.QuoteIdentifier(c);
    sql += " FROM " + d.QuoteIdentifier("Outline") + " ";
    std::vector<ado::Variant> params;
    if (outlineId != 0) {
        sql += "WHERE " + d.QuoteIdentifier("OutlineId") + " = " + d.Placeholder(1) + " ";
        params.emplace_back(static_cast<int32_t>(outlineId));
    }
    sql += order;
    // Stored before the query runs, so GetLastSQL also gives the text of a failed open.
    m_strSQL = sql;
    std::string error;
    if (!CSimpleQuerySet::Open(sql, params, &error)) {
        SDLOG_ERROR(error + "\tOutlineQuerySets");
        return false;
    }
    return true;
}

// GUID is not among the selected columns and stays as it was in info. A NULL title also leaves the
// old text, so pass a fresh info for each row.
void COutlineDisplayQuerySet::ReadDisplayInfo(COutlineDisplayInfo& info) const {
    info.OutlineId = GetFieldULong("OutlineId");
    info.DeponentType = GetFieldLong("DeponentType");
    info.OutlineType = GetFieldLong("OutlineType");
    GetFieldString("Title", info.Title);
    GetFieldDate("Created", info.Created, true);
    GetFieldDate("Modified", info.Modified, true);
}

namespace {

// An invalid date first; else year to second.
int CompareOutlineTimes(const COleDateTime& a, const COleDateTime& b) {
    const bool va = a.GetStatus() == COleDateTime::valid, vb = b.GetStatus() == COleDateTime::valid;
    if (va != vb)
        return va ? 1 : -1;
    if (!va)
        return 0;
    // Comparing whole parts instead of the underlying fractional day makes times within the same
    // second equal, which lets the title decide. 10:05:30 against 10:05:31 on one day differs only
    // at the last part and gives -1.
    const int32_t fa[] = {a.GetYear(), a.GetMonth(), a.GetDay(), a.GetHour(), a.GetMinute(), a.GetSecond()};
    const int32_t fb[] = {b.GetYear(), b.GetMonth(), b.GetDay(), b.GetHour(), b.GetMinute(), b.GetSecond()};
    for (int i = 0; i < 6; ++i)
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    return 0;
}

}  // namespace

void COutlineDisplayInfoVector::Sort(int column, bool ascending) {
    // The column and direction are recorded even when the list is empty and there is nothing to
    // sort.
    m_nColumn = column;
    m_bAscending = ascending;
    if (m_items.empty())
        return;
    std::stable_sort(m_items.begin(), m_items.end(), [&](const COutlineDisplayInfo& a, const COutlineDisplayInfo& b) {
        int c = 0;
        if (column == 1)
            c = CompareOutlineTimes(a.Created, b.Created);
        else if (column == 2)
            c = CompareOutlineTimes(a.Modified, b.Modified);
        // The title comparison ignores case and is reversed along with the times when descending.
        // Full ties answer false in both directions, as std::stable_sort requires, and keep their
        // present order.
        if (c == 0)
            c = strcasecmp(a.Title.c_str(), b.Title.c_str());
        return ascending ? c < 0 : c > 0;
    });
}

bool COutlineDisplayInfoVector::AddOutlineDisplayData(const COutlineDisplayInfo* info, bool resort, uint32_t* index) {
    if (!info) {
        SDLOG_ERROR("Trying to add invalid COutlineDisplayInfo.");
        return false;
    }
    return AddItem(*info, resort, index);
}

bool COutlineDisplayInfoVector::UpdateOutlineDisplayData(const COutlineDisplayInfo* info, bool resort, uint32_t* index) {
    if (!info) {
        SDLOG_ERROR("Trying to update invalid COutlineDisplayInfo.");
        return false;
    }
    return UpdateItem(*info, resort, index);
}
