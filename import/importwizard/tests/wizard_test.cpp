// The wizard frame: page moves and button texts by position, the history
// Back walks, refusing pages, the host's notifications 24 and 130, keys
// between frame and page, the window placement between runs, the delayed
// buttons and the file dialog base.
#include "import/importwizard/specialselectfiledlg.h"
#include "import/importwizard/timeddelaybutton.h"
#include "import/importwizard/txwizpage.h"
#include "import/importwizard/wizard.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "adapters/ui/dialogunits.h"
#include "adapters/ui/window.h"
#include "adapters/ui/wndmsg.h"
#include "testsupport/env.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct SNotifications {
    std::vector<int32_t> codes;
    bool visibleAt24 = false;
    bool aliveAt24 = false;
    CWizard* wizard = nullptr;
};

int32_t RecordNotify(int32_t code, uintptr_t user)
{
    auto* notes = reinterpret_cast<SNotifications*>(user);
    notes->codes.push_back(code);
    if (code == kWizNotifyHidden && notes->wizard != nullptr)
        notes->aliveAt24 = notes->wizard->IsWindowAlive();
    return 1;
}

// A page that counts its hooks and may refuse them.
class CTestPage : public CTXWizPage {
public:
    explicit CTestPage(int templateId) : CTXWizPage(templateId) {}

    int inits = 0;
    int nextEntries = 0;
    int backTos = 0;
    bool refuseNext = false;
    bool refuseNextEntry = false;
    bool refuseBack = false;
    bool refuseBackTo = false;
    bool helps = false;
    QLineEdit* edit = nullptr;
    QPlainTextEdit* comment = nullptr;

    bool InitPage() override { ++inits; return CTXWizPage::InitPage(); }
    bool OnNextEntry() override { ++nextEntries; return !refuseNextEntry; }
    bool OnBackTo() override { ++backTos; return !refuseBackTo; }
    bool OnNext() override { return !refuseNext; }
    bool OnBack() override { return !refuseBack; }
    bool OnHelp() override { return helps; }

protected:
    bool CreateControls() override
    {
        edit = new QLineEdit(this);
        PlaceControl(edit, 1001, 10, 10, 100, 12);
        comment = new QPlainTextEdit(this);
        PlaceControl(comment, 1002, 10, 30, 200, 40);
        return true;
    }
};

class WizardFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\ImportTest"));
        m_notes.wizard = nullptr;
    }
    void TearDown() override
    {
        m_wizard.reset();
        m_pages.clear();
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    // A wizard of n pages (templates from the import pages).
    CWizard* Make(int n, const char* finish = nullptr, bool create = true)
    {
        m_wizard = std::make_unique<CWizard>("ConvWizard", "", kIddWizard, nullptr, &RecordNotify,
                                             reinterpret_cast<uintptr_t>(&m_notes));
        m_notes.wizard = m_wizard.get();
        static const int templates[] = {kIddTxOpen, kIddTxLayout, kIddTxConfirm, kIddTxProperties, kIddTxSummary};
        for (int i = 0; i < n; ++i) {
            m_pages.push_back(std::make_unique<CTestPage>(templates[i % 5]));
            m_wizard->AddPage(m_pages.back().get());
        }
        if (create) {
            EXPECT_TRUE(m_wizard->Create(finish));
        }
        return m_wizard.get();
    }

    // Keys and mnemonics need the window active, as the user has it.
    void Activate(CWizard* wizard)
    {
        wizard->activateWindow();
        QApplication::setActiveWindow(wizard);
        EXPECT_TRUE(QTest::qWaitForWindowActive(wizard));
    }

    QString NextText() const { return m_wizard->GetNextButton()->text(); }
    QString CancelText() const { return m_wizard->GetCancelButton()->text(); }

    qvtest::TempDir m_dir;
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    SNotifications m_notes;
    // Pages go after the wizard (the concrete wizard deletes them).
    std::vector<std::unique_ptr<CTestPage>> m_pages;
    std::unique_ptr<CWizard> m_wizard;
};

