// Opening the chosen case: the dispatcher, the lock file of a local case,
// the case users and the upgrade callbacks.
#include "caselib/caseopen/caseopenglobal.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/binderuserinfo.h"
#include "caselib/framework/caseinterfaces.h"
#include "caselib/framework/domainctlrs.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/framework/ui/binderprojectui.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/binderuser.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"
#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryupgrader.h"
#include "repository/manager/repositoryupgraderules.h"
#include "repository/manager/reposui.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QCursor>

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr unsigned kErrorBox = kMbOk | kMbIconHand;

// A repository database as the questioning callback upgrades it.
class CRepositoryUpgradeTarget : public IVersionUpgrade::CUpgradableResource, public IRepositoryUpgradeTarget {
public:
    explicit CRepositoryUpgradeTarget(NGRepos::CRepositoryDB* database) : m_pDatabase(database) {}
    bool UpgradeRepository(IDatabaseUpgradeCallBack& callback) override
    {
        uint32_t major = 0;
        uint32_t minor = 0;
        // Without a version every step applies.
        if (!callback.GetRules() || !callback.GetRules()->GetVersion(major, minor))
            SDLOG_WARN("Unable to get version info - attempting all upgrade actions.");
        NGRepos::CRepositoryUpgrader upgrader(&callback, m_pDatabase, &callback);
        std::string error;
        if (upgrader.Upgrade(major, minor, &error))
            return true;
        SDLOG_ERROR(error);
        return false;
    }

private:
    NGRepos::CRepositoryDB* m_pDatabase;
};

// The questioning callback over the repository layer's databases.
class CRepositoryQuestionCallback : public IRepositoryUpgradeQVDBQuestionCallBackUI {
public:
    using IRepositoryUpgradeQVDBQuestionCallBackUI::IRepositoryUpgradeQVDBQuestionCallBackUI;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override
    {
        if (auto* database = dynamic_cast<NGRepos::CRepositoryDB*>(resource)) {
            CRepositoryUpgradeTarget target(database);
            return IRepositoryUpgradeQVDBQuestionCallBackUI::DoProcess(&target);
        }
        return IRepositoryUpgradeQVDBQuestionCallBackUI::DoProcess(resource);
    }
};

class CRepositoryUpgradeCallbacks : public NGRepos::IUpgradeCallbackManager {
public:
    CRepositoryUpgradeCallbacks(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> questioning,
                                std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> silent)
        : m_pQuestioning(std::move(questioning)), m_pSilent(std::move(silent))
    {
    }
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> GetOnlineCallback() override { return m_pQuestioning; }
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> GetOfflineCallback() override { return m_pSilent; }

private:
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> m_pQuestioning;
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> m_pSilent;
};

std::string Format(const char* pattern, const std::string& value)
{
    const int n = std::snprintf(nullptr, 0, pattern, value.c_str());
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, pattern, value.c_str());
    return text;
}

std::shared_ptr<bnd::CRepositoryCtlr> RepositoryCtlr() { return bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr); }

bool IsRepositoryCase(const NGRepos::CCase* theCase)
{
    return theCase && theCase->GetRepository() && !theCase->GetRepository()->IsLocal();
}

// The user of the open case, as the registry hands it out.
class CCaseUserInfo : public IBinderUserInfo {
public:
    explicit CCaseUserInfo(std::shared_ptr<NGRepos::CBinderUser> user) : m_user(std::move(user)) {}
    int32_t GetUserId() const override { return static_cast<int32_t>(m_user->GetUserId()); }
    QVFC::LIdent GetUserIdent() const override
    {
        const std::shared_ptr<QVFC::LIdent> ident = m_user->GetIdent();
        return ident ? *ident : QVFC::LIdent();
    }
    std::string GetUserName() const override { return m_user->GetName(); }
    int32_t GetUserType() const override { return m_user->GetUserType(); }
    int32_t GetAccessLevel() const override { return m_user->GetUserType(); }
    bool HasRolePermission(const std::string& code) const override
    {
        return (code == "PED" && m_user->HasPED()) || (code == "CXR" && m_user->HasCXR());
    }
    NGRepos::CBinderUser* User() const { return m_user.get(); }

private:
    std::shared_ptr<NGRepos::CBinderUser> m_user;
};

