/*
 * Keeps the process-wide objects of the case library in module variables and makes most of them on
 * first request. The session manager sends each transcript call either to a registered realtime
 * manager, chosen by path or by open file, or to its own base class, where files of known
 * transcripts open with a content lock. The object registry links interface types to managers, and
 * making it also installs the function through which binderdb finds the open database. Tear-down
 * runs in a fixed order: sessions first, then the recent files are saved and released.
 */
#include "caselib/framework/appmanager.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/contentdatalocktxfile.h"
#include "caselib/framework/datagroupmanager.h"
#include "transcript/txfile.h"
#include "util/xfilename.h"

#include <cstdio>
#include <utility>

namespace {

// Owned by hand: only DestroyInstance deletes it.
bnd::CBinderAppManager* g_appManager = nullptr;
std::unique_ptr<bnd::CMRUHelper> g_recentFiles;
std::shared_ptr<ObjReg::CObjectRegistry> g_objectRegistry;
bnd::CBndSessionMgr::TranscriptIdResolver g_transcriptIdResolver;
// Borrowed, not owned. Whoever registered it must clear it with SetRealtimeSessions before
// destroying it.
CTXSessionMgr* g_realtimeSessions = nullptr;
bnd::CBndSessionMgr::PathTest g_isRealtimePath;

// The manager of another kind that serves path, or none.
CTXSessionMgr* RealtimeFor(const std::string& path)
{
    // The test function is checked before it is called because calling an empty std::function
    // throws.
    return g_realtimeSessions && g_isRealtimePath && g_isRealtimePath(path) ? g_realtimeSessions : nullptr;
}

// An empty text means the version has not been parsed yet.
std::string g_versionText;
bnd::SAppVersionNumbers g_versionNumbers;

const char* const kRecentFileNames[bnd::CMRUHelper::kEntries] = {"File1", "File2", "File3", "File4"};

// The database of the registered case-database manager, for binderdb's
// GetCurrentBinderDB.
CBinderDB* RegisteredCurrentBinderDB()
{
    // Reads the variable directly instead of calling GetObjectRegistry, so asking for the database
    // does not create a registry. After ReleaseObjectRegistry the answer is none until a new
    // registry is made and filled.
    if (!g_objectRegistry)
        return nullptr;
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        g_objectRegistry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    return manager ? manager->GetBinderDB(IBinderDBManager::eMainInstance) : nullptr;
}

const bnd::SAppVersionNumbers& VersionNumbers()
{
    // Parsing needs the application manager. If there is none the text stays empty, the numbers
    // keep their initial values and the next request tries again.
    if (g_versionText.empty())
        ParseAppVersion();
    return g_versionNumbers;
}

}  // namespace

namespace bnd {

// ---- the recent-files list --------------------------------------------------

bool CMRUHelper::Load(const char* location)
{
    CDrxSettings::Load(location);
    for (int n = 0; n < kEntries; ++n)
        GetString(kRecentFileNames[n], Entries[n], "", kEntryChars);
    return true;
}

bool CMRUHelper::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    SettingsBatch batch;
    bool written = true;
    // Stops at the first gap: with entries "a", "", "c", "" only File1 is written. WriteString
    // stands before the && so that one failed write does not keep the later entries from being
    // tried.
    for (int n = 0; n < kEntries && !Entries[n].empty(); ++n)
        written = WriteString(kRecentFileNames[n], Entries[n]) && written;
    // The batch is committed only if all the writes succeeded.
    const bool stored = written && batch.Commit();
    if (!stored)
        SDLOG_ERROR("The recent files could not be stored.");
    return stored;
}

// Only makes the list; its entries are empty until Load is called, which the application manager
// does in Initialize.
CMRUHelper* GetRecentFiles()
{
    if (!g_recentFiles)
        g_recentFiles = std::make_unique<CMRUHelper>();
    return g_recentFiles.get();
}

// ---- the session manager ----------------------------------------------------

CBndSessionMgr::~CBndSessionMgr() = default;

