// TIFF page information on any bytes: every directory chain ends, and the
// lists hold one entry per page counted, with sane resolutions.
#include "picture/imagelib.h"

#include "fuzz/scratch_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static qvfuzz::ScratchFile file("fuzz_tiff_pageinfo");
    file.Write(data, size);
    for (bool firstOnly : {false, true}) {
        TiffPageInfo info;
        ReadTiffPageInfo(info, file.Path(), firstOnly);
        const size_t pages = size_t(info.pageCount);
        if (info.resolutions.size() != pages || info.bilevel.size() != pages || info.bilevelPackBits.size() != pages)
            std::abort();
        // Each page needs a directory at an offset of its own.
        if (pages > size || (firstOnly && pages > 1) || (info.notTiff && pages != 0))
            std::abort();
        for (float r : info.resolutions)
            if (std::isnan(r) || r < 0)
                std::abort();
    }
    return 0;
}
