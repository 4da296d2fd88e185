// The image view's geometry (a letter page at 300 dpi on a 96-dpi screen,
// every turn and fit, selections), its pointer tools (rubber band, hilite
// click, tracker drags, zoom to an area, drag and drop), the selection's
// picture against ImageMagick's crop of the same file, the commands and
// their enabling, the content-window operations and their exceptions, the
// clipboard with and without citation, and the document's hilite edits and
// its save when the write fails.
#include "image/ui/imagedocview.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "platform/rtf/rtfdocument.h"
#include "testsupport/locationstub.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <QPixmap>
#include <QUrl>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <csignal>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using namespace QvImage;

namespace {

// A FreeImage image whose resolution is the test's, so that page pixels
// map onto screen pixels exactly.
class FixedResImage : public CQvImageFIImpl {
public:
    explicit FixedResImage(float res) : CQvImageFIImpl(true), m_res(res) {}
    SizeF GetRes() override { return {m_res, m_res}; }

private:
    float m_res;
};

// Records what the view hands out: drags and the listener's calls.
class RecordingView : public CQvImageView {
public:
    using CQvImageView::CQvImageView;
    QImage dragged;
    int made = 0, cleared = 0, copied = 0;

protected:
    void StartDrag(const QImage& picture) override { dragged = picture; }
    void NotifySelectionMade() override
    {
        ++made;
        CQvImageView::NotifySelectionMade();
    }
    void NotifySelectionCleared() override
    {
        ++cleared;
        CQvImageView::NotifySelectionCleared();
    }
    void NotifySelectionCopied() override
    {
        ++copied;
        CQvImageView::NotifySelectionCopied();
    }
};

// The host's side: what the window told it, in order.
struct Sink : TnwAx::ITnwAxNotificationSink {
    std::string heard;
    void OnSelectionMade() override { heard += "made "; }
    void OnSelectionCleared() override { heard += "cleared "; }
    void OnSelectionCopied() override { heard += "copied "; }
};

struct Place : qvtest::LocationStub, IImageLocation {
    Place(LocationRect r, int32_t p) : rect(r), page(p) {}
    LocationRect GetRect() const override { return rect; }
    int32_t GetPageIndex() const override { return page; }
    LocationRect rect;
    int32_t page;
};

// A page of w x h: 1 bit (G4, black where ink) or 8-bit grey of value(x, y),
// y from the top.
template <class Value>
void WritePage(const std::string& path, int w, int h, int bpp, Value value)
{
    FIBITMAP* b = FreeImage_Allocate(w, h, bpp);
    ASSERT_NE(b, nullptr);
    RGBQUAD* pal = FreeImage_GetPalette(b);
    for (int i = 0; i < (bpp == 1 ? 2 : 256); ++i)
        pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = uint8_t(bpp == 1 ? i * 255 : i);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = FreeImage_GetScanLine(b, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const int v = value(x, y);
            if (bpp == 8)
                row[x] = uint8_t(v);
            else if (v)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, b, path.c_str(), bpp == 1 ? TIFF_CCITTFAX4 : TIFF_DEFAULT));
    FreeImage_Unload(b);
}

template <class Fn>
void ExpectRaises(Fn fn, const std::string& text, const std::string& details)
{
    try {
        fn();
        ADD_FAILURE() << "nothing raised; expected " << text;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), text);
        EXPECT_EQ(e->GetDetails(), details);
    }
}

// The answers of the message boxes, and what they said.
struct ScriptedReports {
    explicit ScriptedReports(int answer)
        : old(SetSDReportHook([this, answer](const std::string& text, unsigned) {
              texts.push_back(text);
              return answer;
          }))
    {
    }
    ~ScriptedReports() { SetSDReportHook(std::move(old)); }
    SDReportHook old;
    std::vector<std::string> texts;
};

class ImageViewTest : public ::testing::Test {
protected:
    // The page file opened at res dots per inch in a client area of w x h.
    void Open(const std::string& path, float res, int w, int h)
    {
        m_image = std::make_shared<FixedResImage>(res);
        ASSERT_EQ(m_image->Load(path, 0), 1) << LastImageMessage();
        m_doc = std::make_unique<CQvImageDoc>(m_image);
        m_parent = std::make_unique<QWidget>();
        m_view = new RecordingView(m_parent.get());
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_parent->resize(w, h);
        m_view->setGeometry(0, 0, w, h);
        m_parent->show();
        m_view->SetDocument(m_doc.get());
        m_view->OnInitialUpdate();
        m_view->SetZoomScale(1.0f);  // a new image fits the width
    }
    void TearDown() override
    {
        m_parent.reset();  // the view goes before its document
        m_doc.reset();
    }
    std::string Letter()
    {
        const std::string path = m_dir.Path() + "/letter.tif";
        WritePage(path, 2550, 3300, 1, [](int x, int y) { return (x / 50 + y / 50) % 2; });
        return path;
    }
    std::string Grey(int w, int h)
    {
        const std::string path = m_dir.Path() + "/grey.tif";
        WritePage(path, w, h, 8, [](int x, int y) { return (x * 7 + y * 13) & 0xFF; });
        return path;
    }
    std::string Pages(int n)
    {
        const std::string path = m_dir.Path() + "/pages.tif";
        imagetest::WriteBilevelTiff(path, 640, 480, n, 0);
        return path;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), m_view->viewport()->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &e);
    }
    void Press(QPoint at) { Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void Release(QPoint at) { Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Hover(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton); }
    void Drag(QPoint from, QPoint to)
    {
        Press(from);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Release(to);
    }
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        m_view->OnCmdMsg(id, &ui);
        return ui.Enabled().value_or(false);
    }
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        m_view->OnCmdMsg(id, &ui);
        return ui;
    }
    void Run(int id) { m_view->OnCmdMsg(id, nullptr); }

    qvtest::TempDir m_dir{"qvimageview-"};
    std::shared_ptr<FixedResImage> m_image;
    std::unique_ptr<CQvImageDoc> m_doc;
    std::unique_ptr<QWidget> m_parent;
    RecordingView* m_view = nullptr;  // a child of m_parent
};

