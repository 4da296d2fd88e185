/*
 * Runs the case-open wizard: a sheet whose first page picks a case and whose second picks contents
 * from it. Init registers the database managers, installs the close checks and failure handlers
 * and adds both pages; the destructor takes this down in a fixed order. The selection lives in the
 * state object, which also opens the case and knows its upgraded copy. When a case is chosen,
 * AddSecondPage saves the group of the old content page, reopens the case and builds a fresh page.
 * Lost connections are reported here, and the user may retry or be logged out.
 */
#include "caselib/caseopen/caseopenwizard.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdbevent.h"
#include "binderdb/binderdbinst.h"
#include "binderdb/casecreation.h"
#include "bundle/ziptemp.h"
#include "caselib/caseopen/caseopenglobal.h"
#include "caselib/caseopen/casepage.h"
#include "caselib/caseopen/getopenedcase.h"
#include "caselib/caseopen/repositoryui.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/datagroupmanager.h"
#include "caselib/framework/defaultsorter.h"
#include "caselib/framework/domainctlrs.h"
#include "caselib/framework/projectmanager.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/framework/ui/annotuictlr.h"
#include "caselib/framework/ui/binderprojectui.h"
#include "caselib/framework/ui/keyfactuictlr.h"
#include "caselib/realtime/rtcontroller.h"
#include "repository/firebird/exception.h"
#include "repository/manager/caselocations.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/repositoryupgraderules.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"
#include "transcript/themes/thememanager.h"
#include "util/eventbus.h"
#include "util/settings.h"
#include "util/xfilesys.h"

#include <dlfcn.h>

#include <QPainter>
#include <QPixmap>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// The values follow the Windows message box: the button set sits in the low four bits and the icon
// in the next four, so the two can be joined with "or" (0x05 | 0x10 = 0x15).
constexpr unsigned kMessageBoxRetryCancel = 0x05;
constexpr unsigned kMessageBoxIconError = 0x10;
constexpr int kAnswerRetry = 4;
// The close checks the wizard installs (and removes again).
constexpr const char* kAnnotCloseCheck = "bndui::CAnnotUIController";
// These names are keys: Init sets a check under the name and TearDown removes it by setting null
// under the same one.
constexpr const char* kKeyFactCloseCheck = "bndui::CKeyFactUIController";

// One slot for the whole process, built on first use. While it is empty, CopyLinkDtd falls back to
// DefaultXmlFolder.
std::string& XmlFolderSlot()
{
    static std::string folder;
    return folder;
}

