// The data-group editor and the group properties dialog over a case made
// from the template; what was stored is read back with sqlite3.
#include "caselib/caseopen/editdatagroup.h"

#include "base/caughtexception.h"
#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/framework/datagroupmanager.h"
#include "caselib/framework/tests/casefixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace DataGroups;

namespace {

class NameValidator : public IGroupNameValidator {
public:
    void SetCaseDB(CBinderDB* db) override { given = db; }
    bool IsNameAvailable(const std::string& name) override { return taken.count(name) == 0; }
    std::set<std::string> taken;
    CBinderDB* given = nullptr;
};

class EditDataGroupTest : public casetest::CaseTest {
protected:
    // A click in the check cell of a row.
    static void ClickCheck(CCheckboxSelectionListCtrl* list, int row)
    {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::sendPostedEvents();
    }
    static int RowOfId(CContentSelectionListCtrl* list, int32_t id)
    {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetRowItemId(row) == id)
                return row;
        return -1;
    }
    static void SelectCategory(CEditDataGroupCtrl& editor, int type)
    {
        CGroupCategoryListCtrl* categories = editor.CategoryList();
        categories->setCurrentItem(categories->topLevelItem(categories->m_typeRows[type]));
    }

    caseopentest::DialogDriver m_driver;
};

// A new group: documents unticked as a whole, one transcript unticked in
// the item list, a name typed; the group the dialog hands back is stored
// with those members.
TEST_F(EditDataGroupTest, GroupMadeInTheDialogIsStoredAsEdited)
{
    SeedContent();
    NameValidator validator;
    CEditDataGroupDlg dlg(&validator, nullptr, false, m_registry, m_shell);
    EXPECT_EQ(validator.given, m_db.get());
    m_driver.Then([&](QDialog&) {
        CEditDataGroupCtrl& editor = dlg.Editor();
        CGroupCategoryListCtrl* categories = editor.CategoryList();
        ASSERT_EQ(categories->GetItemCount(), 8);
        EXPECT_EQ(categories->GetItemText(categories->m_typeRows[EGroupCategory::eNotes], 1), "Annotation Notes");
        // A new group selects everything.
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ(categories->GetItemTriState(row), 1) << row;

        ClickCheck(categories, categories->m_typeRows[EGroupCategory::eDocuments]);
        EXPECT_EQ(categories->GetItemTriState(categories->m_typeRows[EGroupCategory::eDocuments]), 0);

        SelectCategory(editor, EGroupCategory::eTranscripts);
        CContentSelectionListCtrl* content = editor.ContentList();
        ASSERT_EQ(editor.ShownCategory(), EGroupCategory::eTranscripts);
        ASSERT_EQ(content->GetItemCount(), editor.GetFolderContentCount(EGroupCategory::eTranscripts));
        ASSERT_GE(content->GetItemCount(), 2);
        const int row = RowOfId(content, 1);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(content->IsItemSelected(row));
        ClickCheck(content, row);
        EXPECT_FALSE(content->IsItemSelected(row));
        EXPECT_EQ(categories->GetItemTriState(categories->m_typeRows[EGroupCategory::eTranscripts]), 2);

        // Key facts are chosen as a whole.
        SelectCategory(editor, EGroupCategory::eKeyFacts);
        EXPECT_FALSE(content->isEnabled());
        EXPECT_EQ(content->GetItemCount(), 0);

        dlg.NameEdit()->setText("Depositions");
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(m_driver.messages.empty());

    CDataGroup& group = dlg.Editor().GetGroup(false);
    EXPECT_EQ(group.GetName(), "Depositions");
    const int transcripts = dlg.Editor().GetFolderContentCount(EGroupCategory::eTranscripts);
    bnd::CDataGroupManager manager;
    ASSERT_EQ(manager.SaveGroups({&group}, {}, m_db.get(), false), 1);

    // The realtime transcript is not listed.
    ASSERT_EQ(transcripts, 2);
    EXPECT_EQ(Sql("SELECT Name, AllTx, AllDoc, AllPle, AllRes, AllKF, AllChar, AllOutline FROM QvGroup;"
                  "SELECT TranscriptId FROM GroupMembers WHERE TranscriptId IS NOT NULL ORDER BY 1;"
                  "SELECT COUNT(*) FROM GroupMembers WHERE DocumentId IS NOT NULL;")
                  .value_or("?"),
              "Depositions|0|0|1|1|1|1|1\n2\n3\n0\n");
}

// A taken name and an empty name are refused in turn; the dialog stays
// open and the stored group is as it was.
TEST_F(EditDataGroupTest, RefusedNameKeepsTheDialogOpenAndTheGroupUnchanged)
{
    SeedContent();
    CDataGroup stored("Alpha");
    bnd::CDataGroupManager manager;
    ASSERT_EQ(manager.SaveGroups({&stored}, {}, m_db.get(), false), 1);

    NameValidator validator;
    validator.taken = {"Beta"};
    CEditDataGroupDlg dlg(&validator, nullptr, false, m_registry, m_shell);
    CDataGroup loaded(stored.GetId(), nullptr, m_db.get());
    ASSERT_TRUE(loaded.Load(m_db.get()));
    dlg.Editor().SetGroup(loaded);
    m_driver.Then([&](QDialog& shown) {
        EXPECT_EQ(dlg.NameEdit()->text(), "Alpha");
        CGroupCategoryListCtrl* categories = dlg.Editor().CategoryList();
        ClickCheck(categories, categories->m_typeRows[EGroupCategory::ePleadings]);
        dlg.NameEdit()->setText("Beta");
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        dlg.NameEdit()->setText("");
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        shown.reject();
    });
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(m_driver.messages, (std::vector<std::string>{
                                     "Group name already exists. Please enter a different group name.",
                                     "Groups must have a name."}));
    EXPECT_EQ(dlg.Editor().Group().GetName(), "Alpha");
    EXPECT_EQ(Sql("SELECT Name, AllPle FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;").value_or("?"),
              "Alpha|1\n0\n");
}

// The category states follow the case: a type without items is cleared, an
// explicit list naming every item becomes select-all (so later items
// belong to the group), a partial list shows as mixed.
TEST_F(EditDataGroupTest, CategoryStatesFollowTheCasesItems)
{
    SeedContent();
    Exec({"DELETE FROM Pleading"});
    CEditDataGroupCtrl editor(m_registry, m_shell, true, false, false);
    CDataGroup group("G");
    group.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({1, 2, 3, 4});
    group.GetContentSet(EGroupCategory::eResearch)->SetExplicit({2});
    editor.OnInitDialog();
    editor.SetGroup(group);
    EXPECT_EQ(editor.ShownCategory(), EGroupCategory::eTranscripts);
    CGroupCategoryListCtrl* categories = editor.CategoryList();
    auto state = [&](int type) { return categories->GetItemTriState(categories->m_typeRows[type]); };
    EXPECT_EQ(state(EGroupCategory::ePleadings), 0);
    EXPECT_FALSE(editor.Group().GetContentSet(EGroupCategory::ePleadings)->GetAllFlag());
    EXPECT_EQ(state(EGroupCategory::eDocuments), 1);
    EXPECT_TRUE(editor.Group().GetContentSet(EGroupCategory::eDocuments)->SelectsAll());
    EXPECT_EQ(state(EGroupCategory::eResearch), 2);
    EXPECT_EQ(editor.Group().GetContentSet(EGroupCategory::eResearch)->GetIncluded(), std::set<int32_t>{2});

    // Unticking every research item by hand leaves none selected.
    SelectCategory(editor, EGroupCategory::eResearch);
    CContentSelectionListCtrl* content = editor.ContentList();
    ASSERT_EQ(content->GetItemCount(), 2);
    ClickCheck(content, RowOfId(content, 2));
    EXPECT_EQ(state(EGroupCategory::eResearch), 0);

    // A group set while research is shown keeps it shown, bound to the new
    // group's selection.
    CDataGroup other("H");
    other.GetContentSet(EGroupCategory::eResearch)->SetExplicit({1});
    editor.SetGroup(other);
    EXPECT_EQ(editor.ShownCategory(), EGroupCategory::eResearch);
    ASSERT_EQ(content->GetItemCount(), 2);
    EXPECT_TRUE(content->IsItemSelected(RowOfId(content, 1)));
    EXPECT_FALSE(content->IsItemSelected(RowOfId(content, 2)));
    EXPECT_EQ(editor.GetFolderContentCount(7), -1);
}

// The header check of the category list selects or clears every type.
TEST_F(EditDataGroupTest, HeaderCheckSetsEveryType)
{
    SeedContent();
    CEditDataGroupCtrl editor(m_registry, m_shell, false, false, false);
    editor.OnInitDialog();
    editor.CategoryList()->OnHeaderClick(0, Qt::LeftButton);
    CDataGroup& cleared = editor.GetGroup(false);
    for (int type = 0; type < EGroupCategory::kMemberTypeCount; ++type)
        EXPECT_FALSE(cleared.GetContentSet(type)->GetAllFlag()) << type;
    EXPECT_FALSE(cleared.GetAllNotes());
    editor.CategoryList()->OnHeaderClick(0, Qt::LeftButton);
    EXPECT_TRUE(editor.GetGroup(false).IsWholeCase());
}

// Items that cannot be counted (the case is not open) fail the set-up
// with the type's message, to the caller.
TEST_F(EditDataGroupTest, UncountableItemsFailTheSetUp)
{
    CLocalBinderDB closed(CBinderDBConstruct{m_project, true});
    CEditDataGroupCtrl editor(m_registry, std::make_shared<CBinderDBShell>(&closed), false, false, false);
    EXPECT_EQ(editor.GetFolderContentCount(EGroupCategory::eDocuments), -1);
    try {
        editor.OnInitDialog();
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 0);
        EXPECT_EQ(e->GetError(), "Failed to get transcript count.");
    }
}

}  // namespace