TEST_F(WizardFrame, ButtonTextsFollowThePosition)
{
    struct Case {
        int pages;
        const char* finish;
        std::vector<QString> next;  // Next's text on each page, moving forward
        bool nextEnabledOnLast;
    } cases[] = {
        {3, "<< &Again", {"&Next >", "&Finish", "<< &Again"}, true},
        {2, "<< &Again", {"&Next >", "<< &Again"}, true},
        {3, nullptr, {"&Next >", "&Finish", "&Finish"}, false},
        {2, "CLOSE", {"&Next >", "&Next >"}, false},
        {4, "Done", {"&Next >", "&Next >", "&Finish", "Done"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        CWizard* wizard = Make(c.pages, c.finish);
        // Before the first move the template's texts stand.
        EXPECT_EQ(NextText(), QString("&Next >"));
        EXPECT_FALSE(wizard->GetBackButton()->isEnabled());
        for (int i = 1; i < c.pages; ++i) {
            ASSERT_TRUE(wizard->Next());
            EXPECT_EQ(wizard->GetCurrentIndex(), i);
            EXPECT_EQ(NextText(), c.next[static_cast<size_t>(i)]);
            const bool last = i == c.pages - 1;
            // Back is off on the first and the last page.
            EXPECT_EQ(wizard->GetBackButton()->isEnabled(), !last);
            if (last) {
                EXPECT_EQ(CancelText(), QString("&Close"));
                EXPECT_EQ(wizard->GetNextButton()->isEnabled(), c.nextEnabledOnLast);
                EXPECT_EQ(QApplication::focusWidget() == wizard->GetCancelButton() || !wizard->isActiveWindow(), true);
            } else if (c.next[static_cast<size_t>(i)] != "&Finish") {
                EXPECT_EQ(CancelText(), QString("Cancel"));
            }
        }
        m_wizard.reset();
        m_pages.clear();
    }
}

TEST_F(WizardFrame, CreateShowsPageZeroAndSizesPagesFromItsTemplate)
{
    CWizard* wizard = Make(3);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    EXPECT_EQ(wizard->GetHistory(), std::vector<uint16_t>{0});
    EXPECT_EQ(m_pages[0]->inits, 1);
    EXPECT_EQ(m_pages[0]->nextEntries, 1);
    // Later pages have no window yet.
    EXPECT_FALSE(m_pages[1]->IsPageWindowCreated());
    EXPECT_EQ(wizard->GetHeadingLabel()->text(), QString("Transcript File"));
    EXPECT_EQ(wizard->GetSubheadingLabel()->text(), QString("Select the transcript file to import"));
    const QSize size = DialogUnitsToPixels(QSize(330, 155), DialogFont());
    EXPECT_EQ(wizard->GetPageSize(), size);
    EXPECT_EQ(m_pages[0]->geometry(), QRect(wizard->GetPlaceholder()->geometry().topLeft(), size));
    EXPECT_EQ(m_pages[0]->parentWidget(), wizard);
    EXPECT_EQ(m_pages[0]->GetWizard(), wizard);
    // The frame's ids and texts.
    EXPECT_EQ(wizard->GetDlgItem(kIdWizHelp), wizard->GetHelpButton());
    EXPECT_EQ(wizard->GetDlgItem(kIdWizBack)->property("text").toString(), QString("< &Back"));
    EXPECT_EQ(wizard->GetDlgItem(kIdWizViewAscii)->property("text").toString(), QString("&View ASCII"));
    EXPECT_EQ(wizard->GetDlgItem(kIdWizViewAscii)->geometry(), MapDialogRect(QRect(53, 206, 53, 14), DialogFont()));
    EXPECT_TRUE(wizard->GetHeadingFont().bold());
    EXPECT_EQ(wizard->windowTitle(), QString("Import Transcript Wizard"));
}

TEST_F(WizardFrame, CreateFailsWithoutPagesAndTellsTheHostOnce)
{
    CWizard* wizard = Make(0, nullptr, false);
    EXPECT_FALSE(wizard->Create(nullptr));
    EXPECT_FALSE(wizard->IsWindowAlive());
    // The window had been made: it is destroyed (130) before Create answers.
    EXPECT_EQ(m_notes.codes, std::vector<int32_t>{kWizNotifyDestroyed});
    m_wizard.reset();
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes, std::vector<int32_t>{kWizNotifyDestroyed});
}

TEST_F(WizardFrame, HistoryWalksBackAndAgainReturnsToTheStart)
{
    CWizard* wizard = Make(4, "<< &Again");
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->GetHistory(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(wizard->GetHistoryPosition(), 2);
    ASSERT_TRUE(wizard->Back());
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_EQ(m_pages[1]->backTos, 1);
    EXPECT_EQ(NextText(), QString("&Next >"));
    // Back does not enter the page again.
    EXPECT_EQ(m_pages[1]->nextEntries, 1);
    // Forward again overwrites the entry at the new position.
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->GetCurrentIndex(), 3);
    EXPECT_EQ(wizard->GetHistory(), (std::vector<uint16_t>{0, 1, 2, 3}));
    // From the last page, a subclass's GetNextPage may lead back (Again):
    // the position goes to where the target first stands.
    class CAgain : public CWizard {
    public:
        using CWizard::CWizard;
        int GetNextPage(bool&) override { return GetCurrentIndex() == GetPageCount() - 1 ? 1 : GetCurrentIndex() + 1; }
    };
    m_wizard.reset();
    m_pages.clear();
    auto again = std::make_unique<CAgain>("ConvWizard", "", kIddWizard, nullptr, nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        m_pages.push_back(std::make_unique<CTestPage>(kIddTxOpen));
        again->AddPage(m_pages.back().get());
    }
    ASSERT_TRUE(again->Create("<< &Again"));
    ASSERT_TRUE(again->Next());
    ASSERT_TRUE(again->Next());
    ASSERT_TRUE(again->Next());
    EXPECT_EQ(again->GetCurrentIndex(), 1);
    EXPECT_EQ(again->GetHistoryPosition(), 1);
    EXPECT_TRUE(again->Back());
    EXPECT_EQ(again->GetCurrentIndex(), 0);
    EXPECT_FALSE(again->Back());
    again.reset();
}

TEST_F(WizardFrame, RefusingPagesKeepTheCurrentPage)
{
    CWizard* wizard = Make(3);
    EXPECT_FALSE(wizard->Back());  // page 0: nowhere to go
    m_pages[0]->refuseNext = true;
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    m_pages[0]->refuseNext = false;
    m_pages[1]->refuseNextEntry = true;
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    EXPECT_TRUE(m_pages[0]->isVisible());
    EXPECT_EQ(wizard->GetHistory(), std::vector<uint16_t>{0});
    m_pages[1]->refuseNextEntry = false;
    ASSERT_TRUE(wizard->Next());
    m_pages[1]->refuseBack = true;
    EXPECT_FALSE(wizard->Back());
    m_pages[1]->refuseBack = false;
    m_pages[0]->refuseBackTo = true;
    EXPECT_FALSE(wizard->Back());
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_EQ(wizard->GetHistoryPosition(), 1);
    // The page was created once and kept.
    EXPECT_EQ(m_pages[1]->inits, 1);
}

// A press while a page's step runs (its progress window lets events
// through) starts no second step and does not end the window under it.
TEST_F(WizardFrame, PressesDuringAStepAreIgnored)
{
    class CBusyPage : public CTestPage {
    public:
        using CTestPage::CTestPage;
        CWizard* wizard = nullptr;
        int steps = 0;
        bool OnNext() override
        {
            ++steps;
            wizard->OnCommand(kIdWizNext);
            wizard->OnCommand(kIdWizCancel);
            return true;
        }
    };
    m_wizard = std::make_unique<CWizard>("ConvWizard", "", kIddWizard, nullptr, &RecordNotify,
                                         reinterpret_cast<uintptr_t>(&m_notes));
    m_notes.wizard = m_wizard.get();
    CBusyPage busy(kIddTxOpen);
    busy.wizard = m_wizard.get();
    CTestPage second(kIddTxLayout);
    CTestPage third(kIddTxConfirm);
    m_wizard->AddPage(&busy);
    m_wizard->AddPage(&second);
    m_wizard->AddPage(&third);
    ASSERT_TRUE(m_wizard->Create());
    EXPECT_TRUE(m_wizard->OnCommand(kIdWizNext));
    EXPECT_EQ(busy.steps, 1);
    EXPECT_EQ(m_wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(m_wizard->IsWindowAlive());
    EXPECT_TRUE(m_notes.codes.empty());
    // After the step, the buttons work again.
    EXPECT_TRUE(m_wizard->OnCommand(kIdWizBack));
    EXPECT_EQ(m_wizard->GetCurrentIndex(), 0);
    m_wizard.reset();
}

TEST_F(WizardFrame, CancelHidesThenDestroysAndTheHostHearsEachOnce)
{
    CWizard* wizard = Make(3);
    ASSERT_TRUE(wizard->Next());
    QTest::mouseClick(wizard->GetCancelButton(), Qt::LeftButton);
    EXPECT_EQ(m_notes.codes, std::vector<int32_t>{kWizNotifyHidden});
    EXPECT_TRUE(m_notes.aliveAt24);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(wizard->IsWindowAlive());
    EXPECT_EQ(wizard->GetCurrentPage(), nullptr);
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes, (std::vector<int32_t>{kWizNotifyHidden, kWizNotifyDestroyed}));
    // Nothing more: not a second cancel, not the clean-up.
    wizard->OnCancel();
    EXPECT_FALSE(wizard->Next());
    m_wizard.reset();
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes, (std::vector<int32_t>{kWizNotifyHidden, kWizNotifyDestroyed}));
}

