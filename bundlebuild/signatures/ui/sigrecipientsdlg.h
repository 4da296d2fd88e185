// CSigRecipientsDlg: before a transcript's electronic signatures are shown
// for the first time, the user confirms which of them apply to him or her.
// One row per signature: its recipients (lines joined by "; "), or
// "Everyone". Confirm clears the valid flag (CTXSignature::dwValue) of every
// row not selected; Cancel touches nothing. DoModal runs through the modal
// hook and answers QDialog::Accepted (1) on Confirm.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"

class CTXAuxData;
class QLabel;
class QListWidget;
class QPushButton;

inline constexpr int kSigRecipientsDialogId = IDD_SIG_RECIPIENTS;
inline constexpr int kSigRecipientsListId = IDC_SIG_RECIPIENTS_LIST;
inline constexpr int kSigRecipientsExplanationId = IDC_SIG_RECIPIENTS_EXPLANATION;

class CSigRecipientsDlg : public CDialog {
public:
    // aux: the transcript's auxiliary data, not owned; its flags are
    // changed on Confirm.
    CSigRecipientsDlg(CTXAuxData* aux, QWidget* parent);

    // The rows: fills the list, disables Confirm, centres on the parent.
    void OnInitDialog();
    void OnSelectionChanged();
    void OnDoubleClick();
    void OnConfirm();

    QListWidget* List() const { return m_list; }
    QPushButton* ConfirmButton() const { return m_confirm; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    CTXAuxData* m_aux;
    QListWidget* m_list = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_initialised = false;
};
