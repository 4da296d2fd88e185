// The exhibit's image document: the hilite scale from the page's
// resolutions (and a PDF's while it loads), one hilite list per visited
// page, and the hints its views receive: none before the first view's
// first update, then one per change of page or hilite.
#include "image/tests/imagetestkit.h"

#include "image/qvimagefi.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "views/imagedoc.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A FreeImage image whose resolutions are the test's.
class FixedResImage : public CQvImageFIImpl {
public:
    FixedResImage(float res, float original) : CQvImageFIImpl(true), m_res(res), m_original(original) {}
    QvImage::SizeF GetRes() override { return {m_res, m_res}; }
    QvImage::SizeF GetOriginalRes() override { return {m_original, m_original}; }
    // Files page 0's hilites while loading, as a loader that reads stored
    // hilites would.
    int Load(std::string path, int page, ViewPropertiesPtr properties, HilitesPtr hilites) override
    {
        const int loaded = CQvImageFIImpl::Load(std::move(path), page, properties, hilites);
        if (hilites)
            hilites->GetPageHilites(0);
        return loaded;
    }

private:
    float m_res;
    float m_original;
};

// Records the hints the document sends.
class HintView : public CQvImageView {
public:
    void OnUpdate(int hint, QvImage::CPageHilite* hilite) override
    {
        hints.push_back(hint);
        CQvImageView::OnUpdate(hint, hilite);
    }
    std::vector<int> hints;
};

class ImageDocTest : public ::testing::Test {
protected:
    std::string Tiff(int pages)
    {
        const std::string path = m_dir.Path() + "/pages" + std::to_string(pages) + ".tif";
        imagetest::WriteBilevelTiff(path, 64, 48, pages, 0);
        return path;
    }
    qvtest::TempDir m_dir{"qvimagedoc-"};
};

TEST_F(ImageDocTest, ScaleIsResolutionOverOriginalResolution)
{
    const std::string path = Tiff(1);
    struct Row {
        const char* name;
        float res, original, scale, inverse;
    } rows[] = {
        {"150 of 300", 150, 300, 0.5f, 2.0f},
        {"same", 200, 200, 1.0f, 1.0f},
        {"no resolution", 0, 300, 1.0f, 1.0f},
        {"no original", 150, 0, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPubImageDoc doc(std::make_shared<FixedResImage>(row.res, row.original));
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_FLOAT_EQ(doc.GetHiliteScale(), row.scale);
        EXPECT_FLOAT_EQ(doc.GetInverseScale(), row.inverse);
        // Lists made from now on carry the new scale.
        EXPECT_FLOAT_EQ(doc.GetHilitesProvider()->GetPageHilites(5).m_scale, row.scale);
    }
}

TEST_F(ImageDocTest, APageWithoutResolutionGivesScaleOne)
{
    CPubImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Tiff(1)));
    EXPECT_FLOAT_EQ(doc.GetHiliteScale(), 1.0f);
}

TEST_F(ImageDocTest, PdfListsMadeWhileLoadingKeepTheLoadScale)
{
    const std::string path = m_dir.Path() + "/exhibit.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Exhibit"));
    }
    CPubImageDoc doc(std::make_shared<FixedResImage>(150, 300));
    if (!doc.OnOpenDocument(path))
        GTEST_SKIP() << "the PDF kit does not load here: " << QvImage::LastImageMessage();
    // Page 0's list was made before the resolution was known.
    ASSERT_TRUE(doc.GetHilitesProvider()->ArePageHilitesLoaded(0));
    EXPECT_FLOAT_EQ(doc.GetHilitesProvider()->GetPageHilites(0).m_scale, CPubImageDoc::kPdfScale);
    EXPECT_FLOAT_EQ(doc.GetHiliteScale(), 0.5f);
    EXPECT_FLOAT_EQ(doc.GetHilitesProvider()->GetPageHilites(1).m_scale, 0.5f);
}

TEST_F(ImageDocTest, AFailedLoadLeavesTheLibrarysReason)
{
    const std::string path = m_dir.Path() + "/broken.tif";
    qvtest::WriteText(path, "not an image");
    CPubImageDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.GetLastErrorText().empty());
}

TEST_F(ImageDocTest, VisitedPagesHaveOneListEach)
{
    CPubPageHilitesProvider provider(nullptr, 1.0f);
    QvImage::CPageHilites* third = &provider.GetPageHilites(3);
    provider.GetPageHilites(1);
    EXPECT_EQ(&provider.GetPageHilites(3), third);
    EXPECT_EQ(provider.GetLoadedPageCount(), 2);
    EXPECT_EQ(third->m_page, 3);
}

// All three of a list's signals reach the document: added (3), changed
// (4) and removed (5); page changes reach it only after the first update.
TEST_F(ImageDocTest, ViewsHearNothingBeforeTheirFirstUpdateThenEveryChange)
{
    CPubImageDoc doc;
    HintView view;
    view.resize(200, 150);
    view.SetDocument(&doc);
    ASSERT_TRUE(doc.OnOpenDocument(Tiff(3)));
    doc.Image()->SetPage(1);
    doc.Image()->SetPage(0);
    EXPECT_TRUE(view.hints.empty());

    view.OnInitialUpdate();
    view.hints.clear();
    doc.Image()->SetPage(2);
    EXPECT_EQ(view.hints, std::vector<int>{CQvImageDoc::kHintPageChanged});

    view.hints.clear();
    auto hit = std::make_shared<CSearchHitHilite>(0x00C0C0C0, 2, QvImage::RectF{1, 2, 3, 4});
    ASSERT_TRUE(doc.AddHilite(hit));
    hit->m_rect = {5, 5, 5, 5};
    hit->NotifyChanged();
    CSearchHitHilite prototype(0, -1, {});
    doc.RemoveHilitesOfKind(prototype);
    EXPECT_EQ(view.hints, (std::vector<int>{CQvImageDoc::kHintHiliteAdded, CQvImageDoc::kHintHilitesChanged,
                                            CQvImageDoc::kHintHiliteRemoved}));

    // Blocked again: page changes reach no view.
    view.hints.clear();
    doc.BlockNotifications();
    doc.Image()->SetPage(0);
    EXPECT_TRUE(view.hints.empty());
    view.SetDocument(nullptr);
}