TEST_F(WizardFrame, FinishingAndTheCloseBoxEndTheRunToo)
{
    // Next past the last page.
    CWizard* wizard = Make(2, "<< &Again");
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    EXPECT_FALSE(wizard->IsWindowAlive());
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes, (std::vector<int32_t>{kWizNotifyHidden, kWizNotifyDestroyed}));
    m_wizard.reset();
    m_pages.clear();

    // The close box.
    m_notes.codes.clear();
    wizard = Make(2);
    wizard->close();
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes, (std::vector<int32_t>{kWizNotifyHidden, kWizNotifyDestroyed}));
    m_wizard.reset();
    m_pages.clear();

    // A host that frees the wizard before the queued 130 still hears it once,
    // from the clean-up.
    m_notes.codes.clear();
    wizard = Make(2);
    wizard->OnCancel();
    m_wizard.reset();
    EXPECT_EQ(m_notes.codes, (std::vector<int32_t>{kWizNotifyHidden, kWizNotifyDestroyed}));
    qvtest::Settle();
    EXPECT_EQ(m_notes.codes.size(), 2u);

    // Clean-up of a running wizard destroys its window first: 130 only.
    m_pages.clear();
    m_notes.codes.clear();
    Make(2);
    m_wizard.reset();
    EXPECT_EQ(m_notes.codes, std::vector<int32_t>{kWizNotifyDestroyed});
}

