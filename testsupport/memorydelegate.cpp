/*
 * Keeps the documents, groups and builds of a search index in memory and answers the delegate's
 * calls from them; the disk is used for the index and build folders. Queries copy matching rows
 * into a CMemoryDocTableSet, and a status set there travels back to the delegate by document
 * number. Removing or updating a document marks its row for removal instead of erasing it, so a
 * later query can still report it. A new build starts inactive and counts as active once its
 * status says so. m_bDatabaseOpen and m_bQueriesFail make the calls that check them fail.
 */
#include "testsupport/memorydelegate.h"

#include "platform/fs/fs.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"

#include <algorithm>
#include <sys/stat.h>

namespace qvtest {

namespace {

// CommitBuildID stores 1 and GetActiveBuildID stores 4 for a build it makes, so both count as
// active; the 0 from CreateBuildID does not.
bool IsActiveStatus(uint32_t status)
{
    return status == 1 || status == 4 || status == 5 || status == 6;
}

// A document still waiting to be indexed counts as well, so it can be found, updated or removed
// before the first build. Queries that need finished documents compare with kDocStatusIndexed
// themselves.
bool IsIndexed(const SMemoryDocument& d)
{
    return d.status == kDocStatusToIndex || d.status == kDocStatusIndexed;
}

// False for a plain file of that name and for any stat failure, not only for a missing path.
bool FolderExists(const std::string& stored)
{
    struct stat status {};
    return pathfs::Stat(StoredPath(stored), &status) == 0 && S_ISDIR(status.st_mode);
}

// The files a later build starts from.
constexpr const char* kCarriedFiles[] = {
    indexfiles::kText,      indexfiles::kLookText,  indexfiles::kPassages,        indexfiles::kPages,
    indexfiles::kNativePages, indexfiles::kLookPassages, indexfiles::kLookPages, indexfiles::kLookNativePages,
    indexfiles::kLookDoc,   indexfiles::kLookVideoTimes,
};
constexpr uint32_t kMaxVideoTimeFiles = 99998;

bool CopyInto(const std::string& from, const std::string& to)
{
    return pathfs::ReplaceWithCopy(StoredPath(from), StoredPath(to), {}) == 0;
}

}  // namespace

// Each bit from 0x1 to 0x20 selects one or two types. 0x40 selects nothing by itself; it only
// takes type 11 out of what 0x1 selects. So 0x1 gives types 1 and 11, 0x41 gives type 1 alone, and
// 0x6 gives 2, 5, 7 and 3.
bool ScopeFlagsSelectType(int32_t flags, uint16_t t)
{
    if (flags & 0x1) {
        if (t == 1 || (t == 11 && !(flags & 0x40)))
            return true;
    }
    return ((flags & 0x2) && (t == 2 || t == 5)) || ((flags & 0x4) && (t == 7 || t == 3)) ||
           ((flags & 0x8) && (t == 6 || t == 4)) || ((flags & 0x10) && t == 8) || ((flags & 0x20) && t == 10);
}

// --- the set ---

void CMemoryDocTableSet::SetDocStatus(uint32_t status)
{
    // The set holds copies, so the status is written twice: to the row here and, through the
    // owner, to the delegate's own list. Without an owner only the copy changes.
    if (SMemoryDocument* row = Row()) {
        row->status = status;
        if (m_owner)
            m_owner->SetDocumentStatus(row->docNumber, status);
    }
}

bool CMemoryDocTableSet::MoveFirst()
{
    m_cursor = 0;
    return !m_rows.empty();
}

bool CMemoryDocTableSet::MoveNext()
{
    // The cursor stops at the row count and never passes it. With two rows, MoveFirst and the next
    // MoveNext return true, and further calls return false.
    if (m_cursor >= m_rows.size())
        return false;
    ++m_cursor;
    return m_cursor < m_rows.size();
}

bool CMemoryDocTableSet::Close()
{
    // Closing only moves the cursor to the end. The rows stay, so DocNumbers still lists them and
    // MoveFirst can start over.
    m_cursor = m_rows.size();
    return true;
}

void CMemoryDocTableSet::Reset(std::vector<SMemoryDocument> rows)
{
    m_rows = std::move(rows);
    m_cursor = 0;
}

std::vector<uint32_t> CMemoryDocTableSet::DocNumbers() const
{
    std::vector<uint32_t> numbers;
    for (const SMemoryDocument& d : m_rows)
        numbers.push_back(d.docNumber);
    return numbers;
}

// --- setting up and looking ---

uint32_t CMemorySearchDelegate::AddDocumentRow(uint32_t localId, uint16_t docType, uint32_t status,
                                               const std::string& name, const std::string& text)
{
    SMemoryDocument d;
    // Numbers start at 1, which leaves 0 free as the "not found" answer of GetWIDocId. Rows of any
    // status count towards the highest, so a document waiting for removal keeps its number to
    // itself.
    d.docNumber = GetMaxDocumentNumber() + 1;
    d.localId = localId;
    d.docType = docType;
    d.status = status;
    d.name = name;
    d.text = text;
    d.sortPosition = d.docNumber;
    m_documents.push_back(d);
    return d.docNumber;
}

void CMemorySearchDelegate::SetSortPosition(uint32_t docNumber, uint32_t position)
{
    for (SMemoryDocument& d : m_documents)
        if (d.docNumber == docNumber)
            d.sortPosition = position;
}

const SMemoryDocument* CMemorySearchDelegate::FindDocument(uint32_t docNumber) const
{
    // The pointer leads into m_documents, so it must not be kept across a call that adds or erases
    // rows.
    for (const SMemoryDocument& d : m_documents)
        if (d.docNumber == docNumber)
            return &d;
    return nullptr;
}

std::optional<uint32_t> CMemorySearchDelegate::BuildStatus(uint32_t id) const
{
    // An empty result means an unknown build; a status of 0 is a real answer, the one for a build
    // under way.
    auto found = m_builds.find(id);
    if (found == m_builds.end())
        return std::nullopt;
    return found->second;
}

std::vector<uint32_t> CMemorySearchDelegate::BuildIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& [id, status] : m_builds)
        ids.push_back(id);
    return ids;
}

