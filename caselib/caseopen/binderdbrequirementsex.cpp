// The case library's requirements of a case database open.
#include "caselib/caseopen/binderdbrequirementsex.h"

#include "base/sdlogger.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"

#include <cstring>
#include <vector>

namespace {

template <class Open>
std::unique_ptr<Open> MakeOpen(int32_t caseNumber, const std::string& caseName, const std::string& projectPath)
{
    auto open = std::make_unique<Open>();
    open->m_nCaseId = caseNumber;
    open->m_strCaseName = caseName;
    open->m_strProjectPath = projectPath;
    return open;
}

std::unique_ptr<CCreateLocalDbRequirements> MakeLocalCreate(const std::shared_ptr<ISearchSDProvider>& search)
{
    auto create = std::make_unique<CCreateLocalDbRequirements>();
    create->m_searchProvider = search;
    return create;
}

void LogRequirementsError(const char* text)
{
    SDLogPPErrorF("%s\tBinderDBRequirementsEx", text);
}

}  // namespace

CBinderDBRequirementsEx::CBinderDBRequirementsEx() : CBinderDBRequirements(nullptr, nullptr, true) {}

CBinderDBRequirementsEx::~CBinderDBRequirementsEx() = default;

void CBinderDBRequirementsEx::SetImplicitLocal(const std::shared_ptr<ISearchSDProvider>& search, int32_t caseNumber,
                                               const std::string& caseName, const std::string& projectPath)
{
    Release();
    SetCreate(MakeLocalCreate(search));
    SetOpen(MakeOpen<COpenImplicitLocalBinderDbRequirements>(caseNumber, caseName, projectPath));
}

void CBinderDBRequirementsEx::SetExplicitLocal(const std::shared_ptr<ISearchSDProvider>& search, int32_t caseNumber,
                                               const std::string& caseName, const std::string& projectPath,
                                               const std::string& databaseName, const std::string& server)
{
    Release();
    SetCreate(MakeLocalCreate(search));
    auto open = MakeOpen<COpenExplicitLocalBinderDbRequirements>(caseNumber, caseName, projectPath);
    open->m_dataSource.m_strDatabaseName = databaseName;
    open->m_dataSource.m_strServer = server;
    open->m_dataSource.m_bAttach = false;
    SetOpen(std::move(open));
}

void CBinderDBRequirementsEx::SetRemoteAccess(const QVDB::SConnect& login, const std::string& casesFolder,
                                              int32_t caseNumber, const std::string& caseName)
{
    auto create = std::make_unique<CCreateRasDbRequirements>();
    CRASConnectionInfo& info = create->m_connectionInfo;
    info.strServerAddress = login.ras.location.empty() ? std::string(login.host) : login.ras.location;
    info.strSessionId = login.ras.sessionId;
    info.strUserName = std::string(login.user);
    info.strRasIdentity = login.ras.identity;
    info.strDomain = login.ras.domain;
    info.strCaseName = caseName;
    info.nPort = login.ras.port;
    info.nTimeoutSeconds = login.ras.timeout;
    create->m_strLocalProjectFolder = casesFolder;
    SetCreate(std::move(create));
    SetOpen(MakeOpen<COpenRasBinderDbRequirements>(caseNumber, caseName, std::string()));
    SetIncludeRealtime(false);
}

int32_t CaseNumberOf(const NGRepos::CCase* theCase)
{
    if (!theCase || theCase->GetId().GetLength() <= 3)
        return 0;
    int32_t number = 0;
    std::memcpy(&number, theCase->GetId().GetBytes(), sizeof number);
    return number;
}

