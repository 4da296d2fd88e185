/*
 * Keeps one project manager for the process and takes a case through its life: open the database,
 * register the per-case managers, announce it, and later undo all of that. An open runs from
 * OpenBinderProject through SetDBInst, which turns the instance manager's answer into true, false
 * or an exception, to CreatePerCaseManagers and BroadcastOpenEvent. CloseBinderProject runs the
 * other way, firing its events while the database is still there and ending in CloseBinderDB. The
 * object registry and the saved open info are the shared state: the free functions at the end read
 * them to answer online, user and permission questions. They look up an existing manager and don't
 * make one.
 */
#include "caselib/framework/projectmanager.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/versionupgrade.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/optionscontroller.h"
#include "repository/manager/caselocations.h"
#include "repository/manager/projectfile.h"
#include "util/pathfs.h"
#include "util/storedpath.h"
#include "util/xdirectory.h"
#include "util/xerr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

// Owned here as a raw pointer: GetInstance sets it, DestroyInstance deletes and clears it, and
// null means no manager exists.
bnd::CBinderProjectManager* g_projectManager = nullptr;
// Read again at each open. A maker that was not set is skipped by CreatePerCaseManagers, so the
// host may supply just some of them.
bnd::SPerCaseManagerMakers g_makers;

constexpr const char* kInternalError = "Internal Error.";

// Looks up by the interface's type and returns the common base, so callers cast it with
// dynamic_pointer_cast. A type that isn't registered and an object of another class both end up as
// null there.
std::shared_ptr<ObjReg::CRegisteredObjectBase> Registered(const std::type_info& type)
{
    return ::GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(type));
}

// The general options the registered options controller has loaded; none
// before it made them (asking for colours makes neither).
CGeneralOptions* LoadedGeneralOptions()
{
    // Registered under the interface but cast to the concrete controller, because
    // ExistingGeneralOptions is called on that class. With another implementation registered the
    // cast gives null and the callers use the default colour.
    auto controller = std::dynamic_pointer_cast<COptionsController>(Registered(typeid(IOptionsManager)));
    return controller ? controller->ExistingGeneralOptions() : nullptr;
}

void RegisterObject(const std::shared_ptr<ObjReg::CRegisteredObjectBase>& object)
{
    // A refusal (a type already taken) is logged by the registry; the open
    // goes on without the object.
    if (object)
        ::GetObjectRegistry()->Register(object, false);
}

// The path with its last extension replaced by ext.
std::string WithExtension(const std::string& path, const char* ext)
{
    const size_t slash = path.find_last_of("/\\");
    // The dot counts only when it comes after the last slash of either kind. "/cases/x.mdf" with
    // ".lck" gives "/cases/x.lck", while "/cases/a.b/file" has its dot at 8 and its slash at 10,
    // so the extension is appended: "/cases/a.b/file.lck".
    const size_t dot = path.rfind('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? path.substr(0, dot)
                                 : path;
    return stem + ext;
}

}  // namespace

