// Every page of a TIFF decoded by libtiff alone: each directory in turn,
// its strips read with TIFFReadEncodedStrip into one page buffer. The peer
// process of the TIFF decoding benchmark.
#include <tiffio.h>

#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TIFF* tif = TIFFOpen(argv[1], "r");
    if (!tif)
        return 1;
    std::vector<unsigned char> page;
    int status = 0;
    do {
        const tmsize_t strip = TIFFStripSize(tif);
        const uint32_t strips = TIFFNumberOfStrips(tif);
        page.resize(size_t(strip) * strips);
        for (uint32_t s = 0; s < strips; ++s)
            if (TIFFReadEncodedStrip(tif, s, page.data() + size_t(s) * size_t(strip), strip) < 0)
                status = 1;
    } while (status == 0 && TIFFReadDirectory(tif));
    TIFFClose(tif);
    return status;
}
