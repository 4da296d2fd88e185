// Whether a client may open, or upgrade, a repository whose version differs
// from the 1.12 it expects: one rules class per kind of client, and the
// callbacks that carry them through the version check
// (CRepositoryDB::Upgrade). Where the rules allow it, a callback upgrades
// the repository with CRepositoryUpgrader (repositoryupgrader.h).
//
// Ownership: rules are shared (std::shared_ptr) between callbacks and
// callers. Threads: the caller's. Failures: answers and message texts.
#pragma once

#include "binderdb/versionupgrade.h"

#include <string>

namespace NGRepos {

class CRepositoryDB;

class CBaseRepositoryDBUpgradeRules : public CDBUpgradeRules {
public:
    explicit CBaseRepositoryDBUpgradeRules(const char* heading = nullptr);
    // Empties the heading and the repository name.
    virtual void Reset();
    // The question before an upgrade (comparison 2 or 3).
    virtual void GetRequiresPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message,
                                       const std::string& difference);
    // Why the repository cannot be opened.
    virtual void GetNotGonnaHappenPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message,
                                             const std::string& difference);

    std::string m_strApplicationName;
    std::string m_strHeading;
    std::string m_strRepositoryName;

protected:
    IVersionUpgrade::ECanUpgradeResponse Refuse(IVersionUpgrade::EVersionCompare compare, std::string& message);
    IVersionUpgrade::ECanUpgradeResponse Ask(IVersionUpgrade::EVersionCompare compare, std::string& message);
};

class CRepositoryDBUpgradeRulesForSecondaryClients : public CBaseRepositoryDBUpgradeRules {
public:
    using CBaseRepositoryDBUpgradeRules::CBaseRepositoryDBUpgradeRules;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
};

class CRepositoryDBUpgradeRulesForSecondaryOfflineClients : public CBaseRepositoryDBUpgradeRules {
public:
    using CBaseRepositoryDBUpgradeRules::CBaseRepositoryDBUpgradeRules;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
};

// The default when no callback is given.
class CRepositoryDBUpgradeRulesForTertiaryClients : public CBaseRepositoryDBUpgradeRules {
public:
    using CBaseRepositoryDBUpgradeRules::CBaseRepositoryDBUpgradeRules;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
};

class CRepositoryDBUpgradeRulesForClientsSeekingRepositories : public CBaseRepositoryDBUpgradeRules {
public:
    using CBaseRepositoryDBUpgradeRules::CBaseRepositoryDBUpgradeRules;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
};

// The publishing client never backs up and never upgrades.
class CRepositoryDBUpgradeRulesForPublisher : public CBaseRepositoryDBUpgradeRules {
public:
    explicit CRepositoryDBUpgradeRulesForPublisher(const char* heading = nullptr);
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
    void GetNotGonnaHappenPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message,
                                     const std::string& difference) override;
};

class CBaseRepositoryDBUpgradeCallBack : public IDatabaseUpgradeCallBack {
public:
    using IDatabaseUpgradeCallBack::IDatabaseUpgradeCallBack;
    // Runs CRepositoryUpgrader from the rules' found version, with this
    // callback as its progress sink and backup decision; a failure leaves
    // the upgrader's error text in the message text.
    virtual bool Upgrade(CRepositoryDB* database);
};

// Upgrades without asking where the rules allow it; refusals go to the log
// and the message text.
class CRepositoryDBUpgradeCallBack_NoUI : public CBaseRepositoryDBUpgradeCallBack {
public:
    using CBaseRepositoryDBUpgradeCallBack::CBaseRepositoryDBUpgradeCallBack;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override;
};

}  // namespace NGRepos
