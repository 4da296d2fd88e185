// Prints every sheet of a handler on the tests' PDF printer ("Test Printer",
// installed by the test through qvprint::SetPrinterSystem) into a PDF file,
// at the print engine's zoom; answers the number of sheets.
#pragma once

#include "platform/print/printers.h"
#include "print/ui/previewhandler.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRectF>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace printtest {

inline int PrintSheetsToPdf(CPreviewHandler& handler, const std::string& pdf, const std::string& title)
{
    auto& printers = qvprint::Printers();
    qvprint::SDevMode mode;
    EXPECT_TRUE(printers.GetDefaultDevMode("Test Printer", mode));
    auto dc = printers.CreateDC("Test Printer", mode);
    EXPECT_TRUE(dc);
    if (!dc)
        return 0;
    const int sheets = handler.GetSheetCount(nullptr, dc.get());
    EXPECT_TRUE(dc->StartDoc(title, pdf));
    for (int sheet = 0; sheet < sheets; ++sheet) {
        EXPECT_TRUE(dc->StartPage());
        EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), sheet, 2.0f, false, nullptr));
        EXPECT_TRUE(dc->EndPage());
    }
    EXPECT_TRUE(dc->EndDoc());
    return sheets;
}

// The box (points from the top-left corner) around the words of page 1 of
// the PDF that are one of texts, as pdftotext -bbox gives them; count gets
// how many words it holds.
inline QRectF WordsBox(const std::string& pdf, const std::vector<std::string>& texts, int& count)
{
    count = 0;
    const std::string boxes =
        qvtest::RunToolText({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"}).value_or("");
    const std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<");
    QRectF box;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        if (std::find(texts.begin(), texts.end(), (*it)[5].str()) == texts.end())
            continue;
        const QRectF one(QPointF(std::stod((*it)[1]), std::stod((*it)[2])),
                         QPointF(std::stod((*it)[3]), std::stod((*it)[4])));
        box = count++ == 0 ? one : box.united(one);
    }
    return box;
}

// Dark pixels in the upper and lower halves of a box (points) of a page
// rendered at dpi, and pixels of another colour than black, grey or white.
struct SInk {
    int above = 0;
    int below = 0;
    int coloured = 0;
};
inline SInk InkIn(const QImage& page, const QRectF& box, int dpi)
{
    SInk ink;
    const double scale = dpi / 72.0;
    const int x0 = int(box.left() * scale), x1 = int(box.right() * scale);
    const int y0 = int(box.top() * scale), y1 = int(box.bottom() * scale);
    const int middle = (y0 + y1) / 2;
    for (int y = std::max(0, y0); y < std::min(y1, page.height()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, page.width()); ++x) {
            const QColor c = page.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 80)
                ++ink.coloured;
            else if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++(y < middle ? ink.above : ink.below);
        }
    return ink;
}

}  // namespace printtest
