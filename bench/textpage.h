// The bitonal page of the image benchmarks: lines of word-like runs of ink
// on a 300-dpi page with margins, as a scanned text page. Header only.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace qvbench {

// width x height bits, rows of (width + 7) / 8 bytes, 1 = ink; the next
// page from the same generator is another page.
inline std::vector<uint8_t> TextPageBits(int width, int height, std::mt19937& random)
{
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> page(size_t(rowBytes) * height, 0);
    for (int line = 300; line + 30 < height - 300; line += 50)
        for (int x = 300; x < width - 300;) {
            const int word = 40 + int(random() % 160);
            for (int y = line; y < line + 30; ++y)
                for (int i = x; i < std::min(x + word, width - 300); ++i)
                    if (random() % 3)
                        page[size_t(y) * rowBytes + size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
            x += word + 25;
        }
    return page;
}

// Writes the page as the current directory of tif: Group 4, min-is-white,
// 300 dpi, in strips of rowsPerStrip rows (0: libtiff's default). The
// caller adds tags of its own before and closes or ends the directory.
inline void WriteG4Page(TIFF* tif, const std::vector<uint8_t>& page, int width, int height, uint32_t rowsPerStrip)
{
    const int rowBytes = (width + 7) / 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
    if (rowsPerStrip != 0)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(&page[size_t(y) * rowBytes]), uint32_t(y), 0);
}

}  // namespace qvbench