bool SetCreateAndOpenRequirementsFromCCase(const std::shared_ptr<CBinderDBRequirementsEx>& requirements,
                                           NGRepos::CCase* theCase,
                                           const std::shared_ptr<ISearchSDProvider>& search, bool offlineOverride,
                                           std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                                           const std::string& sessionName)
{
    SDLogPPDebug("bool SetCreateAndOpenRequirementsFromCCase(CBinderDBRequirementsEx, NGRepos::CCase*, "
                 "ISearchSDProvider, bool, IVersionUpgradeCallback, const std::string&)");
    if (!requirements) {
        LogRequirementsError("SetCreateAndOpenRequirementsFromCCase - spRequirements is not valid");
        return false;
    }
    if (!theCase) {
        LogRequirementsError("SetCreateAndOpenRequirementsFromCCase - pCase is not valid");
        return false;
    }
    if (!theCase->GetRepository()) {
        LogRequirementsError("SetCreateAndOpenRequirementsFromCCase - pCase has no valid repository");
        return false;
    }
    bool ok = true;
    if (theCase->IsLocal()) {
        requirements->SetImplicitLocal(search, CaseNumberOf(theCase), theCase->GetName(), theCase->GetPath());
    } else if (theCase->IsOffline() != offlineOverride) {
        requirements->SetImplicitLocal(search, CaseNumberOf(theCase), theCase->GetName(),
                                       theCase->GetOfflinePath(sessionName));
    } else {
        ok = SetCreateAndOpenRequirementsFromCCase_Online(theCase->GetRepository(), requirements, theCase, search,
                                                          callback);
    }
    if (ok) {
        if (COpenBinderDbRequirements* open = requirements->GetOpen()) {
            if (!callback)
                callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(std::make_shared<CDBUpgradeRules>(4));
            open->m_pUpgradeCallback = std::move(callback);
        }
    }
    return ok;
}

bool SetCreateAndOpenRequirementsFromCCase_Online(NGRepos::CRepository* repository,
                                                  const std::shared_ptr<CBinderDBRequirementsEx>& requirements,
                                                  NGRepos::CCase* theCase,
                                                  const std::shared_ptr<ISearchSDProvider>& search,
                                                  const std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback)
{
    SDLogPPDebug("bool SetCreateAndOpenRequirementsFromCCase_Online(NGRepos::CRepository*, CBinderDBRequirementsEx, "
                 "NGRepos::CCase*, ISearchSDProvider, IVersionUpgradeCallback)");
    if (!repository || !requirements || !theCase || !repository->Online().IsConnected()) {
        SDLogPPError("Cannot access online case in a repository which is not connected.");
        return false;
    }
    QVDB::SConnect* connect = repository->Online().GetBuilder()->GetConnect();
    if (!connect && repository->Offline().IsConnected())
        connect = repository->Offline().GetBuilder()->GetConnect();
    if (!connect) {
        SDLogPPError("Cannot access online case in a repository which has no connection info.");
        return false;
    }
    // The upgrade context's case stands for the case (a reopen on a copy).
    NGRepos::CCase* target = theCase;
    if (callback && callback->GetRules())
        if (const auto context = callback->GetRules()->GetContext(); context && context->m_pCase)
            target = context->m_pCase;

    if (QVFC::TPtr<QVDB::ICase> record = repository->Online().GetCase(target->GetId())) {
        std::vector<QVDB::SUserEntry> users;
        record->GetUsers(users, QVDB::ICase::kUserHasOpen);
        if (users.size() > 1 && callback)
            callback->SetRulesOption1();
    }
    const bool remote = repository->Online().GetBuilder()->IsRemoteAccess();
    if (remote) {
        if (callback) {
            callback->SetRulesOption2(true);
            callback->SetRulesOption4(false);
        }
        requirements->SetRemoteAccess(*connect, repository->GetRemoteCasesFolder(), CaseNumberOf(target),
                                      target->GetName());
        return true;
    }
    if (callback)
        callback->SetRulesOption2(false);
    // The case server's data source names its port after a comma; the
    // repository's default port is never written.
    // The default instance is the server itself: it is not named.
    const bool namedInstance =
        !connect->instance.empty() && connect->instance != QVDB::SConnectBase::DefaultInstance();
    std::string server = std::string(connect->GetFormattedHost(namedInstance, false));
    if (connect->port != QVDB::SConnectBase::kDefaultPort)
        server += "," + std::to_string(connect->port);
    requirements->SetExplicitLocal(search, CaseNumberOf(target), target->GetName(), target->GetPath(),
                                   target->m_strCatalog, server);
    return true;
}