// A letter page at 300 dpi on a 96-dpi screen in a 600 x 400 client area.
TEST_F(ImageViewTest, ScaledSizeByTurnAndFit)
{
    Open(Letter(), 300, 600, 400);
    ASSERT_EQ(m_view->viewport()->logicalDpiX(), 96);
    struct Row {
        int turns, fit;
        float zoom, sw, sh;
    } rows[] = {
        {0, 0, 1.0f, 816, 1056},       {1, 0, 1.0f, 1056, 816},      {2, 0, 1.0f, 816, 1056},
        {3, 0, 1.0f, 1056, 816},       {0, 0, 2.0f, 1632, 2112},
        {0, 1, 0.73529f, 600, 776.47f}, {1, 1, 0.56818f, 600, 463.64f},  // fit width
        {0, 2, 0.37879f, 309.09f, 400}, {1, 2, 0.49020f, 517.65f, 400},  // fit page: the height limits
        {2, 2, 0.37879f, 309.09f, 400}, {3, 1, 0.56818f, 600, 463.64f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.turns * 90 << " degrees, fit " << row.fit << ", zoom " << row.zoom);
        while (m_image->GetRotation() != row.turns * 90)
            m_image->RotateRight();
        if (row.fit == 0)
            m_view->SetZoomScale(row.zoom);
        else
            m_image->SetFit(row.fit);
        m_view->SetScaledImageSize();
        EXPECT_NEAR(m_view->GetScaledImageWidth(), row.sw, 0.02);
        EXPECT_NEAR(m_view->GetScaledImageHeight(), row.sh, 0.02);
        // A fitted zoom is the image's zoom in force.
        EXPECT_NEAR(m_image->GetZoomScale(), row.zoom, 1e-4);
    }
}

// A client rectangle scrolled to (100, 50) in page pixels for each turn,
// back again, and the picture of it at the view's scale and turn.
TEST_F(ImageViewTest, SelectionsMapBetweenClientAndPageForEveryTurn)
{
    Open(Letter(), 300, 600, 400);
    struct Row {
        int degrees;
        RectF page;
    } rows[] = {
        {0, {343.75f, 218.75f, 200, 100}},
        {90, {218.75f, 2756.25f, 100, 200}},
        {180, {2006.25f, 2981.25f, 200, 100}},
        {270, {2231.25f, 343.75f, 100, 200}},
    };
    const QRect client(10, 20, 64, 32);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        while (m_image->GetRotation() != row.degrees)
            m_image->RotateRight();
        m_view->SetZoomScale(1.0f);
        m_view->ScrollToPosition({100, 50});
        ASSERT_EQ(m_view->GetScrollPosition(), QPoint(100, 50));
        const RectF page = m_view->ViewRectToImage(client);
        EXPECT_NEAR(page.X, row.page.X, 0.01);
        EXPECT_NEAR(page.Y, row.page.Y, 0.01);
        EXPECT_NEAR(page.Width, row.page.Width, 0.01);
        EXPECT_NEAR(page.Height, row.page.Height, 0.01);
        const RectF back = m_view->ImageRectToView(page);
        EXPECT_NEAR(back.X - 100, client.x(), 0.01);
        EXPECT_NEAR(back.Y - 50, client.y(), 0.01);
        EXPECT_NEAR(back.Width, client.width(), 0.01);
        EXPECT_NEAR(back.Height, client.height(), 0.01);

        m_view->OnNewSelection(client);
        EXPECT_EQ(m_view->GetTrackerRect(), client);
        const QImage picture = m_view->GetSelectionBitmap();
        EXPECT_EQ(picture.size(), client.size());
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    }
    // A click at the corner of a page turned 180 and scrolled to (100, 0).
    m_image->Rotate180();
    ASSERT_EQ(m_image->GetRotation(), 90);
    m_image->RotateRight();
    m_view->SetScaledImageSize();
    m_view->ScrollToPosition({100, 0});
    const PointF corner = m_view->ViewPointToImage({0, 0});
    EXPECT_NEAR(corner.X, 2550 - 100 * 2550 / 816.0, 0.01);
    EXPECT_NEAR(corner.Y, 3300, 0.01);
}

