#include "binderdb/documentsets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <strings.h>

using namespace bndSchema;

namespace {

std::string DocLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void DocEquals(CSandorianQuerySet& set, int table, int column, long value) {
    CDataRestriction r(table, column, value);
    set.AddModifier(&r);
}

void DocNotZero(CSandorianQuerySet& set, int table, int column) {
    CDataRestriction r(table, column, 0L, kOpNotEquals);
    set.AddModifier(&r);
}

void DocTruth(CSandorianQuerySet& set, int table, int column, bool value) {
    CDataRestriction r(table, column, value);
    set.AddModifier(&r);
}

void DocColumnEquals(CSandorianQuerySet& set, int table, int column, int table2, int column2) {
    CDataRestriction r(table, column, table2, column2, kOpColumnEquals);
    set.AddModifier(&r);
}

}  // namespace

// ---- documents ----------------------------------------------------------------

CDocumentQuerySet::CDocumentQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < Document::ColumnCount; ++c)
        AddField(kDocument, c);
    SetSortOrder(kDocument, Document::DocumentId, sort);
}

bool CDocumentQuerySet::LoadCurrentRecord() {
    try {
        m_data.m_nId = static_cast<uint32_t>(GetFieldLong(kDocument, Document::DocumentId));
        m_nCurrentRowId = m_data.m_nId;
        std::string* texts[] = {&m_data.m_strGUID,      &m_data.m_strName,       &m_data.m_strType,
                                &m_data.m_strAuthor,    &m_data.m_strRecipient,  &m_data.m_strBeginBates,
                                &m_data.m_strEndBates};
        for (int i = 0; i < 7; ++i)
            *texts[i] = GetFieldString(kDocument, Document::GUID + i);
        m_data.m_date = GetFieldDate(kDocument, Document::Date, false);
        m_data.m_nFlags = static_cast<int32_t>(GetFieldLong(kDocument, Document::Flags));
        m_data.m_nNumImages = static_cast<int32_t>(GetFieldLong(kDocument, Document::NumImages));
        m_data.m_bHasOCR = GetFieldBool(kDocument, Document::HasOCR);
        m_data.m_bIsImage = GetFieldBool(kDocument, Document::IsImage);
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CDocumentQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

bool CDocumentQuerySet::SetDataToRecordset() {
    try {
        const std::string* texts[] = {&m_data.m_strGUID,   &m_data.m_strName,      &m_data.m_strType,
                                      &m_data.m_strAuthor, &m_data.m_strRecipient, &m_data.m_strBeginBates,
                                      &m_data.m_strEndBates};
        bool ok = true;
        for (int i = 0; i < 7 && ok; ++i)
            ok = SetFieldString(*texts[i], kDocument, Document::GUID + i);
        return ok && SetFieldDate(m_data.m_date, kDocument, Document::Date, false) &&
               SetFieldLong(m_data.m_nFlags, kDocument, Document::Flags) &&
               SetFieldLong(m_data.m_nNumImages, kDocument, Document::NumImages) &&
               SetFieldBool(m_data.m_bHasOCR, kDocument, Document::HasOCR) &&
               SetFieldBool(m_data.m_bIsImage, kDocument, Document::IsImage);
    } catch (const std::exception&) {
        SDLOG_ERROR("CDocumentQuerySet::SetDataToRecordset - failed to set appropriate information.");
        return false;
    }
}

void CDocumentQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_data = CDocumentData();
}

CDocumentByIdQuerySet::CDocumentByIdQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort)
    : CDocumentQuerySet(db, sort) {
    DocEquals(*this, kDocument, Document::DocumentId, static_cast<long>(documentId));
}

CDocumentIsImageQuerySet::CDocumentIsImageQuerySet(CBinderDB* db, uint32_t documentId) : CBinderQuerySet(db, 1) {
    AddField(kDocument, Document::IsImage);
    AddField(kDocument, Document::HasOCR);
    AddField(kDocument, Document::GUID);
    DocEquals(*this, kDocument, Document::DocumentId, static_cast<long>(documentId));
}

