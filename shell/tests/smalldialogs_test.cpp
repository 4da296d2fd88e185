/*
 * Runs the small dialogs, the file dialog and the list control without a user. A scoped modal hook
 * is handed each dialog that is run, edits it and returns a result code, from which DoModal makes
 * its answer; the file dialog turns Accepted into 1 and Rejected into 2. The file dialog also
 * shares a last-used folder between its objects, so the test that depends on it clears it before
 * and after. The list control needs no hook: it is called directly or sent focus events.
 */
#include "shell/filedialog.h"
#include "shell/smalldialogs.h"

#include "testsupport/tool.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;

namespace {

TEST(GoToPageDialog, OutOfRangeIsRefusedAndTheDialogStaysOpen)
{
    CGoToPageDlg dialog;
    dialog.SetRange(3, 1, 300);
    EXPECT_EQ(dialog.NumberEdit()->text(), "3");

    std::vector<std::string> boxes;
    std::vector<int> resultsAfterAccept;
    // The hook is entered again from inside itself: accept() on a bad number opens a message box,
    // which arrives here as a second dialog. The cast tells the two apart, and the box is answered
    // at once so that accept() can return.
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown)) {
            boxes.push_back(box->text().toStdString());
            return static_cast<int>(QMessageBox::Ok);
        }
        // Four refusals come first and the good value last, since the final result is what DoModal
        // hands back. The number 42 passes with blanks around it, while an empty text is refused
        // like a word.
        for (const char* typed : {"301", "0", "twelve", "", " 42 "}) {
            dialog.NumberEdit()->setText(typed);
            // Reset before each try, so that the result read afterwards comes from this accept()
            // and not from an earlier one.
            shown.setResult(QDialog::Rejected);
            dialog.accept();
            resultsAfterAccept.push_back(shown.result());
        }
        return shown.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    const std::string message = "Please enter an integer between 1 and 300.";
    EXPECT_THAT(boxes, ElementsAre(message, message, message, message));
    EXPECT_THAT(resultsAfterAccept, ElementsAre(QDialog::Rejected, QDialog::Rejected, QDialog::Rejected,
                                                QDialog::Rejected, QDialog::Accepted));
    EXPECT_EQ(dialog.GetPage(), 42);
}

TEST(ZoomDialog, RadiosFollowThePercentage)
{
    CZoomDialog dialog(150);
    // The choice is -1 when the percentage matches neither radio button, and 0 stands for the 200
    // button.
    EXPECT_EQ(dialog.GetRadioChoice(), -1);
    EXPECT_FALSE(dialog.Button100()->isChecked());
    EXPECT_FALSE(dialog.Button200()->isChecked());

    dialog.PercentBox()->setValue(200);
    EXPECT_TRUE(dialog.Button200()->isChecked());
    EXPECT_EQ(dialog.GetRadioChoice(), 0);

    dialog.Button100()->click();
    EXPECT_EQ(dialog.PercentBox()->value(), 100);
    EXPECT_TRUE(dialog.Button100()->isChecked());
    EXPECT_FALSE(dialog.Button200()->isChecked());

    // 120 matches neither button, so the check mark set by the click above has to be taken away
    // again, not just left unmoved.
    dialog.PercentBox()->setValue(120);
    EXPECT_EQ(dialog.GetRadioChoice(), -1);
    EXPECT_FALSE(dialog.Button100()->isChecked());

    CScopedModalHook hook([&](QDialog& shown) {
        shown.accept();
        return shown.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPercentage(), 120);
}

TEST(ZoomDialogs, PercentagesStayFromTenToAThousand)
{
    // Both limits map to themselves, and their neighbours are pulled in: 9 becomes 10 and 5000
    // becomes 1000.
    struct Case {
        int given;
        int kept;
    } cases[] = {{0, 10}, {-40, 10}, {9, 10}, {10, 10}, {1000, 1000}, {5000, 1000}};
    for (const Case& c : cases) {
        CZoomDialog zoom(c.given);
        EXPECT_EQ(zoom.GetPercentage(), c.kept) << c.given;
        EXPECT_EQ(zoom.PercentBox()->value(), c.kept) << c.given;
        CBasicZoomDialog basic(c.given);
        CScopedModalHook hook([&](QDialog& shown) {
            shown.accept();
            return shown.result();
        });
        // The basic dialog is accepted without an edit and still answers 10 or 1000, although its
        // presets run from 25 to 400. The preset limits apply to typed text, not to the value
        // given at construction.
        basic.DoModal();
        EXPECT_EQ(basic.GetPercentage(), c.kept) << c.given;
    }
}

TEST(BasicZoomDialog, TypedTextIsKeptInsideThePresets)
{
    CBasicZoomDialog dialog(100);
    QComboBox* box = dialog.ZoomBox();
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->itemText(0), "25%");
    EXPECT_EQ(box->itemText(5), "400%");
    EXPECT_EQ(box->currentText(), "100%");

    // Each row holds the typed text, the text shown straight after it and the percentage after
    // accepting. 600 is lowered to the top preset and 0 raised to the lowest; a word ends up like
    // 0. 80 is no preset but lies between them, so it stays and gains its sign, while 75% does not
    // gain a second one.
    struct Case {
        const char* typed;
        const char* shown;
        int percent;
    } cases[] = {{"600", "400%", 400}, {"0", "25%", 25}, {"abc", "25%", 25}, {"80", "80%", 80}, {"75%", "75%", 75}};
    for (const Case& c : cases) {
        box->setEditText(c.typed);
        EXPECT_EQ(box->currentText().toStdString(), c.shown) << c.typed;
        CScopedModalHook hook([&](QDialog& shown) {
            shown.accept();
            return shown.result();
        });
        dialog.DoModal();
        EXPECT_EQ(dialog.GetPercentage(), c.percent) << c.typed;
    }
    box->setEditText("80");
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 2);  // before the sign

    CBasicZoomDialog other(150);
    // 150 matches no preset, so no list entry is current and the value shows in the edit text
    // alone.
    EXPECT_EQ(other.ZoomBox()->currentIndex(), -1);
    EXPECT_EQ(other.ZoomBox()->currentText(), "150%");
}

