// The navigation bar: its layout, minimised strip, panel switching and
// hiding, the mouse, command routing, painting, and the viewer's bar
// obeying the frame's actions.
#include "shell/navpane.h"

#include "shell/doctree.h"
#include "shell/txnavpane.h"

#include "platform/registry/registry.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/profile.h"
#include "shell/mainframe.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <QDockWidget>

#include <QImage>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Client : public CNavigationPane::INavigationPaneClient {
public:
    void OnNavPaneMinimize(int width) override { calls.push_back("minimize " + std::to_string(width)); }
    void OnNavPaneRestore() override { calls.push_back("restore"); }
    void OnNavPanelActivated(CNavigationPanePanel& panel) override { calls.push_back("activated " + panel.strCaption); }
    std::vector<std::string> calls;
};

class PanelWnd : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    explicit PanelWnd(std::string name) : name(std::move(name)) {}
    void OnCommand40000() { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

QColor Bgr(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

}  // namespace

QV_BEGIN_MESSAGE_MAP(PanelWnd, CWnd)
    QV_ON_COMMAND(40000, OnCommand40000)
QV_END_MESSAGE_MAP()

namespace {

class NavPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bar.Create(nullptr, &m_client));
        for (const char* name : {"One", "Two", "Three"}) {
            auto* window = new PanelWnd(name);
            window->log = &m_log;
            m_windows.push_back(window);
        }
    }
    void TearDown() override
    {
        // The bar deletes the windows it was given; the others go here.
        for (const QPointer<PanelWnd>& window : m_windows)
            if (window && window->parentWidget() != &m_bar)
                delete window.data();
    }
    // The bar at a size, laid out as a resize does.
    void Size(int width, int height)
    {
        m_bar.resize(width, height);
        m_bar.show();
        m_bar.RecalcLayout();
    }
    CNavigationPanePanel* Add(int i) { return m_bar.AddPanel(m_windows[size_t(i)]->name, m_windows[size_t(i)].data(), i); }
    QPoint Centre(const CNavRect& r) const { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void Click(const QPoint& down, const QPoint& up)
    {
        QTest::mousePress(&m_bar, Qt::LeftButton, {}, down);
        Move(up);
        QTest::mouseRelease(&m_bar, Qt::LeftButton, {}, up);
    }
    void Move(const QPoint& to)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(m_bar.mapToGlobal(to)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&m_bar, &move);
    }

    Client m_client;
    CNavigationPane m_bar;
    std::vector<QPointer<PanelWnd>> m_windows;
    std::vector<std::string> m_log;
};

// Two visible panels: the first header at the top, the active panel's
// window below its header, the other header after it.
TEST_F(NavPaneTest, LayoutStacksHeadersAroundTheActiveWindow)
{
    CNavigationPanePanel* one = Add(0);
    CNavigationPanePanel* two = Add(1);
    EXPECT_TRUE(m_client.calls.empty()) << "the first panel is active without a word";
    Size(200, 400);
    EXPECT_EQ(m_bar.GetFrameRect(), (CNavRect{4, 4, 200, 396}));
    EXPECT_EQ(m_bar.GetHeaderStripRect(), (CNavRect{5, 5, 199, 30}));
    EXPECT_EQ(m_bar.GetBarButton().rcButton, (CNavRect{178, 9, 196, 27}));
    EXPECT_EQ(m_bar.GetBarButton().nKind, CNavigationPaneButton::kMinimize);

    // First active: content height 395 - 2 * 22 - 31.
    EXPECT_EQ(one->rcHeader, (CNavRect{5, 31, 199, 53}));
    EXPECT_EQ(one->rcContent, (CNavRect{5, 53, 199, 373}));
    EXPECT_EQ(two->rcHeader, (CNavRect{5, 373, 199, 395}));
    EXPECT_EQ(one->ptArrow, QPoint(185, 39));

    m_bar.SetActivePanel(two);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"activated Two"});
    EXPECT_EQ(one->rcHeader, (CNavRect{5, 31, 199, 53}));
    EXPECT_TRUE(one->rcContent.IsEmpty());
    EXPECT_EQ(two->rcHeader, (CNavRect{5, 53, 199, 75}));
    EXPECT_EQ(two->rcContent, (CNavRect{5, 75, 199, 395}));
    EXPECT_EQ(m_windows[1]->geometry(), QRect(5, 75, 194, 320));
    EXPECT_TRUE(m_windows[1]->isVisible());
    EXPECT_FALSE(m_windows[0]->isVisible());
    EXPECT_EQ(m_windows[0]->parentWidget(), &m_bar);
}

