// The road from the chosen case to its open case database.
#include "caselib/caseopen/getopenedcase.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbinst.h"
#include "caselib/caseopen/caseopenglobal.h"
#include "caselib/caseopen/securecasedbcloner.h"
#include "caselib/framework/projectmanager.h"
#include "foundation/lident.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

std::string KeyOf(const NGRepos::CCase* theCase)
{
    const std::string id = theCase->GetIdText();
    return id.empty() ? theCase->GetPath() : id;
}

std::string CopyTitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A private folder for a local copy (0700, removed with the copy).
std::string MakeCopyFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvcasecopy-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// A name for a server copy that no database of the server has.
std::string UniqueCopyName(const std::string& catalog)
{
    std::random_device device;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%08x", static_cast<unsigned>(device()));
    return (catalog.empty() ? std::string("CaseCopy") : catalog) + "_copy" + suffix;
}

// The private folder of a local copy, with everything in it.
void RemoveCopyFolder(const std::string& copyProject)
{
    if (copyProject.empty())
        return;
    const std::filesystem::path folder = std::filesystem::path(copyProject).parent_path();
    std::error_code error;
    if (folder.filename().string().rfind("qvcasecopy-", 0) == 0)
        std::filesystem::remove_all(folder, error);
}

}  // namespace

CCaseOpenState::~CCaseOpenState() { DeleteUpgradedCopies(); }

void CCaseOpenState::SetSelectedCase(NGRepos::CCase* theCase)
{
    if (theCase == m_pSelectedCase)
        return;
    m_pSelectedCase = theCase;
    m_bSelectionChanged = true;
    (void)GetAlreadyUpgradedCase(theCase);  // false when the case has no upgraded copy, which is what this finds out
}

bool CCaseOpenState::GetAlreadyUpgradedCase(NGRepos::CCase* theCase)
{
    // A context that is in no map goes now, with its cloner and folder.
    if (m_pCurrentContext && !m_pCurrentContext->m_bUpgradedCopy) {
        m_pCurrentContext->m_pCloner.reset();
        RemoveCopyFolder(m_pCurrentContext->m_strTargetName);
    }
    m_pCurrentContext.reset();
    if (!theCase)
        return false;
    auto it = m_upgradedCases.find(KeyOf(theCase));
    if (it == m_upgradedCases.end()) {
        // The copy case itself chosen again.
        for (const auto& [key, context] : m_upgradedCases)
            if (context->m_pCopyCase == theCase) {
                m_pCurrentContext = context;
                return true;
            }
        return false;
    }
    m_pCurrentContext = it->second;
    if (m_pCurrentContext->m_pCopyCase)
        m_pSelectedCase = m_pCurrentContext->m_pCopyCase;
    return true;
}

CCaseOpenState::ContextPtr CCaseOpenState::MakeContext(NGRepos::CCase* theCase)
{
    auto context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
    NGRepos::CRepository* repository = theCase->GetRepository();
    const bool remote = repository && !repository->IsLocal() && repository->IsRemoteAccess();
    auto project = std::make_shared<NGRepos::CQVProjectFile>(theCase->GetPath());
    if (remote)
        context->m_strDatabaseName = theCase->m_strCatalog;
    else
        (void)project->Load(theCase->GetPath());  // an unread file leaves the project empty; the open fails and says so
    context->m_pCaseProjectFile = project;
    context->m_pCase = theCase;
    if (theCase->IsLocal()) {
        // The copy of a local case is made in a private folder of its own.
        const std::string folder = MakeCopyFolder();
        if (folder.empty())
            ThrowSDExceptionFn(kSDErrorFile, "The folder for the copy of the case could not be made.", nullptr,
                               __FILE__, __LINE__);
        context->m_strTargetName = folder + "/" + CopyTitleOf(theCase->GetPath()) + ".qvp";
        context->m_bNameFixed = true;
        context->m_bInCasesFolder = true;
    } else if (!remote) {
        auto cloner = std::make_shared<CSecureCaseDBCloner>(context, nullptr);
        cloner->SetCopyName(UniqueCopyName(cloner->GetCatalog()));
        context->m_pCloner = cloner;
    }
    return context;
}