// A host that frees the wizard from 130, as the main program does.
TEST_F(WizardFrame, HostMayDeleteTheWizardFromTheDestroyedNotification)
{
    struct SHost {
        CWizard* wizard = nullptr;
        int destroyed = 0;
    } host;
    auto notify = [](int32_t code, uintptr_t user) -> int32_t {
        auto* h = reinterpret_cast<SHost*>(user);
        if (code == kWizNotifyDestroyed) {
            ++h->destroyed;
            delete std::exchange(h->wizard, nullptr);
        }
        return 1;
    };
    std::vector<std::unique_ptr<CTestPage>> pages;
    for (int start = 0; start < 3; ++start) {
        host.wizard = new CWizard("ConvWizard", "", kIddWizard, nullptr, notify, reinterpret_cast<uintptr_t>(&host));
        pages.clear();
        for (int i = 0; i < 3; ++i) {
            pages.push_back(std::make_unique<CTestPage>(kIddTxOpen));
            host.wizard->AddPage(pages.back().get());
        }
        ASSERT_TRUE(host.wizard->Create("<< &Again"));
        for (int i = 0; i < start; ++i)
            ASSERT_TRUE(host.wizard->Next());
        // Esc, from the page's control.
        CWizard* wizard = host.wizard;
        wizard->activateWindow();
        QApplication::setActiveWindow(wizard);
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard));
        pages[static_cast<size_t>(start)]->edit->setFocus();
        QTest::keyClick(pages[static_cast<size_t>(start)]->edit, Qt::Key_Escape);
        qvtest::Settle();
        EXPECT_EQ(host.wizard, nullptr) << start;
        // The pages are still ours: the wizard left them whole.
        EXPECT_EQ(pages[0]->parentWidget(), nullptr);
    }
    EXPECT_EQ(host.destroyed, 3);
}