// Too short for both headers and the window: the headers stay in order
// (clipped to the bar), the active window gets no room.
TEST_F(NavPaneTest, ShortBarKeepsHeadersInOrder)
{
    CNavigationPanePanel* one = Add(0);
    CNavigationPanePanel* two = Add(1);
    Size(200, 60);  // inner bottom 55: room for one header and a bit
    EXPECT_EQ(one->rcHeader, (CNavRect{5, 31, 199, 53}));
    EXPECT_TRUE(one->rcContent.IsEmpty());
    EXPECT_EQ(two->rcHeader, (CNavRect{5, 53, 199, 55}));
    EXPECT_FALSE(m_windows[0]->isVisible());
}

// A panel window deleted by someone else is no longer placed, routed to or
// focused.
TEST_F(NavPaneTest, PanelWindowDeletedElsewhereIsLeftAlone)
{
    CNavigationPanePanel* one = Add(0);
    Add(1);
    Size(200, 400);
    delete m_windows[0].data();
    EXPECT_EQ(one->GetWindow(), nullptr);
    EXPECT_FALSE(m_bar.OnCmdMsg(40000, nullptr));
    Size(220, 400);
    Click(Centre(one->rcHeader), Centre(one->rcHeader));
    EXPECT_EQ(m_bar.GetActivePanel(), one);
}

// 30 pixels is minimised, 31 is not: the button, its tool and the windows
// follow.
TEST_F(NavPaneTest, MinimisedAtThirtyPixelsExpandedAtThirtyOne)
{
    CNavigationPanePanel* one = Add(0);
    struct Row {
        int width;
        bool minimised;
        int kind;
        const char* tool;
    } rows[] = {
        {30, true, CNavigationPaneButton::kExpand, "Expand Navigation Pane"},
        {31, false, CNavigationPaneButton::kMinimize, "Minimize Navigation Pane"},
    };
    Size(200, 400);
    QHelpEvent elsewhere(QEvent::ToolTip, QPoint(100, 300), m_bar.mapToGlobal(QPoint(100, 300)));
    QCoreApplication::sendEvent(&m_bar, &elsewhere);
    EXPECT_TRUE(QToolTip::text().isEmpty()) << "no tip away from the button";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        Size(row.width, 400);
        EXPECT_EQ(m_bar.IsMinimized(), row.minimised);
        EXPECT_EQ(m_bar.GetBarButton().nKind, row.kind);
        EXPECT_EQ(m_bar.GetButtonToolText(), row.tool);
        // The tool's tip over the button.
        const QPoint button = Centre(m_bar.GetBarButton().rcButton);
        QHelpEvent over(QEvent::ToolTip, button, m_bar.mapToGlobal(button));
        QCoreApplication::sendEvent(&m_bar, &over);
        EXPECT_EQ(QToolTip::text().toStdString(), row.tool);
        EXPECT_EQ(one->rcContent.IsEmpty(), row.minimised);
        EXPECT_EQ(m_windows[0]->isVisible(), !row.minimised);
    }
}

