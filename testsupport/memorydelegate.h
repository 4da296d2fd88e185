// An in-memory host database for word-index tests and benchmarks: documents
// (number, local id, type, status, name, the text of non-content items,
// sort position), build records, data groups and the index version, with
// the answers a case database's delegate gives. Folder work (the base
// folder, build folders, purges) is real, in the folders the tests give.
//
// Threads: one thread at a time, as an engine uses its delegate.
#pragma once

#include "search/searchdelegate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

struct SMemoryDocument {
    uint32_t docNumber = 0;
    uint32_t localId = 0;
    uint16_t docType = 0;
    uint32_t status = kDocStatusToIndex;
    std::string name;
    std::string text;  // of an annotation (8) or key fact (10)
    uint32_t sortPosition = 0;
};

// A remap the engine asked for: the document and the page its mapper gave
// each of the document's annotation locations.
struct SMemoryRemap {
    uint32_t docNumber = 0;
    uint16_t docType = 0;
    std::vector<uint16_t> pages;
    bool operator==(const SMemoryRemap&) const = default;
};

struct SMemoryBuild {
    uint32_t id = 0;
    uint32_t status = 0;
};

class CMemorySearchDelegate;

// A set of document rows (copies); a status set on a row is written to the
// delegate as well.
class CMemoryDocTableSet : public IDocumentsTableSet {
public:
    explicit CMemoryDocTableSet(CMemorySearchDelegate* owner) : m_owner(owner) {}

    uint32_t GetDocNumber() override { return Row() ? Row()->docNumber : 0; }
    uint32_t GetLocalId() override { return Row() ? Row()->localId : 0; }
    uint16_t GetType() override { return Row() ? Row()->docType : 0; }
    uint32_t GetDocStatus() override { return Row() ? Row()->status : 0; }
    std::string GetName() override { return Row() ? Row()->name : std::string(); }
    void SetDocStatus(uint32_t status) override;
    bool IsOpen() override { return Row() != nullptr; }
    bool MoveFirst() override;
    bool MoveNext() override;
    bool Close() override;
    uint32_t GetCount() override { return uint32_t(m_rows.size()); }
    bool ReservedOperation() override { return true; }

    // Filling (by the delegate).
    void Reset(std::vector<SMemoryDocument> rows);
    const std::vector<SMemoryDocument>& Rows() const { return m_rows; }
    // The document numbers of the rows, in their order.
    std::vector<uint32_t> DocNumbers() const;

private:
    SMemoryDocument* Row() { return m_cursor < m_rows.size() ? &m_rows[m_cursor] : nullptr; }

    CMemorySearchDelegate* m_owner;
    std::vector<SMemoryDocument> m_rows;
    size_t m_cursor = 0;
};

class CMemorySearchDelegate : public ISearchClientDBDelegate {
public:
    // --- setting up ---
    // A new document row (numbers from 1); answers its number.
    uint32_t AddDocumentRow(uint32_t localId, uint16_t docType, uint32_t status, const std::string& name = {},
                            const std::string& text = {});
    void SetVersion(uint32_t major, uint32_t minor) { m_version = {major, minor}; }
    void ClearVersion() { m_version.reset(); }
    void SetDatabaseOpen(bool open) { m_bDatabaseOpen = open; }
    void AddBuild(uint32_t id, uint32_t status) { m_builds[id] = status; }
    void SetSortPosition(uint32_t docNumber, uint32_t position);
    // The stored locations of a document's annotations (character offsets
    // of a native document).
    void SetAnnotationLocations(uint32_t docNumber, std::vector<uint32_t> locations)
    {
        m_annotations[docNumber] = std::move(locations);
    }
    // A query that fails (14 from the listing and scope calls).
    void SetQueriesFail(bool fail) { m_bQueriesFail = fail; }

