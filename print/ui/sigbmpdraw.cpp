#include "print/ui/sigbmpdraw.h"

#include "base/sdlogger.h"
#include "image/ui/imagedraw.h"

#include <QImage>

#include <cstring>

bool ScaleSigBmp(CSigBmp& picture, CDC* output, CDC* attribute, int x, int y, float zoom, float scale)
{
    if (!attribute)
        return false;
    if (!picture.ScaleImage(attribute->GetDeviceCaps(qvprint::DeviceCap::kLogPixelsX),
                            attribute->GetDeviceCaps(qvprint::DeviceCap::kLogPixelsY), x, y, scale, scale))
        return false;
    SRect target{picture.TargetRect().left, picture.TargetRect().top, picture.TargetRect().right,
                 picture.TargetRect().bottom};
    ToOutputRect(output, attribute, target, zoom);
    picture.SetTargetRect({target.left, target.top, target.right, target.bottom});
    return true;
}

QImage ImageFromSigPicture(const CSigPicture* picture)
{
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0)
        return {};
    const int width = picture->Width();
    const int height = picture->Height();
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // The bottom row comes first; the bytes are blue, green, red, alpha, as
    // ARGB32 keeps them on this platform.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), picture->ScanLine(height - 1 - row), static_cast<size_t>(width) * 4);
    return image;
}

namespace {

// The bitmap's colours where the mask has ink, clear elsewhere. A mask of
// another size than the bitmap's (a picture whose bitmap was given at
// another size) cannot be laid over it: the bitmap's own white is left out
// instead, which is what the mask marks.
QImage MaskedPicture(const QImage& bitmap, const QImage& mask)
{
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    const bool useMask = mask.size() == bitmap.size();
    const QImage ink = useMask ? mask.convertToFormat(QImage::Format_RGB32) : QImage();
    for (int row = 0; row < out.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        const auto* maskLine = useMask ? reinterpret_cast<const QRgb*>(ink.constScanLine(row)) : nullptr;
        for (int col = 0; col < out.width(); ++col) {
            const bool inked = maskLine ? (maskLine[col] & 0xFFFFFF) == 0 : (line[col] & 0xFFFFFF) != 0xFFFFFF;
            if (!inked)
                line[col] = 0;
        }
    }
    return out;
}

}  // namespace

void PrintSigBmp(CSigBmp& picture, CDC* output, CDC* attribute, int x, int y, float zoom, float scale,
                 const SRect&)
{
    if (!picture.GetDIB() && !picture.GetBitmap()) {
        SDLogPPDebug(kSigNotLoadedMessage);
        return;
    }
    if (!ScaleSigBmp(picture, output, attribute, x, y, zoom, scale) || !output)
        return;
    const SigRect& t = picture.TargetRect();
    const SRect target{t.left, t.top, t.right, t.bottom};
    // The source rectangle is always the whole picture.
    if (SharedSigPicture knockedOut = picture.GetTransparentImage()) {
        const QImage image = ImageFromSigPicture(knockedOut.get());
        if (!image.isNull()) {
            output->StretchImage(target, image, image.rect());
            return;
        }
    }
    if (picture.GetDIB()) {
        // Printers cannot blit transparently: runs of colour, white left out.
        // Scaled pixel for pixel first, so no white blends into a shade
        // that would be drawn.
        const QImage image = ImageFromDIB(picture.GetDIB())
                                 .scaled(target.Width(), target.Height(), Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
        DrawBitmapAsRuns(output, &image, qRgb(255, 255, 255), target, image.rect(), false);
        return;
    }
    // Made from a device bitmap: its ink as the mask shows it. (Masking the
    // page and then adding the bitmap's own white would whiten the page,
    // and a printer draws both sources as they are.)
    const QImage bitmap = ImageFromDIB(picture.GetBitmap());
    const QImage mask = ImageFromDIB(picture.GetMask());
    if (bitmap.isNull())
        return;
    const QImage ink = MaskedPicture(bitmap, mask);
    // Hard-edged as the mask is: a smoothed edge would mix ink with the page.
    output->StretchImage(target, ink, ink.rect(), false);
}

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
