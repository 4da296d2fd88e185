// CTranscriptLinkPage: the last page of the publisher's document wizard,
// where the new items are linked to transcripts of the bundle: every
// checked transcript's id is added to every record the wizard returns.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/ui/wizardsheet.h"
#include "contentwizard/wizard_export.h"

#include <string>
#include <vector>

class CCheckboxSelectionListCtrlEx;

class WIZARD_EXPORT CTranscriptLinkPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10801;
    static constexpr int kIdList = 4062;

    CTranscriptLinkPage();
    ~CTranscriptLinkPage() override;

    void SetTranscriptNames(std::vector<std::string> names) { m_names = std::move(names); }
    void SetTranscriptIds(std::vector<std::string> ids) { m_ids = std::move(ids); }
    const std::vector<std::string>& GetTranscriptNames() const { return m_names; }
    const std::vector<std::string>& GetTranscriptIds() const { return m_ids; }
    CCheckboxSelectionListCtrlEx* GetList() const { return m_list; }

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnWizardBack() override;
    bool OnWizardFinish() override;
    void OnHelp() override;

private:
    // The rows checked, in row order.
    std::vector<int> ReadChecks() const;

    CCheckboxSelectionListCtrlEx* m_list;
    std::vector<std::string> m_names;
    std::vector<std::string> m_ids;
};