// Reads a binary PGM ("P5 w h 255" and the bytes).
bool ReadPgm(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& pixels)
{
    const std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> w >> h >> maxValue) || magic != "P5" || maxValue != 255)
        return false;
    const size_t start = size_t(in.tellg()) + 1;
    if (bytes.size() < start + size_t(w) * size_t(h))
        return false;
    pixels.assign(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(start + size_t(w) * h));
    return true;
}

// One page pixel to one screen pixel: the selection's picture is exactly
// ImageMagick's crop of the same region of the file, turned as the view is.
TEST_F(ImageViewTest, SelectionPixelsEqualImageMagicksCropForEveryTurn)
{
    if (!qvtest::ToolAvailable("convert"))
        GTEST_SKIP() << "convert not installed";
    const std::string path = Grey(300, 200);
    Open(path, 96, 400, 300);
    for (int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        while (m_image->GetRotation() != degrees)
            m_image->RotateRight();
        m_view->SetScaledImageSize();
        m_view->OnNewSelection(QRect(30, 40, 120, 80));
        const IntRect r = ToIntRect(m_view->ViewRectToImage(m_view->GetTrackerRect()));
        const QImage ours = m_view->GetSelectionBitmap();
        const std::string crop = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                                 std::to_string(r.left) + "+" + std::to_string(r.top);
        const auto theirs = qvtest::RunTool(
            {"convert", path, "-crop", crop, "+repage", "-rotate", std::to_string(degrees), "-depth", "8", "pgm:-"});
        ASSERT_TRUE(theirs);
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPgm(*theirs, w, h, pixels));
        ASSERT_EQ(ours.size(), QSize(w, h));
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = ours.pixel(x, y);
                differing += qGray(p) != pixels[size_t(y) * w + x] || qAlpha(p) != 255;
            }
        EXPECT_EQ(differing, 0);
    }
}

// Select mode: a band wider or taller than 25 pixels makes the selection,
// one of 25 by 25 or less nothing; a click picks the topmost active hilite
// under the pointer or clears the selection.
TEST_F(ImageViewTest, RubberBandAndClicks)
{
    Open(Grey(500, 500), 96, 400, 300);
    Drag({50, 50}, {76, 60});
    EXPECT_EQ(m_view->GetTrackerRect(), QRect(50, 50, 26, 10));
    EXPECT_EQ(m_view->made, 1);
    Drag({200, 200}, {175, 175});  // 25 by 25, drawn upwards
    EXPECT_FALSE(m_view->HasSelection());
    EXPECT_EQ(m_view->cleared, 1);
    Drag({100, 120}, {60, 80});  // right to left: normalised
    EXPECT_EQ(m_view->GetTrackerRect(), QRect(60, 80, 40, 40));

    auto lower = std::make_shared<CAnnotationHilite>(1);
    lower->m_page = 0;
    lower->m_rect = {200, 100, 80, 60};
    auto upper = std::make_shared<CAnnotationHilite>(2);
    upper->m_page = 0;
    upper->m_rect = {240, 120, 80, 60};
    auto hit = std::make_shared<CSearchHitHilite>(0x00FFFF, 0, RectF{0, 0, 500, 500});  // never picked
    ASSERT_TRUE(m_doc->AddHilite(hit));
    ASSERT_TRUE(m_doc->AddHilite(lower));
    ASSERT_TRUE(m_doc->AddHilite(upper));
    Drag({250, 130}, {250, 130});
    ASSERT_TRUE(m_view->HasSelectedHilite());
    EXPECT_EQ(m_view->GetSelectedHilite(), upper);
    EXPECT_EQ(m_view->GetTrackerRect(), QRect(240, 120, 80, 60));
    Drag({20, 280}, {20, 280});
    EXPECT_FALSE(m_view->HasSelection());
    EXPECT_FALSE(m_view->HasSelectedHilite());
}

// Dragging a selected hilite's handle moves the hilite with it; a press
// inside the selection after the pointer moved drags its picture out and
// clears the selection.
TEST_F(ImageViewTest, TrackerDragsMoveTheHiliteAndDragAndDropTheTheSelection)
{
    Open(Grey(500, 500), 96, 400, 300);
    auto note = std::make_shared<CAnnotationHilite>(7);
    note->m_page = 0;
    note->m_rect = {20, 20, 40, 30};
    ASSERT_TRUE(m_doc->AddHilite(note));
    Drag({30, 30}, {30, 30});
    ASSERT_EQ(m_view->GetSelectedHilite(), note);
    const int made = m_view->made;
    Drag({63, 53}, {83, 63});  // the bottom-right handle, outside the rectangle
    EXPECT_EQ(m_view->GetTrackerRect(), QRect(20, 20, 60, 40));
    EXPECT_EQ(note->GetScaledRect(), (RectF{20, 20, 60, 40}));
    EXPECT_GT(m_view->made, made);

    Hover({40, 40});
    EXPECT_TRUE(m_view->IsDragPending());
    Press({40, 40});
    Release({40, 40});
    EXPECT_EQ(m_view->dragged.size(), QSize(60, 40));
    EXPECT_EQ(m_view->dragged.format(), QImage::Format_RGB32);
    EXPECT_FALSE(m_view->HasSelection());
    EXPECT_FALSE(m_view->IsDragPending());
}

