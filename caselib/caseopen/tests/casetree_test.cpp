// The case tree over a registered repository controller: the four orders
// with their texts and images, what is left out (excluded cases, cases that
// are no favourites, everything local without the local case server), the
// tooltips, the double-click's OK command and the limited form's check
// boxes.
#include "caselib/caseopen/casetree.h"

#include "caselib/caseopen/tests/casetreefixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using caseopen::CCaseTreeCtrl;
using caseopen::CReposTreeIconRef;

namespace {

// The server's cases are added in an order that is neither sorted nor grouped, and the limited
// form's test picks them by index: 0 beta, 1 Alpha, 2 gamma, 3 Delta, 4 Hidden. Adding a case in
// between shifts those indices and changes the expected lists.
class CaseTreeTest : public caseopentest::ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        ListLocalCase(1, "One", "M1", m_dir.Path() + "/one.xyz");
        MakeController();
        m_server = AddRepository("Alpha Server", "alpha", 7);
        AddCase(m_server, "beta", "");
        AddCase(m_server, "Alpha", "M2");
        AddCase(m_server, "gamma", "M1", NGRepos::CCase::kMyCases);
        AddCase(m_server, "Delta", "M1", NGRepos::CCase::kOffline);
        // Marked as removed, this case must appear in none of the expected lists, although its
        // repository still holds it.
        AddCase(m_server, "Hidden", "M9")->m_bRemoved = true;
        m_empty = AddRepository("Empty", "empty", 8);
        m_tree.CreateImageList();
    }
    void TearDown() override
    {
        // The check is static and would outlast this test's tree, so an override left in place
        // would carry over into the next test.
        CCaseTreeCtrl::SetLocalInstanceCheck({});
        // The tree is a plain member and lives on after TearDown(), while its items' records point
        // at the controller's repositories and cases. They are cleared before the base class lets
        // the controller go.
        m_tree.clear();
        ControllerTest::TearDown();
    }

    // Gives the direct children only, in the order of the tree, whether or not the parent is
    // expanded.
    static std::vector<std::string> Texts(const QTreeWidgetItem* parent)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts.push_back(parent->child(i)->text(0).toStdString());
        return texts;
    }
    std::vector<std::string> RootTexts() { return Texts(m_tree.invisibleRootItem()); }
    QTreeWidgetItem* Find(const std::string& text)
    {
        const QList<QTreeWidgetItem*> found =
            m_tree.findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    NGRepos::CRepository* m_server = nullptr;
    NGRepos::CRepository* m_empty = nullptr;
    CCaseTreeCtrl m_tree;
};

TEST_F(CaseTreeTest, EachOrderListsItsTextsSorted)
{
    struct Case {
        CCaseOpenDlgSettings::ESortMode mode;
        std::vector<std::string> root;
    };
    // The names mix upper and lower case to show that sorting ignores it: by character code
    // "Delta" would come before "beta". Only gamma carries the favourites flag, so it stands alone
    // in that order.
    const Case cases[] = {
        {CCaseOpenDlgSettings::ecAlpha, {"Alpha", "beta", "Delta", "gamma", "One"}},
        // No client-matter first; equal ones by name.
        {CCaseOpenDlgSettings::ecMatter,
         {" <none>   [beta]", "M1   [Delta]", "M1   [gamma]", "M1   [One]", "M2   [Alpha]"}},
        {CCaseOpenDlgSettings::ecMyCases, {"gamma"}},
        // Repositories in the manager's order, an empty one too.
        {CCaseOpenDlgSettings::ecRepos, {"Local cases", "Alpha Server", "Empty"}},
    };
    // One tree goes through all the orders, so each refill also has to remove the items of the one
    // before. The repository order comes last because the checks after the loop look at its items.
    for (const Case& c : cases) {
        m_tree.Refill(c.mode, false);
        EXPECT_EQ(RootTexts(), c.root) << c.mode;
        EXPECT_EQ(m_tree.GetSortMode(), c.mode);
    }
    ASSERT_EQ(m_tree.topLevelItemCount(), 3);
    // Under a repository the text is the name, three blanks and the matter in brackets; beta has
    // no matter and shows its bare name.
    EXPECT_EQ(Texts(m_tree.topLevelItem(0)), std::vector<std::string>{"One   [M1]"});
    EXPECT_EQ(Texts(m_tree.topLevelItem(1)),
              (std::vector<std::string>{"Alpha   [M2]", "beta", "Delta   [M1]", "gamma   [M1]"}));
    EXPECT_EQ(m_tree.topLevelItem(2)->childCount(), 0);
    EXPECT_FALSE(m_tree.topLevelItem(1)->isExpanded());
    EXPECT_TRUE(m_tree.rootIsDecorated());
    m_tree.Refill(CCaseOpenDlgSettings::ecAlpha, false);
    // Expand marks at the root belong to the repository order; the flat lists do without them.
    EXPECT_FALSE(m_tree.rootIsDecorated());
}

