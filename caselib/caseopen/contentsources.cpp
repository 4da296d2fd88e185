/*
 * Feeds the content lists with rows from the case database, one source for each kind of content.
 * The table sources keep a query set open and cache a record when it is first asked for; key
 * facts, characters and outlines are read into memory and follow change events through Consume.
 * Reset loads a source and has to run before its rows can be read. Table sources and key facts
 * find a row's record through m_rows, so sorting reorders m_rows and leaves the records in place.
 * The callback supplies the database and is told when to refresh.
 */
#include "caselib/caseopen/contentsources.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/documentsets.h"
#include "binderdb/researchsets.h"
#include "binderdb/transcriptsets.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/replicationevents.h"
#include "util/oledate.h"

#include <algorithm>
#include <strings.h>

using namespace bndSchema;

namespace {

constexpr const char* kSource = CContentSelectionListCtrl::kSource;

// The date's parts packed as they are (an invalid date's -1 parts too).
uint32_t PackDate(const COleDateTime& date)
{
    // 5 March 2021 gives 0x07E50305, and as the year stands highest, comparing two numbers
    // compares their dates. Parts of -1 give 0xFFFFFFFF, which lies above any real date.
    return uint32_t(date.GetYear()) << 16 | (uint32_t(date.GetMonth()) & 0xFF) << 8 | (uint32_t(date.GetDay()) & 0xFF);
}

// Changes ASCII letters only and asks no locale, so the sort order does not depend on the
// machine's settings. Bytes above 127 keep their value, which leaves accented capitals apart from
// their small letters.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Does not return, so callers may use the set or record right after the check that leads here.
[[noreturn]] void Throw(int type, const char* text, unsigned long line)
{
    ThrowSDExceptionFn(type, text, nullptr, kSource, line, true);
}

// The # flag, as in the Microsoft C runtime, drops the leading zero of the hour: 2:07PM instead of
// 02:07PM.
constexpr const char* kTimeFormat = "%b %d, %Y %#I:%M%p";

std::string FormatTime(const COleDateTime& time)
{
    return time.GetStatus() == COleDateTime::valid ? time.Format(kTimeFormat) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- table sources

CContentTableDataSource::CContentTableDataSource(IDataSourceCallback* callback, int32_t dataType, int table,
                                                 int titleColumn, int dateColumn, STexts texts)
    : IVectorSortableDataSource(callback),
      m_nDataType(dataType),
      m_nTable(table),
      m_nTitleColumn(titleColumn),
      m_nDateColumn(dateColumn),
      m_texts(texts)
{
}

CContentTableDataSource::~CContentTableDataSource() = default;

// Asks the callback anew each time, so closing the database turns GetCount to 0 and GetText to
// empty text even while cached records remain.
bool CContentTableDataSource::IsDatabaseOpen()
{
    CBinderDB* db = m_pCallback != nullptr ? m_pCallback->GetDatabase() : nullptr;
    return db != nullptr && db->IsConnected();
}

// Opens a new query set and drops the cached records, so references obtained from RecordAt before
// this call no longer hold. The bool argument is ignored.
int CContentTableDataSource::Reset(bool)
{
    if (m_nSortColumn != 1 && m_nSortColumn != 2) {
        SDLOG_ERROR("Invalid sort column");
        return 0;
    }
    CSortInfo sort(m_nTable, m_nSortColumn == 1 ? m_nTitleColumn : m_nDateColumn, true);
    m_pSet = MakeQuerySet(m_pCallback != nullptr ? m_pCallback->GetDatabase() : nullptr, &sort);
    if (!m_pSet->Open())
        Throw(kSDErrorDatabase, m_texts.openFailure, __LINE__);
    // Makes one empty slot for each record of the new set. A negative size is raised to 0, since
    // the cast to size_t would turn it into a huge count.
    m_records.assign(size_t(std::max(0L, m_pSet->GetSize())), std::nullopt);
    RebuildRows();
    return GetCount();
}

int CContentTableDataSource::GetCount()
{
    return m_pSet && m_pSet->IsOpen() && IsDatabaseOpen() ? int(m_pSet->GetSize()) : 0;
}

// Reads a record on first use and answers from the cache afterwards. The position counts in the
// order of the query set, not in the order of the visible rows.
const CContentTableDataSource::SRecord& CContentTableDataSource::RecordAt(int position, const char* failure)
{
    if (position < 0 || size_t(position) >= m_records.size())
        Throw(kSDErrorDatabase, failure, __LINE__);
    std::optional<SRecord>& cached = m_records[size_t(position)];
    if (!cached) {
        // GoToRecord has to come first, because the Record functions of the derived classes read
        // the row on which the set stands. If the move fails, the slot stays empty and a later
        // call tries again.
        if (!m_pSet || !m_pSet->GoToRecord(position))
            Throw(kSDErrorDatabase, failure, __LINE__);
        cached = SRecord{int32_t(m_pSet->GetCurrentRowId()), RecordTitle(), RecordDate(), RecordGuid()};
    }
    return *cached;
}

// Turns a visible row into a position: with m_rows holding {2, 0, 1}, row 0 reads position 2. The
// row is not checked here, so the callers compare it with GetCount first.
const CContentTableDataSource::SRecord& CContentTableDataSource::RowRecord(int row, const char* failure)
{
    if (m_rows.empty())
        RebuildRows();
    if (m_rows.empty())
        Throw(kSDErrorGeneral, "No data available for sorting.", __LINE__);
    return RecordAt(m_rows[size_t(row)], failure);
}

std::string CContentTableDataSource::GetText(int row, int column)
{
    // Columns count from 1. Another column, a row outside the list or a closed database gives
    // empty text instead of an exception, so a list may ask at any time.
    if (!IsDatabaseOpen() || row < 0 || row >= GetCount() || (column != 1 && column != 2))
        return std::string();
    if (column == 2)
        return FormatDate(row, column);
    return RowRecord(row, m_texts.textFailure).title;
}

int32_t CContentTableDataSource::GetItemId(int row)
{
    if (row < 0 || row >= GetCount())
        return -1;
    return RowRecord(row, m_texts.moveFailure).id;
}

CContentId CContentTableDataSource::GetContentId(int row)
{
    if (row < 0 || row >= GetCount())
        return CContentId();
    const SRecord& record = RowRecord(row, m_texts.moveFailure);
    return CContentId(record.id, record.guid);
}

uint32_t CContentTableDataSource::GetDate(int row, int column)
{
    if (column != 2 || row < 0 || row >= GetCount())
        return 0;
    return RowRecord(row, m_texts.moveFailure).date;
}

void CContentTableDataSource::SortByColumn(int column, bool ascending)
{
    if (column != 1 && column != 2) {
        SDLOG_ERROR("Invalid sort column");
        return;
    }
    if (m_rows.empty())
        RebuildRows();
    const int count = int(m_records.size());
    if (column == 1) {
        std::vector<std::string> keys(static_cast<size_t>(count));
        // Keys are indexed by position, because that is what m_rows holds. Filling them asks for
        // each record, so the first sort reads the whole table and later ones use the cache. The
        // lower-case copies make "Smith" and "smith" equal.
        for (int position = 0; position < count; ++position)
            keys[size_t(position)] = Lower(RecordAt(position, m_texts.textFailure).title);
        SortRows(keys, ascending);
    } else {
        std::vector<uint32_t> keys(static_cast<size_t>(count));
        for (int position = 0; position < count; ++position)
            keys[size_t(position)] = RecordAt(position, m_texts.moveFailure).date;
        SortRows(keys, ascending);
    }
    // Stored only after sorting, so a record that cannot be read throws and leaves the earlier
    // column and direction in force.
    m_nSortColumn = column;
    m_bAscending = ascending;
}

// ---- transcripts

CContentSelectionListCtrl::CTranscriptDataSource::CTranscriptDataSource(IDataSourceCallback* callback)
    : CContentTableDataSource(callback, 0, kTranscript, Transcript::Name, Transcript::Date,
                              {"Failed to open transcript table.", "Failed to move to transcript record.",
                               "Failed to move to transcript record."})
{
}

std::unique_ptr<CBinderQuerySet> CContentSelectionListCtrl::CTranscriptDataSource::MakeQuerySet(CBinderDB* db,
                                                                                                CSortInfo* sort)
{
    return std::make_unique<CBasicTranscriptQuerySet>(db, sort);
}

// The static_cast in these Record functions holds only because MakeQuerySet creates the very same
// class; a different set there needs different casts here. The document, research and pleading
// sources are paired in the same way.
std::string CContentSelectionListCtrl::CTranscriptDataSource::RecordTitle()
{
    return static_cast<CBasicTranscriptQuerySet&>(*m_pSet).GetTranscriptInfo().m_strName;
}

// The record holds its date already packed as a number, so it goes into the cache without
// PackDate. The same holds for documents.
uint32_t CContentSelectionListCtrl::CTranscriptDataSource::RecordDate()
{
    return static_cast<CBasicTranscriptQuerySet&>(*m_pSet).GetTranscriptInfo().m_nDate;
}

std::string CContentSelectionListCtrl::CTranscriptDataSource::RecordGuid()
{
    return static_cast<CBasicTranscriptQuerySet&>(*m_pSet).GetTranscriptInfo().m_strGUID;
}

// ---- documents

CContentSelectionListCtrl::CDocumentDataSource::CDocumentDataSource(IDataSourceCallback* callback)
    : CContentTableDataSource(callback, 12, kDocument, Document::Name, Document::Date,
                              {"Failed to open document table.", "Failed to locate document record.",
                               "Failed to move to document record."})
{
}

std::unique_ptr<CBinderQuerySet> CContentSelectionListCtrl::CDocumentDataSource::MakeQuerySet(CBinderDB* db,
                                                                                              CSortInfo* sort)
{
    return std::make_unique<CPubExhibitQuerySet>(db, sort);
}

std::string CContentSelectionListCtrl::CDocumentDataSource::RecordTitle()
{
    return static_cast<CPubExhibitQuerySet&>(*m_pSet).Exhibit().m_strName;
}

uint32_t CContentSelectionListCtrl::CDocumentDataSource::RecordDate()
{
    return static_cast<CPubExhibitQuerySet&>(*m_pSet).Exhibit().m_nDate;
}

std::string CContentSelectionListCtrl::CDocumentDataSource::RecordGuid()
{
    return static_cast<CPubExhibitQuerySet&>(*m_pSet).Exhibit().m_strGUID;
}

// ---- research

CContentSelectionListCtrl::CResearchDataSource::CResearchDataSource(IDataSourceCallback* callback)
    : CContentTableDataSource(callback, 20, kResearch, Research::Title, Research::Date,
                              {"Failed to open research table!", "Failed to move to research record.",
                               "Failed to move to research record."})
{
}

std::unique_ptr<CBinderQuerySet> CContentSelectionListCtrl::CResearchDataSource::MakeQuerySet(CBinderDB* db,
                                                                                              CSortInfo* sort)
{
    return std::make_unique<CResearchQuerySet>(db, sort);
}

// Copies the whole research record to get one field, as RecordDate and RecordGuid do again.
// RecordAt calls each of them once and keeps the results, so a record is not read again before the
// next Reset.
std::string CContentSelectionListCtrl::CResearchDataSource::RecordTitle()
{
    CResearchData data;
    static_cast<CResearchQuerySet&>(*m_pSet).GetResearchData(data);
    return data.Title;
}

uint32_t CContentSelectionListCtrl::CResearchDataSource::RecordDate()
{
    CResearchData data;
    static_cast<CResearchQuerySet&>(*m_pSet).GetResearchData(data);
    // A research item without a date sorts as date 0.
    return data.Date.GetStatus() == COleDateTime::valid ? PackDate(data.Date) : 0;
}

std::string CContentSelectionListCtrl::CResearchDataSource::RecordGuid()
{
    CResearchData data;
    static_cast<CResearchQuerySet&>(*m_pSet).GetResearchData(data);
    return data.GUID;
}

// ---- pleadings

CContentSelectionListCtrl::CPleadingDataSource::CPleadingDataSource(IDataSourceCallback* callback)
    : CContentTableDataSource(callback, 19, kPleading, Pleading::Name, Pleading::Date,
                              {"Failed to open pleading table!", "Failed to locate pleading record.",
                               "Failed to move to pleading record."})
{
}

std::unique_ptr<CBinderQuerySet> CContentSelectionListCtrl::CPleadingDataSource::MakeQuerySet(CBinderDB* db,
                                                                                              CSortInfo* sort)
{
    return std::make_unique<CPleadingQuerySet>(db, sort);
}

std::string CContentSelectionListCtrl::CPleadingDataSource::RecordTitle()
{
    CPleadingProps props;
    static_cast<CPleadingQuerySet&>(*m_pSet).GetPleadingRecord(props);
    return props.m_strName;
}

// Packs without looking at the status: a pleading with an invalid date gets 0xFFFFFFFF and sorts
// after the dated ones, whereas a research item without a date gets 0 and sorts before them.
uint32_t CContentSelectionListCtrl::CPleadingDataSource::RecordDate()
{
    CPleadingProps props;
    static_cast<CPleadingQuerySet&>(*m_pSet).GetPleadingRecord(props);
    return PackDate(props.m_date);
}

std::string CContentSelectionListCtrl::CPleadingDataSource::RecordGuid()
{
    CPleadingProps props;
    static_cast<CPleadingQuerySet&>(*m_pSet).GetPleadingRecord(props);
    return props.m_strGUID;
}

// ---------------------------------------------------------------- key facts

CContentSelectionListCtrl::CKeyFactDataSource::CKeyFactDataSource(IDataSourceCallback* callback, bool sortByTitle,
                                                                  bool ascending)
    : IVectorSortableDataSource(callback)
{
    // Only remembers the order; Reset applies it once the facts are loaded.
    m_nSortColumn = sortByTitle ? 1 : 2;
    m_bAscending = ascending;
}

CContentSelectionListCtrl::CKeyFactDataSource::~CKeyFactDataSource() = default;

int CContentSelectionListCtrl::CKeyFactDataSource::Reset(bool)
{
    if (m_nSortColumn != 1 && m_nSortColumn != 2) {
        SDLOG_ERROR("Invalid sort column");
        return 0;
    }
    bool opened = false;
    // The first call creates the set and subscribes; later ones just query again, so no event is
    // subscribed twice. The subscription is made before opened is checked and thus stands even if
    // the first attempt fails; the next event then tries again through ReQuery.
    if (m_pSet) {
        opened = m_pSet->ReQuery();
    } else {
        m_pSet = std::make_unique<CKeyFactQuerySet>(m_pCallback != nullptr ? m_pCallback->GetDatabase() : nullptr,
                                                    false);
        opened = m_pSet->SetSortOrder(bndDefines::CBinderSorts{1, true});
        // Added, changed and deleted key facts.
        for (int32_t code : {DrxEventCode::kDeleted, DrxEventCode::kAdded, DrxEventCode::kChanged})
            Subscribe(DrxEventType::kKeyFactController, code);
    }
    if (!opened)
        Throw(kSDErrorDatabase, "Failed to open the key facts table.", __LINE__);
    // Cleared only after the query succeeded, so a failed one leaves the facts already listed in
    // place.
    m_records.clear();
    for (bool more = m_pSet->MoveFirst(); more; more = m_pSet->MoveNext())
        m_records.push_back(m_pSet->Info());
    RebuildRows();
    // The set is opened in a fixed order, so the column and direction last in use have to be
    // applied again after each reload.
    SortByColumn(m_nSortColumn, m_bAscending);
    return GetCount();
}

// Checks both steps, from row to position and from position to record, so an entry of m_rows
// beyond the loaded facts throws instead of reading past the end. The reference holds until the
// next Reset.
const CKeyFactInfo& CContentSelectionListCtrl::CKeyFactDataSource::Record(int row)
{
    if (m_rows.empty())
        RebuildRows();
    if (m_rows.empty())
        Throw(kSDErrorGeneral, "No data available for sorting.", __LINE__);
    if (row < 0 || size_t(row) >= m_rows.size() || size_t(m_rows[size_t(row)]) >= m_records.size())
        Throw(kSDErrorDatabase, "Failed to move to key facts record.", __LINE__);
    return m_records[size_t(m_rows[size_t(row)])];
}

std::string CContentSelectionListCtrl::CKeyFactDataSource::GetText(int row, int column)
{
    if (row < 0 || row >= GetCount())
        return std::string();
    if (column == 1)
        return Record(row).Title;
    if (column == 2)
        return Record(row).GetDateRangeText();
    return std::string();
}

int32_t CContentSelectionListCtrl::CKeyFactDataSource::GetItemId(int row)
{
    return row < 0 || row >= GetCount() ? -1 : int32_t(Record(row).KeyFactId);
}

CContentId CContentSelectionListCtrl::CKeyFactDataSource::GetContentId(int row)
{
    return row < 0 || row >= GetCount() ? CContentId() : CContentId(int32_t(Record(row).KeyFactId), std::string());
}

// Gives the packed Date alone, while GetText shows the text of the whole date range. A fact
// without a valid date gives 0.
uint32_t CContentSelectionListCtrl::CKeyFactDataSource::GetDate(int row, int column)
{
    if (column != 2 || row < 0 || row >= GetCount())
        return 0;
    const COleDateTime& date = Record(row).Date;
    return date.GetStatus() == COleDateTime::valid ? PackDate(date) : 0;
}

void CContentSelectionListCtrl::CKeyFactDataSource::SortByColumn(int column, bool ascending)
{
    if (column != 1 && column != 2) {
        SDLOG_ERROR("Invalid sort column");
        return;
    }
    if (m_rows.size() != m_records.size())
        RebuildRows();
    auto compare = [&](int a, int b) {
        const CKeyFactInfo& x = m_records[size_t(a)];
        const CKeyFactInfo& y = m_records[size_t(b)];
        return column == 1 ? strcasecmp(x.Title.c_str(), y.Title.c_str()) : x.CompareDates(y);
    };
    // Descending order swaps the arguments. Negating the ascending result would call equal facts
    // smaller than each other, which std::stable_sort does not allow. From rows {0, 1, 2} with the
    // titles "B", "a", "b", ascending gives {1, 0, 2} and descending {0, 2, 1}; equal titles keep
    // their order both ways.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](int a, int b) { return ascending ? compare(a, b) < 0 : compare(b, a) < 0; });
    m_nSortColumn = column;
    m_bAscending = ascending;
}

// Any key fact event reloads the whole list, where characters and outlines replace a single entry.
void CContentSelectionListCtrl::CKeyFactDataSource::Consume(CDrxEvent* event)
{
    if (event == nullptr || event->GetType() != DrxEventType::kKeyFactController)
        return;
    try {
        Reset(false);
        if (m_pCallback != nullptr)
            m_pCallback->Refresh();
    } catch (CSDException* caught) {
        // The error is logged and ends here, so it does not travel on to the code that delivered
        // the event. The callback is not refreshed if Reset was what failed.
        LogSDException(TakeException(caught).release(), kSource, __LINE__, true);
    }
}

// ---------------------------------------------------------------- characters

CContentSelectionListCtrl::CCharacterDataSource::CCharacterDataSource(IDataSourceCallback* callback, int image,
                                                                      bool activeOnly, int sortColumn,
                                                                      bool ascending)
    : IVectorSortableDataSource(callback), m_nImage(image), m_bActiveOnly(activeOnly)
{
    m_nSortColumn = sortColumn;
    m_bAscending = ascending;
}

int CContentSelectionListCtrl::CCharacterDataSource::Reset(bool)
{
    if (m_nSortColumn < 1 || m_nSortColumn > 4) {
        SDLOG_ERROR("Invalid sort column");
        return 0;
    }
    CBinderDB* db = m_pCallback != nullptr ? m_pCallback->GetDatabase() : nullptr;
    // Emptied before the set is opened, so a failed opening leaves an empty list, unlike the key
    // facts, which keep their old rows.
    m_entries = CCharacterDisplayInfoVector();
    CCharacterDisplayQuerySet set(db);
    if (db == nullptr ||
        !set.Open(bndDefines::CBinderSorts{1, true}, CCharacterDisplayQuerySet::eAllCharacters,
                  CCharacterDisplayQuerySet::kAllKeyFacts, m_bActiveOnly ? eCharacterActive : -1))
        Throw(kSDErrorDatabase, "Failed to open character table.", __LINE__);
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
        CCharacterDisplayInfo info;
        set.ReadDisplayInfo(info);
        m_entries.AddCharacter(&info, false);
    }
    // Has to be set before the sort, since SortByColumn refreshes the callback only for a loaded
    // source. Before the first Reset a sort call just stores the order.
    m_bLoaded = true;
    SortByColumn(m_nSortColumn, m_bAscending);
    // Reset may run many times but subscribes once, after the first successful load.
    if (!m_bListening) {
        for (int32_t code : {DrxEventCode::kDeleted, DrxEventCode::kAdded, DrxEventCode::kChanged})
            (void)Subscribe(kEventType, code);  // always true
        m_bListening = true;
    }
    return GetCount();
}

// Updates the one character the event names: a deleted one is removed, otherwise its record is
// read again and put into the list. Ids of 0 or less are turned away, as the cast to unsigned
// would make -1 a huge id.
void CContentSelectionListCtrl::CCharacterDataSource::Consume(CDrxEvent* event)
{
    auto* character = dynamic_cast<CCharacterCtlrEvent*>(event);
    if (character == nullptr || m_pCallback == nullptr || character->m_nCharacterId <= 0)
        return;
    const uint32_t id = uint32_t(character->m_nCharacterId);
    const int32_t code = event->GetCode();
    if (code == DrxEventCode::kDeleted) {
        if (m_entries.Remove(id))
            m_pCallback->Refresh();
        return;
    }
    const bool listed = m_entries.FindIndex(id) != CCharacterDisplayInfoVector::kNotFound;
    // An addition of a character already listed has nothing to add.
    if ((code != DrxEventCode::kAdded && code != DrxEventCode::kChanged) || (code == DrxEventCode::kAdded && listed))
        return;
    CBinderDB* db = m_pCallback->GetDatabase();
    if (db == nullptr)
        return;
    CCharacterQuerySet set(db);
    // The character may be gone from the database by the time the event is handled; the list then
    // stays as it is.
    if (!set.OpenForCharacter(id) || set.IsEmpty() || !set.MoveFirst())
        return;
    const CCharacterDisplayInfo entry(set.Info());
    uint32_t index = CCharacterDisplayInfoVector::kNotFound;
    bool placed = false;
    // A changed character that is not listed can still enter through the second branch, for
    // example one just made active in a list limited to active characters.
    if (listed)
        placed = m_entries.UpdateCharacter(&entry, true, &index);
    else if (!m_bActiveOnly || set.Info().Active == eCharacterActive)
        placed = m_entries.AddCharacter(&entry, true, &index);
    if (!placed || index == CCharacterDisplayInfoVector::kNotFound)
        return;
    // The index counts in the updated entries, so the refresh comes before the selection. Clearing
    // in between leaves the new or changed character as the only selected row.
    m_pCallback->Refresh();
    m_pCallback->ClearSelection();
    m_pCallback->SelectRow(int(index));
}

std::string CContentSelectionListCtrl::CCharacterDataSource::GetText(int row, int column)
{
    // A negative row becomes a very large index in the cast, so the null check covers rows before
    // and after the list alike, as long as At answers null outside its range.
    const CCharacterDisplayInfo* entry = m_entries.At(size_t(row));
    if (entry == nullptr)
        return std::string();
    switch (column) {
    // Column 1 shows the picture from GetImage and therefore has no text.
    case 1: return std::string();
    case 2: return entry->Title;
    case 3: return entry->Organization;
    case 4: return entry->Role;
    default: SDLOG_ERROR("Error acquiring character text"); return std::string();
    }
}

int32_t CContentSelectionListCtrl::CCharacterDataSource::GetItemId(int row)
{
    const CCharacterDisplayInfo* entry = m_entries.At(size_t(row));
    return entry != nullptr ? int32_t(entry->CharacterId) : -1;
}

CContentId CContentSelectionListCtrl::CCharacterDataSource::GetContentId(int row)
{
    const CCharacterDisplayInfo* entry = m_entries.At(size_t(row));
    return entry != nullptr ? CContentId(int32_t(entry->CharacterId), std::string()) : CContentId();
}

int CContentSelectionListCtrl::CCharacterDataSource::GetImage(int row)
{
    const CCharacterDisplayInfo* entry = m_entries.At(size_t(row));
    // Only entries of type 1 get the image number passed to the constructor; other entries and
    // rows outside the list answer -1.
    return entry != nullptr && entry->Type == 1 ? m_nImage : -1;
}

bool CContentSelectionListCtrl::CCharacterDataSource::DefineColumns()
{
    if (m_pCallback == nullptr) {
        SDLOG_ERROR("Unable to define character columns");
        return false;
    }
    m_pCallback->SetColumnTitle("", 1);
    m_pCallback->SetColumnTitleFromResource(24499, 2);
    m_pCallback->SetColumnTitleFromResource(3596, 3);
    m_pCallback->SetColumnTitleFromResource(3595, 4);
    return true;
}

bool CContentSelectionListCtrl::CCharacterDataSource::SetColumnWidths()
{
    if (m_pCallback == nullptr) {
        SDLOG_ERROR("Unable to define character column widths");
        return false;
    }
    // The array counts from 0 and the columns from 1, hence the index column - 1. The shares add
    // up to 95 percent, so a twentieth of the width stays free.
    const int percents[] = {5, 40, 25, 25};
    for (int column = 1; column <= 4; ++column)
        m_pCallback->SetColumnWidthPercent(column, percents[column - 1]);
    return true;
}

void CContentSelectionListCtrl::CCharacterDataSource::SortByColumn(int column, bool ascending)
{
    if (column < 1 || column > 4) {
        SDLOG_ERROR("Invalid sort column");
        return;
    }
    // Maps the columns to the sort keys of the vector, which count from 0: column 1 to key 0, 2 to
    // 1, 3 to 2 and 4 to 3.
    const int key = column == 1 ? 0 : column == 3 ? 2 : column == 4 ? 3 : 1;
    m_entries.Sort(key, ascending);
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (m_bLoaded && m_pCallback != nullptr)
        m_pCallback->Refresh();
}

// ---------------------------------------------------------------- outlines

CContentSelectionListCtrl::COutlineDataSource::COutlineDataSource(IDataSourceCallback* callback)
    : IVectorSortableDataSource(callback)
{
}

int CContentSelectionListCtrl::COutlineDataSource::Reset(bool)
{
    if (m_nSortColumn < 1 || m_nSortColumn > 3) {
        SDLOG_ERROR("Invalid sort column");
        return 0;
    }
    CBinderDB* db = m_pCallback != nullptr ? m_pCallback->GetDatabase() : nullptr;
    m_entries = COutlineDisplayInfoVector();
    COutlineDisplayQuerySet set(db);
    // An id of 0 asks for all outlines; Consume passes the id of a single one.
    if (db == nullptr || !set.Open(bndDefines::CBinderSorts{1, true}, 0))
        Throw(kSDErrorDatabase, "Failed to open outline table.", __LINE__);
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
        COutlineDisplayInfo info;
        set.ReadDisplayInfo(info);
        m_entries.AddOutlineDisplayData(&info, false);
    }
    // Sorts the entries directly, since SortByColumn would also refresh the callback. Columns 1, 2
    // and 3 become keys 0, 1 and 2.
    m_entries.Sort(m_nSortColumn == 2 ? 1 : m_nSortColumn == 3 ? 2 : 0, m_bAscending);
    if (!m_bListening) {
        for (int32_t code : {DrxEventCode::kDeleted, DrxEventCode::kAdded, DrxEventCode::kChanged})
            Subscribe(kEventType, code);
        m_bListening = true;
    }
    return GetCount();
}