TEST_F(NavPaneTest, HidingTheActivePanelFallsBackToTheLatestVisibleOne)
{
    CNavigationPanePanel* one = Add(0);
    CNavigationPanePanel* two = Add(1);
    CNavigationPanePanel* three = Add(2);
    Size(200, 400);
    // Activation order: three, then two (one was first, at creation).
    m_bar.SetActivePanel(three);
    m_bar.SetActivePanel(two);
    m_client.calls.clear();

    m_bar.HidePanel(two);
    EXPECT_EQ(m_bar.GetActivePanel(), three);
    EXPECT_FALSE(two->bVisible);
    EXPECT_TRUE(two->rcHeader.IsEmpty());
    EXPECT_EQ(three->rcHeader.top, 53) << "a hidden panel's header leaves no gap";
    m_bar.HidePanel(one);  // not active: nothing else happens
    EXPECT_EQ(m_bar.GetActivePanel(), three);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"activated Three"});

    // The last visible one: the frame is asked to minimise the bar.
    m_bar.HidePanel(three);
    EXPECT_EQ(m_bar.GetActivePanel(), nullptr);
    EXPECT_EQ(m_client.calls.back(), "minimize 30");
    for (const QPointer<PanelWnd>& window : m_windows)
        EXPECT_FALSE(window->isVisible());

    // Shown again it is visible but not active.
    m_bar.ShowPanel(one);
    EXPECT_TRUE(one->bVisible);
    EXPECT_FALSE(one->bActive);

    // Already minimised: no second request.
    m_bar.SetActivePanel(one);
    Size(30, 400);
    m_client.calls.clear();
    m_bar.HidePanel(one);
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(NavPaneTest, MouseActivatesOnlyTheHeaderPressedAndReleased)
{
    CNavigationPanePanel* one = Add(0);
    CNavigationPanePanel* two = Add(1);
    Size(200, 400);

    // Pressed on one header, released on the other: nothing.
    Click(Centre(one->rcHeader), Centre(two->rcHeader));
    EXPECT_EQ(m_bar.GetActivePanel(), one);
    EXPECT_TRUE(m_client.calls.empty());

    Click(Centre(two->rcHeader), Centre(two->rcHeader));
    EXPECT_EQ(m_bar.GetActivePanel(), two);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"activated Two"});
    EXPECT_EQ(m_bar.focusWidget(), m_windows[1].data());
    EXPECT_TRUE(m_windows[1]->isVisible());

    // Hovering marks the header; leaving clears it.
    Move(Centre(one->rcHeader));
    EXPECT_EQ(m_bar.GetHotHeader(), 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&m_bar, &leave);
    EXPECT_EQ(m_bar.GetHotHeader(), -1);

    // The bar's button asks the frame to minimise, or, minimised, to restore.
    m_client.calls.clear();
    Click(Centre(m_bar.GetBarButton().rcButton), Centre(m_bar.GetBarButton().rcButton));
    Size(30, 400);
    Click(Centre(m_bar.GetBarButton().rcButton), Centre(m_bar.GetBarButton().rcButton));
    EXPECT_EQ(m_client.calls, (std::vector<std::string>{"minimize 30", "restore"}));
    EXPECT_FALSE(m_bar.GetBarButton().bPressed);

    // A press that slides off the button does nothing.
    m_client.calls.clear();
    Click(Centre(m_bar.GetBarButton().rcButton), QPoint(15, 300));
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(NavPaneTest, CommandsReachOnlyTheActivePanelsWindow)
{
    Add(0);
    CNavigationPanePanel* two = Add(1);
    EXPECT_TRUE(m_bar.OnCmdMsg(40000, nullptr));
    m_bar.SetActivePanel(two);
    EXPECT_TRUE(m_bar.OnCmdMsg(40000, nullptr));
    EXPECT_EQ(m_log, (std::vector<std::string>{"One", "Two"}));
    m_bar.HidePanel(two);
    m_bar.HidePanel(m_bar.GetActivePanel());
    EXPECT_FALSE(m_bar.OnCmdMsg(40000, nullptr)) << "no active panel, no handler";
}

