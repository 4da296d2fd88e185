// The library's message boxes from a host that installs no report hook:
// the library shows its own, so the user reads "Title is a required field"
// and the OCR-removal question gets the user's answer. A hook the host
// installs still takes them.
#include "base/sdexception.h"
#include "contentwizard/ui/propertydialogs.h"
#include "util/oledate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers each message box that comes up with the button whose text is
// next in answers, keeping the boxes' texts; gives up after ten seconds.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::vector<QString> answers) : m_answers(std::move(answers))
    {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }
    std::vector<std::string> texts;
    bool timedOut = false;

private:
    void Poll()
    {
        if (std::chrono::steady_clock::now() > m_deadline) {
            timedOut = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || m_answers.empty())
            return;
        texts.push_back(box->text().toStdString());
        const QString wanted = m_answers.front();
        m_answers.erase(m_answers.begin());
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == wanted) {
                button->click();
                return;
            }
        box->close();
    }

    std::vector<QString> m_answers;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_deadline;
};

std::unique_ptr<CDocPropDlg> MakeDialog(const std::string& title, int ocr, const std::vector<std::string>& lists)
{
    auto dialog = std::make_unique<CDocPropDlg>(42, 0, title, "Letter", "A. Writer", "B. Reader", "", "",
                                                COleDateTime(2021, 6, 30, 0, 0, 0), ocr, true, lists, lists,
                                                lists, false, true, nullptr, nullptr, nullptr, false);
    dialog->EnsureOpened();
    return dialog;
}

}  // namespace

TEST(WizardLibraryBoxes, ShownByTheLibraryWithoutAHook)
{
    ASSERT_FALSE(HasSDReportHook());
    const std::vector<std::string> lists;
    {
        auto dialog = MakeDialog("", 0, lists);
        BoxAnswerer answerer({"OK"});
        dialog->accept();
        EXPECT_FALSE(answerer.timedOut) << "no box came up";
        ASSERT_EQ(answerer.texts.size(), 1u);
        EXPECT_EQ(answerer.texts[0], "Title is a required field");
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    {
        auto dialog = MakeDialog("Letter", 1, lists);
        BoxAnswerer answerer({"Yes"});
        ASSERT_TRUE(dialog->OcrCheck()->isChecked());
        dialog->OcrCheck()->click();
        EXPECT_FALSE(answerer.timedOut) << "no box came up";
        ASSERT_EQ(answerer.texts.size(), 1u);
        EXPECT_EQ(answerer.texts[0].rfind("Removing OCR", 0), 0u);
        // Yes removes the OCR.
        EXPECT_FALSE(dialog->OcrCheck()->isChecked());
        EXPECT_EQ(dialog->m_bOCRGiven, 0);
    }
}

TEST(WizardLibraryBoxes, AHostHookStillWins)
{
    std::vector<std::string> reported;
    const SDReportHook old = SetSDReportHook([&](const std::string& text, unsigned) {
        reported.push_back(text);
        return 1;
    });
    const std::vector<std::string> lists;
    auto dialog = MakeDialog("", 0, lists);
    dialog->accept();
    SetSDReportHook(old);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Title is a required field");
}
