// The transcript password prompt: a modal "Enter Password" dialog that
// tests what the user types against the transcript's check block and hands
// back the password as a key (transcript/txkey.h), made once here. A wrong password shows "This password is
// incorrect." (captioned with the application's title) and keeps the
// dialog open with the text selected.
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include "transcript/txkey.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;

class CTranscriptPasswordDlg : public QDialog {
    Q_OBJECT

public:
    // path: the transcript the password is tested against. saveFlag (may
    // be null): when given, the "save" check box is shown and starts
    // checked when *saveFlag is set.
    CTranscriptPasswordDlg(const std::string& path, const bool* saveFlag, QWidget* parent = nullptr);

    // After OK: the tested key (empty before) and the check box's state.
    const CTranscriptKey& GetKey() const { return m_key; }
    // The key's text, upper-cased.
    const std::string& GetPassword() const { return m_key.Upper(); }
    bool GetSaveChecked() const;

    QLineEdit* PasswordEdit() const { return m_edit; }
    QCheckBox* SaveCheckBox() const { return m_save; }

public slots:
    // Tests the password; accepts the dialog when it is right, otherwise
    // tells the user and stays open.
    void OnOK();

private:
    std::string m_path;
    CTranscriptKey m_key;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_save = nullptr;
};

// Shows the prompt for the transcript at path; saveFlag (optional) shows
// the "save" check box and receives its state. The key only when the dialog
// closed with OK (the password was right); none on Cancel.
std::optional<CTranscriptKey> PromptTranscriptPassword(QWidget* parent, const std::string& path,
                                                       bool* saveFlag = nullptr);
