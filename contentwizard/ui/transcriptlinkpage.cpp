/*
 * Lists the transcripts as checkbox rows and, on Finish, adds the ids of the checked rows to the
 * sheet's records. Names and ids are parallel lists: row i shows name i and stands for id i. Both
 * must be set before use, the names before the page first becomes active, since the rows are
 * filled once.
 */
#include "contentwizard/ui/transcriptlinkpage.h"
#include "contentwizard/ui/helptopics.h"

#include "widgets/checklist.h"
#include "shellbase/helpers.h"

CTranscriptLinkPage::CTranscriptLinkPage() : CWizardPage(kTemplateId)
{
    setWindowTitle(QStringLiteral("Select Transcripts To Link"));
    setTitle(QStringLiteral("Transcript Files"));
    setSubTitle(QStringLiteral("Select Transcripts to Link"));
    m_list = new CCheckboxSelectionListCtrlEx(false, 2, this);
    PlaceControl(m_list, kIdList, 7, 7, 303, 129);
    AnchorControl(m_list, true, true);
}

CTranscriptLinkPage::~CTranscriptLinkPage() = default;

void CTranscriptLinkPage::OnInitPage()
{
    for (size_t i = 0; i < m_names.size(); ++i)
        m_list->InsertItemWithSubitem(static_cast<int>(i), m_names[i].c_str(), false, 0, -1);
    m_list->SetColumnLabel("Transcripts", 1);
}

// From an empty word these calls give 4, 4, then 5: Back and an enabled Finish, with Next hidden.
bool CTranscriptLinkPage::OnSetActive()
{
    EnableFinish(true);
    EnableNext(false);
    EnableBack();
    m_list->RedrawList();
    return true;
}

std::vector<int> CTranscriptLinkPage::ReadChecks() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        if (m_list->IsItemSelected(row))
            rows.push_back(row);
    }
    return rows;
}

bool CTranscriptLinkPage::OnWizardBack()
{
    ReadChecks();
    return true;
}

bool CTranscriptLinkPage::OnWizardFinish()
{
    const std::vector<int> rows = ReadChecks();
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return true;
    // Runs from the last row up: with rows 0 and 2 checked, each record gets id 2 before id 0. An
    // empty record list gets no links.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A checked name without an id links nothing.
        if (static_cast<size_t>(*it) >= m_ids.size())
            continue;
        for (CDataImportData& record : sheet->GetData())
            record.AddTranscriptLinkID(m_ids[static_cast<size_t>(*it)]);
    }
    return true;
}

void CTranscriptLinkPage::OnHelp()
{
    ShowHelpTopic(kTranscriptLinkHelpTopic);
}
