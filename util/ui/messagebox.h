// Message boxes for the Qt-free libraries: the base kit's report hook
// (base/sdexception.h, SetSDReportHook / SDShowReport) shown as a
// QMessageBox. A Qt program calls InstallQtReportHook once after creating its
// QApplication; from then on every SDShowReport (exception reports, XErr
// messages, ...) is a real, application-modal box.
//
// Styles are the platform's MB_* values: the button set (low 4 bits), the
// icon (0xF0) and the default button (0xF00); answers are its ID* numbers.
//
// Threads: the box is shown on the application's thread. A report from
// another thread waits there (blocking queued call) until the user answers.
// Without a QApplication a report is logged (level 3) and written to
// standard error, and the answer is 1 (OK), as without a hook.
// Nothing throws except std::bad_alloc.
#pragma once

#include "base/sdexception.h"

#include <QMessageBox>

#include <memory>
#include <string>
#include <vector>

// Style parts (MB_*).
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbCancelTryContinue = 0x6;
inline constexpr unsigned kMbIconHand = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconAsterisk = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;
inline constexpr unsigned kMbDefButton4 = 0x300;

// Answers (ID*).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdTryAgain = 10;
inline constexpr int kIdContinue = 11;

// One button of a report box: the Qt button that stands for it, its answer
// and, when the platform's wording differs from Qt's, its text.
struct ReportButton {
    QMessageBox::StandardButton button;
    int answer;
    const char* text;  // null: Qt's own text
};

// The form a style gives: the buttons in order, the icon, the default.
struct ReportBoxForm {
    std::vector<ReportButton> buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// An unknown button set gives OK alone; a default beyond the buttons gives
// the first.
ReportBoxForm ReportBoxFormForStyle(unsigned style);

// The box for a report, not yet shown: the text (Windows-1252) and the
// application's display name as title.
std::unique_ptr<QMessageBox> CreateReportBox(const std::string& text, unsigned style, QWidget* parent = nullptr);

// The answer of a finished box made by CreateReportBox: the clicked button's,
// or, when it was closed otherwise, Cancel when it has one, else its first
// button's answer.
int ReportBoxAnswer(const QMessageBox& box, unsigned style);

// Shows a report and waits for the answer (see Threads above).
int ShowReportBox(const std::string& text, unsigned style);

// Installs ShowReportBox as the report hook; returns the hook before.
SDReportHook InstallQtReportHook();
