/*
 * Runs the signature recipients dialog over a hand-filled table and checks which entries keep
 * their dwValue flag. AddSignature fills the table, RunDialog plays a script as the user, and Rows
 * and Flags turn the list and the table into vectors that compare in one step. The dialog works on
 * the caller's CTXAuxData through a pointer, so its effect is read from the same object after
 * RunDialog returns. Confirming leaves 1 for selected rows and 0 for the others; cancelling leaves
 * the flags as they were.
 */
#include "bundlebuild/ui/sigrecipientsdlg.h"

#include "transcript/stream/auxdata.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes at the current count and then raises it, so the count must be below
// CTXAuxData::kMaxSignatures on entry. dwValue is not set here; the tests rely on a new entry
// holding 1.
void AddSignature(CTXAuxData& aux, const char* recipients)
{
    aux.Signatures[aux.SignatureCount].szText5.Set(recipients);
    ++aux.SignatureCount;
}

std::vector<std::string> Rows(const QListWidget& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text().toStdString());
    return rows;
}

// Trusts SignatureCount as the loop bound, so it suits only tables whose count lies within the
// array.
std::vector<uint32_t> Flags(const CTXAuxData& aux)
{
    std::vector<uint32_t> flags;
    for (int i = 0; i < aux.SignatureCount; ++i)
        flags.push_back(aux.Signatures[i].dwValue);
    return flags;
}

// Runs the dialog with the script as the user.
int RunDialog(CTXAuxData& aux, const std::function<void(CSigRecipientsDlg&)>& user)
{
    CSigRecipientsDlg dialog(&aux, nullptr);
    CScopedModalHook hook([&](QDialog& shown) {
        EXPECT_EQ(&shown, &dialog);
        user(dialog);
        // The script ends the dialog itself by a click or a handler call, and the result that set
        // is passed on as the modal answer.
        return shown.result();
    });
    return dialog.DoModal();
}

TEST(SigRecipientsDlg, OnlySelectedRowsStayValid)
{
    CTXAuxData aux;
    AddSignature(aux, "Ann Lee\r\nBob Roe");
    // An entry without recipients is listed as "Everyone", and a line break between names is shown
    // as "; ".
    AddSignature(aux, "");
    AddSignature(aux, "Counsel for the defense");
    const int answer = RunDialog(aux, [](CSigRecipientsDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Electronic Signature Recipients");
        EXPECT_EQ(Rows(*dialog.List()),
                  (std::vector<std::string>{"Ann Lee; Bob Roe", "Everyone", "Counsel for the defense"}));
        EXPECT_FALSE(dialog.ConfirmButton()->isEnabled());
        dialog.List()->item(0)->setSelected(true);
        EXPECT_TRUE(dialog.ConfirmButton()->isEnabled());
        dialog.List()->item(2)->setSelected(true);
        dialog.List()->item(0)->setSelected(false);
        dialog.List()->item(2)->setSelected(false);
        EXPECT_FALSE(dialog.ConfirmButton()->isEnabled()) << "nothing selected again";
        dialog.List()->item(0)->setSelected(true);
        QTest::mouseClick(dialog.ConfirmButton(), Qt::LeftButton);
    });
    EXPECT_EQ(answer, QDialog::Accepted);
    // The named row stays valid; "Everyone" and the other named row not.
    EXPECT_EQ(Flags(aux), (std::vector<uint32_t>{1, 0, 0}));
}

TEST(SigRecipientsDlg, CancelTouchesNoFlag)
{
    CTXAuxData aux;
    AddSignature(aux, "Ann Lee");
    AddSignature(aux, "");
    const int answer = RunDialog(aux, [](CSigRecipientsDlg& dialog) {
        // The row is selected before cancelling, so flags written on selection instead of on
        // confirmation would show up as {0, 1}.
        dialog.List()->item(1)->setSelected(true);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_EQ(Flags(aux), (std::vector<uint32_t>{1, 1}));
}

TEST(SigRecipientsDlg, DoubleClickConfirmsTheSelection)
{
    CTXAuxData aux;
    AddSignature(aux, "Ann Lee");
    AddSignature(aux, "Bob Roe");
    const int answer = RunDialog(aux, [](CSigRecipientsDlg& dialog) {
        dialog.List()->item(1)->setSelected(true);
        dialog.OnDoubleClick();
    });
    EXPECT_EQ(answer, QDialog::Accepted);
    EXPECT_EQ(Flags(aux), (std::vector<uint32_t>{0, 1}));
}

TEST(SigRecipientsDlg, StoredCountsPastTheTableAreBounded)
{
    CTXAuxData none;
    EXPECT_EQ(RunDialog(none, [](CSigRecipientsDlg& dialog) {
                  EXPECT_EQ(dialog.List()->count(), 0);
                  // Calls the handler directly, since the confirm button is disabled while nothing
                  // is selected. An empty table is still accepted.
                  dialog.OnConfirm();
              }),
              QDialog::Accepted);

    CTXAuxData aux;
    // A count beyond the array, as stored data might hold; the list must stop at kMaxSignatures
    // rows. Entry 7 is filled directly because AddSignature would index with this count.
    aux.SignatureCount = 200;
    aux.Signatures[7].szText5.Set("Last");
    const int answer = RunDialog(aux, [](CSigRecipientsDlg& dialog) {
        EXPECT_EQ(dialog.List()->count(), CTXAuxData::kMaxSignatures);
        dialog.List()->item(7)->setSelected(true);
        dialog.OnConfirm();
    });
    EXPECT_EQ(answer, QDialog::Accepted);
    // Single entries are read here because Flags would run to 200.
    EXPECT_EQ(aux.Signatures[0].dwValue, 0u);
    EXPECT_EQ(aux.Signatures[7].dwValue, 1u);
}

}  // namespace
