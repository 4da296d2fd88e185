// The version-upgrade framework of the databases the case library opens:
// rules that compare a found schema version with the expected one and say
// what may be done (nothing, upgrade silently, ask first, refuse with a
// reason), and callbacks that carry the answer out and report progress.
//
// Rules and callbacks are separate shared objects, so that a client kind's
// rules (the primary case-management client, or the publisher that upgrades
// a copy) pair with a callback with or without a user interface
// (binderdb/ui). A callback shares its rules with whoever built them: option
// bits set through the callback are the rules' bits.
//
// Threads: the user-interface thread of the case-open path. Answers are
// never thrown; refusals are logged at error level with their message.
#pragma once

#include "search/searchsd.h"
#include "util/db/sandoriandb.h"

#include <cstdint>
#include <memory>
#include <string>

class CBinderDB;
class CQVProjectFile;
namespace NGRepos {
class CCase;
class CQVProjectFile;
}  // namespace NGRepos

// The case library's string table (the upgrade messages): the text of an id,
// empty for an unknown one.
std::string BinderDBString(int id);

namespace IVersionUpgrade {

// The found version against the expected one.
enum EVersionCompare : int {
    eCompareNewerMajor = 1,
    eCompareOlderMajor = 2,
    eCompareOlderMinor = 3,
    eCompareNewerMinor = 5,
    eCompareEqual = 6,
};

// What a rules object allows.
enum ECanUpgradeResponse : int {
    eUpgradeRefused = 0,       // not in this context; the message says why
    eUpgradeSilently = 1,      // upgrade without asking
    eUpgradeAsk = 2,           // ask first; the message is the question
    eUpgradeTellAndDo = 3,     // tell the user, then upgrade
    eUpgradeNotNeeded = 4,     // nothing to do
    eUpgradeUnusable = 5,      // the database cannot be used; the message says why
};

// Option bits of the rules.
inline constexpr uint32_t kOptionOpenByOthers = 1;
inline constexpr uint32_t kOptionRemoteAccess = 2;
inline constexpr uint32_t kOptionBackup = 4;

// A copy of a case made for its upgrade by the case-open wizard's cloner
// (the secure cloner is a later subsystem's: an interface here).
class ICaseUpgradeCloner {
public:
    virtual ~ICaseUpgradeCloner() = default;
    virtual bool Backup() = 0;
    virtual bool Restore() = 0;
    virtual bool CreateProjectFile() = 0;
    virtual std::string GetLastErrorText() const = 0;
};

// What the rules and callbacks read and write of the wizard's upgrade context.
class CDBUpgradeContext {
public:
    enum : int { kModeUpgradeCopy = 1 };
    std::string m_strTargetName;
    std::string m_strProjectPath;  // of the copy
    bool m_bNameFixed = false;
    bool m_bInCasesFolder = false;
    int m_nMode = 0;
    std::string m_strDatabaseName;
    std::string m_strErrorText;
    std::shared_ptr<ICaseUpgradeCloner> m_pCloner;
    // The project file of a local copy, for the repository's entry.
    std::shared_ptr<::CQVProjectFile> m_pProjectFile;

    // The case-open wizard's side: the chosen case (not owned) and the case
    // of its upgraded copy (a local copy's is held by m_pCopyCaseHolder; a
    // server case's copy case is the case itself), the chosen case's project
    // file, and whether a copy was upgraded and then opened.
    std::string m_strCasePath;
    NGRepos::CCase* m_pCase = nullptr;
    NGRepos::CCase* m_pCopyCase = nullptr;
    std::shared_ptr<NGRepos::CCase> m_pCopyCaseHolder;
    std::shared_ptr<NGRepos::CQVProjectFile> m_pCaseProjectFile;
    bool m_bUpgradedCopy = false;
    bool m_bOpenedFromCopy = false;
    bool m_bLocal = true;
};

class IVersionUpgradeRules {
public:
    explicit IVersionUpgradeRules(uint32_t initialOptions = 0,
                                  std::shared_ptr<CDBUpgradeContext> context = nullptr)
        : m_pContext(std::move(context)), m_nOptions(initialOptions), m_nInitialOptions(initialOptions) {}
    virtual ~IVersionUpgradeRules() = default;