// The folder "XML" beside the library file (or the program).
std::string DefaultXmlFolder()
{
    Dl_info info{};
    // dladdr finds the loaded file that contains the given function; 0 means that it found none.
    if (dladdr(reinterpret_cast<void*>(&GetCaseLibraryRegistryKey), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::error_code error;
    // Symbolic links are resolved first, so the folder is looked for beside the real file: a link
    // to /opt/app/lib/libcase.so gives /opt/app/lib/XML. The error code keeps a failure from
    // throwing; it becomes an empty string, which CopyLinkDtd treats as no folder.
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return std::string();
    return (library.parent_path() / "XML").string();
}

// The wizard's header picture.
QPixmap HeaderPicture()
{
    QPixmap picture(49, 49);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setBrush(QColor(70, 110, 170));
    painter.drawRect(8, 6, 30, 38);
    painter.setBrush(QColor(190, 140, 50));
    painter.drawRect(14, 14, 30, 30);
    // The painter must let go of the pixmap before the pixmap is returned.
    painter.end();
    return picture;
}

}  // namespace

// The address of this function also tells DefaultXmlFolder which library file it runs from, so
// moving the function to another library moves the place where "XML" is looked for.
const std::string& GetCaseLibraryRegistryKey()
{
    static const std::string key = bnd::kCaseLibrarySettingsRoot;
    return key;
}

// Defined with the wizard so that pages on another sheet need none of it.
CCaseOpenWizard* caseopen::CCaseOpenWizPage::GetWizard() const
{
    // Null when the page has no sheet or sits on a sheet of another kind, so callers must check
    // the answer.
    return dynamic_cast<CCaseOpenWizard*>(m_sheet);
}

// Hands back the former folder so that a caller can restore it. The slot is read while a wizard is
// constructed, so a change does not reach a wizard that already exists.
std::string CCaseOpenWizard::SetXmlFolder(const std::string& folder)
{
    std::string old = XmlFolderSlot();
    XmlFolderSlot() = folder;
    return old;
}

CCaseOpenWizard::CCaseOpenWizard(const std::string& applicationName, QWidget* parent)
    : caseopen::CWizardSheet(parent), m_strAppName(applicationName), m_pState(std::make_unique<CCaseOpenState>())
{
    SDLOG_DEBUG("CCaseOpenWizard::CCaseOpenWizard");
    SetSettingsRootKeyPath(GetCaseLibraryRegistryKey());
    // Must come before CopyLinkDtd, which asks this folder for its path.
    m_pTempDir = std::make_unique<CZipTempDir>(nullptr, nullptr);
    CopyLinkDtd();
    SetHeaderPicture(HeaderPicture());
    m_pState->SetSheet(this);
}

void CCaseOpenWizard::CopyLinkDtd()
{
    const std::string folder = XmlFolderSlot().empty() ? DefaultXmlFolder() : XmlFolderSlot();
    // The file name is appended to this path without a separator, so the path has to end in one;
    // the source folder has its "/" added below.
    const std::string target = m_pTempDir->GetPath();
    bool copied = false;
    if (!folder.empty() && !target.empty()) {
        // A file already there is kept as it is.
        const int error = XFileSys::CopyFileExclusive(folder + "/" + LinkDtdName(), target + LinkDtdName());
        copied = error == 0 || error == EEXIST;
    }
    // A missing DTD does not stop the wizard. An unknown folder, an empty target and a failed copy
    // all end in this log line.
    if (!copied)
        SDLOG_ERROR("CCaseOpenWizard - failed to copy transcript link DTD to temp folder");
}

CCaseOpenWizard::~CCaseOpenWizard()
{
    SDLOG_DEBUG("CCaseOpenWizard::~CCaseOpenWizard");
    // From here on GetTempFolderPath answers an empty string.
    m_pTempDir.reset();
    TearDown();
    if (CThemeManager::ExistingInstance() != nullptr)
        CThemeManager::DestroyInstance(false);
    // Has to follow TearDown, which destroys the event sender registered on this bus.
    CEventBus::DestroyInstance();
    // The pages leave the sheet before they go.
    while (GetPageCount() > 0)
        RemovePage(GetPageCount() - 1);
    // The sheet was given plain pointers while these members own the pages, so the pages are freed
    // after they have been removed from it.
    m_pSelectCasePage.reset();
    m_pContentPage.reset();
}

// Runs inside the destructor, so the handlers below log what they catch and let nothing out. A
// throw ends the sequence at that step.
void CCaseOpenWizard::TearDown()
{
    try {
        (void)NGGlobal::CloseCurrentProject(false);  // false also when nothing is open
        // Follows the close because the open case may itself be one of these copies.
        m_pState->DeleteUpgradedCopies();

        // The checks call the two controllers, so they are removed before the controllers are
        // destroyed.
        SetCloseCaseCheck(kAnnotCloseCheck, nullptr);
        SetCloseCaseCheck(kKeyFactCloseCheck, nullptr);
        bndui::CAnnotUIController::DestroyInstance();
        bndui::CKeyFactUIController::DestroyInstance();
        bnd::CBinderAppManager::DestroyInstance();
        // The outline, pleading and research controllers have no process-wide
        // instance here.
        if (CQVRealTimeUICtlr::ExistingInstance() != nullptr)
            CQVRealTimeUICtlr::DestroyInstance();
        bnd::CTxCtlr::DestroyInstance();
        bnd::CCaseInfoCtlr::DestroyInstance();
        bnd::CUserCtlr::DestroyInstance();
        DestroyCachedSettings();
        // The manager is looked up in the registry, so this must happen before
        // ReleaseObjectRegistry. The current pointer is cleared after the databases are closed, so
        // that it does not outlive them.
        if (GetCurrentBinderDB() != nullptr) {
            std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
            auto manager = registry ? std::dynamic_pointer_cast<CBinderDBInstExManager>(
                                          registry->GetRegisteredObject(typeid(IBinderDBManager)))
                                    : nullptr;
            if (manager)
                manager->CloseAll();
            SetCurrentBinderDB(nullptr);
        }
        bndui::CBinderProjectUI::DestroyInstance();
        // Gone before the event bus it is registered on.
        CBinderDBEventSender::DestroyInstance();
        bnd::CBinderProjectManager::DestroyInstance();
        // Puts the saved handler back and looks at the one it displaced. Normally that is this
        // wizard; if another handler was installed since Init, that one is set again.
        if (IRASNetworkErrorHandler* handler = SetRASNetworkErrorHandler(m_pOldNetworkHandler); handler != this)
            SetRASNetworkErrorHandler(handler);
        ReleaseObjectRegistry();
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
    } catch (CException* caught) {
        LogMFCException(TakeException(caught).release(), __FILE__, __LINE__);
    } catch (...) {
        LogUnknownException(__FILE__, __LINE__);
    }
}

void CCaseOpenWizard::Init()
{
    SDLOG_DEBUG("CCaseOpenWizard::Init");
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    if (registry) {
        registry->Register(std::make_shared<CBinderDBInstExManager>(), false);
        registry->Register(std::make_shared<bnd::CDataGroupManager>(), false);
        // a look-up only; VerifyDependencies below answers whether it is there
        (void)registry->GetRegisteredObject(typeid(IBinderDBManager));
    }
    // Checked before the close checks, the handlers and the pages are set up, so a failure here
    // leaves none of them installed.
    if (!registry || !registry->VerifyDependencies())
        ThrowSDExceptionFn(kSDErrorDatabase, "Unable to open Case", "Cannot connect to database", __FILE__, __LINE__);

    // An edit in progress in either dialog may keep the case open.
    SetCloseCaseCheck(kAnnotCloseCheck, [] {
        // Without a controller there is no edit to protect, so the close may go ahead. The check
        // captures nothing and so does not depend on the wizard's lifetime.
        bndui::CAnnotUIController* ui = bndui::CAnnotUIController::GetInstance();
        return ui == nullptr || ui->CanCloseCase();
    });
    SetCloseCaseCheck(kKeyFactCloseCheck, [] {
        bndui::CKeyFactUIController* ui = bndui::CKeyFactUIController::GetInstance();
        return ui == nullptr || ui->CanCloseCase();
    });
    // The former handler is kept for TearDown to restore.
    m_pOldNetworkHandler = SetRASNetworkErrorHandler(this);
    m_pCallbacks = NGGlobal::CreatePublisherRepositoryUpgradeCallbacks(this, m_strAppName);
    // With null arguments the call serves as a look-up. A controller found here is kept as it is
    // and is not given this wizard's callbacks or exception handler.
    if (bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr)) {
        SDLOG_WARN("CCaseOpenWizard - the repository controller was made before");
    } else {
        NGRepos::CReposManagerInitializationRequirements requirements;
        requirements.m_pExceptionHandler = this;
        // The controller owns the repository UI and the rules once it is made.
        requirements.m_pRepositoryUI = new caseopen::CRepositoryUI;
        NGRepos::CCaseLocations locations;
        locations.Load();
        requirements.m_strOfflineCasesFolder = locations.GetOfflineCasesFolder();
        requirements.m_strRemoteCasesFolder = locations.GetRASCasesFolder();
        requirements.m_strLocalServer = ".\\HARLQUOVELLA";
        requirements.m_pConnectionRules = new NGRepos::CPublisherConnectionRules;
        if (!bnd::CRepositoryCtlr::GetCtlr(&requirements, m_pCallbacks))
            SDLOG_ERROR("CCaseOpenWizard - the repository controller could not be made");
    }

    if (!m_pSelectCasePage) {
        m_pSelectCasePage = std::make_unique<caseopen::CSelectCasePage>();
        AddPage(m_pSelectCasePage.get());
    }
    // No case is chosen yet, hence the empty name; AddSecondPage replaces this page with one made
    // for the selected case.
    m_pContentPage = MakeContentPage(std::string());
    AddPage(m_pContentPage.get());
}

