// CTXOpenPage: the base of the import wizards' open page. It holds the
// controls every open page binds (the path box 1000, Browse 1013, the
// hidden "Options" group 1086, "Don't find transcript sections" 1011 and
// Logging 1001) and the filter index last used in the file dialog, and it
// chooses the page's template: 1468 in update mode, else 333. The edition
// pages (CQvTxOpenPage) replace its Browse and keep Logging hidden, so the
// base's own Browse never runs.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>

class CTXImportWizard;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Control ids of the open page templates (333, 1468).
inline constexpr int kIdOpenPath = 1000;
inline constexpr int kIdOpenLogging = 1001;
inline constexpr int kIdOpenFindSections = 1011;
inline constexpr int kIdOpenBrowse = 1013;
inline constexpr int kIdOpenOptions = 1086;
inline constexpr int kIdOpenReplaceText = 1498;
inline constexpr int kIdOpenExhibits = 1460;
inline constexpr int kIdOpenAnnotations = 1499;
inline constexpr int kIdOpenAnnotationsAdd = 1500;
inline constexpr int kIdOpenAnnotationsReplace = 1501;
inline constexpr int kIdOpenSummary = 1504;
inline constexpr int kIdOpenSummaryAdd = 1505;
inline constexpr int kIdOpenSummaryReplace = 1506;

class CTXOpenPage : public CTXWizPage, public CEventProducer {
    Q_OBJECT
public:
    // browseFlag: kept for the base's own Browse (the wizards pass 1).
    CTXOpenPage(int browseFlag, bool update);
    ~CTXOpenPage() override;

    std::string ProducerName() const override { return "CTXOpenPage"; }

    // Browse (1013).
    virtual void OnBrowse();

    // The import wizard the page belongs to; none before its window exists.
    CTXImportWizard* GetTxWizard() const;

    QLineEdit* GetPathEdit() const { return m_pPath; }
    QPushButton* GetBrowseButton() const { return m_pBrowse; }
    int32_t GetFilterIndex() const { return m_nFilterIndex; }

protected:
    bool CreateControls() override;
    // The controls after the base ones, in the template's order (the
    // options of the edition page).
    virtual void CreateOptionControls() {}

    int m_nBrowseFlag;
    int32_t m_nFilterIndex = 1;
    QCheckBox* m_pFindSections = nullptr;
    QGroupBox* m_pOptions = nullptr;
    QLineEdit* m_pPath = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pLogging = nullptr;
};