void CContentSelectionListCtrl::COutlineDataSource::Consume(CDrxEvent* event)
{
    // The event class is not limited to outlines, so m_nValue has to match this source's data type
    // before m_nId may be read as an outline id.
    auto* outline = dynamic_cast<CBndCtrlEvent*>(event);
    if (outline == nullptr || outline->m_nValue != kDataType || m_pCallback == nullptr)
        return;
    const uint32_t id = uint32_t(outline->m_nId);
    if (event->GetCode() == DrxEventCode::kDeleted) {
        if (m_entries.Remove(id))
            m_pCallback->Refresh();
        return;
    }
    CBinderDB* db = m_pCallback->GetDatabase();
    // An id of 0 would open all outlines, and the first of them would be taken for the changed
    // one.
    if (db == nullptr || id == 0)
        return;
    COutlineDisplayQuerySet set(db);
    if (!set.Open(bndDefines::CBinderSorts{1, true}, id) || !set.MoveFirst())
        return;
    COutlineDisplayInfo info;
    set.ReadDisplayInfo(info);
    uint32_t index = COutlineDisplayInfoVector::kNotFound;
    // Whether the outline is listed decides between adding and updating, not the event code. An
    // addition reported twice therefore updates the entry instead of listing it again, and a
    // change to an unlisted outline adds it.
    const bool placed = m_entries.FindIndex(id) == COutlineDisplayInfoVector::kNotFound
                            ? m_entries.AddOutlineDisplayData(&info, true, &index)
                            : m_entries.UpdateOutlineDisplayData(&info, true, &index);
    if (!placed || index == COutlineDisplayInfoVector::kNotFound)
        return;
    m_pCallback->Refresh();
    m_pCallback->ClearSelection();
    m_pCallback->SelectRow(int(index));
}

