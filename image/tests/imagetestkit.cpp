#include "image/tests/imagetestkit.h"

#include "bundle/pexfile.h"
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <vector>

namespace imagetest {

bool Ink(int page, int x, int y)
{
    // A page-specific bar pattern: page p has a solid band in rows p*4..p*4+3
    // and a left column, so pages differ and orientation shows.
    return x < 3 || (y / 4) == page % 16 || ((x + y) % 7 == 0 && x > 20);
}

void WriteBilevelTiff(const std::string& path, int w, int h, int pages, int photometric)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> row(size_t((w + 7) / 8));
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(pages));
        for (int y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x) {
                const bool one = photometric == PHOTOMETRIC_MINISBLACK ? !Ink(p, x, y) : Ink(p, x, y);
                if (one)
                    row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

bool TiffCopy(const std::string& from, const std::string& to, const std::string& compression,
              const std::string& byteOrder)
{
    return qvtest::RunTool({"tiffcp", "-c", compression, byteOrder, from, to}).has_value();
}

void WritePicture(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, int bpp, unsigned dpm)
{
    FIBITMAP* b = bpp == 8 ? FreeImage_AllocateT(FIT_BITMAP, w, h, 8) : FreeImage_Allocate(w, h, bpp);
    ASSERT_NE(b, nullptr);
    if (bpp == 8) {
        RGBQUAD* pal = FreeImage_GetPalette(b);
        for (int i = 0; i < 256; ++i)
            pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = uint8_t(i);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* line = FreeImage_GetScanLine(b, y);
        for (unsigned i = 0; i < FreeImage_GetLine(b); ++i)
            line[i] = uint8_t((i * 7 + unsigned(y) * 3) & 0xFF);
    }
    FreeImage_SetDotsPerMeterX(b, dpm);
    FreeImage_SetDotsPerMeterY(b, dpm);
    ASSERT_TRUE(FreeImage_Save(format, b, path.c_str(), 0));
    FreeImage_Unload(b);
}

bool BuildPex(const std::string& pexPath, const std::vector<std::pair<std::string, uint32_t>>& members)
{
    std::vector<CAddFilePEX> files(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string& path = members[i].first;
        files[i] = CAddFilePEX("", path.substr(path.find_last_of('/') + 1), path, members[i].second);
        if (i)
            files[i - 1].Next = &files[i];
    }
    CPexAuxData aux;
    aux.IsImage = true;
    CWriterPEX writer;
    return writer.BuildPackage(pexPath, &aux, files.data(), nullptr, nullptr, nullptr);
}

bool IsBlack(FIBITMAP* b, int x, int y)
{
    const int row = int(FreeImage_GetHeight(b)) - 1 - y;
    BYTE index = 0;
    FreeImage_GetPixelIndex(b, unsigned(x), unsigned(row), &index);
    const RGBQUAD* pal = FreeImage_GetPalette(b);
    return pal[index].rgbRed < 128;
}

namespace {

class ImageLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_registry = std::make_unique<qvtest::TempDir>("qvimage-reg-");
        setenv("QUOVELLA_REGISTRY_DIR", m_registry->Path().c_str(), 1);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\ImageTest"));
        QvImage::InstallImageLibrary();
    }
    void TearDown() override
    {
        QvImage::ShutdownImageLibrary();
        SetSettingsRootKeyPath(std::nullopt);
        m_registry.reset();
    }

private:
    std::unique_ptr<qvtest::TempDir> m_registry;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ImageLibraryEnvironment);

}  // namespace
}  // namespace imagetest
