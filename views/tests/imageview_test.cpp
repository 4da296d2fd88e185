// The exhibit image window: its toolbar, its view's commands (enabled only
// with a page, custom zoom and actual size about the centre, go to page),
// the hits the word index shows on its pages, the page's pixels, and the
// reasons a file fails to open.
#include "image/tests/imagetestkit.h"

#include "base/caughtexception.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "views/imagecontentui.h"
#include "views/imagedoc.h"
#include "views/imagetoolbar.h"
#include "views/imageview.h"
#include "print/ui/printui.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned kDpm96 = 3780;  // 96 dpi: a page pixel is a screen pixel at zoom 1

// A white 24-bit page of w x h at 96 dpi.
void WriteWhitePage(const std::string& path, int w, int h)
{
    FIBITMAP* b = FreeImage_Allocate(w, h, 24);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < h; ++y)
        std::fill_n(FreeImage_GetScanLine(b, y), FreeImage_GetLine(b), 0xFF);
    FreeImage_SetDotsPerMeterX(b, kDpm96);
    FreeImage_SetDotsPerMeterY(b, kDpm96);
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, b, path.c_str(), 0));
    FreeImage_Unload(b);
}

class ImageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(400, 300);
        m_wnd = new CDocumentImageWnd(nullptr);
        ASSERT_TRUE(m_wnd->Create(&m_parent));
        m_parent.show();
    }
    std::string Tiff(int pages)
    {
        const std::string path = m_dir.Path() + "/pages" + std::to_string(pages) + ".tif";
        imagetest::WriteBilevelTiff(path, 640, 480, pages, 0);
        return path;
    }
    std::string WhitePage()
    {
        const std::string path = m_dir.Path() + "/white.tif";
        WriteWhitePage(path, 600, 800);
        return path;
    }
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        m_wnd->OnCmdMsg(id, &ui);
        return ui.Enabled().value_or(false);
    }
    CPubImageView* View() const { return m_wnd->GetImageView(); }
    CQvImage* Image() const { return m_wnd->GetImageDoc()->Image(); }
    const QvImage::HiliteList& Hilites(int page) const { return Image()->GetPageHilites(page).GetHilites(); }

    qvtest::TempDir m_dir{"qvimageview-"};
    QWidget m_parent;
    CDocumentImageWnd* m_wnd = nullptr;  // a child of m_parent
};

TEST_F(ImageWindowTest, WithoutAPageEveryCommandIsDisabled)
{
    const int commands[] = {33048, 32845, 33021, 33022, 33023, 32975, 32976, 32977,
                            32978, 32979, 32980, 32844, 32982, 32860, 1438, 1439,
                            1443, 1431, 1433, 1434, 1444, 1445};
    for (int id : commands) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(id));
    }
    // Nothing loaded paints the plain background.
    const QImage shot = View()->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10), CQvImageView::kBackground);

    m_wnd->Open(NativePath::FromNative(Tiff(2)), "Exhibit 1");
    // The toolbar shows the page at once; unhandled find buttons are off.
    EXPECT_EQ(m_wnd->GetImageToolBar()->PageNumberBox()->text(), QStringLiteral("1"));
    EXPECT_TRUE(m_wnd->GetImageToolBar()->ZoomPercentBox()->currentText().endsWith(QLatin1Char('%')));
    for (int id : {33048, 32845, 33021, 33022, 33023, 32844, 32982, 32860, 1439, 1443, 1433})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(32977));
    EXPECT_FALSE(Enabled(1438));  // no page before the first
}

// The pointer tool's button has a menu: the style draws its arrow in the
// button's corner, which must stand apart from the label ("Select Tool"),
// not against its last letter. The arrow is what the button draws more than the
// same button without its menu.
TEST_F(ImageWindowTest, ThePointerToolsArrowClearsItsLabel)
{
    m_wnd->Open(NativePath::FromNative(Tiff(1)), "Exhibit 1");
    CImageDocumentToolBar* bar = m_wnd->GetImageToolBar();
    QToolButton* button = nullptr;
    QAction* tool = nullptr;
    for (QAction* action : bar->actions())
        if (CommandIdOfAction(action) == CQvImageView::kCmdSelectMode) {
            tool = action;
            button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        }
    ASSERT_NE(button, nullptr);
    m_parent.show();
    qvtest::Settle(3);
    ASSERT_EQ(button->text(), QStringLiteral("Select Tool"));
    const QImage withArrow = button->grab().toImage();
    QMenu* menu = tool->menu();
    ASSERT_NE(menu, nullptr);
    tool->setMenu(nullptr);
    const QImage plain = button->grab().toImage();
    tool->setMenu(menu);
    ASSERT_EQ(withArrow.size(), plain.size());

    QRect arrow, label;
    const QRgb background = plain.pixel(0, plain.height() / 2);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (withArrow.pixel(x, y) != plain.pixel(x, y))
                arrow |= QRect(x, y, 1, 1);
            if (qGray(plain.pixel(x, y)) < qGray(background) - 60)
                label |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(arrow.isEmpty()) << "no arrow drawn";
    ASSERT_FALSE(label.isEmpty()) << "no label drawn";
    // At least a space's width apart, or the arrow reads as part of the text.
    const int gap = arrow.left() - label.right() - 1;
    EXPECT_GE(gap, button->fontMetrics().horizontalAdvance(QLatin1Char(' ')))
        << "arrow x " << arrow.left() << "-" << arrow.right() << ", label x " << label.left() << "-" << label.right();
}

