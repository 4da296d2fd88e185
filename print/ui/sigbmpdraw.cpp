#include "print/ui/sigbmpdraw.h"

#include "image/ui/imagedraw.h"

#include <QImage>

void DrawPrintableBitmap(QPainter& painter, int x, int y, IPrintableBitmap* picture, const QRect& clip, int,
                         float zoom, bool seal)
{
    if (!picture || !(zoom > 0.0f))
        return;
    QImage image = ImageFromDIB(picture->GetDIB());
    if (image.isNull())
        return;
    if (seal) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                if ((line[col] & 0xFFFFFF) == 0xFFFFFF)
                    line[col] = 0;
            }
        }
    }
    const QRect target(x, y, static_cast<int>(image.width() * zoom), static_cast<int>(image.height() * zoom));
    if (target.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}