TEST_F(CaseTreeTest, ImagesTellKindAndState)
{
    NGRepos::CRepository* remote = AddRepository("Remote", "https://ras.example", 9);
    AddCase(remote, "Far", "");
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("Local cases")), CReposTreeIconRef::eLocalRepository);
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("Alpha Server")), CReposTreeIconRef::eServerRepository);
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("Remote")), CReposTreeIconRef::eRemoteAccessRepository);
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("One   [M1]")), CReposTreeIconRef::eLocalCase);
    // The offline flag decides the image here, although the case belongs to a network repository
    // just as beta does.
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("Delta   [M1]")), CReposTreeIconRef::eOfflineCase);
    EXPECT_EQ(CCaseTreeCtrl::ItemImage(Find("beta")), CReposTreeIconRef::eNetworkCase);
    EXPECT_FALSE(m_tree.GetPageIcon().isNull());

    // Tooltips: the server, a case's path, the server of a remote-access case.
    EXPECT_EQ(Find("Alpha Server")->toolTip(0).toStdString(), "alpha");
    EXPECT_TRUE(Find("Local cases")->toolTip(0).isEmpty());
    EXPECT_EQ(Find("beta")->toolTip(0).toStdString(), "\\\\server\\cases\\beta.xyz");
    // Far was given the default path under \\server\cases, yet its tooltip shows the host of its
    // repository instead.
    EXPECT_EQ(Find("Far")->toolTip(0).toStdString(), "https://ras.example");
}

TEST_F(CaseTreeTest, WithoutTheLocalCaseServerNothingLocalIsListed)
{
    CCaseTreeCtrl::SetLocalInstanceCheck([] { return false; });
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    EXPECT_EQ(RootTexts(), (std::vector<std::string>{"Alpha Server", "Empty"}));
    // Delta is missing as well: an offline case counts as local even though it is listed under a
    // network repository.
    EXPECT_EQ(Texts(m_tree.topLevelItem(0)), (std::vector<std::string>{"Alpha   [M2]", "beta", "gamma   [M1]"}));
}

TEST_F(CaseTreeTest, SelectionGivesTheRecordAndThePath)
{
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    EXPECT_EQ(m_tree.GetSelectedItemData(), nullptr);
    EXPECT_EQ(m_tree.GetSelectedCasePath(), "");
    // setSelected() does not move the current item, so these checks show that the getters go by
    // the selection.
    Find("Alpha Server")->setSelected(true);
    ASSERT_NE(m_tree.GetSelectedItemData(), nullptr);
    EXPECT_EQ(m_tree.GetSelectedItemData()->kind, CCaseTreeCtrl::eRepositoryItem);
    EXPECT_EQ(m_tree.GetSelectedItemData()->object, m_server);
    EXPECT_EQ(m_tree.GetSelectedCase(), nullptr);
    // setSelected() adds to what is selected, so the repository has to be deselected before the
    // case is picked.
    m_tree.clearSelection();
    Find("beta")->setSelected(true);
    ASSERT_NE(m_tree.GetSelectedCase(), nullptr);
    EXPECT_EQ(m_tree.GetSelectedCase()->GetName(), "beta");
    EXPECT_EQ(m_tree.GetSelectedCasePath(), "\\\\server\\cases\\beta.xyz");
    // Repository items only in the repository order.
    m_tree.Refill(CCaseOpenDlgSettings::ecAlpha, false);
    EXPECT_EQ(m_tree.InsertReposItem(m_server), nullptr);
    // Still the four listed server cases and One: the refused insert left nothing behind.
    EXPECT_EQ(m_tree.topLevelItemCount(), 5);
}

