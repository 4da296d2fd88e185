#include "util/db/parvexdb.h"

#include "foundation/msstrftime.h"

#include <ctime>

namespace {

const char* const kTableNames[CParvexDB::kTableCount] = {"ArchiveSD", "TranscriptSD", "AttachmentSD"};
const char* const kTableAliases[CParvexDB::kTableCount] = {"Ar", "Tx", "Ax"};

// Slots without a column are "" (the schema leaves gaps, e.g. 10-14).
const CParvexDB::FieldNameRow kFieldNames[CParvexDB::kTableCount] = {
    {"ArchiveItemID", "ShortName", "ArchivePath", "Version", "GUID"},
    {"ArchiveItemID",     "TranscriptItemID", "dwIcon",
     "szTurninSheet",     "szErrataSheet",    "szCoverSheet",
     "bSealed",           "bSigned",          "bDraft",
     "bEncrypted",        "",                 "",
     "",                  "",                 "",
     "szJobNumber",       "dwTranscriptPages", "szTitle",
     "dwDate",            "szCaseName",       "szFileName",
     "szFirstName",       "szLastName",       "szVolume",
     "dwSignedDate",      "szSignedBy",       "",
     "dwType",            "szPassword",       "szPlaintiff",
     "szDefendant",       "szReporter",       "szHdrFtrProfile",
     "dwCRC",             "dwFirstPage",      "dwLinesPerPage",
     "dwPlusNonLineNumPages", "bExists",      "bOnRemovable",
     "GUID",              "dwReceviedDate",   "bUnread",
     "szDate",            "szSignedDate",     "szReceivedDate",
     "szMessageFile",     "dwSentDate",       "szSentDate",
     "szFrom",            "bAttachment",      "szThemeName",
     "szThemeGUID",       "szThemeVersion"},
    {"ArchiveItemID", "TranscriptItemID", "AttachmentItemID", "ShortName", "AttachmentUID"},
};

// Unset trailing slots of an aggregate row are null pointers; they read as "".
const char* Slot(const char* name) {
    return name ? name : "";
}

// Transcript columns.
enum {
    kTxArchiveId = 0,
    kTxTranscriptId = 1,
    kTxIcon = 2,
    kTxSigned = 7,
    kTxDraft = 8,
    kTxTitle = 17,
    kTxDate = 18,
    kTxFileName = 20,
    kTxType = 27,
    kTxPassword = 28,
    kTxCRC = 33,
    kTxGUID = 39,
};

// Archive columns.
enum { kArId = 0, kArShortName = 1, kArPath = 2, kArVersion = 3, kArGUID = 4 };

}  // namespace

// ---- CParvexDB ----------------------------------------------------------------

bool CParvexDB::Open(const char* databasePath) {
    return OpenWithParams(databasePath, nullptr);
}

std::string CParvexDB::GetTableAlias(int table) {
    return table >= 0 && table < kTableCount ? kTableAliases[table] : "";
}

std::string CParvexDB::GetTableName(int table) {
    return table >= 0 && table < kTableCount ? kTableNames[table] : "";
}

std::string CParvexDB::GetFieldName(int table, int field) {
    if (table < 0 || table >= kTableCount || field < 0 || field >= kFieldSlots)
        return "";
    return Slot(kFieldNames[table][field]);
}

const char* const* CParvexDB::GetTableNameList() const {
    return kTableNames;
}

const CParvexDB::FieldNameRow* CParvexDB::GetFieldNameTable() const {
    return kFieldNames;
}

// ---- records ----------------------------------------------------------------

std::string CImportTranscriptData::GetDateText() const {
    if (m_nDate <= 0)
        return "";
    const CDate date(m_nDate);
    double ole = 0.0;
    if (!ado::OleDateFromParts(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0, &ole))
        return "";
    struct tm t {};
    t.tm_year = date.GetYear() - 1900;
    t.tm_mon = date.GetMonth() - 1;
    t.tm_mday = date.GetDay();
    return QVFC::MsStrftime("%b %d, %Y", t);
}

// ---- CParvexQuerySet ------------------------------------------------------------

bool CParvexQuerySet::Loaded(bool moved) {
    m_nCurrentRecord = GetCurrentIndex();
    if (moved)
        LoadCurrentRecord();
    return moved;
}

bool CParvexQuerySet::MoveFirst() {
    return Loaded(CSandorianQuerySet::MoveFirst());
}

bool CParvexQuerySet::MoveLast() {
    return Loaded(CSandorianQuerySet::MoveLast());
}

bool CParvexQuerySet::MoveNext() {
    return Loaded(CSandorianQuerySet::MoveNext());
}

bool CParvexQuerySet::MovePrevious() {
    return Loaded(CSandorianQuerySet::MovePrevious());
}