    virtual void ResetOptions() { m_nOptions = m_nInitialOptions; }
    virtual ECanUpgradeResponse CheckUpgrade(std::string& message);
    virtual std::string GetVersionMismatchText() = 0;
    virtual ECanUpgradeResponse GetUpgradeResponse(EVersionCompare compare, std::string& message) = 0;
    virtual void SetResourceName(const std::string& name) { m_strResourceName = name; }
    virtual std::shared_ptr<CDBUpgradeContext> GetContext() { return m_pContext; }

    void SetVersion(uint32_t major, uint32_t minor);
    // False (logged) when the found major version is 0: no version known.
    bool GetVersion(uint32_t& major, uint32_t& minor) const;
    void SetExpectedVersion(uint32_t major, uint32_t minor);
    void GetExpectedVersion(uint32_t& major, uint32_t& minor) const {
        major = m_nExpectedMajor;
        minor = m_nExpectedMinor;
    }
    std::string GetResourceName() const { return m_strResourceName; }
    EVersionCompare Compare() const;
    void SetOption(uint32_t bit, bool on) { m_nOptions = on ? (m_nOptions | bit) : (m_nOptions & ~bit); }
    uint32_t GetOptions() const { return m_nOptions; }
    bool IsOpenByOthers() const { return (m_nOptions & kOptionOpenByOthers) != 0; }
    bool IsRemoteAccess() const { return (m_nOptions & kOptionRemoteAccess) != 0; }
    bool WantsBackup() const { return (m_nOptions & kOptionBackup) != 0; }

protected:
    std::shared_ptr<CDBUpgradeContext> m_pContext;
    uint32_t m_nFoundMajor = 0;
    uint32_t m_nFoundMinor = 0;
    uint32_t m_nExpectedMajor = 0;
    uint32_t m_nExpectedMinor = 0;
    std::string m_strResourceName;
    uint32_t m_nOptions;
    uint32_t m_nInitialOptions;
};

class IVersionUpgradeCallback {
public:
    explicit IVersionUpgradeCallback(std::shared_ptr<IVersionUpgradeRules> rules) : m_pRules(std::move(rules)) {}
    virtual ~IVersionUpgradeCallback() = default;

    // The backup-failed question for an error (none: "Unknown error") and
    // a resource name (none: nothing).
    virtual void GetBackupFailedPrompt(std::string& result, const std::string& error, const std::string& name);
    // May the upgrade go on without a backup? Here: no.
    virtual bool ConfirmNoBackup(const std::string& error, const std::string& name);
    virtual bool ShowBackupLocation(const std::string& path);
    // The exclusive right to upgrade; here always granted.
    virtual bool LockResource() { return true; }
    virtual bool UnlockResource() { return true; }
    virtual bool DoProcess(CUpgradableResource* resource) = 0;

    // Hands the versions and the name to the rules, empties the message and
    // carries out what the rules allow.
    bool ProcessUpgrade(CUpgradableResource* resource, uint32_t foundMajor, uint32_t foundMinor,
                        uint32_t expectedMajor, uint32_t expectedMinor, const std::string& resourceName);

    void SetRulesOption1();
    void SetRulesOption2(bool on);
    void SetRulesOption4(bool on);
    bool GetRulesOption2() const { return m_pRules && m_pRules->IsRemoteAccess(); }
    bool GetRulesOption4() const { return m_pRules && m_pRules->WantsBackup(); }
    std::string GetResourceName() const { return m_pRules ? m_pRules->GetResourceName() : std::string(); }

