// The query sets of the case's pleadings (Pleading) and research
// (Research, with its citation-status flags in QuillmarkFlags).
//
// Threads: a set on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>

// ---- pleadings ------------------------------------------------------------------

// A pleading's fields as its sets hand them out (author, recipient and
// type only from the properties sets).
struct CPleadingProps {
    uint32_t m_nId = 0;
    std::string m_strGUID;
    std::string m_strName;
    std::string m_strType;
    COleDateTime m_date = Invalid();
    std::string m_strAuthor;
    std::string m_strRecipient;
    bool m_bHasOCR = false;
    bool m_bIsImage = false;
    int32_t m_nFlags = 0;

    static COleDateTime Invalid() {
        COleDateTime d(0.0);
        d.SetStatus(COleDateTime::invalid);
        return d;
    }
};

class CPleadingQuerySet : public CBinderQuerySet {
public:
    explicit CPleadingQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::ePleading; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void GetPleadingRecord(CPleadingProps& out) const { out = m_props; }
    void GetPleadingProps(CPleadingProps& out) const { out = m_props; }
    // An image pleading's page count becomes 1.
    void SetPleadingProps(const CPleadingProps& props);
    int32_t GetNumImages() const { return m_nNumImages; }

protected:
    // The properties sets' columns (Author, Recipient, Type) as well.
    void AddPropsColumns();
    CPleadingProps m_props;
    int32_t m_nNumImages = 0;
    bool m_bProps = false;
};

class CPleadingByIdQuerySet : public CPleadingQuerySet {
public:
    CPleadingByIdQuerySet(CBinderDB* db, uint32_t pleadingId);
};
class CPleadingPropsQuerySet : public CPleadingQuerySet {
public:
    explicit CPleadingPropsQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};
class CPleadingPropsByIdQuerySet : public CPleadingPropsQuerySet {
public:
    CPleadingPropsByIdQuerySet(CBinderDB* db, uint32_t pleadingId, CSortInfo* sort = nullptr);
};

// Read-only: (PleadingId, GUID, Name) of OCR'd image, or of non-image,
// pleadings.
class CImageOCROnlyPleadingQuerySet : public CBinderQuerySet {
public:
    explicit CImageOCROnlyPleadingQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::ePleading; }
    bool LoadCurrentRecord() override;
    std::string m_strGUID;
    std::string m_strName;

protected:
    struct ColumnsOnly {};
    CImageOCROnlyPleadingQuerySet(CBinderDB* db, ColumnsOnly);
};
class CVTPleadingQuerySet : public CImageOCROnlyPleadingQuerySet {
public:
    explicit CVTPleadingQuerySet(CBinderDB* db);
};

bool GetPleadingPropsById(CBinderDB* db, uint32_t pleadingId, CPleadingProps& props);

// ---- research -------------------------------------------------------------------

// One member per Research column, in column order. A date whose status is
// not valid is written as NULL; a NULL reads as 0, invalid.
struct CResearchData {
    uint32_t ResearchId = 0;
    bool IsHarlscope = false;
    std::string GUID, Title, Type, Author, Category;
    COleDateTime Date = CPleadingProps::Invalid();
    bool HasOCR = false;
    std::string Comments, ResearchEvent, HSDBName;
    COleDateTime RequestDate = CPleadingProps::Invalid();
    std::string ResultType, HSXMLVersion, MatterNumber, CopyWithReferenceTitle, CopyWithReferenceData;
    int32_t QuillmarkFlagId = 0;
    std::string QuillmarkFlagUpdateString, PersistentURL;
    bool IsImage = false;
    std::string QuillmarkURL;
    COleDateTime QuillmarkUpdateDate = CPleadingProps::Invalid();
};

class CResearchQuerySet : public CBinderQuerySet {
public:
    explicit CResearchQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eResearch; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void SetResearchData(const CResearchData& data) { m_data = data; }
    bool GetResearchData(CResearchData& data) const {
        data = m_data;
        return true;
    }

protected:
    CResearchData m_data;
};

class CResearchByIdQuerySet : public CResearchQuerySet {
public:
    CResearchByIdQuerySet(CBinderDB* db, uint32_t researchId, CSortInfo* sort = nullptr);
};
class CResearchDataByIdQuerySet : public CResearchQuerySet {
public:
    CResearchDataByIdQuerySet(CBinderDB* db, uint32_t researchId, CSortInfo* sort = nullptr);
};
class CResearchVTQuerySet : public CResearchQuerySet {
public:
    explicit CResearchVTQuerySet(CBinderDB* db);
};

// Read-only: (ResearchId, GUID) of all, OCR'd image, or non-image research.
class CResearchGuidQuerySet : public CBinderQuerySet {
public:
    explicit CResearchGuidQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eResearch; }
    bool LoadCurrentRecord() override;
    std::string m_strGUID;
};
class CResearchGuidOCRImgOnlyQuerySet : public CResearchGuidQuerySet {
public:
    explicit CResearchGuidOCRImgOnlyQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};
class CResearchGuidVTOnlyQuerySet : public CResearchGuidQuerySet {
public:
    explicit CResearchGuidVTOnlyQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};

// Read-only: one research item's IsImage, HasOCR and GUID.
class CResearchIsImageQuerySet : public CBinderQuerySet {
public:
    CResearchIsImageQuerySet(CBinderDB* db, uint32_t researchId);
    int32_t GetDataKind() override { return CBinderDataTypes::eResearch; }
    bool LoadCurrentRecord() override;
    bool m_bIsImage = false;
    bool m_bHasOCR = false;
    std::string m_strGUID;
};

// A research item with its citation-status flag (left outer join); the
// flag's texts are read only for items whose IsHarlscope is set.
class CQuillmarkFlagResearchQuerySetByID : public CResearchByIdQuerySet {
public:
    CQuillmarkFlagResearchQuerySetByID(CBinderDB* db, uint32_t researchId, CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
    std::string m_strFlagFileName;
    std::string m_strFlagName;
    std::string m_strFlagHelpText;
};

bool GetResearchDataById(CBinderDB* db, uint32_t researchId, CResearchData& data);
