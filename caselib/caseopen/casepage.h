// The case-open wizard's first page: the repositories and cases as a tree
// (CCaseTreeCtrl) in the order the sort box chooses, the chosen case's path
// and why it cannot be used, and the repository dialog. Next is offered
// only once the chosen case's database is open.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/caseopensettings.h"
#include "caselib/caseopen/wizardpage.h"

#include <QComboBox>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace NGRepos {
class CCase;
class CRepository;
}  // namespace NGRepos

namespace caseopen {

class CCaseTreeCtrl;

// The drop-down list of the four orders; each entry carries its mode.
class CCaseSortComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CCaseSortComboBox(QWidget* parent = nullptr);

    void FillModes();
    // Selects the entry of the mode; none (logged) when no entry has it.
    void SetSortMode(CCaseOpenDlgSettings::ESortMode mode);
    // The selected entry's mode; ecAlpha (logged) with no selection.
    CCaseOpenDlgSettings::ESortMode GetSortMode() const;
};

class CSelectCasePage : public CCaseOpenWizPage {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 340;
    static constexpr int kIdRepositories = 9115;
    static constexpr int kIdSortBox = 9116;
    static constexpr int kIdPathLabel = 9117;
    static constexpr int kIdStatus = 9118;
    static constexpr int kIdPathBox = 9119;
    static constexpr int kIdCaseTree = 9123;
    static constexpr int kHelpTopic = 5000;

    explicit CSelectCasePage(QWidget* parent = nullptr);
    ~CSelectCasePage() override;

    bool OnInitDialog() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override;
    void ShowHelp() override;

    // Runs at start and whenever the tree's selection changes.
    void UpdateSelection();
    void OnSortModeChanged();
    void OnRepositories();
    void OnTreeSelChanged();

    CCaseOpenDlgSettings::ESortMode GetCurrentSortMode() const { return m_eSortMode; }
    CCaseSortComboBox* SortBox() const { return m_pSortBox; }
    CCaseTreeCtrl* CaseTree() const { return m_pCaseTree; }
    QLineEdit* PathBox() const { return m_pPathBox; }
    QLabel* PathLabel() const { return m_pPathLabel; }
    QLabel* StatusText() const { return m_pStatus; }
    QPushButton* RepositoriesButton() const { return m_pRepositories; }

private:
    void LoadSortMode();
    bool IsLocalRepositoryItem(const NGRepos::CRepository* repository) const;
    bool IsOpenInApplication(const NGRepos::CCase* theCase) const;
    // The wizard's open of the chosen case; false when none opened.
    bool OpenChosenCase();

    CCaseSortComboBox* m_pSortBox;
    CCaseTreeCtrl* m_pCaseTree;
    QLineEdit* m_pPathBox;
    QLabel* m_pPathLabel;
    QLabel* m_pStatus;
    QPushButton* m_pRepositories;
    CCaseOpenDlgSettings::ESortMode m_eSortMode = CCaseOpenDlgSettings::ecAlpha;
    // The sort box speaks only once it is filled.
    bool m_bFilled = false;
};

}  // namespace caseopen