// The repository's case record as the upgrade question locks it: users are
// numbered by the first four bytes of their identifiers.
class CCaseRecordForUpgrade : public ICaseUpgradeRecord {
public:
    explicit CCaseRecordForUpgrade(QVFC::TPtr<QVDB::ICase> record) : m_record(std::move(record)) {}
    static int32_t NumberOf(const QVFC::LIdent& id)
    {
        int32_t n = 0;
        if (id.GetLength() >= 4)
            std::memcpy(&n, id.GetBytes(), sizeof n);
        return n;
    }
    bool GetUsersWithState(int32_t bit, std::vector<int32_t>& users) override
    {
        try {
            std::vector<QVDB::SUserEntry> list;
            m_record->GetUsers(list, bit);
            users.clear();
            for (const QVDB::SUserEntry& entry : list) {
                m_users[NumberOf(entry.uid)] = entry.uid;
                users.push_back(NumberOf(entry.uid));
            }
            return true;
        } catch (const QVDB::Exception& e) {
            SDLogPPError("The case's users could not be read: " + std::string(e.GetMessage()));
            return false;
        }
    }
    bool SetUserCaseState(int32_t user, int32_t state) override
    {
        auto it = m_users.find(user);
        if (it == m_users.end())
            return false;
        try {
            const int32_t bits = QVDB::ICase::kUserHasOpen | ICaseUpgradeRecord::kStateUpgrading;
            return m_record->ResetUserFlags(it->second, bits & ~state) && m_record->SetUserFlags(it->second, state);
        } catch (const QVDB::Exception& e) {
            SDLogPPError("The case's user state could not be set: " + std::string(e.GetMessage()));
            return false;
        }
    }

private:
    QVFC::TPtr<QVDB::ICase> m_record;
    std::map<int32_t, QVFC::LIdent> m_users;
};

// The wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor() { Restore(); }
    void Restore()
    {
        if (qApp && !m_restored)
            QApplication::restoreOverrideCursor();
        m_restored = true;
    }

private:
    bool m_restored = false;
};

}  // namespace

std::shared_ptr<ObjReg::CRegisteredObjectBase> CSDSearchProvider::GetSearchObject()
{
    std::shared_ptr<ObjReg::CObjectRegistry> registry = ::GetObjectRegistry();
    if (!registry)
        return {};
    return registry->GetRegisteredObject(ObjReg::TypeId(typeid(IWordIndexManager)));
}

namespace NGGlobal {

std::string LockFilePathOf(const std::string& casePath)
{
    const size_t slash = casePath.find_last_of("/\\");
    const size_t dot = casePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? casePath.substr(0, dot) : casePath) + ".lck";
}

bool CloseCurrentProject(bool flag)
{
    SDLogPPDebug("bool NGGlobal::CloseCurrentProject(bool)");
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryCtlr();
    if (!ctlr)
        return false;
    NGRepos::CCase* current = ctlr->GetActiveCase();
    if (!current)
        return false;
    if (NGRepos::CRepository* repository = current->GetRepository())
        if (!repository->IsLocal() && !current->IsOffline())
            repository->CloseRepositoryCase(current, kSessionName);
    current->ReleaseQVDBCase();
    // Without a project manager no project is open (none is made here).
    bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::ExistingInstance();
    if (manager && !manager->CloseBinderProject(flag))
        return false;
    ctlr->SetActiveCase(nullptr);
    if (std::shared_ptr<ObjReg::CObjectRegistry> registry = ::GetObjectRegistry())
        (void)registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));  // the object taken out is unwanted
    return true;
}

NGRepos::CBinderUser* CreateLocalCaseUser() { return new NGRepos::CBinderUser(); }

