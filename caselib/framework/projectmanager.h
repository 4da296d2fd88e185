// The project manager: owns the one case open in the case library. It opens
// a case database through the registered instance manager, creates and
// registers the per-case managers (caseinterfaces.h), announces the open and
// the close on the event bus (7800: 21 opened, 24 closing, 22 closed, as
// CBndCtrlEvent with the case's GUID, path and name), closes the case and
// tears those managers down, deletes a local case project's files, answers
// the permission questions of the controllers and gives the default
// annotation and quick-mark colours.
//
// Lifecycle: made on the first GetInstance, deleted by DestroyInstance (the
// case-open wizard's destruction). Threads: the user-interface thread; no
// locks. Failures: the open throws the application exception as described
// at each operation; DeleteQuovellaProject reports and answers false.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/binderdbinst.h"
#include "binderdb/binderdbmanager.h"
#include "caselib/framework/caseinterfaces.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bnd {

// The callbacks the open is given; the project manager only checks that
// they are there (the instance manager asks them through the requirements).
class IQuovellaUserLogin {
public:
    virtual ~IQuovellaUserLogin() = default;
};
class IUpgradeProject {
public:
    virtual ~IUpgradeProject() = default;
};
class IBinderDBProgress {
public:
    virtual ~IBinderDBProgress() = default;
};

struct SOpenProjectInfo {
    bool offline = false;
};

// The default issue colours of the case library: the general options'.
class IBinderDefaultIssueColor : public IBinderColourProvider {
public:
    static constexpr uint32_t kDefaultColour = 0xFFFF00;
    virtual uint32_t GetAnnotationColor() = 0;
    virtual uint32_t GetQuickMarkColor() override = 0;
    uint32_t GetDefaultIssueColor() override { return GetAnnotationColor(); }
};

class CBinderProjectManager : public CEventProducer,
                              public CBinderDBShell,
                              public IWordIndexManagerDelegate,
                              public IBinderDefaultIssueColor {
public:
    // The settings root path every case-database open is given.
    static constexpr const char* kSettingsRoot = "SOFTWARE\\Quovella\\Harl Quovella";
    // The instance manager's answers beyond binderdb's own.
    enum : int { kOpenFutureFormat = 2, kOpenOldFormat = 3 };

    static CBinderProjectManager* GetInstance();
    static CBinderProjectManager* ExistingInstance();
    static void DestroyInstance();

    CBinderProjectManager(const CBinderProjectManager&) = delete;
    CBinderProjectManager& operator=(const CBinderProjectManager&) = delete;
    ~CBinderProjectManager() override;

    std::string ProducerName() const override { return "BinderProjectManager"; }

    bool Initialize();
    bool DeInitialize();

    // Opens a case: closes an open one first, opens the database, then
    // (unless the upgrade step worked on a copy) creates the per-case
    // managers and, unless this is the reopen of an upgraded copy, sends
    // the opened event. False when the instance manager failed with an
    // error text (GetLastErrorText); throws type 0 "Internal Error." for a
    // missing callback or a failed close, and the format errors of SetDBInst.
    bool OpenBinderProject(const std::shared_ptr<CBinderDBRequirements>& requirements, IQuovellaUserLogin* login,
                           IUpgradeProject* upgrade, IBinderDBProgress* progress, const SOpenProjectInfo& info);
    bool SetDBInst(const std::shared_ptr<CBinderDBRequirements>& requirements);
    void BroadcastOpenEvent(const std::string& projectPath);
    // True when a case is open at that path (compared without case).
    bool CompareProjWithOpenProj(const std::string& projectPath);
    // Closes the open case (events 24 and 22 only when one is open). True.
    [[nodiscard]] bool CloseBinderProject(bool flag);
    void DestroyBinderDB();
    void CloseBinderDB();
    // Deletes a local case project's files beside its database file.
    bool DeleteQuovellaProject(const std::string& databasePath);
    bool IsProjectOpen();

    bool OpenLockFile(const std::string& lockFilePath);
    void CloseLockFile();
    bool IsLockFileOpen() const { return m_lockFile >= 0; }

    IWordIndexWindow* GetParentWindow() override { return m_pMainWindow; }
    uint32_t GetAnnotationColor() override;
    uint32_t GetQuickMarkColor() override;

    // The application's main window (the host sets it) and the parent of
    // prompts during an open (the case-open wizard sets it).
    void SetMainWindow(IWordIndexWindow* window) { m_pMainWindow = window; }
    void SetPromptParent(void* window) { m_pPromptParent = window; }

    const std::string& GetLastErrorText() const { return m_strLastError; }
    const SOpenProjectInfo* GetOpenProjectInfo() const { return m_pOpenInfo.get(); }
    IReplicationMonitor* GetReplicationMonitor() const { return m_pReplicationMonitor.get(); }

private:
    CBinderProjectManager() = default;
    void CreatePerCaseManagers();
    void FillEvent(CDrxEvent& event, CBinderDB* db, const std::string& path);

    std::string m_strSettingsRoot = kSettingsRoot;
    bool m_bFlag = true;
    IBinderDefaultIssueColor* m_pColours = nullptr;
    void* m_pPromptParent = nullptr;
    IWordIndexWindow* m_pMainWindow = nullptr;
    std::unique_ptr<IReplicationMonitor> m_pReplicationMonitor;
    std::unique_ptr<SOpenProjectInfo> m_pOpenInfo;
    int m_lockFile = -1;
    std::string m_strLastError;
};

}  // namespace bnd

bool IsCaseOnline();
// The registered current user's id; 1 when none is registered.
int32_t GetCurrentUserId();
// The current user's access level is at least level (false without a user).
bool HasPermissionLevel(int32_t level);
// Own items: level 2; others' items: level 3, and for an offline case the
// user's role must grant "PED".
bool CanEditItemOf(int32_t ownerUserId);
std::string GetDefaultCasesFolder();
std::string GetOfflineCasesFolder();
std::string GetRemoteCasesFolder();
// "The current user does not have permission to <verb> <object>."
std::string FormatPermissionMessage(const std::string& verb, const std::string& object);
