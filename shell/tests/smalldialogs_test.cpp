#include "shell/filedialog.h"
#include "shell/smalldialogs.h"

#include "testsupport/tool.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {

TEST(GoToPageDialog, OutOfRangeIsRefusedAndTheDialogStaysOpen)
{
    CGoToPageDlg dialog;
    dialog.SetRange(3, 1, 300);
    EXPECT_EQ(dialog.NumberEdit()->text(), "3");

    std::vector<std::string> boxes;
    std::vector<int> resultsAfterAccept;
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown)) {
            boxes.push_back(box->text().toStdString());
            return static_cast<int>(QMessageBox::Ok);
        }
        for (const char* typed : {"301", "0", "twelve", "", " 42 "}) {
            dialog.NumberEdit()->setText(typed);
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
    EXPECT_EQ(other.ZoomBox()->currentIndex(), -1);
    EXPECT_EQ(other.ZoomBox()->currentText(), "150%");
}

TEST(FileDialog, FilterBecomesThePlatformList)
{
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter("Bundles (*.ptz)|*.ptz|"), ElementsAre("Bundles (*.ptz)", "*.ptz", ""));
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter("A|*.a|B|*.b"), ElementsAre("A", "*.a", "B", "*.b", ""));
    EXPECT_THAT(CFileDialogNoMFC::SplitFilter(""), ElementsAre(""));
}

TEST(FileDialog, CancelAnswersTwoAndGivesTheOwnerBack)
{
    QWidget owner;
    owner.show();
    bool ownerDisabledWhileOpen = false;
    CFileDialogNoMFC dialog(true, "ptz", "", 0, "Bundles|*.ptz|", &owner);
    CScopedModalHook hook([&](QDialog&) {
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
    std::string name = folder + "/" + std::string(150, 'm') + ".Ptz";
    CFileDialogNoMFC dialog(false, "ptz", "", 0, "Bundles|*.ptz|", nullptr);
    CScopedModalHook hook([&](QDialog& shown) {
        auto& files = static_cast<QFileDialog&>(shown);
        files.selectFile(QString::fromStdString(name));
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.GetPathName(), name);
    EXPECT_EQ(dialog.GetFileExt(), ".Ptz");
}

}  // namespace
