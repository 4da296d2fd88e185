// The upgrade callbacks that talk to the user: one for case databases the
// primary case-management client opens, one for the publisher (which copies
// a case and upgrades the copy, never the case itself) and one for
// repository databases. They turn the rules' answers into message boxes
// (the base kit's reports, shown by util/ui's boxes), show a progress dialog
// (CGenericProgress) over a disabled parent while an upgrade runs, keep
// other users out of a repository case during its upgrade and turn every
// exception of an upgrade into a reported failure.
//
// Threads: the user-interface thread.
#pragma once

#include "binderdb/versionupgrade.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGenericProgress;
class QWidget;

// The repository's record of the case as the upgrade needs it: its users'
// states. The case library adapts the repository case to it (the
// repository's own case class is of a layer above this one).
class ICaseUpgradeRecord {
public:
    enum : int32_t { kStateOpen = 1, kStateUpgrading = 8 };
    virtual ~ICaseUpgradeRecord() = default;
    // The users whose state has the bit (1: have the case open).
    virtual bool GetUsersWithState(int32_t stateBit, std::vector<int32_t>& users) = 0;
    virtual bool SetUserCaseState(int32_t user, int32_t state) = 0;
};

// A repository database (the repository layer's) that the repository
// callback upgrades.
class IRepositoryUpgradeTarget {
public:
    virtual ~IRepositoryUpgradeTarget() = default;
    virtual bool UpgradeRepository(IDatabaseUpgradeCallBack& callback) = 0;
};

// The repository callbacks' base: Upgrade runs the repository's upgrade.
class CBaseRepositoryDBUpgradeCallBack : public IDatabaseUpgradeCallBack {
public:
    using IDatabaseUpgradeCallBack::IDatabaseUpgradeCallBack;
    virtual bool Upgrade(IRepositoryUpgradeTarget* db) { return db && db->UpgradeRepository(*this); }
};

// Upgrades what the repository rules allow without asking.
class CRepositoryDBUpgradeCallBack_NoUI : public CBaseRepositoryDBUpgradeCallBack {
public:
    using CBaseRepositoryDBUpgradeCallBack::CBaseRepositoryDBUpgradeCallBack;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override;
};

class ICaseUpgradeQVDBQuestionCallBackUI : public BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack {
public:
    ICaseUpgradeQVDBQuestionCallBackUI(std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules, QWidget* parent,
                                       int32_t userId, std::shared_ptr<ICaseUpgradeRecord> repositoryCase);
    ~ICaseUpgradeQVDBQuestionCallBackUI() override;

    bool ConfirmNoBackup(const std::string& error, const std::string& name) override;
    bool ShowBackupLocation(const std::string& path) override;
    bool LockResource() override;
    bool UnlockResource() override;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override;
    bool Upgrade(CBinderDB* db) override;

    void StartProgress(int32_t steps) override;
    void FinishProgress() override;
    void SetStatus(const std::string& text) override;
    void SetSubTaskStatus(const std::string& text) override;
    void Step(int32_t steps) override;

    // Whether the open case's status has bit 2 (its backups lie on the
    // server): the case-information controller's test, installed from above.
    using ServerBackupTest = std::function<bool()>;
    static void SetServerBackupTest(ServerBackupTest test);

    CGenericProgress* GetProgressDialog() const { return m_pProgress.get(); }

protected:
    void StartDialog(const std::string& caption, int32_t steps);
    void DestroyDialog();

    std::unique_ptr<CGenericProgress> m_pProgress;
    QWidget* m_pParent;
    std::shared_ptr<ICaseUpgradeRecord> m_pCase;
    int32_t m_nUserId;
};

class ICaseUpgradePublisherQuestionCallbackUI : public ICaseUpgradeQVDBQuestionCallBackUI {
public:
    using ICaseUpgradeQVDBQuestionCallBackUI::ICaseUpgradeQVDBQuestionCallBackUI;
    void StartProgress(int32_t steps) override;
    bool Upgrade(CBinderDB* db) override;

private:
    bool CopyLocally(CBinderDB* db, IVersionUpgrade::CDBUpgradeContext& context);
    bool CopyWithCloner(IVersionUpgrade::CDBUpgradeContext& context);
};

class IRepositoryUpgradeQVDBQuestionCallBackUI : public CBaseRepositoryDBUpgradeCallBack {
public:
    IRepositoryUpgradeQVDBQuestionCallBackUI(std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules,
                                             QWidget* parent);
    ~IRepositoryUpgradeQVDBQuestionCallBackUI() override;

    bool ConfirmNoBackup(const std::string& error, const std::string& name) override;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override;
    bool Upgrade(IRepositoryUpgradeTarget* db) override;
    void StartProgress(int32_t steps) override;
    void FinishProgress() override;
    void SetStatus(const std::string& text) override;
    void SetSubTaskStatus(const std::string& text) override;

    CGenericProgress* GetProgressDialog() const { return m_pProgress.get(); }

private:
    std::unique_ptr<CGenericProgress> m_pProgress;
    QWidget* m_pParent;
};

namespace IVersionUpgrade {

// The repository databases' pair: the questioning callback and the silent one.
class IVersionUpgradeCallbackMgr {
public:
    IVersionUpgradeCallbackMgr(std::shared_ptr<IRepositoryUpgradeQVDBQuestionCallBackUI> questioning,
                               std::shared_ptr<CRepositoryDBUpgradeCallBack_NoUI> silent)
        : m_pQuestioning(std::move(questioning)), m_pSilent(std::move(silent)) {}
    const std::shared_ptr<IRepositoryUpgradeQVDBQuestionCallBackUI>& Questioning() const { return m_pQuestioning; }
    const std::shared_ptr<CRepositoryDBUpgradeCallBack_NoUI>& Silent() const { return m_pSilent; }

private:
    std::shared_ptr<IRepositoryUpgradeQVDBQuestionCallBackUI> m_pQuestioning;
    std::shared_ptr<CRepositoryDBUpgradeCallBack_NoUI> m_pSilent;
};

}  // namespace IVersionUpgrade
