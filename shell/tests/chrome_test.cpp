// Frame chrome: the paint helper's bands and the splitter's remembered
// column width.
#include "frametestutil.h"

#include "platform/registry/registry_testing.h"
#include "shell/chrome.h"
#include "shell/tabwnd.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QSplitterHandle>

#include <gtest/gtest.h>

#include <set>

using namespace frametest;
namespace reg = platform::registry;

namespace {

TEST(PaintManagerTest, FrameBorderAndSplitGradient)
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQvPaintManager::Instance().DrawFrameBorder({0, 0, 100, 50}, 0, 4, painter);
    }
    EXPECT_EQ(image.pixelColor(50, 0), FrameColour::kLightBlue);
    EXPECT_EQ(image.pixelColor(50, 3), FrameColour::kLightBlue);
    EXPECT_EQ(image.pixelColor(50, 49), FrameColour::kDarkBlue);
    EXPECT_EQ(image.pixelColor(50, 25), QColor(Qt::white));  // the middle is left alone
    EXPECT_EQ(image.pixelColor(0, 25), QColor(Qt::white));   // left width 0: no band
    // The right band runs from light at the top to dark at the bottom.
    const QColor upper = image.pixelColor(97, 5);
    const QColor lower = image.pixelColor(97, 44);
    EXPECT_GT(upper.red(), lower.red());
    EXPECT_EQ(image.pixelColor(95, 25), QColor(Qt::white));

    QImage split(100, 10, QImage::Format_RGB32);
    {
        QPainter painter(&split);
        CQvPaintManager::Instance().DrawSplitGradient({0, 0, 100, 10}, Qt::white, Qt::black, painter);
    }
    // b at both ends, a in the middle.
    EXPECT_LT(split.pixelColor(0, 5).red(), 10);
    EXPECT_LT(split.pixelColor(99, 5).red(), 10);
    EXPECT_GT(split.pixelColor(50, 5).red(), 245);
}

TEST(TabAreaTest, StripsFrameAndBand)
{
    CQvTabWnd client;
    client.resize(300, 200);
    QImage image(client.size(), QImage::Format_RGB32);
    client.render(&image);
    EXPECT_EQ(image.pixelColor(150, 0), FrameColour::kLightBlue);
    EXPECT_EQ(image.pixelColor(150, 199), FrameColour::kDarkBlue);
    EXPECT_EQ(image.pixelColor(0, 100), FrameColour::kTabFrame);  // the frame in the 1-pixel left margin
    // The right band darkens downwards.
    EXPECT_GT(image.pixelColor(298, 20).red(), image.pixelColor(298, 180).red());
}

