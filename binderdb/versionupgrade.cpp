// The version-upgrade rules and callbacks.
#include "binderdb/versionupgrade.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbupgrader.h"
#include "binderdb/localbinderdb.h"

#include <cstdio>

std::string BinderDBString(int id) {
    switch (id) {
    case 1020:
        return "The case cannot be accessed; it has a greater major version and can only be accessed with a newer "
               "client.";
    case 1021:
        return "The case cannot be accessed; an error occurred while attempting to access the version information.";
    case 1022:
        return "The case cannot be accessed; it requires a major upgrade which is not permitted when accessing it "
               "with the current client.";
    case 1023:
        return "The case requires a major upgrade which cannot be preformed at this time; another user using older "
               "software already has it open.";
    case 1024:
        return "The case requires a major upgrade which cannot be performed at this time; major upgrades cannot be "
               "performed when accessing a case remotely.";
    case 1025:
        return "The case cannot be opened.  It was created with a later product version.";
    case 2002:
        return "The expected version (%d.%d) differs from the actual version (%d.%d).";
    case 2003:
        return "The specified database requires an upgrade which is not permitted in the current context.\r\nThis "
               "issue may typically be resolved by accessing the database with the primary client application.";
    default:
        return {};
    }
}

namespace {

// printf of one format over texts and numbers, without the format's length limits.
template <typename... Args>
std::string Format(const std::string& format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

namespace IVersionUpgrade {

ECanUpgradeResponse IVersionUpgradeRules::CheckUpgrade(std::string& message) {
    return GetUpgradeResponse(Compare(), message);
}

void IVersionUpgradeRules::SetVersion(uint32_t major, uint32_t minor) {
    m_nFoundMajor = major;
    m_nFoundMinor = minor;
    SDLogPPDebugF("m_nMajorVersion: %u  m_nMinorVersion: %u", major, minor);
}

bool IVersionUpgradeRules::GetVersion(uint32_t& major, uint32_t& minor) const {
    major = m_nFoundMajor;
    minor = m_nFoundMinor;
    if (m_nFoundMajor == 0) {
        SDLogPPError("Request for db version info is not valid");
        return false;
    }
    return true;
}

void IVersionUpgradeRules::SetExpectedVersion(uint32_t major, uint32_t minor) {
    m_nExpectedMajor = major;
    m_nExpectedMinor = minor;
    SDLogPPDebugF("m_nExpectedMajorVersion: %u  m_nExpectedMinorVersion: %u", major, minor);
}

EVersionCompare IVersionUpgradeRules::Compare() const {
    if (m_nFoundMajor > m_nExpectedMajor)
        return eCompareNewerMajor;
    if (m_nFoundMajor < m_nExpectedMajor)
        return eCompareOlderMajor;
    if (m_nFoundMinor > m_nExpectedMinor)
        return eCompareNewerMinor;
    if (m_nFoundMinor < m_nExpectedMinor)
        return eCompareOlderMinor;
    return eCompareEqual;
}

void IVersionUpgradeCallback::GetBackupFailedPrompt(std::string& result, const std::string& error,
                                                    const std::string& name) {
    const std::string named = name.empty() ? std::string() : " [" + name + "]";
    result = "The backup operation has failed: " + (error.empty() ? std::string("Unknown error") : error) +
             "\r\n\nProceeding without a backup means you will be unable to recover the previous version of this "
             "resource" +
             named + ".\r\n\nWould you like to proceed?";
}

bool IVersionUpgradeCallback::ConfirmNoBackup(const std::string& /*error*/, const std::string& /*name*/) {
    return false;
}

bool IVersionUpgradeCallback::ShowBackupLocation(const std::string& /*path*/) { return true; }

bool IVersionUpgradeCallback::ProcessUpgrade(CUpgradableResource* resource, uint32_t foundMajor, uint32_t foundMinor,
                                             uint32_t expectedMajor, uint32_t expectedMinor,
                                             const std::string& resourceName) {
    if (m_pRules) {
        m_pRules->SetVersion(foundMajor, foundMinor);
        m_pRules->SetExpectedVersion(expectedMajor, expectedMinor);
        m_pRules->SetResourceName(resourceName);
    }
    m_strMessage.clear();
    return DoProcess(resource);
}

void IVersionUpgradeCallback::SetRulesOption1() {
    if (m_pRules)
        m_pRules->SetOption(kOptionOpenByOthers, true);
}

void IVersionUpgradeCallback::SetRulesOption2(bool on) {
    if (m_pRules)
        m_pRules->SetOption(kOptionRemoteAccess, on);
}

void IVersionUpgradeCallback::SetRulesOption4(bool on) {
    if (m_pRules)
        m_pRules->SetOption(kOptionBackup, on);
}

}  // namespace IVersionUpgrade

using namespace IVersionUpgrade;

std::string CDBUpgradeRules::GetVersionMismatchText() {
    return Format(BinderDBString(2002), static_cast<int>(m_nExpectedMajor), static_cast<int>(m_nExpectedMinor),
                  static_cast<int>(m_nFoundMajor), static_cast<int>(m_nFoundMinor));
}

ECanUpgradeResponse CDBUpgradeRules::GetUpgradeResponse(EVersionCompare compare, std::string& message) {
    if (compare > eCompareOlderMinor && compare != 4)
        return eUpgradeNotNeeded;
    message = "An upgrade cannot be performed for the specified database. Upgrade actions are not permitted in the "
              "current context.\r\n" +
              BinderDBString(2003);
    SDLogPPError(message);
    return eUpgradeRefused;
}

namespace BinderDBUpgradeCallBacks {

void CBaseBinderDBUpgradeRules::GetRequiresPromptText(EVersionCompare compare, std::string& message) {
    std::string detail;
    if (compare == eCompareOlderMajor)
        detail = "After upgrading the case, only current versions of Harl Quovella will be able to open the case.";
    else if (compare == eCompareOlderMinor)
        detail = "After upgrading the case, all users who could access the case previously will continue to have "
                 "access.";
    else
        SDLogPPError("Upgrade action should have more specific text/result");
    message = "You are opening a case created with an earlier version of Harl Quovella.\r\nHarl Quovella will "
              "create a backup and upgrade the case.\r\n" +
              detail + "\r\n\r\nDo you want to continue?";
}

void CBaseBinderDBUpgradeRules::GetNotGonnaHappenPromptText(EVersionCompare compare, std::string& message) {
    if (compare == eCompareNewerMajor)
        message = BinderDBString(1020);
    else if (compare != eCompareOlderMajor && compare != eCompareOlderMinor)
        message = BinderDBString(1021);
    else if (IsOpenByOthers())
        message = BinderDBString(1023);
    else if (IsRemoteAccess())
        message = BinderDBString(1024);
    else
        message = BinderDBString(1022);
}

ECanUpgradeResponse CBaseBinderDBUpgradeRules::PrimaryUpgradeResponse(EVersionCompare compare, std::string& message) {
    switch (compare) {
    case eCompareOlderMajor:
        if (IsOpenByOthers()) {
            SDLogPPError("Cannot open the online case database for major upgrade - another user has it open ");
        } else if (!IsRemoteAccess()) {
            GetRequiresPromptText(eCompareOlderMajor, message);
            return eUpgradeAsk;
        } else {
            SDLogPPError("Cannot open the online case database for major upgrade - it is being accessed remotely");
        }
        break;
    case eCompareOlderMinor:
        if (!IsRemoteAccess())
            return eUpgradeSilently;
        SDLogPPError("Cannot open the online case database for minor upgrade - it is being accessed remotely");
        break;
    case eCompareNewerMinor:
    case eCompareEqual:
        return eUpgradeNotNeeded;
    default:
        break;
    }
    GetNotGonnaHappenPromptText(compare, message);
    return eUpgradeUnusable;
}

ECanUpgradeResponse CDBUpgradeRulesForPublisherClients::GetUpgradeResponse(EVersionCompare compare,
                                                                           std::string& message) {
    const ECanUpgradeResponse primary = PrimaryUpgradeResponse(compare, message);
    if (primary == eUpgradeAsk && m_pContext && m_pContext->m_nMode == CDBUpgradeContext::kModeUpgradeCopy)
        return eUpgradeSilently;
    return primary;
}

void CDBUpgradeRulesForPublisherClients::GetRequiresPromptText(EVersionCompare /*compare*/, std::string& message) {
    message = "You are opening a case created with an earlier version of Harl Quovella.\r\nHarl Rariduvuv will "
              "create and upgrade a backup copy.\r\nThe original case will be unchanged.\r\n\r\nDo you want to "
              "continue?";
}

void CDBUpgradeRulesForPublisherClients::GetNotGonnaHappenPromptText(EVersionCompare compare, std::string& message) {
    if (compare == eCompareNewerMajor)
        message = BinderDBString(1025);
    else
        CBaseBinderDBUpgradeRules::GetNotGonnaHappenPromptText(compare, message);
}

void CDBUpgradeRulesForPublisherClients::SetResourceName(const std::string& path) {
    // A fixed name is the copy's for every rules object of the context.
    if (m_pContext && !m_pContext->m_strTargetName.empty() && m_pContext->m_bNameFixed) {
        m_strResourceName = m_pContext->m_strTargetName;
        return;
    }
    const size_t slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = fileName.find_last_of('.');
    const std::string title = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    std::string name = title;
    if (m_pContext && m_pContext->m_bInCasesFolder) {
        std::string folder = CLocalBinderDB::GetPreferredCaseFolder();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        name = folder + fileName;
    }
    m_strResourceName = name;
    if (m_pContext)
        m_pContext->m_strTargetName = name;
}

}  // namespace BinderDBUpgradeCallBacks

void IDatabaseUpgradeCallBack::StartProgress(int32_t /*steps*/) { SDLogPPDebug("Begin"); }
void IDatabaseUpgradeCallBack::FinishProgress() { SDLogPPDebug("Done"); }
void IDatabaseUpgradeCallBack::SetStatus(const std::string& text) { SDLogPPDebug(text); }
void IDatabaseUpgradeCallBack::Step(int32_t /*steps*/) {}
void IDatabaseUpgradeCallBack::StartSubTask(int32_t /*steps*/) {}
void IDatabaseUpgradeCallBack::SetSubTaskStatus(const std::string& text) { SDLogPPDebug(text); }
void IDatabaseUpgradeCallBack::SubTaskStep(int32_t /*steps*/) {}

bool IDatabaseUpgradeCallBackDefault::DoProcess(CUpgradableResource* /*resource*/) {
    if (!m_pRules || m_pRules->CheckUpgrade(m_strMessage) != eUpgradeNotNeeded) {
        SDLogPPError(m_strMessage);
        return false;
    }
    SDLogPPDebug("Upgrade not required: " + m_strMessage);
    return true;
}

namespace BinderDBUpgradeCallBacks {

bool CBaseBinderDBUpgradeCallBack::Upgrade(CBinderDB* db) {
    SDLogPPDebug("BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack::Upgrade(CBinderDB*)");
    uint32_t major = 0;
    uint32_t minor = 0;
    bool copy = false;
    if (m_pRules) {
        if (!m_pRules->GetVersion(major, minor)) {
            SDLogPPWarn("Unable to glean version info - attempting all upgrade actions.");
            major = 0;
            minor = 0;
        }
        if (const std::shared_ptr<CDBUpgradeContext> context = m_pRules->GetContext()) {
            copy = context->m_nMode == CDBUpgradeContext::kModeUpgradeCopy;
            // An attached case's upgrade works on the copy's project (an
            // empty path names none: the case keeps its own).
            if (db && db->IsAttached() && !context->m_strProjectPath.empty())
                db->ReplaceProjectPath(context->m_strProjectPath);
        }
    }
    CBinderDBUpgrader upgrader(db, this, this, copy);
    const bool ok = upgrader.Upgrade(major, minor, m_strMessage);
    if (!ok)
        SDLogPPError("Failed to upgrade case database");
    return ok;
}

}  // namespace BinderDBUpgradeCallBacks
