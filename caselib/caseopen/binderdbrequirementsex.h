// How the case library asks the case database core to open (and, when
// missing, create) the database of a repository case: locally through the
// case's project file, explicitly on the server of a network repository,
// or through the remote access server.
//
// Threads: the user-interface thread of the case-open path. Failures are
// logged and answered false; nothing is shown to the user here.
#pragma once

#include "binderdb/binderdbinst.h"
#include "binderdb/versionupgrade.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NGRepos {
class CCase;
class CRepository;
}  // namespace NGRepos

namespace QVDB {
struct SConnect;
}  // namespace QVDB

// The search object of the open case, through the word-index manager.
class ISearchSDProvider : public ISearchRLProvider {
public:
    // The registered word-index manager's search object; empty without one.
    virtual std::shared_ptr<ObjReg::CRegisteredObjectBase> GetSearchObject() = 0;
};

class CBinderDBRequirementsEx : public CBinderDBRequirements {
public:
    // No requirements yet; realtime transcripts included.
    CBinderDBRequirementsEx();
    ~CBinderDBRequirementsEx() override;

    // A local case found through its project file.
    void SetImplicitLocal(const std::shared_ptr<ISearchSDProvider>& search, int32_t caseNumber,
                          const std::string& caseName, const std::string& projectPath);
    // A case database named on a server ("host,port"; the repository's
    // default port 3050 is left out).
    void SetExplicitLocal(const std::shared_ptr<ISearchSDProvider>& search, int32_t caseNumber,
                          const std::string& caseName, const std::string& projectPath,
                          const std::string& databaseName, const std::string& server);
    // A case behind the remote access server (realtime not included).
    void SetRemoteAccess(const QVDB::SConnect& login, const std::string& casesFolder, int32_t caseNumber,
                         const std::string& caseName);
};

// The first four bytes of the identifier as a 32-bit number; 0 for an
// identifier of three bytes or fewer.
int32_t CaseNumberOf(const NGRepos::CCase* theCase);

bool SetCreateAndOpenRequirementsFromCCase(const std::shared_ptr<CBinderDBRequirementsEx>& requirements,
                                           NGRepos::CCase* theCase,
                                           const std::shared_ptr<ISearchSDProvider>& search, bool offlineOverride,
                                           std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                                           const std::string& sessionName);

bool SetCreateAndOpenRequirementsFromCCase_Online(NGRepos::CRepository* repository,
                                                  const std::shared_ptr<CBinderDBRequirementsEx>& requirements,
                                                  NGRepos::CCase* theCase,
                                                  const std::shared_ptr<ISearchSDProvider>& search,
                                                  const std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback);
