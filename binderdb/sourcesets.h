// The sources of key facts: places in transcripts, documents, pleadings
// and research where a fact is shown. A source is an annotation linked to
// the key fact (KeyFactsAnnotation) or a stored source place (a Sources row,
// linked through KeyFactsAnnotationSources).
//
// CSourceInfo and its report form, the owning list CSourceInfoVector, the
// query set over Sources, and the annotation-source queries that turn a key
// fact's (or one annotation's) annotations into sources of all four kinds.
//
// Threads: a set on its database's thread (binderqueryset.h). Failures:
// loads log and answer false; CSourcesQuerySet::LoadKeyFactSources throws
// CSDException (type 3) when its set does not open.
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/contentlocation.h"
#include "binderdb/openqueryset.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One Sources row.
class CSourcesBasicInfo {
public:
    virtual ~CSourcesBasicInfo() = default;
    uint32_t AnnotationId = 0;
    uint32_t RawLocation1 = 0, RawLocation2 = 0, RawLocation3 = 0, RawLocation4 = 0, RawLocation5 = 0;
    uint32_t DisplayLocationCache = 0;
    uint32_t ContentType = 0;
    uint32_t SourceId = 0;
    std::string SourceTitle;
    std::string SourceGuid;
    uint32_t IsImage = 0;
};

class CSourceInfo {
public:
    CSourceInfo() = default;
    // A Sources row (kind flag 0); its IsImage is not taken.
    explicit CSourceInfo(const CSourcesBasicInfo& row);
    CSourceInfo(const CSourceInfo&) = default;
    CSourceInfo& operator=(const CSourceInfo&) = default;
    virtual ~CSourceInfo() = default;

    // Content type, then title (any case), then place, then Sources-row
    // sources before annotation sources.
    int Compare(const CSourceInfo& other) const;
    // "page:line" of a transcript source, "page" of the other kinds.
    std::string GetLocationText() const;
    CTranscriptRange GetTranscriptRange() const;

    uint32_t AnnotationId = 0xFFFFFFFFu;
    uint32_t SourceId = 0xFFFFFFFFu;
    std::string SourceGuid;
    uint32_t ContentType = 0;  // 0 transcript, 12 document, 19 pleading, 20 research
    std::string SourceTitle;
    CContentLocation Location;
    uint8_t m_nKind = 1;  // 1 from an annotation, 0 from a Sources row
};

class CReportSourceInfo : public CSourceInfo {
public:
    // The date zero, not valid.
    CReportSourceInfo();
    // The date zero, valid.
    explicit CReportSourceInfo(const CSourceInfo& source);
    // "%b %d, %Y"; empty when the date is not valid.
    std::string GetDateText() const;

    COleDateTime DateTime;
    uint8_t IsImage = 0;
    uint8_t IsQuickMark = 0;
    int32_t Color = 0;
    uint8_t NoColor = 0;  // 1: the annotation's primary issue gives no colour
};
using CReportSourceInfoList = std::vector<CReportSourceInfo>;

// An owning list of sources.
class CSourceInfoVector {
public:
    CSourceInfoVector() = default;
    CSourceInfoVector(const CSourceInfoVector&) = delete;
    CSourceInfoVector& operator=(const CSourceInfoVector&) = delete;
    virtual ~CSourceInfoVector() = default;

    virtual void Clear() { m_items.clear(); }
    // A copy appended / inserted before the position; nothing for null.
    virtual void Add(const CSourceInfo* source);
    virtual void InsertAt(size_t position, const CSourceInfo* source);
    // Deletes one element (given by its address in the list).
    virtual void DeleteSource(const CSourceInfo* source);

    // Add, Sort when resort, then the index of the source's annotation id.
    // False (logged) for a null source.
    bool AddSource(const CSourceInfo* source, bool resort, uint32_t* index = nullptr);
    void Sort();
    // The first index of the annotation id; all ones when none.
    uint32_t FindIndex(uint32_t annotationId) const;

    size_t GetSize() const { return m_items.size(); }
    CSourceInfo* GetAt(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<CSourceInfo>> m_items;
};

class CSourcesQuerySet : public CBinderQuerySet {
public:
    explicit CSourcesQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::eSource; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // The Sources rows of the key fact appended to the list (the set then
    // reads the link's key-fact column too); throws
    // CSDException (type 3) when the set does not open.
    bool LoadKeyFactSources(uint32_t keyFactId, CSourceInfoVector& list);
    CSourcesBasicInfo& Info() { return m_info; }

private:
    CSourcesBasicInfo m_info;
};

// The sources of a key fact's annotations (mode 0) or of one annotation
// (mode 1), over all four content kinds, by content type and title.
class CAnnoSourceQuerySet : public CSimpleQuerySet {
public:
    enum EMode { eKeyFact = 0, eAnnotation = 1 };
    explicit CAnnoSourceQuerySet(CSandorianDB* db) : CSimpleQuerySet(db) {}
    using CSimpleQuerySet::Open;
    bool Open(uint32_t id, int mode, bool excludeAutoTags);
    // The join and condition of a mode (the id is bound as the statement's
    // first value); both empty for another mode.
    virtual void BuildJoinAndWhere(int mode, std::string& join, std::string& condition, bool excludeAutoTags);
    bool DoOpen(const std::string& sql, uint32_t id);
    void ReadSourceInfo(CSourceInfo& source) const;
    const std::string& GetLastSQL() const { return m_strSQL; }

protected:
    // The statement: head, then one part per content kind.
    std::string BuildStatement(const std::string& head, const std::string& join, const std::string& condition,
                               bool withIsImage) const;

private:
    std::string m_strSQL;
};

class CReportAnnoSourceQuerySet : public CAnnoSourceQuerySet {
public:
    explicit CReportAnnoSourceQuerySet(CSandorianDB* db) : CAnnoSourceQuerySet(db) {}
    using CAnnoSourceQuerySet::Open;
    bool Open(uint32_t id, int mode);
    // Auto tags always included; the primary issue joined for its colour.
    void BuildJoinAndWhere(int mode, std::string& join, std::string& condition, bool excludeAutoTags) override;
    void ReadReportSourceInfo(CReportSourceInfo& source) const;
    // The annotation sources, then the key fact's Sources rows (with a case
    // database); exceptions on the way are reported to the user.
    bool LoadKeyFactSources(uint32_t keyFactId, int mode, CReportSourceInfoList& list);
};
