// JBIG2 files written through the one file layer: the bitmap is encoded by
// the JBIG2 plug-in into memory and given to the file at once by the
// replacement primitive, so a failed write leaves an old file as it was.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JBIG2 {

// FreeImage I/O over a growing byte buffer (reading and writing).
struct MemoryStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;

    static FreeImageIO IO();
    fi_handle Handle() { return this; }
};

// Saves a 1-bit bitmap as a JBIG2 file at path (native). 0, or an errno
// value when the file could not be written (EINVAL when the plug-in could
// not encode the bitmap; it has reported why through FreeImage).
int SaveBitmapToFile(FIBITMAP* bitmap, const std::string& path);

}  // namespace JBIG2
