// The content wizards' TIFF page reader on any bytes: every directory chain
// ends, the lists hold one entry per page, and resolutions are numbers.
// Seeds: corpus/wizard_tiff_pageinfo (byte orders, loops, short files).
#include "contentwizard/core/tiffpageinfo.h"

#include "fuzz/scratch_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static qvfuzz::ScratchFile file("fuzz_wizard_tiff_pageinfo");
    file.Write(data, size);
    for (bool firstOnly : {false, true}) {
        CTiffPageInfo info;
        info.Read(file.Path().c_str(), firstOnly);
        const size_t pages = size_t(info.m_pageCount);
        if (info.m_resolutions.size() != pages || info.m_oneBit.size() != pages ||
            info.m_packBitsWhiteIsZero.size() != pages)
            std::abort();
        // Each page needs a directory at an offset of its own (one of them
        // may lie past the end).
        if (pages > size + 1 || (firstOnly && pages > 1) || (info.m_notTiff && pages != 0))
            std::abort();
        for (const auto& r : info.m_resolutions)
            if (std::isnan(r.first) || std::isnan(r.second) || r.first < 0 || r.second < 0)
                std::abort();
    }
    return 0;
}
