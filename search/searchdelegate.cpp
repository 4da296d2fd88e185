/*
 * Answers the engine's questions about documents with constants, so it needs no database and keeps
 * nothing it is told. The one state it reads is m_docType, which SetDocumentType has to set before
 * a table set is made. Methods that take a table set leave it as it came, because a set from
 * CreateDocumentsTableSet already holds its single row; the return value alone tells the caller
 * whether that row is the answer.
 */
#include "search/searchdelegate.h"

// The fixed answers of the main program's one-document index.

int32_t CDefaultSearchClientDBDelegate::Open(const std::string&, bool) { return ESCR_OK; }
bool CDefaultSearchClientDBDelegate::CloseDatabase() { return true; }

int32_t CDefaultSearchClientDBDelegate::GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool)
{
    buildId = 0;
    buildStatus = 0;
    return ESCR_OK;
}

int32_t CDefaultSearchClientDBDelegate::GetMajorVersion(uint32_t& version)
{
    version = 2;
    return ESCR_OK;
}

int32_t CDefaultSearchClientDBDelegate::GetMinorVersion(uint32_t& version)
{
    version = 2;
    return ESCR_OK;
}

// Does not look at m_docType: after SetDocumentType(1) the set's row has type 1, yet
// HasDocument(1, 1) is false.
bool CDefaultSearchClientDBDelegate::HasDocument(uint32_t, uint16_t docType)
{
    return docType == kDocTypeImage || docType == kDocTypeNative5;
}

uint32_t CDefaultSearchClientDBDelegate::GetWIDocId(uint32_t, uint16_t) { return 1; }
// Reports success but records nothing, so a later HasDocument or GetMaxDocumentNumber answers as
// before.
bool CDefaultSearchClientDBDelegate::AddDocument(uint32_t, uint16_t, const std::string&) { return true; }
bool CDefaultSearchClientDBDelegate::RemoveDocument(uint32_t, uint16_t) { return true; }
bool CDefaultSearchClientDBDelegate::PrepareReplicationTarget(bool, bool) { return true; }
bool CDefaultSearchClientDBDelegate::UpdateDocument(uint32_t, uint16_t, const std::string&) { return true; }
// On false the vector is not cleared: whatever the caller had in it stays.
bool CDefaultSearchClientDBDelegate::GetDocumentsOfType(uint16_t, std::vector<uint32_t>&) { return false; }
// The same 1 as in GetWIDocId and CDefaultDocTableSet::GetDocNumber; they name one document and
// have to change together.
uint32_t CDefaultSearchClientDBDelegate::GetMaxDocumentNumber() { return 1; }
bool CDefaultSearchClientDBDelegate::HostOperation14(uint32_t) { return false; }
bool CDefaultSearchClientDBDelegate::HostOperation15(uint32_t, uint32_t) { return true; }
bool CDefaultSearchClientDBDelegate::ClearGroup(uint32_t) { return true; }
bool CDefaultSearchClientDBDelegate::GetGroupIds(std::vector<uint32_t>&) { return false; }
bool CDefaultSearchClientDBDelegate::AddGroupMember(uint32_t, uint32_t, uint16_t) { return true; }
bool CDefaultSearchClientDBDelegate::RemoveGroupMember(uint32_t, uint32_t, uint16_t) { return true; }
bool CDefaultSearchClientDBDelegate::GetGroupMembersOfType(uint32_t, uint16_t, std::vector<uint32_t>&) { return false; }
bool CDefaultSearchClientDBDelegate::GetGroupMembers(uint32_t, std::vector<SGroupMember>&) { return false; }

bool CDefaultSearchClientDBDelegate::CreateBuildID(uint32_t& buildId, uint32_t)
{
    // The build GetActiveBuildID reports, so a "new" build is the active one again.
    buildId = 0;
    return true;
}

bool CDefaultSearchClientDBDelegate::CommitBuildID(uint32_t) { return true; }
bool CDefaultSearchClientDBDelegate::ForceActiveBuildID(uint32_t, bool, uint32_t) { return false; }
bool CDefaultSearchClientDBDelegate::UpdateDocumentsStatus(IDocumentsTableSet&) { return false; }
bool CDefaultSearchClientDBDelegate::PurgeOldBuilds(const std::string&) { return true; }

IDocumentsTableSet* CDefaultSearchClientDBDelegate::CreateDocumentsTableSet()
{
    // The type is copied into the set: a later SetDocumentType does not reach sets already made.
    return new CDefaultDocTableSet(m_docType);
}

// The set still shows its row with kDocStatusToIndex, so a caller must go by the false, not by the
// row.
bool CDefaultSearchClientDBDelegate::GetDocumentsToIndex(IDocumentsTableSet&, bool) { return false; }
bool CDefaultSearchClientDBDelegate::GetRealtimeFilesToIndex(IDocumentsTableSet&) { return false; }
bool CDefaultSearchClientDBDelegate::GetDocumentsToRemove(IDocumentsTableSet&, std::set<uint32_t>&) { return false; }
bool CDefaultSearchClientDBDelegate::GetIndexedDocumentsByType(IDocumentsTableSet&) { return true; }
// Succeeds for any type and local id, so CSearchClient::FindDocNumber gets 1 from the set's row.
int32_t CDefaultSearchClientDBDelegate::GetDocumentByLocalId(IDocumentsTableSet&, uint16_t, uint32_t) { return ESCR_OK; }

int32_t CDefaultSearchClientDBDelegate::GetDocumentsInScope(IDocumentsTableSet&, const uint32_t*, int32_t,
                                                            const uint16_t*, int32_t)
{
    // Group and flags are ignored. CQueryEvaluator::GetDocList then finds the set open, marks
    // document 1, and stops as MoveNext gives false: the one document is in scope for any query.
    return ESCR_OK;
}

int32_t CDefaultSearchClientDBDelegate::GetAllDocuments(IDocumentsTableSet&) { return ESCR_OK; }
bool CDefaultSearchClientDBDelegate::GetNonContentText(uint32_t, uint16_t, std::string&) { return false; }
// The status is dropped; a set's row goes on reporting 1.
bool CDefaultSearchClientDBDelegate::SetDocumentStatus(uint32_t, uint32_t) { return true; }
bool CDefaultSearchClientDBDelegate::RemapAnnotationLocations(uint32_t, uint16_t, ILocationMapper&) { return false; }
bool CDefaultSearchClientDBDelegate::CreateIndexFiles(const std::string&) { return false; }
bool CDefaultSearchClientDBDelegate::CreateBuildIndexFiles(const std::string&, const std::string&, bool) { return false; }
bool CDefaultSearchClientDBDelegate::RemoveIndexFolder(const std::string&) { return false; }
bool CDefaultSearchClientDBDelegate::RemoveFolder(const std::string&) { return false; }
