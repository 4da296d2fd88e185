/*
 * Maps a version comparison to an answer (open, ask, upgrade silently, refuse), builds the text
 * that goes with it, and runs the upgrade where it is allowed. GetUpgradeResponse of each rules
 * class makes the choice, and Refuse and Ask fill the message on the way. The callback without UI
 * acts on the answer of the rules' CheckUpgrade, then passes the database to Upgrade, which starts
 * CRepositoryUpgrader from the version the rules found. The callback's message text carries the
 * question, the refusal or the upgrader's error, whichever came last.
 */
#include "repository/manager/repositoryupgraderules.h"

#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryupgrader.h"

#include "base/sdlogger.h"

namespace NGRepos {

using namespace IVersionUpgrade;

namespace {
// Replaces the first "%s" only and inserts the value as it is. Example: "v%s." with "1.10" finds
// the mark at 1 and gives "v" + "1.10" + "."; a format without the mark comes back unchanged.
std::string Fill(const char* format, const std::string& value) {
    const std::string text = format;
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}
}  // namespace

// A null heading counts as empty. The backup option is set here, so a derived class that wants no
// backup must clear it in its own constructor body, which runs after this one.
CBaseRepositoryDBUpgradeRules::CBaseRepositoryDBUpgradeRules(const char* heading)
    : CDBUpgradeRules(kOptionBackup), m_strHeading(heading ? heading : "") {}

void CBaseRepositoryDBUpgradeRules::Reset() {
    m_strHeading.clear();
    m_strRepositoryName.clear();
}

void CBaseRepositoryDBUpgradeRules::GetRequiresPromptText(EVersionCompare compare, std::string& message,
                                                          const std::string& /*difference*/) {
    std::string heading = m_strHeading;
    // Heading and name share one line: "Open" and "Cases" give "Open: Cases", and either alone
    // stands without the colon. With both empty there is no heading line and no blank line after
    // it.
    if (!m_strRepositoryName.empty())
        heading += (m_strHeading.empty() ? "" : ": ") + m_strRepositoryName;
    if (!heading.empty())
        heading += "\r\n\r\n";
    // Just the two older comparisons have a closing sentence. With another one the error is logged
    // and the message is still built, without that sentence.
    std::string closing;
    if (compare == eCompareOlderMajor)
        closing = "When the upgrade completes, all users who could access the Repository previously must upgrade the "
                  "client software in order to have access.";
    else if (compare == eCompareOlderMinor)
        closing = "When the upgrade completes, all users who could access the Repository previously will continue to "
                  "have access.";
    else
        SDLogPPError("Upgrade action should have more specific text/result");
    const std::string application =
        m_strApplicationName.empty() ? std::string() : " before " + m_strApplicationName + " can open it";
    message = heading + "You are attempting to open a previous version of the Repository that requires an upgrade" +
              application +
              ".\r\n\r\nBefore upgrading data, the upgrade procedure will create a backup. Consult the installation "
              "guide for the backup location.\r\n\r\n" +
              closing + "\r\n\r\nDo you want to continue?";
}

void CBaseRepositoryDBUpgradeRules::GetNotGonnaHappenPromptText(EVersionCompare compare, std::string& message,
                                                                const std::string& difference) {
    // Newer minor and equal would take the last text too, but the GetUpgradeResponse methods here
    // answer those two without a refusal, so it serves comparisons outside the known older and
    // newer ones.
    const char* format =
        compare == eCompareNewerMajor
            ? "The repository cannot be accessed; it has a greater major version and can only be accessed with a "
              "newer client.\r\n%s"
        : compare == eCompareOlderMajor || compare == eCompareOlderMinor
            ? "The repository cannot be accessed; it requires an upgrade which is not permitted when accessing it "
              "with the current client.\r\n%s"
            : "The repository cannot be accessed; an error occurred while attempting to access the version "
              "information.\r\n%s";
    message = Fill(format, difference);
}

// The text comes from a virtual call, so a derived class changes the wording by overriding
// GetNotGonnaHappenPromptText and still answers eUpgradeUnusable through here.
ECanUpgradeResponse CBaseRepositoryDBUpgradeRules::Refuse(EVersionCompare compare, std::string& message) {
    GetNotGonnaHappenPromptText(compare, message, GetVersionMismatchText());
    return eUpgradeUnusable;
}

ECanUpgradeResponse CBaseRepositoryDBUpgradeRules::Ask(EVersionCompare compare, std::string& message) {
    GetRequiresPromptText(compare, message, GetVersionMismatchText());
    return eUpgradeAsk;
}

// An older minor version is upgraded after a question, but refused over remote access. An older
// major version falls to the default branch together with the newer major one, so these rules do
// not offer that upgrade at all.
ECanUpgradeResponse CRepositoryDBUpgradeRulesForSecondaryClients::GetUpgradeResponse(EVersionCompare compare,
                                                                                      std::string& message) {
    switch (compare) {
    case eCompareOlderMinor: return IsRemoteAccess() ? Refuse(compare, message) : Ask(compare, message);
    case eCompareNewerMinor:
    case eCompareEqual: return eUpgradeNotNeeded;
    default: return Refuse(compare, message);
    }
}

// Both older comparisons are upgraded without a question and leave the message untouched; newer
// major and unexpected values are refused.
ECanUpgradeResponse CRepositoryDBUpgradeRulesForSecondaryOfflineClients::GetUpgradeResponse(EVersionCompare compare,
                                                                                             std::string& message) {
    switch (compare) {
    case eCompareOlderMajor:
    case eCompareOlderMinor: return eUpgradeSilently;
    case eCompareNewerMinor:
    case eCompareEqual:
        SDLogPPInfoF("Offline repository is appropriate version: %d", static_cast<int>(compare));
        return eUpgradeNotNeeded;
    default:
        SDLOG_ERROR("An error occurred while attempting to access the offline repository: " +
                    std::to_string(static_cast<int>(compare)));
        return Refuse(compare, message);
    }
}

ECanUpgradeResponse CRepositoryDBUpgradeRulesForTertiaryClients::GetUpgradeResponse(EVersionCompare compare,
                                                                                     std::string& message) {
    if (compare == eCompareNewerMinor || compare == eCompareEqual) {
        SDLogPPInfoF("Offline repository is appropriate version: %d", static_cast<int>(compare));
        return eUpgradeNotNeeded;
    }
    return Refuse(compare, message);
}

ECanUpgradeResponse CRepositoryDBUpgradeRulesForClientsSeekingRepositories::GetUpgradeResponse(
    EVersionCompare compare, std::string& message) {
    if (compare == eCompareNewerMinor || compare == eCompareEqual)
        return eUpgradeNotNeeded;
    return Refuse(compare, message);
}

CRepositoryDBUpgradeRulesForPublisher::CRepositoryDBUpgradeRulesForPublisher(const char* heading)
    : CBaseRepositoryDBUpgradeRules(heading) {
    SetOption(kOptionBackup, false);
}

ECanUpgradeResponse CRepositoryDBUpgradeRulesForPublisher::GetUpgradeResponse(EVersionCompare compare,
                                                                              std::string& message) {
    if (compare == eCompareNewerMinor || compare == eCompareEqual)
        return eUpgradeNotNeeded;
    return Refuse(compare, message);
}

void CRepositoryDBUpgradeRulesForPublisher::GetNotGonnaHappenPromptText(EVersionCompare compare,
                                                                        std::string& message,
                                                                        const std::string& difference) {
    const char* format =
        compare == eCompareNewerMajor
            ? "Cannot access the Repository because it is a newer version of the database that Harl Rariduvuv cannot "
              "open.\r\n\r\nPlease upgrade your software and attempt to access the Repository again.\r\n\r\n"
              "Technical support information: %s."
        : compare == eCompareOlderMajor || compare == eCompareOlderMinor
            ? "The Repository cannot be accessed because it requires upgrading. Harl Rariduvuv does not upgrade "
              "Repository databases.\r\n\r\nThe solution is to upgrade the Repository with the latest version of "
              "Harl Quovella Administration and then attempt to reopen the Repository with Harl Rariduvuv.\r\n\r\n"
              "Technical support information: %s."
            : "Cannot access the Repository because the database version appears to be incorrect.\r\n\r\nPlease "
              "contact technical support.\r\n\r\nTechnical support information: %s";
    message = Fill(format, difference);
    SDLogPPDebugF("Failed to open repository '%s'", m_strRepositoryName.c_str());
    SDLogPPDebug(message);
}

bool CBaseRepositoryDBUpgradeCallBack::Upgrade(CRepositoryDB* database) {
    SDLOG_DEBUG("CBaseRepositoryDBUpgradeCallBack::Upgrade");
    uint32_t major = 0;
    uint32_t minor = 0;
    // Without a version every step applies: the upgrader takes 0 as 0.0.
    if (!m_pRules || !m_pRules->GetVersion(major, minor))
        SDLOG_WARN("Unable to gelan version info - attempting all upgrade actions.");
    CRepositoryUpgrader upgrader(this, database, this);
    if (upgrader.Upgrade(major, minor, &m_strMessage))
        return true;
    SDLOG_ERROR(m_strMessage);
    return false;
}

// Answers whether the resource may be used: true when no upgrade was needed or the upgrade
// succeeded, false on a refusal, on a failed upgrade or when the resource is not a repository
// database.
bool CRepositoryDBUpgradeCallBack_NoUI::DoProcess(CUpgradableResource* resource) {
    // Without rules the answer is a refusal, which the default branch below turns into false.
    const ECanUpgradeResponse answer = m_pRules ? m_pRules->CheckUpgrade(m_strMessage) : eUpgradeRefused;
    switch (answer) {
    case eUpgradeNotNeeded: return true;
    // There is nobody to ask here, so a question counts as a yes and its text goes to the log as a
    // warning before the upgrade runs.
    case eUpgradeAsk:
    case eUpgradeTellAndDo: SDLOG_WARN(m_strMessage); break;
    case eUpgradeSilently: break;
    default: SDLOG_ERROR(m_strMessage); return false;
    }
    // The cast gives null for a null resource as well as for one of another type, so both end in
    // the error below.
    if (auto* database = dynamic_cast<CRepositoryDB*>(resource))
        return Upgrade(database);
    m_strMessage = "The specified resource is not a valid database and cannot be upgraded.";
    SDLOG_ERROR(m_strMessage);
    return false;
}

}  // namespace NGRepos
