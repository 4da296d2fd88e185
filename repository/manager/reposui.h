// What the host gives the repository manager: the database-exception
// handler (the case-open wizard), the repository UI (message boxes and the
// logon and password prompts) and the source of the version-upgrade
// callbacks of the two connections of a network repository. The manager
// calls them on the user-interface thread; the host's implementations show
// their own windows.
#pragma once

#include "binderdb/versionupgrade.h"
#include "foundation/lident.h"
#include "repository/firebird/exception.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NGRepos {

// Message box styles of IRepositoryUI::MessageBox.
inline constexpr uint32_t kMessagePlain = 0;
inline constexpr uint32_t kMessageExclamation = 48;

class IDBExceptionHandler {
public:
    virtual ~IDBExceptionHandler() = default;
    // Shows and logs a repository exception raised at location (for example
    // "CRepNetwork::GetCase").
    virtual void HandleDBException(const QVDB::Exception& exception, const std::string& location) = 0;
    // A user session could not be kept alive; identifier's bytes are the
    // session server's name.
    virtual void HandleRASTimeout(const QVFC::LIdent& identifier) = 0;
    // true: suspends the handling of remote-access network errors; false:
    // resumes it.
    virtual void SuspendNetworkErrorHandler(bool suspend) = 0;
};

class IRepositoryUI {
public:
    virtual ~IRepositoryUI() = default;
    virtual void MessageBox(const std::string& text, uint32_t style) = 0;
    // The logon prompt; userName, password and autoConnect are edited in
    // place. True on OK.
    virtual bool PromptLogon(const std::string& displayText, bool flag, bool remoteAccess, bool onlineUnavailable,
                             std::string& userName, std::string& password, bool& autoConnect,
                             intptr_t extra) = 0;
    // The password-change prompt: the new password on OK (true).
    virtual bool PromptPasswordChange(const std::string& repositoryName, std::string& newPassword,
                                      bool remoteAccess, const std::string& currentPassword) = 0;
};

// The version-upgrade callbacks of the online connection (the repository
// server) and of the offline copy.
class IUpgradeCallbackManager {
public:
    virtual ~IUpgradeCallbackManager() = default;
    virtual std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> GetOnlineCallback() = 0;
    virtual std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> GetOfflineCallback() = 0;
    // Whether a callback has shown the user a message box (which then
    // stands for the failure that follows).
    virtual bool MessageShown() { return false; }
};

}  // namespace NGRepos
