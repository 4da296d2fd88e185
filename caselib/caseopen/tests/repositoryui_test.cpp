// The repository UI the manager calls: the logon prompt's layout, focus and
// in/out values, the new-password prompt's checks in their order, and what
// reaches the caller on OK and on Cancel.
#include "caselib/caseopen/repositoryui.h"

#include "dialogdriver.h"

#include "util/ui/messagebox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using caseopen::CReposLogonDlg;
using caseopen::CReposPasswordDlg;
using caseopen::CRepositoryUI;
using caseopentest::As;
using caseopentest::Click;
using caseopentest::DialogDriver;
using caseopentest::Type;

// The prompt's height with the given rows, as shown.
int LogonHeight(bool userNameOnly, bool note)
{
    // A dialog of its own for each call, so one layout's height can't carry over into the next.
    // The height is read while the prompt is shown, because Qt settles a layout on showing.
    CReposLogonDlg dialog("Firm (dbhost)", false, userNameOnly, note);
    dialog.show();
    const int height = dialog.height();
    dialog.hide();
    return height;
}

TEST(ReposLogonDlg, RowsLeftOutMakeItShorter)
{
    // The arguments are the name-only switch and then the note. Leaving out the note, the password
    // or both gives three heights to compare with the full prompt.
    const int full = LogonHeight(false, true);
    const int noNote = LogonHeight(false, false);
    const int nameOnly = LogonHeight(true, true);
    const int both = LogonHeight(true, false);
    EXPECT_LT(noNote, full);
    EXPECT_LT(nameOnly, full);
    // With both rows gone the prompt must be shorter than with either one gone, so each row takes
    // its own height with it. Nothing is said about which of the two rows is the taller.
    EXPECT_LT(both, noNote);
    EXPECT_LT(both, nameOnly);

    // An empty repository name gives the general title "Repository Settings"; with a name the
    // title is "Logon to" and the name, as the next test shows.
    CReposLogonDlg dialog("", false, true, false);
    dialog.show();
    EXPECT_FALSE(dialog.PasswordEdit()->isVisible());
    EXPECT_FALSE(dialog.Note()->isVisible());
    EXPECT_TRUE(dialog.RememberBox()->isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Repository Settings");
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    // Only the width may change.
    EXPECT_EQ(dialog.minimumHeight(), dialog.maximumHeight());
    dialog.hide();
}

TEST(CRepositoryUI, LogonOkReturnsTheTypedValuesAndTitlesThePrompt)
{
    // The handler is queued before the call, since PromptLogon doesn't return until the prompt is
    // closed. What the handler sees goes out through locals captured by reference.
    DialogDriver driver;
    std::string title;
    bool passwordFocused = false;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CReposLogonDlg>(shown);
        title = dialog.windowTitle().toStdString();
        // A remembered user name puts the caret in the password.
        passwordFocused = dialog.focusWidget() == dialog.PasswordEdit();
        EXPECT_EQ(dialog.UserEdit()->text(), "ann");
        EXPECT_TRUE(dialog.RememberBox()->isChecked());
        EXPECT_TRUE(dialog.Note()->isVisible());
        Type(dialog.PasswordEdit(), "s3cret!");
        // The box starts ticked because remember goes in as true, so a single click must bring
        // back false.
        Click(dialog.RememberBox());
        Click(dialog.OkButton());
    });
    CRepositoryUI ui;
    std::string user = "ann";
    std::string password = "old";
    bool remember = true;
    // The last argument is 1 here and the note is expected to show; the next test passes 0 and
    // expects it hidden.
    EXPECT_TRUE(ui.PromptLogon("Firm (dbhost)", false, false, false, user, password, remember, 1));
    EXPECT_EQ(title, "Logon to Firm (dbhost)");
    EXPECT_TRUE(passwordFocused);
    EXPECT_EQ(user, "ann");
    EXPECT_EQ(password, "s3cret!");
    EXPECT_FALSE(remember);
}

TEST(CRepositoryUI, LogonUserNameOnlyKeepsThePasswordAndFocusesTheName)
{
    DialogDriver driver;
    bool nameFocused = false;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CReposLogonDlg>(shown);
        // A remembered name sends the caret to the password in the test above. Here the prompt
        // asks for the name only, so the caret stays in the name although "ann" is already there.
        nameFocused = dialog.focusWidget() == dialog.UserEdit();
        EXPECT_FALSE(dialog.Note()->isVisible());
        Type(dialog.UserEdit(), "bob");
        Click(dialog.OkButton());
    });
    CRepositoryUI ui;
    std::string user = "ann";
    std::string password = "kept";
    bool remember = false;
    EXPECT_TRUE(ui.PromptLogon("", false, false, true, user, password, remember, 0));
    EXPECT_TRUE(nameFocused);
    // The result is "bob" and not "annbob": what is typed takes the place of the name passed in.
    EXPECT_EQ(user, "bob");
    // With no password asked for, the caller's value must come back as it went in, neither emptied
    // nor replaced by the hidden field.
    EXPECT_EQ(password, "kept");
    EXPECT_FALSE(remember);
}

