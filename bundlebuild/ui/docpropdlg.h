// CDocPropDlg: the document properties dialog of a bundle document: title,
// type, author and recipient (editable lists of remembered values), Bates
// start and end, a date that may be switched off, and the OCR choice
// (offered only where the request allows it, for image documents). A
// read-only request shows the fields without letting them change.
//
// RunDocPropertiesDialog is what the program installs as the document UI
// controller's dialog: it runs the dialog through the modal hook and fills
// the result after OK.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/docctlr.h"
#include "platform/ui/cmdids.h"
#include "platform/ui/modal.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

inline constexpr int kDocPropDialogId = IDD_DOC_PROPERTIES;

class CDocPropDlg : public CDialog {
public:
    CDocPropDlg(const cui::CDocPropDlgRequest& request, QWidget* parent = nullptr);

    // The fields as they stand.
    cui::CDocPropDlgResult GetResult() const;

    QLineEdit* TitleEdit() const { return m_title; }
    QComboBox* TypeBox() const { return m_type; }
    QComboBox* AuthorBox() const { return m_author; }
    QComboBox* RecipientBox() const { return m_recipient; }
    QLineEdit* BatesStartEdit() const { return m_batesStart; }
    QLineEdit* BatesEndEdit() const { return m_batesEnd; }
    QCheckBox* DateCheck() const { return m_dateOn; }
    QDateEdit* DateEdit() const { return m_date; }
    QCheckBox* OcrCheck() const { return m_ocr; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLineEdit* m_title = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_author = nullptr;
    QComboBox* m_recipient = nullptr;
    QLineEdit* m_batesStart = nullptr;
    QLineEdit* m_batesEnd = nullptr;
    QCheckBox* m_dateOn = nullptr;
    QDateEdit* m_date = nullptr;
    QCheckBox* m_ocr = nullptr;
    QPushButton* m_ok = nullptr;
};

// True after OK, with result filled.
bool RunDocPropertiesDialog(const cui::CDocPropDlgRequest& request, cui::CDocPropDlgResult& result);
