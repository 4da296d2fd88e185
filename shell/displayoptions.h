// CDisplayOptionsWizard: the "Options" sheet with the three option pages
// in the order transcript display, word-index display, PDF options. It is
// built, run and destroyed by Tools > Options, which applies the pages
// (ApplyPages) only when the sheet ends with OK or Finish; Cancel applies
// nothing.
//
// A page's controls are filled when the page is first shown. Leaving a page
// and pressing OK read its controls; a refused value keeps the sheet open on
// that page. The sheet has no Apply button; Help shows the current page's
// topic.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"

class CPdfOptionsDlg;
class CTranscriptDisplayOptsPage;
class CWordIndexDisplayOptsPage;
class COptionPage;
class QTabWidget;

class CDisplayOptionsWizard : public CDialog {
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdFinish = 12325;
    static constexpr int kIdHelp = 9;

    CDisplayOptionsWizard();
    ~CDisplayOptionsWizard() override;

    // Runs the sheet with its first page shown.
    int DoModal();
    // The sheet's OK: the current page is read, then every page that was
    // shown confirms; ends with kIdOk when all agree.
    void OnOK();
    void reject() override;
    void OnHelp();

    // Apply of each page that exists: transcript, word index, PDF.
    void ApplyPages();

    CTranscriptDisplayOptsPage* GetTranscriptPage() const { return m_pTranscriptPage; }
    CWordIndexDisplayOptsPage* GetWordIndexPage() const { return m_pWordIndexPage; }
    CPdfOptionsDlg* GetPdfPage() const { return m_pPdfPage; }
    QTabWidget* Tabs() const { return m_tabs; }
    COptionPage* ActivePage() const;
    // Shows the page at index, when the page shown now lets go.
    bool SetActivePage(int index);

private:
    void OnTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    CTranscriptDisplayOptsPage* m_pTranscriptPage = nullptr;
    CWordIndexDisplayOptsPage* m_pWordIndexPage = nullptr;
    CPdfOptionsDlg* m_pPdfPage = nullptr;
    int m_nCurrent = 0;
    bool m_bSwitching = false;
};
