// The case's issues: the issue record with its outline number and sort
// text, the query sets over Issue, IssueRelationship and IssueAnnotation,
// the whole issue tree (CHierarchicalIssueQuerySet::GetIssues), the batch
// writer that stores new, changed and deleted issues in one transaction,
// and the issue events of the event bus.
//
// Every value the writer stores is bound; SQL text with literals is built
// only for a remote-access database, where it travels to the server.
//
// Threads: a set or writer on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/keyfactsets.h"  // CSimpleIssueData
#include "util/eventbus.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CIssueIDList;

// The host's issue deletion (400, 8): every list that follows the issue
// events drops the issue.
class CIssueRemovedEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kIssueRemoval;
    static constexpr int32_t kCode = DrxEventCode::kBeforeDelete;
    explicit CIssueRemovedEvent(uint32_t issueId) : CDrxEvent(kType, kCode), m_nIssueId(issueId) {}
    uint32_t m_nIssueId;
};

// The host's issue choice (1900, 4): the ids still chosen, in their new
// order; an empty array changes nothing.
class CIssueRetainEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kIssueRetain;
    static constexpr int32_t kCode = DrxEventCode::kReorder;
    explicit CIssueRetainEvent(std::vector<uint32_t> ids) : CDrxEvent(kType, kCode), m_ids(std::move(ids)) {}
    std::vector<uint32_t> m_ids;
};

// Issue ids in order (at most kMaxCount through Add). A list made
// following the issue events keeps itself current with the two host
// events above while it lives; other lists are plain ids, and the vector
// operations stay for callers that use a list so. A copy has the ids and
// follows when its source does; assignment changes only the ids.
//
// Threads: a following list is made, changed and destroyed on the event
// bus's thread.
class CIssueIDList : public std::vector<uint32_t>, public CEventConsumer {
public:
    static constexpr size_t kMaxCount = 32767;
    enum class ESubscribe { kNo, kYes };

    CIssueIDList() = default;
    explicit CIssueIDList(ESubscribe subscribe);
    CIssueIDList(std::initializer_list<uint32_t> ids) : std::vector<uint32_t>(ids) {}
    CIssueIDList(const CIssueIDList& other);
    CIssueIDList& operator=(const CIssueIDList& other);
    // Empties the list and leaves the bus.
    ~CIssueIDList() override;

    // False (nothing added) when the list is full.
    bool Add(uint32_t id);
    bool Contains(uint32_t id) const;
    // An index past the end changes nothing.
    void RemoveAt(size_t index);
    // Every entry equal to the id; the others keep their order.
    void RemoveId(uint32_t id);
    // Keeps the listed ids the event names, in the event's order, once per
    // occurrence there.
    void RetainIds(const CIssueRetainEvent& event);
    void Clear() { clear(); }
    bool IsFollowingEvents() const { return m_bSubscribed; }

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CIssueIDList"; }

private:
    void Follow();

    bool m_bSubscribed = false;
};

// Splits text at the delimiter (runs give no empty pieces), trims each
// piece and reads it as a decimal number; numbers other than 0 are
// appended (a piece that is no number reads as 0). The list is emptied
// first.
void ParseNumberList(const std::string& text, char delimiter, CIssueIDList& out);

class CIssueData {
public:
    virtual ~CIssueData() = default;

    // The parent's number, "." and the Rank (only the Rank at the root);
    // ".0" appended when the whole text has no ".".
    std::string GetOutlineNumber() const;
    // Nine characters: the first three numbers of Numbering in base 36,
    // three lower-case digits each ("000" for a missing number or one above
    // 46655).
    std::string GetSortKey() const;
    // Name with every "'" doubled (the remote form's literal).
    std::string GetSqlName() const;
    uint32_t GetParentId() const { return Parent ? Parent->IssueId : 0; }

    static constexpr uint32_t kNewIssue = 0xFFFFFFFFu;

    uint32_t IssueId = 0;  // kNewIssue: not stored yet
    std::string Name;
    std::string Numbering;
    int32_t Color = -1;
    bool m_bMarked = false;   // the issue manager's
    bool m_bChanged = false;  // the issue manager's
    int32_t Rank = 0;
    std::shared_ptr<CIssueData> Parent;

private:
    std::string RawOutlineNumber() const;
};

using CIssueDataPtr = std::shared_ptr<CIssueData>;
using CCIssueDataVector = std::vector<CIssueDataPtr>;

// The sort text of a numbering ("3.2.1" gives "003002001").
std::string GetSortKey(const std::string& numbering);
// The position of the first issue with the id; 0xFFFFFFFF when none.
uint32_t FindIssueIndexById(const CCIssueDataVector& list, uint32_t issueId);

// ---- query sets ---------------------------------------------------------------

// IU.IssueId, IU.Color, IU.Name, IU.Numbering; by IU.SortOrder unless a sort
// is given. Writes Color, Name and Numbering. Deleting an issue rebuilds the
// issue-name cache of the annotations still linked to it.
class CBasicIssueQuerySet : public CBinderQuerySet {
public:
    explicit CBasicIssueQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eIssue; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void BeginDelete() override;
    void EndDelete() override;

    // Clears both marks, then the id, colour, name and numbering of the row.
    virtual void GetIssueData(CIssueData& out) const;
    virtual void SetIssueData(const CIssueData& in);