int CCaseOpenWizard::DoModal()
{
    SDLOG_DEBUG("CCaseOpenWizard::DoModal");
    return caseopen::CWizardSheet::DoModal();
}

bool CCaseOpenWizard::OnInitDialog()
{
    return caseopen::CWizardSheet::OnInitDialog();
}

void CCaseOpenWizard::ClearPages(bool all)
{
    SDLOG_DEBUG("CCaseOpenWizard::ClearPages");
    const int keep = all ? 0 : 1;
    // Goes from the last page down because a removal shifts the pages behind it. With three pages
    // and all false, indexes 2 and 1 go and page 0 stays. The pages are detached here, not freed.
    for (int index = GetPageCount() - 1; index >= keep; --index) {
        GetPage(index)->ClearResizeLayout();
        RemovePage(index);
    }
}

void CCaseOpenWizard::SetSelectedCase(NGRepos::CCase* theCase)
{
    SDLOG_DEBUG("CCaseOpenWizard::SetSelectedCase");
    // Must be read before the state takes the new case. The comparison feeds the log line at the
    // end and nothing else; the state is set whether or not the case changed.
    const NGRepos::CCase* old = m_pState->GetSelectedCase();
    // Local cases have no identifier: their path tells them apart.
    const bool changed = old == nullptr || theCase == nullptr ||
                         (old != theCase && (!(old->GetId() == theCase->GetId()) ||
                                             old->GetRepository() != theCase->GetRepository() ||
                                             old->m_strPath != theCase->m_strPath));
    m_pState->SetSelectedCase(theCase);
    // A case upgraded earlier in this run is replaced by its copy.
    if (theCase != nullptr && m_pState->GetSelectedCase() != theCase)
        SDLogPPDebugF("Selected case %s already upgraded", theCase->GetName().c_str());
    SDLogPPDebugF("Selected case %s changed", changed ? "" : "NOT");
}

