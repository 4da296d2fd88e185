// The upgrade callbacks with a user interface.
#include "binderdb/ui/caseupgradeui.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "widgets/progressdlg.h"
#include "util/ui/messagebox.h"

#include <QWidget>

#include <mutex>

using namespace IVersionUpgrade;

namespace {

constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion | kMbDefButton2;
constexpr unsigned kError = kMbOk | kMbIconHand;
constexpr unsigned kInformation = kMbOk | kMbIconAsterisk;

const char kNotADatabase[] = "The specified resource is not a valid database and cannot be upgraded.";

std::mutex g_testMutex;
ICaseUpgradeQVDBQuestionCallBackUI::ServerBackupTest g_serverBackupTest;

bool AskYesNo(const std::string& text) { return SDShowReport(text, kQuestion) == kIdYes; }

// The dialog over its parent: made, centred, started, the parent disabled.
void StartOver(CGenericProgress& dialog, QWidget* parent, const std::string& caption, int32_t steps,
               bool showFirst) {
    dialog.Create();
    const auto centre = [&] {
        if (parent)
            dialog.move(parent->frameGeometry().center() - dialog.rect().center());
    };
    if (showFirst) {
        dialog.Show();
        dialog.Start(caption, steps);
        centre();
    } else {
        centre();
        dialog.Start(caption, steps);
    }
    if (parent)
        parent->setEnabled(false);
    if (!showFirst)
        dialog.Show();
}

// The answer table shared by the case and repository callbacks: true to
// proceed; else result is the answer.
bool Proceeds(ECanUpgradeResponse answer, const std::string& message, bool declineOnRefusal, bool& declined,
              bool& result) {
    switch (answer) {
    case eUpgradeSilently:
        return true;
    case eUpgradeAsk:
        if (AskYesNo(message))
            return true;
        declined = true;
        result = false;
        return false;
    case eUpgradeTellAndDo:
        SDShowReport(message, kInformation);
        if (declineOnRefusal)
            declined = true;
        return true;
    case eUpgradeNotNeeded:
        result = true;
        return false;
    default:
        SDShowReport(message, kError);
        if (declineOnRefusal)
            declined = true;
        result = false;
        return false;
    }
}

// Runs an upgrade step; an exception it throws is reported over `parent`
// and counts as failure.
template <typename Run>
bool RunReporting(QWidget* parent, Run run) {
    try {
        return run();
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), parent, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), parent);
    } catch (...) {
        ReportUnknownException(parent);
    }
    return false;
}

// The resource was not the kind the callback upgrades: said and logged.
bool RefuseNotADatabase(std::string& message) {
    message = kNotADatabase;
    SDLogPPError(message);
    SDShowReport(message, kError);
    return false;
}

void Reenable(QWidget* parent) {
    if (parent)
        parent->setEnabled(true);
}

void ShowStatus(CGenericProgress* progress, const std::string& text) {
    if (progress) {
        progress->SetMessage(text);
        progress->SetDetail("");
    }
}

void ShowSubTask(CGenericProgress* progress, const std::string& text) {
    if (progress)
        progress->SetDetail(text);
}

}  // namespace

// ---- the silent repository callback -----------------------------------------------

bool CRepositoryDBUpgradeCallBack_NoUI::DoProcess(CUpgradableResource* resource) {
    if (!m_pRules)
        return false;
    const ECanUpgradeResponse answer = m_pRules->CheckUpgrade(m_strMessage);
    if (answer == eUpgradeNotNeeded)
        return true;
    if (answer != eUpgradeSilently) {
        SDLogPPError(m_strMessage);
        m_bDeclined = true;
        return false;
    }
    return Upgrade(dynamic_cast<IRepositoryUpgradeTarget*>(resource));
}

// ---- the case callback -----------------------------------------------------------

ICaseUpgradeQVDBQuestionCallBackUI::ICaseUpgradeQVDBQuestionCallBackUI(std::shared_ptr<IVersionUpgradeRules> rules,
                                                                       QWidget* parent, int32_t userId,
                                                                       std::shared_ptr<ICaseUpgradeRecord> repositoryCase)
    : CBaseBinderDBUpgradeCallBack(std::move(rules)), m_pParent(parent), m_pCase(std::move(repositoryCase)),
      m_nUserId(userId) {}

