// The data-groups dialog over a case made from the template: groups made,
// edited, copied and deleted through it, what OK stored read back with
// sqlite3.
#include "caselib/caseopen/datagroupsdlg.h"

#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/framework/datagroupmanager.h"
#include "caselib/framework/tests/casefixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DataGroups;

namespace {

class DataGroupsDlgTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        m_manager = std::make_shared<bnd::CDataGroupManager>();
        ASSERT_TRUE(m_registry->Register(m_manager, false));
    }
    void Store(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            CDataGroup group(name);
            ASSERT_EQ(m_manager->SaveGroups({&group}, {}, m_db.get(), false), 1);
        }
    }
    static std::vector<std::string> Rows(CDataGroupListCtrl* list)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            rows.push_back(list->topLevelItem(row)->text(0).toStdString());
        return rows;
    }
    static void Select(CManageDataGroupsDlg& dlg, const std::string& text)
    {
        CDataGroupListCtrl* list = dlg.List();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(0).toStdString() == text)
                list->setCurrentItem(list->topLevelItem(row));
    }
    static void Press(CManageDataGroupsDlg& dlg, int id) { QTest::mouseClick(dlg.Button(id), Qt::LeftButton); }
    // The properties dialog's answer: the name typed, then OK.
    void NameAndOk(const std::string& name, std::string* suggested = nullptr)
    {
        m_driver.Then([name, suggested](QDialog& shown) {
            auto& props = caseopentest::As<CEditDataGroupDlg>(shown);
            if (suggested)
                *suggested = props.NameEdit()->text().toStdString();
            props.NameEdit()->setText(QString::fromStdString(name));
            QTest::mouseClick(props.OkButton(), Qt::LeftButton);
        });
    }
    std::string StoredNames() const
    {
        return Sql("SELECT Name FROM QvGroup ORDER BY Name COLLATE NOCASE;").value_or("?");
    }

    caseopentest::DialogDriver m_driver;
    std::shared_ptr<bnd::CDataGroupManager> m_manager;
};

// Rows are " " plus the name, without regard to case; a header click
// reverses them and shows the down arrow.
TEST_F(DataGroupsDlgTest, GroupsAreListedByNameAndTheHeaderReversesThem)
{
    Store({"Beta", "alpha"});
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" alpha", " Beta"}));
    dlg.List()->OnHdnItemclick();
    EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" Beta", " alpha"}));
    EXPECT_EQ(dlg.List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A group added while descending goes to its place.
    dlg.List()->AddGroup(CDataGroup("Gamma"));
    EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" Gamma", " Beta", " alpha"}));
}

// New makes a group through the properties dialog; OK stores it and hands
// back the selected group.
TEST_F(DataGroupsDlgTest, NewGroupIsStoredOnOk)
{
    Store({"alpha"});
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    m_driver.Then([&](QDialog&) {
        EXPECT_TRUE(dlg.Button(CManageDataGroupsDlg::kIdcNew)->isEnabled());
        EXPECT_FALSE(dlg.Button(CManageDataGroupsDlg::kIdcEdit)->isEnabled());
        NameAndOk("Witnesses");
        Press(dlg, CManageDataGroupsDlg::kIdcNew);
        EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" alpha", " Witnesses"}));
        Select(dlg, " Witnesses");
        EXPECT_TRUE(dlg.Button(CManageDataGroupsDlg::kIdcEdit)->isEnabled());
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(StoredNames(), "alpha\nWitnesses\n");
    ASSERT_NE(dlg.GetChosenGroup(), nullptr);
    EXPECT_EQ(dlg.GetChosenGroup()->GetName(), "Witnesses");
    EXPECT_FALSE(dlg.GetChosenGroup()->IsNew());
}

// A rename to another listed name in any case is refused; the own name
// in another case is accepted and stored.
TEST_F(DataGroupsDlgTest, EditRefusesAnotherGroupsNameAndKeepsItsOwn)
{
    Store({"alpha", "Beta"});
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    m_driver.Then([&](QDialog&) {
        Select(dlg, " alpha");
        m_driver.Then([](QDialog& shown) {
            auto& props = caseopentest::As<CEditDataGroupDlg>(shown);
            props.NameEdit()->setText("BETA");
            QTest::mouseClick(props.OkButton(), Qt::LeftButton);
            EXPECT_TRUE(shown.isVisible());
            props.NameEdit()->setText("ALPHA");
            QTest::mouseClick(props.OkButton(), Qt::LeftButton);
        });
        Press(dlg, CManageDataGroupsDlg::kIdcEdit);
        EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" ALPHA", " Beta"}));
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(m_driver.messages,
              std::vector<std::string>{"Group name already exists. Please enter a different group name."});
    EXPECT_EQ(StoredNames(), "ALPHA\nBeta\n");
}

