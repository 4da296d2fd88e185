// The history combo boxes' logic over a plain list.
#include "util/historylist.h"

#include "settings_fixture.h"

#include <gtest/gtest.h>

namespace {

class FakeCombo : public HistoryComboView {
public:
    std::string GetEditText() const override { return edit; }
    void SetEditText(const std::string& text) override { edit = text; }
    int GetCount() const override { return static_cast<int>(items.size()); }
    void AddString(const std::string& text) override { items.push_back(text); }
    void DeleteString(int index) override
    {
        if (index < 0 || index >= GetCount())
            return;
        items.erase(items.begin() + index);
        if (selection == index)
            selection = -1;
        else if (selection > index)
            --selection;
    }
    void ResetContent() override
    {
        items.clear();
        selection = -1;
    }
    int GetCurSel() const override { return selection; }
    void SetCurSel(int index) override { selection = index; }
    std::string GetItemText(int index) const override { return items.at(static_cast<size_t>(index)); }

    std::string edit;
    std::vector<std::string> items;
    int selection = -1;
};

using Texts = std::vector<std::string>;

}  // namespace

using HistoryListTest = SettingsTest;

TEST_F(HistoryListTest, FillListAddsTheStoredEntriesInOrder)
{
    CStringRegList stored("Search", 5);
    stored.Add("old");
    stored.Add("newer");
    FakeCombo combo;
    CHistoryList history("Search", 5, &combo);
    EXPECT_EQ(history.FillList(), 2);
    EXPECT_EQ(combo.items, (Texts{"newer", "old"}));
}

TEST_F(HistoryListTest, SaveCurrentTextPutsTheTrimmedTextFirst)
{
    FakeCombo combo;
    CHistoryList history("Search", 3, &combo);
    for (const char* text : {"one", "two", " three ", "", "two"}) {
        combo.edit = text;
        history.SaveCurrentText();
    }
    CStringRegList stored("Search", 3);
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"two", "three", "one"}));
    combo.edit = "four";
    history.SaveCurrentText();
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"four", "two", "three"}));
}

TEST_F(HistoryListTest, FixedEntryIsNotStored)
{
    FakeCombo combo;
    CHistoryListEx history("Names", 5, 64, &combo);
    history.SetFixedEntries({"Alpha", "Beta"});
    history.FillList();
    EXPECT_EQ(combo.items, (Texts{"Alpha", "Beta"}));

    combo.edit = "alpha";
    history.SaveCurrentText();
    CStringRegList stored("Names", 5);
    EXPECT_EQ(stored.LoadList(), 0u);
    EXPECT_EQ(combo.edit, "");
    EXPECT_EQ(combo.items, (Texts{"Alpha", "Beta"}));
}

TEST_F(HistoryListTest, SavedTextFollowsTheFixedEntries)
{
    CStringRegList stored("Names", 5);
    stored.Add("Older");
    stored.Add("Old");
    FakeCombo combo;
    CHistoryListEx history("Names", 5, 64, &combo);
    history.SetFixedEntries({"Alpha", "Beta"});
    history.FillList();
    EXPECT_EQ(combo.items, (Texts{"Alpha", "Beta", "Old", "Older"}));

    combo.edit = "  Gamma ";
    history.SaveCurrentText();
    EXPECT_EQ(combo.items, (Texts{"Alpha", "Beta", "Gamma", "Old", "Older"}));
    EXPECT_EQ(combo.selection, 2);
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"Gamma", "Old", "Older"}));
}

TEST_F(HistoryListTest, DeleteRemovesTheChosenHistoryEntry)
{
    CStringRegList stored("Del", 5);
    stored.Add("c");
    stored.Add("b");
    stored.Add("a");
    FakeCombo combo;
    CHistoryListEx history("Del", 5, 64, &combo);
    history.SetFixedEntries({"Fixed"});
    history.FillList();
    ASSERT_EQ(combo.items, (Texts{"Fixed", "a", "b", "c"}));

    combo.selection = 2;  // "b"
    history.OnSelChange();
    EXPECT_TRUE(history.ChosenFromList());
    history.OnKeyDown(kVkDelete);
    EXPECT_EQ(combo.items, (Texts{"Fixed", "a", "c"}));
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"a", "c"}));

    // A fixed entry is never deleted.
    combo.selection = 0;
    history.OnSelChange();
    history.OnKeyDown(kVkDelete);
    EXPECT_EQ(combo.items, (Texts{"Fixed", "a", "c"}));
}

TEST_F(HistoryListTest, DeleteOnTypedTextNeverDeletes)
{
    CStringRegList stored("Typed", 5);
    stored.Add("keep");
    FakeCombo combo;
    CHistoryListEx history("Typed", 5, 64, &combo);
    history.FillList();
    combo.selection = 0;
    history.OnSelChange();
    history.OnKeyDown('K');  // typing clears the flag
    EXPECT_FALSE(history.ChosenFromList());
    history.OnKeyDown(kVkDelete);
    history.OnSelChange();
    history.OnEditChange();
    history.OnKeyDown(kVkDelete);
    EXPECT_EQ(combo.items, (Texts{"keep"}));
    stored.LoadList();
    EXPECT_EQ(stored.List(), (Texts{"keep"}));

    // With deleting off, a selection does not count as chosen.
    history.SetAllowDelete(false);
    history.OnSelChange();
    EXPECT_FALSE(history.ChosenFromList());
    history.OnKeyDown(kVkDelete);
    EXPECT_EQ(combo.items, (Texts{"keep"}));
}

TEST_F(HistoryListTest, ForgetHistoryDeletesTheKeyOnDestruction)
{
    {
        FakeCombo combo;
        CHistoryListEx history("Forget", 5, 64, &combo);
        combo.edit = "x";
        history.SaveCurrentText();
    }
    EXPECT_TRUE(KeyExists(Full("Forget\\ListEntries")));
    {
        FakeCombo combo;
        CHistoryListEx history("Forget", 5, 64, &combo);
        history.SetForgetHistory(true);
    }
    EXPECT_FALSE(KeyExists(Full("Forget")));
}

TEST_F(HistoryListTest, ConstructionDefaults)
{
    CHistoryListEx history("N", 4, 80);
    EXPECT_TRUE(history.AllowDelete());
    EXPECT_TRUE(history.ChosenFromList());
    EXPECT_FALSE(history.ForgetHistory());
    EXPECT_EQ(history.TextLimit(), 80);
    EXPECT_EQ(history.ComboName(), "N");
    EXPECT_EQ(history.GetKeyName(), "N\\ListEntries");
    EXPECT_EQ(history.MaxCount(), 4);
    // Without a view nothing happens.
    EXPECT_EQ(history.FillList(), 0);
    history.SaveCurrentText();
    history.OnKeyDown(kVkDelete);
}
