// The case library's process-wide objects: the application manager
// (bnd::CBinderAppManager: the transcript session manager of the case
// library, the recent-files list), the object registry through which the
// managers find each other by interface type, and the small accessors that
// tell which case database is open and who its current user is.
//
// Lifecycle: nothing is made eagerly. The first GetInstance (usually asked
// for the session manager) makes the application manager; the case-open
// wizard's destruction calls DestroyInstance, and ReleaseObjectRegistry as
// its very last step. The registry lives as long as anybody holds it.
//
// Threads: the host's user-interface thread; the module-wide pointers are
// not locked. The registry's references are shared pointers (atomic counts),
// so workers may hold and release them.
#pragma once

#include "caselib/framework/appversion.h"
#include "caselib/framework/binderuserinfo.h"
#include "transcript/sessionmgr.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class CBinderDB;

namespace bnd {

// The case library's settings root below HKEY_CURRENT_USER (the case-open
// wizard sets it).
inline constexpr const char* kCaseLibrarySettingsRoot = "SOFTWARE\\Quovella\\Harl Quovella";

// The recent-files list: four texts stored as "File1".."File4" under the
// key "Recent Files".
class CMRUHelper : public CDrxSettings {
public:
    static constexpr int kEntries = 4;
    static constexpr uint32_t kEntryChars = 260;

    std::string GetKeyName() const override { return "Recent Files"; }
    // Reads the four entries (missing ones empty).
    bool Load(const char* location = nullptr) override;
    // Writes the entries from the first up to the first empty one, in one
    // batch; false (logged) when they could not be stored.
    [[nodiscard]] bool Save(const char* location = nullptr) override;

    std::array<std::string, kEntries> Entries;
};

// The session manager of the case library: a transcript it opens is a
// content-locking transcript file of the case's transcript of the file's
// title, so that others see who reads it. The transcript id comes from the
// resolver the transcript controller installs; without one, or for a title
// the case does not know (id 0 or less), the file opens without a lock.
class CBndSessionMgr : public CTXSessionMgr {
public:
    // The case's transcript id of a file title (name without folder and
    // extension).
    using TranscriptIdResolver = std::function<int32_t(const std::string& title)>;

    CBndSessionMgr() = default;
    ~CBndSessionMgr() override;

    CTXFile* CreateFileObject(const std::string& path, const CTranscriptKey& password) override;

    static void SetTranscriptIdResolver(TranscriptIdResolver resolver);

    // The paths another manager serves (the case library's realtime
    // sessions, ".rtx"): their opens, closes, deletes, moves and page
    // questions go to it; none set, every path is this manager's. The
    // other manager is not owned and must outlive its use here.
    using PathTest = std::function<bool(const std::string& path)>;
    static void SetRealtimeSessions(CTXSessionMgr* realtime, PathTest isRealtimePath);

    CTXFile* OpenSession(const std::string& path, const CTranscriptKey& password = CTranscriptKey()) override;
    [[nodiscard]] bool CloseSession(CTXFile*& file) override;
    bool IsOpenSession(const CTXFile* file) const override;
    bool DeleteTranscript(const std::string& path, bool& accessDenied) override;
    bool MoveTranscript(const std::string& source, const std::string& destination, bool& accessDenied) override;
    uint16_t GetPageCount(const std::string& path, const CTranscriptKey& password) override;
    uint32_t GetPageNumber(const std::string& path, uint32_t pageIndex, const CTranscriptKey& password) override;
};

class CBinderAppManager : public CEventProducer {
public:
    // Source and code of the application event (registered, never sent).
    static constexpr int32_t kEventSource = DrxEventType::kApplicationManager;
    static constexpr int32_t kEventCode = DrxEventCode::kNotify;

    // Makes the manager on first use and initialises it; none when that
    // fails (the made object stays recorded).
    static CBinderAppManager* GetInstance();
    // The manager or none; never makes one.
    static CBinderAppManager* ExistingInstance();
    // DeInitialize, delete, clear; nothing without a manager.
    static void DestroyInstance();

    CBinderAppManager(const CBinderAppManager&) = delete;
    CBinderAppManager& operator=(const CBinderAppManager&) = delete;
    ~CBinderAppManager() override;

    std::string ProducerName() const override { return "BinderAppManager"; }

    // Makes the session manager, loads the recent files, registers the
    // application event. True.
    bool Initialize();
    // Deletes the session manager (its open files go with it), saves and
    // deletes the recent files. True.
    bool DeInitialize();

    CBndSessionMgr* GetSessionManager() const { return m_pSessionMgr.get(); }

private:
    CBinderAppManager() = default;

    std::unique_ptr<CBndSessionMgr> m_pSessionMgr;
};

// The recent-files list, made on first use.
CMRUHelper* GetRecentFiles();

}  // namespace bnd

// The session manager of the application manager (made with it); none when
// there is no manager. It stands for the realtime session manager, which the
// realtime feeds build on it.
CTXSessionMgr* GetRTSessionManager();

// The process-wide object registry, made on first use; each call gives one
// more strong reference.
std::shared_ptr<ObjReg::CObjectRegistry> GetObjectRegistry();
// Drops the module's reference; the registry goes with the last one, and
// the next GetObjectRegistry makes a new, empty one.
void ReleaseObjectRegistry();

// The registered current user of the open case; empty when none.
std::shared_ptr<IBinderUserInfo> GetBinderUserInfo();
// The current user's identifier: its own, else its id written as "%d";
// empty when no user is registered.
std::shared_ptr<QVFC::LIdent> GetCurrentUserIdent();

// The application version's numbers, parsed on the first request.
int GetAppVersionMajor();
int GetAppVersionMinor();
int GetAppVersionBuild();
int GetAppVersionRevision();
// Parses the version text into the cached numbers (needs the manager).
void ParseAppVersion();

// The content types to leave out for the open case's user, from the
// application's registry (datagroupmanager.h).
void GetUnavailableContentTypes(std::set<int32_t>& types);

// The open case database comes from binderdb's GetCurrentBinderDB
// (binderdb/annotationsets.h): the registry's IBinderDBManager answers it
// once the registry has been made here.
