// CTiffPageInfo: the pages of a TIFF file and, per page, its resolution in
// dots per inch and two flags about its bit depth and compression, read from
// the header and the chain of image file directories without decoding any
// image. The wizard asks it whether a file is a multi-page TIFF.
//
// A chain that comes back to a directory already read ends there; of a
// resolution only its first RATIONAL is read, whatever count the file
// gives. A reusable value: each Read starts afresh. One thread at a time
// per object; objects are independent. Nothing is reported: a file that
// cannot be read has no pages.
#pragma once

#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <utility>
#include <vector>

class WIZARD_EXPORT CTiffPageInfo {
public:
    // Fills the object from the file at path (native or stored text).
    // firstPageOnly: only the first directory is read, and m_morePages
    // tells whether another follows.
    void Read(const char* path, bool firstPageOnly);

    // Horizontal and vertical dots per inch, one pair per page. A page
    // without a usable horizontal value (none, 0 or 1, or no absolute
    // unit) has 96; the vertical value is the file's (0 without it).
    std::vector<std::pair<float, float>> m_resolutions;
    // One bit per sample, white is zero, PackBits: one per page.
    std::vector<bool> m_packBitsWhiteIsZero;
    // One bit per sample: one per page.
    std::vector<bool> m_oneBit;
    // Directories visited.
    int32_t m_pageCount = 0;
    // Of the last page read; a page without the tag keeps the one before.
    // Before the first page's tags: photometric -1 (unknown), compression 1
    // (none), bits per sample 1, for every file read.
    int32_t m_photometric = -1;
    int32_t m_bitsPerSample = 1;
    int32_t m_compression = 1;
    // With firstPageOnly: a second directory follows.
    bool m_morePages = false;
    // The file starts with neither "II" nor "MM".
    bool m_notTiff = false;
};