NGRepos::CCase* CCaseOpenWizard::GetAlreadyUpgradedCase(NGRepos::CCase* theCase)
{
    SDLOG_DEBUG("CCaseOpenWizard::GetAlreadyUpgradedCase");
    // On a hit the copy is read from the state's current context. If that holds no copy, the case
    // passed in is returned.
    if (!m_pState->GetAlreadyUpgradedCase(theCase))
        return theCase;
    const CCaseOpenState::ContextPtr& context = m_pState->GetCurrentContext();
    return context && context->m_pCopyCase != nullptr ? context->m_pCopyCase : theCase;
}

NGRepos::CCase* CCaseOpenWizard::GetSelectedCase() const
{
    return m_pState->GetSelectedCase();
}

CBinderDB* CCaseOpenWizard::GetOpenedCase()
{
    SDLOG_DEBUG("CCaseOpenWizard::GetOpenedCase");
    return m_pState->GetOpenedCase();
}

bool CCaseOpenWizard::CanOpenCase()
{
    SDLOG_DEBUG("CCaseOpenWizard::CanOpenCase");
    // The test is a real open: null means that the case could not be opened. The project is closed
    // again right after, so this pointer must not be followed afterwards; AddSecondPage sets it
    // anew.
    m_pOpenedDB = GetOpenedCase();
    if (m_pOpenedDB == nullptr)
        return false;
    (void)NGGlobal::CloseCurrentProject(true);  // false also when nothing is open
    return true;
}

