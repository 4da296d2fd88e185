// The query sets of the case's documents (exhibits), their structure
// entries (exhibit links among them), pleadings and research: records,
// look-ups and the refresh of a marked exhibit whose links change.
//
// Threads: a set on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderdbmanager.h"
#include "binderdb/binderqueryset.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>

// ---- documents ----------------------------------------------------------------

struct CDocumentData {
    uint32_t m_nId = 0;
    std::string m_strGUID;
    std::string m_strName;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strRecipient;
    std::string m_strBeginBates;
    std::string m_strEndBates;
    COleDateTime m_date = InvalidDate();
    int32_t m_nFlags = 0;
    int32_t m_nNumImages = 0;
    bool m_bHasOCR = false;
    bool m_bIsImage = false;

    static COleDateTime InvalidDate() {
        COleDateTime d(0.0);
        d.SetStatus(COleDateTime::invalid);
        return d;
    }
};

// Every column of Document; no restriction; by DocumentId.
class CDocumentQuerySet : public CBinderQuerySet {
public:
    explicit CDocumentQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eDocument; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    const std::string& GetGUID() const { return m_data.m_strGUID; }
    void SetDocumentData(const CDocumentData& data) {
        m_data = data;
        m_nCurrentRowId = data.m_nId;
    }
    bool GetDocumentData(CDocumentData& data) const {
        data = m_data;
        return true;
    }

private:
    CDocumentData m_data;
};

class CDocumentByIdQuerySet : public CDocumentQuerySet {
public:
    CDocumentByIdQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort = nullptr);
};

// Read-only: a document's IsImage, HasOCR and GUID.
class CDocumentIsImageQuerySet : public CBinderQuerySet {
public:
    CDocumentIsImageQuerySet(CBinderDB* db, uint32_t documentId);
    int32_t GetDataKind() override { return CBinderDataTypes::eDocument; }
    bool LoadCurrentRecord() override;
    bool m_bIsImage = false;
    bool m_bHasOCR = false;
    std::string m_strGUID;
};

// The published exhibit. The packed date: year << 16 | month << 8 | day.
struct CPubExhibitSuper {
    std::string m_strName;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strRecipient;
    std::string m_strBeginBates;
    std::string m_strEndBates;
    bool m_bHasDate = false;
    uint32_t m_nDate = 0;
    std::string m_strGUID;
    int32_t m_nFlags = 0;
    int32_t m_nNumImages = 1;
    bool m_bHasOCR = false;
    bool m_bIsImage = true;
};

class CPubExhibitQuerySet : public CBinderQuerySet {
public:
    explicit CPubExhibitQuerySet(CBinderDB* db, CSortInfo* sort = nullptr, bool unused = false);
    int32_t GetDataKind() override { return CBinderDataTypes::eDocument; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    CPubExhibitSuper& Exhibit() { return m_exhibit; }
    uint32_t GetId() const { return m_nCurrentRowId; }

protected:
    CPubExhibitSuper m_exhibit;
};

class CBasicPubExhibitByIdQuerySet : public CPubExhibitQuerySet {
public:
    CBasicPubExhibitByIdQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort = nullptr);
};

// Read-only: (DocumentId, GUID) of all, OCR'd image, or non-image exhibits.
class CPubExhibitGuidQuerySet : public CBinderQuerySet {
public:
    explicit CPubExhibitGuidQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eDocument; }
    bool LoadCurrentRecord() override;
    const std::string& GetGUID() const { return m_strGUID; }

private:
    std::string m_strGUID;
};
class CPubExhibitOcrGuidQuerySet : public CPubExhibitGuidQuerySet {
public:
    explicit CPubExhibitOcrGuidQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};
class CPubExhibitVTGuidQuerySet : public CPubExhibitGuidQuerySet {
public:
    explicit CPubExhibitVTGuidQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};

bool GetDocumentDataById(CBinderDB* db, uint32_t documentId, CDocumentData& data);
// Saves the exhibit row unchanged so that its update events go out; true
// also when there is no such exhibit.
bool RefreshMarkedExhibit(CBinderDB* db, uint32_t documentId);

// ---- structure entries ----------------------------------------------------------

class CEntryTypes {
public:
    enum { eExhibitLink = 4 };
    enum { eActionMarked = 1 };
};