bool CDocumentIsImageQuerySet::LoadCurrentRecord() {
    m_bIsImage = GetFieldBool(kDocument, Document::IsImage);
    m_bHasOCR = GetFieldBool(kDocument, Document::HasOCR);
    m_strGUID = GetFieldString(kDocument, Document::GUID);
    return true;
}

CPubExhibitQuerySet::CPubExhibitQuerySet(CBinderDB* db, CSortInfo* sort, bool) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < Document::ColumnCount; ++c)
        AddField(kDocument, c);
    DocNotZero(*this, kDocument, Document::DocumentId);
    SetSortOrder(kDocument, Document::DocumentId, sort);
}

bool CPubExhibitQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kDocument, Document::DocumentId));
    std::string* texts[] = {&m_exhibit.m_strName,      &m_exhibit.m_strType,       &m_exhibit.m_strAuthor,
                            &m_exhibit.m_strRecipient, &m_exhibit.m_strBeginBates, &m_exhibit.m_strEndBates};
    for (int i = 0; i < 6; ++i)
        *texts[i] = GetFieldString(kDocument, Document::Name + i);
    const COleDateTime date = GetFieldDate(kDocument, Document::Date, false);
    m_exhibit.m_bHasDate = !IsFieldNull(kDocument, Document::Date) && date.GetStatus() == COleDateTime::valid;
    m_exhibit.m_nDate = m_exhibit.m_bHasDate ? static_cast<uint32_t>(date.GetYear()) << 16 |
                                                   static_cast<uint32_t>(date.GetMonth()) << 8 |
                                                   static_cast<uint32_t>(date.GetDay())
                                             : 0;
    m_exhibit.m_strGUID = GetFieldString(kDocument, Document::GUID);
    m_exhibit.m_nFlags = static_cast<int32_t>(GetFieldLong(kDocument, Document::Flags));
    m_exhibit.m_nNumImages = static_cast<int32_t>(GetFieldLong(kDocument, Document::NumImages));
    m_exhibit.m_bHasOCR = GetFieldBool(kDocument, Document::HasOCR);
    m_exhibit.m_bIsImage = GetFieldBool(kDocument, Document::IsImage);
    return true;
}

bool CPubExhibitQuerySet::SetDataToRecordset() {
    const std::string* texts[] = {&m_exhibit.m_strName,      &m_exhibit.m_strType,
                                  &m_exhibit.m_strAuthor,    &m_exhibit.m_strRecipient,
                                  &m_exhibit.m_strBeginBates, &m_exhibit.m_strEndBates};
    bool ok = true;
    for (int i = 0; i < 6 && ok; ++i)
        ok = SetFieldString(*texts[i], kDocument, Document::Name + i);
    COleDateTime date = CDocumentData::InvalidDate();
    if (m_exhibit.m_bHasDate)
        date = COleDateTime(static_cast<int32_t>(m_exhibit.m_nDate >> 16),
                            static_cast<int32_t>((m_exhibit.m_nDate >> 8) & 0xFFu),
                            static_cast<int32_t>(m_exhibit.m_nDate & 0xFFu), 0, 0, 0);
    return ok && SetFieldDate(date, kDocument, Document::Date, false) &&
           SetFieldString(DocLower(m_exhibit.m_strGUID), kDocument, Document::GUID) &&
           SetFieldLong(m_exhibit.m_nFlags, kDocument, Document::Flags) &&
           SetFieldLong(m_exhibit.m_nNumImages, kDocument, Document::NumImages) &&
           SetFieldBool(m_exhibit.m_bHasOCR, kDocument, Document::HasOCR) &&
           SetFieldBool(m_exhibit.m_bIsImage, kDocument, Document::IsImage);
}

void CPubExhibitQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_exhibit = CPubExhibitSuper();
    m_exhibit.m_nNumImages = 0;
    m_exhibit.m_bIsImage = false;
}

