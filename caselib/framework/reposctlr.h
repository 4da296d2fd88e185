// The repository controller: the repository manager of the case library,
// registered under IActiveCase, with the case that is open now (the active
// case), which its repository is told about. Every part of the library
// that needs the repository manager asks GetCtlr; only the case-open
// wizard passes the initialisation record that makes it.
//
// Ownership: the registry holds the controller; the active case belongs to
// its repository. Threads: the user-interface thread.
#pragma once

#include "base/objectregistry.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposmanager.h"
#include "util/eventbus.h"

#include <memory>
#include <string>

namespace QVDB {
class Exception;
}

// The case open now, as the registry hands it out.
class IActiveCase : public ObjReg::CRegisteredObjectBase {
public:
    IActiveCase() { AddType(); }
    ~IActiveCase() override = default;
    virtual NGRepos::CCase* GetActiveCase() = 0;
    // False without an active case.
    virtual bool GetActiveCaseInfo(NGRepos::CUpdatableCaseInfo* info, bool force) = 0;
};

namespace bnd {

class CRepositoryCtlr : public NGRepos::CReposManager, public IActiveCase, public CEventConsumer {
public:
    // The session name of every repository call of the library.
    static constexpr const char* kSessionName = "Default";

    explicit CRepositoryCtlr(const NGRepos::CReposManagerInitializationRequirements& requirements);
    ~CRepositoryCtlr() override;

    // The registered controller; without one, a new one made from the
    // record, registered and initialised (empty without a record, when the
    // registry refuses it or when the initialisation fails, logged).
    static std::shared_ptr<CRepositoryCtlr> GetCtlr(
        const NGRepos::CReposManagerInitializationRequirements* requirements,
        std::shared_ptr<NGRepos::IUpgradeCallbackManager> callbacks);

    std::string ConsumerName() const override { return "NGRepos::CReposManager"; }
    void Consume(CDrxEvent*) override {}

    // Tells the case's repository that it is the session's case (none: the
    // old case's repository that no case is), then replaces the active case.
    void SetActiveCase(NGRepos::CCase* theCase);
    // True without an active case; else its repository's save.
    [[nodiscard]] virtual bool SaveActiveCase(const NGRepos::CUpdatableCaseInfo& info, std::string& error);

    NGRepos::CCase* GetActiveCase() override { return m_pActiveCase; }
    bool GetActiveCaseInfo(NGRepos::CUpdatableCaseInfo* info, bool force) override;

private:
    NGRepos::CCase* m_pActiveCase = nullptr;
};

}  // namespace bnd

// The display names compared without regard to case; -1 when either is
// missing.
int CompareRepositoriesByName(const NGRepos::CRepository* first, const NGRepos::CRepository* second);
// Hands the exception to the registered controller's exception handler.
void ReportDBException(const QVDB::Exception& exception, const std::string& location);
