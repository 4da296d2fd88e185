// The 1,000-page bitonal TIFF of the TIFF benchmarks, made as scanning
// software makes one: four 300-dpi letter pages of text-like lines written
// by libtiff (Group 4, libtiff's default strips), joined page after page by
// tiffcp into one file of 1,000 pages (132 strips a page). Made once per
// program in a folder of its own, removed at exit. Header only.
#pragma once

#include "bench/bench_report.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace qvbench {

constexpr int kTiffPages = 1000;
constexpr int kTiffWidth = 2550, kTiffHeight = 3300;

inline std::string& TiffFolder()
{
    static std::string folder;
    return folder;
}

inline void RemoveTiffFolder()
{
    if (!TiffFolder().empty())
        RunQuietly({"rm", "-rf", TiffFolder()});
}

// The file's path; aborts when it cannot be made (tiffcp missing).
inline const std::string& ThousandPageTiff()
{
    static std::string path;
    if (!path.empty())
        return path;
    char t[] = "/tmp/qvtiff1000XXXXXX";
    if (!::mkdtemp(t))
        std::abort();
    TiffFolder() = t;
    std::atexit(RemoveTiffFolder);
    std::mt19937 random(7);
    const int rowBytes = (kTiffWidth + 7) / 8;
    std::vector<std::string> pages;
    for (int p = 0; p < 4; ++p) {
        std::vector<uint8_t> page(size_t(rowBytes) * kTiffHeight, 0);
        for (int line = 300; line + 30 < kTiffHeight - 300; line += 50)
            for (int x = 300; x < kTiffWidth - 300;) {
                const int word = 40 + int(random() % 160);
                for (int y = line; y < line + 30; ++y)
                    for (int i = x; i < std::min(x + word, kTiffWidth - 300); ++i)
                        if (random() % 3)
                            page[size_t(y) * rowBytes + size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
                x += word + 25;
            }
        const std::string name = TiffFolder() + "/page" + std::to_string(p) + ".tif";
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        if (!tif)
            std::abort();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kTiffWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kTiffHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        for (int y = 0; y < kTiffHeight; ++y)
            TIFFWriteScanline(tif, &page[size_t(y) * rowBytes], uint32_t(y), 0);
        TIFFClose(tif);
        pages.push_back(name);
    }
    std::vector<std::string> args = {"tiffcp", "-c", "g4"};
    for (int p = 0; p < kTiffPages; ++p)
        args.push_back(pages[size_t(p) % pages.size()]);
    path = TiffFolder() + "/pages.tif";
    args.push_back(path);
    if (RunQuietly(args) != 0)
        std::abort();
    return path;
}

}  // namespace qvbench
