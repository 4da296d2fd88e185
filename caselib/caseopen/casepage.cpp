/*
 * Runs the page where the user chooses a case. A new selection in the tree leads to
 * UpdateSelection, which reads the chosen row's record, hands a case to the wizard, opens its
 * database through OpenChosenCase and sets Next by the outcome. A change of sort order or a visit
 * to the repository dialog refills the tree; that drops the selection and so brings the page back
 * to its start state. The constructor builds and connects the controls, but the tree stays empty
 * until OnInitDialog has made the icons and read the stored order.
 */
#include "caselib/caseopen/casepage.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "caselib/caseopen/caseopenglobal.h"
#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/caseopen/casetree.h"
#include "caselib/caseopen/managerepos.h"
#include "caselib/caseopen/reposdialog.h"
#include "caselib/framework/reposctlr.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace caseopen {

namespace {

// Pairs a label with its mode, so that the order of the rows is independent of the enumeration's
// values.
struct SModeEntry {
    const char* text;
    CCaseOpenDlgSettings::ESortMode mode;
};

// The rows appear in this order. Each mode stands here once, because SetSortMode selects the first
// row whose data matches.
constexpr SModeEntry kModes[] = {
    {"List Cases Alphabetically", CCaseOpenDlgSettings::ecAlpha},
    {"List Cases by Repository", CCaseOpenDlgSettings::ecRepos},
    {"List Cases by Client-Matter", CCaseOpenDlgSettings::ecMatter},
    {"List My Favorite Cases", CCaseOpenDlgSettings::ecMyCases},
};

std::shared_ptr<bnd::CRepositoryCtlr> RepositoryController()
{
    return bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
}

}  // namespace

// ---- sort box ---------------------------------------------------------------

CCaseSortComboBox::CCaseSortComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

// Appends without clearing, so it is meant to run once per box. The first row added to an empty
// box becomes current and signals a change, which the page ignores until m_bFilled is set.
void CCaseSortComboBox::FillModes()
{
    for (const SModeEntry& entry : kModes)
        addItem(QString::fromLatin1(entry.text), static_cast<int>(entry.mode));
}

void CCaseSortComboBox::SetSortMode(CCaseOpenDlgSettings::ESortMode mode)
{
    // findData answers -1 for a mode without a row, and setCurrentIndex(-1) then leaves the box
    // with nothing selected, the state GetSortMode checks for.
    const int index = findData(static_cast<int>(mode));
    setCurrentIndex(index);
    if (index < 0)
        SDLOG_ERROR("Unable to set sort mode @ CCaseSortComboBox::SetSortMode - mode not found");
}

CCaseOpenDlgSettings::ESortMode CCaseSortComboBox::GetSortMode() const
{
    if (currentIndex() < 0) {
        SDLOG_ERROR("Unable to get sort mode @ CCaseSortComboBox::GetSortMode - item not selected");
        return CCaseOpenDlgSettings::ecAlpha;
    }
    return static_cast<CCaseOpenDlgSettings::ESortMode>(currentData().toInt());
}

// ---- page -------------------------------------------------------------------

CSelectCasePage::CSelectCasePage(QWidget* parent) : CCaseOpenWizPage(kTemplateId, parent)
{
    SetCaption("Data Selection Wizard");
    SetHeaderTitle("Cases");
    SetHeaderSubTitle("Select the case to import");
    SetDesignSize(QSize(460, 300));
    resize(DesignSize());

    m_pSortBox = new CCaseSortComboBox(this);
    SetControlId(m_pSortBox, kIdSortBox);
    m_pSortBox->setGeometry(10, 10, 300, 24);
    m_pCaseTree = new CCaseTreeCtrl(this);
    SetControlId(m_pCaseTree, kIdCaseTree);
    m_pCaseTree->setGeometry(10, 42, 440, 188);
    m_pPathLabel = new QLabel(QStringLiteral("Case File:"), this);
    SetControlId(m_pPathLabel, kIdPathLabel);
    m_pPathLabel->setGeometry(10, 240, 60, 22);
    m_pPathBox = new QLineEdit(this);
    SetControlId(m_pPathBox, kIdPathBox);
    m_pPathBox->setReadOnly(true);
    m_pPathBox->setGeometry(75, 240, 375, 22);
    m_pStatus = new QLabel(QStringLiteral("<Status>"), this);
    SetControlId(m_pStatus, kIdStatus);
    m_pStatus->setWordWrap(true);
    m_pStatus->setGeometry(10, 266, 440, 32);
    m_pRepositories = MakeButton(this, "Re&positories...", kIdRepositories);
    m_pRepositories->setGeometry(330, 9, 120, 26);

    connect(m_pRepositories, &QPushButton::clicked, this, [this] { OnRepositories(); });
    // Filling the box and setting the stored mode also signal an index change; without the flag
    // the tree would be refilled in the middle of OnInitDialog.
    connect(m_pSortBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        if (m_bFilled)
            OnSortModeChanged();
    });
    connect(m_pCaseTree, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelChanged(); });
    // A double click on a case acts like the sheet's OK button; a page shown without a sheet
    // ignores it.
    connect(m_pCaseTree, &CCaseTreeCtrl::OkCommand, this, [this] {
        if (CWizardSheet* sheet = GetSheet())
            sheet->PressButton(kIdOk);
    });
}