TEST_F(ImageWindowTest, CustomZoomAddsAHalfPercentAndActualSizeIsExact)
{
    m_wnd->Open(NativePath::FromNative(Tiff(1)), "Exhibit 1");
    CScopedModalHook hook([](QDialog& dialog) {
        auto* zoom = dynamic_cast<CZoomDialog*>(&dialog);
        if (zoom == nullptr)
            return int(QDialog::Rejected);
        zoom->PercentBox()->setValue(100);
        zoom->accept();
        return zoom->result();
    });
    EXPECT_TRUE(m_wnd->OnCmdMsg(CPubImageView::kCmdZoomCustom, nullptr));
    EXPECT_FLOAT_EQ(Image()->GetZoomScale(), 1.005f);
    EXPECT_EQ(Image()->GetFit(), 0);
    m_wnd->OnCmdMsg(CPubImageView::kCmdActualSize, nullptr);
    EXPECT_EQ(Image()->GetZoomScale(), 1.0f);
}

TEST_F(ImageWindowTest, ZoomKeepsTheCentreAndNeverScrollsBelowZero)
{
    m_wnd->Open(NativePath::FromNative(WhitePage()), "Exhibit 1");
    View()->SetZoomScale(1.0f);
    View()->ScrollToPosition({0, 0});
    const QRect client = View()->viewport()->rect();
    View()->ZoomKeepingCentre(2.0f);
    // The point under the centre stays there: at twice the size it lies
    // half a client further on.
    EXPECT_EQ(View()->GetScrollPosition(), QPoint(client.width() / 2, client.height() / 2));

    View()->ScrollToPosition({10, 10});
    View()->ZoomKeepingCentre(0.25f);
    EXPECT_EQ(View()->GetScrollPosition(), QPoint(0, 0));
}

TEST_F(ImageWindowTest, GoToPageOffersTheWholeRangeFromTheCurrentPage)
{
    m_wnd->Open(NativePath::FromNative(Tiff(12)), "Exhibit 1");
    Image()->SetPage(4);
    int shown = 0;
    std::vector<std::string> boxes;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        auto* go = dynamic_cast<CGoToPageDlg*>(&dialog);
        if (go == nullptr)
            return int(QDialog::Rejected);
        shown = go->GetPage();
        go->NumberEdit()->setText(QStringLiteral("13"));
        go->accept();  // outside the range: refused, the dialog stays
        go->NumberEdit()->setText(QStringLiteral("12"));
        go->accept();
        return go->result();
    });
    m_wnd->OnCmdMsg(CPubImageView::kCmdGoTo, nullptr);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(boxes, std::vector<std::string>{IntegerRangeMessage(1, 12)});
    EXPECT_EQ(Image()->GetPage(), 11);
}

TEST_F(ImageWindowTest, PageHitsTintThePageWhereTheWordIndexSaysAndClearingKeepsAnnotations)
{
    m_wnd->Open(NativePath::FromNative(WhitePage()), "Exhibit 1");
    View()->SetZoomScale(1.0f);
    View()->ScrollToPosition({0, 0});
    EXPECT_TRUE(m_wnd->ShowPageHits({}, 0));
    EXPECT_TRUE(Hilites(0).empty());
    ASSERT_TRUE(m_wnd->ShowPageHits({{1, 20, 30, 60, 50}}, 0));
    ASSERT_EQ(Hilites(0).size(), 1u);
    EXPECT_EQ(Hilites(0)[0]->m_rect, (QvImage::RectF{20, 30, 40, 20}));

    const QImage shot = View()->viewport()->grab().toImage();
    const QColor inside = shot.pixelColor(40, 40);
    const QColor outside = shot.pixelColor(100, 100);
    EXPECT_EQ(outside, QColor(255, 255, 255));
    // Silver at alpha 175 over white.
    EXPECT_NEAR(inside.red(), 212, 2);
    EXPECT_EQ(inside.red(), inside.blue());

    auto note = std::make_shared<CAnnotationHilite>(3);
    note->m_page = 0;
    m_wnd->GetImageDoc()->AddHilite(note);
    m_wnd->ClearSearchHits();
    ASSERT_EQ(Hilites(0).size(), 1u);
    EXPECT_TRUE(note->IsEqual(*Hilites(0)[0]));
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(ImageWindowTest, ARightClickOnAHiliteRepaintsAndElsewhereNothing)
{
    m_wnd->Open(NativePath::FromNative(WhitePage()), "Exhibit 1");
    View()->SetZoomScale(1.0f);
    View()->ScrollToPosition({0, 0});
    auto note = std::make_shared<CAnnotationHilite>(1);
    note->m_page = 0;
    note->m_rect = {20, 20, 40, 40};
    m_wnd->GetImageDoc()->AddHilite(note);
    PaintCounter counter;
    View()->viewport()->installEventFilter(&counter);
    const auto rightClick = [&](QPoint at) {
        QApplication::processEvents();
        counter.paints = 0;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), View()->viewport()->mapToGlobal(QPointF(at)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View()->viewport(), &release);
        QApplication::processEvents();
        return counter.paints;
    };
    EXPECT_EQ(rightClick({200, 200}), 0);
    EXPECT_GT(rightClick({30, 30}), 0);
}

