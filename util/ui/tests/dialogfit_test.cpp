// FitDialog: sizes from the real font's metrics, within the available area,
// over the owner; FindCutTexts, which the program's dialog tests ask.
#include "util/ui/dialogfit.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::IsEmpty;

namespace {

const QRect kScreen(0, 0, 1024, 768);

// The window with its decoration inside the area.
void ExpectInside(const QWidget& dialog, const QRect& area)
{
    const QMargins frame = FrameMarginsOf(dialog);
    const QRect outer = dialog.geometry().marginsAdded(frame);
    const QRect placed(dialog.pos(), outer.size());
    EXPECT_TRUE(area.contains(placed)) << "at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
}

}  // namespace

TEST(FitDialog, ShortTextsUnderALongTitleShowTheTitleWhole)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Electronic Signature Recipients"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("OK?"), &dialog));
    layout->addWidget(new QPushButton(QStringLiteral("Confirm"), &dialog));

    // Laid out by its own layout alone, the title is cut.
    dialog.resize(dialog.sizeHint());
    EXPECT_THAT(FindCutTexts(dialog), Contains("title: Electronic Signature Recipients"));

    FitDialog(dialog, kScreen);
    EXPECT_GE(dialog.width() + FrameMarginsOf(dialog).left() + FrameMarginsOf(dialog).right(), CaptionWidth(dialog));
    EXPECT_THAT(FindCutTexts(dialog), IsEmpty());
    ExpectInside(dialog, kScreen);
}

TEST(FitDialog, NeverLargerThanTheAreaAndCentredOverItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 120, 600, 400);
    owner.show();

    QDialog tall(&owner);
    tall.setWindowTitle(QStringLiteral("Cover Page"));
    (new QVBoxLayout(&tall))->addWidget(new QLabel(QStringLiteral("page"), &tall));
    tall.resize(640, 800);
    FitDialog(tall, kScreen, &owner);
    ExpectInside(tall, kScreen);
    EXPECT_EQ(tall.width(), 640);  // its own width, which fits

    QDialog small(&owner);
    small.setWindowTitle(QStringLiteral("Go To Page"));
    (new QVBoxLayout(&small))->addWidget(new QLabel(QStringLiteral("&Number:"), &small));
    FitDialog(small, kScreen, &owner);
    const QMargins frame = FrameMarginsOf(small);
    const QRect outer(small.pos(), small.size().grownBy(frame));
    EXPECT_NEAR(outer.center().x(), owner.frameGeometry().center().x(), 1);
    EXPECT_NEAR(outer.center().y(), owner.frameGeometry().center().y(), 1);

    // An owner in the area's corner: the dialog stays inside, not at (0, 0)
    // of the screen by chance but clamped to the area.
    const QRect area(0, 30, 1024, 738);  // a panel across the top
    owner.setGeometry(-200, -100, 300, 200);
    QDialog corner(&owner);
    corner.setWindowTitle(QStringLiteral("Go To Page"));
    (new QVBoxLayout(&corner))->addWidget(new QLabel(QStringLiteral("&Number:"), &corner));
    FitDialog(corner, area, &owner);
    ExpectInside(corner, area);
    EXPECT_EQ(corner.pos(), QPoint(0, 30));

    // A dialog that placed itself keeps its place, inside the area.
    QDialog moved(&owner);
    moved.setWindowTitle(QStringLiteral("Find"));
    (new QVBoxLayout(&moved))->addWidget(new QLabel(QStringLiteral("Find what:"), &moved));
    moved.move(240, 180);
    FitDialog(moved, kScreen, &owner);
    EXPECT_EQ(moved.pos(), QPoint(240, 180));
    moved.move(1000, 700);
    FitDialog(moved, kScreen, &owner);
    ExpectInside(moved, kScreen);

    // Without an owner: the area's centre.
    QDialog alone;
    alone.setWindowTitle(QStringLiteral("Zoom"));
    (new QVBoxLayout(&alone))->addWidget(new QLabel(QStringLiteral("Percent"), &alone));
    FitDialog(alone, kScreen, nullptr);
    const QRect placed(alone.pos(), alone.size().grownBy(FrameMarginsOf(alone)));
    EXPECT_NEAR(placed.center().x(), kScreen.center().x(), 1);
    EXPECT_NEAR(placed.center().y(), kScreen.center().y(), 1);
}

