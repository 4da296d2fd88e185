// The word index's bookkeeping in the case database: CQVWordIndexDBDelegate
// answers the search engine (ISearchClientDBDelegate) from the tables
// WIDocuments, WIGroupMembers, WIBuildInfo and WIVersion, makes and removes
// the index's build folders, and gives the text of annotations and key
// facts, which have no file of their own.
//
// Every value (local ids, types, names, the lock owner) is bound; the
// writers that decide on a row (a group member) are serialised per row.
//
// Ownership: the case database is not owned. Threads: the engine's, one
// call at a time.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/openqueryset.h"
#include "search/searchdelegate.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qvdbwi {

// A set over one word-index table opened on a free statement with bound
// values; its columns are read by name.
class CWITableSet : public COpenQuerySet {
public:
    explicit CWITableSet(CSandorianDB* db) : COpenQuerySet(db) {}
    bool OpenBound(const std::string& sql, const std::vector<ado::Variant>& params, bool updateable);
    // 0 when the column is missing or empty.
    uint32_t ULong(const char* column) const;
    std::string Text(const char* column) const;
    bool HasRow();
    // The engine steps past the last row to learn that it has ended.
    bool StepBackAtEnds() override { return false; }
};

class CDocumentsTableSet : public CWITableSet {
public:
    explicit CDocumentsTableSet(CSandorianDB* db);
};
class CDocumentsLocalIdTableSet : public CWITableSet {
public:
    explicit CDocumentsLocalIdTableSet(CSandorianDB* db);
};
class CSearchGroupListTableSet : public CWITableSet {
public:
    explicit CSearchGroupListTableSet(CSandorianDB* db);
};
class CSearchGroupsLocalIdTableSet : public CWITableSet {
public:
    explicit CSearchGroupsLocalIdTableSet(CSandorianDB* db);
};
class CBuildInfoTableSet : public CWITableSet {
public:
    explicit CBuildInfoTableSet(CSandorianDB* db);
};
class CVersioningTableSet : public CWITableSet {
public:
    explicit CVersioningTableSet(CSandorianDB* db);
};

}  // namespace qvdbwi

// The engine's face of WIDocuments rows. A status set here changes the row
// only when the delegate's UpdateDocumentsStatus writes it.
class CQVDBWIDocumentsTableSet : public qvdbwi::CDocumentsTableSet, public IDocumentsTableSet {
public:
    explicit CQVDBWIDocumentsTableSet(CSandorianDB* db) : qvdbwi::CDocumentsTableSet(db) {}
    uint32_t GetDocNumber() override { return ULong("WIDocId"); }
    uint32_t GetLocalId() override { return ULong("LocalId"); }
    uint16_t GetType() override { return static_cast<uint16_t>(ULong("Type")); }
    uint32_t GetDocStatus() override;
    std::string GetName() override { return Text("Name"); }
    void SetDocStatus(uint32_t status) override;
    bool IsOpen() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    [[nodiscard]] bool Close() override;
    uint32_t GetCount() override;
    bool ReservedOperation() override;

    // The set on a free statement (the delegate's queries).
    bool OpenStatement(const std::string& sql, const std::vector<ado::Variant>& params, bool updateable);

private:
    std::vector<std::pair<int, uint32_t>> m_statuses;  // (row index, status set)
};

class CQVWordIndexDBDelegate : public ISearchClientDBDelegate {
public:
    explicit CQVWordIndexDBDelegate(CBinderDB* db) : m_pDB(db) {}
    ~CQVWordIndexDBDelegate() override { m_pDB = nullptr; }