    const std::shared_ptr<IVersionUpgradeRules>& GetRules() const { return m_pRules; }
    const std::string& GetMessageText() const { return m_strMessage; }
    std::string& MessageText() { return m_strMessage; }
    bool IsDeclined() const { return m_bDeclined; }
    int32_t GetCopyFlag() const { return m_nCopyFlag; }

protected:
    int32_t m_nCopyFlag = 0;
    std::string m_strMessage;
    bool m_bDeclined = false;
    std::shared_ptr<IVersionUpgradeRules> m_pRules;
};

}  // namespace IVersionUpgrade

// Rules that never allow an upgrade: a current or newer minor version needs
// none, anything else is refused. The repository rules derive from it.
class CDBUpgradeRules : public IVersionUpgrade::IVersionUpgradeRules {
public:
    using IVersionUpgradeRules::IVersionUpgradeRules;
    std::string GetVersionMismatchText() override;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
};

namespace BinderDBUpgradeCallBacks {

class CBaseBinderDBUpgradeRules : public CDBUpgradeRules {
public:
    explicit CBaseBinderDBUpgradeRules(std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context = nullptr)
        : CDBUpgradeRules(IVersionUpgrade::kOptionBackup, std::move(context)) {}
    virtual void GetRequiresPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message);
    virtual void GetNotGonnaHappenPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message);

protected:
    // The primary clients' answer (with this object's texts).
    IVersionUpgrade::ECanUpgradeResponse PrimaryUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                                std::string& message);
};

class CDBUpgradeRulesForPrimaryClients : public CBaseBinderDBUpgradeRules {
public:
    using CBaseBinderDBUpgradeRules::CBaseBinderDBUpgradeRules;
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override {
        return PrimaryUpgradeResponse(compare, message);
    }
};

// The publisher never upgrades a case in place: it copies it and upgrades
// the copy.
class CDBUpgradeRulesForPublisherClients : public CBaseBinderDBUpgradeRules {
public:
    explicit CDBUpgradeRulesForPublisherClients(std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context)
        : CBaseBinderDBUpgradeRules(std::move(context)) {}
    IVersionUpgrade::ECanUpgradeResponse GetUpgradeResponse(IVersionUpgrade::EVersionCompare compare,
                                                            std::string& message) override;
    void SetResourceName(const std::string& path) override;
    void GetRequiresPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message) override;
    void GetNotGonnaHappenPromptText(IVersionUpgrade::EVersionCompare compare, std::string& message) override;
};

}  // namespace BinderDBUpgradeCallBacks

// A callback with the progress face of case copies and upgrades; its
// progress only writes debug log lines.
class IDatabaseUpgradeCallBack : public IVersionUpgrade::IVersionUpgradeCallback, public ISDCloneProgress {
public:
    explicit IDatabaseUpgradeCallBack(std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules)
        : IVersionUpgradeCallback(std::move(rules)) {}

    void StartProgress(int32_t steps) override;
    void FinishProgress() override;
    void SetStatus(const std::string& text) override;
    void Step(int32_t steps) override;
    void StartSubTask(int32_t steps) override;
    void SetSubTaskStatus(const std::string& text) override;
    void SubTaskStep(int32_t steps) override;
    // The copy sink's forms of the same.
    void SetTitle(const std::string& title) override { SetStatus(title); }
    void Begin(int32_t steps) override { StartProgress(steps); }
    void SetCurrentItem(const std::string& item) override { SetSubTaskStatus(item); }
};

// The callback used when the caller supplies none: it never upgrades.
class IDatabaseUpgradeCallBackDefault : public IDatabaseUpgradeCallBack {
public:
    using IDatabaseUpgradeCallBack::IDatabaseUpgradeCallBack;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override;
};

namespace BinderDBUpgradeCallBacks {

// The base of the case callbacks: Upgrade runs the case upgrader.
class CBaseBinderDBUpgradeCallBack : public IDatabaseUpgradeCallBack {
public:
    using IDatabaseUpgradeCallBack::IDatabaseUpgradeCallBack;
    virtual bool Upgrade(CBinderDB* db);
};

}  // namespace BinderDBUpgradeCallBacks
