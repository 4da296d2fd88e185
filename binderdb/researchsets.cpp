#include "binderdb/researchsets.h"

#include "binderdb/binderschema.h"

using namespace bndSchema;

namespace {

void ResEquals(CSandorianQuerySet& set, int table, int column, long value) {
    CDataRestriction r(table, column, value);
    set.AddModifier(&r);
}

void ResTruth(CSandorianQuerySet& set, int table, int column, bool value) {
    CDataRestriction r(table, column, value);
    set.AddModifier(&r);
}

}  // namespace

// ---- pleadings ------------------------------------------------------------------

CPleadingQuerySet::CPleadingQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    for (int c : {Pleading::PleadingId, Pleading::Name, Pleading::IsImage, Pleading::HasOCR, Pleading::Flags,
                  Pleading::GUID, Pleading::NumImages, Pleading::Date})
        AddField(kPleading, c);
    SetSortOrder(kPleading, Pleading::PleadingId, sort);
}

void CPleadingQuerySet::AddPropsColumns() {
    AddField(kPleading, Pleading::Author);
    AddField(kPleading, Pleading::Recipient);
    AddField(kPleading, Pleading::Type);
    m_bProps = true;
}

bool CPleadingQuerySet::LoadCurrentRecord() {
    m_props.m_nId = static_cast<uint32_t>(GetFieldLong(kPleading, Pleading::PleadingId));
    m_nCurrentRowId = m_props.m_nId;
    m_props.m_strName = GetFieldString(kPleading, Pleading::Name);
    m_props.m_strGUID = GetFieldString(kPleading, Pleading::GUID);
    m_props.m_bIsImage = GetFieldBool(kPleading, Pleading::IsImage);
    m_props.m_bHasOCR = GetFieldBool(kPleading, Pleading::HasOCR);
    m_props.m_nFlags = static_cast<int32_t>(GetFieldLong(kPleading, Pleading::Flags));
    m_nNumImages = static_cast<int32_t>(GetFieldLong(kPleading, Pleading::NumImages));
    m_props.m_date = GetFieldDate(kPleading, Pleading::Date, false);
    if (m_bProps) {
        m_props.m_strAuthor = GetFieldString(kPleading, Pleading::Author);
        m_props.m_strRecipient = GetFieldString(kPleading, Pleading::Recipient);
        m_props.m_strType = GetFieldString(kPleading, Pleading::Type);
    }
    return true;
}

bool CPleadingQuerySet::SetDataToRecordset() {
    bool ok = SetFieldString(m_props.m_strName, kPleading, Pleading::Name) &&
              SetFieldString(m_props.m_strGUID, kPleading, Pleading::GUID) &&
              SetFieldBool(m_props.m_bIsImage, kPleading, Pleading::IsImage) &&
              SetFieldBool(m_props.m_bHasOCR, kPleading, Pleading::HasOCR) &&
              SetFieldLong(m_props.m_nFlags, kPleading, Pleading::Flags) &&
              SetFieldLong(m_nNumImages, kPleading, Pleading::NumImages) &&
              SetFieldDate(m_props.m_date, kPleading, Pleading::Date, false);
    if (ok && m_bProps)
        ok = SetFieldString(m_props.m_strAuthor, kPleading, Pleading::Author) &&
             SetFieldString(m_props.m_strRecipient, kPleading, Pleading::Recipient) &&
             SetFieldString(m_props.m_strType, kPleading, Pleading::Type);
    return ok;
}

void CPleadingQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_props = CPleadingProps();
    m_nNumImages = 0;
}

void CPleadingQuerySet::SetPleadingProps(const CPleadingProps& props) {
    m_props = props;
    m_nCurrentRowId = props.m_nId;
    if (props.m_bIsImage)
        m_nNumImages = 1;
}

CPleadingByIdQuerySet::CPleadingByIdQuerySet(CBinderDB* db, uint32_t pleadingId) : CPleadingQuerySet(db) {
    ResEquals(*this, kPleading, Pleading::PleadingId, static_cast<long>(pleadingId));
}

CPleadingPropsQuerySet::CPleadingPropsQuerySet(CBinderDB* db, CSortInfo* sort) : CPleadingQuerySet(db, sort) {
    AddPropsColumns();
}

CPleadingPropsByIdQuerySet::CPleadingPropsByIdQuerySet(CBinderDB* db, uint32_t pleadingId, CSortInfo* sort)
    : CPleadingPropsQuerySet(db, sort) {
    ResEquals(*this, kPleading, Pleading::PleadingId, static_cast<long>(pleadingId));
}