CBasicPubExhibitByIdQuerySet::CBasicPubExhibitByIdQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort)
    : CPubExhibitQuerySet(db, sort) {
    DocEquals(*this, kDocument, Document::DocumentId, static_cast<long>(documentId));
}

CPubExhibitGuidQuerySet::CPubExhibitGuidQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    AddField(kDocument, Document::DocumentId);
    AddField(kDocument, Document::GUID);
    SetSortOrder(kDocument, Document::DocumentId, sort);
}

bool CPubExhibitGuidQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kDocument, Document::DocumentId));
    m_strGUID = GetFieldString(kDocument, Document::GUID);
    return true;
}

CPubExhibitOcrGuidQuerySet::CPubExhibitOcrGuidQuerySet(CBinderDB* db, CSortInfo* sort)
    : CPubExhibitGuidQuerySet(db, sort) {
    DocTruth(*this, kDocument, Document::HasOCR, true);
    DocTruth(*this, kDocument, Document::IsImage, true);
}

CPubExhibitVTGuidQuerySet::CPubExhibitVTGuidQuerySet(CBinderDB* db, CSortInfo* sort)
    : CPubExhibitGuidQuerySet(db, sort) {
    DocTruth(*this, kDocument, Document::IsImage, false);
}

bool GetDocumentDataById(CBinderDB* db, uint32_t documentId, CDocumentData& data) {
    CDocumentByIdQuerySet set(db, documentId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    return set.GetDocumentData(data);
}

bool RefreshMarkedExhibit(CBinderDB* db, uint32_t documentId) {
    if (!db)
        return false;
    CBasicPubExhibitByIdQuerySet exhibit(db, documentId);
    if (!exhibit.Open())
        return false;
    if (!exhibit.MoveFirst())
        return true;
    CPubExhibitMarkedEntryQuerySet marked(db, documentId);
    if (!marked.Open())
        return false;
    for (bool ok = marked.MoveFirst(); ok; ok = marked.MoveNext()) {
    }
    exhibit.UpdateCurrentRecord();  // only its events matter
    return true;
}

// ---- structure entries ----------------------------------------------------------

CBasicEntryQuerySet::CBasicEntryQuerySet(CBinderDB* db, bool writeId, ColumnsOnly)
    : CBinderQuerySet(db, 1), m_bWriteId(writeId) {
    for (int c = 0; c < Structure::ColumnCount; ++c)
        AddField(kStructure, c);
}

CBasicEntryQuerySet::CBasicEntryQuerySet(CBinderDB* db, CSortInfo* sort, bool writeId)
    : CBasicEntryQuerySet(db, writeId, ColumnsOnly{}) {
    DocNotZero(*this, kStructure, Structure::StructureId);
    SetSortOrder(kStructure, Structure::StructureId, sort);
}

CBasicEntryQuerySet::CBasicEntryQuerySet(uint32_t transcriptId, CBinderDB* db, CSortInfo* sort, bool writeId)
    : CBasicEntryQuerySet(db, writeId, ColumnsOnly{}) {
    DocNotZero(*this, kStructure, Structure::DocumentId);
    if (transcriptId != 0)
        DocEquals(*this, kStructure, Structure::TranscriptId, static_cast<long>(transcriptId));
    SetSortOrder(kStructure, Structure::StructureId, sort);
}

bool CBasicEntryQuerySet::LoadCurrentRecord() {
    auto num = [&](int c) { return static_cast<int32_t>(GetFieldLong(kStructure, c)); };
    m_nCurrentRowId = static_cast<uint32_t>(num(Structure::StructureId));
    m_entry.m_nType = num(Structure::Type);
    m_entry.m_nParentId = num(Structure::ParentId);  // NULL reads as 0
    m_entry.m_nTopPos = num(Structure::TopPos);
    m_entry.m_nBottomPos = num(Structure::BottomPos);
    m_entry.m_nTranscriptId = num(Structure::TranscriptId);
    m_entry.m_nDocumentId = num(Structure::DocumentId);
    m_entry.m_nAction = num(Structure::Action);
    m_entry.m_strTitle = GetFieldString(kStructure, Structure::Title);
    m_entry.m_strMetaData = GetFieldString(kStructure, Structure::MetaData);
    m_entry.m_nDisplayPosition = num(Structure::DisplayPosition);
    m_nLoadedType = m_entry.m_nType;
    m_nLoadedDocument = m_entry.m_nDocumentId;
    m_nLoadedAction = m_entry.m_nAction;
    return true;
}

bool CBasicEntryQuerySet::SetDataToRecordset() {
    const long parent = m_entry.m_nParentId;
    const long document = m_entry.m_nDocumentId;
    bool ok = !m_bWriteId || SetFieldLong(static_cast<long>(m_nCurrentRowId), kStructure, Structure::StructureId);
    return ok && SetFieldLong(m_entry.m_nType, kStructure, Structure::Type) &&
           SetFieldLongOrNull(parent ? &parent : nullptr, kStructure, Structure::ParentId) &&
           SetFieldLong(m_entry.m_nTopPos, kStructure, Structure::TopPos) &&
           SetFieldLong(m_entry.m_nBottomPos, kStructure, Structure::BottomPos) &&
           SetFieldLong(m_entry.m_nTranscriptId, kStructure, Structure::TranscriptId) &&
           SetFieldLongOrNull(document ? &document : nullptr, kStructure, Structure::DocumentId) &&
           SetFieldLong(m_entry.m_nAction, kStructure, Structure::Action) &&
           SetFieldString(m_entry.m_strTitle, kStructure, Structure::Title) &&
           SetFieldString(m_entry.m_strMetaData, kStructure, Structure::MetaData) &&
           SetFieldLong(m_entry.m_nDisplayPosition, kStructure, Structure::DisplayPosition);
}

void CBasicEntryQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_entry = CEntryDataSuper();
    m_nLoadedType = m_nLoadedDocument = m_nLoadedAction = 0;
}

