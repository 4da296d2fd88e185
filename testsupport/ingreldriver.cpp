#include "testsupport/ingreldriver.h"

#include "base/sdexception.h"
#include "testsupport/qtevents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qvtest {

QWidget* IngrelWizardWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("< &Back"))
                    return top;
    return nullptr;
}

QAbstractButton* IngrelWizardButton(QWidget* window, const char* text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == QString::fromLatin1(text) && button->isVisible())
            return button;
    return nullptr;
}

void CIngrelWizardDriver::Answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        dialogs.push_back("file dialog | " + files->windowTitle().toStdString());
        // The folder first: the dialog may start in one remembered from a
        // run whose folder is gone; then the name as typed into the name
        // box, which the selection reads first.
        const size_t slash = m_browse.rfind('/');
        files->setDirectory(QString::fromStdString(m_browse.substr(0, slash)));
        files->selectFile(QString::fromStdString(m_browse.substr(slash + 1)));
        // Several names go into the name box quoted, as a user types them.
        std::string typed = m_browse;
        if (browseFiles.size() > 1) {
            typed.clear();
            for (const std::string& file : browseFiles)
                typed += (typed.empty() ? "\"" : " \"") + file.substr(file.rfind('/') + 1) + "\"";
        }
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QString::fromStdString(typed));
        static_cast<QDialog*>(files)->done(QDialog::Accepted);
        return;
    }
    std::string seen = modal->windowTitle().toStdString();
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            seen += " | " + label->text().toStdString();
    dialogs.push_back(seen);
    if (answerFirst && answerFirst(modal))
        return;
    for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
        if (edit->echoMode() != QLineEdit::Normal)
            edit->setText(QString::fromStdString(password));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0)) {
            button->click();
            return;
        }
    }
    for (QPushButton* button : modal->findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled()) {
            button->click();
            return;
        }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->accept();
}

bool CIngrelWizardDriver::Drive(const std::string& source, const std::function<bool()>& done,
                                const char* browseOption)
{
    SDReportHook before;
    if (captureReports)
        before = SetSDReportHook([this](const std::string& text, unsigned) {
            dialogs.push_back("report | " + text);
            return 1;
        });
    QTimer answer;
    answer.setInterval(25);
    QObject::connect(&answer, &QTimer::timeout, [this] { Answer(); });
    answer.start();
    bool typed = false;
    if (QWidget* first = IngrelWizardWindow()) {
        QLineEdit* pathBox = nullptr;
        for (QLineEdit* edit : first->findChildren<QLineEdit*>())
            if (edit->isVisible())
                pathBox = edit;
        if (pathBox != nullptr && browseOption == nullptr && browseFiles.empty()) {
            pathBox->selectAll();
            QTest::keyClicks(pathBox, QString::fromStdString(source));
            typed = true;
        } else if (pathBox != nullptr) {
            // Browse: the update's options follow the file chosen there (a
            // typed path leaves them all off); then the option the user ticks.
            m_browse = browseFiles.empty() ? source : browseFiles.front();
            for (QAbstractButton* button : first->findChildren<QAbstractButton*>())
                if (button->isVisible() &&
                    QString(button->text()).remove(QLatin1Char('&')).contains(QStringLiteral("Browse"))) {
                    button->click();
                    break;
                }
            Settle(3);
            for (QCheckBox* box : first->findChildren<QCheckBox*>())
                if (browseOption != nullptr && box->isVisible() && box->isEnabled() &&
                    box->text() == QString::fromLatin1(browseOption) &&
                    !box->isChecked())
                    box->click();
            typed = true;
        }
    }
    for (int step = 0; typed && step < 12 && !done(); ++step) {
        QWidget* window = IngrelWizardWindow();
        if (window == nullptr)
            break;
        QAbstractButton* next = IngrelWizardButton(window, "&Next >");
        if (next == nullptr)
            next = IngrelWizardButton(window, "&Finish");
        if (next == nullptr || !next->isEnabled())
            break;
        next->click();
        Settle(3);
    }
    if (QWidget* window = IngrelWizardWindow()) {
        QAbstractButton* close = IngrelWizardButton(window, "&Close");
        if (close == nullptr)
            close = IngrelWizardButton(window, "Cancel");
        if (close != nullptr) {
            close->click();
            Settle(3);
        }
    }
    answer.stop();
    if (captureReports)
        SetSDReportHook(before);
    return typed;
}

}  // namespace qvtest