TEST(TabAreaTest, PatternedStripFacesAndCloseButtons)
{
    CQvTabWnd client;
    client.resize(400, 200);
    // The client owns its children.
    auto* first = new CWnd;
    auto* second = new CWnd;
    first->setWindowTitle("First");
    second->setWindowTitle("Second");
    client.AddChild(first);
    client.AddChild(second);  // active
    client.show();
    QCoreApplication::processEvents();
    QImage image(client.size(), QImage::Format_RGB32);
    client.render(&image);

    // Right of the tabs the strip shows the 8131 pattern, not a flat fill.
    const QImage pattern(":/bitmaps/8131.png");
    ASSERT_FALSE(pattern.isNull());
    auto* bar = client.GetWorkspace();
    const int x = bar->tabRect(bar->count() - 1).right() + bar->geometry().left() + 20;
    std::set<QRgb> seen;
    for (int dx = 0; dx < 8; ++dx)
        for (int y = 8; y < 16; ++y)
            seen.insert(image.pixel(x + dx, y) & 0xFFFFFF);
    for (QRgb colour : seen)
        EXPECT_TRUE(colour == (pattern.pixel(0, 0) & 0xFFFFFF) || colour == (pattern.pixel(7, 0) & 0xFFFFFF) ||
                    colour == (pattern.pixel(0, 7) & 0xFFFFFF))
            << std::hex << colour;
    EXPECT_GT(seen.size(), 1u);

    // The selected tab wears the selected face (white at its top), the other
    // the normal face (grey).
    const QRect selected = bar->tabRect(bar->currentIndex()).translated(bar->geometry().topLeft());
    const QRect normal = bar->tabRect(1 - bar->currentIndex()).translated(bar->geometry().topLeft());
    EXPECT_GT(image.pixelColor(selected.left() + 4, selected.top() + 2).lightness(),
              image.pixelColor(normal.left() + 4, normal.top() + 3).lightness());

    // Each tab has our close button; a click asks to close its own tab.
    int asked = -1;
    QObject::connect(bar, &QTabBar::tabCloseRequested, bar, [&asked](int index) { asked = index; });
    auto* button = qobject_cast<QAbstractButton*>(bar->tabButton(0, QTabBar::RightSide));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(asked, 0);
}

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\SplitterTest"));
        m_splitter.addWidget(new QWidget);
        m_splitter.addWidget(new QWidget);
        m_splitter.resize(600, 300);
        m_splitter.setSizes({400, 200 - m_splitter.handleWidth()});
        m_splitter.show();
    }
    void TearDown() override { SetSettingsRootKeyPath(std::nullopt); }

    int Saved()
    {
        int32_t value = -1;
        m_splitter.GetInt("Col1Width", value, -1);
        return value;
    }
    // A drag of the bar by dx, ended by a release of the button.
    void Drag(int dx, Qt::MouseButton release)
    {
        QSplitterHandle* handle = m_splitter.handle(1);
        const QPoint at = handle->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        const QPoint to = at + QPoint(dx, 0);
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), release, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &up);
    }

    ProfileScope m_profile;
    CQvSplitterWnd m_splitter{"TranscriptSplitter"};
};

TEST_F(SplitterTest, WidthIsSavedOnlyWhenALeftButtonDragEnds)
{
    EXPECT_EQ(Saved(), -1);
    Drag(-50, Qt::RightButton);
    EXPECT_EQ(Saved(), -1);
    Drag(-50, Qt::LeftButton);
    EXPECT_EQ(Saved(), m_splitter.sizes()[1]);
    EXPECT_GT(Saved(), 200);
    // Moving the bar otherwise saves nothing.
    const int saved = Saved();
    m_splitter.setSizes({300, 300});
    EXPECT_EQ(Saved(), saved);
}

TEST_F(SplitterTest, FailedWriteKeepsTheEarlierWidthAndIsLogged)
{
    ASSERT_TRUE(m_splitter.WriteInt("Col1Width", 170));
    LogWatch log;
    reg::testing::FailWriteStatementAfter(0);
    Drag(-40, Qt::LeftButton);
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(Saved(), 170);
    EXPECT_NE(log.Text().find("Unable to save the splitter width of TranscriptSplitter"), std::string::npos)
        << log.Text();
}

TEST_F(SplitterTest, RestoreGivesTheSecondColumnItsWidth)
{
    // Default 140.
    m_splitter.RestoreColumnWidth();
    EXPECT_EQ(m_splitter.sizes()[1], 140);
    ASSERT_TRUE(m_splitter.WriteInt("Col1Width", 250));
    m_splitter.RestoreColumnWidth();
    EXPECT_EQ(m_splitter.sizes()[1], 250);
    // Wider than the whole splitter: the first column would go negative.
    const QList<int> before = m_splitter.sizes();
    ASSERT_TRUE(m_splitter.WriteInt("Col1Width", 5000));
    m_splitter.RestoreColumnWidth();
    EXPECT_EQ(m_splitter.sizes(), before);
    // Another splitter of the same name shares the value.
    CQvSplitterWnd other("TranscriptSplitter");
    int32_t shared = 0;
    other.GetInt("Col1Width", shared, 0);
    EXPECT_EQ(shared, 5000);
}

}  // namespace
