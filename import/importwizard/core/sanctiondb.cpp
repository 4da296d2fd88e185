/*
 * Maps table and field numbers to the names in a Sanction database and turns the current row of a
 * query into a plain record. Each query set's constructor selects its columns and sort order;
 * after that EnsureOpen runs the query and the move and find calls go through Loaded, which has
 * LoadCurrentRecord copy the row into the inherited record fields. The field numbers tie the parts
 * together: the name rows, the constructors and the loaders all index by the same enums.
 */
#include "import/importwizard/core/sanctiondb.h"

#include "util/db/dbconnparams.h"

#include <cmath>
#include <memory>

namespace {

// Both arrays are indexed by kInfo, kMain and kMpegs (0, 1, 2), as are the rows of
// kSanctionFields, so a change of order has to be made in all of them.
const char* const kSanctionTables[CSanctionDB::kTableCount] = {"Info", "Main", "MPEGS"};
const char* const kSanctionAliases[CSanctionDB::kTableCount] = {"Inf", "Mn", "Mp"};

// Slots a table does not use are "". Main's NoDisplay, Native, Encrypted
// and Redact are named but never selected.
const CSanctionDB::FieldNameRow kSanctionFields[CSanctionDB::kTableCount] = {
    {"Index", "MediaGroup", "SourceCase", "FirstName", "LastName", "Date", "StartPage", "EndPage", "LinesPerPage",
     "Complete", ""},
    {"Index", "Timecode", "TimeStamp", "Temp", "PageNum", "LineNum", "NoDisplay", "Text", "Native", "Encrypted",
     "Redact"},
    {"Index", "MediaGroup", "ID", "FullPath", "Duration", "Offset", "", "", "", "", ""},
};

int32_t SanctionLong(CSandorianQuerySet& set, int table, int field) {
    return static_cast<int32_t>(set.GetFieldLong(table, field));
}

}  // namespace

// ---- CSanctionDB ----------------------------------------------------------------

bool CSanctionDB::Open(const char* path) {
    // A SQLite file keeps its texts as UTF-8 (the export writes them so);
    // the connection hands them out in the system's Windows-1252 form. A
    // Jet file ignores the entry.
    if (!m_params)
        m_params = std::make_unique<IJetDBConnParams>();
    // Must be set before OpenWithParams, which gets no parameters of its own here. Parameters that
    // already exist are kept and only this entry is written.
    m_params->SetParam("Text Encoding", "UTF-8");
    return OpenWithParams(path, nullptr) && IsConnected();
}

std::string CSanctionDB::GetTableAlias(int table) {
    return table >= 0 && table < kTableCount ? kSanctionAliases[table] : "";
}

std::string CSanctionDB::GetTableName(int table) {
    return table >= 0 && table < kTableCount ? kSanctionTables[table] : "";
}

std::string CSanctionDB::GetFieldName(int table, int field) {
    // The limits and the name table come from virtual methods, so a derived class that replaces
    // them is checked against its own counts.
    if (table < 0 || table >= GetTableCount() || field < 0 || field >= GetFieldCount())
        return "";
    const char* name = GetFieldNames()[table][field];
    // A row with fewer than eleven initialisers would leave null pointers at its end, and a
    // std::string cannot be built from null.
    return name ? name : "";
}

std::string CSanctionDB::GetProvider() {
    return m_params ? m_params->GetProvider() : "Microsoft.Jet.OLEDB.3.5";
}

const char* const* CSanctionDB::GetTableNames() const {
    return kSanctionTables;
}

const CSanctionDB::FieldNameRow* CSanctionDB::GetFieldNames() const {
    return kSanctionFields;
}

// ---- records ----------------------------------------------------------------

COleDateTime CSanctionMetaData::GetDate() const {
    // Only whole days are kept. For -1.25 (06:00 on 1899-12-29) trunc gives -1, the same day,
    // where floor would give -2, the day before.
    double value = 0.0;
    COleDateTime result;
    if (Date.empty() || !OleDateFromText(value, Date.c_str()) || !std::isfinite(value)) {
        result = COleDateTime(0.0);
        // The status is set after the assignment, which would otherwise overwrite it with that of
        // the new value.
        result.SetStatus(COleDateTime::invalid);
        return result;
    }
    // The date part only: an OLE date's day is its integer part toward zero
    // (the fraction is the time also before 1899-12-30).
    result = COleDateTime(std::trunc(value));
    return result;
}

// ---- CSanctionQuerySet ------------------------------------------------------------

bool CSanctionQuerySet::Loaded(bool moved) {
    // The base move has already run when this is entered, since its result is the argument. A
    // failed move touches neither the remembered index nor the record.
    if (!moved)
        return false;
    m_nRemembered = GetCurrentIndex();
    return LoadCurrentRecord();
}

bool CSanctionQuerySet::MoveFirst() {
    return Loaded(CSandorianQuerySet::MoveFirst());
}