// Zoom selection: the band's area fills the window from its top-left
// corner, within 65 and the image's own limit (10 by default).
TEST_F(ImageViewTest, ZoomSelectionZoomsToTheBand)
{
    Open(Grey(500, 500), 96, 800, 600);
    Run(CQvImageView::kCmdSelectZoom);
    ASSERT_EQ(m_image->GetSelectMode(), 1);
    Drag({100, 100}, {300, 250});
    EXPECT_FLOAT_EQ(m_image->GetZoomScale(), 4.0f);
    EXPECT_EQ(m_view->GetScrollPosition(), QPoint(400, 400));
    EXPECT_FALSE(m_view->HasSelection());
    Drag({10, 10}, {30, 30});  // too small: nothing
    EXPECT_FLOAT_EQ(m_image->GetZoomScale(), 4.0f);

    m_view->SetZoomScale(1.0f);
    m_view->setGeometry(0, 0, 2000, 2000);
    m_parent->resize(2000, 2000);
    Drag({0, 0}, {30, 30});  // asks for 66.7
    EXPECT_FLOAT_EQ(m_image->GetZoomScale(), 10.0f);
}

TEST_F(ImageViewTest, ZoomInKeepsTheCentre)
{
    Open(Grey(500, 500), 96, 200, 200);
    m_view->ScrollToPosition({100, 100});
    Run(CQvImageView::kCmdZoomIn);
    EXPECT_NEAR(m_image->GetZoomScale(), 1.1f, 1e-5);
    EXPECT_EQ(m_view->GetScrollPosition(), QPoint(120, 120));
}

// First and last page, rotate 180, the two tools and the button that shows
// the tool in force, copy and delete: what each does and when it is on.
TEST_F(ImageViewTest, CommandsAndTheirEnabling)
{
    Open(Pages(3), 96, 400, 300);
    EXPECT_FALSE(Enabled(CQvImageView::kCmdFirstPage));
    EXPECT_TRUE(Enabled(CQvImageView::kCmdLastPage));
    Run(CQvImageView::kCmdLastPage);
    EXPECT_EQ(m_image->GetPage(), 2);
    EXPECT_TRUE(Enabled(CQvImageView::kCmdFirstPage));
    EXPECT_FALSE(Enabled(CQvImageView::kCmdLastPage));
    Run(CQvImageView::kCmdFirstPage);
    EXPECT_EQ(m_image->GetPage(), 0);

    m_view->ScrollToPosition({50, 50});
    Run(CQvImageView::kCmdRotate180);
    EXPECT_EQ(m_image->GetRotation(), 180);
    EXPECT_EQ(m_view->GetScrollPosition(), QPoint(0, 0));

    EXPECT_EQ(Update(CQvImageView::kCmdSelectMode).Text(), std::optional<std::string>("Select Tool"));
    EXPECT_TRUE(*Update(CQvImageView::kCmdSelect).Checked());
    EXPECT_FALSE(Enabled(CQvImageView::kCmdCopy));
    Drag({50, 50}, {150, 150});
    EXPECT_TRUE(Enabled(CQvImageView::kCmdCopy));
    EXPECT_FALSE(Enabled(CQvImageView::kCmdDelete));  // no hilite selected
    Run(CQvImageView::kCmdSelectZoom);  // switching tools clears the selection
    EXPECT_FALSE(m_view->HasSelection());
    EXPECT_EQ(m_view->GetSelectModeIconId(), CQvImageView::kCmdSelectZoom);
    EXPECT_EQ(Update(CQvImageView::kCmdSelectMode).Text(), std::optional<std::string>("Zoom Tool"));
    EXPECT_TRUE(*Update(CQvImageView::kCmdSelectZoom).Checked());
    // A location selects even with the zoom tool, but copy stays off.
    m_view->ScrollTo(std::make_shared<Place>(LocationRect{10, 10, 110, 60}, 1));
    EXPECT_EQ(m_image->GetPage(), 1);
    EXPECT_TRUE(m_view->HasSelection());
    EXPECT_FALSE(Enabled(CQvImageView::kCmdCopy));
    Run(CQvImageView::kCmdSelect);
    EXPECT_EQ(m_image->GetSelectMode(), 0);

    auto note = std::make_shared<CAnnotationHilite>(3);
    note->m_page = 1;
    note->m_rect = {100, 100, 50, 50};
    ASSERT_TRUE(m_doc->AddHilite(note));
    m_view->SelectHilite(note);
    ASSERT_TRUE(Enabled(CQvImageView::kCmdDelete));
    {
        ScriptedReports no(kIdNo);
        Run(CQvImageView::kCmdDelete);
        EXPECT_EQ(no.texts, std::vector<std::string>{"Delete hilite?"});
        EXPECT_TRUE(m_view->HasSelectedHilite());
        EXPECT_EQ(m_image->GetPageHilites(1).GetHilites().size(), 1u);
    }
    {
        ScriptedReports yes(kIdYes);
        Run(CQvImageView::kCmdDelete);
        EXPECT_TRUE(m_image->GetPageHilites(1).GetHilites().empty());
        EXPECT_FALSE(m_view->HasSelection());
        // A hilite no longer on its page is not removed again.
        EXPECT_FALSE(m_doc->DeleteHilite(*note));
    }
}

