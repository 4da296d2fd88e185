// PDF fixtures for tests, made by `mutool create` from a page description
// (its "%%MediaBox", "%%Font", "%%Image" lines and a content stream), and
// pixel images of outside renderers read back as PPM.
#pragma once

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

// One page's description; several make a document of as many pages.
inline std::optional<std::string> MakePdf(const TempDir& dir, const std::string& name,
                                          const std::vector<std::string>& pages)
{
    std::vector<std::string> args{"mutool", "create", "-o", dir.Path() + "/" + name};
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string page = dir.Path() + "/" + name + ".page" + std::to_string(i) + ".txt";
        WriteText(page, pages[i]);
        args.push_back(page);
    }
    if (!RunTool(args)) return std::nullopt;
    return dir.Path() + "/" + name;
}

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows from the top, R G B
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM (P6, maxval 255) as written by mutool draw and pdftoppm.
inline std::optional<RgbImage> ReadPpm(const std::string& path)
{
    std::string text = ReadText(path);
    size_t at = 0;
    auto token = [&]() -> std::string {
        while (at < text.size() && (isspace(static_cast<unsigned char>(text[at])) || text[at] == '#')) {
            if (text[at] == '#')
                while (at < text.size() && text[at] != '\n') ++at;
            else
                ++at;
        }
        size_t start = at;
        while (at < text.size() && !isspace(static_cast<unsigned char>(text[at]))) ++at;
        return text.substr(start, at - start);
    };
    if (token() != "P6") return std::nullopt;
    RgbImage image;
    image.width = std::atoi(token().c_str());
    image.height = std::atoi(token().c_str());
    if (token() != "255" || image.width <= 0 || image.height <= 0) return std::nullopt;
    ++at;  // the one blank after maxval
    size_t size = static_cast<size_t>(image.width) * image.height * 3;
    if (text.size() - at < size) return std::nullopt;
    image.pixels.assign(text.begin() + at, text.begin() + at + size);
    return image;
}

// Page 1 of pdf drawn by an outside renderer at 300 dpi.
inline std::optional<RgbImage> MutoolDraw300(const TempDir& dir, const std::string& pdf, int page = 1)
{
    std::string out = dir.Path() + "/mutool.ppm";
    if (!RunTool({"mutool", "draw", "-r", "300", "-o", out, pdf, std::to_string(page)})) return std::nullopt;
    return ReadPpm(out);
}

inline std::optional<RgbImage> Pdftoppm300(const TempDir& dir, const std::string& pdf, int page = 1)
{
    std::string root = dir.Path() + "/poppler";
    if (!RunTool({"pdftoppm", "-r", "300", "-f", std::to_string(page), "-l", std::to_string(page),
                  "-singlefile", pdf, root}))
        return std::nullopt;
    return ReadPpm(root + ".ppm");
}

// How far two renderings of the same page differ over the area both cover
// (renderers that round the page size differently differ by a pixel at the
// far edges): the share of pixels whose channels differ by more than 64
// after allowing a one-pixel shift.
inline double ShareDiffering(const RgbImage& a, const RgbImage& b)
{
    int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (w <= 0 || h <= 0) return 1.0;
    auto close = [](const uint8_t* p, const uint8_t* q) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(q[c])) > 64) return false;
        return true;
    };
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool match = false;
            for (int dy = -1; dy <= 1 && !match; ++dy)
                for (int dx = -1; dx <= 1 && !match; ++dx) {
                    int bx = x + dx, by = y + dy;
                    if (bx >= 0 && by >= 0 && bx < w && by < h) match = close(a.At(x, y), b.At(bx, by));
                }
            if (!match) ++differing;
        }
    return double(differing) / (double(w) * h);
}

// A page with text, stroked and filled paths, on letter paper.
inline const char* kLetterPage =
    "%%MediaBox 0 0 612 792\n"
    "%%Font F1 Helvetica\n"
    "BT /F1 24 Tf 72 700 Td (Exhibit 12: the letter of 3 May) Tj ET\n"
    "1 0 0 RG 4 w 100 100 m 500 400 l S\n"
    "0 0 1 rg 300 500 120 80 re f\n";

}  // namespace qvtest
