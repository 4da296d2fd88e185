#include "binderdb/transcriptsets.h"

#include "binderdb/binderschema.h"
#include "platform/ado/dialect.h"
#include "util/oledate.h"

#include <algorithm>
#include <cctype>

using namespace bndSchema;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

void AddTranscriptId(CSandorianQuerySet& set, uint32_t id) {
    CDataRestriction r(kTranscript, Transcript::TranscriptId, static_cast<long>(id));
    set.AddModifier(&r);
}

void AddRealtime(CSandorianQuerySet& set, bool realtime) {
    CDataRestriction r(kTranscript, Transcript::IsRealtime, realtime);
    set.AddModifier(&r);
}

void AddIdNotZero(CSandorianQuerySet& set) {
    CDataRestriction r(kTranscript, Transcript::TranscriptId, 0L, kOpNotEquals);
    set.AddModifier(&r);
}

}  // namespace

// ---- records ----------------------------------------------------------------

void CTranscriptInfo::SetFlags(bool realtime, bool draft, bool isSigned, bool hasVideo) {
    m_bRealtime = realtime;
    m_bDraft = draft;
    m_bSigned = isSigned;
    m_bHasVideo = hasVideo;
}

void CTranscriptInfo::GetFlags(bool& realtime, bool& draft, bool& isSigned, bool& hasVideo) const {
    realtime = m_bRealtime;
    draft = m_bDraft;
    isSigned = m_bSigned;
    hasVideo = m_bHasVideo;
}

std::string CTranscriptInfo::GetFileName() const { return m_strGUID + (m_bRealtime ? ".rtx" : ".ptx"); }

// ---- the transcript sets ------------------------------------------------------

CBasicTranscriptQuerySet::CBasicTranscriptQuerySet(CBinderDB* db, CSortInfo* sort, bool, bool, bool summariesOnly)
    : CBinderQuerySet(db, 1), m_bSummariesOnly(summariesOnly) {
    for (int c = 0; c < Transcript::ColumnCount; ++c)
        AddField(kTranscript, c);
    if (!db || !db->IncludesRealtime())
        AddRealtime(*this, false);
    SetSortOrder(kTranscript, Transcript::TranscriptId, sort);
}

bool CBasicTranscriptQuerySet::AppendWhere(std::string& sql, bool andMode) {
    const bool any = CBinderQuerySet::AppendWhere(sql, andMode);
    if (!m_bSummariesOnly)
        return any;
    // A fixed subquery: no value of the data in it.
    const ado::Dialect& d = GetDialect();
    sql += std::string(any || andMode ? "AND " : "WHERE ") + d.QuoteIdentifier(GetTableQualifier(kTranscript)) + "." +
           d.QuoteIdentifier(GetFieldName(kTranscript, Transcript::TranscriptId)) + " IN ( SELECT DISTINCT " +
           d.QuoteIdentifier(GetFieldName(kTranscriptSummary, TranscriptSummary::TranscriptId)) + " FROM " +
           d.QuoteIdentifier(GetTableName(kTranscriptSummary)) + " ) ";
    return true;
}

bool CBasicTranscriptQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::TranscriptId));
    m_info.m_bRealtime = GetFieldBool(kTranscript, Transcript::IsRealtime);
    m_info.m_bDraft = GetFieldBool(kTranscript, Transcript::IsDraft);
    m_info.m_bSigned = GetFieldBool(kTranscript, Transcript::IsSigned);
    m_info.m_bHasVideo = GetFieldBool(kTranscript, Transcript::HasVideo);
    const COleDateTime date = GetFieldDate(kTranscript, Transcript::Date, false);
    if (!IsFieldNull(kTranscript, Transcript::Date) && date.GetStatus() == COleDateTime::valid) {
        m_info.m_nDate = static_cast<uint32_t>(date.GetYear()) << 16 | static_cast<uint32_t>(date.GetMonth()) << 8 |
                         static_cast<uint32_t>(date.GetDay());
        m_info.m_nTime = date.GetHour() * 256 + date.GetMinute();
    } else {
        m_info.m_nDate = bndTranscript::kNoDate;
        m_info.m_nTime = bndTranscript::kNoTime;
    }
    m_info.m_nDocumentType = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::DocumentType));
    std::string* texts[] = {&m_info.m_strName,         &m_info.m_strComment,   &m_info.m_strDeponent,
                            &m_info.m_strDepoAttorney, &m_info.m_strDepoParty, &m_info.m_strVolume,
                            &m_info.m_strDefendant,    &m_info.m_strPlaintiff, &m_info.m_strCaseNumber};
    for (int i = 0; i < 9; ++i)
        *texts[i] = GetFieldString(kTranscript, Transcript::Name + i);
    m_info.m_strGUID = GetFieldString(kTranscript, Transcript::GUID);
    return true;
}

