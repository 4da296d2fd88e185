// The transcript password prompt: a modal "Enter Password" dialog that
// tests what the user types against the transcript's check block and hands
// back the upper-cased password. A wrong password shows "This password is
// incorrect." (captioned with the application's title) and keeps the
// dialog open with the text selected.
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

// The longest password the prompt takes.
inline constexpr int kTranscriptPasswordMaxLength = 16;

class CTranscriptPasswordDlg : public QDialog {
    Q_OBJECT

public:
    // path: the transcript the password is tested against. saveFlag (may
    // be null): when given, the "save" check box is shown and starts
    // checked when *saveFlag is set.
    CTranscriptPasswordDlg(const std::string& path, const bool* saveFlag, QWidget* parent = nullptr);

    // After OK: the upper-cased password and the check box's state.
    const std::string& GetPassword() const { return m_password; }
    bool GetSaveChecked() const;

    QLineEdit* PasswordEdit() const { return m_edit; }
    QCheckBox* SaveCheckBox() const { return m_save; }

public slots:
    // Tests the password; accepts the dialog when it is right, otherwise
    // tells the user and stays open.
    void OnOK();

private:
    std::string m_path;
    std::string m_password;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_save = nullptr;
};

// Shows the prompt. text holds the transcript's path on entry and the
// upper-cased password after OK; saveFlag (optional) shows the "save" check
// box and receives its state. reserved is not used. True only when the
// dialog closed with OK (the password was right).
bool PromptTranscriptPassword(QWidget* parent, std::string& text, bool* saveFlag = nullptr, int reserved = 0);
