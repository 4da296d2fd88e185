// CTXMultiSummaryPage: the last page of the edition wizards. Entering it
// finishes the run: the remaining transcripts are written, the source list
// goes to the host's add-sources callback, the refused sources are
// reported (each cause in its own words) and what was imported is listed
// with its page figures; then the run's temporary files are discarded.
// The list is for reading only.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"

class CTXImportWizard;
class QTreeWidget;

inline constexpr int kIdSummaryList = 1233;

class CTXMultiSummaryPage : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXMultiSummaryPage(bool update);
    ~CTXMultiSummaryPage() override;

    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnNext() override;
    bool OnHelp() override;

    QTreeWidget* GetList() const { return m_pList; }

protected:
    bool CreateControls() override;
    CTXImportWizard* GetTxWizard() const;
    // Fills the list from the run (step 8 of the finish).
    void FillList();

    QTreeWidget* m_pList = nullptr;
};
