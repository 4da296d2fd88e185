// Page images for OCR tests: lines of black text drawn with QPainter on a
// white page, marked 300 dpi. A small page (4.25 x 2 inches) keeps a
// recognition well under a second. Needs a QGuiApplication.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>
#include <vector>

namespace ocrtest {

inline constexpr int kDpi = 300;
inline constexpr int kDotsPerMeter = 11811;  // 300 dpi
inline constexpr int kLeft = 60;
inline constexpr int kFirstBaseline = 150;
inline constexpr int kLineStep = 130;

// The lines at 20 pt (about 83 pixels at 300 dpi), baselines kLineStep apart.
inline QImage RenderTextPage(const std::vector<std::string>& lines, int width = 1275, int height = 600)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(83);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int baseline = kFirstBaseline;
    for (const std::string& line : lines) {
        painter.drawText(kLeft, baseline, QString::fromStdString(line));
        baseline += kLineStep;
    }
    painter.end();
    return image;
}

}  // namespace ocrtest
