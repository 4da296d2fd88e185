// What the search engine asks its host about the documents outside the
// index: which build folder is active, the index version, which documents
// exist with which type, status and name, which data groups hold them.
//
// ISearchClientDBDelegate is that host. The case library answers over its
// case database; the main program, which indexes one document per index
// folder, uses CDefaultSearchClientDBDelegate, whose fixed answers describe
// exactly one document, number 1, of the type the program sets.
//
// Lists of documents travel as document table sets (IDocumentsTableSet):
// cursors over rows of document number, local id, type, status and name.
// A set made by CreateDocumentsTableSet belongs to the caller.
//
// Result codes are ESCResult values (searchsd.h); bool answers are true on
// success. Threads: a delegate is used by its engine, under the engine's
// own serialisation.
#pragma once

#include "search/searchsd.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CViewerTechWnd;

// Document statuses.
enum EDocumentStatus : uint32_t {
    kDocStatusToIndex = 1,
    kDocStatusIndexed = 2,
    kDocStatusToRemove = 3,
    kDocStatusRemoved = 4,
};

// Document types of the word index.
enum EWordIndexDocType : uint16_t {
    kDocTypeTranscript = 1,
    kDocTypeImage = 2,
    kDocTypeNative3 = 3,
    kDocTypeNative4 = 4,
    kDocTypeNative5 = 5,
    kDocTypeImage6 = 6,
    kDocTypeImage7 = 7,
    kDocTypeAnnotation = 8,
    kDocTypeKeyFact = 10,
    kDocTypeRealtime = 11,
};

// What a native pass that repaired a document's page information hands
// its host: the page a stored location (a character offset) lies on now,
// so that the host moves the document's annotations to their pages.
class ILocationMapper {
public:
    virtual ~ILocationMapper() = default;
    virtual uint16_t GetPage(uint32_t location) = 0;
};

class IDocumentsTableSet {
public:
    virtual ~IDocumentsTableSet() = default;
    virtual uint32_t GetDocNumber() = 0;
    virtual uint32_t GetLocalId() = 0;
    virtual uint16_t GetType() = 0;
    virtual uint32_t GetDocStatus() = 0;
    virtual std::string GetName() = 0;
    // Sets the current row's status.
    virtual void SetDocStatus(uint32_t status) = 0;
    // True while the set has a current row.
    virtual bool IsOpen() = 0;
    // False when there is no row (no more rows).
    virtual bool MoveFirst() = 0;
    virtual bool MoveNext() = 0;
    [[nodiscard]] virtual bool Close() = 0;
    virtual uint32_t GetCount() = 0;
    virtual bool ReservedOperation() = 0;
};