CImageOCROnlyPleadingQuerySet::CImageOCROnlyPleadingQuerySet(CBinderDB* db, ColumnsOnly) : CBinderQuerySet(db, 1) {
    AddField(kPleading, Pleading::PleadingId);
    AddField(kPleading, Pleading::GUID);
    AddField(kPleading, Pleading::Name);
}

CImageOCROnlyPleadingQuerySet::CImageOCROnlyPleadingQuerySet(CBinderDB* db)
    : CImageOCROnlyPleadingQuerySet(db, ColumnsOnly{}) {
    ResTruth(*this, kPleading, Pleading::IsImage, true);
    ResTruth(*this, kPleading, Pleading::HasOCR, true);
}

bool CImageOCROnlyPleadingQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kPleading, Pleading::PleadingId));
    m_strGUID = GetFieldString(kPleading, Pleading::GUID);
    m_strName = GetFieldString(kPleading, Pleading::Name);
    return true;
}

CVTPleadingQuerySet::CVTPleadingQuerySet(CBinderDB* db) : CImageOCROnlyPleadingQuerySet(db, ColumnsOnly{}) {
    ResTruth(*this, kPleading, Pleading::IsImage, false);
}

bool GetPleadingPropsById(CBinderDB* db, uint32_t pleadingId, CPleadingProps& props) {
    CPleadingPropsByIdQuerySet set(db, pleadingId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    set.GetPleadingProps(props);
    return true;
}

// ---- research -------------------------------------------------------------------

namespace {

// The record's members of each Research column, by the column's kind.
struct SResearchColumns {
    int column;
    std::string CResearchData::*text;
    COleDateTime CResearchData::*date;
    bool CResearchData::*flag;
};

const SResearchColumns kResearchColumns[] = {
    {Research::IsHarlscope, nullptr, nullptr, &CResearchData::IsHarlscope},
    {Research::GUID, &CResearchData::GUID, nullptr, nullptr},
    {Research::Title, &CResearchData::Title, nullptr, nullptr},
    {Research::Type, &CResearchData::Type, nullptr, nullptr},
    {Research::Author, &CResearchData::Author, nullptr, nullptr},
    {Research::Category, &CResearchData::Category, nullptr, nullptr},
    {Research::Date, nullptr, &CResearchData::Date, nullptr},
    {Research::HasOCR, nullptr, nullptr, &CResearchData::HasOCR},
    {Research::Comments, &CResearchData::Comments, nullptr, nullptr},
    {Research::ResearchEvent, &CResearchData::ResearchEvent, nullptr, nullptr},
    {Research::HSDBName, &CResearchData::HSDBName, nullptr, nullptr},
    {Research::RequestDate, nullptr, &CResearchData::RequestDate, nullptr},
    {Research::ResultType, &CResearchData::ResultType, nullptr, nullptr},
    {Research::HSXMLVersion, &CResearchData::HSXMLVersion, nullptr, nullptr},
    {Research::MatterNumber, &CResearchData::MatterNumber, nullptr, nullptr},
    {Research::CopyWithReferenceTitle, &CResearchData::CopyWithReferenceTitle, nullptr, nullptr},
    {Research::CopyWithReferenceData, &CResearchData::CopyWithReferenceData, nullptr, nullptr},
    {Research::QuillmarkFlagUpdateString, &CResearchData::QuillmarkFlagUpdateString, nullptr, nullptr},
    {Research::PersistentURL, &CResearchData::PersistentURL, nullptr, nullptr},
    {Research::IsImage, nullptr, nullptr, &CResearchData::IsImage},
    {Research::QuillmarkURL, &CResearchData::QuillmarkURL, nullptr, nullptr},
    {Research::QuillmarkUpdateDate, nullptr, &CResearchData::QuillmarkUpdateDate, nullptr},
};

}  // namespace

CResearchQuerySet::CResearchQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < Research::ColumnCount; ++c)
        AddField(kResearch, c);
    SetSortOrder(kResearch, Research::ResearchId, sort);
}

bool CResearchQuerySet::LoadCurrentRecord() {
    m_data.ResearchId = static_cast<uint32_t>(GetFieldLong(kResearch, Research::ResearchId));
    m_nCurrentRowId = m_data.ResearchId;
    for (const SResearchColumns& c : kResearchColumns) {
        if (c.text)
            m_data.*c.text = GetFieldString(kResearch, c.column);
        else if (c.date)
            m_data.*c.date = GetFieldDate(kResearch, c.column, false);
        else
            m_data.*c.flag = GetFieldBool(kResearch, c.column);
    }
    m_data.QuillmarkFlagId = static_cast<int32_t>(GetFieldLong(kResearch, Research::QuillmarkFlagId));
    return true;
}