TEST(CRepositoryUI, CancelLeavesEveryArgumentAlone)
{
    DialogDriver driver;
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CReposLogonDlg>(shown);
        // Name, password and box are all changed before Cancel, so a prompt that wrote its fields
        // back without looking at the result would fail here.
        Type(dialog.UserEdit(), "mallory");
        Type(dialog.PasswordEdit(), "typed");
        Click(dialog.RememberBox());
        Click(dialog.CancelButton());
    });
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CReposPasswordDlg>(shown);
        // Seven matching characters that differ from "current1" would pass every check, so it is
        // Cancel alone that keeps them from the caller.
        Type(dialog.NewEdit(), "abcdefg");
        Type(dialog.ConfirmEdit(), "abcdefg");
        Click(dialog.CancelButton());
    });
    CRepositoryUI ui;
    std::string user = "ann";
    std::string password = "pw";
    bool remember = true;
    EXPECT_FALSE(ui.PromptLogon("Firm", false, false, false, user, password, remember, 0));
    EXPECT_EQ(user, "ann");
    EXPECT_EQ(password, "pw");
    EXPECT_TRUE(remember);
    std::string newPassword = "untouched";
    EXPECT_FALSE(ui.PromptPasswordChange("Firm", newPassword, false, "current1"));
    EXPECT_EQ(newPassword, "untouched");
    // Both prompts must really have been shown. A call that returned false without opening its
    // dialog would meet the other expectations too.
    EXPECT_EQ(driver.Runs(), 2);
}

// Each entry typed in turn; the first check that fails is told and the
// dialog stays open, the last entry is accepted.
struct PasswordCase {
    const char* current;  // null: none
    const char* typed;
    const char* confirm;
    const char* message;  // null: accepted
};

TEST(CReposPasswordDlg, ChecksRunInOrderAndKeepTheDialogOpen)
{
    // The order shows in the third row: "abcd" and "abce" are both too short and different, and
    // the mismatch is what is told. The length comes next: five characters are refused, six and
    // twenty accepted. The comparison with the current password is reached by a matching entry of
    // proper length, such as "current1". The first row differs only in the case of its last
    // letter, so the match is case-sensitive.
    const PasswordCase cases[] = {
        {"current1", "abcdef", "abcdeF", "Passwords don't match. You must enter the same password in both fields."},
        {"current1", "abcde", "abcde", "Password is too short. Passwords must be between 6 and 20 characters in length."},
        {"current1", "abcd", "abce", "Passwords don't match. You must enter the same password in both fields."},
        {"current1", "current1", "current1",
         "You have entered the same password you originally had.\r\n\r\nPlease change it to something different."},
        {nullptr, "abcde", "abcde", "Password is too short. Passwords must be between 6 and 20 characters in length."},
        {"current1", "abcdef", "abcdef", nullptr},
        {nullptr, "current1", "current1", nullptr},
        {"x", "12345678901234567890", "12345678901234567890", nullptr},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new driver for each row, so its messages and styles start empty and index 0 below
        // belongs to this row.
        DialogDriver driver;
        bool stillOpen = false;
        std::string title;
        driver.Then([&](QDialog& shown) {
            auto& dialog = As<CReposPasswordDlg>(shown);
            title = dialog.windowTitle().toStdString();
            EXPECT_EQ(dialog.NewEdit()->echoMode(), QLineEdit::Password);
            EXPECT_EQ(dialog.ConfirmEdit()->echoMode(), QLineEdit::Password);
            Type(dialog.NewEdit(), c.typed);
            Type(dialog.ConfirmEdit(), c.confirm);
            Click(dialog.OkButton());
            // Read inside the handler, right after the click: once the prompt has returned, the
            // dialog is closed whether the entry was accepted or refused.
            stillOpen = dialog.isVisible();
            if (stillOpen) {
                // The values stay as typed.
                EXPECT_EQ(dialog.NewEdit()->text().toStdString(), c.typed);
            }
        });
        CRepositoryUI ui;
        std::string newPassword;
        // A std::string can't be made from a null pointer, so a row without a current password
        // passes an empty one. That switches the same-password check off, which is why "current1"
        // is accepted in the row with null.
        const bool ok = ui.PromptPasswordChange("Firm", newPassword, false, c.current ? c.current : "");
        EXPECT_EQ(title, "Password for Firm");
        if (c.message == nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_FALSE(stillOpen);
            EXPECT_EQ(newPassword, c.typed);
            EXPECT_TRUE(driver.messages.empty());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(stillOpen);
            // An ASSERT, because the two lines after it index the vectors and must not run when no
            // message came.
            ASSERT_EQ(driver.messages.size(), 1u);
            EXPECT_EQ(driver.messages[0], c.message);
            EXPECT_EQ(driver.styles[0], kMbOk);
        }
    }
}

TEST(CReposPasswordDlg, EntriesStopAtTwentyCharacters)
{
    CReposPasswordDlg dialog("", false, nullptr);
    dialog.show();
    // Of the 24 characters typed the first 20 stay. The field itself holds the upper limit, so a
    // longer entry is cut and not answered with a message.
    Type(dialog.NewEdit(), "123456789012345678901234");
    EXPECT_EQ(dialog.NewEdit()->text(), "12345678901234567890");
    EXPECT_EQ(dialog.windowTitle(), "Repository Password");
    dialog.hide();
}

TEST(CRepositoryUI, MessagesGoToTheMessageBoxWithTheirStyle)
{
    DialogDriver driver;
    CRepositoryUI ui;
    // The caller's own message kind goes in and the message box's style must come out, so this
    // covers the translation between the two as well as the text.
    ui.MessageBox("The repository is unavailable.", NGRepos::kMessageExclamation);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0], "The repository is unavailable.");
    EXPECT_EQ(driver.styles[0], kMbIconExclamation);
}

}  // namespace