void CBndSessionMgr::SetTranscriptIdResolver(TranscriptIdResolver resolver)
{
    g_transcriptIdResolver = std::move(resolver);
}

// The manager and its path test work as a pair: with either one missing, RealtimeFor treats all
// paths as ordinary ones. Files already open in the realtime manager are recognised by the manager
// alone.
void CBndSessionMgr::SetRealtimeSessions(CTXSessionMgr* realtime, PathTest isRealtimePath)
{
    g_realtimeSessions = realtime;
    g_isRealtimePath = std::move(isRealtimePath);
}

CTXFile* CBndSessionMgr::OpenSession(const std::string& path, const CTranscriptKey& password)
{
    if (CTXSessionMgr* realtime = RealtimeFor(path))
        return realtime->OpenSession(path, password);
    return CTXSessionMgr::OpenSession(path, password);
}

bool CBndSessionMgr::CloseSession(CTXFile*& file)
{
    // Closing goes by the file object, as no path is given. The base class is named explicitly
    // because this class's own IsOpenSession also says yes to realtime files, and the condition
    // could then never hold. A file that neither manager knows goes to the base class.
    if (file && g_realtimeSessions && !CTXSessionMgr::IsOpenSession(file) && g_realtimeSessions->IsOpenSession(file))
        return g_realtimeSessions->CloseSession(file);
    return CTXSessionMgr::CloseSession(file);
}

bool CBndSessionMgr::IsOpenSession(const CTXFile* file) const
{
    return CTXSessionMgr::IsOpenSession(file) || (g_realtimeSessions && g_realtimeSessions->IsOpenSession(file));
}

bool CBndSessionMgr::DeleteTranscript(const std::string& path, bool& accessDenied)
{
    if (CTXSessionMgr* realtime = RealtimeFor(path))
        return realtime->DeleteTranscript(path, accessDenied);
    return CTXSessionMgr::DeleteTranscript(path, accessDenied);
}

bool CBndSessionMgr::MoveTranscript(const std::string& source, const std::string& destination, bool& accessDenied)
{
    // The source path alone picks the manager; the destination is not tested.
    if (CTXSessionMgr* realtime = RealtimeFor(source))
        return realtime->MoveTranscript(source, destination, accessDenied);
    return CTXSessionMgr::MoveTranscript(source, destination, accessDenied);
}

uint16_t CBndSessionMgr::GetPageCount(const std::string& path, const CTranscriptKey& password)
{
    if (CTXSessionMgr* realtime = RealtimeFor(path))
        return realtime->GetPageCount(path, password);
    return CTXSessionMgr::GetPageCount(path, password);
}

uint32_t CBndSessionMgr::GetPageNumber(const std::string& path, uint32_t pageIndex, const CTranscriptKey& password)
{
    if (CTXSessionMgr* realtime = RealtimeFor(path))
        return realtime->GetPageNumber(path, pageIndex, password);
    return CTXSessionMgr::GetPageNumber(path, pageIndex, password);
}

// The title is the file name without folder and extension, so "/cases/day1.ptx" asks the resolver
// for "day1". An id above 0 gives a content-locking file, anything else the base class's plain
// one.
CTXFile* CBndSessionMgr::CreateFileObject(const std::string& path, const CTranscriptKey& password)
{
    const int32_t id = g_transcriptIdResolver ? g_transcriptIdResolver(XBaseFileName(path).GetTitle()) : 0;
    if (id <= 0)
        return CTXSessionMgr::CreateFileObject(path, password);
    // Looks the database manager up again at each call instead of capturing a pointer, so the file
    // follows whatever is registered at that moment and gets none when nothing is.
    auto databases = [](int32_t usage) -> CSandorianDB* {
        auto registry = GetObjectRegistry();
        auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
        return manager ? manager->GetBinderDB(usage) : nullptr;
    };
    auto* file = new CContentDataLockTXFile(databases, id);
    // A file that fails to open is deleted here and the caller gets none; on success the caller
    // receives the object already open.
    if (!file->Open(path, password)) {
        delete file;
        return nullptr;
    }
    return file;
}