std::vector<SSortWordIndexRow> CMemorySearchDelegate::GetSortRows() const
{
    std::vector<SSortWordIndexRow> rows;
    for (const SMemoryDocument& d : m_documents)
        if (IsIndexed(d))
            rows.push_back({d.sortPosition, d.localId, d.docType});
    return rows;
}

// Returns copies in the order of m_documents. Callers that promise another order sort the result
// before passing it to Fill.
template <class Keep>
std::vector<SMemoryDocument> CMemorySearchDelegate::Select(Keep keep) const
{
    std::vector<SMemoryDocument> rows;
    for (const SMemoryDocument& d : m_documents)
        if (keep(d))
            rows.push_back(d);
    return rows;
}

bool CMemorySearchDelegate::Fill(IDocumentsTableSet& set, std::vector<SMemoryDocument> rows)
{
    // Only the in-memory set can take the rows. Another implementation of the interface is left as
    // it was, and the result is false.
    auto* memory = dynamic_cast<CMemoryDocTableSet*>(&set);
    if (memory == nullptr)
        return false;
    memory->Reset(std::move(rows));
    return true;
}

SMemoryDocument* CMemorySearchDelegate::FindIndexed(uint32_t localId, uint16_t docType)
{
    // Skips rows marked for removal, so after UpdateDocument this finds the new row and not the
    // old one with the same id and type.
    for (SMemoryDocument& d : m_documents)
        if (d.localId == localId && d.docType == docType && IsIndexed(d))
            return &d;
    return nullptr;
}

// --- the delegate ---