TEST_F(ImageWindowTest, OnlyPageRectangleLocationsAreShown)
{
    m_wnd->Open(NativePath::FromNative(Tiff(4)), "Exhibit 1");
    // A transcript position: refused, nothing changes.
    EXPECT_FALSE(m_wnd->DisplayLocation(1, 10, 20, 5, 15, 3));
    EXPECT_EQ(Image()->GetPage(), 0);
    // Top 10, bottom 20, left 5, right 15 on page 3.
    EXPECT_TRUE(m_wnd->DisplayLocation(2, 10, 20, 5, 15, 3));
    EXPECT_EQ(Image()->GetPage(), 2);
    EXPECT_TRUE(Hilites(2).empty());  // shown, not kept
}

// Hit rows come from an index file and may name pages the document lacks:
// such rows make no hilite and show nothing; the rows around them still do.
TEST_F(ImageWindowTest, HitRowsOutsideTheDocumentsPagesAreSkipped)
{
    EXPECT_FALSE(m_wnd->DisplayLocation(2, 10, 20, 5, 15, 1)) << "nothing loaded";
    m_wnd->Open(NativePath::FromNative(Tiff(4)), "Exhibit 1");
    Image()->SetPage(1);
    for (int32_t page : {0, -1, 5, 0x7FFF}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(m_wnd->DisplayLocation(2, 10, 20, 5, 15, page));
        EXPECT_EQ(Image()->GetPage(), 1);
    }
    EXPECT_TRUE(m_wnd->DisplayLocation(2, 10, 20, 5, 15, 4));
    EXPECT_EQ(Image()->GetPage(), 3);

    ASSERT_TRUE(m_wnd->ShowPageHits({{0, 1, 1, 9, 9}, {1, 20, 30, 60, 50}, {5, 1, 1, 9, 9}, {4, 2, 2, 8, 8},
                                     {-3, 1, 1, 9, 9}},
                                    0));
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(Hilites(page).size(), page == 0 || page == 3 ? 1u : 0u) << page;
    ASSERT_FALSE(Hilites(3).empty());
    EXPECT_EQ(Hilites(3)[0]->m_rect, (QvImage::RectF{2, 2, 6, 6}));
}

TEST_F(ImageWindowTest, FilesThatDoNotOpenGiveTheirReason)
{
    struct Row {
        const char* name;
        std::string path;
        int32_t reason;
    };
    const std::string broken = m_dir.Path() + "/broken.tif";
    qvtest::WriteText(broken, "not an image");
    const Row rows[] = {{"missing", m_dir.Path() + "/none.tif", 2}, {"not an image", broken, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            m_wnd->Open(NativePath::FromNative(row.path), "Exhibit 1");
            ADD_FAILURE() << "opened";
        } catch (CPubContentOpenException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetReason(), row.reason);
        }
    }
}

// A page too large to picture at its zoom fails the paint with the memory
// text, as the content-window exception, instead of asking for gigabytes.
TEST_F(ImageWindowTest, APictureTooLargeFailsThePaintAsAContentWindowException)
{
    CScopedModalHook boxes([](QDialog&) { return int(QMessageBox::Ok); });  // should a paint report it
    m_wnd->Open(NativePath::FromNative(Tiff(1)), "Exhibit 1");
    Image()->SetZoomLimits(10, 100000);
    View()->SetZoomScale(400.0f);
    QImage target(50, 50, QImage::Format_RGB32);
    QPainter painter(&target);
    try {
        View()->OnDraw(painter);
        ADD_FAILURE() << "drawn";
    } catch (CPubContentWndException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), CQvImageView::DrawErrorText(3));
        EXPECT_NE(e->GetError().find("memory is becoming full"), std::string::npos);
    }
    // Back to a sane zoom, the page paints again.
    View()->SetZoomScale(1.0f);
    EXPECT_NO_THROW(View()->OnDraw(painter));
}

