// The document properties dialog: what a request shows, what OK gives
// back, and the read-only and OCR rules.
#include "bundlebuild/ui/docpropdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Baseline shared by the tests below, which change only the fields they are about. Later
// expectations rest on these values: two types, "Jones" at author index 0, and an image with OCR
// offered. bReadOnly stays at its default, and the OK test needs that to be false because it
// expects an enabled OCR box.
cui::CDocPropDlgRequest Request()
{
    cui::CDocPropDlgRequest request;
    request.strTitle = "Letter of intent";
    request.strType = "Letter";
    request.strAuthor = "A. Writer";
    request.strRecipient = "B. Reader";
    request.strBatesStart = "ACME0001";
    request.strBatesEnd = "ACME0004";
    request.date = COleDateTime(2021, 6, 30, 0, 0, 0);
    // "Letter" is the second entry, so finding it preselected shows that the type is matched by
    // text and not just taken from the top of the list.
    request.types = {"Memo", "Letter"};
    request.authors = {"Jones"};
    request.bIsImage = true;
    request.bOfferOcr = true;
    return request;
}

// The fields shown, edited as a user edits them, and given back after OK
// (Windows-1252 texts kept through the widgets).
TEST(DocPropDlg, OkGivesBackTheEditedFields)
{
    cui::CDocPropDlgRequest request = Request();
    // The é is the single byte E9 here, while the same text read from the widget as UTF-8 holds C3
    // A9. The escape ends at the blank; a following hex digit would be read as part of it.
    request.strTitle = "Caf\xE9 menu";
    std::string shownTitle;
    int shownTypes = 0;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* dlg = dynamic_cast<CDocPropDlg*>(&dialog);
        if (dlg == nullptr)
            return int(QDialog::Rejected);
        // The values shown are copied out before any edit, so the checks after the run compare
        // what the request filled in, not what the script typed.
        shownTitle = dlg->TitleEdit()->text().toStdString();
        shownTypes = dlg->TypeBox()->count();
        EXPECT_EQ(dlg->TypeBox()->currentText(), "Letter");
        EXPECT_TRUE(dlg->DateCheck()->isChecked());
        EXPECT_EQ(dlg->DateEdit()->date(), QDate(2021, 6, 30));
        EXPECT_TRUE(dlg->OcrCheck()->isEnabled());
        dlg->TitleEdit()->setText(QString::fromUtf8("Caf\xC3\xA9 menu, revised"));
        // "Agreement" is not among the offered types, so this covers free text, while the author
        // below is picked from its list.
        dlg->TypeBox()->setEditText("Agreement");
        dlg->AuthorBox()->setCurrentIndex(0);
        dlg->DateEdit()->setDate(QDate(2022, 2, 3));
        dlg->OcrCheck()->setChecked(true);
        return int(QDialog::Accepted);
    });
    cui::CDocPropDlgResult result;
    ASSERT_TRUE(RunDocPropertiesDialog(request, result));
    EXPECT_EQ(shownTitle, "Caf\xC3\xA9 menu");
    EXPECT_EQ(shownTypes, 2);
    EXPECT_EQ(result.strTitle, "Caf\xE9 menu, revised");
    EXPECT_EQ(result.strType, "Agreement");
    EXPECT_EQ(result.strAuthor, "Jones");
    // Recipient and Bates start were not touched in the dialog and must come back as requested.
    EXPECT_EQ(result.strRecipient, "B. Reader");
    EXPECT_EQ(result.strBatesStart, "ACME0001");
    EXPECT_EQ(result.nOcr, 1);
    EXPECT_TRUE(result.bDateOn);
    EXPECT_TRUE(result.date == COleDateTime(2022, 2, 3, 0, 0, 0));
}

// No date shown as none; switching it off gives none back; cancel gives
// nothing.
TEST(DocPropDlg, DateSwitchAndCancel)
{
    cui::CDocPropDlgRequest request = Request();
    request.date.SetStatus(COleDateTime::null);
    // Starts as true so that the later EXPECT_FALSE also fails if the hook never runs.
    bool dateShown = true;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* dlg = dynamic_cast<CDocPropDlg*>(&dialog);
        dateShown = dlg->DateCheck()->isChecked() || dlg->DateEdit()->isEnabled();
        return int(QDialog::Accepted);
    });
    cui::CDocPropDlgResult result;
    ASSERT_TRUE(RunDocPropertiesDialog(request, result));
    EXPECT_FALSE(dateShown);
    EXPECT_FALSE(result.bDateOn);

    // This hook is set while the first one is still in scope; the false result below depends on
    // the newer one answering.
    CScopedModalHook cancel([](QDialog&) { return int(QDialog::Rejected); });
    result.strTitle = "untouched";
    EXPECT_FALSE(RunDocPropertiesDialog(Request(), result));
    EXPECT_EQ(result.strTitle, "untouched");
}

// Read-only requests allow no editing; OCR is a choice only where it is
// offered and the document has page images (the box always shows).
TEST(DocPropDlg, ReadOnlyAndOcrChoice)
{
    struct Row {
        const char* name;
        bool readOnly;
        bool offer;
        bool image;
        bool ocrEnabled;
        bool ocrVisible;
    };
    // The OCR box is enabled only when all three conditions hold. The second row lacks the image,
    // the third lacks the offer, and the fourth has both but is read-only.
    const Row rows[] = {
        {"editable image, offered", false, true, true, true, true},
        {"editable text, offered", false, true, false, false, true},
        {"viewer", false, false, true, false, true},
        {"read-only", true, true, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cui::CDocPropDlgRequest request = Request();
        request.bReadOnly = row.readOnly;
        request.bOfferOcr = row.offer;
        request.bIsImage = row.image;
        std::unique_ptr<CDocPropDlg> dialog = MakeDocPropertiesDialog(request);
        EXPECT_EQ(dialog->TitleEdit()->isReadOnly(), row.readOnly);
        EXPECT_EQ(dialog->TypeBox()->isEnabled(), !row.readOnly);
        EXPECT_EQ(dialog->DateCheck()->isEnabled(), !row.readOnly);
        EXPECT_EQ(dialog->OcrCheck()->isEnabled(), row.ocrEnabled);
        // The dialog is built but never shown, so isVisible() would be false in each row.
        // isVisibleTo() tells whether the box would appear once its dialog does.
        EXPECT_EQ(dialog->OcrCheck()->isVisibleTo(dialog.get()), row.ocrVisible);
    }
}

}  // namespace
