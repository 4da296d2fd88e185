// The case's annotations: the annotation record and its place, every query
// set over the Annotation table, the operations built on them (loading one
// annotation, refreshing the issue-name cache, finding the annotation at a
// place), the insert batch CInsertAnnotProc and the annotation controller's
// operations that belong to the case database.
//
// A row load reads every column the row write writes (RawLocation5 and
// RepresentativeTextCache among them), so that an update through a set
// keeps what the row holds.
//
// Threads: a set or batch on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/contentlocation.h"
#include "binderdb/issuesets.h"
#include "binderdb/sqlproc.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The framework's open case: the one set here, else the provider's answer
// (the case application framework installs one that asks its registered
// case-database manager); none until either is installed.
CBinderDB* GetCurrentBinderDB();
void SetCurrentBinderDB(CBinderDB* db);
using CurrentBinderDBProvider = CBinderDB* (*)();
void SetCurrentBinderDBProvider(CurrentBinderDBProvider provider);

// A place in case content (binderdb/contentlocation.h) with its display
// text and the transcript test.
class CContentLocatableItem : public CContentLocation {
public:
    ~CContentLocatableItem() override = default;
    // "page:line" for a transcript place, "page" otherwise.
    virtual std::string GetDisplayLocationText() const;
    virtual bool IsTranscriptLocation() const { return false; }

    // RawLocation1 to RawLocation5 by number (0 outside 1 to 5).
    uint32_t GetRawLocation(int n) const;
    void SetRawLocation(int n, uint32_t value);
    uint32_t GetDisplayLocation() const { return m_nDisplayLocation; }
    void SetDisplayLocation(uint32_t value) { m_nDisplayLocation = value; }
};

class CAnnotationBaseData : public CContentLocatableItem {
public:
    bool IsTranscriptLocation() const override { return TranscriptId != 0; }
    // The content ids, raw 1-5, display location, UserId, DateTime, texts,
    // flags, PrimaryIssue and AutoTagId (not the text cache nor the issue
    // names).
    virtual void CopyFrom(const CAnnotationBaseData& other);

    // Data type 0, 12, 19 or 20 sets that content's id; others nothing.
    void SetContentId(int32_t dataType, uint32_t id);
    // The first non-zero id of transcript, document, research, pleading.
    bool GetDataTypeAndId(int32_t& dataType, uint32_t& id) const;
    // The same as the reports' document types (12, 14, 16, 15).
    bool GetContentId(int32_t& docType, uint32_t& id) const;
    void SetDateTime(const COleDateTime& date, bool empty);
    void ClearIssueCache();
    void AddIssueToCache(const std::string& name, uint32_t color);

    uint32_t TranscriptId = 0, DocumentId = 0, PleadingId = 0, ResearchId = 0;
    uint32_t UserId = 0;
    COleDateTime DateTime = EmptyDate();
    std::string Comments;
    std::string Attachment;
    bool FollowUpFlag = false;
    std::string RepresentativeTextCache;
    bool IsQuickMark = false;
    int32_t PrimaryIssue = -1;  // -1: none (NULL)
    uint32_t AutoTagId = 0;     // 0: none (NULL)
    std::vector<std::string> m_aIssueNames;
    std::vector<uint32_t> m_aIssueColors;

    static COleDateTime EmptyDate() {
        COleDateTime d;
        d.SetStatus(COleDateTime::null);
        return d;
    }
};

class CAnnotationData : public CAnnotationBaseData {
public:
    void CopyFrom(const CAnnotationBaseData& other) override;

    uint32_t AnnotationId = 0;
    std::string ContentName;
    std::string UserName;
    // Follows the issue events, so a record kept in memory stays current.
    CIssueIDList IssueIds{CIssueIDList::ESubscribe::kYes};
};

// Annotation columns 0 to 19; by AN.AnnotationId unless a sort is given;
// writable.
class CBasicAnnotationQuerySet : public CBinderQuerySet {
public:
    explicit CBasicAnnotationQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eAnnotation; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    virtual void GetAnnotationData(CAnnotationData& out);
    virtual void SetAnnotationData(const CAnnotationData& in);
    CAnnotationBaseData& Record() { return m_data; }

protected:
    struct NoColumns {};
    CBasicAnnotationQuerySet(CBinderDB* db, NoColumns);
    CAnnotationBaseData m_data;
};

