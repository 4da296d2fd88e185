// Draws the program's pictures (our own art) into a folder:
//   drawart <folder>
// The PNGs it writes are kept in publisher/resources; run it again after
// changing a picture here.
#include "adapters/ui/cmdids.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The signature consent picture: a parchment panel with a quill line.
QImage Consent()
{
    QImage image(400, 299, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 299);
    g.setColorAt(0, QColor(0xF4, 0xEE, 0xDC));
    g.setColorAt(1, QColor(0xE2, 0xD6, 0xB4));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(0x8A, 0x6D, 0x3B), 3));
    p.drawRect(6, 6, 387, 286);
    // Two rules above the writing; the screen rules its own lines of text,
    // so that no rule of the picture runs through them.
    p.setPen(QPen(QColor(0x3A, 0x2E, 0x1C), 2));
    for (int i = 0; i < 2; ++i)
        p.drawLine(30, 60 + i * 22, 270, 60 + i * 22);
    // The flourish stays in the right-hand column, under the buttons, clear
    // of the texts the screen writes on the left.
    QPainterPath stroke;
    stroke.moveTo(296, 250);
    stroke.cubicTo(314, 222, 328, 272, 348, 244);
    stroke.cubicTo(360, 228, 374, 258, 386, 238);
    p.setPen(QPen(QColor(0x1C, 0x2A, 0x6E), 3));
    p.drawPath(stroke);
    return image;
}

// The seal: a round stamp with a star, on white.
QImage Seal()
{
    QImage image(125, 125, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9E, 0x1B, 0x1B), 5));
    p.drawEllipse(QRectF(6, 6, 113, 113));
    p.setPen(QPen(QColor(0x9E, 0x1B, 0x1B), 2));
    p.drawEllipse(QRectF(18, 18, 89, 89));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 ? 16 : 36;
        double a = -M_PI / 2 + i * M_PI / 5;
        QPointF pt(62.5 + r * std::cos(a), 62.5 + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.fillPath(star, QColor(0x9E, 0x1B, 0x1B));
    return image;
}

// A pointer with a small mark beside it: pen (679) or margin bar (680).
QImage Cursor(bool pen)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 17);
    arrow.lineTo(4, 13);
    arrow.lineTo(7, 20);
    arrow.lineTo(9, 19);
    arrow.lineTo(6, 12);
    arrow.lineTo(11, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    if (pen) {
        p.setPen(QPen(QColor(0x1C, 0x2A, 0x6E), 2));
        p.drawLine(14, 28, 28, 14);
        p.drawLine(12, 30, 14, 28);
    } else {
        p.fillRect(QRect(16, 8, 4, 20), Qt::black);
        p.fillRect(QRect(22, 8, 2, 20), Qt::black);
    }
    return image;
}

QImage TabFace(QColor top, QColor bottom)
{
    QImage image(24, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QColor(0x7A, 0x8A, 0x99));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 3, 3);
    return image;
}

QImage CloseFace(QColor back)
{
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (back.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(0, 0, 14, 14), 2, 2);
    }
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
    p.drawLine(4, 4, 10, 10);
    p.drawLine(10, 4, 4, 10);
    return image;
}

QImage StripPattern()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0xDC, 0xE6, 0xF0));
    QPainter p(&image);
    p.setPen(QColor(0xC8, 0xD4, 0xE0));
    p.drawLine(0, 7, 7, 0);
    return image;
}

