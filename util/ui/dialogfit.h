// Sizing and placing a dialog from what it shows: the real font's metrics
// of its title, labels, buttons, edits and list entries, within the
// screen's available area, over its owner. adapters/ui's RunModal fits
// every modal dialog and message box here before it shows and again once it
// is shown (a message box sizes itself as it shows), so no dialog decides
// its own size against the screen.
//
// The rules, in order: the dialog's own layout (its size hint, or the size
// it was given when that is larger); wide enough for its title in the
// desktop's title bar (CaptionWidth); list and tree entries and edit texts
// shown whole where the area allows (the views and edits are widened); at
// most the available area, frame included; where the dialog placed itself
// (it was moved before), else centred over the owner's window (the area's
// centre without one); kept inside the area. An edit whose
// text is still wider than it shows the text's start, as a Windows edit
// does. Once shown, a word of a wrapped label wider than the label's lines
// (a long file name) is given places to break (zero-width spaces), so it
// shows whole.
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QDialog;
class QWidget;

// The width the title bar needs to show the window's title whole: the title
// in the title bar's font, and room for the icon and three buttons.
int CaptionWidth(const QWidget& window);

// The available area (the screen less the desktop's panels) of the owner's
// screen, else of the primary screen; empty without a screen.
QRect AvailableAreaFor(const QWidget* owner);
// Tests: AvailableAreaFor answers area while it is not empty. Answers the
// one before.
QRect SetAvailableAreaForTest(const QRect& area);

// The decoration the desktop adds around a top-level window: measured once
// the window is shown with one, else an estimate from the style.
QMargins FrameMarginsOf(const QWidget& window);

// Sizes and places the dialog as above. owner: the window to centre on (the
// dialog's parent window, else the application's active window, when null).
void FitDialog(QWidget& dialog, const QRect& available, const QWidget* owner = nullptr);
// FitDialog within AvailableAreaFor the owner.
void FitDialogToScreen(QWidget& dialog, const QWidget* owner = nullptr);

// While it lives, fits the dialog again each time it shows (a message box
// sizes itself as it shows).
class CFitDialogOnShow : public QObject {
public:
    explicit CFitDialogOnShow(QWidget& dialog);
    ~CFitDialogOnShow() override;
    CFitDialogOnShow(const CFitDialogOnShow&) = delete;
    CFitDialogOnShow& operator=(const CFitDialogOnShow&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_dialog;
};

// Fits the dialog, runs it (exec) and answers its result: for dialogs run
// below adapters/ui's RunModal, which does the same.
int ExecFittedDialog(QDialog& dialog);

// The texts that do not show whole in the dialog as it is laid out now: a
// title wider than the title bar, a label, button, check box or edit whose
// text is wider than the widget, a list or tree entry cut by its column.
// Each as "<kind>: <text>". For tests and the log.
std::vector<std::string> FindCutTexts(const QWidget& dialog);