ICaseUpgradeQVDBQuestionCallBackUI::~ICaseUpgradeQVDBQuestionCallBackUI() { DestroyDialog(); }

void ICaseUpgradeQVDBQuestionCallBackUI::SetServerBackupTest(ServerBackupTest test) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_serverBackupTest = std::move(test);
}

bool ICaseUpgradeQVDBQuestionCallBackUI::ConfirmNoBackup(const std::string& error, const std::string& name) {
    std::string text;
    GetBackupFailedPrompt(text, error, name);
    return AskYesNo(text);
}

bool ICaseUpgradeQVDBQuestionCallBackUI::ShowBackupLocation(const std::string& path) {
    ServerBackupTest test;
    {
        std::lock_guard<std::mutex> lock(g_testMutex);
        test = g_serverBackupTest;
    }
    const std::string where = test && test() ? " on the server" : "";
    SDShowReport("Your existing case data was backed up to the following location" + where + ":\n" + path,
                 kInformation);
    return true;
}

bool ICaseUpgradeQVDBQuestionCallBackUI::LockResource() {
    if (!m_pCase)
        return true;
    std::vector<int32_t> users;
    // An empty list (or one that cannot be read) cannot show that only this
    // user has the case: the lock is refused as for another user.
    if (!m_pCase->GetUsersWithState(ICaseUpgradeRecord::kStateOpen, users) || users.size() != 1 || users[0] != m_nUserId) {
        m_strMessage = "This case has been locked by some other user, Please try again in a few moments";
        return false;
    }
    return m_pCase->SetUserCaseState(m_nUserId, ICaseUpgradeRecord::kStateUpgrading);
}

bool ICaseUpgradeQVDBQuestionCallBackUI::UnlockResource() {
    return !m_pCase || m_pCase->SetUserCaseState(m_nUserId, ICaseUpgradeRecord::kStateOpen);
}

bool ICaseUpgradeQVDBQuestionCallBackUI::DoProcess(CUpgradableResource* resource) {
    if (!m_pRules) {
        SDShowReport(m_strMessage, kError);
        return false;
    }
    bool result = false;
    if (!Proceeds(m_pRules->CheckUpgrade(m_strMessage), m_strMessage, false, m_bDeclined, result))
        return result;
    auto* db = dynamic_cast<CBinderDB*>(resource);
    if (!db)
        return RefuseNotADatabase(m_strMessage);
    return Upgrade(db);
}

bool ICaseUpgradeQVDBQuestionCallBackUI::Upgrade(CBinderDB* db) {
    DestroyDialog();
    m_pProgress = std::make_unique<CGenericProgress>(m_pParent);
    const bool ok = RunReporting(m_pParent, [&] { return CBaseBinderDBUpgradeCallBack::Upgrade(db); });
    Reenable(m_pParent);
    DestroyDialog();
    return ok;
}

void ICaseUpgradeQVDBQuestionCallBackUI::StartDialog(const std::string& caption, int32_t steps) {
    if (m_pProgress)
        StartOver(*m_pProgress, m_pParent, caption, steps, false);
}

void ICaseUpgradeQVDBQuestionCallBackUI::DestroyDialog() { m_pProgress.reset(); }

void ICaseUpgradeQVDBQuestionCallBackUI::StartProgress(int32_t steps) {
    IDatabaseUpgradeCallBack::StartProgress(steps);
    StartDialog("Upgrading case database...", steps);
}

void ICaseUpgradeQVDBQuestionCallBackUI::FinishProgress() {
    IDatabaseUpgradeCallBack::FinishProgress();
    Reenable(m_pParent);
}

void ICaseUpgradeQVDBQuestionCallBackUI::SetStatus(const std::string& text) {
    IDatabaseUpgradeCallBack::SetStatus(text);
    ShowStatus(m_pProgress.get(), text);
}

void ICaseUpgradeQVDBQuestionCallBackUI::SetSubTaskStatus(const std::string& text) {
    IDatabaseUpgradeCallBack::SetSubTaskStatus(text);
    ShowSubTask(m_pProgress.get(), text);
}

void ICaseUpgradeQVDBQuestionCallBackUI::Step(int32_t steps) {
    if (m_pProgress)
        (void)m_pProgress->Step(steps);  // the upgrade cannot be cancelled from here; Step moves the bar
}

