// The wizard sheet with pages of the test's own: activation and the
// buttons each page's flags give, Next / Back / Finish / Cancel as the
// pages answer them, the buttons' places and the pages' anchored controls.
#include "caselib/caseopen/wizardsheet.h"

#include "caselib/caseopen/tests/dialogdriver.h"
#include "testsupport/qtevents.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using caseopen::CCaseOpenWizPage;
using caseopen::CWizardSheet;

namespace {

class SheetPage : public CCaseOpenWizPage {
public:
    explicit SheetPage(const std::string& title) : CCaseOpenWizPage(100)
    {
        SetCaption("Sheet Test");
        SetHeaderTitle(title);
        SetHeaderSubTitle(title + " below");
    }
    bool OnInitDialog() override
    {
        ++inits;
        return CCaseOpenWizPage::OnInitDialog();
    }
    int OnWizardNext() override { return next; }
    bool OnWizardFinish() override { return finish; }
    void ShowHelp() override { ++helps; }

    int inits = 0;
    int helps = 0;
    int next = caseopen::kWizMove;
    bool finish = true;
};

class WizardSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sheet.AddPage(&m_first);
        m_sheet.AddPage(&m_second);
    }
    void TearDown() override
    {
        m_sheet.RemovePage(1);
        m_sheet.RemovePage(0);
    }
    QPushButton* Button(int id) { return m_sheet.GetButton(id); }
    bool Usable(int id) { return Button(id)->isVisible() && Button(id)->isEnabled(); }
    // In the sheet's coordinates.
    QRect Place(int id) { return QRect(Button(id)->mapTo(&m_sheet, QPoint(0, 0)), Button(id)->size()); }

    CWizardSheet m_sheet;
    SheetPage m_first{"First"};
    SheetPage m_second{"Second"};
};

TEST_F(WizardSheetTest, PagesSetTheButtonsAndMoveOn)
{
    m_sheet.show();
    ASSERT_EQ(m_sheet.GetActivePage(), &m_first);
    EXPECT_EQ(m_first.inits, 1);
    EXPECT_EQ(m_second.inits, 0) << "a page is set up on its first activation";
    EXPECT_EQ(m_sheet.windowTitle().toStdString(), "Sheet Test");
    // The first of two pages: no Back, and Next only when the page says so.
    EXPECT_FALSE(Usable(caseopen::kIdWizBack));
    EXPECT_FALSE(Usable(caseopen::kIdWizNext));
    EXPECT_FALSE(Button(caseopen::kIdWizFinish)->isVisible());
    m_first.EnableNext(true);
    EXPECT_TRUE(Usable(caseopen::kIdWizNext));

    m_first.next = caseopen::kWizStay;
    caseopentest::Click(Button(caseopen::kIdWizNext));
    EXPECT_EQ(m_sheet.GetActivePage(), &m_first);
    m_first.next = caseopen::kWizMove;
    caseopentest::Click(Button(caseopen::kIdWizNext));
    ASSERT_EQ(m_sheet.GetActivePage(), &m_second);
    // The last page: Back and Next by activation.
    EXPECT_EQ(m_second.WizardButtons(), uint32_t(caseopen::kWizBack | caseopen::kWizNext));
    EXPECT_TRUE(Usable(caseopen::kIdWizBack));

    // Finish takes Next's place.
    const QRect next = Place(caseopen::kIdWizNext);
    m_second.EnableFinish(true);
    EXPECT_TRUE(Usable(caseopen::kIdWizFinish));
    EXPECT_FALSE(Button(caseopen::kIdWizNext)->isVisible());
    EXPECT_EQ(Place(caseopen::kIdWizFinish), next);

    caseopentest::Click(Button(caseopen::kIdWizBack));
    EXPECT_EQ(m_sheet.GetActivePage(), &m_first);
    EXPECT_EQ(m_first.inits, 1);
    // Flags belong to the page: they survive leaving it.
    caseopentest::Click(Button(caseopen::kIdWizNext));
    EXPECT_EQ(m_second.WizardButtons() & caseopen::kWizFinish, uint32_t(caseopen::kWizFinish));

    caseopentest::Click(Button(caseopen::kIdHelp));
    EXPECT_EQ(m_second.helps, 1);
}

