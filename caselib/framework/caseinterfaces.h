// The per-case managers the project manager creates at every case open, as
// the framework knows them: the interfaces they are registered under in the
// object registry (each adds its type in its constructor), and the makers
// through which the word-index, report and realtime code hands its objects
// to the project manager (installed from above; none is installed while
// that code is not there, and the open then goes on without them).
#pragma once

#include "base/objectregistry.h"
#include "caselib/dossel_export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBinderDB;
class CSearchSD;
namespace bnd {
class IWordIndexWindow;
}  // namespace bnd
namespace NDocumentsTbl {
enum EDocType : uint16_t;
}  // namespace NDocumentsTbl

// The word-index manager of the open case (made by the reports library's
// maker; caselib/reports/wordindexmanager.h). The type (no type: eNoType)
// picks the kind of document a search client is for.
class DOSSEL_EXPORT IWordIndexManager : public ObjReg::CRegisteredObjectBase {
public:
    IWordIndexManager() { AddType(); }
    ~IWordIndexManager() override = default;

    virtual bool IsRemote() const { return false; }
    virtual std::shared_ptr<CSearchSD> GetSearchClient(NDocumentsTbl::EDocType type = NDocumentsTbl::EDocType{},
                                                       const char* first = nullptr, const char* second = nullptr,
                                                       const char* third = nullptr) = 0;
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    virtual bool IsFrozen() = 0;
    virtual void SetDirectEventDelivery(bool direct) = 0;
    virtual bool IsDirectEventDelivery() = 0;
    virtual bool IsBuilding() = 0;
    virtual bool IsUpdateAllowed() = 0;
    virtual void MarkClosing() = 0;
    virtual bool WaitForBuild(uint32_t timeoutMs, bool showProgress) = 0;
    virtual bool UpdateIndexFor(const char* reason, bool rebuild, bool compareKnownFiles, bool wait,
                                bool modalProgress) = 0;
    virtual bool UpdateIndex(bool rebuild, bool compareKnownFiles, bool wait, bool modalProgress) = 0;
    virtual void SetRealtimeInterval(int32_t seconds) = 0;
    virtual void AddRealtime(int32_t /*localId*/, const char* /*fileName*/) {}
    virtual void RemoveRealtime(int32_t /*localId*/) {}
    virtual bnd::IWordIndexWindow* GetParentWindow() = 0;
};

class IReportManager : public ObjReg::CRegisteredObjectBase {
public:
    IReportManager() { AddType(); }
    // Hands a case's earlier report results to the controller at its open.
    virtual void CleanupReportResults(const std::string& caseName, const std::string& projectFolder,
                                      bool remote) = 0;
};

class IIndexableRTXFileFactory : public ObjReg::CRegisteredObjectBase {
public:
    IIndexableRTXFileFactory() { AddType(); }
};

class ISourceInfoManager : public ObjReg::CRegisteredObjectBase {
public:
    ISourceInfoManager() { AddType(); }
};

// The replication monitor of the open case; owned by the project manager.
class IReplicationMonitor {
public:
    virtual ~IReplicationMonitor() = default;
};

namespace bnd {

// What the word-index managers ask of their owner.
class DOSSEL_EXPORT IWordIndexManagerDelegate {
public:
    virtual ~IWordIndexManagerDelegate() = default;
    // The window the build thread's messages reach (none without one).
    virtual IWordIndexWindow* GetParentWindow() = 0;
};

// What a word-index manager is made with.
struct SWordIndexManagerArgs {
    CBinderDB* db = nullptr;  // the case just opened
    std::shared_ptr<ObjReg::CObjectRegistry> registry;
    IWordIndexManagerDelegate* owner = nullptr;
    void* parentWindow = nullptr;
    void* buildProgress = nullptr;   // none: no progress displays
    void* updateProgress = nullptr;
};

struct SPerCaseManagerMakers {
    // remote: the case is reached through the remote access server.
    std::function<std::shared_ptr<ObjReg::CRegisteredObjectBase>(bool remote, const SWordIndexManagerArgs&)>
        wordIndexManager;
    std::function<std::shared_ptr<IReportManager>(bool remote)> reportController;
    std::function<std::shared_ptr<ObjReg::CRegisteredObjectBase>()> realtimeFileFactory;
    std::function<std::unique_ptr<IReplicationMonitor>(CBinderDB* db, bool online)> replicationMonitor;
};

void SetPerCaseManagerMakers(SPerCaseManagerMakers makers);
const SPerCaseManagerMakers& GetPerCaseManagerMakers();

}  // namespace bnd