    int32_t Open(const std::string& baseFolder, bool createBuild) override;
    [[nodiscard]] bool CloseDatabase() override { return true; }
    int32_t GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create) override;
    int32_t GetMajorVersion(uint32_t& version) override;
    int32_t GetMinorVersion(uint32_t& version) override;
    bool HasDocument(uint32_t localId, uint16_t docType) override;
    uint32_t GetWIDocId(uint32_t localId, uint16_t docType) override;
    bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool RemoveDocument(uint32_t localId, uint16_t docType) override;
    // Drops removed rows and sets indexed ones back (reset), after the
    // orphans' rows (removeOrphans).
    bool PrepareReplicationTarget(bool reset, bool removeOrphans) override;
    // A changed item's new row (its groups kept); an empty name keeps the old.
    bool UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds) override;
    uint32_t GetMaxDocumentNumber() override;
    bool HostOperation14(uint32_t) override { return true; }
    bool HostOperation15(uint32_t, uint32_t) override { return true; }
    bool ClearGroup(uint32_t groupId) override;
    bool GetGroupIds(std::vector<uint32_t>& groupIds) override;
    bool AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds) override;
    bool GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members) override;
    bool CreateBuildID(uint32_t& buildId, uint32_t flag) override;
    [[nodiscard]] bool CommitBuildID(uint32_t buildId) override;
    bool ForceActiveBuildID(uint32_t buildId, bool useStatus, uint32_t buildStatus) override;
    bool UpdateDocumentsStatus(IDocumentsTableSet& documents) override;
    bool PurgeOldBuilds(const std::string& baseFolder) override;
    IDocumentsTableSet* CreateDocumentsTableSet() override;
    bool GetDocumentsToIndex(IDocumentsTableSet& set, bool includeIndexed) override;
    bool GetRealtimeFilesToIndex(IDocumentsTableSet& set) override;
    bool GetDocumentsToRemove(IDocumentsTableSet& set, std::set<uint32_t>& docNumbers) override;
    bool GetIndexedDocumentsByType(IDocumentsTableSet& set) override;
    int32_t GetDocumentByLocalId(IDocumentsTableSet& set, uint16_t docType, uint32_t localId) override;
    int32_t GetDocumentsInScope(IDocumentsTableSet& set, const uint32_t* localId, int32_t scopeGroup,
                                const uint16_t* docType, int32_t scopeFlags) override;
    int32_t GetAllDocuments(IDocumentsTableSet& set) override;
    bool GetNonContentText(uint32_t localId, uint16_t docType, std::string& text) override;
    // No viewer window in this build (native text comes from the document
    // viewer kit): logged, none.
    CViewerTechWnd* GetViewerTechWindow() override;
    bool SetDocumentStatus(uint32_t docNumber, uint32_t status) override;
    bool RemapAnnotationLocations(uint32_t localId, uint16_t docType, ILocationMapper& mapper) override;
    bool CreateIndexFiles(const std::string& folder) override;
    bool CreateBuildIndexFiles(const std::string& activeFolder, const std::string& workFolder,
                               bool rebuildAll) override;
    bool RemoveIndexFolder(const std::string& folder) override;
    bool RemoveFolder(const std::string& folder) override;

    // The word-index managers' own operations.
    bool AddContentToSearchGroup(uint32_t groupId, uint32_t contentId, int32_t dataType);
    bool AddWIVersionMinor();
    bool RemoveRealtimeDocumentsFromDatabase(const std::vector<uint32_t>& transcriptIds);
    bool MarkRealtimeDocumentsForIndexing(const std::vector<uint32_t>& transcriptIds);

    // The kind clause of a scope's flags (for the scope statement).
    static std::string BuildKindClause(int32_t flags, const ado::Dialect& dialect, std::vector<ado::Variant>& params);

private:
    bool Run(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error = nullptr);
    bool CreateBuild(uint32_t& buildId, bool flag);
    CQVDBWIDocumentsTableSet* Table(IDocumentsTableSet& set);
    bool RemoveOrphanDocuments();
    bool RemoveOrphanAnnotations();
    bool UpdateRealtimeStatus(const std::vector<uint32_t>& ids, uint32_t status, const uint32_t* fromStatus);

    CBinderDB* m_pDB;
};

// Registers the word-index batches (1004 to 1006, 1025); the delegate does.
void RegisterWordIndexBatches();