// The content-window operations: pages as numbers from 1, their errors,
// what needs a page, and what an image has no use for.
TEST_F(ImageViewTest, ContentWindowOperations)
{
    Open(Pages(5), 96, 400, 300);
    uint32_t count = 0, page = 0;
    m_view->GetPageCount(count);
    EXPECT_EQ(count, 5u);
    m_view->SetPageAt(3);
    m_view->GetCurrentPage(page);
    EXPECT_EQ(page, 3u);
    m_view->SetPageAt(3);  // the page in force: nothing
    EXPECT_EQ(m_image->GetPage(), 2);
    ExpectRaises([&] { m_view->SetPageAt(0); }, "Attempt to set page number outside of page range.", "SetPageAt()");
    ExpectRaises([&] { m_view->SetPageAt(6); }, "Attempt to set page number outside of page range.", "SetPageAt()");
    m_view->SetPageAt(1);
    ExpectRaises([&] { m_view->PrevPage(); }, "PrevPage called when already at the beginning.", "PrevPage()");
    m_view->SetPageAt(5);
    ExpectRaises([&] { m_view->NextPage(); }, "NextPage called when already at the end.", "NextPage()");
    ExpectRaises([&] { m_view->ScrollToAnnotation(99); }, "The annotation was not found.", "ScrollToAnnotation()");
    ExpectRaises([&] { m_view->CopySelectionToClipboard(); }, "Copy called without a selection.",
                 "CopySelectionToClipboard()");
    const std::string none = "This method is not implemented for this content type.";
    ExpectRaises([&] { m_view->PrevReportItem(); }, none, "PrevReportItem()");
    ExpectRaises([&] { m_view->NextReportItem(); }, none, "NextReportItem()");
    ExpectRaises([&] { m_view->ScrollToExhibitLink(); }, none, "ScrollToExhibitLink()");
    ExpectRaises([&] { m_view->CopyFullReportToClipboardWithCitation(); }, none,
                 "CopyFullReportToClipboardWithCitation()");
    ExpectRaises([&] { m_view->GetReportItems(0); }, none, "GetReportItems()");

    // An annotation on another page: the page turns and it is selected.
    auto note = std::make_shared<CAnnotationHilite>(4);
    note->m_page = 1;
    note->m_rect = {300, 200, 60, 40};
    ASSERT_TRUE(m_doc->AddHilite(note));
    m_view->ScrollToAnnotation(4);
    EXPECT_EQ(m_image->GetPage(), 1);
    EXPECT_EQ(m_view->GetSelectedHilite(), note);

    m_view->ActualSize();
    EXPECT_FLOAT_EQ(m_image->GetZoomScale(), 1.0f);
    float zoom = 0;
    m_view->GetZoom(zoom);
    EXPECT_FLOAT_EQ(zoom, m_image->GetZoomFactor());

    // Without a page nothing is touched.
    RecordingView empty;
    uint32_t untouched = 77;
    empty.GetPageCount(untouched);
    empty.GetCurrentPage(untouched);
    EXPECT_EQ(untouched, 77u);
    empty.SetPageAt(100);
    empty.PrevPage();
}

// Copy puts the picture on the clipboard; copy with citation the picture
// and rich text of it and the citation, which a rich text reader shows
// again as that picture and the citation.
TEST_F(ImageViewTest, CopyAndCopyWithCitation)
{
    Open(Pages(3), 96, 400, 300);
    auto sink = std::make_shared<Sink>();
    m_view->SetNotificationSink(sink);
    m_view->SetPageAt(2);
    Drag({40, 30}, {140, 90});
    m_view->CopySelectionToClipboard();
    const QMimeData* plain = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(qvariant_cast<QImage>(plain->imageData()).size(), QSize(100, 60));
    EXPECT_FALSE(plain->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(m_view->copied, 1);

    m_view->CopySelectionToClipboardWithCitation();
    const QMimeData* rich = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(rich, nullptr);
    const QImage picture = qvariant_cast<QImage>(rich->imageData());
    EXPECT_EQ(picture.size(), QSize(100, 60));
    const std::string rtf = rich->data(QStringLiteral("text/rtf")).toStdString();
    const std::string head = "{\\rtf1 {\\pict\\pngblip 89504E470D0A1A0A";
    const std::string tail = "}\\par\\par ([Untitled] at 2.)\\par\\par}";
    ASSERT_GT(rtf.size(), head.size() + tail.size());
    EXPECT_EQ(rtf.substr(0, head.size()), head);
    EXPECT_EQ(rtf.substr(rtf.size() - tail.size()), tail);
    EXPECT_EQ(m_view->copied, 2);
    EXPECT_EQ(sink->heard, "made copied copied ");

    QTextDocument pasted;
    rtf::ReadIntoDocument(rtf, pasted);
    EXPECT_TRUE(pasted.toPlainText().contains(QStringLiteral("([Untitled] at 2.)")));
    const QImage back = qvariant_cast<QImage>(
        pasted.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("rtf-picture:1"))));
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
}

