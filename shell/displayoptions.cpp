/*
 * Runs a modal sheet of option pages that are filled lazily and checked before they are left.
 * m_nCurrent, not the tab widget, records the page in force: Qt reports a tab change after making
 * it, so OnTabChanged uses m_nCurrent to reach the page being left and either accepts the new
 * index or switches back. OnOK asks for the same consent, and ApplyPages is a separate step for
 * the caller.
 */
#include "shell/displayoptions.h"

#include "shell/optionpages.h"
#include "util/ui/dialoghelpers.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CDisplayOptionsWizard::CDisplayOptionsWizard() : CDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Options"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);

    m_pTranscriptPage = new CTranscriptDisplayOptsPage;
    m_pWordIndexPage = new CWordIndexDisplayOptsPage;
    m_pPdfPage = new CPdfOptionsDlg(true);
    for (COptionPage* page : std::initializer_list<COptionPage*>{m_pTranscriptPage, m_pWordIndexPage, m_pPdfPage})
        m_tabs->addTab(page, QString::fromStdString(page->GetTitle()));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    SetControlId(ok, kIdOk);
    SetControlId(cancel, kIdCancel);
    SetControlId(help, kIdHelp);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    // Connected after the tabs are added, so that filling the tab widget does not reach
    // OnTabChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CDisplayOptionsWizard::~CDisplayOptionsWizard()
{
    delete m_pTranscriptPage;
    m_pTranscriptPage = nullptr;
    delete m_pWordIndexPage;
    m_pWordIndexPage = nullptr;
    delete m_pPdfPage;
    m_pPdfPage = nullptr;
}

int CDisplayOptionsWizard::DoModal()
{
    // The page in front has had no tab change to fill it, so it is initialised here.
    m_nCurrent = m_tabs->currentIndex();
    if (COptionPage* page = ActivePage())
        page->EnsureInitialised();
    return CDialog::DoModal();
}

COptionPage* CDisplayOptionsWizard::ActivePage() const
{
    return dynamic_cast<COptionPage*>(m_tabs->widget(m_nCurrent));
}

bool CDisplayOptionsWizard::SetActivePage(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return false;
    m_tabs->setCurrentIndex(index);
    // The change signal runs OnTabChanged before setCurrentIndex returns, so m_nCurrent already
    // tells whether the old page let go.
    return m_nCurrent == index;
}

void CDisplayOptionsWizard::OnTabChanged(int index)
{
    if (m_bSwitching || index == m_nCurrent)
        return;
    COptionPage* leaving = ActivePage();
    if (leaving != nullptr && leaving->IsInitialised() && !leaving->OnKillActive()) {
        // A refused value keeps its page in front.
        m_bSwitching = true;
        // Switching back raises the signal again. If page 0 refuses a move to 2, this call
        // re-enters with index 0 and must return at once.
        m_tabs->setCurrentIndex(m_nCurrent);
        m_bSwitching = false;
        return;
    }
    m_nCurrent = index;
    if (COptionPage* page = ActivePage())
        page->EnsureInitialised();
}

void CDisplayOptionsWizard::OnOK()
{
    COptionPage* current = ActivePage();
    if (current != nullptr && current->IsInitialised() && !current->OnKillActive())
        return;
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* page = dynamic_cast<COptionPage*>(m_tabs->widget(i));
        // A page never shown has no filled controls to confirm.
        if (page == nullptr || !page->IsInitialised())
            continue;
        if (!page->OnPageOK()) {
            SetActivePage(i);
            return;
        }
    }
    done(kIdOk);
}

void CDisplayOptionsWizard::reject()
{
    // Gives the result 2, where QDialog's own reject would give 0.
    done(kIdCancel);
}

void CDisplayOptionsWizard::OnHelp()
{
    if (COptionPage* page = ActivePage())
        page->OnHelp();
}

void CDisplayOptionsWizard::ApplyPages()
{
    // There is no IsInitialised test here, so Apply also runs on pages that were never shown.
    if (m_pTranscriptPage != nullptr)
        m_pTranscriptPage->Apply();
    if (m_pWordIndexPage != nullptr)
        m_pWordIndexPage->Apply();
    if (m_pPdfPage != nullptr)
        m_pPdfPage->Apply();
}
