/*
 * Works the options sheet as a user would and checks which changes are stored, which values are
 * refused and which help topic opens. A callback sets controls and presses buttons by id while the
 * sheet is modal, and the pages are applied only after it has closed. Stored records and change
 * events can therefore be checked only after the run, whereas refusals show inside the callback.
 * The base fixture supplies the listener, the collected message boxes and the access to stored
 * records.
 */
#include "shell/displayoptions.h"

#include "optionstest.h"
#include "adapters/help/help.h"
#include "shellbase/helpers.h"
#include "shell/optionpages.h"
#include "util/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using optionstest::OptionsTest;

class DisplayOptionsTest : public OptionsTest {
protected:
    // Runs the sheet as Tools > Options does: the pages are applied only
    // after OK or Finish.
    int RunAsTheCommandDoes(const std::function<void(CDisplayOptionsWizard&)>& user)
    {
        // Each run gets a new sheet, so nothing but stored values can carry over from one run to
        // the next.
        CDisplayOptionsWizard sheet;
        int answer = 0;
        {
            // The inner block ends the hook's life before ApplyPages runs. The result is read
            // right after the callback, which must have closed the sheet by then.
            CScopedModalHook hook([&](QDialog& shown) {
                EXPECT_EQ(&shown, &sheet);
                user(sheet);
                return shown.result();
            });
            answer = sheet.DoModal();
        }
        // Any other answer, such as Cancel, drops the sheet with its edits unapplied.
        if (answer == CDisplayOptionsWizard::kIdOk || answer == CDisplayOptionsWizard::kIdFinish)
            sheet.ApplyPages();
        return answer;
    }
    // Returns void because ASSERT_NE needs it. A missing button ends only this helper, and the
    // calling callback carries on.
    static void Press(CDisplayOptionsWizard& sheet, int id)
    {
        auto* button = dynamic_cast<QPushButton*>(FindChildById(&sheet, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
};

TEST_F(DisplayOptionsTest, ThreePagesInOrderWithoutApply)
{
    CDisplayOptionsWizard sheet;
    EXPECT_EQ(sheet.windowTitle(), "Options");
    ASSERT_EQ(sheet.Tabs()->count(), 3);
    EXPECT_EQ(sheet.Tabs()->widget(0), sheet.GetTranscriptPage());
    EXPECT_EQ(sheet.Tabs()->widget(1), sheet.GetWordIndexPage());
    EXPECT_EQ(sheet.Tabs()->widget(2), sheet.GetPdfPage());
    EXPECT_EQ(sheet.Tabs()->tabText(0), "Transcript");
    EXPECT_EQ(sheet.Tabs()->tabText(1), "Word Index");
    EXPECT_EQ(sheet.Tabs()->tabText(2), "Save As");
    // The mnemonic mark is removed first, so that "&Apply" would be caught as well. The search is
    // recursive and includes buttons on the pages.
    for (QPushButton* button : sheet.findChildren<QPushButton*>())
        EXPECT_NE(button->text().remove('&'), "Apply");
}

// Cancel applies no page, whatever was changed; OK applies the changes.
TEST_F(DisplayOptionsTest, CancelAppliesNothingOkAppliesTheChanges)
{
    // Cancel goes first, so that anything it stored by mistake would still show up in the checks
    // after the OK run.
    for (const int button : {CDisplayOptionsWizard::kIdCancel, CDisplayOptionsWizard::kIdOk}) {
        SCOPED_TRACE(button);
        const int answer = RunAsTheCommandDoes([&](CDisplayOptionsWizard& sheet) {
            dynamic_cast<QCheckBox*>(FindChildById(sheet.GetTranscriptPage(), 25209))->click();
            ASSERT_TRUE(sheet.SetActivePage(1));
            dynamic_cast<QCheckBox*>(FindChildById(sheet.GetWordIndexPage(), 25214))->click();
            Press(sheet, button);
        });
        EXPECT_EQ(answer, button);
    }
    // Only the OK run stored anything: one event for each changed record.
    EXPECT_EQ(listener->kinds, (std::vector<int32_t>{kOptionsKindTranscriptDisplay, kOptionsKindWordIndexDisplay}));
    // One click flips each box, here from off to on and below from on to off. Had the Cancel run
    // stored its click, the second run's click would have flipped the value back and both checks
    // would fail.
    EXPECT_TRUE(Stored<CTranscriptDisplayOptions>().ShowTimeStamps);
    EXPECT_FALSE(Stored<CWordIndexDisplayOptions>().TranscriptWIDisplay);

    // Reopened, the sheet shows the stored values; OK without changes
    // stores nothing.
    listener->kinds.clear();
    RunAsTheCommandDoes([&](CDisplayOptionsWizard& sheet) {
        EXPECT_TRUE(dynamic_cast<QCheckBox*>(FindChildById(sheet.GetTranscriptPage(), 25209))->isChecked());
        // Every page is brought to the front before OK, so merely visiting a page must not count
        // as a change.
        sheet.SetActivePage(1);
        sheet.SetActivePage(2);
        Press(sheet, CDisplayOptionsWizard::kIdOk);
    });
    EXPECT_TRUE(listener->kinds.empty());
}

// A refused value keeps its page in front: neither leaving it nor OK
// gets past it.
TEST_F(DisplayOptionsTest, ARefusedValueKeepsItsPage)
{
    const int answer = RunAsTheCommandDoes([&](CDisplayOptionsWizard& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto* lines = dynamic_cast<QLineEdit*>(FindChildById(sheet.GetWordIndexPage(), 25150));
        // 25 lies outside 1 to 10. The attempt to change pages and the first OK each raise the
        // message, which makes the two boxes expected at the end; 4 is then accepted.
        lines->setText("25");
        EXPECT_FALSE(sheet.SetActivePage(2));
        EXPECT_EQ(sheet.ActivePage(), sheet.GetWordIndexPage());
        Press(sheet, CDisplayOptionsWizard::kIdOk);
        // A QDialog's result stays 0 until it is closed, so 0 here means that OK was refused.
        EXPECT_EQ(sheet.result(), 0) << "still open";
        lines->setText("4");
        Press(sheet, CDisplayOptionsWizard::kIdOk);
    });
    EXPECT_EQ(answer, CDisplayOptionsWizard::kIdOk);
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "Please enter an integer between 1 and 10.")));
    EXPECT_EQ(Stored<CWordIndexDisplayOptions>().NumLines, 4);
}

