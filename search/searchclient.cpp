/*
 * Runs the life of a search engine over one index: it opens the database, logs in to the active
 * build's folder and opens that folder's tables on first use. Open comes first, then InitSearch,
 * which permits tables to open; CloseSearch withdraws that permission and drops them. The engine
 * lock is taken again by nested calls, so it must allow re-entry by the same thread. Calls about
 * documents and groups go to the delegate.
 */
#include "search/searchclient.h"

#include "base/sdlogger.h"
#include "search/enginehold.h"
#include "search/indexfolder.h"
#include "search/wheelstamps.h"
#include "util/storedpath.h"

#include <cerrno>

// Opens one table of the active folder when it is still closed. A missing,
// empty or unreadable file leaves an empty table, logged with message
// (none: not logged).
template <class Table>
void CSearchClient::OpenTable(std::unique_ptr<Table>& table, const char* file, const char* message)
{
    if (table)
        return;
    // Created before the file is opened, so after a failure the empty table counts as open and the
    // file is not tried again on each read.
    table = std::make_unique<Table>();
    if (!OpenActiveFile(*table, file, true) && message != nullptr && SDLoggingAtLevel(1))
        SDLogPPInfo(message);
}

// Opens the table at first use, under the engine lock so that two threads cannot both do it.
// Returns null while tables may not open, that is before InitSearch and after CloseSearch.
template <class Row>
TLookupTable<Row>* CSearchClient::CLazyTable<Row>::Open() const
{
    CEngineHold hold(m_pEngine->m_lock);
    if (!m_table && m_pEngine->m_bTablesOpenable) {
        m_pEngine->OpenTable(m_table, m_pFile, m_pMessage);
        // Stored once the table is ready, with release order, so a thread that loads the pointer
        // with acquire order sees the finished table.
        m_pOpen.store(m_table.get(), std::memory_order_release);
    }
    return m_table.get();
}

// The body of Open stands in this source file, so a row type used from another one needs its
// instantiation here to link.
template class CSearchClient::CLazyTable<SSpeechIndexRow>;
template class CSearchClient::CLazyTable<SPageIndexRow>;
template class CSearchClient::CLazyTable<SVTPageIndexRow>;
template class CSearchClient::CLazyTable<SLookWordRow>;
template class CSearchClient::CLazyTable<SLookSpeechRow>;
template class CSearchClient::CLazyTable<SLookPageRow>;
template class CSearchClient::CLazyTable<SLookDocIdRow>;
template class CSearchClient::CLazyTable<SLookTextRow>;
template class CSearchClient::CLazyTable<char>;

bool CSearchClient::OpenActiveFile(CMemoryMapFile& file, const std::string& name, bool mapped)
{
    CEngineHold hold(m_lock);
    // The native path is worked out once per active folder; a change of m_strActiveFolder, as in
    // SwitchActiveBuild, renews it here.
    if (m_strNativeFolderOf != m_strActiveFolder || m_strNativeFolder.empty()) {
        m_strNativeFolder = NativePath(StoredPath(m_strActiveFolder)).native();
        if (!m_strNativeFolder.empty() && m_strNativeFolder.back() != '/')
            m_strNativeFolder += '/';
        m_strNativeFolderOf = m_strActiveFolder;
    }
    if (file.OpenNative(m_strNativeFolder + name, mapped))
        return true;
    // Only a file not found gets a second try, by its stored path. errno must be read before
    // another call can change it.
    if (errno != ENOENT)
        return false;
    return mapped ? file.OpenReadOnly(m_strActiveFolder + name) : file.OpenUnmapped(m_strActiveFolder + name);
}

CSearchClient::CSearchClient() : CSearchClient(new CDefaultSearchClientDBDelegate, true) {}

CSearchClient::CSearchClient(ISearchClientDBDelegate* delegate, bool ownsDelegate)
    : m_pLoginLock(std::make_unique<CLoginLock>()), m_bOwnsDelegate(ownsDelegate), m_pDelegate(delegate)
{
}

CSearchClient::~CSearchClient()
{
    // The tables go while the login is still held, and the delegate goes last.
    CloseSearch();
    m_pLoginLock.reset();
    if (m_bOwnsDelegate)
        delete m_pDelegate;
}

