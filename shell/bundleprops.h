// CBundlePropertiesDlg: the case description and client record of a bundle
// (dialog 8156, "Bundle Properties"). Plaintiff, defendant, case type and
// client are history combo boxes that remember what was confirmed; while the
// case title has not been typed by the user it follows the parties
// ("<plaintiff> v. <defendant>").
//
// As the program opens it the dialog is read-only: no OK, Cancel or
// cover-page check box, only "Close", and " (Read-Only)" after its caption.
// When it ends with OK the controls go back into the bundle's records
// (ApplyToBundle); the caller saves the bundle document. The remembered
// entries are written when the combo boxes are destroyed, whatever the
// answer.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"

#include <string>
#include <vector>

class CHistoryComboBoxEx;
class CPubBundle;
class QCheckBox;
class QObject;
class QLineEdit;
class QPushButton;

class CBundlePropertiesDlg : public CDialog {
public:
    static constexpr int kTemplateId = 8156;
    enum : int {
        kIdPlaintiff = 1011,
        kIdDefendant = 1012,
        kIdCaseTitle = 1013,
        kIdMatter = 1014,
        kIdCaseType = 1015,
        kIdClient = 1016,
        kIdReference = 1017,
        kIdCoverPage = 1018,
        kIdOk = 1,
        kIdCancel = 2,
        kIdClose = 25259,
    };
    static constexpr int kCaseTitleLimit = 200;
    static constexpr int kReferenceLimit = 100;
    static constexpr int kMatterLimit = 50;

    // bundle: not owned; it outlives the dialog.
    explicit CBundlePropertiesDlg(CPubBundle& bundle, QWidget* parent = nullptr);
    ~CBundlePropertiesDlg() override;

    // Fills the controls, then runs the dialog.
    int DoModal();
    void OnInitDialog();

    // "<plaintiff> v. <defendant>" from the combo boxes, at most 200
    // characters; empty when both are empty.
    std::string MakeAutoTitle() const;
    // A party changed: the title follows when it may.
    void OnPartyChanged();
    // The title's text changed.
    void OnCaseTitleChanged();
    // The controls into the bundle's records (and the cover-page flag).
    void ApplyToBundle();

    void OnOK();
    void reject() override;

    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsAutoTitle() const { return m_bAutoTitle; }

    CHistoryComboBoxEx* CaseType() const { return m_caseType; }
    CHistoryComboBoxEx* Plaintiff() const { return m_plaintiff; }
    CHistoryComboBoxEx* Defendant() const { return m_defendant; }
    CHistoryComboBoxEx* Client() const { return m_client; }
    QLineEdit* CaseTitle() const { return m_caseTitle; }
    QLineEdit* Reference() const { return m_reference; }
    QLineEdit* Matter() const { return m_matter; }
    QCheckBox* CoverPage() const { return m_coverPage; }

    // The fixed case types, listed before the remembered ones.
    static const std::vector<std::string>& FixedCaseTypes();

private:
    CHistoryComboBoxEx* m_caseType;
    CHistoryComboBoxEx* m_plaintiff;
    CHistoryComboBoxEx* m_defendant;
    CHistoryComboBoxEx* m_client;
    QLineEdit* m_caseTitle;
    QLineEdit* m_reference;
    QLineEdit* m_matter;
    QCheckBox* m_coverPage;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_close;
    CPubBundle& m_bundle;
    bool m_bReadOnly = true;
    bool m_bSettingTitle = false;
    bool m_bAutoTitle = true;
    int m_nCoverPage = 0;
    bool m_bInitialised = false;
    // Removed first on destruction: a focus change then must not reach
    // controls being destroyed.
    std::vector<QObject*> m_focusFilters;
};