void CBasicEntryQuerySet::EndUpdate(bool adding) {
    const bool markedNow = IsMarkedLink(m_entry.m_nType, m_entry.m_nAction, m_entry.m_nDocumentId);
    if (adding) {
        if (markedNow)
            RefreshMarkedExhibit(m_pBinderDB, static_cast<uint32_t>(m_entry.m_nDocumentId));
        return;
    }
    const bool markedThen = IsMarkedLink(m_nLoadedType, m_nLoadedAction, m_nLoadedDocument);
    if (!markedNow && !markedThen)
        return;
    if (m_entry.m_nType == m_nLoadedType && m_entry.m_nAction == m_nLoadedAction &&
        m_entry.m_nDocumentId == m_nLoadedDocument)
        return;
    RefreshMarkedExhibit(m_pBinderDB, static_cast<uint32_t>(m_nLoadedDocument));
    RefreshMarkedExhibit(m_pBinderDB, static_cast<uint32_t>(m_entry.m_nDocumentId));
}

void CBasicEntryQuerySet::EndDelete() { RefreshMarkedExhibit(m_pBinderDB, static_cast<uint32_t>(m_nLoadedDocument)); }

CBasicEntryByTranscriptIdQuerySet::CBasicEntryByTranscriptIdQuerySet(CBinderDB* db, uint32_t transcriptId,
                                                                     CSortInfo* sort)
    : CBasicEntryQuerySet(db, sort) {
    DocEquals(*this, kStructure, Structure::TranscriptId, static_cast<long>(transcriptId));
}

CBasicEntryByTranscriptIdAndTypeQuerySet::CBasicEntryByTranscriptIdAndTypeQuerySet(CBinderDB* db,
                                                                                   uint32_t transcriptId,
                                                                                   int32_t type, CSortInfo* sort)
    : CBasicEntryByTranscriptIdQuerySet(db, transcriptId, sort) {
    DocEquals(*this, kStructure, Structure::Type, type);
}

