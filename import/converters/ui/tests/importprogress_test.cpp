// The import progress dialog: its fields, a range set once, and Cancel
// acting at the next update.
#include "import/converters/ui/importprogress.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ImportProgress, FieldsRangeAndCancel)
{
    CImportProgress dialog;
    dialog.CreateModeless();
    dialog.Init("/cases/depo.txt", 12, 25);
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdFile), "/cases/depo.txt");
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdStartPage), "12");
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdLinesPerPage), "25");

    EXPECT_TRUE(dialog.Update(12, 3, 1, 0, 1000, 100));
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdPage), "12");
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdLine), "3");
    EXPECT_EQ(dialog.Bar()->maximum(), 1000);
    EXPECT_EQ(dialog.Bar()->value(), 100);
    // A later total does not reach the bar.
    EXPECT_TRUE(dialog.Update(13, 1, 2, 1, 5000, 200));
    EXPECT_EQ(dialog.Bar()->maximum(), 1000);
    EXPECT_EQ(dialog.ControlText(CImportProgress::kIdNoLineNumbers), "1");

    // Cancel between updates shows nothing until the next one, which
    // answers false and ends the dialog.
    dialog.findChild<QPushButton*>("2")->click();
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Update(14, 1, 3, 1, 1000, 300));
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(dialog.isVisible());
}
