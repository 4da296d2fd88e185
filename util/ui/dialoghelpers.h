// Small dialog helpers over Qt widgets: turning a filled-in
// dialog read-only, putting text on the clipboard, centring a window, and a holder that shows or
// hides the window it holds.
//
// Control identifiers: Qt widgets have none, so a control's identifier is its
// integer property kControlIdProperty (SetControlId); buttons of a
// QDialogButtonBox without one count as Cancel (2) when their role is the
// reject role and as Help (9) when it is the help role.
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

inline constexpr char kControlIdProperty[] = "controlId";
inline constexpr int kIdCancelControl = 2;
inline constexpr int kIdHelpControl = 9;

void SetControlId(QWidget* control, int id);
// The control's identifier; 0 when it has none.
int ControlId(const QWidget* control);

// Makes a filled-in dialog read-only: every control except those whose
// identifier is in exceptIds (may be null), Cancel (2) and Help (9) is
// disabled, except that labels stay enabled and lose every "&" of their text,
// and an editable combo box has its edit part disabled as well. Containers
// (plain widgets and frames, group boxes, button boxes, tab and stacked
// widgets, scroll areas, splitters) are not controls: their controls are
// walked in child order. " (Read-Only)" is appended to the dialog's title.
void MarkControlsReadOnly(QWidget* dialog, const std::vector<int>* exceptIds);

// Puts the text (Windows-1252) on the clipboard as plain text; an empty text
// puts an empty plain-text item. False, with an error line in the log
// (located as ".\Clipboard"), when there is no clipboard or the text did not
// arrive. window: the owner; unused by Qt.
bool CopyTextToClipboard(QWidget* window, const std::string& text);

// Centres a window on the screen it is on (the primary screen before it has
// one); nothing happens without a screen.
void CenterWindowOnScreen(QWidget* window);

// An object that holds another window (the owner object of ShowHeldWindow).
class CWindowHolder {
public:
    explicit CWindowHolder(QWidget* window = nullptr) : m_window(window) {}
    virtual ~CWindowHolder() = default;

    void SetHeldWindow(QWidget* window) { m_window = window; }
    QWidget* HeldWindow() const { return m_window; }

    // showCommand: the platform's SW_* number. Asking to show (5) a visible
    // window does nothing and gives 1; anything else is done (0 hides, 1 and
    // 9 show normal, 2, 6, 7 and 11 minimise, 3 maximises, the rest show) and
    // the result is 1 when the window was visible before, else 0 (also when
    // no window is held).
    int ShowHeldWindow(int showCommand);

private:
    QPointer<QWidget> m_window;
};