TEST_F(WizardFrame, EnterIsANewLineInACommentBoxAndNextElsewhere)
{
    CWizard* wizard = Make(3);
    Activate(wizard);
    CTestPage* page = m_pages[0].get();
    page->comment->setFocus();
    QTest::keyClicks(page->comment, "a");
    QTest::keyClick(page->comment, Qt::Key_Return);
    QTest::keyClicks(page->comment, "b");
    EXPECT_EQ(page->comment->toPlainText(), QString("a\nb"));
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);

    page->edit->setFocus();
    QTest::keyClick(page->edit, Qt::Key_Return);
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);

    // Enter on the frame's Back presses Back, not Next.
    wizard->GetBackButton()->setFocus();
    QTest::keyClick(wizard->GetBackButton(), Qt::Key_Return);
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
}

TEST_F(WizardFrame, KeysForButtonsThatAreOffDoNothing)
{
    CWizard* wizard = Make(3);
    Activate(wizard);
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    // The last page with "Close": Next and Back are off.
    ASSERT_FALSE(wizard->GetNextButton()->isEnabled());
    ASSERT_FALSE(wizard->GetBackButton()->isEnabled());
    m_pages[2]->edit->setFocus();
    QTest::keyClick(m_pages[2]->edit, Qt::Key_Return);
    // An accelerator's Back would leave page 1 with Next off for good.
    wizard->SendCommand(kIdWizBack);
    wizard->SendCommand(kIdWizNext);
    EXPECT_EQ(wizard->GetCurrentIndex(), 2);
    EXPECT_TRUE(wizard->IsWindowAlive());
    EXPECT_TRUE(m_notes.codes.empty());
    // Cancel, now "&Close", still ends it.
    QTest::keyClick(m_pages[2]->edit, Qt::Key_Escape);
    EXPECT_FALSE(wizard->IsWindowAlive());
}

TEST_F(WizardFrame, AltKeysPressTheButtonsAndTabCrossesFrameAndPage)
{
    CWizard* wizard = Make(3);
    Activate(wizard);
    m_pages[0]->edit->setFocus();
    // A mnemonic clicks its button as an animated click.
    QTest::keyClick(m_pages[0]->edit, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->GetCurrentIndex() == 1; }, 2000));
    m_pages[1]->edit->setFocus();
    QTest::keyClick(m_pages[1]->edit, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->GetCurrentIndex() == 0; }, 2000));

    // Tab from the page's last control goes to the frame's first button;
    // Shift+Tab from there comes back to it.
    m_pages[0]->comment->setTabChangesFocus(true);
    m_pages[0]->comment->setFocus();
    QTest::keyClick(m_pages[0]->comment, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wizard->GetViewAsciiButton());
    QTest::keyClick(wizard->GetViewAsciiButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_pages[0]->comment);
    // Tab from Cancel enters the page, skipping the hidden pages.
    ASSERT_TRUE(wizard->Next());
    wizard->GetCancelButton()->setFocus();
    QTest::keyClick(wizard->GetCancelButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_pages[1]->edit);
}

