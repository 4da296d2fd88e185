#include "testsupport/dosselhost/userscript.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QLabel>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTest>
#include <QTreeWidget>

namespace dosselhost {

UserScript::UserScript(int limitSeconds) : m_limitSeconds(limitSeconds)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

UserScript& UserScript::Then(std::string name, Step step)
{
    m_steps.push_back({std::move(name), std::move(step)});
    return *this;
}

void UserScript::Start()
{
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
}

void UserScript::Tick()
{
    if (Done()) {
        m_timer.stop();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - m_started > m_limitSeconds * 1000LL) {
        m_timer.stop();
        m_failure = "no end to step \"" + m_steps[m_next].name + "\" within " + std::to_string(m_limitSeconds) + " s";
        if (QWidget* shown = QApplication::activeModalWidget())
            m_failure += "; the window shown: \"" + shown->windowTitle().toStdString() + "\" (" +
                         shown->metaObject()->className() + ")\n" + ButtonsText(*shown);
        // Every modal window goes, innermost first, so the host's DoModal returns.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    // A step is never asked again while it runs.
    m_timer.stop();
    const size_t index = m_next;
    if (m_steps[index].step(*modal) && m_next == index)
        ++m_next;
    if (!Done())
        m_timer.start();
}

QAbstractButton* FindButton(QWidget& window, const QString& text)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        QString shown = button->text();
        shown.remove(QLatin1Char('&'));
        if (shown == text && button->isVisibleTo(&window) && button->isEnabled())
            return button;
    }
    return nullptr;
}

QTreeWidget* FindTree(QWidget& window)
{
    for (QTreeWidget* tree : window.findChildren<QTreeWidget*>())
        if (tree->isVisibleTo(&window))
            return tree;
    return nullptr;
}

QTreeWidgetItem* FindItem(QTreeWidget& tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

namespace {
void AddText(QTreeWidgetItem* item, int depth, std::string& out)
{
    out += std::string(static_cast<size_t>(2 * depth), ' ') + item->text(0).toStdString() + "\n";
    for (int i = 0; i < item->childCount(); ++i)
        AddText(item->child(i), depth + 1, out);
}
}  // namespace

std::string TreeText(QTreeWidget& tree)
{
    std::string out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        AddText(tree.topLevelItem(i), 0, out);
    return out;
}

std::string ButtonsText(QWidget& window)
{
    std::string out;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        out += "\"" + button->text().toStdString() + "\"" + (button->isVisibleTo(&window) ? " visible" : " hidden") +
               (button->isEnabled() ? " enabled\n" : " disabled\n");
    return out;
}

void Click(QAbstractButton& button)
{
    // Posted: a click that opens a modal window of its own runs that window's
    // loop after the step has returned, where the script's ticks reach it.
    QTimer::singleShot(0, &button, [target = &button] { QTest::mouseClick(target, Qt::LeftButton); });
}

bool Shows(QWidget& window, const QString& part)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && label->text().contains(part))
            return true;
    return false;
}

std::string LabelsText(QWidget& window)
{
    std::string out;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            out += "label: " + label->text().toStdString() + "\n";
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (edit->isVisibleTo(&window))
            out += "field: " + edit->text().toStdString() + "\n";
    return out;
}

bool ChooseAndGoNext(QWidget& window, QTreeWidget& tree, QTreeWidgetItem& item)
{
    tree.setCurrentItem(&item);
    QAbstractButton* next = FindButton(window, QStringLiteral("Next >"));
    if (next == nullptr)
        return false;
    Click(*next);
    return true;
}

}  // namespace dosselhost