std::string CContentSelectionListCtrl::COutlineDataSource::GetText(int row, int column)
{
    const COutlineDisplayInfo* entry = m_entries.At(size_t(row));
    if (entry == nullptr)
        return std::string();
    switch (column) {
    case 1: return entry->Title;
    case 2: return FormatTime(entry->Created);
    case 3: return FormatTime(entry->Modified);
    default: return std::string();
    }
}

int32_t CContentSelectionListCtrl::COutlineDataSource::GetItemId(int row)
{
    const COutlineDisplayInfo* entry = m_entries.At(size_t(row));
    return entry != nullptr ? int32_t(entry->OutlineId) : -1;
}

// Outlines carry their GUID in the content id, whereas key facts and characters leave the text
// part empty and are known by number alone.
CContentId CContentSelectionListCtrl::COutlineDataSource::GetContentId(int row)
{
    const COutlineDisplayInfo* entry = m_entries.At(size_t(row));
    return entry != nullptr ? CContentId(int32_t(entry->OutlineId), entry->GUID) : CContentId();
}

bool CContentSelectionListCtrl::COutlineDataSource::DefineColumns()
{
    if (m_pCallback == nullptr) {
        SDLOG_ERROR("Unable to define outline columns");
        return false;
    }
    m_pCallback->SetColumnTitleFromResource(6788, 1);
    m_pCallback->SetColumnTitleFromResource(6786, 2);
    m_pCallback->SetColumnTitleFromResource(6787, 3);
    return true;
}