class ISearchClientDBDelegate {
public:
    virtual ~ISearchClientDBDelegate() = default;
    // First of the engine's open: may make the base folder, its "wheel\"
    // and the active build folder.
    virtual int32_t Open(const std::string& baseFolder, bool createBuild) = 0;
    [[nodiscard]] virtual bool CloseDatabase() = 0;
    virtual int32_t GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create) = 0;
    virtual int32_t GetMajorVersion(uint32_t& version) = 0;
    virtual int32_t GetMinorVersion(uint32_t& version) = 0;
    // The document is in the index with status 1 or 2.
    virtual bool HasDocument(uint32_t localId, uint16_t docType) = 0;
    // The document number of a document with status 1 or 2.
    virtual uint32_t GetWIDocId(uint32_t localId, uint16_t docType) = 0;
    virtual bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name) = 0;
    virtual bool RemoveDocument(uint32_t localId, uint16_t docType) = 0;
    virtual bool PrepareReplicationTarget(bool first, bool second) = 0;
    virtual bool UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name) = 0;
    virtual bool GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds) = 0;
    virtual uint32_t GetMaxDocumentNumber() = 0;
    virtual bool HostOperation14(uint32_t value) = 0;
    virtual bool HostOperation15(uint32_t first, uint32_t second) = 0;
    virtual bool ClearGroup(uint32_t groupId) = 0;
    virtual bool GetGroupIds(std::vector<uint32_t>& groupIds) = 0;
    virtual bool AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) = 0;
    virtual bool RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) = 0;
    virtual bool GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds) = 0;
    virtual bool GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members) = 0;
    virtual bool CreateBuildID(uint32_t& buildId, uint32_t value) = 0;
    [[nodiscard]] virtual bool CommitBuildID(uint32_t buildId) = 0;
    virtual bool ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus) = 0;
    virtual bool UpdateDocumentsStatus(IDocumentsTableSet& documents) = 0;
    virtual bool PurgeOldBuilds(const std::string& baseFolder) = 0;
    // A new set, owned by the caller.
    virtual IDocumentsTableSet* CreateDocumentsTableSet() = 0;
    virtual bool GetDocumentsToIndex(IDocumentsTableSet& set, bool rebuildAll) = 0;
    virtual bool GetRealtimeFilesToIndex(IDocumentsTableSet& set) = 0;
    virtual bool GetDocumentsToRemove(IDocumentsTableSet& set, std::set<uint32_t>& docNumbers) = 0;
    virtual bool GetIndexedDocumentsByType(IDocumentsTableSet& set) = 0;
    virtual int32_t GetDocumentByLocalId(IDocumentsTableSet& set, uint16_t docType, uint32_t localId) = 0;
    // The documents a query searches. localId and docType may be null; the
    // engine passes null for both and the query's group and flags.
    virtual int32_t GetDocumentsInScope(IDocumentsTableSet& set, const uint32_t* localId, int32_t scopeGroup,
                                        const uint16_t* docType, int32_t scopeFlags) = 0;
    virtual int32_t GetAllDocuments(IDocumentsTableSet& set) = 0;
    virtual bool GetNonContentText(uint32_t localId, uint16_t docType, std::string& text) = 0;
    // A window the native-document indexer reads through, or none.
    virtual CViewerTechWnd* GetViewerTechWindow() { return nullptr; }
    virtual bool SetDocumentStatus(uint32_t docNumber, uint32_t status) = 0;
    virtual bool RemapAnnotationLocations(uint32_t docNumber, uint16_t docType, ILocationMapper& mapper) = 0;
    virtual bool CreateIndexFiles(const std::string& folder) = 0;
    virtual bool CreateBuildIndexFiles(const std::string& activeFolder, const std::string& workFolder,
                                       bool rebuildAll) = 0;
    // Removes an index folder only when no engine is logged in to it.
    virtual bool RemoveIndexFolder(const std::string& folder) = 0;
    virtual bool RemoveFolder(const std::string& folder) = 0;
    virtual void SetDocumentType(uint16_t /*docType*/) {}
};

// The main program's delegate: one document, number 1 (local id 1), of the
// type set by SetDocumentType, in build 0 of an index of version 2.2; no
// groups, nothing to index or remove.
class CDefaultSearchClientDBDelegate : public ISearchClientDBDelegate {
public:
    int32_t Open(const std::string& baseFolder, bool createBuild) override;
    [[nodiscard]] bool CloseDatabase() override;
    int32_t GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create) override;
    int32_t GetMajorVersion(uint32_t& version) override;
    int32_t GetMinorVersion(uint32_t& version) override;
    // True for the types 2 and 5 only, whatever the local id.
    bool HasDocument(uint32_t localId, uint16_t docType) override;
    uint32_t GetWIDocId(uint32_t localId, uint16_t docType) override;
    bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool RemoveDocument(uint32_t localId, uint16_t docType) override;
    bool PrepareReplicationTarget(bool first, bool second) override;
    bool UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name) override;
    bool GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds) override;
    uint32_t GetMaxDocumentNumber() override;
    bool HostOperation14(uint32_t value) override;
    bool HostOperation15(uint32_t first, uint32_t second) override;
    bool ClearGroup(uint32_t groupId) override;
    bool GetGroupIds(std::vector<uint32_t>& groupIds) override;
    bool AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) override;
    bool GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds) override;
    bool GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members) override;
    bool CreateBuildID(uint32_t& buildId, uint32_t value) override;
    [[nodiscard]] bool CommitBuildID(uint32_t buildId) override;
    bool ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus) override;
    bool UpdateDocumentsStatus(IDocumentsTableSet& documents) override;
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

    uint16_t GetDocumentType() const { return m_docType; }

private:
    uint16_t m_docType = 0;
};

// The default delegate's set: one row, document 1, local id 1, status 1,
// of the delegate's type.
class CDefaultDocTableSet : public IDocumentsTableSet {
public:
    explicit CDefaultDocTableSet(uint16_t docType) : m_docType(docType) {}
    uint32_t GetDocNumber() override { return 1; }
    uint32_t GetLocalId() override { return 1; }
    uint16_t GetType() override { return m_docType; }
    uint32_t GetDocStatus() override { return kDocStatusToIndex; }
    std::string GetName() override { return {}; }
    void SetDocStatus(uint32_t) override {}
    bool IsOpen() override { return true; }
    bool MoveFirst() override { return true; }
    bool MoveNext() override { return false; }
    [[nodiscard]] bool Close() override { return true; }
    uint32_t GetCount() override { return 1; }
    bool ReservedOperation() override { return true; }

private:
    uint16_t m_docType;
};