TEST(ImageOpenReasonTest, TaggedWordsOfTheImageLibrary)
{
    const struct {
        const char* text;
        int32_t reason;
    } rows[] = {
        {"<OpenContentErr>eOpenFailResource</OpenContentErr>", 5},
        {"<OpenContentErr>  EOPENFAILINUSE </OpenContentErr> more", 4},
        {"<OpenContentErr>eOpenFailNoFile</OpenContentErr>", 2},
        {"<OpenContentErr>eOpenFailAccess</OpenContentErr>", 3},
        {"<OpenContentErr>eOpenFailContentDamaged</OpenContentErr>", 6},
        {"<OpenContentErr>eOpenFailSomethingElse</OpenContentErr>", 1},
        {" <OpenContentErr>eOpenFailResource</OpenContentErr>", 1},
        {"<OpenContentErr>eOpenFailResource", 1},
        {"", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(OpenContentReasonFromImageError(row.text), row.reason);
    }
}

// The viewer edition has the find buttons in their own group between the
// rotate buttons and the right-aligned page controls; the publisher's has
// none.
TEST(ImageToolBarTest, ButtonsByEdition)
{
    const std::vector<int> head = {32845, 0, 1443, 1431, 1434, 1433, 0, 1449, 0, 1444, 1445, 0, 1448};
    const std::vector<int> tail = {-1, 1438, 1450, 1439};
    for (bool viewer : {true, false}) {
        SCOPED_TRACE(viewer ? "viewer" : "publisher");
        QWidget parent;
        CImageDocumentToolBar bar("Document", nullptr);
        ASSERT_TRUE(bar.Create(&parent, viewer));
        std::vector<int> expected = head;
        if (viewer)
            expected.insert(expected.end(), {0, 32946, 32930, 32931});
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(bar.Layout(), expected);
        EXPECT_EQ(bar.FindAction(32845)->toolTip().toStdString(), "Document Properties");
    }
}

TEST_F(ImageWindowTest, ADocumentWindowSaysDocumentAndFitButtonsExcludeEachOther)
{
    EXPECT_EQ(m_wnd->GetOwnerWord(), "Document");
    m_wnd->Open(NativePath::FromNative(Tiff(1)), "Exhibit 1");
    CImageDocumentToolBar* bar = m_wnd->GetImageToolBar();
    bar->Router().RunCommand(CQvImageView::kCmdFitHeight);
    EXPECT_TRUE(bar->FindAction(CQvImageView::kCmdFitHeight)->isChecked());
    EXPECT_FALSE(bar->FindAction(CQvImageView::kCmdFitWidth)->isChecked());
    EXPECT_EQ(Image()->GetFit(), 2);
    bar->Router().RunCommand(CQvImageView::kCmdFitWidth);
    EXPECT_TRUE(bar->FindAction(CQvImageView::kCmdFitWidth)->isChecked());
    EXPECT_FALSE(bar->FindAction(CQvImageView::kCmdFitHeight)->isChecked());
    EXPECT_EQ(Image()->GetFit(), 1);
}

}  // namespace

// The program's Copy of an exhibit selection follows the user's "include
// citation" choice, as a transcript's does, and cites the exhibit by the
// title the bundle gives it.
TEST_F(ImageWindowTest, CopyFollowsTheIncludeCitationChoiceAndCitesTheExhibit)
{
    m_wnd->Open(NativePath::FromNative(Tiff(3)), "Exhibit 5");
    View()->SetPageAt(2);
    View()->CreateTracker(QvImage::RectF{10, 10, 110, 70});
    ASSERT_TRUE(View()->HasSelection());
    CTranscriptDisplayOptions* options = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    const bool saved = options->IncludeCitation;

    options->IncludeCitation = false;
    m_wnd->OnCmdMsg(CQvImageView::kCmdCopy, nullptr);
    const QMimeData* plain = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->hasImage());
    EXPECT_FALSE(plain->hasFormat(QStringLiteral("text/rtf")));

    options->IncludeCitation = true;
    m_wnd->OnCmdMsg(CQvImageView::kCmdCopy, nullptr);
    const QMimeData* rich = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(rich, nullptr);
    EXPECT_TRUE(rich->hasImage());
    const std::string rtf = rich->data(QStringLiteral("text/rtf")).toStdString();
    EXPECT_NE(rtf.find("(Exhibit 5 at 2.)"), std::string::npos) << rtf.substr(rtf.size() > 80 ? rtf.size() - 80 : 0);
    options->IncludeCitation = saved;
}