// The navigation trees' pictures: 13 of 16 x 16 side by side on green
// (0, 255, 0), which the trees take as transparent. In order: red cross,
// page, page with tag, page with magnifier, folder, tag, person, group,
// video camera, text page, page with arrow, signature check mark,
// clapperboard.
QImage TreeImages()
{
    QImage image(16 * 13, 16, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    QPainter p(&image);
    const QColor ink(0x30, 0x30, 0x30);
    auto page = [&](int x) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        p.drawRect(x + 3, 1, 9, 13);
    };
    auto tag = [&](int x, int y) {
        p.setPen(QColor(0x80, 0x50, 0x00));
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        const QPoint shape[] = {{x, y}, {x + 5, y}, {x + 7, y + 2}, {x + 5, y + 4}, {x, y + 4}};
        p.drawPolygon(shape, 5);
    };
    auto person = [&](int x, int y, const QColor& coat) {
        p.setPen(ink);
        p.setBrush(QColor(0xF0, 0xC8, 0xA0));
        p.drawEllipse(x + 2, y, 4, 4);
        p.setBrush(coat);
        p.drawRect(x, y + 5, 8, 6);
    };
    // 0 red cross
    p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 3));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    // 1 page, 2 page with tag, 3 page with magnifier
    page(16);
    page(32);
    tag(40, 9);
    page(48);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(54, 6, 5, 5);
    p.drawLine(59, 11, 62, 14);
    // 4 folder
    p.setPen(QColor(0x90, 0x70, 0x10));
    p.setBrush(QColor(0xF8, 0xD8, 0x68));
    p.drawRect(65, 4, 13, 9);
    p.drawRect(65, 2, 5, 2);
    // 5 tag
    tag(84, 6);
    // 6 person, 7 group
    person(100, 3, QColor(0x40, 0x60, 0xC0));
    person(112, 2, QColor(0x40, 0x90, 0x40));
    person(118, 4, QColor(0x40, 0x60, 0xC0));
    // 8 video camera
    p.setPen(ink);
    p.setBrush(QColor(0x50, 0x50, 0x60));
    p.drawRect(129, 5, 9, 7);
    const QPoint lens[] = {{138, 8}, {142, 5}, {142, 12}};
    p.drawPolygon(lens, 3);
    // 9 text page
    page(144);
    for (int y = 4; y <= 11; y += 2)
        p.drawLine(149, y, 153, y);
    // 10 page with arrow
    page(160);
    p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2));
    p.drawLine(163, 8, 172, 8);
    p.drawLine(169, 5, 172, 8);
    p.drawLine(169, 11, 172, 8);
    // 11 signature check mark
    p.setPen(QPen(QColor(0x10, 0x90, 0x10), 2));
    p.drawLine(179, 8, 182, 12);
    p.drawLine(182, 12, 189, 3);
    // 12 clapperboard
    p.setPen(ink);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRect(193, 6, 13, 8);
    p.setBrush(Qt::white);
    const QPoint clap[] = {{193, 2}, {206, 2}, {206, 5}, {193, 5}};
    p.drawPolygon(clap, 4);
    return image;
}

// The sort-by button's icon: three bars of falling length and an arrow.
QImage SortIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(2, 3, 8, 2, QColor(0x30, 0x50, 0x90));
    p.fillRect(2, 7, 6, 2, QColor(0x30, 0x50, 0x90));
    p.fillRect(2, 11, 4, 2, QColor(0x30, 0x50, 0x90));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawLine(12, 2, 12, 13);
    p.drawLine(10, 11, 12, 13);
    p.drawLine(14, 11, 12, 13);
    return image;
}

}  // namespace

// ---- masked pictures of the replace and warning dialogs ----------------------
// Each picture is drawn once with transparency and saved as two bitmaps:
// the image (black where transparent) and its mask (white where transparent,
// black where the image shows), the pair a masked blit takes.

QImage MaskedImage(const QImage& art)
{
    QImage image(art.size(), QImage::Format_RGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const QRgb px = art.pixel(x, y);
            image.setPixel(x, y, qAlpha(px) >= 128 ? (px | 0xFF000000u) : qRgb(0, 0, 0));
        }
    return image;
}

QImage MaskOf(const QImage& art)
{
    QImage mask(art.size(), QImage::Format_RGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            mask.setPixel(x, y, qAlpha(art.pixel(x, y)) >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return mask;
}

QImage Canvas()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A page with a folded corner; lines on it when ruled.
void DrawPage(QPainter& p, QColor paper, bool ruled)
{
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(26, 8);
    page.lineTo(26, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(paper);
    p.drawPath(page);
    p.setBrush(QColor(0xD0, 0xD0, 0xD0));
    QPainterPath fold;
    fold.moveTo(20, 2);
    fold.lineTo(20, 8);
    fold.lineTo(26, 8);
    fold.closeSubpath();
    p.drawPath(fold);
    if (ruled) {
        p.setPen(QPen(QColor(0x30, 0x50, 0x90), 1));
        for (int y = 12; y <= 26; y += 3)
            p.drawLine(9, y, 23, y);
    }
}

// The replace question (417): a blue disc with a question mark.
QImage ReplaceQuestionArt()
{
    QImage image = Canvas();
    QPainter p(&image);
    p.setPen(QPen(QColor(0x10, 0x30, 0x80), 1));
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    p.drawEllipse(QRect(2, 2, 27, 27));
    QFont font("Liberation Sans");
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, "?");
    return image;
}

// A bundle (2009): three pages fanned and tied with a band.
QImage BundleArt()
{
    QImage image = Canvas();
    QPainter p(&image);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xF0, 0xE6, 0xC8));
    p.drawRect(2, 6, 22, 22);
    p.setBrush(QColor(0xF8, 0xF0, 0xD8));
    p.drawRect(5, 4, 22, 22);
    p.setBrush(Qt::white);
    p.drawRect(8, 2, 22, 22);
    p.fillRect(QRect(2, 16, 29, 4), QColor(0xA0, 0x20, 0x20));
    return image;
}