CBinderDB* CCaseOpenState::GetOpenedCase()
{
    SDLogPPDebug("CBinderDB* CCaseOpenWizard::GetOpenedCase()");
    if (!m_pSelectedCase || !m_bSelectionChanged)
        return m_pOpenedDB;
    // An edit in progress may keep the open case: nothing is opened, and the
    // next try asks again.
    if (bnd::CBinderProjectManager* open = bnd::CBinderProjectManager::GetInstance();
        open && open->IsProjectOpen() && !CanCloseCurrentCase())
        return nullptr;
    m_bSelectionChanged = false;
    try {
        if (!m_pCurrentContext)
            m_pCurrentContext = MakeContext(m_pSelectedCase);
        const ContextPtr context = m_pCurrentContext;
        if (!context->m_bOpenedFromCopy && !m_pSelectedCase->IsLocal()) {
            context->m_bLocal = false;
            if (context->m_pCaseProjectFile)
                if (auto* source = dynamic_cast<NGRepos::CQVDataSqlServer*>(context->m_pCaseProjectFile->GetDataSource()))
                    context->m_strDatabaseName = source->GetCatalog();
        }
        (void)NGGlobal::CloseCurrentProject(false);  // false also when no case is open; the open below stands alone
        bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::GetInstance();
        if (manager)
            manager->SetPromptParent(m_pSheet);
        if (!NGGlobal::OpenCase(m_pSelectedCase, context, m_pSheet)) {
            m_pOpenedDB = nullptr;
        } else if (context->m_bUpgradedCopy && !context->m_bOpenedFromCopy) {
            context->m_nMode = IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy;
            m_upgradedCases[KeyOf(m_pSelectedCase)] = context;
            if (!context->m_pCopyCase && m_pSelectedCase->IsLocal() && !context->m_strTargetName.empty()) {
                // The copied project, as a case of the same repository.
                context->m_pCopyCaseHolder =
                    std::make_shared<NGRepos::CCase>(m_pSelectedCase->GetRepository(), context->m_strTargetName);
                context->m_pCopyCaseHolder->m_strName = m_pSelectedCase->GetName();
                context->m_pCopyCase = context->m_pCopyCaseHolder.get();
                // The upgrade of the copy works on the copy's project.
                context->m_strProjectPath = context->m_strTargetName;
            }
            if (context->m_pCopyCase)
                m_pSelectedCase = context->m_pCopyCase;
            // The original is closed first: a server case's copy is reached
            // through the same case, which would count as already open.
            (void)NGGlobal::CloseCurrentProject(true);
            if (context->m_pCopyCase && NGGlobal::OpenCase(m_pSelectedCase, context, m_pSheet)) {
                SDLogPPInfo("Successfully opened and upgraded backed-up HQV case");
                m_pOpenedDB = GetCurrentBinderDB();
            } else {
                m_pOpenedDB = nullptr;
                if (context->m_pCaseProjectFile)
                    SDLogPPErrorF("The Case \"%s\" could not be opened",
                                  context->m_pCaseProjectFile->GetCaseName().c_str());
            }
        } else {
            SDLogPPInfo("Successfully opened HQV case without upgrade");
            m_pOpenedDB = GetCurrentBinderDB();
            if (context->m_strCasePath.empty() && m_pOpenedDB)
                context->m_strCasePath = m_pOpenedDB->GetProjectPath();
        }
    } catch (CSDException* caught) {
        (void)ReportSDException(TakeException(caught).release(), nullptr, true);  // an OK box: there is only one answer
        m_pOpenedDB = nullptr;
    } catch (CException* caught) {
        (void)ReportMFCException(TakeException(caught).release(), nullptr);  // an OK box: there is only one answer
        m_pOpenedDB = nullptr;
    } catch (...) {
        (void)ReportUnknownException(nullptr);  // an OK box: there is only one answer
        m_pOpenedDB = nullptr;
    }
    return m_pOpenedDB;
}

void CCaseOpenState::DeleteUpgradedCopies()
{
    bnd::CBinderProjectManager* manager = bnd::CBinderProjectManager::ExistingInstance();
    for (auto& [key, context] : m_upgradedCases) {
        if (context->m_pCopyCaseHolder) {
            const std::string copy = context->m_pCopyCaseHolder->GetPath();
            if (manager && manager->CompareProjWithOpenProj(copy))
                (void)NGGlobal::CloseCurrentProject(false);  // the copy is deleted below either way
            if (manager)
                (void)manager->DeleteQuovellaProject(copy);  // its folder is removed below either way
            RemoveCopyFolder(copy);
        }
        context->m_pCloner.reset();
        context->m_pProjectFile.reset();
        context->m_pCopyCase = nullptr;
        context->m_pCopyCaseHolder.reset();
    }
    m_upgradedCases.clear();
    if (m_pCurrentContext) {
        if (!m_pCurrentContext->m_bUpgradedCopy)
            RemoveCopyFolder(m_pCurrentContext->m_strTargetName);
        m_pCurrentContext->m_pCloner.reset();
    }
    m_pCurrentContext.reset();
    m_pSelectedCase = nullptr;
}