// The page at its physical size times the zoom, turned with the page; a
// client point maps back to the unturned page for every rotation.
// The exhibit document passes a moved hilite on as hint 4 and a deleted
// one as hint 5, which takes the view's selection of it away.
TEST_F(ImageDocTest, MovedAndDeletedHilitesReachTheViews)
{
    CPubImageDoc doc;
    HintView view;
    view.resize(200, 150);
    view.SetDocument(&doc);
    ASSERT_TRUE(doc.OnOpenDocument(Tiff(1)));
    view.OnInitialUpdate();
    auto note = std::make_shared<CAnnotationHilite>(5);
    note->m_page = 0;
    note->m_rect = {1, 1, 5, 5};
    ASSERT_TRUE(doc.AddHilite(note));
    view.SelectHilite(note);
    view.hints.clear();
    EXPECT_TRUE(doc.SetHiliteRect(*note, {2, 3, 6, 7}));
    EXPECT_EQ(note->m_rect, (QvImage::RectF{2, 3, 6, 7}));
    EXPECT_EQ(view.hints, std::vector<int>{CQvImageDoc::kHintHilitesChanged});
    EXPECT_TRUE(view.HasSelection());

    const SDReportHook old = SetSDReportHook([](const std::string&, unsigned) { return 6; });  // Yes
    EXPECT_TRUE(doc.DeleteHilite(*note));
    SetSDReportHook(old);
    EXPECT_EQ(view.hints, (std::vector<int>{CQvImageDoc::kHintHilitesChanged, CQvImageDoc::kHintHiliteRemoved}));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_TRUE(doc.Image()->GetPageHilites(0).GetHilites().empty());
    view.SetDocument(nullptr);
}

TEST_F(ImageDocTest, ScaledSizeAndPointsFollowZoomAndRotation)
{
    const std::string path = m_dir.Path() + "/letter.tif";
    imagetest::WriteBilevelTiff(path, 255, 330, 1, 0);
    // 255 x 330 at 30 dpi is the 2550 x 3300 letter page at 300 dpi.
    CPubImageDoc doc(std::make_shared<FixedResImage>(30, 30));
    HintView view;
    view.resize(300, 200);
    view.SetDocument(&doc);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    view.OnInitialUpdate();
    const float dpi = float(view.viewport()->logicalDpiX());
    view.SetZoomScale(1.0f);
    EXPECT_FLOAT_EQ(view.GetScaledImageWidth(), 8.5f * dpi);
    EXPECT_FLOAT_EQ(view.GetScaledImageHeight(), 11.0f * dpi);

    doc.Image()->RotateRight();
    view.SetScaledImageSize();
    EXPECT_FLOAT_EQ(view.GetScaledImageWidth(), 11.0f * dpi);
    EXPECT_FLOAT_EQ(view.GetScaledImageHeight(), 8.5f * dpi);

    doc.Image()->RotateRight();  // 180
    view.SetScaledImageSize();
    view.ScrollToPosition({100, 0});
    ASSERT_EQ(view.GetScrollPosition(), QPoint(100, 0));
    const QvImage::PointF p = view.ViewPointToImage({0, 0});
    EXPECT_NEAR(p.X, 255.0f - 100.0f * 255.0f / view.GetScaledImageWidth(), 1e-3);
    EXPECT_NEAR(p.Y, 330.0f, 1e-3);

    // A page rectangle goes to the view and back unchanged at every turn.
    const QvImage::RectF r{10, 20, 30, 40};
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(doc.Image()->GetRotation());
        view.SetScaledImageSize();
        const QvImage::RectF v = view.ImageRectToView(r);
        const QPoint scroll = view.GetScrollPosition();
        const QRect client(int(v.X) - scroll.x(), int(v.Y) - scroll.y(), int(v.Width), int(v.Height));
        const QvImage::RectF back = view.ViewRectToImage(client);
        EXPECT_NEAR(back.X, r.X, 0.5);
        EXPECT_NEAR(back.Y, r.Y, 0.5);
        EXPECT_NEAR(back.Width, r.Width, 0.5);
        EXPECT_NEAR(back.Height, r.Height, 0.5);
        doc.Image()->RotateRight();
    }
    view.SetDocument(nullptr);
}

TEST(ImageHiliteKindsTest, SearchHitsAndAnnotationsCompareByTheirOwnRules)
{
    CSearchHitHilite a(0xFF, 0, {1, 2, 3, 4});
    CSearchHitHilite b(0xFF, 0, {1, 2, 3, 4});
    CSearchHitHilite c(0xFF, 0, {1, 2, 3, 5});
    CAnnotationHilite x(7), y(7), z(8);
    y.m_rect = {9, 9, 9, 9};
    EXPECT_FALSE(a.m_active);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_TRUE(x.IsEqual(y));
    EXPECT_FALSE(x.IsEqual(z));
    EXPECT_FALSE(a.IsSameKind(x));
    EXPECT_FALSE(x.IsEqual(a));
}

}  // namespace