bool CSanctionQuerySet::MoveLast() {
    return Loaded(CSandorianQuerySet::MoveLast());
}

bool CSanctionQuerySet::MoveNext() {
    return Loaded(CSandorianQuerySet::MoveNext());
}

bool CSanctionQuerySet::MovePrevious() {
    return Loaded(CSandorianQuerySet::MovePrevious());
}

bool CSanctionQuerySet::Move(long count) {
    return Loaded(CSandorianQuerySet::Move(count));
}

bool CSanctionQuerySet::FindNum(int table, int field, unsigned long value) {
    return Loaded(CSandorianQuerySet::FindNum(table, field, value));
}

bool CSanctionQuerySet::FindString(int table, int field, const char* text, bool like) {
    return Loaded(CSandorianQuerySet::FindString(table, field, text, like));
}

bool CSanctionQuerySet::GoToRecord(int index) {
    // Index 0 is left out because m_nRemembered starts at 0: before the first load it would match
    // although no record has been read.
    if (index != 0 && IsOpen() && index == m_nRemembered)
        return true;
    return CSandorianQuerySet::GoToRecord(index);
}

bool CSanctionQuerySet::EnsureOpen() {
    if (!m_pDB || !m_pDB->IsConnected())
        return false;
    return Open(false);
}

void CSanctionQuerySet::ApplySort(int table, const CSortInfo* sort) {
    ClearSortOrders();
    // Field 0 is the Index column in all three tables, so one default serves each query set.
    CSortInfo byIndex(table, 0, true);
    CSortInfo chosen = sort ? *sort : byIndex;
    AddModifier(&chosen);
}

// ---- the three query sets ---------------------------------------------------

CMetaDataQS::CMetaDataQS(CSandorianDB* db, const CSortInfo* sort) : CSanctionQuerySet(db) {
    // The enum has no gaps, so the loop selects columns 0 to 9; the empty slot 10 of the Info row
    // stays out.
    for (int field = kInfIndex; field <= kInfComplete; ++field)
        AddField(CSanctionDB::kInfo, field);
    ApplySort(CSanctionDB::kInfo, sort);
}

bool CMetaDataQS::LoadCurrentRecord() {
    // Reads exactly the columns the constructor selected; a column added to one must be added to
    // the other.
    constexpr int t = CSanctionDB::kInfo;
    Index = SanctionLong(*this, t, kInfIndex);
    MediaGroup = GetFieldString(t, kInfMediaGroup);
    SourceCase = GetFieldString(t, kInfSourceCase);
    FirstName = GetFieldString(t, kInfFirstName);
    LastName = GetFieldString(t, kInfLastName);
    Date = GetFieldString(t, kInfDate);
    StartPage = SanctionLong(*this, t, kInfStartPage);
    EndPage = SanctionLong(*this, t, kInfEndPage);
    LinesPerPage = SanctionLong(*this, t, kInfLinesPerPage);
    Complete = GetFieldBool(t, kInfComplete);
    return true;
}

CTranscriptDataQS::CTranscriptDataQS(CSandorianDB* db, const CSortInfo* sort) : CSanctionQuerySet(db) {
    // Listed one by one because NoDisplay (6) lies between LineNum (5) and Text (7), and a range
    // would select it too.
    for (int field : {kMnIndex, kMnTimecode, kMnTimeStamp, kMnTemp, kMnPageNum, kMnLineNum, kMnText})
        AddField(CSanctionDB::kMain, field);
    ApplySort(CSanctionDB::kMain, sort);
}

bool CTranscriptDataQS::LoadCurrentRecord() {
    constexpr int t = CSanctionDB::kMain;
    Index = SanctionLong(*this, t, kMnIndex);
    Timecode = GetFieldFloat(t, kMnTimecode);
    TimeStamp = GetFieldString(t, kMnTimeStamp);
    Temp = GetFieldString(t, kMnTemp);
    PageNum = SanctionLong(*this, t, kMnPageNum);
    LineNum = SanctionLong(*this, t, kMnLineNum);
    Text = GetFieldString(t, kMnText);
    return true;
}

CMpegDataQS::CMpegDataQS(CSandorianDB* db, const CSortInfo* sort) : CSanctionQuerySet(db) {
    for (int field = kMpIndex; field <= kMpOffset; ++field)
        AddField(CSanctionDB::kMpegs, field);
    ApplySort(CSanctionDB::kMpegs, sort);
}

bool CMpegDataQS::LoadCurrentRecord() {
    constexpr int t = CSanctionDB::kMpegs;
    Index = SanctionLong(*this, t, kMpIndex);
    MediaGroup = GetFieldString(t, kMpMediaGroup);
    ID = GetFieldString(t, kMpID);
    FullPath = GetFieldString(t, kMpFullPath);
    Duration = GetFieldFloat(t, kMpDuration);
    Offset = GetFieldFloat(t, kMpOffset);
    return true;
}
