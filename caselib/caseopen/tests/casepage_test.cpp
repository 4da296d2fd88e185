// The case page on a sheet of its own over a registered repository
// controller: the stored order, what each kind of item tells the user, the
// sort box and the repository dialog refilling the tree, and Help.
#include "caselib/caseopen/casepage.h"

#include "caselib/caseopen/casetree.h"
#include "caselib/caseopen/reposdialog.h"
#include "caselib/caseopen/tests/casetreefixture.h"
#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/caseopen/tests/reposfixture.h"
#include "caselib/caseopen/wizardsheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using caseopen::CCaseTreeCtrl;
using caseopen::CSelectCasePage;
using caseopen::CWizardSheet;

namespace {

// Two repositories sit beside the local one: Alpha Server at a plain host and Remote at a host
// with "://". Their cases differ in flag and path, so that each gives the page another reason to
// report. A test that needs a certain order stores it before calling Show().
class CasePageTest : public caseopentest::ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Has to come before MakeController(), which reads the registry list; the base SetUp() has
        // to come before both.
        ListLocalCase(1, "One", "M1", m_dir.Path() + "/missing-one.xyz");
        MakeController();
        // AddRepository() appends to the controller's own list, so it can run only once
        // MakeController() has filled m_ctlr.
        m_server = AddRepository("Alpha Server", "alpha", 7);
        AddCase(m_server, "Gone", "M2", 0, m_dir.Path() + "/missing.xyz");
        AddCase(m_server, "Away", "M3", NGRepos::CCase::kOffline);
        m_remote = AddRepository("Remote", "https://ras.example", 9);
        AddCase(m_remote, "Far", "M4", 0, "nowhere");
    }
    void TearDown() override
    {
        // The sheet was given only a raw pointer to the page, so the page goes first. The
        // controller goes last, in the base TearDown(), because the tree's items refer to its
        // repositories and cases.
        m_page.reset();
        m_sheet.reset();
        ControllerTest::TearDown();
    }

    // Builds a new sheet and page on every call. Before a second call in one test, reset m_page
    // and then m_sheet; otherwise the assignment to m_sheet destroys the old sheet while its page
    // is still alive.
    CSelectCasePage& Show()
    {
        m_sheet = std::make_unique<CWizardSheet>();
        m_page = std::make_unique<CSelectCasePage>();
        m_sheet->AddPage(m_page.get());
        m_sheet->show();
        return *m_page;
    }
    // Searches below collapsed repositories too and returns the first match, or null. The text
    // must match in full, so a case in the repository order needs its three blanks and bracket, as
    // in "Gone   [M2]".
    QTreeWidgetItem* Find(const std::string& text)
    {
        const QList<QTreeWidgetItem*> found = m_page->CaseTree()->findItems(
            QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Select(const std::string& text)
    {
        QTreeWidgetItem* item = Find(text);
        // A failed ASSERT leaves only Select(); the calling test goes on with the old selection.
        ASSERT_NE(item, nullptr) << text;
        m_page->CaseTree()->setCurrentItem(item);
    }
    std::string Status() const
    {
        // isVisibleTo() asks whether the page itself hides the text, whatever the state of the
        // windows above it. The "<hidden>" marker keeps a hidden text apart from one shown empty.
        return m_page->StatusText()->isVisibleTo(m_page.get()) ? m_page->StatusText()->text().toStdString()
                                                                 : std::string("<hidden>");
    }
    bool PathShown() const { return m_page->PathBox()->isVisibleTo(m_page.get()); }
    bool NextEnabled() const { return m_sheet->GetButton(caseopen::kIdWizNext)->isEnabled(); }

    NGRepos::CRepository* m_server = nullptr;
    NGRepos::CRepository* m_remote = nullptr;
    std::unique_ptr<CWizardSheet> m_sheet;
    std::unique_ptr<CSelectCasePage> m_page;
};

TEST_F(CasePageTest, StoredOrderIsReadWithoutLetterCase)
{
    struct Case {
        const char* stored;
        CCaseOpenDlgSettings::ESortMode mode;
        const char* shown;
    };
    // The stored words differ from each other in letter case on purpose. "Sideways" names no order
    // and ends up alphabetical.
    const Case cases[] = {
        {"MATTER", CCaseOpenDlgSettings::ecMatter, "List Cases by Client-Matter"},
        {"repos", CCaseOpenDlgSettings::ecRepos, "List Cases by Repository"},
        {"MyCases", CCaseOpenDlgSettings::ecMyCases, "List My Favorite Cases"},
        {"Sideways", CCaseOpenDlgSettings::ecAlpha, "List Cases Alphabetically"},
        {nullptr, CCaseOpenDlgSettings::ecAlpha, "List Cases Alphabetically"},
    };
    for (const Case& c : cases) {
        if (c.stored != nullptr)
            fwtest::PutString("Settings\\OpenCase", "ListMode", c.stored);
        CSelectCasePage& page = Show();
        EXPECT_EQ(page.GetCurrentSortMode(), c.mode) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(page.SortBox()->currentText().toStdString(), c.shown);
        EXPECT_EQ(page.CaseTree()->GetSortMode(), c.mode);
        EXPECT_EQ(page.SortBox()->count(), 4);
        m_page.reset();
        m_sheet.reset();
        fwtest::PutString("Settings\\OpenCase", "ListMode", "Alpha");
    }
    // Nothing in the page writes the order back.
    EXPECT_EQ(fwtest::StoredString("Settings\\OpenCase", "ListMode"), "Alpha");
}

TEST_F(CasePageTest, EachItemTellsWhyItCannotBeOpened)
{
    // Only the repository order has items for the repositories themselves, and this test selects
    // those as well as cases.
    fwtest::PutString("Settings\\OpenCase", "ListMode", "Repos");
    Show();
    EXPECT_EQ(m_page->WizardButtons() & caseopen::kWizBack, 0u);
    EXPECT_FALSE(PathShown());
    EXPECT_EQ(Status(), "<hidden>");
    EXPECT_FALSE(m_sheet->GetButton(caseopen::kIdWizFinish)->isVisible());

    Select("Local cases");
    EXPECT_EQ(Status(), "<hidden>");
    EXPECT_FALSE(PathShown());

    Select("Alpha Server");
    EXPECT_EQ(Status(), "This repository is not connected.");
    // Having a builder is enough to move the text from "not connected" to "not logged on"; nobody
    // logs on here.
    m_server->Online().SetBuilder(QVFC::TPtr<QVDB::IFactoryBuilder>(
        new caseopentest::FileBuilder(QVDB::SConnect(QVDB::SConnectBase::eDirect), m_dir.Path() + "/none.mdf")));
    // Selecting the item that is already current signals no change in Qt, so the selection goes
    // away and comes back to have the status worked out again.
    Select("Local cases");
    Select("Alpha Server");
    EXPECT_EQ(Status(), "Not logged on to this repository.");
    EXPECT_FALSE(PathShown());
    // The builder is taken out again, so the case checks below run against an unconnected
    // repository.
    m_server->Online().SetBuilder(QVFC::TPtr<QVDB::IFactoryBuilder>());

    Find("Alpha Server")->setExpanded(true);
    Select("Gone   [M2]");
    EXPECT_TRUE(PathShown());
    EXPECT_EQ(m_page->PathBox()->text().toStdString(), m_dir.Path() + "/missing.xyz");
    EXPECT_EQ(Status(), "This case is not currently accessible.");
    EXPECT_FALSE(NextEnabled());

    // The offline flag adds the second sentence, after a "\r\n"; "Gone" has no such flag and got
    // the first sentence alone.
    Select("Away   [M3]");
    EXPECT_EQ(Status(), "This case is not currently accessible.\r\nIt may be offline on another computer.");

    // A remote-access case is reached through its server, whatever its path.
    Find("Remote")->setExpanded(true);
    Select("Far   [M4]");
    EXPECT_EQ(Status(), "<hidden>");
    EXPECT_TRUE(PathShown());
    // No wizard behind this sheet: nothing opens, so no Next.
    EXPECT_FALSE(NextEnabled());
}

TEST_F(CasePageTest, SortBoxRefillsOnlyForAnotherOrder)
{
    Show();
    ASSERT_EQ(m_page->GetCurrentSortMode(), CCaseOpenDlgSettings::ecAlpha);
    // Goes into the controller's list only. The tree learns of it at its next refill, which makes
    // "Later" the sign of whether a refill took place.
    AddCase(m_server, "Later", "");
    m_page->OnSortModeChanged();
    EXPECT_EQ(Find("Later"), nullptr) << "the order in force is not filled again";
    m_page->SortBox()->SetSortMode(CCaseOpenDlgSettings::ecMatter);
    EXPECT_EQ(m_page->GetCurrentSortMode(), CCaseOpenDlgSettings::ecMatter);
    EXPECT_NE(Find(" <none>   [Later]"), nullptr);
    EXPECT_EQ(fwtest::StoredString("Settings\\OpenCase", "ListMode"), std::nullopt);

    // A mode no entry carries selects nothing; with no entry selected the
    // box answers alphabetical.
    m_page->SortBox()->SetSortMode(static_cast<CCaseOpenDlgSettings::ESortMode>(9));
    EXPECT_EQ(m_page->SortBox()->currentIndex(), -1);
    EXPECT_EQ(m_page->SortBox()->GetSortMode(), CCaseOpenDlgSettings::ecAlpha);
}

TEST_F(CasePageTest, RepositoryDialogRefillsTheTreeEvenWhenCancelled)
{
    caseopentest::DialogDriver driver;
    Show();
    AddCase(m_server, "Later", "");
    // Registered before the click, so that the answer is ready when the dialog opens.
    driver.Then([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Repositories");
        dialog.reject();
    });
    caseopentest::Click(m_page->RepositoriesButton());
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_NE(Find("Later"), nullptr);
}

TEST_F(CasePageTest, HelpShowsTheCasePageTopic)
{
    std::vector<int> topics;
    // The hook holds a reference to the local topics, so the old hook must be put back before the
    // test returns.
    caseopen::HelpTopicHook old = caseopen::SetHelpTopicHook([&](int topic) { topics.push_back(topic); });
    Show();
    caseopentest::Click(m_sheet->GetButton(caseopen::kIdHelp));
    caseopen::SetHelpTopicHook(old);
    EXPECT_EQ(topics, std::vector<int>{5000});
}

}  // namespace
