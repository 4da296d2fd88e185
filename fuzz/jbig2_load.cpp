// Arbitrary bytes as a JBIG2 file: the segment index over them, then the
// plug-in's page count and the first pages through FreeImage's multi-page
// functions, under a small decoding memory cap.
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "platform/jbig2/jb2index.h"
#include "platform/jbig2/jb2kit.h"

#include <cstdint>
#include <cstring>

namespace {

void DLL_CALLCONV Quiet(FREE_IMAGE_FORMAT, const char*) {}

FREE_IMAGE_FORMAT Format() {
    static const FREE_IMAGE_FORMAT fif = [] {
        FreeImage_SetOutputMessage(Quiet);
        JB2_Set_Memory_Limit(size_t(32) << 20);
        return FreeImage_RegisterLocalPlugin(JBig2Init);
    }();
    return fif;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvjb2::SegmentIndex index;
    const qvjb2::ReadFn read = [&](uint8_t* out, uint64_t offset, size_t n) -> size_t {
        if (offset >= size)
            return 0;
        const size_t got = n < size - offset ? n : size_t(size - offset);
        std::memcpy(out, data + offset, got);
        return got;
    };
    if (index.Build(read)) {
        std::vector<uint8_t> stream;
        for (size_t k = 0; k < index.Pages().size() && k < 4; ++k)
            (void)index.PageStream(read, k, stream);
    }

    const FREE_IMAGE_FORMAT fif = Format();
    QvImage::MemoryStream memory;
    memory.bytes.assign(data, data + size);
    FreeImageIO io = QvImage::MemoryStream::IO();
    if (!FreeImage_ValidateFromHandle(fif, &io, memory.Handle()))
        return 0;
    memory.position = 0;
    if (FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmapFromHandle(fif, &io, memory.Handle(), 0)) {
        const int pages = FreeImage_GetPageCount(multi);
        for (int k = 0; k < pages && k < 3; ++k)
            if (FIBITMAP* page = FreeImage_LockPage(multi, k))
                FreeImage_UnlockPage(multi, page, FALSE);
        FreeImage_CloseMultiBitmap(multi);
    }
    return 0;
}