void CCaseOpenWizard::AddSecondPage()
{
    SDLOG_DEBUG("CCaseOpenWizard::AddSecondPage");
    SDLOG_DEBUG("Adding content selection page");
    // The user's group exists in the old page alone until it is copied here, so this comes before
    // the page is destroyed.
    if (m_pContentPage)
        TakeGroupOf(*m_pContentPage);
    // Index 1 is the content page. It leaves the sheet before it is freed, as the sheet still
    // points to it.
    if (GetPageCount() > 1) {
        GetPage(1)->ClearResizeLayout();
        RemovePage(1);
    }
    m_pContentPage.reset();

    NGRepos::CCase* selected = GetSelectedCase();
    // Stays empty when nothing is selected. If the query fails, the error is reported and the page
    // is still built from whatever was filled in.
    NGRepos::CUpdatableCaseInfo info;
    if (selected != nullptr) {
        try {
            selected->GetCaseInfo(&info, true);
        } catch (CSDException* caught) {
            ReportSDException(TakeException(caught).release(), nullptr, true);
        } catch (CException* caught) {
            ReportMFCException(TakeException(caught).release(), nullptr);
        } catch (...) {
            ReportUnknownException(nullptr);
        }
    }
    const CCaseOpenState::ContextPtr& context = m_pState->GetCurrentContext();
    m_strCasePath = context ? context->m_strCasePath : std::string();
    m_strCaseName = info.m_strName;
    // The name is sought in three places in turn: the case information, the case itself, then the
    // project file of the context.
    if (m_strCaseName.empty() && selected != nullptr)
        m_strCaseName = selected->GetName();
    if (m_strCaseName.empty() && context && context->m_pCaseProjectFile)
        m_strCaseName = context->m_pCaseProjectFile->GetCaseName();
    // Starts from a blank record so that nothing of an earlier case remains. The creation date is
    // filled in just when the context has a project file of the expected kind.
    m_CaseInfo = CQvpCaseInfo();
    m_CaseInfo.m_strName = m_strCaseName;
    m_CaseInfo.m_strClientMatter = info.m_strMatter;
    m_CaseInfo.m_strComments = info.m_strComment;
    if (context && context->m_pProjectFile) {
        if (auto* copy = dynamic_cast<NGRepos::CQVProjectFile*>(context->m_pProjectFile.get()))
            m_CaseInfo.m_DateCreated = copy->GetDateCreated();
    }

    // The test open of the case page closed its project again, and the
    // database it remembers went with it: the selection is opened anew.
    NGRepos::CCase* chosen = GetSelectedCase();
    // Going through null makes the state let go of the database it remembers. The case had to be
    // fetched first, because this step clears the selection.
    m_pState->SetSelectedCase(nullptr);
    m_pState->SetSelectedCase(chosen);
    m_pOpenedDB = GetOpenedCase();
    // The context is asked again, since the reopening may have supplied a path that was not there
    // above.
    if (m_strCasePath.empty() && m_pState->GetCurrentContext())
        m_strCasePath = m_pState->GetCurrentContext()->m_strCasePath;
    m_pContentPage = MakeContentPage(m_strCaseName);
    AddPage(m_pContentPage.get());
    // The open made it the library's current case database; pinning the
    // pointer here would outlive it once the case closes or opens again.
}

void CCaseOpenWizard::SetGroup(CDataGroup& group, bool set)
{
    m_Group = group;
    m_bGroupSet = set;
}

bool CCaseOpenWizard::IsGroupSet(CDataGroup& group)
{
    // The caller's group is overwritten even when the answer is false, so the answer must be
    // checked before the group is used.
    group = m_Group;
    return m_bGroupSet;
}

// ---- repository failures ----------------------------------------------------

void CCaseOpenWizard::HandleDBException(const QVDB::Exception& exception, const std::string& location)
{
    // Tells the user and writes the log, but closes no case and logs nobody off itself.
    SDLOG_DEBUG("CCaseOpenWizard::HandleDBException");
    std::string text;
    FormatSDError(text, "QVDB exception at %s: (type=%d, code=%d):\r\n%s",
                  location.empty() ? "<unknown>" : location.c_str(), exception.GetCategory(), exception.GetCode(),
                  exception.GetMessage().c_str());
    SDLOG_ERROR(text);
    SDShowReport("Quovella has lost connection to your secure case repository - possible network or server "
                 "failure.\nThe current case may be closed, and you must log on to the repository again to regain "
                 "secure case access.\nError: " +
                     text,
                 kSDMessageBoxOK | kMessageBoxIconError);
}

