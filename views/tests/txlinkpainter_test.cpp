// Linked drawing on a real painter: a row with a linked piece, sampled on
// an image. The piece's underline is the link colour across exactly its
// cells, cleared for two pixels either side; the plain text has none; the
// linked glyphs are drawn in the link colour, the plain ones in the pen's.
#include "views/txlinkpainter.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

bool IsLinkBlue(QRgb p)
{
    return qBlue(p) > 160 && qRed(p) < 100 && qGreen(p) < 100;
}

TEST(TxLinkPainter, UnderlinesTheLinkedPieceOnly)
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(16);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font);
    const CTxLinkTextMetrics metrics{fm.ascent() + fm.descent(), fm.horizontalAdvance(QLatin1Char('x'))};
    ASSERT_GT(metrics.nAveCharWidth, 0);

    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int x0 = 20, y0 = 10;
    {
        QPainter dc(&image);
        dc.setFont(font);
        dc.setPen(Qt::black);
        // A grey stroke under the whole row, so that the clear strokes show.
        const int under = y0 + metrics.nHeight - 1;
        dc.setPen(QColor(128, 128, 128));
        dc.drawLine(0, under, 399, under);
        dc.setPen(Qt::black);
        CQtTxLinkCanvas canvas(dc, bold, fm.ascent());
        const std::vector<CTxLinkSegment> segments = {{0, 8, 0}, {8, 10, 1}, {10, 255, 0}};
        DrawLinkedRow(canvas, x0, y0, "Exhibit 12 here", 0, segments, metrics, false,
                      CTxExhibitLinkRenderer::kLinkColour);
    }
    const int W = metrics.nAveCharWidth;
    const int under = y0 + metrics.nHeight - 1;
    const int linkStart = x0 + 8 * W, linkEnd = x0 + 10 * W;
    for (int x = linkStart; x < linkEnd; ++x)
        EXPECT_TRUE(IsLinkBlue(image.pixel(x, under))) << "x " << x;
    for (int x : {linkStart - 2, linkStart - 1, linkEnd, linkEnd + 1})
        EXPECT_EQ(image.pixel(x, under), qRgb(255, 255, 255)) << "x " << x;
    EXPECT_EQ(image.pixel(linkStart - 3, under), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(linkEnd + 2, under), qRgb(128, 128, 128));

    // Glyph colours above the underline: blue inside the link, none outside.
    int blueInside = 0, blueOutside = 0, darkOutside = 0;
    for (int y = y0; y < under; ++y) {
        for (int x = x0; x < x0 + 15 * W; ++x) {
            const QRgb p = image.pixel(x, y);
            const bool inside = x >= linkStart && x < linkEnd;
            if (IsLinkBlue(p))
                ++(inside ? blueInside : blueOutside);
            else if (!inside && qGray(p) < 100)
                ++darkOutside;
        }
    }
    EXPECT_GT(blueInside, 0);
    EXPECT_EQ(blueOutside, 0);
    EXPECT_GT(darkOutside, 0);
}

}  // namespace
