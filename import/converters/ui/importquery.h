// The modal "Transcript Import Query" that asks what to do about an
// irregular page while a plain text is converted: Ignore (answer 1),
// Discard Page (2) or Override (4, when the event offers it), or Cancel
// Import. Escape and the close box answer as the second button does.
//
// Threads: the user-interface thread.
#pragma once

#include "util/ui/xdlg.h"

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

class CImportQuery : public XDlg {
    Q_OBJECT

public:
    enum : int {
        kIdPosition = 3309,
        kIdMessage = 3310,
        kIdExamine = 3302,
    };
    enum : int {
        kResultIgnore = 1,
        kResultSecond = 2,
        kResultCancelImport = 3,
    };

    // answer: stored on Ignore and on the second button; Cancel Import
    // leaves it as it was.
    CImportQuery(int32_t lastPage, const std::string& message, int32_t flags, int32_t* answer,
                 QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    QLabel* PositionLabel() const { return m_position; }
    QLabel* MessageLabel() const { return m_message; }
    QPushButton* IgnoreButton() const { return m_ignore; }
    QPushButton* SecondButton() const { return m_second; }
    QPushButton* CancelImportButton() const { return m_cancelImport; }

private:
    void Second();

    int32_t m_lastPage;
    std::string m_text;
    int32_t m_flags;
    int32_t* m_answer;
    QLabel* m_position = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_second = nullptr;
    QPushButton* m_cancelImport = nullptr;
};

// Shows the query modally over parent: false when the user chose Cancel
// Import (answer unchanged), else true with the answer stored.
bool AskImportQuery(QWidget* parent, int32_t lastPage, const std::string& message, int32_t flags,
                    int32_t& answer);
