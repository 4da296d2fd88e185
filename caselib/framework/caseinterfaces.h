// The per-case managers the project manager creates at every case open, as
// the framework knows them: the interfaces they are registered under in the
// object registry (each adds its type in its constructor), and the makers
// through which the word-index, report and realtime code hands its objects
// to the project manager (installed from above; none is installed while
// that code is not there, and the open then goes on without them).
#pragma once

#include "base/objectregistry.h"

#include <functional>
#include <memory>
#include <string>

class CBinderDB;

class IWordIndexManager : public ObjReg::CRegisteredObjectBase {
public:
    IWordIndexManager() { AddType(); }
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
class IWordIndexManagerDelegate {
public:
    virtual ~IWordIndexManagerDelegate() = default;
    // The running application's main window (opaque here; none without one).
    virtual void* GetParentWindow() = 0;
};

// What a word-index manager is made with.
struct SWordIndexManagerArgs {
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
