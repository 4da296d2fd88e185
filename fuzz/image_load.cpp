// Feeds arbitrary bytes to the multi-page image as an image file: loads
// page 0, flips to the last page and back, asks sizes and resolutions.
// Nothing may crash or abort (FreeImage's TIFF reader asserts on some
// directories), no page larger than the page ceiling may be made, and every
// page made must be drawable.
#include "fuzz/scratch_file.h"
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tiffpages.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Exercise(const std::string& path)
{
    CQvImageFIImpl image(false);
    if (!image.Load(path, 0))
        return;
    for (int page : {image.GetPageCount() - 1, 1, 0}) {
        image.SetPage(page);
        const QvImage::SizeF s = image.GetSize();
        if (image.IsLoaded() && !QvImage::PagePixelsAllowed(uint64_t(s.Width), uint64_t(s.Height)))
            std::abort();
        if (image.IsLoaded() && !QvImage::IsDrawable(image.GetFIBITMAP()))
            std::abort();
        (void)image.GetRes();
        (void)image.GetOriginalRes();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool installed = (QvImage::InstallImageLibrary(), true);
    (void)installed;
    static qvfuzz::ScratchFile file("fuzz_image_load");
    file.Write(data, size);
    Exercise(file.Path());
    QvImage::ReleaseKeptPexPackage();
    return 0;
}