class CBasicAnnotationByIdQuerySet : public CBasicAnnotationQuerySet {
public:
    CBasicAnnotationByIdQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort = nullptr);
};

// With the content name, the user name and each row's issue ids.
class CAnnotationQuerySet : public CBasicAnnotationQuerySet {
public:
    explicit CAnnotationQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    ~CAnnotationQuerySet() override;
    bool LoadCurrentRecord() override;
    void GetAnnotationData(CAnnotationData& out) override;
    // Whether each row's issues are read (on unless turned off).
    void SetLoadIssues(bool on) { m_bLoadIssues = on; }

    std::string m_strContentName;
    std::string m_strUserName;

protected:
    void LoadIssueIds();
    std::unique_ptr<CBasicIssueAnnotationQuerySet> m_pIssues;
    bool m_bLoadIssues = true;
};

class CAnnotationByIdQuerySet : public CAnnotationQuerySet {
public:
    CAnnotationByIdQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort = nullptr);
};

// One row per issue of an annotation (one with NULL issue columns when it
// has none), by the issues' order.
class CAnnotationResultItemQuerySet : public CBasicAnnotationQuerySet {
public:
    CAnnotationResultItemQuerySet(CBinderDB* db, uint32_t annotationId);
    bool LoadCurrentRecord() override;
    bool HasPrimaryIssue();
    bool HasIssue();

    std::string m_strUserName;
    uint32_t m_nIssueId = 0;
    std::string m_strIssueName;
    std::string m_strIssueNumbering;
    uint32_t m_nPrimaryIssue = 0;
    uint32_t m_nIssueColor = 0;
    bool m_bIsImage = false;
};

// The annotations of ids with their primary issue's colour.
class CAnnotWithPrimaryColorQuerySet : public CBasicAnnotationQuerySet {
public:
    CAnnotWithPrimaryColorQuerySet(CBinderDB* db, const std::vector<int32_t>& ids);
    bool LoadCurrentRecord() override;
    // The primary issue's colour, or the case's default issue colour.
    uint32_t GetPrimaryColor() const;

private:
    uint32_t m_nPrimaryColor = 0;
};

// Annotation ids only; the record holds the issue-name cache, which the
// cache's update passes through. Writes no column.
class CAnnotationIssueNameCacheQuerySet : public CBasicAnnotationQuerySet {
public:
    explicit CAnnotationIssueNameCacheQuerySet(CBinderDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return true; }
};

class CAnnotationIssueNameCacheByIdsQuerySet : public CAnnotationIssueNameCacheQuerySet {
public:
    CAnnotationIssueNameCacheByIdsQuerySet(CBinderDB* db, const std::vector<int32_t>& ids);
};

// One annotation's comment text; read-only.
class CAnnotTextOnlyQuerySet : public CBinderQuerySet {
public:
    CAnnotTextOnlyQuerySet(CBinderDB* db, uint32_t annotationId);
    int32_t GetDataKind() override { return CBinderDataTypes::eAnnotation; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    std::string m_strComments;
};

// The annotations at raw places 1 to 4 of a location in one content (any
// content for a data type other than 0, 12, 19, 20); read-only.
class CFindAnnotationByLocationQuerySet : public CBinderQuerySet {
public:
    CFindAnnotationByLocationQuerySet(CBinderDB* db, const CContentLocation& location, uint32_t contentId,
                                      int32_t dataType, int32_t unused = 0);
    int32_t GetDataKind() override { return CBinderDataTypes::eAnnotation; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    uint32_t m_nUserId = 0;
    std::string m_strAttachment;
};

// The annotations of one content with their places and primary colour, by
// display location, RawLocation1, RawLocation4; read-only. A data type with
// no content column (other than 0, 12, 19, 20) does not open.
class CAnnotationsByContentQuerySet : public CBinderQuerySet {
public:
    CAnnotationsByContentQuerySet(CBinderDB* db, uint32_t contentId, int32_t dataType);
    int32_t GetDataKind() override { return 0; }
    bool Open(bool useCompanion = false) override;
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    // The Annotation column of a data type; -1 when it has none.
    static int GetContentColumn(int32_t dataType);
    CContentLocation GetLocation() const { return m_location; }