struct CEntryDataSuper : public CEntryTypes {
    std::string m_strTitle;
    int32_t m_nType = 0;
    int32_t m_nParentId = 0;
    int32_t m_nTopPos = 0;
    int32_t m_nBottomPos = 0;
    int32_t m_nTranscriptId = 0;
    int32_t m_nDocumentId = 0;
    int32_t m_nAction = 0;
    std::string m_strMetaData;
    int32_t m_nDisplayPosition = 0;
};

struct CEntryData : public CEntryDataSuper {
    uint32_t m_nId = 0;
};

class CBasicEntryQuerySet : public CBinderQuerySet {
public:
    CBasicEntryQuerySet(CBinderDB* db, CSortInfo* sort = nullptr, bool writeId = false);
    // Entries of documents, of one transcript unless transcriptId is 0.
    CBasicEntryQuerySet(uint32_t transcriptId, CBinderDB* db, CSortInfo* sort = nullptr, bool writeId = false);
    int32_t GetDataKind() override { return CBinderDataTypes::eStructure; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void EndUpdate(bool adding) override;
    void EndDelete() override;
    CEntryDataSuper& Entry() { return m_entry; }
    // With writeId, the current row id is written too (rows copied with
    // their ids).
    void SetCurrentRowId(uint32_t id) { m_nCurrentRowId = id; }

protected:
    struct ColumnsOnly {};
    CBasicEntryQuerySet(CBinderDB* db, bool writeId, ColumnsOnly);
    static bool IsMarkedLink(int32_t type, int32_t action, int32_t document) {
        return type == CEntryTypes::eExhibitLink && action == CEntryTypes::eActionMarked && document != 0;
    }
    CEntryDataSuper m_entry;
    bool m_bWriteId;
    int32_t m_nLoadedType = 0;
    int32_t m_nLoadedDocument = 0;
    int32_t m_nLoadedAction = 0;
};

class CBasicEntryByTranscriptIdQuerySet : public CBasicEntryQuerySet {
public:
    CBasicEntryByTranscriptIdQuerySet(CBinderDB* db, uint32_t transcriptId, CSortInfo* sort = nullptr);
};
class CBasicEntryByTranscriptIdAndTypeQuerySet : public CBasicEntryByTranscriptIdQuerySet {
public:
    CBasicEntryByTranscriptIdAndTypeQuerySet(CBinderDB* db, uint32_t transcriptId, int32_t type,
                                             CSortInfo* sort = nullptr);
};
class CExhibitLinkEntryByTranscriptIdQuerySet : public CBasicEntryByTranscriptIdAndTypeQuerySet {
public:
    CExhibitLinkEntryByTranscriptIdQuerySet(CBinderDB* db, uint32_t transcriptId, CSortInfo* sort = nullptr);
};

// Entries with their transcript's name and GUID and their document's GUID
// (read from the joined tables; only Structure is written).
class CEntryQuerySet : public CBasicEntryQuerySet {
public:
    explicit CEntryQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
    void ClearData() override;
    std::string m_strTranscriptName;
    std::string m_strTranscriptGUID;
    std::string m_strDocumentGUID;
};
class CPubExhibitLinkEntryQuerySet : public CEntryQuerySet {
public:
    CPubExhibitLinkEntryQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort = nullptr);
};
class CPubExhibitMarkedEntryQuerySet : public CPubExhibitLinkEntryQuerySet {
public:
    CPubExhibitMarkedEntryQuerySet(CBinderDB* db, uint32_t documentId, CSortInfo* sort = nullptr);
};

void CopyEntryData(CBasicEntryQuerySet& set, CEntryData& out);

// ---- the report writers' exhibit --------------------------------------------------

class CDocumentDataHandler : public CBinderDBShell {
public:
    explicit CDocumentDataHandler(CBinderDB* db) : CBinderDBShell(db) {}
    bool LoadExhibit(uint32_t documentId);
    const std::string& GetGUID() const { return m_strGUID; }
    const std::string& GetType() const { return m_strType; }
    const std::string& GetAuthor() const { return m_strAuthor; }
    const std::string& GetBatesText() const { return m_strBates; }
    const std::string& GetDateText() const { return m_strDate; }
    const std::string& GetName() const { return m_strName; }
    const std::string& GetRecipient() const { return m_strRecipient; }
    int32_t GetPageCount() const { return m_nPages; }
    bool IsImage() const { return m_bIsImage; }

private:
    std::string m_strGUID, m_strType, m_strAuthor, m_strBates, m_strDate, m_strName, m_strRecipient;
    int32_t m_nPages = 0;
    bool m_bIsImage = false;
};
