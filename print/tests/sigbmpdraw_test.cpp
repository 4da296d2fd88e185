// The drawing half of signature and seal pictures: the target on the output
// context at the page's zoom, white left out over a coloured page for every
// kind of picture (from a DIB, from a device bitmap, the bundle's knocked-out
// form), the picture the right way up, and the same on the PDF printer read
// back with pdftoppm.
#include "print/ui/sigbmpdraw.h"

#include "image/sigimage.h"
#include "image/ui/imagedraw.h"
#include "platform/print/printers.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

using namespace qvprint;

namespace {

constexpr QRgb kPage = qRgb(40, 200, 90);  // the coloured page under the picture

// 4 x 2 pixels: top row red, white, near-white, white; bottom row all blue.
QImage Picture()
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    image.setPixel(2, 0, qRgb(254, 255, 255));
    image.setPixel(3, 0, qRgb(255, 255, 255));
    return image;
}

struct SKind {
    const char* name;
    std::function<std::shared_ptr<CSigBmp>(const CGlobalBlock*)> make;
    bool nearWhiteIsInk;
};

const SKind kKinds[] = {
    {"from a DIB", [](const CGlobalBlock* dib) { return std::make_shared<CSigBmp>(dib, EBitmapContent::kSignature); },
     true},
    {"from a device bitmap",
     [](const CGlobalBlock* dib) { return std::make_shared<CSigBmp>(dib, 4, 2, EBitmapContent::kSeal); }, true},
    // The bundle's pictures knock out near-white as well.
    {"bundle signature",
     [](const CGlobalBlock* dib) {
         return std::make_shared<QvImage::CPvxSignatureImage>(dib, EBitmapContent::kSignature, 0.3f, 0.9f);
     },
     false},
    {"bundle seal",
     [](const CGlobalBlock* dib) {
         return std::make_shared<QvImage::CPvxSignatureImage>(dib, 4, 2, 1, 0.99f, 0.01f);
     },
     false},
};

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The picture printed with its line at (20, 100) of a 1000-dpi attribute
// context, onto a 500-dpi page of the page colour, at the zoom.
QImage PrintOnPage(CSigBmp& picture, float zoom, SRect* target = nullptr)
{
    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(kPage);
    auto attribute = CDC::ForInformation(SDeviceCaps::ForSheet(1000, 1000, 8.5, 11));
    {
        auto output = CDC::ForImage(page, SDeviceCaps::ForSheet(500, 500, 0.4, 0.4));
        PrintSigBmp(picture, output.get(), attribute.get(), 20, 100, zoom, 1.0f, SRect{0, 0, 200, 200});
    }
    if (target)
        *target = {picture.TargetRect().left, picture.TargetRect().top, picture.TargetRect().right,
                   picture.TargetRect().bottom};
    return page;
}

// The 4 x 2 picture's pixel (x, y) within a target on the page.
QRgb Cell(const QImage& page, const SRect& target, int x, int y)
{
    const int w = target.Width() / 4;
    const int h = target.Height() / 2;
    return page.pixel(target.left + x * w + w / 2, target.top + y * h + h / 2);
}

}  // namespace

// A 200 x 50 picture at y 1000 on a 600-dpi context, scale 1: 1200 x 300,
// top 820, bottom 1120; on another output context the corners follow the
// zoom.
TEST(SigBmpDraw, TargetInOutputUnitsAtTheZoom)
{
    QImage art(200, 50, QImage::Format_RGB32);
    art.fill(Qt::black);
    const TXGlobalHandle dib = DIBFromBitmapHandle(art, 0, 24, 0);
    CSigBmp picture(dib.get(), EBitmapContent::kSignature);
    auto printer = CDC::ForInformation(SDeviceCaps::ForSheet(600, 600, 8.5, 11));
    ASSERT_TRUE(ScaleSigBmp(picture, printer.get(), printer.get(), 100, 1000, 2.0f, 1.0f));
    EXPECT_EQ(picture.TargetRect().left, 100);
    EXPECT_EQ(picture.TargetRect().right, 1300);
    EXPECT_EQ(picture.TargetRect().top, 820);
    EXPECT_EQ(picture.TargetRect().bottom, 1120);

    struct Case {
        float zoom, scale;
        SigRect want;
    } const cases[] = {
        {2.0f, 1.0f, {16, 136, 216, 186}},  // a 100-dpi preview at 100 %: a sixth
        {4.0f, 1.0f, {33, 273, 433, 373}},  // at 200 %
        {2.0f, 0.5f, {16, 151, 116, 176}},  // half size on a condensed sheet: 1000 - 90, 1000 + 60
    };
    auto preview = CDC::ForInformation(SDeviceCaps::ForSheet(100, 100, 8.5, 11));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scale " << c.scale);
        ASSERT_TRUE(ScaleSigBmp(picture, preview.get(), printer.get(), 100, 1000, c.zoom, c.scale));
        EXPECT_NEAR(picture.TargetRect().left, c.want.left, 1);
        EXPECT_NEAR(picture.TargetRect().top, c.want.top, 1);
        EXPECT_NEAR(picture.TargetRect().right, c.want.right, 1);
        EXPECT_NEAR(picture.TargetRect().bottom, c.want.bottom, 1);
    }
}

