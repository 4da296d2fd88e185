// The case's data groups: the query sets over QvGroup and GroupMembers with
// their change events, the member sets the word index picks a group's
// items with, and the batches that store a whole group with its members in
// one transaction (1001 delete, 1002 insert, 1003 update).
//
// The insert's name test runs inside its transaction, serialised with
// every other insert of the case (the server's row lock, SQLite's write
// lock), so two inserts of one name never both land.
//
// Threads: a set or batch on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/datagroup.h"
#include "binderdb/sqlproc.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A QvGroup event with the group's name (empty after a delete).
class CBinderDBGroupEvent : public CBinderDBEvent {
public:
    using CBinderDBEvent::CBinderDBEvent;
    std::string m_strGroupName;
};

// A GroupMembers event with the group and the member's content (a document
// as 12, anything else as the transcript id with type 0).
class CBinderDBGroupMemberEvent : public CBinderDBEvent {
public:
    using CBinderDBEvent::CBinderDBEvent;
    uint32_t m_nGroupId = 0;
    uint32_t m_nContentId = 0;
    int32_t m_nContentType = 0;
};

class CBasicGroupQuerySet : public CBinderQuerySet {
public:
    explicit CBasicGroupQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eDataGroup; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    CBinderDBEvent* CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId, int32_t dataKind) override;

    uint32_t m_nGroupId = 0;
    std::string m_strName;
    bool m_bAllTx = false, m_bAllDoc = false, m_bAllRes = false, m_bAllPle = false, m_bAllKF = false,
         m_bAllChar = false, m_bAllNotes = false, m_bIsVisible = true, m_bAllOutline = false;
};

class CBasicGroupByIdQuerySet : public CBasicGroupQuerySet {
public:
    CBasicGroupByIdQuerySet(CBinderDB* db, uint32_t groupId, CSortInfo* sort = nullptr);
};

class CFindGroupByNameQuerySet : public CBasicGroupQuerySet {
public:
    CFindGroupByNameQuerySet(CBinderDB* db, const std::string& name, CSortInfo* sort = nullptr);
};

// The ids of the groups other than 1, 4 and 5; read-only.
class CGroupIdQuerySet : public CBinderQuerySet {
public:
    explicit CGroupIdQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eDataGroup; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    uint32_t m_nGroupId = 0;
};

struct CBasicGroupMemberData {
    virtual ~CBasicGroupMemberData() = default;
    uint32_t GroupId = 0, TranscriptId = 0, DocumentId = 0, ResearchId = 0, PleadingId = 0, KeyFactId = 0,
             OutlineId = 0, CharacterId = 0;
};

// Every GroupMembers column. A row has no identity: updating a loaded row
// writes nothing and answers true.
class CBasicGroupMemberQuerySet : public CBinderQuerySet {
public:
    static constexpr int32_t kGroupMemberKind = 4;
    explicit CBasicGroupMemberQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return kGroupMemberKind; }
    int32_t GetEventObjectType() override { return bndSchema::kGroupMembers; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    bool UpdateCurrentRecord() override;
    CBinderDBEvent* CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId, int32_t dataKind) override;
    CBasicGroupMemberData& Record() { return m_data; }

protected:
    CBasicGroupMemberData m_data;
};

class CBasicGroupMemberByIdQuerySet : public CBasicGroupMemberQuerySet {
public:
    CBasicGroupMemberByIdQuerySet(CBinderDB* db, uint32_t groupId, CSortInfo* sort = nullptr);

protected:
    void AddNotNull(int column);
    // Inner join of table on the member column, and its image (and OCR) test.
    void AddContentTest(int memberColumn, int table, int idColumn, int imageColumn, int ocrColumn, bool image);
};

#define QV_GROUP_MEMBER_SET(NAME, BASE) \
    class NAME : public BASE {          \
    public:                             \
        NAME(CBinderDB* db, uint32_t groupId, CSortInfo* sort = nullptr); \
    };
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyTxQuerySet, CBasicGroupMemberByIdQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyExQuerySet, CBasicGroupMemberByIdQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyExOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyExQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyExOnlyVTQuerySet, CBasicGroupMemberByIdOnlyExQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyResQuerySet, CBasicGroupMemberByIdQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyResOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyResQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyResOnlyVTQuerySet, CBasicGroupMemberByIdOnlyResQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyPleadQuerySet, CBasicGroupMemberByIdQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyPleadOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyPleadQuerySet)
QV_GROUP_MEMBER_SET(CBasicGroupMemberByIdOnlyPleadOnlyVTQuerySet, CBasicGroupMemberByIdOnlyPleadQuerySet)
#undef QV_GROUP_MEMBER_SET

// A group batch: the group's values (name, flags, each type's include flag
// and list) and, after the run, the explicit lists of select-all sets with
// exclusions.
class CDataGroupProc : public CSqlProc {
public:
    CDataGroupProc(CDataGroup* group, CBinderDB* db, int number);
    void SetUseOnlyActiveCharacters(int32_t value) { m_nUseOnlyActiveCharacters = value; }

protected:
    void PrepareValues() override;
    void ProcessResults() override;
    void AddContentSetValues(int type, const char* word);
    void ReadContentSetList(int type, const char* word);

    CDataGroup* m_pGroup;
    CBinderDB* m_pBinderDB;
    int32_t m_nUseOnlyActiveCharacters = 0;
};

class CInsertDataGroupProc : public CDataGroupProc {
public:
    CInsertDataGroupProc(CDataGroup* group, CBinderDB* db);
    // All ones until a run without a name conflict.
    uint32_t GetNewGroupId() const { return m_nNewGroupId; }

protected:
    // Throws "The data group '%s' already exists." on a name conflict.
    void ProcessResults() override;
    uint32_t m_nNewGroupId = 0xFFFFFFFFu;
};

class CUpdateDataGroupProc : public CDataGroupProc {
public:
    CUpdateDataGroupProc(CDataGroup* group, CBinderDB* db);

protected:
    void PrepareValues() override;
};

// The delete batch's number (run through a plain CSqlProc with "GroupId").
inline constexpr int kDeleteDataGroupBatch = 1001;

// Registers 1001 to 1003; called by the group batches.
void RegisterDataGroupBatches();