bool CBasicTranscriptQuerySet::SetDataToRecordset() {
    bool ok = SetFieldBool(m_info.m_bRealtime, kTranscript, Transcript::IsRealtime) &&
              SetFieldBool(m_info.m_bDraft, kTranscript, Transcript::IsDraft) &&
              SetFieldBool(m_info.m_bSigned, kTranscript, Transcript::IsSigned) &&
              SetFieldBool(m_info.m_bHasVideo, kTranscript, Transcript::HasVideo);
    const uint32_t time = static_cast<uint32_t>(m_info.m_nTime);
    const int32_t hour = time < 24u * 256u ? static_cast<int32_t>(time >> 8) : 0;
    const int32_t minute = (time & 0xFFu) < 60u ? static_cast<int32_t>(time & 0xFFu) : 0;
    COleDateTime date(static_cast<int32_t>(m_info.m_nDate >> 16), static_cast<int32_t>((m_info.m_nDate >> 8) & 0xFFu),
                      static_cast<int32_t>(m_info.m_nDate & 0xFFu), hour, minute, 0);
    if (m_info.m_nDate == bndTranscript::kNoDate)
        date.SetStatus(COleDateTime::invalid);
    ok = ok && SetFieldDate(date, kTranscript, Transcript::Date, false);  // invalid: NULL
    ok = ok && SetFieldLong(static_cast<long>(m_info.m_nDocumentType), kTranscript, Transcript::DocumentType);
    const std::string* texts[] = {&m_info.m_strName,         &m_info.m_strComment,   &m_info.m_strDeponent,
                                  &m_info.m_strDepoAttorney, &m_info.m_strDepoParty, &m_info.m_strVolume,
                                  &m_info.m_strDefendant,    &m_info.m_strPlaintiff, &m_info.m_strCaseNumber};
    for (int i = 0; i < 9 && ok; ++i)
        ok = SetFieldString(*texts[i], kTranscript, Transcript::Name + i);
    return ok && SetFieldString(Lower(m_info.m_strGUID), kTranscript, Transcript::GUID);
}

void CBasicTranscriptQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_info.Clear();
}

CTranscriptLookupByIdQuerySet::CTranscriptLookupByIdQuerySet(CBinderDB* db, uint32_t transcriptId, CSortInfo* sort)
    : CBasicTranscriptQuerySet(db, sort) {
    AddTranscriptId(*this, transcriptId);
    ClearSortOrders();
}

CTranscriptLookupByGUIDQuerySet::CTranscriptLookupByGUIDQuerySet(CBinderDB* db, const std::string& guid,
                                                                 CSortInfo* sort)
    : CBasicTranscriptQuerySet(db, sort) {
    CDataRestriction r(kTranscript, Transcript::GUID, guid.substr(0, 36), false);
    AddModifier(&r);
}

CRealtimeTranscriptQuerySet::CRealtimeTranscriptQuerySet(CBinderDB* db, CSortInfo* sort)
    : CBasicTranscriptQuerySet(db, sort) {
    AddRealtime(*this, true);
}

CTranscriptGUIDLookupQuerySet::CTranscriptGUIDLookupQuerySet(CBinderDB* db, ColumnsOnly) : CBinderQuerySet(db, 1) {
    AddField(kTranscript, Transcript::TranscriptId);
    AddField(kTranscript, Transcript::GUID);
}

CTranscriptGUIDLookupQuerySet::CTranscriptGUIDLookupQuerySet(CBinderDB* db, uint32_t transcriptId)
    : CTranscriptGUIDLookupQuerySet(db, ColumnsOnly{}) {
    AddIdNotZero(*this);
    AddTranscriptId(*this, transcriptId);
}

bool CTranscriptGUIDLookupQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::TranscriptId));
    m_strGUID = GetFieldString(kTranscript, Transcript::GUID);
    return true;
}

CTranscriptGuidNoRealTime::CTranscriptGuidNoRealTime(CBinderDB* db, uint32_t transcriptId)
    : CTranscriptGUIDLookupQuerySet(db, ColumnsOnly{}) {
    AddTranscriptId(*this, transcriptId);
    AddRealtime(*this, false);
}

CTranscriptGuidNoRealTime::CTranscriptGuidNoRealTime(CBinderDB* db, CSortInfo* sort)
    : CTranscriptGUIDLookupQuerySet(db, ColumnsOnly{}) {
    AddIdNotZero(*this);
    AddRealtime(*this, false);
    SetSortOrder(kTranscript, Transcript::TranscriptId, sort);
}