// A title with rich text's own characters stays text, not mark-up.
TEST(ImageViewRtfTest, CitationIsEscaped)
{
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::white);
    const std::string rtf = CQvImageView::SelectionRtf(one, "(Ex {1} \\ caf\xe9 at 2.)");
    EXPECT_NE(rtf.find("\\par\\par (Ex \\{1\\} \\\\ caf\\'e9 at 2.)\\par\\par}"), std::string::npos) << rtf;
}

// At zoom 10 of a large page at screen resolution, a selection of the
// whole page would be 841 million pixels: nothing is copied and the user
// is told, rather than a blank picture copied as the selection.
TEST_F(ImageViewTest, ASelectionTooLargeToCopyCopiesNothingAndSaysSo)
{
    Open(Letter(), 96, 400, 300);
    m_view->SetZoomScale(10.0f);
    m_view->CreateTracker({0, 0, 2550, 3300});
    QGuiApplication::clipboard()->clear();
    ScriptedReports reports(kIdOk);
    m_view->CopySelectionToClipboardWithCitation();
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("too large"), std::string::npos) << reports.texts[0];
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(mime == nullptr || !mime->hasImage());
    EXPECT_EQ(m_view->copied, 0);
}

// The document's save goes through the file layer's replacement: a write
// that fails leaves the old file whole and the user sees why.
TEST_F(ImageViewTest, ASaveWhoseWriteFailsKeepsTheFileAndSaysWhy)
{
    Open(Pages(1), 96, 400, 300);
    const std::string target = m_dir.Path() + "/saved.tif";
    {
        std::ofstream old(target, std::ios::binary);
        old << "the old file";
    }
    {
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC) : platform::fs::Fault::None();
        });
        ScriptedReports reports(kIdOk);
        EXPECT_EQ(m_doc->OnSaveDocument(target), 0);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0], LastImageMessage());
        EXPECT_NE(reports.texts[0].find("saved.tif"), std::string::npos);
    }
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");

    ScriptedReports none(kIdOk);
    EXPECT_EQ(m_doc->OnSaveDocument(target), 1);
    EXPECT_TRUE(none.texts.empty());
    FixedResImage again(96);
    EXPECT_EQ(again.Load(target, 0), 1);
}

// An X server of our own for the length of a test: Xvfb picks a free
// display and tells us its number.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        while (m_pid != 0 && got + 1 < sizeof number) {
            const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0)
                break;
            got += size_t(n);
            if (number[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (got > 0)
            m_display = ":" + std::string(number, number + got - 1);
    }
    ~Xvfb()
    {
        if (m_pid != 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// Runs the helper on the display; its exit status.
int RunOnDisplay(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another program pasting what copy with citation put on a real X
// clipboard gets rich text holding the picture and the citation.
TEST_F(ImageViewTest, AnotherProgramPastesThePictureAndTheCitation)
{
    if (!qvtest::ToolAvailable("Xvfb") || !qvtest::ToolAvailable("xclip"))
        GTEST_SKIP() << "Xvfb or xclip not installed";
    Xvfb server;
    ASSERT_FALSE(server.Display().empty());
    const std::string page = Grey(300, 200);
    const std::string out = m_dir.Path() + "/pasted.rtf";
    ASSERT_EQ(RunOnDisplay(server.Display(), {QV_CLIPCHECK, page, out}), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rtf.rfind("{\\rtf1 {\\pict\\pngblip 89504E47", 0), 0u) << rtf.substr(0, 60);
    QTextDocument pasted;
    rtf::ReadIntoDocument(rtf, pasted);
    EXPECT_TRUE(pasted.toPlainText().contains(QStringLiteral("([Untitled] at 1.)")));
    const QImage picture = qvariant_cast<QImage>(
        pasted.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("rtf-picture:1"))));
    const QImage copied(QString::fromStdString(out + ".png"));
    ASSERT_FALSE(copied.isNull());
    ASSERT_EQ(picture.size(), copied.size());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
}

}  // namespace

// ---- printing from the view --------------------------------------------------

namespace {

// The application's own print setup, behind the active view on the route.
class AppTarget : public CCmdTarget {
    QV_DECLARE_MESSAGE_MAP()
public:
    CCmdTarget* view = nullptr;
    int setups = 0;
    void OnPrintSetup() { ++setups; }
    std::vector<CCmdTarget*> RouteBefore() const override { return {view}; }
};

QV_BEGIN_MESSAGE_MAP(AppTarget, CCmdTarget)
    QV_ON_COMMAND(ID_FILE_PRINT_SETUP, OnPrintSetup)
QV_END_MESSAGE_MAP()

// One PDF printer at 200 dpi on letter paper (a quarter inch not printable
// all round) that writes to file unless the print dialog names another.
struct PdfPrinter {
    explicit PdfPrinter(const std::string& file)
        : printers(std::make_shared<qvprint::CPdfPrinters>(
              std::vector<qvprint::CPdfPrinters::SPrinter>{{"PDF", {}, file, 200}}, "PDF")),
          before(qvprint::SetPrinterSystem(printers))
    {
    }
    ~PdfPrinter() { qvprint::SetPrinterSystem(before); }
    std::shared_ptr<qvprint::CPdfPrinters> printers;
    std::shared_ptr<qvprint::IPrinterSystem> before;
};

// A binary PPM as pdftoppm writes it.
struct Ppm {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
    // The share of dark pixels in a row between two columns.
    double DarkShare(int y, int x0, int x1) const
    {
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            dark += At(x, y)[1] < 100;
        return double(dark) / (x1 - x0);
    }
};

// The page count pdfinfo reports.
int PageCount(const std::string& info)
{
    const size_t at = info.find("\nPages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
}

std::optional<Ppm> RenderFirstPage(const std::string& pdf)
{
    const auto bytes = qvtest::RunTool({"pdftoppm", "-r", "200", "-f", "1", "-l", "1", pdf});
    if (!bytes)
        return std::nullopt;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::string magic;
    int maxval = 0;
    Ppm ppm;
    in >> magic >> ppm.w >> ppm.h >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255)
        return std::nullopt;
    ppm.rgb.resize(size_t(ppm.w) * ppm.h * 3);
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), std::streamsize(ppm.rgb.size()));
    return ppm;
}

}  // namespace