// Returns the code of the first step that fails. Opening again while tables are in use closes
// them, so InitSearch must follow once more.
int32_t CSearchClient::Open(const std::string& baseFolder, bool createBuild, const char* noiseWordFile)
{
    m_strBaseFolder = baseFolder;
    if (int32_t r = m_pDelegate->Open(baseFolder, createBuild))
        return r;
    if (int32_t r = CheckIndexVersion()) {
        (void)m_pDelegate->CloseDatabase();  // the version check's failure is the answer
        return r;
    }
    if (int32_t r = LoadActiveBuildID())
        return r;
    // Tables of the folder opened before are let go with its login: a table
    // opens from the folder logged in to when it is first read.
    if (m_bTablesOpenable)
        CloseSearch();
    m_strActiveFolder = m_strBaseFolder + indexfiles::BuildFolder(m_nActiveBuildId);
    if (!m_pLoginLock->Lock(m_strActiveFolder + indexfiles::kLoginLock)) {
        SDLOG_ERROR("could not log in to the word index " + m_strActiveFolder);
        return ESCR_LOGIN_FAILED;
    }
    FinishWheelSwap();
    if (noiseWordFile != nullptr)
        m_noiseWords.SetFileName(noiseWordFile);
    // Set last, so no failed step above marks the engine open.
    m_nOpen = 1;
    return ESCR_OK;
}

int32_t CSearchClient::LoadActiveBuildID()
{
    uint32_t status = 0;
    return m_pDelegate->GetActiveBuildID(m_nActiveBuildId, status, false);
}

int32_t CSearchClient::CheckIndexVersion()
{
    uint32_t major = 0;
    uint32_t minor = 0;
    if (int32_t r = m_pDelegate->GetMajorVersion(major))
        return r;
    if (int32_t r = m_pDelegate->GetMinorVersion(minor))
        return r;
    // The minor version counts only when the majors agree: were 3.2 expected, 2.9 would be too
    // old, 3.3 and 4.0 too new.
    if (major < kMajorVersion || (major == kMajorVersion && minor < kMinorVersion))
        return ESCR_INDEX_TOO_OLD;
    if (major > kMajorVersion || (major == kMajorVersion && minor > kMinorVersion))
        return ESCR_INDEX_TOO_NEW;
    return ESCR_OK;
}

uint32_t CSearchClient::GetMaxDocumentNumber()
{
    return m_pDelegate->GetMaxDocumentNumber();
}

int32_t CSearchClient::InitSearch()
{
    CEngineHold hold(m_lock);
    SDLogPPInfo("CSearchClient::InitSearch( )");
    // No table is opened here; this only lets each one open when first read.
    m_bTablesOpenable = true;
    // The delegate is asked only while the number is 0, so later calls keep the first one found.
    if (m_nMaxDocNumber == 0)
        m_nMaxDocNumber = GetMaxDocumentNumber();
    return ESCR_OK;
}

void CSearchClient::CloseSearch()
{
    SDLogPPInfo("CSearchClient::CloseSearch( )");
    CEngineHold hold(m_lock);
    m_pDocFilter.reset();
    // Cleared under the same hold that drops the tables, so a thread waiting for the lock cannot
    // open one again afterwards.
    m_bTablesOpenable = false;
    m_pSpeechTable.reset();
    m_pPageTable.reset();
    m_pNativePageTable.reset();
    m_pLookWordTable.reset();
    m_pLookSpeechTable.reset();
    m_pLookPageTable.reset();
    m_pLookNativePageTable.reset();
    m_pLookDocTable.reset();
    m_pLookTextTable.reset();
    m_pTextTable.reset();
    m_queryBlocks.clear();
    m_readBlocks.clear();
    m_wordProbes.clear();
    m_placesFiles.clear();
    m_passageStamps.reset();
    m_placesRunsChecked.clear();
    CloseWheelFolder();
    DropWheelCopies();
}

// Logs in to the new build before letting go of the old one, so a refused login returns false with
// the engine unchanged. On success the tables are closed, and InitSearch must be called before
// they open again.
bool CSearchClient::SwitchActiveBuild(uint32_t buildId)
{
    const std::string folder = m_strBaseFolder + indexfiles::BuildFolder(buildId);
    auto login = std::make_unique<CLoginLock>();
    if (!login->Lock(folder + indexfiles::kLoginLock))
        return false;
    CEngineHold hold(m_lock);
    CloseSearch();
    // This destroys the old login object, so the old folder's tables are closed before it.
    m_pLoginLock = std::move(login);
    m_nActiveBuildId = buildId;
    m_strActiveFolder = folder;
    return true;
}

uint32_t CSearchClient::SetSearchParameters(uint32_t first, uint32_t second)
{
    m_nSearchParam1 = first;
    m_nSearchParam2 = second;
    // The value just set, not the one it replaced.
    return first;
}