int32_t CMemorySearchDelegate::Open(const std::string& baseFolder, bool createBuild)
{
    if (!m_bDatabaseOpen)
        return ESCR_DATABASE_FAILED;
    uint32_t id = 0;
    uint32_t status = 0;
    // The build is settled before the disk is touched: with createBuild false and no active build,
    // the call returns here and no folder is made.
    if (int32_t r = GetActiveBuildID(id, status, createBuild))
        return r;
    if (!FolderExists(baseFolder)) {
        XDirectory base;
        if (!base.Open(baseFolder, 0x01 | 0x02))
            return ESCR_FOLDER_CREATE_FAILED;
    }
    const std::string wheel = baseFolder + indexfiles::kWheelFolder;
    if (!FolderExists(wheel)) {
        XDirectory folder;
        if (!folder.Open(wheel, 0x01))
            return ESCR_FOLDER_CREATE_FAILED;
    }
    const std::string active = baseFolder + indexfiles::BuildFolder(id);
    // Index files are created only when the build's folder is missing; an existing folder is taken
    // as it stands.
    if (!FolderExists(active) && !CCreateSearchFiles::CreateIndexFiles(active))
        return ESCR_FOLDER_CREATE_FAILED;
    return ESCR_OK;
}

bool CMemorySearchDelegate::CloseDatabase()
{
    // Only counts the call. m_bDatabaseOpen keeps its value, so the delegate can go on answering
    // afterwards.
    ++m_nCloseCalls;
    return true;
}

int32_t CMemorySearchDelegate::GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create)
{
    if (!m_bDatabaseOpen || m_bQueriesFail)
        return ESCR_DATABASE_FAILED;
    // Goes from the highest id down, so the newest active build wins. With build 0 at status 1,
    // build 1 at 4 and build 2 at 0, the answer is 1.
    for (auto it = m_builds.rbegin(); it != m_builds.rend(); ++it) {
        if (IsActiveStatus(it->second)) {
            buildId = it->first;
            buildStatus = it->second;
            return ESCR_OK;
        }
    }
    if (!create)
        return ESCR_NO_ACTIVE_BUILD;
    if (!CreateBuildID(buildId, 0))
        return ESCR_NO_BUILD_ID;
    // CreateBuildID leaves the status at 0, which is not active. Without this line the next call
    // would find no active build and create yet another.
    m_builds[buildId] = 4;
    buildStatus = 4;
    return ESCR_OK;
}

int32_t CMemorySearchDelegate::GetMajorVersion(uint32_t& version)
{
    if (!m_version)
        return ESCR_INDEX_TOO_OLD;
    version = m_version->first;
    return ESCR_OK;
}

int32_t CMemorySearchDelegate::GetMinorVersion(uint32_t& version)
{
    if (!m_version)
        return ESCR_INDEX_TOO_OLD;
    version = m_version->second;
    return ESCR_OK;
}

bool CMemorySearchDelegate::HasDocument(uint32_t localId, uint16_t docType)
{
    return FindIndexed(localId, docType) != nullptr;
}

uint32_t CMemorySearchDelegate::GetWIDocId(uint32_t localId, uint16_t docType)
{
    const SMemoryDocument* d = FindIndexed(localId, docType);
    return d ? d->docNumber : 0;
}

bool CMemorySearchDelegate::AddDocument(uint32_t localId, uint16_t docType, const std::string& name)
{
    // A row is added even if the document already has one; UpdateDocument is the call that retires
    // the old row first.
    AddDocumentRow(localId, docType, kDocStatusToIndex, name);
    return true;
}

bool CMemorySearchDelegate::RemoveDocument(uint32_t localId, uint16_t docType)
{
    SMemoryDocument* d = FindIndexed(localId, docType);
    if (d == nullptr)
        return false;
    // The document leaves its groups at once, while its row stays, marked, until
    // GetDocumentsToRemove has a use for it. An unknown document returns earlier and changes no
    // group.
    for (auto& [group, members] : m_groups)
        std::erase(members, SGroupMember{localId, docType});
    d->status = kDocStatusToRemove;
    return true;
}

bool CMemorySearchDelegate::PrepareReplicationTarget(bool first, bool second)
{
    if (!first && !second)
        return true;
    // Rows that are removed or due for removal disappear for good, and the indexed ones go back to
    // waiting, so the next build takes in every document marked either way. With both arguments
    // false nothing changes.
    std::erase_if(m_documents, [](const SMemoryDocument& d) {
        return d.status == kDocStatusToRemove || d.status == kDocStatusRemoved;
    });
    for (SMemoryDocument& d : m_documents)
        if (d.status == kDocStatusIndexed)
            d.status = kDocStatusToIndex;
    return true;
}

