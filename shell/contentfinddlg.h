// CContentFindDlg: the "Find" dialog that the transcript and document
// windows open for one search text. Each use builds a fresh dialog (the
// text starts empty), runs DoModal and reads the text only when the answer
// is kIdContentFind. The dialog opens on its parent's top-left corner.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"

#include <string>

class QLineEdit;
class QPushButton;

inline constexpr int kContentFindDialogId = 10002;
inline constexpr int kContentFindButtonId = 1023;
inline constexpr int kContentFindEditId = 1024;
// DoModal's answers: "Find", and Cancel (also Escape and closing).
inline constexpr int kIdContentFind = kContentFindButtonId;
inline constexpr int kIdContentFindCancel = 2;

class CContentFindDlg : public CDialog {
public:
    explicit CContentFindDlg(QWidget* parent);

    // The search text (Windows-1252) taken when "Find" was pressed; any
    // length.
    std::string GetSearchText() const { return m_searchText; }

    // Puts the dialog on the parent's top-left corner, keeping its size; on
    // a main window, the corner of its work area below the menu bar and
    // tool bars.
    void OnInitDialog();
    // Takes the edit's text and ends with kIdContentFind.
    void OnFind();
    // Ends with kIdContentFindCancel.
    void reject() override;

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* FindButton() const { return m_find; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string m_searchText;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_find = nullptr;
    bool m_placed = false;
};