// Print, direct print and preview are the view's own and follow the image;
// print setup as well; direct print has no update of the view's.
TEST_F(ImageViewTest, PrintCommandsFollowTheLoadedImage)
{
    {
        CQvImageView empty;
        for (int id : {57606, 57607, 57609}) {
            SCOPED_TRACE(id);
            CCmdUI ui(id);
            EXPECT_TRUE(empty.OnCmdMsg(id, &ui));
            EXPECT_EQ(ui.Enabled(), std::optional<bool>(false));
        }
    }
    Open(Pages(2), 100, 400, 300);
    for (int id : {57606, 57607, 57609}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Enabled(id));
    }
    for (int id : {57606, 57607, 57608, 57609})
        EXPECT_TRUE(m_view->HasCommandHandler(id)) << id;
    CCmdUI direct(57608);
    EXPECT_FALSE(m_view->OnCmdMsg(57608, &direct));
}

// Print setup in an image view logs that it is not there, shows no dialog,
// leaves the printer as it was, and keeps the application's own print
// setup from running.
TEST_F(ImageViewTest, PrintSetupLogsAndOpensNothing)
{
    Open(Pages(2), 100, 400, 300);
    PdfPrinter printer(m_dir.Path() + "/unused.pdf");
    int dialogs = 0;
    CScopedModalHook hook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    AppTarget app;
    app.view = m_view;
    qvtest::LogWatch log;
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP, nullptr));
    EXPECT_EQ(app.setups, 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(printer.printers->LastDevMode(), qvprint::SDevMode());
    EXPECT_NE(log.Text().find("This code section is not implemented (QvImageView, line "), std::string::npos)
        << log.Text();
    // Without a view on the route the application's own handler runs.
    app.view = nullptr;
    AppTarget alone;
    EXPECT_TRUE(alone.OnCmdMsg(ID_FILE_PRINT_SETUP, nullptr));
    EXPECT_EQ(alone.setups, 1);
}

