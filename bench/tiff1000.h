// The 1,000-page bitonal TIFF of the TIFF benchmarks, made as scanning
// software makes one: four 300-dpi letter pages of text-like lines written
// by libtiff (Group 4, libtiff's default strips), joined page after page by
// tiffcp into one file of 1,000 pages (132 strips a page). Made once per
// program in a folder of its own, removed at exit. Header only.
#pragma once

#include "bench/bench_report.h"
#include "bench/textpage.h"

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
    std::vector<std::string> pages;
    for (int p = 0; p < 4; ++p) {
        const std::vector<uint8_t> page = TextPageBits(kTiffWidth, kTiffHeight, random);
        const std::string name = TiffFolder() + "/page" + std::to_string(p) + ".tif";
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        if (!tif)
            std::abort();
        WriteG4Page(tif, page, kTiffWidth, kTiffHeight, 0);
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