bool CMemorySearchDelegate::UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name)
{
    SMemoryDocument* d = FindIndexed(localId, docType);
    if (d == nullptr)
        return false;
    // The old row must be marked before the new one is added: adding may move the vector's
    // storage, and d would then point to freed memory. The new row gets a new document number, and
    // group memberships stay, unlike in RemoveDocument.
    d->status = kDocStatusToRemove;
    AddDocumentRow(localId, docType, kDocStatusToIndex, name);
    return true;
}

bool CMemorySearchDelegate::GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds)
{
    if (m_bQueriesFail)
        return false;
    localIds.clear();
    for (const SMemoryDocument& d : m_documents)
        if (d.docType == docType && IsIndexed(d))
            localIds.push_back(d.localId);
    return true;
}

uint32_t CMemorySearchDelegate::GetMaxDocumentNumber()
{
    uint32_t highest = 0;
    for (const SMemoryDocument& d : m_documents)
        highest = std::max(highest, d.docNumber);
    return highest;
}

bool CMemorySearchDelegate::ClearGroup(uint32_t groupId)
{
    auto found = m_groups.find(groupId);
    // The group itself stays, empty, and GetGroupIds still lists it. An unknown group is not
    // created.
    if (found != m_groups.end())
        found->second.clear();
    return true;
}

bool CMemorySearchDelegate::GetGroupIds(std::vector<uint32_t>& groupIds)
{
    groupIds.clear();
    for (const auto& [id, members] : m_groups)
        groupIds.push_back(id);
    return true;
}

bool CMemorySearchDelegate::AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType)
{
    // Creates the group on first use. A member already present is not added again, and nothing
    // checks that the document exists.
    std::vector<SGroupMember>& members = m_groups[groupId];
    if (std::find(members.begin(), members.end(), SGroupMember{localId, docType}) == members.end())
        members.push_back({localId, docType});
    return true;
}

bool CMemorySearchDelegate::RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType)
{
    auto found = m_groups.find(groupId);
    if (found != m_groups.end())
        std::erase(found->second, SGroupMember{localId, docType});
    return true;
}

bool CMemorySearchDelegate::GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds)
{
    localIds.clear();
    auto found = m_groups.find(groupId);
    if (found == m_groups.end())
        return true;
    for (const SGroupMember& m : found->second)
        if (m.docType == docType)
            localIds.push_back(m.localId);
    return true;
}

bool CMemorySearchDelegate::GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members)
{
    members.clear();
    auto found = m_groups.find(groupId);
    if (found != m_groups.end())
        members = found->second;
    return true;
}

bool CMemorySearchDelegate::CreateBuildID(uint32_t& buildId, uint32_t)
{
    if (!m_bDatabaseOpen)
        return false;
    // The first build gets 0, later ones the highest id plus one: after 0 and 3 comes 4, so gaps
    // are not filled.
    buildId = m_builds.empty() ? 0 : m_builds.rbegin()->first + 1;
    m_builds[buildId] = 0;  // under way: not active
    return true;
}

bool CMemorySearchDelegate::CommitBuildID(uint32_t buildId)
{
    auto found = m_builds.find(buildId);
    if (found == m_builds.end())
        return false;
    // Older builds keep their status; the committed one takes over because GetActiveBuildID
    // prefers the higher id.
    found->second = 1;
    return true;
}

bool CMemorySearchDelegate::ForceActiveBuildID(uint32_t buildId, bool, uint32_t buildStatus)
{
    // Adds the build if it is unknown. Despite the name, it becomes active only if the status
    // given is one that IsActiveStatus accepts.
    m_builds[buildId] = buildStatus;
    return true;
}

bool CMemorySearchDelegate::UpdateDocumentsStatus(IDocumentsTableSet& documents)
{
    bool all = true;
    // The call stands left of the && so that one unknown document does not keep the remaining rows
    // from being updated; the result is then false.
    for (bool more = documents.MoveFirst(); more; more = documents.MoveNext())
        all = SetDocumentStatus(documents.GetDocNumber(), documents.GetDocStatus()) && all;
    return all;
}