// ---- the publisher callback --------------------------------------------------------

void ICaseUpgradePublisherQuestionCallbackUI::StartProgress(int32_t steps) {
    const std::shared_ptr<CDBUpgradeContext> context = m_pRules ? m_pRules->GetContext() : nullptr;
    if (context && context->m_nMode == CDBUpgradeContext::kModeUpgradeCopy) {
        ICaseUpgradeQVDBQuestionCallBackUI::StartProgress(steps);
        return;
    }
    IDatabaseUpgradeCallBack::StartProgress(steps);
    if (!m_pProgress)
        m_pProgress = std::make_unique<CGenericProgress>(m_pParent);
    StartDialog("Cloning database for upgrade...", steps);
}

bool ICaseUpgradePublisherQuestionCallbackUI::CopyLocally(CBinderDB* db, CDBUpgradeContext& context) {
    auto* local = dynamic_cast<CLocalBinderDB*>(db);
    const std::string name = GetResourceName();
    // The copy's name with the project file's extension in place of its own.
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const std::string projectFile =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name) +
        ".qvp";
    SDLogPPDebug("Creating new project from database backup (local)");
    bool ok = false;
    std::string error;
    try {
        CLocalBinderDB target(CBinderDBConstruct{projectFile});
        ok = local && CBinderCaseCreator::CreateNewQuovellaProjectFromThisUsingBAK(*local, projectFile, &target,
                                                                                  nullptr, false, false, this);
        if (!local)
            error = kNotADatabase;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        error = e->GetUserString();
    }
    if (!ok) {
        context.m_strErrorText = error;
        SDLogPPErrorF("Failed to create backup for %s @ %s: %s", context.m_strDatabaseName.c_str(), name.c_str(),
                      error.c_str());
        return false;
    }
    SDLogPPDebug("Writing new local project file");
    // The repository's entry for the copy is the repository layer's; the
    // project file is kept for it. Failures here do not fail the copy.
    std::shared_ptr<CQVProjectFile> file(CBinderCaseCreator::MakeProjectFile().release());
    if (file && file->Load(projectFile))
        context.m_pProjectFile = file;
    else
        SDLogPPError("The project file of the copy could not be read: " + projectFile);
    context.m_bNameFixed = true;
    m_nCopyFlag = 1;
    FinishProgress();
    return true;
}

bool ICaseUpgradePublisherQuestionCallbackUI::CopyWithCloner(CDBUpgradeContext& context) {
    const std::shared_ptr<ICaseUpgradeCloner> cloner = context.m_pCloner;
    const char* db = context.m_strDatabaseName.c_str();
    if (!cloner) {
        FormatSDError(context.m_strErrorText,
                      "Unable to upgrade the database %s; The cloner object has not been created.\nCause: %s", db, "");
        return false;
    }
    m_nCopyFlag = 1;
    SetSubTaskStatus("Extracting data source");
    if (!cloner->Backup()) {
        FormatSDError(context.m_strErrorText, "Unable to upgrade the database %s; failed to backup the database.\nCause: %s",
                      db, cloner->GetLastErrorText().c_str());
        return false;
    }
    SetSubTaskStatus("Installing data source");
    if (!cloner->Restore()) {
        FormatSDError(context.m_strErrorText,
                      "Unable to upgrade the database %s; failed to restore the temproary database.\nCause: %s", db,
                      cloner->GetLastErrorText().c_str());
        return false;
    }
    SetSubTaskStatus("Creating new project");
    const bool made = cloner->CreateProjectFile();
    FinishProgress();
    if (!made) {
        FormatSDError(context.m_strErrorText,
                      "Unable to upgrade the database %s; failed to create the temporary project file.\nCause: %s", db,
                      cloner->GetLastErrorText().c_str());
        return false;
    }
    context.m_bNameFixed = true;
    return true;
}