TEST_F(WizardFrame, HelpAsksThePageFirst)
{
    CWizard* wizard = Make(2);
    std::vector<std::string> opened;
    CWizard::SetHelpContentsHook([&](QWidget* window, const std::string& file) {
        EXPECT_EQ(window, wizard);
        opened.push_back(file);
    });
    m_pages[0]->helps = true;
    wizard->OnHelp();
    EXPECT_TRUE(opened.empty());
    m_pages[0]->helps = false;
    QTest::mouseClick(wizard->GetHelpButton(), Qt::LeftButton);
    CWizard::SetHelpContentsHook({});
    ASSERT_EQ(opened.size(), 1u);
    // The help file is named after the file the frame lives in.
    EXPECT_TRUE(opened[0].ends_with(".hlp")) << opened[0];
    EXPECT_NE(opened[0].find("qvimpwiz_frame_tests"), std::string::npos) << opened[0];
    EXPECT_TRUE(wizard->IsWindowAlive());
}

// A host window with a message map: commands the wizard does not handle
// reach it.
class CHostWnd : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    std::vector<intptr_t> commands;
    intptr_t OnCommandMessage(intptr_t id, intptr_t) { commands.push_back(id); return 0; }
};

QV_BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
    QV_ON_MESSAGE(WM_COMMAND, OnCommandMessage)
QV_END_MESSAGE_MAP()

TEST_F(WizardFrame, UnhandledCommandsReachTheOwner)
{
    CHostWnd host;
    std::vector<std::unique_ptr<CTestPage>> pages;
    auto wizard = std::make_unique<CWizard>("ConvWizard", "", kIddWizard, &host, nullptr, 0);
    pages.push_back(std::make_unique<CTestPage>(kIddTxOpen));
    wizard->AddPage(pages.back().get());
    ASSERT_TRUE(wizard->Create(nullptr));
    wizard->SendCommand(40123);
    wizard->SendCommand(kIdWizViewAscii);
    EXPECT_EQ(host.commands, (std::vector<intptr_t>{40123, kIdWizViewAscii}));
    // Without an owner the hook takes them.
    std::vector<int> hooked;
    CWizard* mine = Make(1);
    mine->SetUnhandledCommandHook([&](int id) { hooked.push_back(id); });
    mine->SendCommand(777);
    EXPECT_EQ(hooked, std::vector<int>{777});
    wizard.reset();
}

TEST_F(WizardFrame, PlacementIsSavedOnNextAndRestoredOnTheNextRun)
{
    CWizard* wizard = Make(3);
    wizard->move(123, 77);
    const QRect first = wizard->geometry();
    ASSERT_TRUE(wizard->Next());
    m_wizard.reset();
    m_pages.clear();

    // Stored under the wizard's key below the root, as nine numbers.
    struct SRead : CDrxSettings {
        std::string GetKeyName() const override { return "ConvWizard"; }
    } read;
    int32_t left = -1;
    int32_t show = -1;
    read.GetInt("NormalLeft", left, -1);
    read.GetInt("ShowCmd", show, -1);
    EXPECT_EQ(left, first.left());
    EXPECT_EQ(show, 1);

    wizard = Make(3, nullptr, false);
    ASSERT_TRUE(wizard->Create(nullptr));
    EXPECT_EQ(wizard->geometry().topLeft(), first.topLeft());
    EXPECT_EQ(wizard->size(), first.size());
    m_wizard.reset();
    m_pages.clear();

    // A minimised placement comes back as a normal window.
    ASSERT_TRUE(read.WriteInt("ShowCmd", 2));
    wizard = Make(3);
    EXPECT_FALSE(wizard->isMinimized());
}

