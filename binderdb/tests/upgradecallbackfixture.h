// An upgrade callback for the tests that open old cases: it upgrades what
// the rules allow without asking (a question counts as yes) and counts the
// upgrades it starts.
#pragma once

#include "binderdb/binderdbupgrader.h"
#include "binderdb/versionupgrade.h"

#include <memory>
#include <utility>

namespace qvtest {

class RuleFollowingUpgradeCallback : public BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack {
public:
    explicit RuleFollowingUpgradeCallback(std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules)
        : CBaseBinderDBUpgradeCallBack(std::move(rules)) {}
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override {
        const IVersionUpgrade::ECanUpgradeResponse answer = m_pRules->CheckUpgrade(m_strMessage);
        if (answer == IVersionUpgrade::eUpgradeNotNeeded)
            return true;
        if (answer != IVersionUpgrade::eUpgradeSilently && answer != IVersionUpgrade::eUpgradeAsk)
            return false;
        auto* db = dynamic_cast<CBinderDB*>(resource);
        ++upgrades;
        return db && Upgrade(db);
    }
    int upgrades = 0;
};

}  // namespace qvtest
