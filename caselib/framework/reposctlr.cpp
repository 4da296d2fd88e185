/*
 * Keeps one controller in the object registry and lets it carry the open case to whoever asks.
 * GetCtlr looks it up under IActiveCase, and builds, registers and initialises one only when none
 * is found and a record is given. SetActiveCase tells the repository and stores the pointer that
 * the save and info calls work on; until then they have no case to use. ReportDBException uses the
 * same lookup without a record, so reporting an error never creates a controller.
 */
#include "caselib/framework/reposctlr.h"

#include "base/sdlogger.h"
#include "caselib/framework/appmanager.h"
#include "repository/manager/reposui.h"

#include <strings.h>

namespace bnd {

CRepositoryCtlr::CRepositoryCtlr(const NGRepos::CReposManagerInitializationRequirements& requirements)
    : NGRepos::CReposManager(requirements) {}

CRepositoryCtlr::~CRepositoryCtlr() { UnsubscribeAll(); }

std::shared_ptr<CRepositoryCtlr> CRepositoryCtlr::GetCtlr(
    const NGRepos::CReposManagerInitializationRequirements* requirements,
    std::shared_ptr<NGRepos::IUpgradeCallbackManager> callbacks) {
    SDLOG_DEBUG("bnd::CRepositoryCtlr::GetCtlr");
    std::shared_ptr<ObjReg::CObjectRegistry> registry = ::GetObjectRegistry();
    if (!registry)
        return {};
    const ObjReg::TypeId key(typeid(IActiveCase));
    // An object of another class registered under this key fails the cast and counts as not found.
    if (auto found = std::dynamic_pointer_cast<CRepositoryCtlr>(registry->GetRegisteredObject(key)))
        return found;
    if (!requirements)
        return {};
    auto ctlr = std::make_shared<CRepositoryCtlr>(*requirements);
    if (!registry->Register(ctlr, false))
        return {};
    if (!ctlr->Initialize(std::move(callbacks), true)) {
        SD_LOG_LOCATED(3, "Failed to register the repository controller.");
        return {};
    }
    // Looked up again instead of returning ctlr, so the caller gets the object the registry holds.
    return std::dynamic_pointer_cast<CRepositoryCtlr>(registry->GetRegisteredObject(key));
}

void CRepositoryCtlr::SetActiveCase(NGRepos::CCase* theCase) {
    SDLOG_DEBUG("bnd::CRepositoryCtlr::SetActiveCase");
    if (theCase) {
        if (NGRepos::CRepository* repository = theCase->GetRepository())
            repository->SetSessionCase(theCase, kSessionName, theCase->IsOffline());
    } else if (m_pActiveCase) {
        // The old case is the only way to its repository, so this must run before the pointer is
        // replaced below.
        if (NGRepos::CRepository* repository = m_pActiveCase->GetRepository())
            repository->SetSessionCase(nullptr, kSessionName, m_pActiveCase->IsOffline());
    }
    m_pActiveCase = theCase;
}

bool CRepositoryCtlr::SaveActiveCase(const NGRepos::CUpdatableCaseInfo& info, std::string& error) {
    SDLOG_DEBUG("bnd::CRepositoryCtlr::SaveActiveCase");
    if (!m_pActiveCase)
        return true;
    NGRepos::CRepository* repository = m_pActiveCase->GetRepository();
    // A case without a repository gives false and leaves error untouched.
    return repository && repository->SaveCase(m_pActiveCase, &info, error);
}

bool CRepositoryCtlr::GetActiveCaseInfo(NGRepos::CUpdatableCaseInfo* info, bool force) {
    SDLOG_DEBUG("bnd::CRepositoryCtlr::GetActiveCaseInfo");
    if (!m_pActiveCase)
        return false;
    m_pActiveCase->GetCaseInfo(info, force);
    return true;
}

}  // namespace bnd

int CompareRepositoriesByName(const NGRepos::CRepository* first, const NGRepos::CRepository* second) {
    if (!first || !second)
        return -1;
    return strcasecmp(first->GetDisplayName(false).c_str(), second->GetDisplayName(false).c_str());
}

void ReportDBException(const QVDB::Exception& exception, const std::string& location) {
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
    if (!ctlr)
        return;
    if (NGRepos::IDBExceptionHandler* handler = ctlr->GetExceptionHandler())
        handler->HandleDBException(exception, location);
}