    // --- looking ---
    const std::vector<SMemoryDocument>& Documents() const { return m_documents; }
    const SMemoryDocument* FindDocument(uint32_t docNumber) const;
    std::optional<uint32_t> BuildStatus(uint32_t id) const;
    std::vector<uint32_t> BuildIds() const;
    // The sort keys of the documents, as a build's caller supplies them.
    std::vector<SSortWordIndexRow> GetSortRows() const;
    int CloseDatabaseCalls() const { return m_nCloseCalls; }
    const std::vector<SMemoryRemap>& RemapCalls() const { return m_remapCalls; }
    uint16_t GetDocumentType() const { return m_docType; }

    // --- the delegate ---
    int32_t Open(const std::string& baseFolder, bool createBuild) override;
    bool CloseDatabase() override;
    int32_t GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create) override;
    int32_t GetMajorVersion(uint32_t& version) override;
    int32_t GetMinorVersion(uint32_t& version) override;
    bool HasDocument(uint32_t localId, uint16_t docType) override;
    uint32_t GetWIDocId(uint32_t localId, uint16_t docType) override;
    bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool RemoveDocument(uint32_t localId, uint16_t docType) override;
    bool PrepareReplicationTarget(bool first, bool second) override;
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
    // A new build record (one above the highest, 0 for the first), not
    // active until committed.
    bool CreateBuildID(uint32_t& buildId, uint32_t value) override;
    bool CommitBuildID(uint32_t buildId) override;
    bool ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus) override;
    bool UpdateDocumentsStatus(IDocumentsTableSet& documents) override;
    // Removes the folders and records of the builds below the active one;
    // a folder an engine is logged in to stays, with its record, for a
    // later purge.
    bool PurgeOldBuilds(const std::string& baseFolder) override;
    IDocumentsTableSet* CreateDocumentsTableSet() override;
    bool GetDocumentsToIndex(IDocumentsTableSet& set, bool rebuildAll) override;
    bool GetRealtimeFilesToIndex(IDocumentsTableSet& set) override;
    bool GetDocumentsToRemove(IDocumentsTableSet& set, std::set<uint32_t>& docNumbers) override;
    bool GetIndexedDocumentsByType(IDocumentsTableSet& set) override;
    int32_t GetDocumentByLocalId(IDocumentsTableSet& set, uint16_t docType, uint32_t localId) override;
    int32_t GetDocumentsInScope(IDocumentsTableSet& set, const uint32_t* localId, int32_t scopeGroup,
                                const uint16_t* docType, int32_t scopeFlags) override;
    int32_t GetAllDocuments(IDocumentsTableSet& set) override;
    bool GetNonContentText(uint32_t localId, uint16_t docType, std::string& text) override;
    bool SetDocumentStatus(uint32_t docNumber, uint32_t status) override;
    bool RemapAnnotationLocations(uint32_t docNumber, uint16_t docType, ILocationMapper& mapper) override;
    bool CreateIndexFiles(const std::string& folder) override;
    bool CreateBuildIndexFiles(const std::string& activeFolder, const std::string& workFolder,
                               bool rebuildAll) override;
    bool RemoveIndexFolder(const std::string& folder) override;
    bool RemoveFolder(const std::string& folder) override;
    void SetDocumentType(uint16_t docType) override { m_docType = docType; }

private:
    template <class Keep>
    std::vector<SMemoryDocument> Select(Keep keep) const;
    bool Fill(IDocumentsTableSet& set, std::vector<SMemoryDocument> rows);
    SMemoryDocument* FindIndexed(uint32_t localId, uint16_t docType);

    std::vector<SMemoryDocument> m_documents;
    std::map<uint32_t, uint32_t> m_builds;  // id -> status
    std::map<uint32_t, std::vector<SGroupMember>> m_groups;
    std::optional<std::pair<uint32_t, uint32_t>> m_version{std::pair<uint32_t, uint32_t>{2, 2}};
    bool m_bDatabaseOpen = true;
    bool m_bQueriesFail = false;
    int m_nCloseCalls = 0;
    std::map<uint32_t, std::vector<uint32_t>> m_annotations;
    std::vector<SMemoryRemap> m_remapCalls;
    uint16_t m_docType = 0;
};

// The content kinds of a scope mask: the document types each bit selects.
bool ScopeFlagsSelectType(int32_t flags, uint16_t docType);

}  // namespace qvtest
