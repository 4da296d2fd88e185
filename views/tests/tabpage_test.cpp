// Tab pages in a tabbed client: activation and close events, the title
// query, creation failures, the content-open check and the header strip.
#include "views/tabpage.h"

#include "base/caughtexception.h"
#include "adapters/ui/wndmsg.h"
#include "shell/contentid.h"
#include "shell/tabwnd.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"
#include "views/contentui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// A page whose title, consent to closing and creation result are set by the test, and which counts
// its activations.
class Page : public CTabPageWnd {
public:
    // The document flag shows up in the recorded events as the page kind: 0 for an ordinary page,
    // 1 for a document page.
    Page(std::string id, bool document = false) : m_id(std::move(id)), m_document(document) {}
    std::string GetTitle() const override { return title; }
    std::string GetContentIdText() const override { return m_id; }
    bool IsDocumentPage() const override { return m_document; }
    bool CanClose() override { return canClose; }
    void OnActivatePage() override { ++activations; }

    std::string title = "Smith v. Jones";
    bool canClose = true;
    int activations = 0;
    // Left empty, creation succeeds with 0. A test sets it to return -1 or to throw, the two ways
    // a creation can fail.
    std::function<int()> onCreate;

protected:
    int OnCreate() override { return onCreate ? onCreate() : 0; }

private:
    std::string m_id;
    bool m_document;
};

// Writes down each activation and close event as "code:kind:id", so "2:1:B" is the activation of
// document page B. One list for both codes also shows their order.
class PageEvents : public CEventConsumer {
public:
    PageEvents()
    {
        Subscribe(CTabPageEvent::kType, CTabPageEvent::kActivated);
        Subscribe(CTabPageEvent::kType, CTabPageEvent::kDestroyed);
    }
    void Consume(CDrxEvent* event) override
    {
        // A failed ASSERT returns from Consume only, so an event of another type is reported
        // without being dereferenced.
        auto* page = dynamic_cast<CTabPageEvent*>(event);
        ASSERT_NE(page, nullptr);
        seen.push_back(std::to_string(page->GetCode()) + ":" + std::to_string(page->nPageKind) + ":" +
                       page->strContentId);
    }
    std::string ConsumerName() const override { return "PageEvents"; }
    std::vector<std::string> seen;
};

// Objects given to deleteLater() are deleted by the event loop, which does not run in these tests.
// This delivers the pending deletions at once, for all objects.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TabPageTest, ActivationAndCloseFireTheirEvents)
{
    PageEvents events;
    CQvTabWnd client;
    auto* a = new Page("A");
    auto* b = new Page("B", true);
    ASSERT_TRUE(a->LoadFrame(8145, &client));
    ASSERT_TRUE(b->LoadFrame(8146, &client));
    EXPECT_EQ(a->GetHelpId(), 8145);
    // Loading a page also activates it, so both events are there before ActivateChild is called.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"2:0:A", "2:1:B"}));
    client.ActivateChild(a);
    client.ActivateChild(a);  // already active: nothing
    // One activation came from loading and one from the first ActivateChild. The second call adds
    // none.
    EXPECT_EQ(a->activations, 2);
    EXPECT_EQ(events.seen.back(), "2:0:A");
    events.seen.clear();

    // A page that may not close stays and says nothing.
    QPointer<Page> guardA(a);
    a->canClose = false;
    EXPECT_FALSE(client.CloseChild(a));
    EXPECT_TRUE(events.seen.empty());
    EXPECT_TRUE(client.HasChild(a));

    // Otherwise exactly one code 22, before the window goes; B becomes active.
    a->canClose = true;
    EXPECT_TRUE(client.CloseChild(a));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"22:0:A", "2:1:B"}));
    // The guard becomes null only once the page is really deleted, so pending deletions are
    // delivered before it is read.
    FlushDeletes();
    EXPECT_TRUE(guardA.isNull());
}

TEST(TabPageTest, TitleQueriesNeverWritePastTheBuffer)
{
    Page page("A");
    // The length leaves out the closing zero: "Smith v. Jones" has 14 characters.
    EXPECT_EQ(SendMessage(&page, WM_GETTEXTLENGTH), 14);
    char big[32];
    std::memset(big, 'x', sizeof big);
    EXPECT_EQ(SendMessage(&page, WM_GETTEXT, sizeof big, reinterpret_cast<intptr_t>(big)), 14);
    EXPECT_STREQ(big, "Smith v. Jones");
    // The rest of the room is cleared too, not just the one byte after the title, so bytes 14 to
    // 31 must have lost their 'x'.
    for (size_t i = 14; i < sizeof big; ++i)
        EXPECT_EQ(big[i], 0) << i;

    // Room for 8 of 16 bytes: cut, zero-ended, nothing beyond the room.
    char small[16];
    char* region = small;
    std::memset(small, 'x', sizeof small);
    // The room includes the closing zero, so 8 bytes hold 7 characters.
    EXPECT_EQ(SendMessage(&page, WM_GETTEXT, 8, reinterpret_cast<intptr_t>(region)), 7);
    EXPECT_STREQ(small, "Smith v");
    EXPECT_EQ(std::string(small + 8, 8), "xxxxxxxx");
    EXPECT_EQ(SendMessage(&page, WM_GETTEXT, 0, reinterpret_cast<intptr_t>(region)), 0);
}