// A refused PDF page keeps the sheet open and comes to the front.
TEST_F(DisplayOptionsTest, ARefusedPdfPageComesToTheFront)
{
    RunAsTheCommandDoes([&](CDisplayOptionsWizard& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(2));
        dynamic_cast<QAbstractButton*>(FindChildById(sheet.GetPdfPage(), 1054))->click();
        dynamic_cast<QComboBox*>(FindChildById(sheet.GetPdfPage(), 1047))->setEditText("10");
        // Unlike the word index page, this page can be left with a bad value: 10 is below 36, yet
        // the switch succeeds. The refusal comes only with OK, which has to bring the page back to
        // the front.
        ASSERT_TRUE(sheet.SetActivePage(0));
        Press(sheet, CDisplayOptionsWizard::kIdOk);
        EXPECT_EQ(sheet.result(), 0);
        EXPECT_EQ(sheet.ActivePage(), sheet.GetPdfPage());
        // The refused OK left the sheet open, so the callback must close it before returning.
        Press(sheet, CDisplayOptionsWizard::kIdCancel);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter an Image resolution value between 36 and 1500."});
    EXPECT_TRUE(listener->kinds.empty());
}

// Help shows the topic of the page in front.
TEST_F(DisplayOptionsTest, HelpShowsTheCurrentPagesTopic)
{
    std::vector<std::string> pages;
    // The replacement opener notes the file name and reports success without opening anything. For
    // a path without a slash, npos + 1 wraps to 0 and the whole string is kept.
    platform::help::Opener before = platform::help::SetOpener([&](const std::string& path) {
        pages.push_back(path.substr(path.find_last_of('/') + 1));
        return true;
    });
    const std::string helpBefore = GetHelpFilePath();
    SetHelpFilePath(QV_HELP_DIR);
    RunAsTheCommandDoes([&](CDisplayOptionsWizard& sheet) {
        for (int index : {0, 1, 2}) {
            sheet.SetActivePage(index);
            Press(sheet, CDisplayOptionsWizard::kIdHelp);
        }
        Press(sheet, CDisplayOptionsWizard::kIdCancel);
    });
    SetHelpFilePath(helpBefore);
    // The opener holds a reference to the local pages, so the earlier one must be back in place
    // before this test returns.
    platform::help::SetOpener(before);
    // The topics follow the tab order 0, 1, 2, although their numbers do not ascend.
    EXPECT_EQ(pages, (std::vector<std::string>{"104.html", "105.html", "102.html"}));
}

}  // namespace
