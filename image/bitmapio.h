// FreeImage's I/O over our own handles: an open XFile, or a byte buffer in
// memory. Every bitmap file the library writes goes through
// SaveBitmapToFile, so FreeImage never sees a file name (it aborts on long
// messages naming one) and a failed write leaves an old file intact.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QvImage {

// FreeImage I/O functions whose handle is an open XFile*.
FreeImageIO* XFileIO();

// FreeImage I/O over a growing byte buffer (reading and writing).
struct MemoryStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;

    static FreeImageIO IO();
    fi_handle Handle() { return this; }
};

// Loads a single-page bitmap through io from the handle's start, refusing
// a page above the page pixel ceiling: its size is read first where the
// reader gives it without the pixels, and checked again after the load.
// nullptr when unreadable or refused; a page refused for its size puts its
// width and height in *refused.
struct PageSize {
    uint64_t width = 0;
    uint64_t height = 0;
};
FIBITMAP* LoadWithinCeiling(FREE_IMAGE_FORMAT format, FreeImageIO* io, fi_handle handle, int flags,
                            PageSize* refused = nullptr);

// The encoded bytes of a bitmap in a format; empty when FreeImage could not
// encode it.
std::vector<uint8_t> EncodeBitmap(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags);

// Writes a bitmap in a format to path (a stored path, as XFile takes) through
// XFile's replacement. 0, or an errno value: the write's when the file could
// not be opened or written, EINVAL when FreeImage could not encode the
// bitmap (it has said why through its message hook). On failure an old file
// is as it was and no new one appears.
[[nodiscard]] int SaveBitmapToFile(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const std::string& path, int flags);

}  // namespace QvImage