// A transcript (413): a ruled page with a margin line.
QImage TranscriptArt()
{
    QImage image = Canvas();
    QPainter p(&image);
    DrawPage(p, Qt::white, true);
    p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 1));
    p.drawLine(8, 10, 8, 28);
    return image;
}

// A document (418): a plain page with a picture block.
QImage DocumentArt()
{
    QImage image = Canvas();
    QPainter p(&image);
    DrawPage(p, Qt::white, false);
    p.fillRect(QRect(9, 12, 14, 9), QColor(0x50, 0x90, 0x50));
    p.fillRect(QRect(9, 23, 14, 2), QColor(0x60, 0x60, 0x60));
    return image;
}

// The signature warning (3530): a yellow triangle with an exclamation mark.
QImage WarningArt()
{
    QImage image = Canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30, 29);
    triangle.lineTo(2, 29);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x40, 0x00), 1.5));
    p.setBrush(QColor(0xF8, 0xD0, 0x20));
    p.drawPath(triangle);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(15, 10, 3, 11), Qt::black);
    p.fillRect(QRect(15, 23, 3, 3), Qt::black);
    return image;
}

bool SaveMasked(const QImage& art, const QDir& out, int imageId, int maskId)
{
    return Save(MaskedImage(art), out.filePath(QString("bitmaps/%1.png").arg(imageId))) &&
           Save(MaskOf(art), out.filePath(QString("bitmaps/%1.png").arg(maskId)));
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawart <folder>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath("bitmaps");
    out.mkpath("cursors");
    bool ok = Save(Consent(), out.filePath("bitmaps/8177.png")) && Save(Seal(), out.filePath("bitmaps/744.png")) &&
              Save(Cursor(true), out.filePath("cursors/679.png")) &&
              Save(Cursor(false), out.filePath("cursors/680.png")) &&
              Save(TabFace(QColor(0xFF, 0xFF, 0xFF), QColor(0xE4, 0xEC, 0xF4)),
                   out.filePath("bitmaps/IDB_EXPLORERTABSELECTED.png")) &&
              Save(TabFace(QColor(0xEA, 0xF4, 0xFF), QColor(0xC8, 0xE0, 0xF8)),
                   out.filePath("bitmaps/IDB_EXPLORERTABHOT.png")) &&
              Save(TabFace(QColor(0xE8, 0xEC, 0xF0), QColor(0xD0, 0xD8, 0xE0)),
                   out.filePath("bitmaps/IDB_EXPLORERTABNORMAL.png")) &&
              Save(CloseFace(Qt::transparent), out.filePath("bitmaps/IDB_EXPLORERTABCLOSEBUTTON.png")) &&
              Save(CloseFace(QColor(0xF0, 0xB0, 0xB0)), out.filePath("bitmaps/IDB_EXPLORERTABCLOSEBUTTONHOT.png")) &&
              Save(CloseFace(QColor(0xD0, 0x70, 0x70)),
                   out.filePath("bitmaps/IDB_EXPLORERTABCLOSEBUTTONPUSHED.png")) &&
              Save(StripPattern(), out.filePath("bitmaps/8131.png")) &&
              Save(TreeImages(), out.filePath("bitmaps/8140.png")) &&
              Save(SortIcon(), out.filePath(QStringLiteral("bitmaps/%1.png").arg(IDI_SORT_POPUP))) &&
              SaveMasked(ReplaceQuestionArt(), out, 417, 2004) && SaveMasked(BundleArt(), out, 2009, 2010) &&
              SaveMasked(TranscriptArt(), out, 413, 2006) && SaveMasked(DocumentArt(), out, 418, 2005) &&
              SaveMasked(WarningArt(), out, 3530, 3531);
    return ok ? 0 : 1;
}