    uint32_t m_nIssueId = 0;
    int32_t m_nColor = 0;
    std::string m_strName;
    std::string m_strNumbering;

protected:
    uint32_t m_nDeletedIssueId = 0;
};

// With IR.ParentIssueId and IR.Rank (issues without a relationship row are
// not returned).
class CHierarchicalIssueQuerySet : public CBasicIssueQuerySet {
public:
    explicit CHierarchicalIssueQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
    virtual void GetIssueDataWithParent(CIssueData& out, uint32_t& parentId) const;
    // Loads every issue (in the set's order); with buildTree each issue gets
    // its parent record (an unknown parent is logged and leaves a root, and
    // so does a parent that would close a loop).
    bool GetIssues(CCIssueDataVector& list, bool buildTree);

    uint32_t m_nParentId = 0;
    int32_t m_nRank = 0;
};

class CBasicIssueByIdQuerySet : public CBasicIssueQuerySet {
public:
    CBasicIssueByIdQuerySet(CBinderDB* db, uint32_t issueId);
};

// The issues of one annotation.
class CBasicIssueAnnotationQuerySet : public CBasicIssueQuerySet {
public:
    CBasicIssueAnnotationQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort = nullptr);
};

// IA.IssueId, IA.AnnotationId; callers add their restrictions. No events.
class CBasicIssueIdListQuerySet : public CBinderQuerySet {
public:
    explicit CBasicIssueIdListQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    void BeginDelete() override { m_nDeletedAnnotationId = m_nAnnotationId; }

    uint32_t m_nIssueId = 0;
    uint32_t m_nAnnotationId = 0;

private:
    uint32_t m_nDeletedAnnotationId = 0;
};

// IA.IssueId, IU.Name, IU.Color; read-only, no events.
class CIssueNameIdListQuerySet : public CBinderQuerySet {
public:
    explicit CIssueNameIdListQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }

    uint32_t m_nIssueId = 0;
    std::string m_strName;
    int32_t m_nColor = 0;
};

// The issue names and colours of one annotation, by name.
class CIssueNameByAnnotIdListQuerySet : public CIssueNameIdListQuerySet {
public:
    CIssueNameByAnnotIdListQuerySet(CBinderDB* db, uint32_t annotationId);
};

// The issue's Name; empty when it cannot be read.
std::string GetIssueNameById(CBinderDB* db, uint32_t issueId);

// ---- the writer ----------------------------------------------------------------

// Stores new, changed and deleted issues in one transaction: all of it or
// nothing. New issues get their ids; modified receives the annotations whose
// primary issue was deleted or changed (read before the deletions).
class CIssueDbWriter {
public:
    virtual ~CIssueDbWriter() = default;
    [[nodiscard]] bool WriteIssues(CBinderDB* db, const CCIssueDataVector& newIssues, const CCIssueDataVector& changedIssues,
                     const CIssueIDList& deletedIds, CIssueIDList& modified);

    // The batch's T-SQL text for a remote-access server (literals escaped);
    // built by WriteIssues there, and for diagnostics.
    std::string BuildRemoteBatch(const CCIssueDataVector& newIssues, const CCIssueDataVector& changedIssues,
                                 const CIssueIDList& deletedIds);
    const std::string& GetError() const { return m_strError; }

private:
    [[nodiscard]] bool WriteBound(CBinderDB& db, const CCIssueDataVector& newIssues, const CCIssueDataVector& changedIssues,
                    const CIssueIDList& deletedIds, CIssueIDList& modified);
    // "NULL", the stored parent's id, or "@IssueId<n>"; empty for a new
    // parent outside this batch.
    std::string GetParentIdExpr(const CIssueData& issue) const;

    std::map<const CIssueData*, size_t> m_newIssues;
    std::string m_strError;
};

// Writes the whole issue tree back with outline numbers and sort keys made
// from it (the case upgrade's rewrite): parents kept, an orphan a root. True
// for a case without issues.
bool RewriteIssueTree(CBinderDB& db);

// ---- events --------------------------------------------------------------------

// An issue change on the event bus (type 17200) with the issue it is about:
// 9 deleted, 11 inserted, 13 changed, 4 the order changed (CSortIssueEvent).
class CIssueEvent : public CDrxEvent, public CSimpleIssueData {
public:
    static constexpr int32_t kType = DrxEventType::kIssue;
    static constexpr int32_t kDeleted = DrxEventCode::kDeleted;
    static constexpr int32_t kInserted = DrxEventCode::kAdded;
    static constexpr int32_t kChanged = DrxEventCode::kChanged;
    static constexpr int32_t kSorted = DrxEventCode::kReorder;

    explicit CIssueEvent(int32_t code) : CDrxEvent(kType, code) {}
    // An issue deleted.
    explicit CIssueEvent(uint32_t issueId) : CDrxEvent(kType, kDeleted) { IssueId = issueId; }
    CIssueEvent(uint32_t issueId, const std::string& name, int32_t color, int32_t code, uint32_t parentId,
                int32_t rank, const std::string& number)
        : CDrxEvent(kType, code) {
        IssueId = issueId;
        Name = name;
        Color = color;
        ParentIssueId = static_cast<int32_t>(parentId);
        Rank = rank;
        Number = number;
    }
};

class CSortIssueEvent : public CIssueEvent {
public:
    CSortIssueEvent() : CIssueEvent(kSorted) {}
};
