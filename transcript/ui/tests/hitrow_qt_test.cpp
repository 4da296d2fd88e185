/*
 * Checks the Qt row device through the library's row helpers: first widths with no painter, then
 * real drawing into an image that is scanned for ink.
 */
#include "transcript/ui/hitrow_qt.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The width is the sum of the three parts, the word in its bold font; the
// drawing puts ink in the word's place.
TEST(QtRowDevice, MeasuresAndDraws)
{
    QFont row(QStringLiteral("Liberation Mono"), 12);
    QFont word = row;
    word.setBold(true);
    CQtRowDevice measure(nullptr, row, word);
    const QFontMetrics rowMetrics(row), wordMetrics(word);
    // Offset 4 is the "h" of "hello", since "Did " takes four characters.
    EXPECT_EQ(rowMetrics.horizontalAdvance(QStringLiteral("Did ")) +
                  wordMetrics.horizontalAdvance(QStringLiteral("hello")) +
                  rowMetrics.horizontalAdvance(QStringLiteral(" there")),
              MeasureHighlightedRow(measure, "Did hello there", 4));
    EXPECT_FALSE(measure.TextOut(0, 0, "x", false));

    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        CQtRowDevice dc(&painter, row, word);
        EXPECT_TRUE(DrawHighlightedRow(dc, "Did hello there", 4, 2, 2));
    }
    // The row was drawn from x = 2, so the word starts there plus the width of "Did ".
    const int wordX = 2 + rowMetrics.horizontalAdvance(QStringLiteral("Did "));
    bool ink = false;
    for (int x = wordX; x < wordX + wordMetrics.horizontalAdvance(QStringLiteral("hello")) && !ink; ++x) {
        for (int y = 0; y < 40 && !ink; ++y)
            ink = image.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(ink);
}

}  // namespace