// ---- the application manager ------------------------------------------------

CBinderAppManager* CBinderAppManager::GetInstance()
{
    if (!g_appManager) {
        g_appManager = new CBinderAppManager();
        if (!g_appManager->Initialize())
            return nullptr;
    }
    return g_appManager;
}

CBinderAppManager* CBinderAppManager::ExistingInstance() { return g_appManager; }

void CBinderAppManager::DestroyInstance()
{
    if (!g_appManager)
        return;
    // The pointer is still set while DeInitialize runs, so code reached from there that calls
    // GetInstance gets this manager and does not create a second one.
    g_appManager->DeInitialize();
    delete g_appManager;
    g_appManager = nullptr;
}

CBinderAppManager::~CBinderAppManager() { UnregisterAll(); }

bool CBinderAppManager::Initialize()
{
    m_pSessionMgr = std::make_unique<CBndSessionMgr>();
    GetRecentFiles()->Load();
    RegisterEvent(kEventSource, kEventCode);
    SDLOG_DEBUG("CBinderAppManager Initialized");
    return true;
}

bool CBinderAppManager::DeInitialize()
{
    // The save must come before the reset: after it, GetRecentFiles would make a new, empty list.
    m_pSessionMgr.reset();
    (void)GetRecentFiles()->Save();  // a failure is logged there
    g_recentFiles.reset();
    SDLOG_DEBUG("CBinderAppManager DeInitialized");
    return true;
}

}  // namespace bnd

// ---- library-wide accessors -------------------------------------------------

CTXSessionMgr* GetRTSessionManager()
{
    // This creates the application manager if needed, so a call after DestroyInstance brings it
    // back. Use ExistingInstance where that is unwanted.
    bnd::CBinderAppManager* manager = bnd::CBinderAppManager::GetInstance();
    return manager ? manager->GetSessionManager() : nullptr;
}

std::shared_ptr<ObjReg::CObjectRegistry> GetObjectRegistry()
{
    if (!g_objectRegistry) {
        // CObjectRegistry hands out pointers to itself through
        // enable_shared_from_this: the shared pointer is its weak self-link.
        g_objectRegistry = std::make_shared<ObjReg::CObjectRegistry>();
        // Installed together with the registry, because the provider answers from it. Code that
        // needs GetCurrentBinderDB depends on this function having been called once.
        SetCurrentBinderDBProvider(&RegisteredCurrentBinderDB);
    }
    return g_objectRegistry;
}

void ReleaseObjectRegistry() { g_objectRegistry.reset(); }

std::shared_ptr<IBinderUserInfo> GetBinderUserInfo()
{
    return std::dynamic_pointer_cast<IBinderUserInfo>(
        GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))));
}

std::shared_ptr<QVFC::LIdent> GetCurrentUserIdent()
{
    auto user = GetBinderUserInfo();
    if (!user)
        return {};
    // Works on a copy, so filling in the fallback leaves the user object's own identifier
    // unchanged. A user with id 42 and an empty identifier yields the two bytes "42"; n leaves out
    // the terminator, and 16 characters hold even the longest negative 32-bit number.
    auto ident = std::make_shared<QVFC::LIdent>(user->GetUserIdent());
    if (ident->IsEmpty()) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(user->GetUserId()));
        ident->SetBytes(text, n);
    }
    return ident;
}

void ParseAppVersion()
{
    if (!bnd::CBinderAppManager::GetInstance())
        return;
    g_versionText = bnd::kAppVersion;
    g_versionNumbers = bnd::SplitAppVersion(g_versionText);
}

int GetAppVersionMajor() { return VersionNumbers().major; }
int GetAppVersionMinor() { return VersionNumbers().minor; }
int GetAppVersionBuild() { return VersionNumbers().build; }
int GetAppVersionRevision() { return VersionNumbers().revision; }

// Passes the call to the overload that takes a registry, making an empty registry first if none
// exists.
void GetUnavailableContentTypes(std::set<int32_t>& types) { GetUnavailableContentTypes(GetObjectRegistry(), types); }
