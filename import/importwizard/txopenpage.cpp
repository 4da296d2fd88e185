/*
 * Builds the controls shared by the open pages, in one of two layouts. The constructor's update
 * flag picks the template, CreateControls derives positions and captions from that template, and
 * two virtual methods, OnBrowse and CreateOptionControls, let a derived page add its behaviour.
 */
#include "import/importwizard/txopenpage.h"

#include "import/importwizard/txwizard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

CTXOpenPage::CTXOpenPage(int browseFlag, bool update)
    : CTXWizPage(update ? kIddTxOpenPub : kIddTxOpen), m_nBrowseFlag(browseFlag)
{
    m_bUpdate = update;
}

CTXOpenPage::~CTXOpenPage() = default;

CTXImportWizard* CTXOpenPage::GetTxWizard() const { return qobject_cast<CTXImportWizard*>(GetWizard()); }

// The edition pages replace it; the base page is never shown on its own.
void CTXOpenPage::OnBrowse() {}

bool CTXOpenPage::CreateControls()
{
    const bool update = m_templateId == kIddTxOpenPub;
    m_pFindSections = new QCheckBox(QStringLiteral("Don't find &transcript sections"), this);
    PlaceControl(m_pFindSections, kIdOpenFindSections, update ? 7 : 12, update ? 12 : 58, 124, 10);
    // Created even in update mode and merely hidden, so the pointer is valid in both layouts.
    m_pFindSections->setVisible(!update);

    m_pOptions = new QGroupBox(QStringLiteral("Options"), this);
    PlaceControl(m_pOptions, kIdOpenOptions, 134, 5, 28, 17);
    m_pOptions->hide();

    m_pPath = new QLineEdit(this);
    PlaceControl(m_pPath, kIdOpenPath, 12, update ? 11 : 41, 254, 12);

    m_pBrowse = new QPushButton(update ? QStringLiteral("Bro&wse...") : QStringLiteral("B&rowse..."), this);
    PlaceControl(m_pBrowse, kIdOpenBrowse, 272, update ? 10 : 40, 50, 14);
    m_pBrowse->setAutoDefault(false);
    // The lambda makes a virtual call, so a click reaches the derived page's OnBrowse.
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });

    m_pLogging = new QPushButton(QStringLiteral("&Logging..."), this);
    PlaceControl(m_pLogging, kIdOpenLogging, 272, update ? 27 : 57, 50, 14);
    m_pLogging->setAutoDefault(false);

    // Called last, so a derived page can rely on the base controls being there.
    CreateOptionControls();
    return true;
}
