// The history combo boxes as Qt widgets.
#include "util/ui/historycombobox.h"

#include "util/tests/settings_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using HistoryComboBoxTest = SettingsTest;

namespace {

std::vector<std::string> Items(const QComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    return items;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(HistoryComboBoxTest, RemembersWhatWasConfirmed)
{
    {
        CHistoryComboBox combo("Find", 5);
        EXPECT_TRUE(combo.isEditable());
        EXPECT_EQ(combo.FillList(), 0);
        combo.setEditText("first");
        combo.SaveCurrentText();
        combo.setEditText("second");
        combo.SaveCurrentText();
    }
    CHistoryComboBox combo("Find", 5);
    EXPECT_EQ(combo.FillList(), 2);
    EXPECT_EQ(Items(combo), (Texts{"second", "first"}));
    EXPECT_EQ(combo.GetKeyName(), "Find\\ListEntries");
}

TEST_F(HistoryComboBoxTest, TextsCrossAsWindows1252)
{
    CHistoryComboBox combo("Accents", 5);
    combo.setEditText(QString::fromUtf8("Caf\xC3\xA9"));
    combo.SaveCurrentText();
    CStringRegList stored("Accents", 5);
    stored.LoadList();
    ASSERT_EQ(stored.List().size(), 1u);
    EXPECT_EQ(stored.List()[0], "Caf\xE9");
}

TEST_F(HistoryComboBoxTest, ExFixedEntriesHeadTheListAndAreNotStored)
{
    CStringRegList stored("Names", 5);
    stored.Add("Old");
    CHistoryComboBoxEx combo("Names", 5, 40);
    combo.SetFixedEntries({"Alpha", "Beta"});
    combo.FillList();
    EXPECT_EQ(Items(combo), (Texts{"Alpha", "Beta", "Old"}));
    EXPECT_EQ(combo.lineEdit()->maxLength(), 40);

    combo.setEditText("Gamma");
    combo.SaveCurrentText();
    EXPECT_EQ(Items(combo), (Texts{"Alpha", "Beta", "Gamma", "Old"}));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Gamma"));
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"Gamma", "Old"}));
}

TEST_F(HistoryComboBoxTest, ExFixedEntryWithNoHistoryStoresNothing)
{
    CHistoryComboBoxEx combo("Fixed", 5, 0);
    combo.SetFixedEntries({"Alpha", "Beta"});
    combo.FillList();
    combo.setEditText("alpha");
    combo.SaveCurrentText();
    CStringRegList stored("Fixed", 5);
    EXPECT_EQ(stored.LoadList(), 0u);
    EXPECT_EQ(Items(combo), (Texts{"Alpha", "Beta"}));
}

TEST_F(HistoryComboBoxTest, ExDeleteKeyRemovesAChosenEntry)
{
    CStringRegList stored("Keys", 5);
    stored.Add("b");
    stored.Add("a");
    CHistoryComboBoxEx combo("Keys", 5, 0);
    combo.FillList();
    combo.show();
    QApplication::processEvents();

    // Chosen from the list (the user's activation), then Delete.
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_TRUE(combo.ChosenFromList());
    QTest::keyClick(&combo, Qt::Key_Delete);
    EXPECT_EQ(Items(combo), (Texts{"a"}));
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"a"}));

    // Typed: the flag is cleared and Delete removes nothing.
    combo.setCurrentIndex(0);
    emit combo.activated(0);
    QTest::keyClick(&combo, Qt::Key_X);
    EXPECT_FALSE(combo.ChosenFromList());
    QTest::keyClick(&combo, Qt::Key_Delete);
    EXPECT_EQ(Items(combo), (Texts{"a"}));
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"a"}));
}

TEST_F(HistoryComboBoxTest, ExForgetsTheHistoryWhenAsked)
{
    {
        CHistoryComboBoxEx combo("Gone", 5, 0);
        combo.setEditText("x");
        combo.SaveCurrentText();
        combo.SetForgetHistory(true);
    }
    EXPECT_FALSE(KeyExists(Full("Gone")));
}

TEST_F(HistoryComboBoxTest, ExKeepsItsOwner)
{
    QWidget owner;
    CHistoryComboBoxEx combo("Owned", 5, 0, &owner);
    EXPECT_EQ(combo.NotificationOwner(), &owner);
    CHistoryComboBoxEx none("None", 5, 0);
    EXPECT_EQ(none.NotificationOwner(), nullptr);
}
