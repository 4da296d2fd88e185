// The host's user: a script of steps played against whatever modal window
// the library shows (QApplication::activeModalWidget), as a person would
// play it: find the case tree, pick an item, click a button by its text,
// fill the logon dialog, answer a message box. Qt alone; the library's
// own classes are never reached into.
//
// A step is asked again every tick (50 ms) until it says it is done; the
// script as a whole is bounded: past its limit it records the failure and
// closes every modal window, so DoModal returns and the test fails with the
// step that was waiting.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dosselhost {

class UserScript : public QObject {
public:
    // True when the step is done; false to be asked again on the next tick.
    using Step = std::function<bool(QWidget& modal)>;

    explicit UserScript(int limitSeconds = 60);
    // Adds a step, named for the failure message.
    UserScript& Then(std::string name, Step step);
    // The time between ticks (50 ms unless set; a benchmark takes 1).
    void SetInterval(int ms) { m_timer.setInterval(ms); }
    // Starts the ticks; the script runs while the caller's DoModal runs.
    void Start();
    bool Done() const { return m_next >= m_steps.size(); }
    // The step waited for when the limit passed; empty when none.
    const std::string& Failure() const { return m_failure; }
    // The texts of the message boxes answered, in order.
    std::vector<std::string> boxes;

private:
    void Tick();
    struct Named {
        std::string name;
        Step step;
    };
    std::vector<Named> m_steps;
    size_t m_next = 0;
    int m_limitSeconds;
    qint64 m_started = 0;
    std::string m_failure;
    QTimer m_timer;
};

// The visible, enabled button of the window whose text (without its
// mnemonic "&") is text; null when there is none.
QAbstractButton* FindButton(QWidget& window, const QString& text);
// The window's first visible tree.
QTreeWidget* FindTree(QWidget& window);
// The tree's item of that text, at any level; null when there is none.
QTreeWidgetItem* FindItem(QTreeWidget& tree, const QString& text);
// Every item's text, indented by its depth, for a failure message.
std::string TreeText(QTreeWidget& tree);
// The window's buttons: text, visible and enabled flags, a line each.
std::string ButtonsText(QWidget& window);
// Clicks the button as a user does (press and release on it), from the
// event loop just after the step returns.
void Click(QAbstractButton& button);
// Whether a visible label of the window holds part (a page's subtitle).
bool Shows(QWidget& window, const QString& part);
// The visible labels' and fields' texts, a line each, for a failure message.
std::string LabelsText(QWidget& window);
// Makes item the tree's current one and clicks the window's "Next >"; false
// while the button is not there to press.
bool ChooseAndGoNext(QWidget& window, QTreeWidget& tree, QTreeWidgetItem& item);

}  // namespace dosselhost