// Sampled pixels of the drawn bar.
TEST_F(NavPaneTest, PaintsFrameHeadersStripAndMinimisedCaption)
{
    {
        // No panels: the space below the strip is filled.
        Size(200, 400);
        const QImage image = m_bar.grab().toImage();
        EXPECT_EQ(image.pixelColor(4, 200), Bgr(0xCF9365)) << "frame";
        EXPECT_EQ(image.pixelColor(100, 31), Bgr(0xCF9365)) << "line below the strip";
        EXPECT_EQ(image.pixelColor(100, 200), Bgr(0xFFEFE3));
        EXPECT_EQ(image.pixelColor(5, 20), Bgr(0xFFFFFF)) << "the strip's white edge";
    }
    CNavigationPanePanel* one = Add(0);
    Add(1);
    Size(200, 400);
    const QImage plain = m_bar.grab().toImage();
    const CNavRect h = one->rcHeader;
    EXPECT_EQ(plain.pixelColor(100, h.top), Bgr(0xCF9365));
    EXPECT_EQ(plain.pixelColor(100, h.top + 1), Bgr(0xFFFFFF));
    EXPECT_EQ(plain.pixelColor(100, h.bottom - 1), Bgr(0xFFD1AD));
    EXPECT_EQ(plain.pixelColor(100, h.top + 2), Bgr(0xFFEEE2)) << "gradient top";
    // The caption writes dark pixels from 9 pixels in.
    bool ink = false;
    for (int x = h.left + 9; x < h.left + 40; ++x)
        for (int y = h.top + 2; y < h.bottom - 1; ++y)
            ink |= plain.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(ink);

    // Hot header: the lighter gradient.
    Move(Centre(h));
    const QImage hot = m_bar.grab().toImage();
    EXPECT_EQ(hot.pixelColor(100, h.top + 2), Bgr(0xFFFFFF));

    // A pressed button: the orange gradient from its top row.
    const CNavRect b = m_bar.GetBarButton().rcButton;
    QTest::mousePress(&m_bar, Qt::LeftButton, {}, Centre(b));
    const QImage pressed = m_bar.grab().toImage();
    EXPECT_EQ(pressed.pixelColor(b.left, b.top), Bgr(0x087FE8));
    QTest::mouseRelease(&m_bar, Qt::LeftButton, {}, Centre(b));

    // Minimised: the filled strip and the vertical caption ending at y 160.
    Size(30, 400);
    const QImage thin = m_bar.grab().toImage();
    EXPECT_EQ(thin.pixelColor(15, 300), Bgr(0xFFEFE3));
    int top = 400;
    int bottom = -1;
    for (int y = 32; y < 395; ++y)
        for (int x = 5; x < 29; ++x)
            if (thin.pixelColor(x, y).lightness() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom, 160);
    EXPECT_GT(bottom - top, 60) << "the caption runs upwards";
}