void CCaseOpenWizard::HandleRASTimeout(const QVFC::LIdent&)
{
    // A timeout is noted in the log and has no further effect here.
    SDLOG_DEBUG("CCaseOpenWizard::HandleRASTimeout");
}

void CCaseOpenWizard::SuspendNetworkErrorHandler(bool) {}

bool CCaseOpenWizard::CanHandleRASNetworkError()
{
    // The client's own failure goes on to its caller.
    return false;
}

bool CCaseOpenWizard::HandleRASNetworkError()
{
    SDLOG_DEBUG("CCaseOpenWizard::HandleRASNetworkError");
    const int answer = SDShowReport(
        "Harl Rariduvuv has lost connection to your remote access server.\n\nClick Retry to correct a temporary "
        "Internet connection problem.\n\nClick Cancel to close the current case and log out of the Harl "
        "Quovella\nRepository. You can log in again when Internet connectivity is restored.",
        kMessageBoxRetryCancel | kMessageBoxIconError);
    // True asks the caller to try again. With other answers the case and the remote repositories
    // are dealt with before false is returned, so case pointers from before the call must not be
    // relied on.
    if (answer == kAnswerRetry)
        return true;
    CloseCaseLogoutAndShowOpenCase();
    return false;
}

void CCaseOpenWizard::CloseCaseLogoutAndShowOpenCase()
{
    SDLOG_DEBUG("CCaseOpenWizard::CloseCaseLogoutAndShowOpenCase");
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
    if (!ctlr)
        return;
    if (NGRepos::CCase* current = ctlr->GetActiveCase()) {
        const NGRepos::CRepository* repository = current->GetRepository();
        // A case without a repository is treated like a remote one and closed; a case from a local
        // repository stays open.
        if (repository == nullptr || !repository->IsLocal())
            (void)NGGlobal::CloseCurrentProject(true);  // false also when nothing is open
    }
    for (const std::unique_ptr<NGRepos::CRepository>& repository : ctlr->m_Repositories) {
        if (repository->IsLocal())
            continue;
        // A repository that cannot be reached is logged off all the same.
        try {
            // The cases are dropped while the repository is still connected. The try stands inside
            // the loop so that a failure caught here does not keep the remaining repositories from
            // their turn.
            repository->DeleteCases();
            repository->Disconnect();
        } catch (const QVFC::LException&) {
            SDLOG_WARN("CCaseOpenWizard - a repository failed while it was logged off");
        } catch (CSDException* caught) {
            LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
        }
    }
}

// ---- the content page -------------------------------------------------------

std::unique_ptr<caseopen::CCaseOpenWizPage> CCaseOpenWizard::MakeContentPage(const std::string& caseName)
{
    auto page = std::make_unique<caseopen::CContentSelectionPage>(caseName);
    // The page keeps calling back to this wizard, which owns it and frees it in its destructor.
    page->SetHost(this);
    return page;
}

void CCaseOpenWizard::TakeGroupOf(caseopen::CCaseOpenWizPage& page)
{
    auto* content = dynamic_cast<caseopen::CContentSelectionPage*>(&page);
    // A page of another kind has no group to take, so this throws before the wizard's stored group
    // is touched.
    if (content == nullptr)
        ThrowSDExceptionFn(kSDErrorGeneral, "Unable to add contents selection page", "Case Open Wizard", __FILE__,
                           __LINE__);
    m_Group = content->GetDataGroup();
    m_bGroupSet = content->IsGroupSet();
}

std::string CCaseOpenWizard::GetTempFolderPath()
{
    return m_pTempDir ? m_pTempDir->GetPath() : std::string();
}