namespace bnd {

// Replaces the whole set. To change one maker, copy the current set, alter the copy and store it
// back, as InstallReplicationMonitorMaker does; otherwise the other makers are lost.
void SetPerCaseManagerMakers(SPerCaseManagerMakers makers) { g_makers = std::move(makers); }
const SPerCaseManagerMakers& GetPerCaseManagerMakers() { return g_makers; }

// Makes the manager on first use. It is published in g_projectManager only once Initialize has
// succeeded, so ExistingInstance cannot return a half-built one; after a failure the pointer stays
// null and the next call tries again.
CBinderProjectManager* CBinderProjectManager::GetInstance()
{
    if (!g_projectManager) {
        auto* manager = new CBinderProjectManager();
        if (!manager->Initialize()) {
            delete manager;
            return nullptr;
        }
        manager->SetObjectRegistry(::GetObjectRegistry());
        g_projectManager = manager;
    }
    return g_projectManager;
}

CBinderProjectManager* CBinderProjectManager::ExistingInstance() { return g_projectManager; }

// DeInitialize runs while the global pointer is still set, because closing the case fires events
// whose listeners may call IsCaseOnline or ExistingInstance. The pointer is cleared last. Without
// a manager this does nothing.
void CBinderProjectManager::DestroyInstance()
{
    if (!g_projectManager)
        return;
    g_projectManager->DeInitialize();
    delete g_projectManager;
    g_projectManager = nullptr;
}

CBinderProjectManager::~CBinderProjectManager()
{
    CloseLockFile();
    UnregisterAll();
}

bool CBinderProjectManager::Initialize()
{
    SDLOG_DEBUG("CBinderProjectManager Initialized");
    m_pReplicationMonitor.reset();
    m_pPromptParent = nullptr;
    m_bFlag = true;
    m_strSettingsRoot = kSettingsRoot;
    // The manager is its own colour provider. SetDBInst hands this pointer to each database open,
    // so the manager has to outlive the databases opened with it; DeInitialize closes them before
    // the delete.
    m_pColours = this;
    RegisterEvent(ProjectEvent::kSource, ProjectEvent::kOpened);
    RegisterEvent(ProjectEvent::kSource, ProjectEvent::kClosed);
    RegisterEvent(ProjectEvent::kSource, ProjectEvent::kUnused11);
    return true;
}

bool CBinderProjectManager::DeInitialize()
{
    (void)CloseBinderProject(false);  // always true
    DestroyBinderDB();
    m_pReplicationMonitor.reset();
    // Dropped after the close, so the closing listeners still get the right answer from
    // IsCaseOnline. From here on it answers true.
    m_pOpenInfo.reset();
    SDLOG_DEBUG("CBinderProjectManager DeInitialized");
    return true;
}

// A database object alone is not enough: it must also report a connection state of exactly 1. A
// true answer therefore means GetBinderDB gave a non-null pointer, which the callers rely on.
bool CBinderProjectManager::IsProjectOpen()
{
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    return db && db->GetConnected() == 1;
}

bool CBinderProjectManager::OpenBinderProject(const std::shared_ptr<CBinderDBRequirements>& requirements,
                                              IQuovellaUserLogin* login, IUpgradeProject* upgrade,
                                              IBinderDBProgress* progress, const SOpenProjectInfo& info)
{
    SDLOG_DEBUG("bool bnd::CBinderProjectManager::OpenBinderProject");
    if (!requirements || !login || !upgrade || !progress)
        ThrowSDExceptionFn(kSDErrorGeneral, kInternalError, nullptr, __FILE__, __LINE__);
    // The old case is closed before the new offline flag is stored, so its closing listeners still
    // see the state it was opened with.
    if (IsProjectOpen() && !CloseBinderProject(false))
        ThrowSDExceptionFn(kSDErrorGeneral, kInternalError, nullptr, __FILE__, __LINE__);
    if (!m_pOpenInfo)
        m_pOpenInfo = std::make_unique<SOpenProjectInfo>();
    // Has to be set before CreatePerCaseManagers, which passes IsCaseOnline() to the replication
    // monitor's maker. With offline true, IsCaseOnline gives false and the monitor is made active;
    // with the flag set later, the monitor would follow the previous case's state.
    m_pOpenInfo->offline = info.offline;

    if (!SetDBInst(requirements))
        return false;

    // Stays false when there are no open requirements, no upgrade callback, no rules or no
    // context, so such an open sends the opened event as usual.
    bool reopenOfCopy = false;
    if (COpenBinderDbRequirements* open = requirements->GetOpen()) {
        if (const auto& callback = open->m_pUpgradeCallback) {
            // The upgrade worked on a copy, which the caller reopens.
            if (callback->GetCopyFlag())
                return true;
            if (const auto& rules = callback->GetRules())
                if (auto context = rules->GetContext())
                    reopenOfCopy = context->m_nMode == IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy;
        }
    }
    CreatePerCaseManagers();
    if (!reopenOfCopy)
        BroadcastOpenEvent(requirements->GetProjectPath());
    return true;
}

// Closes all database instances, then opens the requested one and translates the answer: true for
// an opened case, false for a failure with a text to show, an exception for a format that cannot
// be opened or an unknown answer. The cases that have no return rely on ThrowSDExceptionFn not
// returning.
bool CBinderProjectManager::SetDBInst(const std::shared_ptr<CBinderDBRequirements>& requirements)
{
    auto instances = std::dynamic_pointer_cast<CBinderDBInstExManager>(Registered(typeid(IBinderDBManager)));
    if (!instances) {
        SDLOG_ERROR("There is no Devido DB instance manager registered.");
        ThrowSDExceptionFn(kSDErrorGeneral, "Failed to retrieve the DB connection manager.", nullptr, __FILE__,
                           __LINE__);
    }
    instances->CloseAll();
    CCommonBinderDbRequirements common;
    // The case's content root lies beside its project file.
    common.projectPath = requirements ? requirements->GetProjectPath() : std::string();
    common.colourProvider = m_pColours;
    switch (instances->Open(common, requirements)) {
    case CBinderDBInstExManager::kOpened:
        return true;
    case CBinderDBInstExManager::kOpenFailed:
    case CBinderDBInstExManager::kUpgradeIssue:
        // Failed with the instance manager's text (empty when the upgrade
        // question was declined or already told); the opener shows it.
        m_strLastError = instances->GetLastErrorText();
        return false;
    case kOpenFutureFormat:
        ThrowSDExceptionFn(kSDErrorDatabase, "This project is in a future format and cannot be opened.\n", nullptr,
                           __FILE__, __LINE__);
    case kOpenOldFormat:
        ThrowSDExceptionFn(kSDErrorDatabase, "This project is in an old format and cannot be upgraded.\n", nullptr,
                           __FILE__, __LINE__);
    default:
        ThrowSDExceptionFn(kSDErrorDatabase, "Unable to open project.\n", nullptr, __FILE__, __LINE__);
    }
}

// Builds the managers that belong to one open case. Order matters: the report controller is
// registered before IReportManager is looked up for the cleanup, and the replication monitor comes
// last. Without a database the first part is skipped, but a monitor is still made, with a null
// database.
void CBinderProjectManager::CreatePerCaseManagers()
{
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    if (db) {
        const bool remote = db->IsRemoteAccess();
        if (g_makers.wordIndexManager) {
            SWordIndexManagerArgs args;
            args.db = db;
            args.registry = ::GetObjectRegistry();
            args.owner = this;
            args.parentWindow = m_pPromptParent;
            RegisterObject(g_makers.wordIndexManager(remote, args));
        }
        if (g_makers.reportController)
            RegisterObject(g_makers.reportController(remote));
        // The Results folder and the cleanup of old report results concern only a case that is not
        // accessed remotely. A folder that cannot be opened ends the open with an exception, while
        // a missing report manager just skips the cleanup.
        if (!remote) {
            const std::string results = db->GetProjectFolder() + "/Results";
            XDirectory folder;
            if (!folder.Open(results, 0x01))
                ThrowSDExceptionFn(kSDErrorFile, "Unable to create Report Results folder", results.c_str(), __FILE__,
                                   __LINE__);
            auto reports = std::dynamic_pointer_cast<IReportManager>(Registered(typeid(IReportManager)));
            if (reports)
                reports->CleanupReportResults(db->GetCaseName(), db->GetProjectFolder(), db->IsRemoteAccess());
        }
        if (g_makers.realtimeFileFactory)
            RegisterObject(g_makers.realtimeFileFactory());
    }
    // The old monitor is destroyed before the new one is made. A plain assignment would build the
    // new one first, and for a moment both would be subscribed to the same events.
    m_pReplicationMonitor.reset();
    if (g_makers.replicationMonitor)
        m_pReplicationMonitor = g_makers.replicationMonitor(db, IsCaseOnline());
}

// Copies the case's identity into the event. The path is a parameter because the closing code
// saves it up front. With another event class or no database the fields keep their initial values.
void CBinderProjectManager::FillEvent(CDrxEvent& event, CBinderDB* db, const std::string& path)
{
    auto* ctrl = dynamic_cast<CBndCtrlEvent*>(&event);
    if (!ctrl || !db)
        return;
    ctrl->m_strGuid = db->GetGuid();
    ctrl->m_strPath = path;
    ctrl->m_strName = db->GetCaseName();
}

// Sent after the per-case managers are registered, so a listener can already look them up. The
// event is a local object, and its pointer is valid only during this call.
void CBinderProjectManager::BroadcastOpenEvent(const std::string& projectPath)
{
    CBndCtrlEvent event(ProjectEvent::kSource, ProjectEvent::kOpened);
    FillEvent(event, GetBinderDB(IBinderDBManager::eMainInstance), projectPath);
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("CBinderProjectManager::OpenQuovellaProject Project Opened * Path: %s * GUID: %s * Name: %s",
                      event.m_strPath.c_str(), event.m_strGuid.c_str(), event.m_strName.c_str());
    Fire(&event);
}

bool CBinderProjectManager::CompareProjWithOpenProj(const std::string& projectPath)
{
    if (!IsProjectOpen())
        return false;
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    // Compares the text alone: "/Cases/A.mdf" matches "/cases/a.mdf", but a relative path or a
    // link to the same file does not match. The database pointer is non-null here because
    // IsProjectOpen was true.
    if (strcasecmp(db->GetProjectPath().c_str(), projectPath.c_str()) != 0)
        return false;
    SDLOG_DEBUG("CBinderProjectManager::OpenBinderProject Opening project that is already open.");
    return true;
}

// The order is the contract: release the lock, fire the closing event, drop the monitor, fire the
// closed event, then tear down the database. With no case open both events are skipped, but the
// lock, the monitor and the registered managers are still cleaned up.
bool CBinderProjectManager::CloseBinderProject(bool flag)
{
    SDLOG_DEBUG("CBinderProjectManager::CloseBinderProject");
    CloseLockFile();
    const bool wasOpen = IsProjectOpen();
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    // Saved before any event goes out, so that the closed event carries the same path as the
    // closing one.
    const std::string path = wasOpen ? db->GetProjectPath() : std::string();
    if (wasOpen) {
        CBndCtrlEvent closing(ProjectEvent::kSource, ProjectEvent::kClosing);
        FillEvent(closing, db, path);
        closing.m_bFlag = flag;
        SDLOG_DEBUG("CBinderProjectManager::CloseBinderProject * Attempting Project Close");
        Fire(&closing);
    }
    // Dropped between the two events: changes made by closing listeners are still recorded, those
    // made by closed listeners are not. It holds a raw database pointer, so it must be gone before
    // DestroyBinderDB.
    m_pReplicationMonitor.reset();
    if (wasOpen) {
        CBndCtrlEvent closed(ProjectEvent::kSource, ProjectEvent::kClosed);
        FillEvent(closed, GetBinderDB(IBinderDBManager::eMainInstance), path);
        if (SDLoggingAtLevel(0))
            SDLogPPDebugF("CBinderProjectManager::CloseBinderProject Project Closed * Path: %s * GUID: %s * Name: %s",
                          closed.m_strPath.c_str(), closed.m_strGuid.c_str(), closed.m_strName.c_str());
        Fire(&closed);
    }
    DestroyBinderDB();
    return true;
}

void CBinderProjectManager::DestroyBinderDB()
{
    SDLOG_DEBUG("CBinderProjectManager::DestroyBinderDB()");
    CloseBinderDB();
}

// The managers leave the registry before the instances close, because the word index manager, for
// one, was given a raw pointer to the database. Anyone still holding a shared pointer to such a
// manager keeps the object alive past this point.
void CBinderProjectManager::CloseBinderDB()
{
    SDLOG_DEBUG("CBinderProjectManager::CloseBinderDB()");
    auto registry = ::GetObjectRegistry();
    registry->Unregister(ObjReg::TypeId(typeid(IWordIndexManager)));
    registry->Unregister(ObjReg::TypeId(typeid(IReportManager)));
    registry->Unregister(ObjReg::TypeId(typeid(ISourceInfoManager)));
    registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    if (auto instances = std::dynamic_pointer_cast<CBinderDBInstExManager>(Registered(typeid(IBinderDBManager))))
        instances->CloseAll();
}

// Detaches the database, then deletes the project's files and its ".dir" folder. The answer is
// true once the detach step allows it, even if single files could not be removed; it is false for
// any other detach result or an exception, both of which leave the remaining steps undone.
bool CBinderProjectManager::DeleteQuovellaProject(const std::string& databasePath)
{
    SDLOG_DEBUG("bool bnd::CBinderProjectManager::DeleteQuovellaProject(const std::string&)");
    try {
        NGRepos::CQVProjectFile project(databasePath);
        const int32_t detach = project.DetachDatabase(WithExtension(databasePath, ".qvp"), false);
        // An absent or unreadable project file leaves nothing to detach, so the deletion goes on.
        // Any other result except success stops here, before a file is touched.
        if (detach == NGRepos::CQVProjectFile::kNoSuchFile || detach == NGRepos::CQVProjectFile::kNotLoaded) {
            if (SDLoggingAtLevel(1))
                SDLogPPInfoF("Detach database failed as unable to read project file: %sWe will still attempt to "
                             "delete the files.",
                             databasePath.c_str());
        } else if (detach != NGRepos::CQVProjectFile::kDetached) {
            return false;
        }
        // Each file by its own attempt; a failure is only recorded.
        // A write-ahead log and its index beside the case file go with it
        // (left by another tool that put the file in that mode and ended
        // with it open): a new case of the same name would otherwise take
        // the old log's pages at its first open.
        const std::string caseFile = WithExtension(databasePath, ".mdf");
        // For "/c/x.mdf" the list is x.lck, x.mdf, x.mdf-wal, x.mdf-shm, x_log.ldf and x.mdf
        // again. The log name cuts exactly four characters, so a shorter path gives an empty
        // entry, which the loop skips.
        const std::string files[] = {WithExtension(databasePath, ".lck"), caseFile, caseFile + "-wal", caseFile + "-shm",
                                     databasePath.size() >= 4 ? databasePath.substr(0, databasePath.size() - 4) +
                                                                    "_log.ldf"
                                                              : std::string(),
                                     databasePath};
        for (const std::string& file : files) {
            if (file.empty())
                continue;
            const pathfs::FilePath target{StoredPath(file)};
            // A file that isn't there is no error. This also covers the database path appearing
            // twice in the list when it already ends in ".mdf".
            if (pathfs::Remove(target) != 0 && errno != ENOENT)
                XFileErrObj::ReportError(errno, file.c_str());
        }
        XDirectory folder;
        if (folder.Open(WithExtension(databasePath, ".dir"), 0))
            folder.Remove(true);
        return true;
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    }
    return false;
}

// Takes an exclusive lock on the file, creating it if needed, and keeps the descriptor as the sign
// of ownership. A lock held before is released first, even if the new one then fails. A busy lock
// answers false at once, since LOCK_NB does not wait.
bool CBinderProjectManager::OpenLockFile(const std::string& lockFilePath)
{
    CloseLockFile();
    const pathfs::FilePath path{StoredPath(lockFilePath)};
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after CloseLockFile.
    const int fd = pathfs::Open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Exclusive sharing: a second holder (this or another process) fails.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFile = fd;
    return true;
}

// Closing the descriptor releases the lock; the file itself stays on disk. Setting -1 makes
// repeated calls harmless and IsLockFileOpen answer false.
void CBinderProjectManager::CloseLockFile()
{
    if (m_lockFile >= 0) {
        ::close(m_lockFile);
        m_lockFile = -1;
    }
}

// Also the source of GetDefaultIssueColor. Until the general options have been loaded the fixed
// default is returned, so asking for a colour has no side effects.
uint32_t CBinderProjectManager::GetAnnotationColor()
{
    CGeneralOptions* general = LoadedGeneralOptions();
    return general ? general->AnnotationColor : kDefaultColour;
}

uint32_t CBinderProjectManager::GetQuickMarkColor()
{
    CGeneralOptions* general = LoadedGeneralOptions();
    return general ? general->QuickMarksColor : kDefaultColour;
}

}  // namespace bnd

