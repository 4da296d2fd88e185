// Draws arbitrary bytes as caption mark-up (tree captions carry titles and
// names taken from bundles): nothing may crash, the width drawn must be the
// width measured, and a reported link must lie inside the caption.
#include "shell/xhtmldraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<QGuiApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_caption_markup";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    static const std::vector<QPixmap> images = [] {
        std::vector<QPixmap> list;
        for (int i = 0; i < 3; ++i) {
            QPixmap picture(16, 16);
            picture.fill(Qt::green);
            list.push_back(picture);
        }
        return list;
    }();

    const std::string markup(reinterpret_cast<const char*>(data), size);
    XHTMLDRAWSTRUCT settings;
    settings.rect = QRect(2, 1, 300, 18);
    settings.pImageList = &images;
    settings.bUseLogFont = true;
    settings.lf = QFont(QStringLiteral("Liberation Sans"), 9);

    QImage image(320, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    CXHtmlDraw draw;
    const int drawn = draw.Draw(painter, markup, settings);
    painter.end();
    if (drawn != draw.Measure(markup, settings))
        std::abort();
    if (draw.GotAnchor() && draw.GetAnchorRect().right() < settings.rect.left())
        std::abort();
    return 0;
}
