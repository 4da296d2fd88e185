// Every page of a TIFF made current in turn through the multi-page image
// (display image, as an exhibit tab makes it); exit status 0 when each page
// loaded. The process the TIFF decoding benchmark times.
#include "image/imagedefaults.h"
#include "image/qvimagefi.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QvImage::InstallImageLibrary();
    int status = 0;
    {
        CQvImageFIImpl image(true);
        if (!image.Load(argv[1], 0))
            status = 1;
        for (int page = 1; status == 0 && page < image.GetPageCount(); ++page) {
            image.SetPage(page);
            if (!image.IsLoaded())
                status = 1;
        }
    }
    QvImage::ShutdownImageLibrary();
    return status;
}
