/*
 * Paints the player's small pictures with QPainter into transparent images. The drawing functions
 * use the coordinates of a single 16 x 15 cell and know nothing of their place in the strip.
 * ToolBarStrip runs them through a table, moving and clipping the painter for each cell;
 * ToolBarImage cuts one cell out of a strip kept from its first use, and ToolBarIcon wraps that as
 * an icon. The window icon reuses the film drawing in a 16-unit space scaled to the size asked
 * for.
 */
#include "players/video/ui/playericons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace cinaro {

namespace {

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kFolder(224, 176, 48);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 64, 160);
const QColor kRed(192, 0, 0);
const QColor kFilm(64, 64, 64);

void DrawOpen(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF({{0.5, 3.5}, {5.5, 3.5}, {6.5, 4.5}, {12.5, 4.5}, {12.5, 12.5}, {0.5, 12.5}}));
    p.setBrush(kFolder.lighter(130));
    p.drawPolygon(QPolygonF({{2.5, 7.5}, {15.5, 7.5}, {12.5, 12.5}, {0.5, 12.5}}));
}

// A strip of film with its holes.
void DrawFilm(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kFilm);
    p.drawRect(r);
    p.setBrush(kPaper);
    // The holes are 3 apart and stop short of the right edge: a strip from 0 to 9 gets them at 1,
    // 4 and 7, the window icon's from 0 to 16 at 1, 4, 7, 10 and 13.
    for (qreal x = r.left() + 1; x < r.right() - 1; x += 3) {
        p.drawRect(QRectF(x, r.top() + 1, 1.5, 1.5));
        p.drawRect(QRectF(x, r.bottom() - 2.5, 1.5, 1.5));
    }
}

void DrawSources(QPainter& p)
{
    DrawFilm(p, QRectF(0, 1, 9, 13));
    p.setPen(kInk);
    for (int y = 3; y <= 12; y += 3)
        p.drawLine(QPointF(10.5, y + 0.5), QPointF(15.5, y + 0.5));
}

void DrawTranscript(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 0.5, 11, 14));
    p.setPen(kBlue);
    // Lines at y 3, 7 and 11 are long, those at 5 and 9 short (remainder 1 by 4), which gives the
    // ragged edge of text.
    for (int y = 3; y <= 12; y += 2)
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(y % 4 == 1 ? 9.5 : 11.5, y + 0.5));
}

void DrawPlay(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{4, 2}, {13, 7.5}, {4, 13}}));
}

void DrawPause(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(4, 2, 3, 11));
    p.drawRect(QRectF(9, 2, 3, 11));
}

void DrawStop(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(3, 2.5, 10, 10));
}

void DrawSpeaker(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kFilm);
    p.drawPolygon(QPolygonF({{1.5, 5.5}, {4.5, 5.5}, {8.5, 1.5}, {8.5, 13.5}, {4.5, 9.5}, {1.5, 9.5}}));
}

void DrawSoundOn(QPainter& p)
{
    DrawSpeaker(p);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1));
    // Qt counts arc angles in sixteenths of a degree, so this runs from -60 to +60 degrees, the
    // side facing right.
    p.drawArc(QRectF(7, 4, 5, 7), -60 * 16, 120 * 16);
    p.drawArc(QRectF(7, 1.5, 8, 12), -60 * 16, 120 * 16);
}

void DrawMuted(QPainter& p)
{
    DrawSpeaker(p);
    p.setPen(QPen(kRed, 1.5));
    p.drawLine(QPointF(10, 5), QPointF(15, 10));
    p.drawLine(QPointF(15, 5), QPointF(10, 10));
}

}  // namespace

QImage ToolBarStrip()
{
    QImage strip(kToolBarImageWidth * kToolBarImageCount, kToolBarImageHeight, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    // The position in this table is the image index. A count raised without a new function would
    // leave a null pointer that the loop then calls.
    void (*const draw[kToolBarImageCount])(QPainter&) = {DrawOpen,  DrawSources, DrawTranscript, DrawPlay,
                                                         DrawPause, DrawStop,    DrawSoundOn,    DrawMuted};
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kToolBarImageCount; ++i) {
        // translate adds to the current position; without save and restore the third cell would
        // start at 16 + 32 = 48 instead of 32.
        painter.save();
        painter.translate(i * kToolBarImageWidth, 0);
        painter.setClipRect(0, 0, kToolBarImageWidth, kToolBarImageHeight);
        draw[i](painter);
        painter.restore();
    }
    return strip;
}

QImage ToolBarImage(int index)
{
    if (index < 0 || index >= kToolBarImageCount)
        return {};
    // Drawn on the first valid request and kept; index 7 is cut from x = 112.
    static const QImage strip = ToolBarStrip();
    return strip.copy(index * kToolBarImageWidth, 0, kToolBarImageWidth, kToolBarImageHeight);
}

QIcon ToolBarIcon(int index)
{
    return QIcon(QPixmap::fromImage(ToolBarImage(index)));
}

QImage WindowIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 16.0 keeps fractions: size 32 gives 2, size 24 would give 1.5.
    p.scale(size / 16.0, size / 16.0);
    // A film frame with the play sign over it.
    DrawFilm(p, QRectF(0, 1, 16, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(QRectF(2, 4, 12, 8));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{6, 5}, {11, 8}, {6, 11}}));
    return image;
}

QIcon WindowIcon()
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(WindowIconImage(size)));
    return icon;
}

}  // namespace cinaro