NGRepos::CBinderUser* CreateRepositoryCaseUser(NGRepos::CCase* theCase, int32_t& status)
{
    SDLogPPDebug("NGRepos::CBinderUser* NGGlobal::CreateRepositoryCaseUser(NGRepos::CCase*, int32_t&)");
    if (!theCase || !theCase->GetRepository())
        return nullptr;
    NGRepos::CRepository* repository = theCase->GetRepository();
    std::unique_ptr<NGRepos::CBinderUser> user;
    try {
        QVFC::TPtr<QVDB::IUser> repositoryUser = repository->GetUser(theCase, kSessionName);
        if (!repositoryUser)
            return nullptr;
        QVFC::TPtr<QVDB::ICase> record = repository->GetRepositoryCase(theCase, kSessionName);
        user = theCase->GetBinderUser(kSessionName);
        status = repository->OpenRepositoryCase(theCase, repositoryUser, record);
        switch (status) {
        case 1:
            return user.release();
        case 4:
            SDLogPPInfo("Can't open case - the case is offline");
            SDShowReport("Cannot open case - the case is offline.", kErrorBox);
            break;
        case 8: {
            std::string holder = "<unknown>";
            if (record) {
                std::vector<QVDB::SUserEntry> holders;
                record->GetUsers(holders, QVDB::ICase::kUserHoldsLock);
                if (!holders.empty())
                    holder = holders.front().name;
            }
            SDShowReport("This case has been locked by '" + holder + "'.  Please try again in a few moments",
                         kErrorBox);
            break;
        }
        case 128:
            SDLogPPInfo("Replication must be complete before Harl Quovella can open it");
            SDShowReport("The case is being replicated.\nReplication must be complete before Harl Quovella can open it.",
                         kErrorBox);
            break;
        default:
            SDLogPPInfo("Can't open case - unspecified error");
            SDShowReport("Cannot open case - unspecified error.", kErrorBox);
            break;
        }
        return nullptr;
    } catch (const QVDB::Exception& e) {
        SDLogPPErrorF("%s, type=%d, code=%d", std::string(e.GetMessage()).c_str(), e.GetCategory(), e.GetCode());
        ReportDBException(e, "NGGlobal::AppendAdminUser");
        return nullptr;
    }
}

std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> CreateCaseUpgradeCallback(
    NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent)
{
    SDLogPPDebug("NGGlobal::CreateCaseUpgradeCallback(NGRepos::CCase*, CDBUpgradeContext, QWidget*)");
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules;
    if (context)
        rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPublisherClients>(context);
    else
        rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    std::shared_ptr<ICaseUpgradeRecord> record;
    int32_t userId = 0;
    if (IsRepositoryCase(theCase) && !theCase->IsOffline()) {
        try {
            if (QVFC::TPtr<QVDB::IUser> user = theCase->GetRepository()->GetUser(theCase, kSessionName)) {
                userId = CCaseRecordForUpgrade::NumberOf(user->uid);
                if (QVFC::TPtr<QVDB::ICase> found = theCase->GetRepository()->GetRepositoryCase(theCase, kSessionName))
                    record = std::make_shared<CCaseRecordForUpgrade>(found);
            }
        } catch (const QVDB::Exception& e) {
            SDLogPPError("The repository case could not be read: " + std::string(e.GetMessage()));
        }
    }
    if (context)
        return std::make_shared<ICaseUpgradePublisherQuestionCallbackUI>(rules, parent, userId, record);
    return std::make_shared<ICaseUpgradeQVDBQuestionCallBackUI>(rules, parent, userId, record);
}