bool CMemorySearchDelegate::PurgeOldBuilds(const std::string& baseFolder)
{
    uint32_t active = 0;
    uint32_t status = 0;
    if (GetActiveBuildID(active, status, false) != ESCR_OK)
        return false;
    // Only builds below the active id are candidates, so a newer one under way is kept. If the
    // folder is already gone, just the entry is dropped.
    for (auto it = m_builds.begin(); it != m_builds.end() && it->first < active;) {
        const std::string folder = baseFolder + indexfiles::BuildFolder(it->first);
        if (FolderExists(folder) && !RemoveBuildFolderIfUnused(folder)) {
            ++it;  // an engine still reads it: purged next time
            continue;
        }
        it = m_builds.erase(it);
    }
    return true;
}

IDocumentsTableSet* CMemorySearchDelegate::CreateDocumentsTableSet()
{
    // The caller owns the set. It keeps a pointer to this delegate for status changes, so the
    // delegate must outlive its use.
    return new CMemoryDocTableSet(this);
}

bool CMemorySearchDelegate::GetDocumentsToIndex(IDocumentsTableSet& set, bool rebuildAll)
{
    if (m_bQueriesFail)
        return false;
    auto rows = Select([&](const SMemoryDocument& d) {
        return d.status == kDocStatusToIndex || (rebuildAll && d.status == kDocStatusIndexed);
    });
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.docNumber < b.docNumber; });
    return Fill(set, std::move(rows));
}

bool CMemorySearchDelegate::GetRealtimeFilesToIndex(IDocumentsTableSet& set)
{
    if (m_bQueriesFail)
        return false;
    return Fill(set, Select([](const SMemoryDocument& d) {
                    return d.docType == kDocTypeRealtime && d.status == kDocStatusToIndex;
                }));
}

bool CMemorySearchDelegate::GetDocumentsToRemove(IDocumentsTableSet& set, std::set<uint32_t>& docNumbers)
{
    if (m_bQueriesFail)
        return false;
    auto rows = Select([](const SMemoryDocument& d) { return d.status == kDocStatusToRemove; });
    // Numbers are added to whatever the caller's set already holds; it is not cleared here.
    for (const SMemoryDocument& d : rows)
        docNumbers.insert(d.docNumber);
    return Fill(set, std::move(rows));
}

bool CMemorySearchDelegate::GetIndexedDocumentsByType(IDocumentsTableSet& set)
{
    if (m_bQueriesFail)
        return false;
    auto rows = Select(IsIndexed);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.docType != b.docType ? a.docType < b.docType : a.localId < b.localId;
    });
    return Fill(set, std::move(rows));
}

int32_t CMemorySearchDelegate::GetDocumentByLocalId(IDocumentsTableSet& set, uint16_t docType, uint32_t localId)
{
    if (m_bQueriesFail)
        return ESCR_DOCUMENTS_FAILED;
    Fill(set, Select([&](const SMemoryDocument& d) {
             return d.localId == localId && d.docType == docType && d.status == kDocStatusIndexed;
         }));
    return ESCR_OK;
}

int32_t CMemorySearchDelegate::GetDocumentsInScope(IDocumentsTableSet& set, const uint32_t* localId,
                                                   int32_t scopeGroup, const uint16_t* docType, int32_t flags)
{
    if (m_bQueriesFail)
        return ESCR_DOCUMENTS_FAILED;
    auto indexed = [](const SMemoryDocument& d) { return d.status == kDocStatusIndexed; };
    auto member = [&](const SMemoryDocument& d) {
        auto found = m_groups.find(uint32_t(scopeGroup));
        return found != m_groups.end() && std::find(found->second.begin(), found->second.end(),
                                                    SGroupMember{d.localId, d.docType}) != found->second.end();
    };
    // The cases below are tried in order and the first match decides. For group 7, flags 63 give
    // every indexed document, 15 go by type and ignore the group, 1 gives indexed members plus
    // types 1 and 11, and 64 gives indexed members alone. With group 0, flags of 1 and no docType,
    // the set ends up empty.
    constexpr int32_t kFourKinds = 0x1 | 0x2 | 0x4 | 0x8;
    std::vector<SMemoryDocument> rows;
    if (localId && docType) {
        rows = Select([&](const auto& d) { return indexed(d) && d.localId == *localId && d.docType == *docType; });
    } else if (scopeGroup != 0 && (flags == 63 || flags == 0xFFFF)) {
        rows = Select(indexed);
    } else if ((flags & kFourKinds) == kFourKinds) {
        rows = Select([&](const auto& d) { return indexed(d) && ScopeFlagsSelectType(flags, d.docType); });
    } else if (scopeGroup != 0) {
        if (flags != 0) {
            rows = Select([&](const auto& d) {
                return indexed(d) && (member(d) || (flags != 64 && ScopeFlagsSelectType(flags, d.docType)));
            });
        } else if (docType) {
            rows = Select([&](const auto& d) { return indexed(d) && member(d) && d.docType == *docType; });
        } else {
            rows = Select(member);
        }
    } else if (docType) {
        rows = Select([&](const auto& d) { return indexed(d) && d.docType == *docType; });
    }
    Fill(set, std::move(rows));
    return ESCR_OK;
}