bool IsCaseOnline()
{
    auto* manager = bnd::CBinderProjectManager::ExistingInstance();
    // Only a recorded open with the offline flag counts as offline; without a manager or open info
    // the answer is true.
    return !(manager && manager->GetOpenProjectInfo() && manager->GetOpenProjectInfo()->offline);
}

int32_t GetCurrentUserId()
{
    auto user = GetBinderUserInfo();
    return user ? user->GetUserId() : 1;
}

bool HasPermissionLevel(int32_t level)
{
    auto user = GetBinderUserInfo();
    return user && user->GetAccessLevel() >= level;
}

// For a user with id 5 and level 2, an item of owner 5 is editable and one of owner 7 is not. With
// level 3 the item of owner 7 is editable online, and offline only with the role permission.
// Without a registered user the id falls back to 1, but HasPermissionLevel is false, so even items
// of owner 1 stay closed.
bool CanEditItemOf(int32_t ownerUserId)
{
    if (ownerUserId == GetCurrentUserId())
        return HasPermissionLevel(2);
    if (!HasPermissionLevel(3))
        return false;
    if (IsCaseOnline())
        return true;
    auto user = GetBinderUserInfo();
    return user && user->HasRolePermission("PED");
}

std::string GetDefaultCasesFolder()
{
    NGRepos::CCaseLocations locations;
    std::string folder;
    // The folder comes back through the parameter; it starts empty and is returned as it is if
    // nothing was filled in.
    locations.GetCasesFolder(folder);
    return folder;
}

std::string GetOfflineCasesFolder()
{
    NGRepos::CCaseLocations locations;
    return locations.GetOfflineCasesFolder();
}

std::string GetRemoteCasesFolder()
{
    NGRepos::CCaseLocations locations;
    return locations.GetRASCasesFolder();
}

std::string FormatPermissionMessage(const std::string& verb, const std::string& object)
{
    return "The current user does not have permission to " + verb + " " + object + ".";
}
