// Feeds arbitrary bytes to the multi-page image as a portable exhibit file:
// the package factory and the exhibit plug-in read it, pages are flipped.
#include "fuzz/scratch_file.h"
#include "image/imagedefaults.h"
#include "image/qvimagefi.h"

#include <cstdint>
#include <string>

namespace {
// A name ending in .pex, as the package paths take it.
struct PexScratch {
    qvfuzz::ScratchFile file{"fuzz_pex_image"};
    std::string path = file.Path() + ".pex";
    ~PexScratch() { ::unlink(path.c_str()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool installed = (QvImage::InstallImageLibrary(), true);
    (void)installed;
    static PexScratch scratch;
    scratch.file.Write(data, size);
    if (::rename(scratch.file.Path().c_str(), scratch.path.c_str()) != 0)
        return 0;
    {
        CQvImageFIImpl image(true);
        if (image.Load(scratch.path, 0))
            for (int page : {image.GetPageCount() - 1, 1, 0})
                image.SetPage(page);
    }
    QvImage::ReleaseKeptPexPackage();
    ::rename(scratch.path.c_str(), scratch.file.Path().c_str());
    return 0;
}