int32_t CMemorySearchDelegate::GetAllDocuments(IDocumentsTableSet& set)
{
    if (m_bQueriesFail)
        return ESCR_DOCUMENTS_FAILED;
    // Rows of every status are included, also those marked for removal.
    Fill(set, m_documents);
    return ESCR_OK;
}

bool CMemorySearchDelegate::GetNonContentText(uint32_t localId, uint16_t docType, std::string& text)
{
    // Only these two types have text to offer here. On false the caller's text is left unchanged.
    if (docType != kDocTypeAnnotation && docType != kDocTypeKeyFact)
        return false;
    for (const SMemoryDocument& d : m_documents) {
        if (d.localId == localId && d.docType == docType) {
            text = d.text;
            return true;
        }
    }
    return false;
}

bool CMemorySearchDelegate::SetDocumentStatus(uint32_t docNumber, uint32_t status)
{
    for (SMemoryDocument& d : m_documents) {
        if (d.docNumber == docNumber) {
            d.status = status;
            return true;
        }
    }
    return false;
}

bool CMemorySearchDelegate::RemapAnnotationLocations(uint32_t docNumber, uint16_t docType, ILocationMapper& mapper)
{
    // The annotations themselves are not changed: the mapped pages are recorded in m_remapCalls,
    // in the order of the stored locations. A document without annotations is recorded with no
    // pages.
    SMemoryRemap remap{docNumber, docType, {}};
    for (uint32_t location : m_annotations[docNumber])
        remap.pages.push_back(mapper.GetPage(location));
    m_remapCalls.push_back(std::move(remap));
    return true;
}

bool CMemorySearchDelegate::CreateIndexFiles(const std::string& folder)
{
    return CCreateSearchFiles::CreateIndexFiles(folder);
}

bool CMemorySearchDelegate::CreateBuildIndexFiles(const std::string& activeFolder, const std::string& workFolder,
                                                  bool rebuildAll)
{
    if (!CCreateSearchFiles::CreateIndexFiles(workFolder))
        return false;
    if (rebuildAll)
        return true;
    // These files replace the fresh ones made above, so the new build continues from the active
    // one. All of them are required: the first copy that fails ends the call with false.
    for (const char* name : kCarriedFiles)
        if (!CopyInto(activeFolder + name, workFolder + name))
            return false;
    for (uint32_t n = 1; n <= kMaxVideoTimeFiles; ++n) {
        const std::string name = indexfiles::VideoTimesFile(n);
        // Here a failed copy just ends the list, because the number of files is not known
        // beforehand. They must be numbered from 1 without gaps: with 1, 2 and 4 present, only 1
        // and 2 are copied.
        if (!CopyInto(activeFolder + name, workFolder + name))
            break;
    }
    return true;
}

bool CMemorySearchDelegate::RemoveIndexFolder(const std::string& folder)
{
    return RemoveBuildFolderIfUnused(folder);
}

bool CMemorySearchDelegate::RemoveFolder(const std::string& folder)
{
    XDirectory directory;
    // A folder that cannot be opened counts as removed only if it does not exist, so removing
    // twice succeeds.
    if (!directory.Open(folder, 0))
        return !FolderExists(folder);
    return directory.Remove(true);
}

}  // namespace qvtest