TEST(FileDialog, FilterBecomesThePlatformList)
{
    // The list ends in exactly one empty entry whether or not the filter ends in a bar, and an
    // empty filter gives just that entry.
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter("Bundles (*.ptz)|*.ptz|"), ElementsAre("Bundles (*.ptz)", "*.ptz", ""));
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter("A|*.a|B|*.b"), ElementsAre("A", "*.a", "B", "*.b", ""));
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter(""), ElementsAre(""));
}

// A dialog given a bare name opens in the folder last chosen, else the
// user's documents folder: never the process's working folder.
TEST(FileDialog, ABareNameStartsInTheLastFolderOrTheDocumentsNeverTheWorkingFolder)
{
    qvtest::TempDir work;
    qvtest::TempDir chosen;
    // The working folder belongs to the whole process, so it is noted here and put back at the end
    // for the tests that follow.
    const std::string before = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    CFileDialogNoMFC::ForgetLastFolder();
    std::vector<std::string> opened;
    std::string answer;
    CScopedModalHook hook([&](QDialog& shown) {
        auto& files = static_cast<QFileDialog&>(shown);
        opened.push_back(files.directory().absolutePath().toStdString());
        // An empty answer cancels the dialog. The test steers the three runs through this one
        // variable: cancel, choose a file, cancel.
        if (answer.empty())
            return int(QDialog::Rejected);
        files.selectFile(QString::fromStdString(answer));
        return int(QDialog::Accepted);
    });

    CFileDialogNoMFC first(false, "ptx", "Deposition.ptx", 0, "Parvex Transcript|*.ptx|", nullptr);
    first.DoModal();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0], work.Path());
    EXPECT_EQ(opened[0], CFileDialogNoMFC::StartFolder());

    answer = chosen.Path() + "/Deposition.ptx";
    CFileDialogNoMFC second(false, "ptx", "Deposition.ptx", 0, "Parvex Transcript|*.ptx|", nullptr);
    ASSERT_EQ(second.DoModal(), 1);
    answer.clear();
    // This dialog is built with true and no name, the one before with false, yet it opens in the
    // folder chosen there: the remembered folder is shared by both kinds.
    CFileDialogNoMFC third(true, "", "", 0, "Parvex Bundle (*.ptz)|*.ptz||", nullptr);
    third.DoModal();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], chosen.Path());
    CFileDialogNoMFC::ForgetLastFolder();
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(FileDialog, CancelAnswersTwoAndGivesTheOwnerBack)
{
    QWidget owner;
    owner.show();
    bool ownerDisabledWhileOpen = false;
    CFileDialogNoMFC dialog(true, "ptz", "", 0, "Bundles|*.ptz|", &owner);
    CScopedModalHook hook([&](QDialog&) {
        // Has to be read inside the hook, because the owner is enabled again by the time DoModal
        // returns.
        ownerDisabledWhileOpen = !owner.isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_TRUE(ownerDisabledWhileOpen);
    EXPECT_TRUE(owner.isEnabled());
}

TEST(FileDialog, ChosenPathOfAnyLength)
{
    qvtest::TempDir dir;
    // Far past the old 260-character buffer.
    std::string folder = dir.Path() + "/" + std::string(200, 'n');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The two names alone give 200 + 154 characters, while each stays below the usual limit of 255
    // for one name. Only the folder is created; the file itself need not exist.
    std::string name = folder + "/" + std::string(150, 'm') + ".Ptz";
    CFileDialogNoMFC dialog(false, "ptz", "", 0, "Bundles|*.ptz|", nullptr);
    CScopedModalHook hook([&](QDialog& shown) {
        auto& files = static_cast<QFileDialog&>(shown);
        files.selectFile(QString::fromStdString(name));
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.GetPathName(), name);
    // The extension comes from the chosen name with its dot and its capital, not from the default
    // given to the constructor.
    EXPECT_EQ(dialog.GetFileExt(), ".Ptz");
}

}  // namespace

// ---- the list control's helpers ----------------------------------------------------

#include "shell/listctrlex.h"

#include <QFocusEvent>
#include <QHeaderView>

namespace {

// Logs the focus messages that reach it as pairs of message and first parameter. The handlers use
// the comma operator to log and then return 0.
class CFocusParent : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    intptr_t OnSetFocus(intptr_t w, intptr_t) { return seen.push_back({kWmSetFocus, w}), 0; }
    intptr_t OnKillFocus(intptr_t w, intptr_t) { return seen.push_back({kWmKillFocus, w}), 0; }
    std::vector<std::pair<int, intptr_t>> seen;
};

QV_BEGIN_MESSAGE_MAP(CFocusParent, CWnd)
    QV_ON_MESSAGE(kWmSetFocus, OnSetFocus)
    QV_ON_MESSAGE(kWmKillFocus, OnKillFocus)
QV_END_MESSAGE_MAP()

class CCountingList : public CListCtrlEx {
public:
    using CListCtrlEx::CListCtrlEx;
    int after = 0;

protected:
    void OnAfterSetFocus() override { ++after; }
};

TEST(ListCtrlEx, ColumnsAndItems)
{
    CListCtrlEx list;
    EXPECT_EQ(list.InsertListColumn("Title", 0, 0, 120, kLvcfText | kLvcfWidth, kLvcfmtLeft), 0);
    // Position 5 lies past the end, so the column is appended and the real index, 1, is returned.
    // The last -1 asks for a width measured from the caption, which comes out as the text width
    // plus 15.
    EXPECT_EQ(list.InsertListColumn("Pages", 5, -1, -1, kLvcfText | kLvcfSubItem, kLvcfmtRight), 1);
    EXPECT_EQ(list.InsertListColumn("Date", 1, 7, 80, kLvcfText | kLvcfSubItem, kLvcfmtLeft), 1);
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerItem()->text(0), "Title");
    EXPECT_EQ(list.headerItem()->text(1), "Date");
    EXPECT_EQ(list.headerItem()->text(2), "Pages");
    EXPECT_EQ(list.ColumnSubItem(1), 7);
    // Date pushed this column from 1 to 2, but its sub-item number was fixed on insertion and does
    // not move along.
    EXPECT_EQ(list.ColumnSubItem(2), 1);  // -1: its own index when inserted
    EXPECT_EQ(list.columnWidth(0), 120);
    EXPECT_EQ(list.columnWidth(2), QFontMetrics(list.headerItem()->font(2)).horizontalAdvance("Pages") + 15);

    EXPECT_TRUE(list.SetListItem(0, 0, "Deposition of Harriet Vell", 3));
    // Column 0 inserts a row and the other columns fill an existing one. The first row moves down
    // and takes its image 3 with it.
    EXPECT_TRUE(list.SetListItem(0, 0, "Hearing"));  // inserted before
    EXPECT_TRUE(list.SetListItem(1, 2, "300"));
    EXPECT_FALSE(list.SetListItem(5, 1, "x"));
    // With three columns the last index is 2, so 3 is refused just as the absent row 5 is.
    EXPECT_FALSE(list.SetListItem(0, 3, "x"));
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "Hearing");
    EXPECT_EQ(list.topLevelItem(1)->text(2), "300");
    EXPECT_EQ(list.ItemImage(1), 3);
    EXPECT_EQ(list.ItemImage(0), -1);
}

TEST(ListCtrlEx, FocusChangesGoToTheParentWhileForwarding)
{
    CFocusParent parent;
    auto* list = new CCountingList(&parent);
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(list, &in);
    EXPECT_TRUE(parent.seen.empty());
    EXPECT_EQ(list->after, 1);

    list->SetForwardFocus(true);
    QApplication::sendEvent(list, &in);
    QApplication::sendEvent(list, &out);
    // Cast to QWidget first, since a base class part may sit at another address than the whole
    // object, and the parent is told the widget's address.
    const auto self = reinterpret_cast<intptr_t>(static_cast<QWidget*>(list));
    EXPECT_THAT(parent.seen, ElementsAre(std::pair{kWmSetFocus, self}, std::pair{kWmKillFocus, self}));
    // Two focus-in events make 2: the hook runs with forwarding off as well as on, and the
    // focus-out adds nothing.
    EXPECT_EQ(list->after, 2);
}

}  // namespace