bool OpenLocalCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    SDLogPPDebug("bool NGGlobal::OpenLocalCase(NGRepos::CCase*, IVersionUpgradeCallback)");
    if (!theCase)
        return false;
    bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::GetInstance();
    if (!manager)
        return false;
    // Checked before the lock, so that a refused path leaves no lock file behind.
    bndui::CBinderProjectUI* projectUI = bndui::CBinderProjectUI::GetInstance();
    if (projectUI && !projectUI->CheckCaseLocation(theCase->GetPath(), false))
        return false;
    if (!manager->OpenLockFile(LockFilePathOf(theCase->GetPath()))) {
        SDShowReport(Format(kLockedLocalCaseText, theCase->GetName()), kMbOk);
        return false;
    }
    auto requirements = std::make_shared<CBinderDBRequirementsEx>();
    auto search = std::make_shared<CSDSearchProvider>();
    if (!SetCreateAndOpenRequirementsFromCCase(requirements, theCase, search, false, std::move(callback),
                                               kSessionName)) {
        SDLogPPError("NGGlobal::OpenLocalCase failed to obtain db requirements");
        return false;
    }
    CQuovellaUserLogin login;
    CUpgradeProject upgrade;
    CBinderDBProgress progress;
    bnd::SOpenProjectInfo info;
    info.offline = theCase->IsOffline();
    return manager->OpenBinderProject(requirements, &login, &upgrade, &progress, info);
}

bool OpenOfflineCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    SDLogPPDebug("bool NGGlobal::OpenOfflineCase(NGRepos::CCase*, IVersionUpgradeCallback)");
    return OpenLocalCase(theCase, std::move(callback));
}

bool OpenOnlineCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    SDLogPPDebug("bool NGGlobal::OpenOnlineCase(NGRepos::CCase*, IVersionUpgradeCallback)");
    if (!theCase)
        return false;
    bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::GetInstance();
    if (!manager)
        return false;
    auto requirements = std::make_shared<CBinderDBRequirementsEx>();
    auto search = std::make_shared<CSDSearchProvider>();
    if (!SetCreateAndOpenRequirementsFromCCase(requirements, theCase, search, false, callback, kSessionName)) {
        SDLogPPError("NGGlobal::OpenOnlineCase failed to obtain db requirements");
        return false;
    }
    CQuovellaUserLogin login;
    CUpgradeProject upgrade;
    CBinderDBProgress progress;
    bnd::SOpenProjectInfo info;
    info.offline = theCase->IsOffline();
    const bool ok = manager->OpenBinderProject(requirements, &login, &upgrade, &progress, info);
    if (!ok && !manager->GetLastErrorText().empty() && callback && callback->GetRulesOption2())
        SDShowReport(manager->GetLastErrorText(), kMbOk);
    return ok;
}

bool OpenCase(NGRepos::CCase* theCase, std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent)
{
    SDLogPPDebug("bool NGGlobal::OpenCase(NGRepos::CCase*, CDBUpgradeContext, QWidget*)");
    if (!theCase)
        return false;
    CWaitCursor wait;
    bool result = false;
    try {
        std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryCtlr();
        bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::GetInstance();
        if (!manager)
            return false;
        if (ctlr && ctlr->GetActiveCase() == theCase && manager->CompareProjWithOpenProj(theCase->GetPath()))
            return true;
        if (!CanCloseCurrentCase())
            return false;
        // false also when no case is open; the open below stands alone
        (void)CloseCurrentProject(static_cast<bool>(context));

        const bool repositoryCase = IsRepositoryCase(theCase);
        int32_t status = 1;
        std::shared_ptr<NGRepos::CBinderUser> user(repositoryCase ? CreateRepositoryCaseUser(theCase, status)
                                                                  : CreateLocalCaseUser());
        if (!user)
            ThrowSDExceptionFn(status == NGRepos::kOpenCaseFailed ? kSDErrorDatabase : kSDErrorSilent,
                               "User could not be created for this case.\n", nullptr, "NGGlobal", __LINE__);
        if (std::shared_ptr<ObjReg::CObjectRegistry> registry = ::GetObjectRegistry()) {
            (void)registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));  // the object taken out is not wanted
            // the old one was taken out just above
            (void)registry->Register(std::make_shared<CCaseUserInfo>(user), false);
        }
        if (ctlr)
            ctlr->SetActiveCase(theCase);

        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback =
            CreateCaseUpgradeCallback(theCase, context, parent);
        if (repositoryCase && theCase->IsOffline())
            result = OpenOfflineCase(theCase, callback);
        else if (repositoryCase)
            result = OpenOnlineCase(theCase, callback);
        else
            result = OpenLocalCase(theCase, callback);

        if (!context) {
            if (result)
                result = bnd::CUserCtlr::GetInstance() && bnd::CUserCtlr::GetInstance()->UpdateUserEx(user.get(), nullptr);
        } else {
            // The upgrade step worked on a copy: the caller reopens it.
            if (result && callback->GetCopyFlag() != 0)
                context->m_bUpgradedCopy = true;
            if (result && context->m_nMode == IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy)
                context->m_bOpenedFromCopy = true;
        }
    } catch (CSDException* caught) {
        (void)ReportSDException(TakeException(caught).release(), nullptr, true);  // an OK box: there is only one answer
        result = false;
    } catch (CException* caught) {
        (void)ReportMFCException(TakeException(caught).release(), nullptr);  // an OK box: there is only one answer
        result = false;
    } catch (...) {
        (void)ReportUnknownException(nullptr);  // an OK box: there is only one answer
        result = false;
    }
    wait.Restore();
    if (!result)
        (void)CloseCurrentProject(false);  // the open already failed and said so; this only tidies up
    return result;
}

