// What the case-open wizard does once a case is chosen: close the case that
// is open, make the case user, pick the upgrade callback and open the case
// through the project manager, as a local case (locked by a ".lck" file
// beside its project), an offline copy or an online repository case;
// the logoff of a repository and the description of this client.
//
// Threads: the user-interface thread. Failures the user must hear of are
// message boxes (util/ui's report boxes); the functions answer false.
#pragma once

#include "binderdb/ui/caseupgradeui.h"
#include "binderdb/versionupgrade.h"
#include "caselib/caseopen/binderdbrequirementsex.h"
#include "caselib/framework/projectmanager.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace NGRepos {
class CBinderUser;
class CCase;
class CRepository;
class IUpgradeCallbackManager;
}  // namespace NGRepos

// The callbacks one open hands to the project manager.
class CQuovellaUserLogin : public bnd::IQuovellaUserLogin {};
class CUpgradeProject : public bnd::IUpgradeProject {};
class CBinderDBProgress : public bnd::IBinderDBProgress {};

// The registered word-index manager as the case's search provider.
class CSDSearchProvider : public ISearchSDProvider {
public:
    std::shared_ptr<ObjReg::CRegisteredObjectBase> GetSearchObject() override;
};

namespace NGGlobal {

// The process-wide session name of every repository call.
inline constexpr const char* kSessionName = "Default";

// The text of a local case's lock refusal ("%s": the case's name).
inline constexpr const char* kLockedLocalCaseText =
    "Local Case '%s' is opened by another local user.\r\n\r\nTwo or more local users cannot access the same local "
    "case.";

// The path of a case's lock file: its path with the extension ".lck".
std::string LockFilePathOf(const std::string& casePath);

// Closes what is open, makes the case user and opens the case; the context
// (may be empty) carries an upgrade on a copy. Failures are reported here.
bool OpenCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent);
// A case path on the network ("\\..." to a ".qvp" file) is refused before
// anything is locked. The lock file is held exclusively by the project
// manager until the project closes and is never deleted.
bool OpenLocalCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
bool OpenOnlineCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
bool OpenOfflineCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
[[nodiscard]] bool CloseCurrentProject(bool flag);
// Leases the case in its repository; the caller owns the user. status: the
// repository's answer (1 success).
NGRepos::CBinderUser* CreateRepositoryCaseUser(NGRepos::CCase* theCase, int32_t& status);
NGRepos::CBinderUser* CreateLocalCaseUser();
std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> CreateCaseUpgradeCallback(
    NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent);
// The repository upgrade callbacks: the questioning one (online) over the
// first rules, the silent one (offline) over the second. The wizard's are
// the publisher's twice; the repository dialog's the secondary clients'.
std::shared_ptr<NGRepos::IUpgradeCallbackManager> CreatePublisherRepositoryUpgradeCallbacks(
    QWidget* parent, const std::string& applicationName);
std::shared_ptr<NGRepos::IUpgradeCallbackManager> CreateSecondaryRepositoryUpgradeCallbacks(QWidget* dialog);
// The interactive upgrade question over the rules, as the logon asks it
// (parent: the window its boxes and progress belong to).
std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> CreateRepositoryUpgradeQuestion(
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules, QWidget* parent);
// Closes the open case first when it is this repository's (a refused or
// failed close answers false and logs nobody off), then logs off.
bool LogoffRepository(NGRepos::CRepository* repository);
// This client as repository connections describe it: the repository
// manager's record; without one, client kind 1, "Unknown", the client
// identity and the host name.
QVDB::SLoginRequirements& GetClientMachineInfo(QVDB::SLoginRequirements& record);

}  // namespace NGGlobal