TEST_F(WizardSheetTest, FinishAndCancelEndTheRun)
{
    caseopentest::DialogDriver driver;
    driver.Then([this](QDialog&) {
        m_first.EnableNext(true);
        caseopentest::Click(Button(caseopen::kIdWizNext));
        m_second.EnableFinish(true);
        m_second.finish = false;
        caseopentest::Click(Button(caseopen::kIdWizFinish));
        EXPECT_TRUE(m_sheet.isVisible()) << "the page kept the sheet open";
        m_second.finish = true;
        caseopentest::Click(Button(caseopen::kIdWizFinish));
    });
    EXPECT_EQ(m_sheet.DoModal(), caseopen::kIdWizFinish);

    driver.Then([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(m_sheet.DoModal(), caseopen::kIdCancel);
}

TEST_F(WizardSheetTest, ButtonsStandRightToLeft)
{
    m_sheet.resize(600, 400);
    m_sheet.show();
    const QRect help = Place(caseopen::kIdHelp);
    const QRect back = Place(caseopen::kIdWizBack);
    const QRect next = Place(caseopen::kIdWizNext);
    const QRect cancel = Place(caseopen::kIdCancel);
    EXPECT_EQ(next.right() + 1 + 10, cancel.left());
    EXPECT_EQ(back.right() + 1, next.left());
    EXPECT_EQ(help.right() + 1 + 10, back.left());
    EXPECT_EQ(next.top(), cancel.top());
    EXPECT_GT(cancel.right(), 500);
}

TEST_F(WizardSheetTest, RemovingPages)
{
    EXPECT_FALSE(m_sheet.RemovePage(2));
    EXPECT_FALSE(m_sheet.RemovePage(-1));
    {
        SheetPage third("Third");
        m_sheet.AddPage(&third);
        EXPECT_EQ(m_sheet.GetPageCount(), 3);
    }
    EXPECT_EQ(m_sheet.GetPageCount(), 2) << "a deleted page leaves the sheet";
    EXPECT_EQ(m_sheet.GetPageIndex(&m_second), 1);
}

// Pages place their controls by hand for their design size and have no
// layout: a sheet shown at its own idea of a size squeezed them to nothing
// on a real display (header and buttons only). It opens at the size the
// largest page needs, grows a page added later, and shrinks no further.
TEST(WizardSheetSizeTest, TheSheetOpensAtTheSizeItsPagesNeed)
{
    CWizardSheet sheet;
    SheetPage small("Small");
    small.SetDesignSize(QSize(300, 260));
    auto* list = new QWidget(&small);
    list->setGeometry(10, 10, 280, 240);
    small.SetResize(list, 0, 0, 1, 1);
    sheet.AddPage(&small);
    sheet.show();
    qvtest::Settle();
    EXPECT_GE(small.width(), 300);
    EXPECT_GE(small.height(), 260);
    EXPECT_EQ(list->size(), QSize(280, 240) + (small.size() - QSize(300, 260)));
    const QRect inSheet(list->mapTo(&sheet, QPoint(0, 0)), list->size());
    EXPECT_TRUE(sheet.rect().contains(inSheet)) << "the list stands inside the window";

    // A wider page joins the shown sheet: the window makes room for it.
    SheetPage wide("Wide");
    wide.SetDesignSize(QSize(520, 200));
    sheet.AddPage(&wide);
    qvtest::Settle();
    sheet.SetActivePage(1);
    qvtest::Settle();
    EXPECT_GE(wide.width(), 520);
    EXPECT_GE(sheet.minimumWidth(), 520);

    // The user drags it larger, then far smaller than the pages allow.
    sheet.SetActivePage(0);
    sheet.resize(sheet.width() + 60, sheet.height() + 40);
    qvtest::Settle();
    EXPECT_EQ(list->size(), QSize(280, 240) + (small.size() - QSize(300, 260)));
    EXPECT_GE(list->height(), 240 + 40);
    sheet.resize(100, 50);
    qvtest::Settle();
    EXPECT_GE(small.height(), 260);
    EXPECT_GE(list->height(), 240) << "the list keeps at least its design size";
    sheet.RemovePage(1);
    sheet.RemovePage(0);
}

TEST(WizardPageTest, AnchoredControlsFollowThePage)
{
    CCaseOpenWizPage page(1);
    page.SetDesignSize(QSize(200, 100));
    page.resize(200, 100);
    page.show();
    auto* grows = new QWidget(&page);
    grows->setGeometry(10, 10, 50, 20);
    auto* moves = new QWidget(&page);
    moves->setGeometry(150, 10, 40, 20);
    auto* half = new QWidget(&page);
    half->setGeometry(10, 80, 40, 10);
    page.SetResize(grows, 0, 0, 1, 1);
    page.SetResize(moves, 1, 0, 1, 0);
    page.SetResize(half, 0, 0.5, 0.5, 0.5);
    page.resize(300, 150);
    EXPECT_EQ(grows->geometry(), QRect(10, 10, 150, 70));
    EXPECT_EQ(moves->geometry(), QRect(250, 10, 40, 20));
    EXPECT_EQ(half->geometry(), QRect(10, 105, 90, 10));
    page.ClearResizeLayout();
    EXPECT_FALSE(page.IsAnchored(grows));
    page.resize(200, 100);
    EXPECT_EQ(grows->geometry(), QRect(10, 10, 150, 70)) << "no longer anchored";
}

}  // namespace
