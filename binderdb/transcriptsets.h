// The query sets of the case's transcripts (Transcript) and transcript
// summaries (TranscriptSummary): listing, look-up by id or GUID, flags,
// and the description record written back through the set.
//
// Threads: a set on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"

#include <cstdint>
#include <string>

namespace bndTranscript {
// The packed date of a NULL Date column, and its time of day.
inline constexpr uint32_t kNoDate = 0xFFFFFFFFu;
inline constexpr int32_t kNoTime = -257;  // hour and minute both -1
}  // namespace bndTranscript

// A transcript's description. Date: year << 16 | month << 8 | day; time of
// day: hour * 256 + minute.
class CTranscriptInfo {
public:
    void SetFlags(bool realtime, bool draft, bool isSigned, bool hasVideo);
    void GetFlags(bool& realtime, bool& draft, bool& isSigned, bool& hasVideo) const;
    // The transcript's file: its GUID and ".rtx" (realtime) or ".ptx".
    std::string GetFileName() const;
    void Clear() { *this = CTranscriptInfo(); }

    bool m_bDraft = false;
    bool m_bRealtime = false;
    bool m_bSigned = false;
    bool m_bHasVideo = false;
    uint32_t m_nDate = 0;
    int32_t m_nTime = 0;
    uint32_t m_nDocumentType = 0;
    std::string m_strName;
    std::string m_strComment;
    std::string m_strDeponent;
    std::string m_strDepoAttorney;
    std::string m_strDepoParty;
    std::string m_strVolume;
    std::string m_strDefendant;
    std::string m_strPlaintiff;
    std::string m_strCaseNumber;
    std::string m_strGUID;
};

struct CTranscriptPropertyInfo {
    bool m_bRealtime = false;
    bool m_bDraft = false;
    bool m_bSigned = false;
    bool m_bHasVideo = false;
};

struct CTranscriptData {
    uint32_t m_nTranscriptId = 0;
    uint32_t m_nDocumentType = 0;
    std::string m_strName;
    std::string m_strGUID;
};

class CTranscriptSummaryData {
public:
    uint32_t GetSummaryId() const { return SummaryId; }
    uint32_t GetTranscriptId() const { return TranscriptId; }
    const std::string& GetSubject() const { return Subject; }
    const std::string& GetSummaryText() const { return SummaryText; }
    uint32_t GetStartLocation() const { return StartLocation; }
    uint32_t GetEndLocation() const { return EndLocation; }
    uint32_t GetDisplayLocationStart() const { return DisplayLocationStart; }
    uint32_t GetDisplayLocationEnd() const { return DisplayLocationEnd; }
    uint32_t GetUserId() const { return UserId; }

    uint32_t SummaryId = 0;
    uint32_t TranscriptId = 0;
    std::string Subject;
    std::string SummaryText;
    uint32_t StartLocation = 0;
    uint32_t EndLocation = 0;
    uint32_t DisplayLocationStart = 0;
    uint32_t DisplayLocationEnd = 0;
    uint32_t UserId = 0;
};

// Every column of Transcript; realtime transcripts hidden unless the case
// includes them; with summariesOnly, only transcripts with a summary.
class CBasicTranscriptQuerySet : public CBinderQuerySet {
public:
    CBasicTranscriptQuerySet(CBinderDB* db, CSortInfo* sort = nullptr, bool unused1 = false, bool unused2 = false,
                             bool summariesOnly = false);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    const CTranscriptInfo& GetTranscriptInfo() const { return m_info; }

protected:
    bool AppendWhere(std::string& sql, bool andMode) override;
    CTranscriptInfo m_info;
    bool m_bSummariesOnly;
};

class CTranscriptLookupByIdQuerySet : public CBasicTranscriptQuerySet {
public:
    CTranscriptLookupByIdQuerySet(CBinderDB* db, uint32_t transcriptId, CSortInfo* sort = nullptr);
    void SetTranscriptInfo(const CTranscriptInfo& info) { m_info = info; }
};

class CTranscriptLookupByGUIDQuerySet : public CBasicTranscriptQuerySet {
public:
    // Compared with the first 36 characters of guid.
    CTranscriptLookupByGUIDQuerySet(CBinderDB* db, const std::string& guid, CSortInfo* sort = nullptr);
};

class CRealtimeTranscriptQuerySet : public CBasicTranscriptQuerySet {
public:
    explicit CRealtimeTranscriptQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
};

// Read-only: a transcript's id and GUID.
class CTranscriptGUIDLookupQuerySet : public CBinderQuerySet {
public:
    CTranscriptGUIDLookupQuerySet(CBinderDB* db, uint32_t transcriptId);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    const std::string& GetGUID() const { return m_strGUID; }

protected:
    struct ColumnsOnly {};
    CTranscriptGUIDLookupQuerySet(CBinderDB* db, ColumnsOnly);
    std::string m_strGUID;
};

// Read-only: id and GUID of non-realtime transcripts, one or all.
class CTranscriptGuidNoRealTime : public CTranscriptGUIDLookupQuerySet {
public:
    CTranscriptGuidNoRealTime(CBinderDB* db, uint32_t transcriptId);
    explicit CTranscriptGuidNoRealTime(CBinderDB* db, CSortInfo* sort = nullptr);
};

// Read-only: a transcript's four flags.
class CTranscriptPropsQuerySet : public CBinderQuerySet {
public:
    CTranscriptPropsQuerySet(CBinderDB* db, uint32_t transcriptId);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    const CTranscriptPropertyInfo& GetProps() const { return m_props; }

private:
    CTranscriptPropertyInfo m_props;
};

// Read-only: id, document type, name and GUID.
class CTranscriptDataQS : public CBinderQuerySet {
public:
    CTranscriptDataQS(CBinderDB* db, uint32_t transcriptId);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    const CTranscriptData& GetData() const { return m_data; }

private:
    CTranscriptData m_data;
};

class CTranscriptSummaryQuerySet : public CBinderQuerySet {
public:
    CTranscriptSummaryQuerySet(CBinderDB* db, uint32_t summaryId);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscriptSummary; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void SetSummaryData(const CTranscriptSummaryData& data) { m_data = data; }
    bool GetSummaryData(CTranscriptSummaryData& data) const {
        data = m_data;
        return true;
    }

private:
    CTranscriptSummaryData m_data;
};

// The transcript of an id, copied into info; false (info untouched) when
// it cannot be read.
bool GetTranscriptInfoById(CBinderDB* db, uint32_t transcriptId, CTranscriptInfo& info);