void CSearchClient::SetContextOptions(uint32_t lineContext, uint32_t passageContext, bool pageContext,
                                      uint32_t imageContextWidth, uint32_t imageContextHeight,
                                      uint32_t nativeLineContext, bool nativePageContext, bool alignToSpeeches)
{
    m_context.lineContext = lineContext;
    m_context.passageContext = passageContext;
    m_context.pageContext = pageContext;
    m_context.imageContextWidth = imageContextWidth;
    m_context.imageContextHeight = imageContextHeight;
    m_context.nativeLineContext = nativeLineContext;
    m_context.nativePageContext = nativePageContext;
    m_context.alignToSpeeches = alignToSpeeches;
}

bool CSearchClient::HasQueryOperators(const std::string& text)
{
    return TextHasQueryOperators(text);
}

// --- the host's documents and groups ---

bool CSearchClient::HasDocument(uint32_t localId, uint16_t docType)
{
    // The test comes first, so a closed engine answers false without asking the delegate; false
    // can thus mean not open as well as not there. The other calls that test IsOpen work the same
    // way.
    return IsOpen() && m_pDelegate->HasDocument(localId, docType);
}

bool CSearchClient::AddDocument(uint32_t localId, uint16_t docType, const std::string& name)
{
    return IsOpen() && m_pDelegate->AddDocument(localId, docType, name);
}

bool CSearchClient::RemoveDocument(uint32_t localId, uint16_t docType)
{
    return IsOpen() && m_pDelegate->RemoveDocument(localId, docType);
}

bool CSearchClient::PrepareReplicationTarget(bool first, bool second)
{
    // Not tied to IsOpen: Replicate calls this on its target without requiring it to be open. The
    // same goes for ForceActiveBuildID and UpdateDocumentsStatus below.
    return m_pDelegate->PrepareReplicationTarget(first, second);
}

bool CSearchClient::UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name)
{
    return IsOpen() && m_pDelegate->UpdateDocument(localId, docType, name);
}

bool CSearchClient::GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds)
{
    return IsOpen() && m_pDelegate->GetDocumentsOfType(docType, localIds);
}

bool CSearchClient::HostOperation14(uint32_t value)
{
    return IsOpen() && m_pDelegate->HostOperation14(value);
}

bool CSearchClient::HostOperation15(uint32_t first, uint32_t second)
{
    return IsOpen() && m_pDelegate->HostOperation15(first, second);
}

bool CSearchClient::ClearGroup(uint32_t groupId)
{
    return IsOpen() && m_pDelegate->ClearGroup(groupId);
}

bool CSearchClient::GetGroupIds(std::vector<uint32_t>& groupIds)
{
    return IsOpen() && m_pDelegate->GetGroupIds(groupIds);
}

bool CSearchClient::AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType)
{
    return IsOpen() && m_pDelegate->AddGroupMember(groupId, localId, docType);
}

bool CSearchClient::RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType)
{
    return IsOpen() && m_pDelegate->RemoveGroupMember(groupId, localId, docType);
}

bool CSearchClient::GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds)
{
    return IsOpen() && m_pDelegate->GetGroupMembersOfType(groupId, docType, localIds);
}

bool CSearchClient::GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members)
{
    return IsOpen() && m_pDelegate->GetGroupMembers(groupId, members);
}

bool CSearchClient::ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus)
{
    return m_pDelegate->ForceActiveBuildID(buildId, flag, buildStatus);
}

bool CSearchClient::UpdateDocumentsStatus(IDocumentsTableSet& documents)
{
    return m_pDelegate->UpdateDocumentsStatus(documents);
}

// Assigns engine only on success; otherwise it keeps what it held. With ownsDelegate set, a failed
// Open deletes the delegate along with the client, so the caller must not use it afterwards. A
// null delegate selects the default one, which the client owns whatever ownsDelegate says.
int32_t CreateSearchClient(const std::string& baseFolder, std::shared_ptr<CSearchSD>& engine,
                           ISearchClientDBDelegate* delegate, bool ownsDelegate, bool createBuild,
                           const char* noiseWordFile)
{
    auto client = delegate ? std::make_shared<CSearchClient>(delegate, ownsDelegate) : std::make_shared<CSearchClient>();
    const int32_t r = client->Open(baseFolder, createBuild, noiseWordFile);
    if (r == ESCR_OK)
        engine = std::move(client);
    return r;
}