TEST_F(WizardFrame, APressDisablesNextForTwoSecondsUnlessTheFrameSetsIt)
{
    CWizard* wizard = Make(4);
    // To a middle page: the frame enables Next at once.
    QTest::mouseClick(wizard->GetNextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(wizard->GetNextButton()->isEnabled());
    EXPECT_FALSE(wizard->GetNextButton()->IsDelaying());
    // Help stays disabled for the delay, then comes back.
    QTest::mouseClick(wizard->GetHelpButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard->GetHelpButton()->isEnabled());
    EXPECT_TRUE(wizard->GetHelpButton()->IsDelaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->GetHelpButton()->isEnabled(); }, 4000));
    // A double click's own event and a right press do nothing.
    CTimedDelayButton* next = wizard->GetNextButton();
    const QPointF centre = QRectF(next->rect()).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, centre, next->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(next, &dbl);
    QTest::mouseClick(next, Qt::RightButton);
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(next->isEnabled());
}

TEST(TimedDelayButton, EnableEndsTheDelay)
{
    CTimedDelayButton button(QStringLiteral("Go"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.isEnabled());
    // A second click while it waits does not run the command again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.Enable(true);
    EXPECT_FALSE(button.IsDelaying());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(CTimedDelayButton::kDelayMs, 2000);
}

TEST(TxWizPage, HeadingsComeFromTheTemplate)
{
    struct Case {
        int id;
        const char* heading;
        const char* subheading;
    } cases[] = {
        {205, "Advanced Repagination", "Select the appropriate options to reformat the imported transcript"},
        {1468, "Transcript File", "Select the transcript file to import"},
        {337, "Import Summary", "To import another transcript, click Again"},
        {352, "Advanced Options", "Enter page number and header/footer details"},
        {999, "Heading text", "Subheading text goes here"},
    };
    for (const Case& c : cases) {
        CTXWizPage page(c.id);
        EXPECT_EQ(page.GetHeading(), c.heading) << c.id;
        EXPECT_EQ(page.GetSubheading(), c.subheading) << c.id;
        EXPECT_FALSE(page.IsUpdate());
        EXPECT_EQ(page.GetKeyName(), "");
    }
}

class COneFileDlg : public CSpecialSelectFileDlg {
public:
    using CSpecialSelectFileDlg::CSpecialSelectFileDlg;
    bool multi = true;
    int asked = 0;
    bool AllowMultiSelect() override { ++asked; return multi; }
};

TEST(SpecialSelectFileDlg, TypeAndNameChangesSwitchTheSelection)
{
    qvtest::TempDir dir;
    COneFileDlg dialog(nullptr, QStringLiteral("Open"), QString::fromStdString(dir.Path()),
                       QStringLiteral("Transcripts (*.ptx);;Text (*.txt)"));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    dialog.multi = false;
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("a.ptx"));
    EXPECT_GT(dialog.asked, 0);
    EXPECT_FALSE(dialog.IsMultiSelect());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    dialog.multi = true;
    emit dialog.filterSelected(QStringLiteral("Text (*.txt)"));
    EXPECT_TRUE(dialog.IsMultiSelect());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
}

}  // namespace

namespace {

// A wizard with an accelerator of its own, as the import wizard has.
class CAccelWizard : public CWizard {
public:
    using CWizard::CWizard;
    int nexts = 0;
    bool PreTranslateMessage(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_N && (key->modifiers() & Qt::AltModifier)) {
                ++nexts;
                SendCommand(kIdWizNext);
                return true;
            }
        }
        return CWizard::PreTranslateMessage(receiver, event);
    }
};

class CMnemonicPage : public CTestPage {
public:
    using CTestPage::CTestPage;
    QCheckBox* box = nullptr;

protected:
    bool CreateControls() override
    {
        CTestPage::CreateControls();
        box = new QCheckBox(QStringLiteral("Replace with &new text"), this);
        PlaceControl(box, 1003, 10, 80, 150, 10);
        return true;
    }
};

}  // namespace