CTranscriptPropsQuerySet::CTranscriptPropsQuerySet(CBinderDB* db, uint32_t transcriptId) : CBinderQuerySet(db, 1) {
    for (int c : {Transcript::TranscriptId, Transcript::IsRealtime, Transcript::IsDraft, Transcript::IsSigned,
                  Transcript::HasVideo})
        AddField(kTranscript, c);
    AddTranscriptId(*this, transcriptId);
}

bool CTranscriptPropsQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::TranscriptId));
    m_props.m_bRealtime = GetFieldBool(kTranscript, Transcript::IsRealtime);
    m_props.m_bDraft = GetFieldBool(kTranscript, Transcript::IsDraft);
    m_props.m_bSigned = GetFieldBool(kTranscript, Transcript::IsSigned);
    m_props.m_bHasVideo = GetFieldBool(kTranscript, Transcript::HasVideo);
    return true;
}

CTranscriptDataQS::CTranscriptDataQS(CBinderDB* db, uint32_t transcriptId) : CBinderQuerySet(db, 1) {
    for (int c : {Transcript::TranscriptId, Transcript::DocumentType, Transcript::Name, Transcript::GUID})
        AddField(kTranscript, c);
    AddTranscriptId(*this, transcriptId);
}

bool CTranscriptDataQS::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::TranscriptId));
    m_data.m_nTranscriptId = m_nCurrentRowId;
    m_data.m_nDocumentType = static_cast<uint32_t>(GetFieldLong(kTranscript, Transcript::DocumentType));
    m_data.m_strName = GetFieldString(kTranscript, Transcript::Name);
    m_data.m_strGUID = GetFieldString(kTranscript, Transcript::GUID);
    return true;
}

// ---- summaries ------------------------------------------------------------------

CTranscriptSummaryQuerySet::CTranscriptSummaryQuerySet(CBinderDB* db, uint32_t summaryId) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < TranscriptSummary::ColumnCount; ++c)
        AddField(kTranscriptSummary, c);
    CDataRestriction r(kTranscriptSummary, TranscriptSummary::SummaryId, static_cast<long>(summaryId));
    AddModifier(&r);
    CSortInfo byStart(kTranscriptSummary, TranscriptSummary::StartLocation, true);
    SetSortOrder(kTranscriptSummary, TranscriptSummary::StartLocation, &byStart);
}

bool CTranscriptSummaryQuerySet::LoadCurrentRecord() {
    auto num = [&](int c) { return static_cast<uint32_t>(GetFieldLong(kTranscriptSummary, c)); };
    m_data.SummaryId = num(TranscriptSummary::SummaryId);
    m_nCurrentRowId = m_data.SummaryId;
    m_data.TranscriptId = num(TranscriptSummary::TranscriptId);
    m_data.Subject = TrimRight(GetFieldString(kTranscriptSummary, TranscriptSummary::Subject));
    m_data.SummaryText = TrimRight(GetFieldString(kTranscriptSummary, TranscriptSummary::SummaryText));
    m_data.StartLocation = num(TranscriptSummary::StartLocation);
    m_data.EndLocation = num(TranscriptSummary::EndLocation);
    m_data.DisplayLocationStart = num(TranscriptSummary::DisplayLocationStart);
    m_data.DisplayLocationEnd = num(TranscriptSummary::DisplayLocationEnd);
    m_data.UserId = num(TranscriptSummary::UserId);
    return true;
}

bool CTranscriptSummaryQuerySet::SetDataToRecordset() {
    auto num = [&](uint32_t v, int c) { return SetFieldLong(static_cast<long>(v), kTranscriptSummary, c); };
    return num(m_data.TranscriptId, TranscriptSummary::TranscriptId) &&
           SetFieldString(m_data.Subject, kTranscriptSummary, TranscriptSummary::Subject) &&
           SetFieldString(m_data.SummaryText, kTranscriptSummary, TranscriptSummary::SummaryText) &&
           num(m_data.StartLocation, TranscriptSummary::StartLocation) &&
           num(m_data.EndLocation, TranscriptSummary::EndLocation) &&
           num(m_data.DisplayLocationStart, TranscriptSummary::DisplayLocationStart) &&
           num(m_data.DisplayLocationEnd, TranscriptSummary::DisplayLocationEnd) &&
           num(m_data.UserId, TranscriptSummary::UserId);
}

void CTranscriptSummaryQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_data = CTranscriptSummaryData();
}

bool GetTranscriptInfoById(CBinderDB* db, uint32_t transcriptId, CTranscriptInfo& info) {
    CTranscriptLookupByIdQuerySet set(db, transcriptId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    info = set.GetTranscriptInfo();
    return true;
}