TEST(FitDialog, ListEntriesAndEditTextsShowWholeWhereTheAreaAllows)
{
    const QString first = QStringLiteral("Counsel for the Plaintiff; Counsel for the Defendant; the Court Reporter (1)");
    const QString second = QStringLiteral("Counsel for the Plaintiff; Counsel for the Defendant; the Court Reporter (2)");
    const QString title = QStringLiteral("Hall and Vell v. Marrow Freight Limited and Marrow Holdings");
    auto make = [&](QDialog& dialog) {
        dialog.setWindowTitle(QStringLiteral("Pick"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* list = new QListWidget(&dialog);
        list->addItem(first);
        list->addItem(second);
        list->setTextElideMode(Qt::ElideRight);
        layout->addWidget(list);
        auto* edit = new QLineEdit(title, &dialog);
        layout->addWidget(edit);
        return std::make_pair(list, edit);
    };

    QDialog dialog;
    auto [list, edit] = make(dialog);
    dialog.resize(dialog.sizeHint());
    dialog.show();
    const std::vector<std::string> before = FindCutTexts(dialog);
    EXPECT_THAT(before, Contains("edit: " + title.toStdString()));
    EXPECT_THAT(before, Contains("entry: " + first.toStdString()));
    FitDialog(dialog, kScreen);
    QApplication::processEvents();
    EXPECT_THAT(FindCutTexts(dialog), IsEmpty());
    EXPECT_EQ(edit->cursorPosition(), int(title.size()));  // whole: where it was

    // An area too narrow for them: the size gives way, the cut entries are
    // told, and the edit shows its text's start.
    QDialog narrow;
    auto [narrowList, narrowEdit] = make(narrow);
    const QRect strip(0, 0, 320, 768);
    narrow.show();
    FitDialog(narrow, strip);
    QApplication::processEvents();
    ExpectInside(narrow, strip);
    EXPECT_THAT(FindCutTexts(narrow), Contains("entry: " + first.toStdString()));
    EXPECT_EQ(narrowEdit->cursorPosition(), 0);
}

TEST(FitDialog, AMessageBoxSizedAsItShowsIsFittedAgain)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Parvex Bundle Viewer, a long caption for a box"),
                    QStringLiteral("Done."), QMessageBox::Ok);
    CFitDialogOnShow fitter(box);
    box.show();
    QApplication::processEvents();
    EXPECT_THAT(FindCutTexts(box), IsEmpty());
    box.hide();
}

// A long file name with nowhere to break, in a box that wraps its text:
// one the box's lines hold stays as it is; a longer one breaks where a line
// is full; either way it shows whole inside the area.
TEST(FitDialog, AWrappedBoxShowsAWordLongerThanItsLinesWhole)
{
    const QRect before = SetAvailableAreaForTest(kScreen);
    const QString fits = QStringLiteral("EmptyDepositionOfTheWitnessHarrietVellVolumeTwoHeardOnTheThirdDay.ptx");
    const QString tooLong = fits.repeated(3);
    for (const QString& name : {fits, tooLong}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = name + QStringLiteral("\n\n is not a valid transcript; it was left as it is.");
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Viewer"), text, QMessageBox::Ok);
        CFitDialogOnShow fitter(box);
        box.show();
        QApplication::processEvents();
        EXPECT_THAT(FindCutTexts(box), IsEmpty());
        ExpectInside(box, kScreen);
        // Only a word wider than the lines is given places to break.
        EXPECT_EQ(box.text() == text, name == fits);
        EXPECT_EQ(box.text().remove(QChar(0x200B)), text);
        box.hide();
    }
    SetAvailableAreaForTest(before);
}

TEST(FindCutTexts, TellsACutLabelAndButton)
{
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Enter the transcript's password"), &dialog);
    label->setGeometry(0, 0, 40, 20);
    auto* button = new QPushButton(QStringLiteral("Save this password for next time"), &dialog);
    button->setGeometry(0, 30, 40, 24);
    auto* wrapped = new QLabel(QStringLiteral("Some of the electronic signatures attached to this transcript are only "
                                              "valid for certain named recipients."),
                               &dialog);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 60, 200, 16);
    dialog.resize(300, 100);
    dialog.show();
    const std::vector<std::string> cut = FindCutTexts(dialog);
    EXPECT_THAT(cut, Contains("label: Enter the transcript's password"));
    EXPECT_THAT(cut, Contains("button: Save this password for next time"));
    EXPECT_THAT(cut, Contains("label: " + wrapped->text().toStdString()));
}