TEST(NavPaneArrows, EachBitmapHasItsSizeAndInk)
{
    struct Row {
        int id;
        QSize size;
    } rows[] = {{8136, {8, 7}}, {8133, {8, 7}}, {8135, {7, 8}}, {8134, {7, 8}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const QImage image = CNavigationPane::ArrowBitmap(row.id);
        EXPECT_EQ(image.size(), row.size);
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                inked += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        EXPECT_EQ(inked, 14) << "two chevrons of seven pixels";
    }
    EXPECT_TRUE(CNavigationPane::ArrowBitmap(1).isNull());
    // Left and right are mirror images.
    EXPECT_EQ(CNavigationPane::ArrowBitmap(8136).mirrored(true, false), CNavigationPane::ArrowBitmap(8133));
}

class BarFrame : public CBasePubMainFrm {
public:
    static constexpr int kMenu = 9131;
    int GetMenuResourceId() const override { return kMenu; }
    using CBasePubMainFrm::SetNavigationPaneWnd;
};

// The bar's button in a real frame: the frame narrows the pane to 30
// pixels, the bar becomes the thin strip, and the second click gives the
// width back.
TEST(NavPaneInFrame, ButtonMinimisesAndRestoresThroughTheFrame)
{
    qvtest::TempDir home{"qvnavbar-"};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", home.Path().c_str()};
    SetApplicationProfile("Quovella", "NavBarTest");
    RegisterMenuResource(BarFrame::kMenu, {{0, "File", {}}});
    {
        BarFrame frame;
        ASSERT_TRUE(frame.CreateFrame());
        auto* bar = new CNavigationPane;
        ASSERT_TRUE(bar->Create(frame.GetNavigationDock(), &frame));
        frame.GetNavigationDock()->setWidget(bar);
        frame.SetNavigationPaneWnd(bar);
        auto* window = new PanelWnd("One");
        bar->AddPanel("One", window, 0);
        frame.resize(800, 600);
        frame.show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(bar->IsMinimized());
        const int width = bar->width();

        auto clickButton = [bar] {
            const CNavRect& b = bar->GetBarButton().rcButton;
            const QPoint centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            QTest::mouseClick(bar, Qt::LeftButton, {}, centre);
            QCoreApplication::processEvents();
        };
        clickButton();
        EXPECT_TRUE(bar->IsMinimized()) << bar->width();
        EXPECT_EQ(bar->GetBarButton().nKind, CNavigationPaneButton::kExpand);
        EXPECT_FALSE(window->isVisible());
        clickButton();
        EXPECT_FALSE(bar->IsMinimized());
        EXPECT_EQ(bar->width(), width);
        EXPECT_TRUE(window->isVisible());
    }
    SetApplicationProfile("", "");
    platform::registry::CloseStores();
}

class Actions : public CEventProducer {
public:
    std::string ProducerName() const override { return "Actions"; }
    void Send(int panel, int action)
    {
        CNavPaneActionEvent event(panel, action);
        Fire(&event);
    }
};

// The viewer's bar: 3 shows without activating, 2 minimises, 3030 goes to
// the Transcripts panel; each panel knows its record.
TEST(ViewerNavigationPane, ObeysShowAndMinimiseActions)
{
    Client client;
    CViewerNavigationPane pane;
    ASSERT_TRUE(pane.Create(nullptr, &client));
    pane.resize(200, 400);
    pane.show();
    CNavigationPanePanel* transcripts = pane.GetPanel(0);
    CNavigationPanePanel* documents = pane.GetPanel(1);
    ASSERT_TRUE(transcripts && documents);
    EXPECT_EQ(transcripts->strCaption, "Transcripts");
    EXPECT_EQ(documents->strCaption, "Documents");
    EXPECT_EQ(transcripts->GetWindow(), pane.GetTranscriptsPanel());
    EXPECT_EQ(pane.GetDocumentsPanel()->GetTree()->GetPanel(), documents);
    EXPECT_EQ(pane.windowTitle(), "CNavigationBar");

    Actions actions;
    actions.Send(1, 1);
    EXPECT_FALSE(documents->bVisible);
    actions.Send(1, 3);
    EXPECT_TRUE(documents->bVisible);
    EXPECT_EQ(pane.GetActivePanel(), transcripts);
    EXPECT_TRUE(client.calls.empty());
    actions.Send(0, 2);
    EXPECT_EQ(client.calls, std::vector<std::string>{"minimize 30"});
    pane.resize(30, 400);
    actions.Send(0, 2);  // already minimised
    EXPECT_EQ(client.calls.size(), 1u);
    actions.Send(2, 0);  // no such panel
    EXPECT_EQ(pane.GetActivePanel(), transcripts);

    EXPECT_FALSE(pane.GetSelectedTranscript().has_value());
}

}  // namespace
