#include "import/importwizard/txlengthpage.h"

#include "import/importwizard/helptopics.h"
#include "import/importwizard/previewtx.h"
#include "import/importwizard/txtextpages_p.h"
#include "import/importwizard/txwizard.h"

#include "shellbase/helpers.h"
#include "transcript/shellservices.h"
#include "transcript/txreader.h"

#include <QCheckBox>

using namespace txtextpages;

CTXLengthPage::CTXLengthPage(bool update) : CTXWizPage(kIddTxConfirm)
{
    SetUpdate(update);
    m_frame = new CPreviewTxFrame(this);
    m_preview = std::make_unique<CPreviewTX>(m_frame);
    // Pages apart, so that each page break can be checked against the file.
    m_preview->SetPageSeparator(true);
}

CTXLengthPage::~CTXLengthPage()
{
    // The control goes before the frame it draws in.
    m_preview.reset();
}

bool CTXLengthPage::CreateControls()
{
    m_repaginate = new QCheckBox(QStringLiteral("&Repaginate the transcript including New York header options"));
    PlaceControl(m_repaginate, kIdConfirmRepaginate, 8, 143, 212, 10);
    PlaceControl(m_frame, kIdConfirmPreview, 8, 2, 314, 136);
    // Tab order as the template lists the controls.
    setTabOrder(m_repaginate, m_frame);
    return true;
}

bool CTXLengthPage::UpdateData(bool save)
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr || m_repaginate == nullptr)
        return true;
    if (save)
        wizard->m_bRepaginate = m_repaginate->isChecked();
    else
        m_repaginate->setChecked(wizard->m_bRepaginate);
    return true;
}

bool CTXLengthPage::InitPage()
{
    CTXWizPage::InitPage();
    if (!m_bFirstPage && m_repaginate != nullptr)
        m_repaginate->hide();
    return true;
}

void CTXLengthPage::SetFrameNumbers()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return;
    if (m_bFirstPage) {
        m_frame->SetFirstPageNumber(wizard->m_nStartPage);
        m_frame->SetLinesPerPage(wizard->m_nLinesPerPage);
    } else {
        m_frame->SetFirstPageNumber(wizard->m_repaginate.nFirstPage);
        m_frame->SetLinesPerPage(wizard->m_repaginate.nTargetLinesPerPage);
    }
}

bool CTXLengthPage::OnNextEntry()
{
    ShowPreview();
    SetFrameNumbers();
    return true;
}

bool CTXLengthPage::OnBackTo()
{
    ShowPreview();
    SetFrameNumbers();
    return true;
}

void CTXLengthPage::DestroyPreviewWindow()
{
    // Destroying the window also gives the transcript back, so that the
    // working file can be replaced or deleted.
    m_preview->Destroy();
}

bool CTXLengthPage::OnNext()
{
    if (CTXImportWizard* wizard = WizardOf(*this))
        wizard->m_bRepaginate = m_repaginate != nullptr && m_repaginate->isChecked();
    DestroyPreviewWindow();
    return true;
}

bool CTXLengthPage::OnBack()
{
    DestroyPreviewWindow();
    return true;
}

bool CTXLengthPage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportLengthUpdateHelpTopic : kImportLengthHelpTopic);
    return true;
}

void CTXLengthPage::ShowPreview()
{
    if (GetDlgItem(kIdConfirmPreview) == nullptr)
        return;
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return;
    QRect rect = m_frame->GetClientRect();
    rect.setTop(m_frame->GetClientRect().top() + kPreviewHeaderHeight);
    const std::string& path = m_bFirstPage ? wizard->m_strConvertedPath : wizard->m_strRepaginatedPath;

    // Shown again (the user stayed on the page): the hold on the file
    // before is given back first, so that every open has its one close.
    DestroyPreviewWindow();
    CTXFile* file = OpenTranscriptForReading(GetSessionManager(), path).TakeFile();
    if (file != nullptr) {
        // The control keeps the session from here on.
        m_preview->Create(m_frame, file, kPreviewCaption, rect, 0, 0, 0);
        update();
    }
    m_preview->Show(true);
    m_preview->SetFocus();
}

CTXLengthPage2::CTXLengthPage2(bool update) : CTXLengthPage(update)
{
    m_bFirstPage = false;
}

CTXLengthPage2::~CTXLengthPage2() = default;
