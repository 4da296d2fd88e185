// XDlg: a dialog that remembers its placement.
#include "util/ui/xdlg.h"

#include "util/tests/settings_fixture.h"
#include "testsupport/qtevents.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using XDlgTest = SettingsTest;

namespace {

class CountingDialog : public XDlg {
public:
    using XDlg::XDlg;
    bool OnInitDialog() override
    {
        ++inits;
        return XDlg::OnInitDialog();
    }
    int inits = 0;
};

}  // namespace

TEST_F(XDlgTest, ConstructionRemembers)
{
    XDlg dialog("Find", 128);
    EXPECT_EQ(dialog.Name(), "Find");
    EXPECT_EQ(dialog.TemplateId(), 128);
    EXPECT_TRUE(dialog.Remember());
}

TEST_F(XDlgTest, OkSavesAndTheNextDialogOpensThere)
{
    {
        XDlg dialog("Dialogs\\Find");
        dialog.setGeometry(60, 70, 250, 150);
        EXPECT_TRUE(dialog.CreateModeless());
        qvtest::Settle();
        dialog.setGeometry(60, 70, 250, 150);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    NamedSettings stored("Dialogs\\Find");
    int32_t right = 0;
    stored.GetInt("NormalRight", right, 0);
    EXPECT_EQ(right, 310);

    CountingDialog again("Dialogs\\Find");
    again.resize(50, 50);
    again.show();
    qvtest::Settle();
    EXPECT_EQ(again.inits, 1);
    EXPECT_EQ(again.geometry(), QRect(60, 70, 250, 150));
    again.hide();
    again.show();
    EXPECT_EQ(again.inits, 1);
}

TEST_F(XDlgTest, CancelAndEscapeSaveToo)
{
    XDlg dialog("Cancelled");
    dialog.setGeometry(1, 2, 200, 100);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    NamedSettings stored("Cancelled");
    int32_t bottom = 0;
    stored.GetInt("NormalBottom", bottom, 0);
    EXPECT_NE(bottom, 0);
}

TEST_F(XDlgTest, RememberingOffStoresNothing)
{
    XDlg dialog("Forgetful");
    dialog.SetRemember(false);
    dialog.show();
    qvtest::Settle();
    dialog.accept();
    EXPECT_FALSE(KeyExists(Full("Forgetful")));
}

TEST_F(XDlgTest, EmptyNameKeepsTheValuesInTheRoot)
{
    XDlg dialog("");
    dialog.show();
    qvtest::Settle();
    dialog.accept();
    EXPECT_TRUE(RawValue(kRoot, "ShowCmd").has_value());
}

TEST_F(XDlgTest, DialogFontReachesEveryChild)
{
    XDlg dialog("Font");
    auto* label = new QLabel("text", &dialog);
    dialog.SetDialogFont();
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(dialog.font(), font);
    EXPECT_EQ(label->font(), font);
}