TEST_F(WizardFrame, TheWizardsKeysComeBeforeAPagesMnemonic)
{
    auto wizard = std::make_unique<CAccelWizard>("ConvWizard", "", kIddWizard, nullptr, nullptr, 0);
    std::vector<std::unique_ptr<CMnemonicPage>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<CMnemonicPage>(kIddTxOpen));
        wizard->AddPage(pages.back().get());
    }
    ASSERT_TRUE(wizard->Create(nullptr));
    wizard->activateWindow();
    QApplication::setActiveWindow(wizard.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    pages[0]->edit->setFocus();
    QTest::keyClick(pages[0]->edit, Qt::Key_N, Qt::AltModifier);
    qvtest::Settle();
    // Once, and the page's box was not ticked.
    EXPECT_EQ(wizard->nexts, 1);
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_FALSE(pages[0]->box->isChecked());
    // Typing still reaches the page.
    pages[1]->edit->setFocus();
    QTest::keyClicks(pages[1]->edit, "abc");
    EXPECT_EQ(pages[1]->edit->text(), QString("abc"));
    wizard.reset();
}

// Qt hands a window's keys to its focus control before the window is the
// active one again (after a box), while the application has no focus
// control: the wizard's keys still come first, and nothing is typed.
TEST_F(WizardFrame, TheWizardsKeysWhileTheApplicationHasNoFocusControl)
{
    auto wizard = std::make_unique<CAccelWizard>("ConvWizard", "", kIddWizard, nullptr, nullptr, 0);
    std::vector<std::unique_ptr<CMnemonicPage>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<CMnemonicPage>(kIddTxOpen));
        wizard->AddPage(pages.back().get());
    }
    ASSERT_TRUE(wizard->Create(nullptr));
    QApplication::setActiveWindow(wizard.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    pages[0]->edit->setFocus();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(wizard->focusWidget(), pages[0]->edit);
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
        QApplication::sendEvent(pages[0]->edit, &key);
    }
    qvtest::Settle();
    EXPECT_EQ(wizard->nexts, 1);
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(pages[0]->edit->text().isEmpty());
    EXPECT_FALSE(pages[0]->box->isChecked());
    // The window's focus control is on the page shown.
    ASSERT_NE(wizard->focusWidget(), nullptr);
    EXPECT_TRUE(wizard->focusWidget()->isVisible());
    wizard.reset();
}

TEST_F(WizardFrame, TheDialogMessageRouteFollowsThePageRules)
{
    CWizard* wizard = Make(3);
    Activate(wizard);
    CTestPage* page = m_pages[0].get();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // A multi-line box keeps its Enter: not consumed, no move.
    page->comment->setFocus();
    EXPECT_FALSE(wizard->TranslateKeyEvent(page->comment, &enter));
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    // Elsewhere in the page Enter is Next.
    page->edit->setFocus();
    EXPECT_TRUE(wizard->TranslateKeyEvent(page->edit, &enter));
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    // Not the wizard's: another window, another kind of event.
    QWidget other;
    EXPECT_FALSE(wizard->TranslateKeyEvent(&other, &enter));
    QEvent paint(QEvent::Paint);
    EXPECT_FALSE(wizard->TranslateKeyEvent(m_pages[1]->edit, &paint));
    EXPECT_FALSE(wizard->TranslateKeyEvent(nullptr, &enter));
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
}

TEST_F(WizardFrame, AFailedPlacementSaveKeepsTheStoredOneAndTheMove)
{
    CWizard* wizard = Make(4);
    wizard->move(40, 50);
    ASSERT_TRUE(wizard->Next());
    struct SRead : CDrxSettings {
        std::string GetKeyName() const override { return "ConvWizard"; }
    } read;
    int32_t left = -1;
    read.GetInt("NormalLeft", left, -1);
    const int32_t stored = left;
    ASSERT_EQ(stored, wizard->geometry().left());

    wizard->move(300, 310);
    platform::registry::testing::FailWriteStatementAfter(0);
    EXPECT_TRUE(wizard->Next());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(wizard->GetCurrentIndex(), 2);
    // The nine values are stored whole or not at all.
    read.GetInt("NormalLeft", left, -1);
    EXPECT_EQ(left, stored);
    int32_t top = -1;
    read.GetInt("NormalTop", top, -1);
    EXPECT_NE(top, wizard->geometry().top());
}