TEST_F(CaseTreeTest, DoubleClickOnACaseAsksForOk)
{
    // The clicks are aimed by item rectangles, which need a tree that has a size and is shown.
    m_tree.resize(400, 300);
    m_tree.show();
    QSignalSpy ok(&m_tree, &CCaseTreeCtrl::OkCommand);
    // Clicks either 24 pixels in from the row's left edge, on the item, or 4 pixels short of the
    // viewport's right edge, beyond the label.
    const auto doubleClick = [this](QTreeWidgetItem* item, bool farRight) {
        const QRect row = m_tree.visualItemRect(item);
        const QPoint at(farRight ? m_tree.viewport()->width() - 4 : row.left() + 24, row.center().y());
        QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };

    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    doubleClick(Find("Alpha Server"), false);
    EXPECT_EQ(ok.count(), 0);
    // An item under a collapsed parent has no rectangle to aim at.
    Find("Alpha Server")->setExpanded(true);
    doubleClick(Find("beta"), true);
    EXPECT_EQ(ok.count(), 0) << "right of the label outside full-row mode";
    doubleClick(Find("beta"), false);
    EXPECT_EQ(ok.count(), 1);

    m_tree.Refill(CCaseOpenDlgSettings::ecAlpha, false);
    // In the flat order the whole row counts, so the far right click that did nothing above now
    // raises the running count from 1 to 2.
    doubleClick(Find("beta"), true);
    EXPECT_EQ(ok.count(), 2);
}

TEST_F(CaseTreeTest, LimitedFormChecksCasesAndTheirRepository)
{
    // Takes beta, Alpha and Delta from the server and One from the local repository; gamma is left
    // out. The tree is handed the vector's address, so the vector has to stay alive while the tree
    // is filled from it.
    const std::vector<NGRepos::CCase*> available{m_server->Cases()[0].get(), m_server->Cases()[1].get(),
                                                 m_server->Cases()[3].get(), Local()->Cases()[0].get()};
    m_server->Cases()[1]->m_bReserved = true;
    m_tree.SetListKind(1);
    m_tree.SetAvailableCases(&available);
    // The kind and the available cases are set first because Refill() works from them. The true
    // keeps the marks, which is why Alpha, reserved above, starts checked.
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, true);

    QTreeWidgetItem* server = Find("Alpha Server");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->isExpanded());
    // beta unchecked, Alpha marked, Delta offline: checked.
    EXPECT_EQ(m_tree.GetItemCheck(Find("beta")), CCaseTreeCtrl::eUnchecked);
    EXPECT_EQ(m_tree.GetItemCheck(Find("Alpha   [M2]")), CCaseTreeCtrl::eChecked);
    EXPECT_EQ(m_tree.GetItemCheck(Find("Delta   [M1]")), CCaseTreeCtrl::eChecked);
    // Two of the three cases listed under the server are checked, so the server shows the mixed
    // state.
    EXPECT_EQ(m_tree.GetItemCheck(server), CCaseTreeCtrl::eMixed);
    EXPECT_EQ(m_tree.GetItemCheck(Find("One   [M1]")), CCaseTreeCtrl::eUnchecked);

    // Toggling a mixed repository checks all its cases rather than clearing them.
    m_tree.ToggleCheck(server);
    for (const char* name : {"beta", "Alpha   [M2]", "Delta   [M1]"})
        EXPECT_EQ(m_tree.GetItemCheck(Find(name)), CCaseTreeCtrl::eChecked) << name;
    EXPECT_EQ(m_tree.GetItemCheck(server), CCaseTreeCtrl::eChecked);

    // The space key toggles the current item; its repository follows.
    m_tree.setCurrentItem(Find("beta"));
    QTest::keyClick(&m_tree, Qt::Key_Space);
    EXPECT_EQ(m_tree.GetItemCheck(Find("beta")), CCaseTreeCtrl::eUnchecked);
    EXPECT_EQ(m_tree.GetItemCheck(server), CCaseTreeCtrl::eMixed);

    // A click on the check box toggles it once; a click on the label does not.
    m_tree.resize(400, 300);
    m_tree.show();
    const QRect row = m_tree.visualItemRect(Find("beta"));
    // 8 pixels from the row's left edge hits the check box, 60 pixels the label. The space key
    // left beta unchecked, so one toggle gives checked, and a second one would show as unchecked.
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 8, row.center().y()));
    EXPECT_EQ(m_tree.GetItemCheck(Find("beta")), CCaseTreeCtrl::eChecked);
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 60, row.center().y()));
    EXPECT_EQ(m_tree.GetItemCheck(Find("beta")), CCaseTreeCtrl::eChecked);

    // Without the marks kept, only offline cases start checked.
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    // Alpha is still reserved, but a refill with false ignores that mark.
    EXPECT_EQ(m_tree.GetItemCheck(Find("Alpha   [M2]")), CCaseTreeCtrl::eUnchecked);
}

// The list kind alone is not enough: with no available cases set, the tree stays empty even though
// the controller has repositories and cases.
TEST_F(CaseTreeTest, LimitedFormWithoutCasesFillsNothing)
{
    m_tree.SetListKind(1);
    m_tree.Refill(CCaseOpenDlgSettings::ecRepos, false);
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
}

}  // namespace
