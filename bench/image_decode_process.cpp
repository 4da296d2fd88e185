// One whole process of the image library's decoding, for the benchmarks
// that compare it with an outside tool's process, every page decoded at full
// resolution and let go, as the image library opens exhibits: a PDF through
// the image core (CQvImageFIImpl, which renders its pages itself), a JBIG2
// file through FreeImage's multi-page functions with our plug-in.
//
//   image_decode_process pdf|jbig2 FILE
//
// Exit 0 when every page decoded (the page count on standard output), 1
// when one did not, 2 on a wrong call.
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned DLL_CALLCONV ReadProc(void* b, unsigned s, unsigned c, fi_handle h) {
    return unsigned(std::fread(b, s, c, static_cast<FILE*>(h)));
}
unsigned DLL_CALLCONV WriteProc(void*, unsigned, unsigned, fi_handle) { return 0; }
int DLL_CALLCONV SeekProc(fi_handle h, long o, int w) { return std::fseek(static_cast<FILE*>(h), o, w); }
long DLL_CALLCONV TellProc(fi_handle h) { return std::ftell(static_cast<FILE*>(h)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "pdf") != 0 && std::strcmp(argv[1], "jbig2") != 0)) {
        std::fprintf(stderr, "usage: image_decode_process pdf|jbig2 FILE\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    const bool pdf = std::strcmp(argv[1], "pdf") == 0;
    if (pdf) {
        QvImage::InstallImageLibrary();
        bool ok = false;
        int pages = 0;
        {
            CQvImageFIImpl image(false);
            ok = image.Load(argv[2], 0) == 1;
            pages = ok ? image.GetPageCount() : 0;
            for (int page = 1; ok && page < pages; ++page) {
                image.SetPage(page);
                ok = image.GetPage() == page && image.GetBitmapBits() != nullptr;
            }
        }
        QvImage::ShutdownImageLibrary();
        FreeImage_DeInitialise();
        std::printf("%d\n", pages);
        return ok ? 0 : 1;
    }
    const FREE_IMAGE_FORMAT fif = FreeImage_RegisterLocalPlugin(pdf ? PDFInit : JBig2Init);
    FILE* file = std::fopen(argv[2], "rb");
    if (fif == FIF_UNKNOWN || !file)
        return 1;
    FreeImageIO io = {ReadProc, WriteProc, SeekProc, TellProc};
    FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmapFromHandle(fif, &io, file, 0);
    const int pages = multi ? FreeImage_GetPageCount(multi) : 0;
    bool ok = pages > 0;
    for (int page = 0; ok && page < pages; ++page) {
        FIBITMAP* dib = FreeImage_LockPage(multi, page);
        ok = dib && FreeImage_HasPixels(dib);
        if (dib)
            FreeImage_UnlockPage(multi, dib, FALSE);
    }
    if (multi)
        FreeImage_CloseMultiBitmap(multi);
    std::fclose(file);
    FreeImage_DeInitialise();
    std::printf("%d\n", pages);
    return ok ? 0 : 1;
}
