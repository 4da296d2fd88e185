// Feeds arbitrary bytes to the PDF readers: the PDF kit (pages counted,
// measured, listed and drawn small) and the FreeImage plug-in (validated,
// opened through FreeImage's I/O functions, page sizes read without pixels).
// Nothing may crash, and a page's pixels are never made above the ceiling.
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "adapters/pdf/pdfkit.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

int PdfFormat()
{
    static int format = [] {
        FreeImage_Initialise(FALSE);
        return static_cast<int>(FreeImage_RegisterLocalPlugin(PDFInit, nullptr, nullptr, nullptr, nullptr));
    }();
    return format;
}

void Kit(const uint8_t* data, size_t size)
{
    auto doc = platform::pdf::Document::OpenMemory(data, size);
    if (!doc) return;
    int pages = doc->PageCount();
    if (pages < 0) return;
    std::vector<platform::pdf::PageObject> objects;
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (int page = 0; page < pages && page < 4; ++page) {
        double w = 0, h = 0;
        doc->PageSize(page, &w, &h);
        platform::pdf::Box box;
        doc->PageObjects(page, &objects, &box);
        doc->Render(page, 64, 64, pixels.data(), 64 * 3);
    }
}

void ThroughPlugin(const uint8_t* data, size_t size)
{
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (!memory) return;
    auto fif = static_cast<FREE_IMAGE_FORMAT>(PdfFormat());
    if (FreeImage_GetFileTypeFromMemory(memory, 0) == fif) {
        if (FIMULTIBITMAP* multi = FreeImage_LoadMultiBitmapFromMemory(fif, memory, FIF_LOAD_NOPIXELS)) {
            int pages = FreeImage_GetPageCount(multi);
            for (int page = 0; page < pages && page < 4; ++page) {
                if (FIBITMAP* dib = FreeImage_LockPage(multi, page)) {
                    if (FreeImage_HasPixels(dib)) std::abort();
                    FreeImage_UnlockPage(multi, dib, FALSE);
                }
            }
            FreeImage_CloseMultiBitmap(multi);
        }
    }
    QvImage::ReleaseKeptPdfDocument();  // each input on its own
    FreeImage_CloseMemory(memory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kit(data, size);
    ThroughPlugin(data, size);
    return 0;
}