std::shared_ptr<NGRepos::IUpgradeCallbackManager> CreatePublisherRepositoryUpgradeCallbacks(
    QWidget* parent, const std::string& applicationName)
{
    SDLogPPDebug("NGGlobal::CreatePublisherRepositoryUpgradeCallbacks(QWidget*, const std::string&)");
    const char* heading = applicationName.empty() ? nullptr : applicationName.c_str();
    return std::make_shared<CRepositoryUpgradeCallbacks>(
        std::make_shared<CRepositoryQuestionCallback>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForPublisher>(heading), parent),
        std::make_shared<NGRepos::CRepositoryDBUpgradeCallBack_NoUI>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForPublisher>(heading)));
}

std::shared_ptr<NGRepos::IUpgradeCallbackManager> CreateSecondaryRepositoryUpgradeCallbacks(QWidget* dialog)
{
    SDLogPPDebug("NGGlobal::CreateSecondaryRepositoryUpgradeCallbacks(QWidget*)");
    return std::make_shared<CRepositoryUpgradeCallbacks>(
        std::make_shared<CRepositoryQuestionCallback>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForSecondaryClients>(), dialog),
        std::make_shared<NGRepos::CRepositoryDBUpgradeCallBack_NoUI>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForSecondaryOfflineClients>()));
}

std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> CreateRepositoryUpgradeQuestion(
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules, QWidget* parent)
{
    return std::make_shared<CRepositoryQuestionCallback>(std::move(rules), parent);
}

bool LogoffRepository(NGRepos::CRepository* repository)
{
    SDLogPPDebug("bool NGGlobal::LogoffRepository(NGRepos::CRepository*)");
    if (!repository)
        return false;
    if (std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryCtlr()) {
        NGRepos::CCase* current = ctlr->GetActiveCase();
        NGRepos::CRepository* owner = current ? current->GetRepository() : nullptr;
        if (owner && owner->GetId() == repository->GetId() && owner->IsRemoteAccess() == repository->IsRemoteAccess() &&
            owner->m_strUserName == repository->m_strUserName && owner->GetName() == repository->GetName()) {
            if (!CanCloseCurrentCase() || !CloseCurrentProject(false))
                return false;
        }
    }
    return repository->Logoff(kSessionName, kSessionName);
}

QVDB::SLoginRequirements& GetClientMachineInfo(QVDB::SLoginRequirements& record)
{
    SDLogPPDebug("QVDB::SLoginRequirements& NGGlobal::GetClientMachineInfo(QVDB::SLoginRequirements&)");
    if (std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryCtlr())
        return ctlr->GetLoginRequirements(record);
    char host[256] = {};
    const int ret = gethostname(host, sizeof host - 1);
    if (ret != 0) {
        SDLogPPInfoF("Failed to acquire hostname - ret: %d  Err: %d", ret, errno);
        host[0] = '\0';
    }
    record = QVDB::SLoginRequirements(1, "Unknown", NGRepos::GetClientMachineIdentity().c_str(), host);
    return record;
}

}  // namespace NGGlobal