// The QWidget base deletes the child controls after this class's members are gone. A signal sent
// that late would run a lambda on a half-destroyed page, so both connections are cut here.
CSelectCasePage::~CSelectCasePage()
{
    // The controls outlive this part of the page.
    m_pCaseTree->disconnect(this);
    m_pSortBox->disconnect(this);
}

// The order matters: icons before the tree is filled, since each row copies its icon when it is
// inserted, and the stored mode before the box and the tree, which both use it. If the icons
// cannot be made the page still works, with rows that have none.
bool CSelectCasePage::OnInitDialog()
{
    SDLOG_DEBUG("CSelectCasePage::OnInitDialog");
    CCaseOpenWizPage::OnInitDialog();
    m_pRepositories->setEnabled(true);
    if (m_pCaseTree->CreateImageList())
        setWindowIcon(m_pCaseTree->GetPageIcon());
    SetResize(m_pSortBox, 0, 0, 1, 0);
    SetResize(m_pCaseTree, 0, 0, 1, 1);
    SetResize(m_pPathLabel, 0, 1, 0, 1);
    SetResize(m_pPathBox, 0, 1, 1, 1);
    SetResize(m_pStatus, 0, 1, 1, 1);
    SetResize(m_pRepositories, 1, 0, 1, 0);
    LoadSortMode();
    m_pSortBox->FillModes();
    m_pSortBox->SetSortMode(m_eSortMode);
    // From here on a change in the box comes from the user and may refill the tree.
    m_bFilled = true;
    m_pCaseTree->Refill(m_eSortMode, false);
    // Nothing is selected after the fill, so this hides the path and the status and disables Next.
    UpdateSelection();
    if (GetSheet() != nullptr && GetSheet()->HasButton(kIdWizBack))
        SetWizardButton(kWizBack, false);
    EnableFinish(false);
    return true;
}

void CSelectCasePage::LoadSortMode()
{
    CCaseOpenDlgSettings settings;
    settings.Load();
    m_eSortMode = settings.GetSortMode();
}

int CSelectCasePage::OnWizardBack()
{
    return CCaseOpenWizPage::OnWizardBack();
}

// The content page has to exist before the sheet moves on, so it is made first. Any failure is
// reported and answered with kWizStay, which keeps the user on this page with the selection
// intact.
int CSelectCasePage::OnWizardNext()
{
    SDLOG_DEBUG("CSelectCasePage::OnWizardNext");
    if (CCaseOpenWizard* wizard = GetWizard()) {
        try {
            wizard->AddSecondPage();
        } catch (CSDException* caught) {
            // Exceptions arrive as pointers; release() passes the pointer to the report function,
            // and the page does not touch it afterwards.
            ReportSDException(TakeException(caught).release(), nullptr, true);
            return kWizStay;
        } catch (CException* caught) {
            ReportMFCException(TakeException(caught).release(), nullptr);
            return kWizStay;
        } catch (...) {
            ReportUnknownException(nullptr);
            return kWizStay;
        }
    }
    return CCaseOpenWizPage::OnWizardNext();
}

bool CSelectCasePage::OnWizardFinish()
{
    return CCaseOpenWizPage::OnWizardFinish();
}

void CSelectCasePage::ShowHelp()
{
    ShowHelpTopic(kHelpTopic);
}

// Goes by identity with the first entry of the controller's list, so it depends on the order of
// that list. An empty list or no controller answers false.
bool CSelectCasePage::IsLocalRepositoryItem(const NGRepos::CRepository* repository) const
{
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryController();
    return ctlr && !ctlr->m_Repositories.empty() && ctlr->m_Repositories.front().get() == repository;
}

// Compares addresses. The null test matters: without it a null case would match a controller that
// has no active case.
bool CSelectCasePage::IsOpenInApplication(const NGRepos::CCase* theCase) const
{
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryController();
    return ctlr && theCase != nullptr && ctlr->GetActiveCase() == theCase;
}