CExhibitLinkEntryByTranscriptIdQuerySet::CExhibitLinkEntryByTranscriptIdQuerySet(CBinderDB* db,
                                                                                 uint32_t transcriptId,
                                                                                 CSortInfo* sort)
    : CBasicEntryByTranscriptIdAndTypeQuerySet(db, transcriptId, CEntryTypes::eExhibitLink, sort) {
    AddField(kDocument, Document::DocumentId);
    DocColumnEquals(*this, kDocument, Document::DocumentId, kStructure, Structure::DocumentId);
}

CEntryQuerySet::CEntryQuerySet(CBinderDB* db, CSortInfo* sort) : CBasicEntryQuerySet(db, sort) {
    AddField(kTranscript, Transcript::Name);
    AddField(kTranscript, Transcript::GUID);
    AddField(kDocument, Document::GUID);
    AddField(kDocument, Document::NumImages);
    DocColumnEquals(*this, kTranscript, Transcript::TranscriptId, kStructure, Structure::TranscriptId);
    DocColumnEquals(*this, kDocument, Document::DocumentId, kStructure, Structure::DocumentId);
}

bool CEntryQuerySet::LoadCurrentRecord() {
    CBasicEntryQuerySet::LoadCurrentRecord();
    m_strTranscriptName = GetFieldString(kTranscript, Transcript::Name);
    m_strTranscriptGUID = GetFieldString(kTranscript, Transcript::GUID);
    m_strDocumentGUID = GetFieldString(kDocument, Document::GUID);
    return true;
}

void CEntryQuerySet::ClearData() {
    CBasicEntryQuerySet::ClearData();
    m_strTranscriptName.clear();
    m_strTranscriptGUID.clear();
    m_strDocumentGUID.clear();
}

CPubExhibitLinkEntryQuerySet::CPubExhibitLinkEntryQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort)
    : CEntryQuerySet(db, sort) {
    DocEquals(*this, kStructure, Structure::Type, CEntryTypes::eExhibitLink);
    DocEquals(*this, kStructure, Structure::DocumentId, static_cast<long>(documentId));
}

CPubExhibitMarkedEntryQuerySet::CPubExhibitMarkedEntryQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort)
    : CPubExhibitLinkEntryQuerySet(db, documentId, sort) {
    DocEquals(*this, kStructure, Structure::Action, CEntryTypes::eActionMarked);
}

void CopyEntryData(CBasicEntryQuerySet& set, CEntryData& out) {
    static_cast<CEntryDataSuper&>(out) = set.Entry();
    out.m_nId = set.GetCurrentRowId();
}

// ---- the report writers' exhibit --------------------------------------------------

bool CDocumentDataHandler::LoadExhibit(uint32_t documentId) {
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return false;
    CBasicPubExhibitByIdQuerySet set(db, documentId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    const CPubExhibitSuper& e = set.Exhibit();
    m_strGUID = e.m_strGUID;
    m_strType = e.m_strType;
    m_strAuthor = e.m_strAuthor;
    m_strName = e.m_strName;
    m_strRecipient = e.m_strRecipient;
    m_nPages = e.m_nNumImages;
    m_bIsImage = e.m_bIsImage;
    const std::string& begin = e.m_strBeginBates;
    const std::string& end = e.m_strEndBates;
    if (begin.empty() && end.empty())
        m_strBates.clear();
    else if (!begin.empty() && !end.empty() && strcasecmp(begin.c_str(), end.c_str()) != 0)
        m_strBates = begin + " - " + end;
    else
        m_strBates = begin.empty() ? end : begin;
    m_strDate.clear();
    if (e.m_bHasDate) {
        char text[64];
        std::snprintf(text, sizeof text, "%lu / %lu / %lu", static_cast<unsigned long>((e.m_nDate >> 8) & 0xFFu),
                      static_cast<unsigned long>(e.m_nDate & 0xFFu), static_cast<unsigned long>(e.m_nDate >> 16));
        m_strDate = text;
    }
    return true;
}