    uint32_t m_nAnnotationId = 0;
    uint32_t m_nUserId = 0;
    std::string m_strAttachment;
    bool m_bIsQuickMark = false;
    int32_t m_nPrimaryIssue = -1;
    uint32_t m_nPrimaryColor = 0;

private:
    CContentLocation m_location;
    bool m_bValid;
};

// Progress of UpdateAnnotationIssueNameCache: a code, a number, the main
// and the detail text.
class IAnnotationProgress {
public:
    virtual ~IAnnotationProgress() = default;
    virtual void Report(int32_t code, int32_t value, const std::string& main, const std::string& detail) = 0;
};

bool LoadAnnotationById(CBinderDB* db, uint32_t annotationId, CAnnotationData& out);
bool GetAnnotationIdsOfIssue(CBinderDB* db, uint32_t issueId, std::vector<int32_t>& out);
bool RefreshAnnotationsOfIssue(CBinderDB* db, uint32_t issueId, IAnnotationProgress* progress = nullptr);
// Rebuilds the issue-name cache of the annotations of ids (through the
// cache set's update, which sends the Annotation table's events).
bool UpdateAnnotationIssueNameCache(CBinderDB* db, const std::vector<int32_t>& ids,
                                    IAnnotationProgress* progress = nullptr);

// Inserts one annotation with its issues and key facts unless one of the
// same content already stands at the same place (raw 1 to 4): then
// AnnotExists and nothing is inserted. The test and the insert are one
// decision per content (a row lock on the server). The alternative batch
// (122) inserts without the test.
class CInsertAnnotProc : public CSqlProc {
public:
    explicit CInsertAnnotProc(bool alternative = false);
    CInsertAnnotProc(CBinderDB* db, bool alternative);
    CAnnotationBaseData& Record() { return m_data; }
    // "Issues" and "KeyFacts": null for no list.
    void SetIssues(const std::vector<int32_t>* ids) { AddIdList("Issues", ids, true); }
    void SetKeyFacts(const std::vector<int32_t>* ids) { AddIdList("KeyFacts", ids, true); }

protected:
    void PrepareValues() override;
    CAnnotationBaseData m_data;
};

namespace bnd {

// The annotation look-ups over the case database (the framework's
// annotation controller builds on them).
class CAnnotCaseOps {
public:
    static constexpr int32_t kEventType = DrxEventType::kAnnotationController;
    static constexpr int32_t kCurrentChanged = 1;

    explicit CAnnotCaseOps(CBinderDB* db = nullptr) : m_pDB(db) {}
    // 0 for a rectangle (RawLocation3 or 4 set) or no annotation there.
    uint32_t FindAnnotationAtLocation(int32_t dataType, uint32_t contentId, const CContentLocation& location,
                                      uint32_t& userId, std::string& attachment);
    static int32_t ChoosePrimaryIssue(int32_t requested, const std::vector<int32_t>& issueIds);
    // False when the id is the current one; otherwise sends 8400/1.
    bool SetCurrentAnnotation(uint32_t annotationId);
    uint32_t GetCurrentAnnotation() const { return m_nCurrent; }

private:
    CBinderDB* Database() const { return m_pDB ? m_pDB : GetCurrentBinderDB(); }
    CBinderDB* m_pDB;
    uint32_t m_nCurrent = 0;
};

// The controller's event: the annotation id and its data type (16).
class CAnnotCtlrEvent : public CDrxEvent {
public:
    CAnnotCtlrEvent(int32_t code, uint32_t annotationId)
        : CDrxEvent(CAnnotCaseOps::kEventType, code), m_nAnnotationId(annotationId) {}
    uint32_t GetAnnotationId() const { return m_nAnnotationId; }
    int32_t GetDataType() const { return CBinderDataTypes::eAnnotation; }

private:
    uint32_t m_nAnnotationId;
};

}  // namespace bnd

// Registers the annotation batches (102, 122); called by CInsertAnnotProc.
void RegisterAnnotationBatches();