// New then Delete stores nothing; Edit then Delete deletes the stored
// group and does not store it again.
TEST_F(DataGroupsDlgTest, DeletedGroupsAreNotStored)
{
    Store({"alpha", "Beta"});
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    m_driver.Then([&](QDialog&) {
        NameAndOk("Fresh");
        Press(dlg, CManageDataGroupsDlg::kIdcNew);
        Select(dlg, " Fresh");
        Press(dlg, CManageDataGroupsDlg::kIdcDelete);
        NameAndOk("alpha2");
        Select(dlg, " alpha");
        Press(dlg, CManageDataGroupsDlg::kIdcEdit);
        Select(dlg, " alpha2");
        Press(dlg, CManageDataGroupsDlg::kIdcDelete);
        EXPECT_EQ(Rows(dlg.List()), std::vector<std::string>{" Beta"});
        dlg.List()->clearSelection();
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(StoredNames(), "Beta\n");
    EXPECT_EQ(dlg.GetChosenGroup(), nullptr);
}

// Copy suggests "Copied Group", refused while a group of that name is
// listed; Cancel of the data-groups dialog stores nothing.
TEST_F(DataGroupsDlgTest, CopySuggestsCopiedGroupAndCancelStoresNothing)
{
    Store({"alpha", "Copied Group"});
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    std::string suggested;
    m_driver.Then([&](QDialog& shown) {
        Select(dlg, " alpha");
        m_driver.Then([&](QDialog& props) {
            auto& p = caseopentest::As<CEditDataGroupDlg>(props);
            suggested = p.NameEdit()->text().toStdString();
            QTest::mouseClick(p.OkButton(), Qt::LeftButton);
            EXPECT_TRUE(props.isVisible());
            p.NameEdit()->setText("Second");
            QTest::mouseClick(p.OkButton(), Qt::LeftButton);
        });
        Press(dlg, CManageDataGroupsDlg::kIdcCopy);
        EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{" alpha", " Copied Group", " Second"}));
        shown.reject();
    });
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(suggested, "Copied Group");
    EXPECT_EQ(StoredNames(), "alpha\nCopied Group\n");
}

// The picker shows only the list and its three buttons, stores nothing
// and hands back the selected group.
TEST_F(DataGroupsDlgTest, PickerStoresNothingAndHandsBackTheChoice)
{
    Store({"alpha"});
    CManageDataGroupsDlgEx dlg(m_registry, m_shell, nullptr, true);
    m_driver.Then([&](QDialog&) {
        for (int id : {CManageDataGroupsDlg::kIdcNew, CManageDataGroupsDlg::kIdcEdit, CManageDataGroupsDlg::kIdcCopy,
                       CManageDataGroupsDlg::kIdcDelete})
            EXPECT_FALSE(dlg.Button(id)->isVisible()) << id;
        dlg.List()->AddGroup(CDataGroup("Unsaved"));
        Select(dlg, " alpha");
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(StoredNames(), "alpha\n");
    ASSERT_NE(dlg.GetChosenGroup(), nullptr);
    EXPECT_EQ(dlg.GetChosenGroup()->GetName(), "alpha");
}

// A store that fails (the name belongs to a hidden group) is reported;
// the dialog closes without a chosen group and the case is unchanged.
TEST_F(DataGroupsDlgTest, FailedStoreIsReportedAndChoosesNothing)
{
    Store({"alpha", "Hidden"});
    ASSERT_TRUE(Sql("UPDATE QvGroup SET IsVisible = 0 WHERE Name = 'Hidden';").has_value());
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    m_driver.Then([&](QDialog&) {
        EXPECT_EQ(Rows(dlg.List()), std::vector<std::string>{" alpha"});
        NameAndOk("Hidden");
        Press(dlg, CManageDataGroupsDlg::kIdcNew);
        Select(dlg, " Hidden");
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_EQ(m_driver.messages.size(), 1u);
    EXPECT_NE(m_driver.messages[0].find("Hidden"), std::string::npos) << m_driver.messages[0];
    EXPECT_EQ(dlg.GetChosenGroup(), nullptr);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QvGroup;").value_or("?"), "2\n");
}

// A user without access to outlines, key facts, characters and notes is
// offered only the other types.
TEST_F(DataGroupsDlgTest, PropertiesOfferOnlyTheTypesTheUserMaySee)
{
    RegisterUser(1, 0);
    CManageDataGroupsDlg dlg(m_registry, m_shell, nullptr, false);
    int rows = -1;
    m_driver.Then([&](QDialog& shown) {
        m_driver.Then([&](QDialog& props) {
            auto& p = caseopentest::As<CEditDataGroupDlg>(props);
            CGroupCategoryListCtrl* categories = p.Editor().CategoryList();
            rows = categories->GetItemCount();
            EXPECT_EQ(categories->m_typeRows[EGroupCategory::eOutlines], -1);
            EXPECT_EQ(categories->m_typeRows[EGroupCategory::eNotes], -1);
            p.NameEdit()->setText("Limited");
            QTest::mouseClick(p.OkButton(), Qt::LeftButton);
        });
        Press(dlg, CManageDataGroupsDlg::kIdcNew);
        shown.accept();
    });
    dlg.DoModal();
    EXPECT_EQ(rows, 4);
}

// The editor's Groups button picks a stored group to edit.
TEST_F(DataGroupsDlgTest, EditorsGroupsButtonEditsThePickedGroup)
{
    CDataGroup stored("alpha");
    stored.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({2});
    ASSERT_EQ(m_manager->SaveGroups({&stored}, {}, m_db.get(), false), 1);
    CEditDataGroupCtrl editor(m_registry, m_shell, false, true, true);
    editor.OnInitDialog();
    ASSERT_NE(editor.GroupsButton(), nullptr);
    m_driver.Then([&](QDialog& shown) {
        auto& picker = caseopentest::As<CManageDataGroupsDlg>(shown);
        Select(picker, " alpha");
        QTest::mouseClick(caseopen::FindControl(&picker, 1), Qt::LeftButton);
    });
    QTest::mouseClick(editor.GroupsButton(), Qt::LeftButton);
    EXPECT_EQ(editor.Group().GetName(), "alpha");
    EXPECT_EQ(editor.Group().GetId(), stored.GetId());
    CGroupCategoryListCtrl* categories = editor.CategoryList();
    EXPECT_EQ(categories->GetItemTriState(categories->m_typeRows[EGroupCategory::eDocuments]), 2);
    EXPECT_EQ(StoredNames(), "alpha\n");
}

}  // namespace
