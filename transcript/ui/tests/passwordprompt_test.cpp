// The password prompt: the typed password is upper-cased and tested against
// the transcript's check block; a wrong one is told in a box captioned with
// the application's title and keeps the dialog open.
#include "transcript/ui/passwordprompt.h"

#include "ptxfixture.h"
#include "testsupport/tool.h"
#include "transcript/shellservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <vector>

namespace {

// Runs the steps one after another on the event loop, each once the
// previous has run and the wanted kind of modal window is up. A script
// that has not finished after ten seconds rejects whatever modal window is
// open, so that a failing test ends instead of waiting forever.
class Script : public QObject {
public:
    using Step = std::function<bool(QWidget* modal)>;  // false: not yet
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_next >= m_steps.size()) {
                m_timer.stop();
                return;
            }
            if (++m_ticks > 2000) {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    modal->reject();
                return;
            }
            if (m_steps[m_next](QApplication::activeModalWidget()))
                ++m_next;
        });
        m_timer.start();
    }
    bool Done() const { return m_next == m_steps.size(); }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
    QTimer m_timer;
};

CTranscriptPasswordDlg* Dialog(QWidget* modal)
{
    return qobject_cast<CTranscriptPasswordDlg*>(modal);
}

Script::Step Type(const char* text, QDialogButtonBox::StandardButton button)
{
    return [text, button](QWidget* modal) {
        auto* dlg = Dialog(modal);
        if (!dlg)
            return false;
        dlg->PasswordEdit()->setText(QString::fromLatin1(text));
        // Queued: OK may open a nested modal box, and the script's timer
        // does not fire again while this step is still running.
        QMetaObject::invokeMethod(dlg->findChild<QDialogButtonBox*>()->button(button), "click", Qt::QueuedConnection);
        return true;
    };
}

class PasswordPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ptxfixture::Spec spec;
        spec.pages.push_back(ptxfixture::QaPage(1, 3, true));
        spec.password = "SECRET";
        path = dir.Path() + "/locked.ptx";
        ASSERT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
    }
    qvtest::TempDir dir;
    std::string path;
};

TEST_F(PasswordPromptTest, FormAndLimits)
{
    bool save = true;
    CTranscriptPasswordDlg dlg(path, &save);
    EXPECT_EQ(dlg.windowTitle(), "Enter Password");
    EXPECT_EQ(dlg.findChild<QLabel*>()->text(), "&Password:");
    EXPECT_EQ(dlg.PasswordEdit()->maxLength(), kTranscriptPasswordMaxLength);
    EXPECT_EQ(dlg.SaveCheckBox()->text(), "&Save this password for next time");
    EXPECT_TRUE(dlg.SaveCheckBox()->isChecked());
    EXPECT_FALSE(dlg.SaveCheckBox()->isHidden());
    CTranscriptPasswordDlg without(path, nullptr);
    EXPECT_TRUE(without.SaveCheckBox()->isHidden());
}

// Typed in lower case, the password is upper-cased before the test and
// handed back upper-cased; the check box state goes to the save flag.
TEST_F(PasswordPromptTest, AcceptsLowerCaseAndStoresSaveFlag)
{
    Script script({[](QWidget* modal) {
                       auto* dlg = Dialog(modal);
                       if (!dlg)
                           return false;
                       dlg->SaveCheckBox()->setChecked(true);
                       return true;
                   },
                   Type("secret", QDialogButtonBox::Ok)});
    bool save = false;
    const std::optional<CTranscriptKey> key = PromptTranscriptPassword(nullptr, path, &save);
    EXPECT_TRUE(key.has_value());
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(key.value_or(CTranscriptKey()).Upper(), "SECRET");
    EXPECT_TRUE(save);
}

TEST_F(PasswordPromptTest, WrongPasswordTellsAndStaysOpen)
{
    SetPublisherAppName("Transcript Viewer");
    QString boxText, boxTitle, selected;
    Script script({Type("wrong", QDialogButtonBox::Ok),
                   [&](QWidget* modal) {
                       auto* box = qobject_cast<QMessageBox*>(modal);
                       if (!box)
                           return false;
                       boxText = box->text();
                       boxTitle = box->windowTitle();
                       QMetaObject::invokeMethod(box->button(QMessageBox::Ok), "click", Qt::QueuedConnection);
                       return true;
                   },
                   [&](QWidget* modal) {
                       // Back in the dialog once the box has gone and the
                       // text has been selected for retyping.
                       auto* dlg = Dialog(modal);
                       if (!dlg || !dlg->PasswordEdit()->hasSelectedText())
                           return false;
                       selected = dlg->PasswordEdit()->selectedText();
                       return true;
                   },
                   Type("Secret", QDialogButtonBox::Ok)});
    const std::optional<CTranscriptKey> key = PromptTranscriptPassword(nullptr, path, nullptr);
    EXPECT_TRUE(key.has_value());
    SetPublisherAppName("");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(boxText, "This password is incorrect.");
    EXPECT_EQ(boxTitle, "Transcript Viewer");
    EXPECT_EQ(selected, "wrong");
    EXPECT_EQ(key.value_or(CTranscriptKey()).Upper(), "SECRET");
}

// The edit takes sixteen characters, the length a check block holds: a
// longer typing opens a transcript whose password is its first sixteen.
TEST_F(PasswordPromptTest, TypingIsCutAtSixteenCharacters)
{
    ptxfixture::Spec spec;
    spec.pages.push_back(ptxfixture::QaPage(1, 3, true));
    spec.password = "ABCDEFGHIJKLMNOP";
    const std::string sixteen = dir.Path() + "/sixteen.ptx";
    ASSERT_TRUE(ptxfixture::WriteFile(sixteen, ptxfixture::Build(spec, dir.Path())));
    Script script({Type("abcdefghijklmnopqrs", QDialogButtonBox::Ok)});
    const std::optional<CTranscriptKey> key = PromptTranscriptPassword(nullptr, sixteen, nullptr);
    EXPECT_TRUE(script.Done());
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Upper(), "ABCDEFGHIJKLMNOP");
}

TEST_F(PasswordPromptTest, CancelLeavesTextAndFlag)
{
    Script script({Type("SECRET", QDialogButtonBox::Cancel)});
    bool save = true;
    EXPECT_FALSE(PromptTranscriptPassword(nullptr, path, &save).has_value());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(save);
}

}  // namespace