// Over a coloured page the white of every kind of picture leaves the page
// showing, the ink keeps its colour the right way up, and the size follows
// the zoom.
TEST(SigBmpDraw, WhiteLeavesTheColouredPageShowing)
{
    const TXGlobalHandle dib = DIBFromBitmapHandle(Picture(), 0, 24, 0);
    for (const SKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto picture = kind.make(dib.get());
        SRect target;
        const QImage page = PrintOnPage(*picture, 4.0f, &target);
        // 0.04 x 0.02 inch on 500 dpi at 200 %: 40 x 20 pixels, 60 % above 100.
        EXPECT_NEAR(target.Width(), 40, 1);
        EXPECT_NEAR(target.Height(), 20, 1);
        EXPECT_NEAR(target.top, 88, 1);
        EXPECT_TRUE(Near(Cell(page, target, 0, 0), qRgb(255, 0, 0))) << "ink at the top left";
        EXPECT_TRUE(Near(Cell(page, target, 1, 1), qRgb(0, 0, 255))) << "the bottom row";
        EXPECT_TRUE(Near(Cell(page, target, 1, 0), kPage)) << "white is left out";
        EXPECT_TRUE(Near(Cell(page, target, 3, 0), kPage)) << "white is left out";
        if (kind.nearWhiteIsInk) {
            EXPECT_TRUE(Near(Cell(page, target, 2, 0), qRgb(254, 255, 255), 3))
                << "near-white is ink " << std::hex << Cell(page, target, 2, 0);
        }
        // Nothing outside the target.
        EXPECT_TRUE(Near(page.pixel(target.left - 3, target.top + 5), kPage, 0));
        EXPECT_TRUE(Near(page.pixel(target.right + 3, target.top + 5), kPage, 0));

        SRect half;
        PrintOnPage(*picture, 2.0f, &half);
        EXPECT_NEAR(half.Width(), 20, 1);
        EXPECT_NEAR(half.Height(), 10, 1);
    }
}

TEST(SigBmpDraw, APictureWithoutPixelsDrawsNothing)
{
    CSigBmp empty(nullptr, EBitmapContent::kSignature);
    const QImage page = PrintOnPage(empty, 2.0f);
    for (int y = 0; y < page.height(); y += 7)
        for (int x = 0; x < page.width(); x += 7)
            ASSERT_EQ(page.pixel(x, y), kPage) << x << "," << y;
}

// On the PDF printer, which draws every source as it is, the white of a
// picture from a DIB and of one from a device bitmap still leaves the
// coloured page showing.
TEST(SigBmpDraw, PrintedToPdfWhiteStaysTransparent)
{
    const auto before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
        std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    qvtest::TempDir dir("sigbmpdraw-");
    const std::string pdf = dir.Path() + "/signatures.pdf";
    QImage art(200, 100, QImage::Format_RGB32);
    art.fill(Qt::white);
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            art.setPixel(x, y, qRgb(0, 0, 0));  // a black stroke across the middle
    const TXGlobalHandle dib = DIBFromBitmapHandle(art, 0, 24, 0);
    CSigBmp fromDib(dib.get(), EBitmapContent::kSignature);
    CSigBmp fromBitmap(dib.get(), 200, 100, EBitmapContent::kSeal);
    int offsetX = 0, offsetY = 0;
    {
        SDevMode mode;
        ASSERT_TRUE(Printers().GetDefaultDevMode("Test Printer", mode));
        auto dc = Printers().CreateDC("Test Printer", mode);
        ASSERT_TRUE(dc);
        offsetX = dc->Caps().offsetX;
        offsetY = dc->Caps().offsetY;
        ASSERT_TRUE(dc->StartDoc("Signatures", pdf));
        ASSERT_TRUE(dc->StartPage());
        dc->FillRect({0, 0, 2400, 3000}, QColor(kPage));
        // 2 x 1 inch each, lines at 1.6 and 4.6 inches.
        PrintSigBmp(fromDib, dc.get(), dc.get(), 300, 480, 2.0f, 1.0f, {0, 0, 2400, 3000});
        PrintSigBmp(fromBitmap, dc.get(), dc.get(), 300, 1380, 2.0f, 1.0f, {0, 0, 2400, 3000});
        ASSERT_TRUE(dc->EndPage());
        ASSERT_TRUE(dc->EndDoc());
    }
    SetPrinterSystem(before);
    const std::string stem = dir.Path() + "/page";
    ASSERT_TRUE(qvtest::RunToolText({"pdftoppm", "-r", "30", "-singlefile", "-png", pdf, stem}));
    const QImage page(QString::fromStdString(stem + ".png"));
    ASSERT_FALSE(page.isNull());
    // Render coordinates: printer pixels / 10, plus the printable offset.
    auto at = [&](int x, int y) { return page.pixel((x + offsetX) / 10, (y + offsetY) / 10); };
    for (const CSigBmp* picture : {&fromDib, &fromBitmap}) {
        const SigRect& t = picture->TargetRect();
        SCOPED_TRACE(t.top);
        EXPECT_EQ(t.right - t.left, 600);
        EXPECT_EQ(t.bottom - t.top, 300);
        const int middle = (t.left + t.right) / 2;
        EXPECT_TRUE(Near(at(middle, t.top + 150), qRgb(0, 0, 0), 60)) << "the stroke";
        EXPECT_TRUE(Near(at(middle, t.top + 40), kPage)) << "white above it";
        EXPECT_TRUE(Near(at(middle, t.bottom - 40), kPage)) << "white below it";
    }
}