bool CContentSelectionListCtrl::COutlineDataSource::SetColumnWidths()
{
    if (m_pCallback == nullptr) {
        SDLOG_ERROR("Unable to define outline column widths");
        return false;
    }
    // The shares add up to 90 percent, so a tenth of the width stays free.
    m_pCallback->SetColumnWidthPercent(1, 40);
    m_pCallback->SetColumnWidthPercent(2, 25);
    m_pCallback->SetColumnWidthPercent(3, 25);
    return true;
}

// Only column 2, the creation time, gives a number, and its time of day is dropped: two outlines
// made on one day have the same value.
uint32_t CContentSelectionListCtrl::COutlineDataSource::GetDate(int row, int column)
{
    const COutlineDisplayInfo* entry = m_entries.At(size_t(row));
    if (entry == nullptr || column != 2 || entry->Created.GetStatus() != COleDateTime::valid)
        return 0;
    return PackDate(entry->Created);
}

void CContentSelectionListCtrl::COutlineDataSource::SortByColumn(int column, bool ascending)
{
    if (column < 1 || column > 3) {
        SDLOG_ERROR("Invalid sort column");
        return;
    }
    // Uses the same mapping from column to key as Reset, and both must change together if a column
    // is added. The order stored below is what the next Reset sorts by.
    m_entries.Sort(column == 2 ? 1 : column == 3 ? 2 : 0, ascending);
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (m_pCallback != nullptr)
        m_pCallback->Refresh();
}