bool CResearchQuerySet::SetDataToRecordset() {
    bool ok = true;
    for (const SResearchColumns& c : kResearchColumns) {
        if (!ok)
            break;
        if (c.text)
            ok = SetFieldString(m_data.*c.text, kResearch, c.column);
        else if (c.date)
            ok = SetFieldDate(m_data.*c.date, kResearch, c.column, false);
        else
            ok = SetFieldBool(m_data.*c.flag, kResearch, c.column);
    }
    return ok && SetFieldLong(m_data.QuillmarkFlagId, kResearch, Research::QuillmarkFlagId);
}

void CResearchQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_data = CResearchData();
}

CResearchByIdQuerySet::CResearchByIdQuerySet(CBinderDB* db, uint32_t researchId, CSortInfo* sort)
    : CResearchQuerySet(db, sort) {
    ResEquals(*this, kResearch, Research::ResearchId, static_cast<long>(researchId));
}

CResearchDataByIdQuerySet::CResearchDataByIdQuerySet(CBinderDB* db, uint32_t researchId, CSortInfo* sort)
    : CResearchQuerySet(db, sort) {
    ResEquals(*this, kResearch, Research::ResearchId, static_cast<long>(researchId));
}

CResearchVTQuerySet::CResearchVTQuerySet(CBinderDB* db) : CResearchQuerySet(db) {
    ResTruth(*this, kResearch, Research::IsImage, false);
}

CResearchGuidQuerySet::CResearchGuidQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    AddField(kResearch, Research::ResearchId);
    AddField(kResearch, Research::GUID);
    SetSortOrder(kResearch, Research::ResearchId, sort);
}

bool CResearchGuidQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kResearch, Research::ResearchId));
    m_strGUID = GetFieldString(kResearch, Research::GUID);
    return true;
}

CResearchGuidOCRImgOnlyQuerySet::CResearchGuidOCRImgOnlyQuerySet(CBinderDB* db, CSortInfo* sort)
    : CResearchGuidQuerySet(db, sort) {
    ResTruth(*this, kResearch, Research::IsImage, true);
    ResTruth(*this, kResearch, Research::HasOCR, true);
}

CResearchGuidVTOnlyQuerySet::CResearchGuidVTOnlyQuerySet(CBinderDB* db, CSortInfo* sort)
    : CResearchGuidQuerySet(db, sort) {
    ResTruth(*this, kResearch, Research::IsImage, false);
}

CResearchIsImageQuerySet::CResearchIsImageQuerySet(CBinderDB* db, uint32_t researchId) : CBinderQuerySet(db, 1) {
    AddField(kResearch, Research::IsImage);
    AddField(kResearch, Research::HasOCR);
    AddField(kResearch, Research::GUID);
    ResEquals(*this, kResearch, Research::ResearchId, static_cast<long>(researchId));
}

bool CResearchIsImageQuerySet::LoadCurrentRecord() {
    m_bIsImage = GetFieldBool(kResearch, Research::IsImage);
    m_bHasOCR = GetFieldBool(kResearch, Research::HasOCR);
    m_strGUID = GetFieldString(kResearch, Research::GUID);
    return true;
}

CQuillmarkFlagResearchQuerySetByID::CQuillmarkFlagResearchQuerySetByID(CBinderDB* db, uint32_t researchId,
                                                                       CSortInfo* sort)
    : CResearchByIdQuerySet(db, researchId, sort) {
    AddField(kQuillmarkFlags, QuillmarkFlags::Name);
    AddField(kQuillmarkFlags, QuillmarkFlags::FileName);
    AddField(kQuillmarkFlags, QuillmarkFlags::HelpText);
    CDataRestriction join(kResearch, Research::QuillmarkFlagId, kQuillmarkFlags, QuillmarkFlags::QuillmarkFlagId,
                          kOpLeftOuterColumn);
    AddModifier(&join);
}

bool CQuillmarkFlagResearchQuerySetByID::LoadCurrentRecord() {
    if (!CResearchQuerySet::LoadCurrentRecord())
        return false;
    if (m_data.IsHarlscope) {
        m_strFlagFileName = GetFieldString(kQuillmarkFlags, QuillmarkFlags::FileName);
        m_strFlagName = GetFieldString(kQuillmarkFlags, QuillmarkFlags::Name);
        m_strFlagHelpText = GetFieldString(kQuillmarkFlags, QuillmarkFlags::HelpText);
    }
    return true;
}

bool GetResearchDataById(CBinderDB* db, uint32_t researchId, CResearchData& data) {
    CResearchDataByIdQuerySet set(db, researchId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    return set.GetResearchData(data);
}