bool ICaseUpgradePublisherQuestionCallbackUI::Upgrade(CBinderDB* db) {
    const std::shared_ptr<CDBUpgradeContext> context = m_pRules ? m_pRules->GetContext() : nullptr;
    if (context && context->m_nMode == CDBUpgradeContext::kModeUpgradeCopy) {
        SDLogPPDebug("Case database has been backed up; now upgrading the backup");
        DestroyDialog();
        const bool ok = ICaseUpgradeQVDBQuestionCallBackUI::Upgrade(db);
        FinishProgress();
        DestroyDialog();
        return ok;
    }
    CDBUpgradeContext none;
    CDBUpgradeContext& c = context ? *context : none;
    const std::string name = GetResourceName();
    DestroyDialog();
    m_pProgress = std::make_unique<CGenericProgress>(m_pParent);
    StartProgress(-15);
    SetStatus("Cloning case for upgrade...");
    StartSubTask(1);
    SetSubTaskStatus(name);
    c.m_strProjectPath = db ? db->GetProjectPath() : std::string();
    IDBConnParamsInterface* params = db ? db->GetStoredParams() : nullptr;
    std::string catalog = params ? params->GetCatalog() : std::string();
    if (catalog.empty() && params && params->GetDBType() == 1)
        catalog = params->GetParam("Data Source");
    bool ok = false;
    if (catalog.empty())
        c.m_strErrorText =
            "Failed to create backup during the upgrade process. Unable to acquire the proper database catalog. ";
    else
        ok = RunReporting(m_pParent, [&] { return c.m_bInCasesFolder ? CopyLocally(db, c) : CopyWithCloner(c); });
    if (!ok && !ConfirmNoBackup(c.m_strErrorText, name)) {
        FinishProgress();
        (void)UnlockResource();  // the upgrade already stops with false; the case record logs a failed write
        DestroyDialog();
        return false;
    }
    SDLogPPDebug("Database backup completed for Rariduvuv upgrade.");
    Reenable(m_pParent);
    DestroyDialog();
    return ok;
}

// ---- the repository callback -------------------------------------------------------

IRepositoryUpgradeQVDBQuestionCallBackUI::IRepositoryUpgradeQVDBQuestionCallBackUI(
    std::shared_ptr<IVersionUpgradeRules> rules, QWidget* parent)
    : CBaseRepositoryDBUpgradeCallBack(std::move(rules)), m_pParent(parent) {}

IRepositoryUpgradeQVDBQuestionCallBackUI::~IRepositoryUpgradeQVDBQuestionCallBackUI() = default;

bool IRepositoryUpgradeQVDBQuestionCallBackUI::ConfirmNoBackup(const std::string& error, const std::string& name) {
    std::string text;
    GetBackupFailedPrompt(text, error, name);
    return AskYesNo(text);
}

bool IRepositoryUpgradeQVDBQuestionCallBackUI::DoProcess(CUpgradableResource* resource) {
    if (!m_pRules) {
        SDShowReport(m_strMessage, kError);
        return false;
    }
    bool result = false;
    if (!Proceeds(m_pRules->CheckUpgrade(m_strMessage), m_strMessage, true, m_bDeclined, result))
        return result;
    auto* db = dynamic_cast<IRepositoryUpgradeTarget*>(resource);
    if (!db)
        return RefuseNotADatabase(m_strMessage);
    return Upgrade(db);
}

bool IRepositoryUpgradeQVDBQuestionCallBackUI::Upgrade(IRepositoryUpgradeTarget* db) {
    m_pProgress = std::make_unique<CGenericProgress>(m_pParent);
    const bool ok = RunReporting(m_pParent, [&] { return CBaseRepositoryDBUpgradeCallBack::Upgrade(db); });
    Reenable(m_pParent);
    m_pProgress.reset();
    return ok;
}

void IRepositoryUpgradeQVDBQuestionCallBackUI::StartProgress(int32_t steps) {
    IDatabaseUpgradeCallBack::StartProgress(steps);
    if (m_pProgress)
        StartOver(*m_pProgress, m_pParent, "Upgrading repository database...", steps, true);
}

void IRepositoryUpgradeQVDBQuestionCallBackUI::FinishProgress() {
    IDatabaseUpgradeCallBack::FinishProgress();
    Reenable(m_pParent);
}

void IRepositoryUpgradeQVDBQuestionCallBackUI::SetStatus(const std::string& text) {
    IDatabaseUpgradeCallBack::SetStatus(text);
    ShowStatus(m_pProgress.get(), text);
}

void IRepositoryUpgradeQVDBQuestionCallBackUI::SetSubTaskStatus(const std::string& text) {
    IDatabaseUpgradeCallBack::SetSubTaskStatus(text);
    ShowSubTask(m_pProgress.get(), text);
}