bool CSelectCasePage::OpenChosenCase()
{
    CCaseOpenWizard* wizard = GetWizard();
    if (wizard == nullptr)
        return false;
    try {
        // Stores a null result as well, so a failed open replaces the database of an earlier
        // selection.
        wizard->SetOpenedDB(wizard->GetOpenedCase());
        if (wizard->GetOpenedDB() == nullptr)
            return false;
        // The database stays with the wizard; the project opens again on Next.
        // Nothing open answers false too: there is nothing to undo.
        (void)NGGlobal::CloseCurrentProject(true);
        return true;
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (...) {
        ReportUnknownException(nullptr);
    }
    return false;
}

// Works out the path, the status text and Next from the selected row. For example, an offline case
// that is not accessible shows its path and a two-line message and leaves Next disabled, with no
// attempt to open it.
void CSelectCasePage::UpdateSelection()
{
    SDLOG_DEBUG("CSelectCasePage::UpdateSelection");
    const CCaseTreeCtrl::SItemData* data = m_pCaseTree->GetSelectedItemData();
    bool caseChosen = false;
    bool accessible = false;
    std::string message;
    // A record holds an untyped pointer, so its kind must be tested before the cast.
    if (data != nullptr && data->kind == CCaseTreeCtrl::eCaseItem) {
        auto* theCase = static_cast<NGRepos::CCase*>(data->object);
        const NGRepos::CRepository* repository = theCase->GetRepository();
        const bool remoteAccess = repository != nullptr && repository->IsRemoteAccess();
        // Comes before OpenChosenCase, because the wizard opens whichever case was set last.
        if (CCaseOpenWizard* wizard = GetWizard())
            wizard->SetSelectedCase(theCase);
        caseChosen = true;
        m_pPathBox->setText(ToQString(m_pCaseTree->GetSelectedCasePath()));
        // A case in a remote-access repository counts as accessible without being asked.
        accessible = remoteAccess || theCase->IsAccessible();
        if (accessible) {
            if (IsOpenInApplication(theCase))
                message = "The selected case is currently open.";
        } else {
            message = "This case is not currently accessible.";
            if (theCase->IsOffline())
                message += "\r\nIt may be offline on another computer.";
        }
    } else if (data != nullptr && data->kind == CCaseTreeCtrl::eRepositoryItem) {
        // For a repository row the first reason that applies is shown: a missing connection,
        // meaning neither the online nor the offline side has a builder, hides a missing logon.
        auto* repository = static_cast<NGRepos::CRepository*>(data->object);
        if (IsLocalRepositoryItem(repository)) {
            // The local repository has nothing to tell.
        } else if (!repository->Online().GetBuilder() && !repository->Offline().GetBuilder()) {
            message = "This repository is not connected.";
        } else if (!repository->IsUserKnown(bnd::CRepositoryCtlr::kSessionName)) {
            message = "Not logged on to this repository.";
        }
    }
    m_pPathLabel->setVisible(caseChosen);
    m_pPathBox->setVisible(caseChosen);
    if (!message.empty())
        m_pStatus->setText(ToQString(message));
    // With no message the label keeps its old text but is hidden, so the stale text is not seen.
    m_pStatus->setVisible(!message.empty());
    if (!caseChosen || !accessible) {
        EnableNext(false);
        return;
    }
    // Opening happens on selection, not on Next, so choosing an accessible case may take time or
    // report an error at once. The message that a case is currently open does not stop it.
    EnableNext(OpenChosenCase());
}

// Choosing the current mode again returns early and so keeps the selection, which a refill would
// lose.
void CSelectCasePage::OnSortModeChanged()
{
    const CCaseOpenDlgSettings::ESortMode mode = m_pSortBox->GetSortMode();
    if (mode == m_eSortMode)
        return;
    m_eSortMode = mode;
    m_pCaseTree->Refill(m_eSortMode, false);
}

void CSelectCasePage::OnRepositories()
{
    SDLOG_DEBUG("CSelectCasePage::OnRepositories");
    // Holds the controller for the whole call, since the dialog gets just a raw pointer to it.
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = RepositoryController();
    const std::string name = GetWizard() != nullptr ? GetWizard()->GetAppName() : std::string();
    {
        CManageReposDlgEx dialog(ctlr.get(), name, this);
        dialog.DoModal();
    }
    // Refills whatever the dialog's result, because the rows point directly at repositories and
    // cases that may have changed meanwhile.
    m_pCaseTree->Refill(m_eSortMode, false);
}

void CSelectCasePage::OnTreeSelChanged()
{
    UpdateSelection();
}

}  // namespace caseopen