bool CParvexQuerySet::Move(long count) {
    return Loaded(CSandorianQuerySet::Move(count));
}

bool CParvexQuerySet::FindNum(int table, int field, unsigned long value) {
    return Loaded(CSandorianQuerySet::FindNum(table, field, value));
}

bool CParvexQuerySet::FindString(int table, int field, const char* text, bool like) {
    return Loaded(CSandorianQuerySet::FindString(table, field, text, like));
}

bool CParvexQuerySet::GoToRecord(int index) {
    if (index != 0 && index == m_nCurrentRecord && IsOpen())
        return true;
    const bool moved = CSandorianQuerySet::GoToRecord(index);
    m_nCurrentRecord = GetCurrentIndex();
    return moved;
}

bool CParvexQuerySet::EnsureOpen() {
    if (m_pDB && !m_pDB->IsConnected())
        return false;
    return Open(false);
}

// ---- CArchiveQS -----------------------------------------------------------------

void CArchiveQS::AddColumns() {
    for (int field = kArId; field <= kArGUID; ++field)
        AddField(CParvexDB::kArchive, field);
}

CArchiveQS::CArchiveQS(CSandorianDB* db, const CSortInfo* sort) : CParvexQuerySet(db) {
    AddColumns();
    CSortInfo byName(CParvexDB::kArchive, kArShortName, true);
    CSortInfo chosen = sort ? *sort : byName;
    AddModifier(&chosen);
}

CArchiveQS::CArchiveQS(CSandorianDB* db, int32_t archiveId) : CParvexQuerySet(db) {
    AddColumns();
    CDataRestriction byId(CParvexDB::kArchive, kArId, static_cast<long>(archiveId));
    AddModifier(&byId);
}

bool CArchiveQS::LoadCurrentRecord() {
    m_nArchiveID = static_cast<int32_t>(GetFieldLong(CParvexDB::kArchive, kArId));
    m_nVersion = static_cast<int32_t>(GetFieldLong(CParvexDB::kArchive, kArVersion));
    m_strShortName = GetFieldString(CParvexDB::kArchive, kArShortName);
    m_strArchivePath = GetFieldString(CParvexDB::kArchive, kArPath);
    m_strGUID = GetFieldString(CParvexDB::kArchive, kArGUID);
    return true;
}

// ---- CTranscriptQS --------------------------------------------------------------

void CTranscriptQS::AddColumns() {
    static const int kColumns[] = {kTxArchiveId, kTxTranscriptId, kTxIcon, kTxSigned, kTxDraft, kTxTitle,
                                   kTxDate,      kTxType,         kTxPassword, kTxCRC, kTxGUID,  kTxFileName};
    for (int field : kColumns)
        AddField(CParvexDB::kTranscript, field);
}

CTranscriptQS::CTranscriptQS(CSandorianDB* db, int32_t archiveId, const CSortInfo* sort)
    : CParvexQuerySet(db), CImportTranscriptData(archiveId) {
    AddColumns();
    CDataRestriction byArchive(CParvexDB::kTranscript, kTxArchiveId, static_cast<long>(archiveId));
    AddModifier(&byArchive);
    CSortInfo byTitle(CParvexDB::kTranscript, kTxTitle, true);
    CSortInfo chosen = sort ? *sort : byTitle;
    AddModifier(&chosen);
}

CTranscriptQS::CTranscriptQS(CSandorianDB* db, int32_t archiveId, int32_t transcriptId)
    : CParvexQuerySet(db), CImportTranscriptData(archiveId) {
    AddColumns();
    CDataRestriction byArchive(CParvexDB::kTranscript, kTxArchiveId, static_cast<long>(archiveId));
    AddModifier(&byArchive);
    CDataRestriction byId(CParvexDB::kTranscript, kTxTranscriptId, static_cast<long>(transcriptId));
    AddModifier(&byId);
}

bool CTranscriptQS::LoadCurrentRecord() {
    const int t = CParvexDB::kTranscript;
    m_nTranscriptID = static_cast<int32_t>(GetFieldLong(t, kTxTranscriptId));
    m_nIcon = static_cast<int32_t>(GetFieldLong(t, kTxIcon));
    m_nType = static_cast<int32_t>(GetFieldLong(t, kTxType));
    m_nCRC = static_cast<int32_t>(GetFieldLong(t, kTxCRC));
    m_nDate = static_cast<int32_t>(GetFieldLong(t, kTxDate));
    m_strTitle = GetFieldString(t, kTxTitle);
    m_strPassword = GetFieldString(t, kTxPassword);
    m_strGUID = GetFieldString(t, kTxGUID);
    m_strFileName = GetFieldString(t, kTxFileName);
    m_bSigned = GetFieldBool(t, kTxSigned);
    m_bDraft = GetFieldBool(t, kTxDraft);
    return true;
}