// A failure in the page's own creation fails the load without a word: the
// frame reports it.
TEST(TabPageTest, CreationFailureLeavesNoPage)
{
    CQvTabWnd client;
    int reports = 0;
    // The hook holds a reference to the local counter, so the old hook has to be put back before
    // the test returns.
    SDReportHook old = SetSDReportHook([&](const std::string&, unsigned) {
        ++reports;
        return 1;
    });
    Page throwing("A");
    // The exception is thrown as a pointer, and whoever catches it has to delete it. LoadFrame
    // must turn it into a plain false.
    throwing.onCreate = []() -> int { throw new CPubContentOpenException(0, 0, 2); };
    EXPECT_FALSE(throwing.LoadFrame(8145, &client));
    Page refusing("B");
    refusing.onCreate = [] { return -1; };
    EXPECT_FALSE(refusing.LoadFrame(8145, &client));
    SetSDReportHook(old);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(client.Children().empty());
}

class Content : public CContentUICWnd {
public:
    // OpenReason expects a failed open to name the Document data type, and this installs the
    // document kind of content control.
    Content() { SetContentCtrl(std::make_unique<CDocumentContentCtrl>(this)); }
    bool DisplayLocation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void ClearSearchHits() override {}
};

// Opens the path in a fresh window and gives 0 for success or the reason carried by the exception,
// so each case is one comparison.
int OpenReason(const std::string& path)
{
    Content content;
    try {
        content.Open(NativePath::FromNative(path), "t");
        return 0;
    } catch (CPubContentOpenException* caught) {
        // TakeException puts the caught pointer into an owner, so the reason is copied out before
        // e goes.
        const auto e = TakeException(caught);
        const int reason = e->GetReason();
        EXPECT_EQ(e->GetDataType(), CPubDataTypes::Document);
        return reason;
    }
}

TEST(ContentUITest, OpenCheckGivesTheReason)
{
    qvtest::SharedTempDir dir("qvcontent-");
    const std::string file = dir.Path() + "/exhibit.pex";
    // The unnamed stream is closed at the end of this statement, so the byte is in the file before
    // the first open.
    std::ofstream(file) << "x";
    EXPECT_EQ(OpenReason(file), 0);
    EXPECT_EQ(OpenReason(dir.Path() + "/missing.pex"), 2);
    EXPECT_EQ(OpenReason(file + "/below"), 2);  // ENOTDIR
    EXPECT_EQ(OpenReason(""), 2);
    EXPECT_EQ(OpenReason(dir.Path()), 1);  // a folder is no content file

    // Unreadable: the check runs as an unprivileged user.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    // Root may read a file whatever its mode, so the write-only file is opened under another user,
    // and only the reason comes back.
    EXPECT_EQ(qvtest::RunAsNobody([&] { return OpenReason(file); }), 3);
}

// Searches column by column, so the first hit has the smallest x; -1 means no dark pixel. The
// limit of 200 leaves the header's own colours out: its top colour adds up to 649 and the line
// under it to 455.
int LeftmostDark(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 200)
                return x;
        }
    return -1;
}

TEST(TabHeaderTest, TitleStartsTenInOrTwentyFiveWithAnIcon)
{
    CTabHeaderWnd header;
    header.resize(300, 30);
    header.SetTitle("Transcript");
    QImage plain(header.size(), QImage::Format_RGB32);
    header.render(&plain);
    const int plainLeft = LeftmostDark(plain);
    // The title starts at 10, but a glyph may leave a pixel or two free at its left side, so up to
    // 12 is accepted.
    EXPECT_GE(plainLeft, 10);
    EXPECT_LE(plainLeft, 12);
    // The gradient's top colour and the line under it.
    EXPECT_EQ(plain.pixelColor(200, 0), QColor(186, 212, 251));
    EXPECT_EQ(plain.pixelColor(200, 29), QColor(101, 147, 207));

    QImage icon(16, 16, QImage::Format_RGB32);
    // A white icon is never dark, so LeftmostDark still finds the title and not the icon.
    icon.fill(Qt::white);
    header.SetIcon(icon);
    QImage withIcon(header.size(), QImage::Format_RGB32);
    header.render(&withIcon);
    EXPECT_EQ(withIcon.pixelColor(5, 7), QColor(Qt::white));
    // Measured against the plain title, so the glyph's own free pixels cancel out: 25 - 10 = 15.
    EXPECT_EQ(LeftmostDark(withIcon), plainLeft + 15);
}

}  // namespace

TEST(ContentUITest, AToolbarEditTakesKeysBeforeTheAccelerators)
{
    struct Window : CContentUICXTPWnd {
        bool DisplayLocation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
        void ClearSearchHits() override {}
    } window;
    auto* edit = new QLineEdit;
    window.GetCommandBars()->addWidget(edit);
    auto* outside = new QLineEdit(&window);
    window.show();

    // Whether a key becomes a shortcut: the focused widget, then its
    // parents, are asked first.
    auto claimed = [](QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
        // A new event counts as accepted. Without this each key would look claimed, even if no
        // widget had answered.
        event.ignore();
        QApplication::sendEvent(focus, &event);
        return event.isAccepted();
    };
    edit->setFocus();
    for (int key : {Qt::Key_F3, Qt::Key_Delete, Qt::Key_A})
        EXPECT_TRUE(claimed(edit, key)) << key;
    EXPECT_TRUE(claimed(edit, Qt::Key_F, Qt::ControlModifier));
    // These keys are left to the window even while the edit has the focus, so they can still
    // confirm, leave or cancel.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Escape})
        EXPECT_FALSE(claimed(edit, key)) << key;
    // An edit outside the toolbar leaves the accelerators theirs.
    outside->setFocus();
    EXPECT_FALSE(claimed(outside, Qt::Key_F3));
}