// Print through the PDF printer: the print dialog chooses the file, one
// sheet prints, it shows the current page (not the first) whole at the
// printer's resolution from the printable area's corner, with its hilite;
// the screen is back at its own scale afterwards.
TEST_F(ImageViewTest, PrintWritesTheCurrentPageWholeOnOneSheet)
{
    if (!qvtest::ToolOrSkip("pdftoppm") || !qvtest::ToolOrSkip("pdfinfo"))
        return;
    // 640 x 480 at 100 dpi: 1280 x 960 dots at 200 dpi, far more than the
    // 400 x 300 window.
    Open(Pages(3), 100, 400, 300);
    Run(CQvImageView::kCmdNextPage);
    ASSERT_EQ(m_image->GetPage(), 1);
    ASSERT_TRUE(m_doc->AddHilite(std::make_shared<CSearchHitHilite>(0x0000FF, 1, RectF{200, 200, 100, 100})));
    const float screenW = m_view->GetScaledImageWidth();
    m_view->ScrollToPosition({30, 20});
    const QPoint scrolled = m_view->GetScrollPosition();

    const std::string pdf = m_dir.Path() + "/printed.pdf";
    PdfPrinter printer(m_dir.Path() + "/default.pdf");
    std::vector<std::string> asked;
    CScopedModalHook hook([&](QDialog& dialog) {
        asked.push_back(dialog.windowTitle().toStdString());
        auto* name = dialog.findChild<QComboBox*>("printer");
        auto* file = dialog.findChild<QLineEdit*>("outputFile");
        if (name == nullptr || file == nullptr)
            return int(QDialog::Rejected);
        name->setCurrentText("PDF");
        file->setText(QString::fromStdString(pdf));
        return int(QDialog::Accepted);
    });
    qvtest::LogWatch log(0);
    Run(CQvImageView::kCmdPrint);
    EXPECT_EQ(asked, std::vector<std::string>{"Print"});
    const std::string said = log.Text();
    const size_t prepare = said.find("CQvImageView::OnPreparePrinting");
    const size_t begin = said.find("CQvImageView::OnBeginPrinting");
    const size_t end = said.find("CQvImageView::OnEndPrinting");
    ASSERT_NE(prepare, std::string::npos);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(prepare, begin);
    EXPECT_LT(begin, end);

    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info) << "no PDF written";
    EXPECT_EQ(PageCount(*info), 1) << *info;
    const auto sheet = RenderFirstPage(pdf);
    ASSERT_TRUE(sheet);
    // The printable area starts a quarter inch (50 dots) in.
    constexpr int kOrigin = 50;
    // Page 1's band (page rows 4-7) is printed rows 8-15; page 0's (rows
    // 0-3) would be rows 0-7.
    EXPECT_GT(sheet->DarkShare(kOrigin + 12, kOrigin + 40, kOrigin + 1270), 0.9);
    EXPECT_LT(sheet->DarkShare(kOrigin + 4, kOrigin + 40, kOrigin + 1270), 0.5);
    // The whole page: its left column reaches the last printed row, and
    // nothing lies beyond its right edge.
    EXPECT_GT(sheet->DarkShare(kOrigin + 950, kOrigin, kOrigin + 5), 0.9);
    EXPECT_EQ(sheet->DarkShare(kOrigin + 12, kOrigin + 1290, kOrigin + 1400), 0.0);
    // The hilite (page pixels 200-300) at dots 400-600: red over the page.
    long red = 0, green = 0;
    for (int y = kOrigin + 420; y < kOrigin + 580; ++y)
        for (int x = kOrigin + 420; x < kOrigin + 580; ++x) {
            red += sheet->At(x, y)[0];
            green += sheet->At(x, y)[1];
        }
    EXPECT_GT(red, green * 2);

    // The screen picture comes back at the screen's scale and place.
    EXPECT_EQ(m_view->GetScaledImageWidth(), screenW);
    EXPECT_EQ(m_view->GetScrollPosition(), scrolled);
}

// Direct print goes to the default printer without a dialog; preview
// shows the sheet in its window and prints nothing.
TEST_F(ImageViewTest, DirectPrintAndPreviewAskNothing)
{
    if (!qvtest::ToolOrSkip("pdfinfo"))
        return;
    Open(Pages(1), 100, 400, 300);
    const std::string pdf = m_dir.Path() + "/direct.pdf";
    PdfPrinter printer(pdf);
    std::vector<std::string> shown;
    QImage previewed;
    CScopedModalHook hook([&](QDialog& dialog) {
        shown.push_back(dialog.windowTitle().toStdString());
        if (auto* label = dialog.findChild<QLabel*>("sheet"))
            previewed = label->pixmap().toImage();
        return int(QDialog::Rejected);
    });
    Run(CQvImageView::kCmdPrintDirect);
    EXPECT_TRUE(shown.empty());
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_EQ(PageCount(*info), 1) << *info;
    ASSERT_EQ(std::remove(pdf.c_str()), 0);

    Run(CQvImageView::kCmdPrintPreview);
    EXPECT_EQ(shown, std::vector<std::string>{"Print Preview"});
    EXPECT_FALSE(previewed.isNull());
    EXPECT_NE(access(pdf.c_str(), F_OK), 0) << "the preview printed";
}

// A page that cannot be drawn ends the run: the application exception
// reaches the command's dispatch and no half-made file is left.
TEST_F(ImageViewTest, ADrawingFailureWhilePrintingLeavesNoFile)
{
    Open(Pages(1), 100, 400, 300);
    const std::string pdf = m_dir.Path() + "/failed.pdf";
    PdfPrinter printer(m_dir.Path() + "/default.pdf");
    // At 1000 % the page is 12800 x 9600 dots, beyond what the view will
    // make (on the screen it is 6144 x 4608).
    m_view->SetZoomScale(10.0f);
    CScopedModalHook hook([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("outputFile")->setText(QString::fromStdString(pdf));
        return int(QDialog::Accepted);
    });
    ExpectRaises([&] { Run(CQvImageView::kCmdPrint); },
                 "Error encountered drawing image (memory is becoming full, please close some additional tabs and try "
                 "again).",
                 "");
    EXPECT_NE(access(pdf.c_str(), F_OK), 0);
}
