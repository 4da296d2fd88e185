// The image helpers: DIBs in global blocks, bitmap files, TIFF from memory.
#include "transcript/imagelib.h"

#include "testsupport/tool.h"
#include "transcript/auxdata.h"
#include "transcript/tests/tifffixture.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

namespace {

using qvtest::Bytes;

// Reads a little-endian value byte by byte, so the position needs no alignment; the file size in a
// bitmap file starts at offset 2. The casts come before the shifts because a byte of 128 or more
// shifted by 24 would not fit in an int.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32(Bytes& b, uint32_t v)
{
    // Low byte first, whatever the byte order of the machine: 40 becomes 40, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A 40-byte information header.
Bytes InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t sizeImage, uint32_t colours = 0)
{
    // The fields are written one by one in file order, so the order of these calls is the layout.
    // Nine 32-bit and two 16-bit values make the 40 bytes.
    Bytes b;
    PutU32(b, 40);
    PutU32(b, uint32_t(width));
    PutU32(b, uint32_t(height));
    // The number of planes, which is 1 in a bitmap header.
    PutU16(b, 1);
    PutU16(b, bits);
    // Compression 0 means plain, uncompressed pixels.
    PutU32(b, 0);
    PutU32(b, sizeImage);
    PutU32(b, 0);
    PutU32(b, 0);
    // Colours used; 0 stands for the full table of the bit depth, or no table at 24 bits.
    PutU32(b, colours);
    PutU32(b, 0);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies the whole block, so comparing two results checks size and content together.
Bytes BlockBytes(const CGlobalBlock& b)
{
    return Bytes(b.Data(), b.Data() + b.Size());
}

}  // namespace

TEST(ImageLib, CreateDibFromRgbaPadsRowsAndSwapsBytes)
{
    // 2 x 2, RGBA, first row is the bottom one.
    const uint8_t px[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    TXGlobalHandle dib = CreateDibFromRgba(px, 2, 2);
    ASSERT_NE(dib, nullptr);
    TXDibHeader h;
    ASSERT_TRUE(ReadDibHeader(*dib, h));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 2);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    // A row of 2 pixels takes 6 bytes and is padded to a multiple of 4, giving 8; two rows make
    // 16.
    EXPECT_EQ(h.biSizeImage, 16u);
    ASSERT_EQ(dib->Size(), 40u + 16);
    const Bytes bits(dib->Data() + 40, dib->Data() + 56);
    // Red and blue change places, alpha is dropped and two zero bytes end each row. The row order
    // stays as given.
    EXPECT_EQ(bits, (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));

    EXPECT_EQ(CreateDibFromRgba(nullptr, 2, 2), nullptr);
    EXPECT_EQ(CreateDibFromRgba(px, 0, 2), nullptr);
    // In 32-bit arithmetic this size would wrap to 0 and look small. The refusal also has to come
    // before any pixel is read, as px holds only 16 bytes.
    EXPECT_EQ(CreateDibFromRgba(px, 0x40000000, 0x40000000), nullptr);  // beyond any block
}

TEST(ImageLib, DuplicateGlobalMemory)
{
    EXPECT_EQ(DuplicateGlobalMemory(nullptr), nullptr);
    TXGlobalHandle a = CGlobalBlock::Alloc(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BlockBytes(*a), Bytes(5, 0));  // zero-initialised
    std::memcpy(a->Data(), "abcde", 5);
    TXGlobalHandle b = DuplicateGlobalMemory(a.get());
    ASSERT_NE(b, nullptr);
    // The copy has memory of its own, so the equal bytes below are not just the same block seen
    // twice.
    EXPECT_NE(b->Data(), a->Data());
    EXPECT_EQ(BlockBytes(*b), BlockBytes(*a));
    // One byte over the limit gives null instead of a block.
    EXPECT_EQ(CGlobalBlock::Alloc(CGlobalBlock::kMaxSize + 1), nullptr);
}

// A saved bitmap file carries the file header and reads back as the same
// packed DIB; the bits offset counts the colour table.
TEST(ImageLib, SaveAndReadDibFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/pic.dib";
    // 8-bit, 3 x 1, two colours used: a table of 2 quads.
    const Bytes block = Concat({InfoHeader(3, 1, 8, 4, 2), {0, 0, 0, 0, 255, 255, 255, 0}, {0, 1, 0, 0}});
    // The block is 52 bytes: 40 of header, 8 of colour table and one row of 3 pixels padded to 4.
    TXGlobalHandle dib = CGlobalBlock::Alloc(block.size());
    std::memcpy(dib->Data(), block.data(), block.size());

    ASSERT_EQ(SaveDIBFile(dib.get(), path), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the 66 bytes expected, so surplus bytes in the file would show up
    // in the size check.
    Bytes file(200);
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    ASSERT_EQ(file.size(), block.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(&file[2]), block.size() + 14);
    EXPECT_EQ(U32(&file[6]), 0u);
    // The pixels start after the file header, the information header and two 4-byte colours: 62.
    EXPECT_EQ(U32(&file[10]), 14u + 40 + 8);
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()), block);

    TXGlobalHandle back = ReadDIBFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BlockBytes(*back), block);

    // Saving reports failure as 0, both for a null block and for a folder that does not exist.
    EXPECT_EQ(SaveDIBFile(nullptr, path), 0);
    EXPECT_EQ(SaveDIBFile(dib.get(), dir.Path() + "/no/such/folder/x.dib"), 0);
}

// One input file and what reading it must give. For a refused file expected stays empty and is not
// looked at.
struct DibFileCase {
    const char* name;
    Bytes file;
    bool ok;
    Bytes expected;  // the packed DIB when ok
};

TEST(ImageLib, ReadDibFileForms)
{
    const Bytes pixels24 = {1, 2, 3, 0};  // one 24-bit pixel and padding
    // The offset 54 is 14 plus 40, with no colour table between. The file size field is left at 0,
    // and the case that uses this header must still be read.
    const Bytes fileHeader = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // A 12-byte core header: 1 x 1, 1 bit, two colour triples.
    Bytes core;
    // The core header has 16-bit width and height, so 4 bytes and four 16-bit fields make 12.
    PutU32(core, 12);
    PutU16(core, 1);
    PutU16(core, 1);
    PutU16(core, 1);
    PutU16(core, 1);
    const Bytes triples = {10, 20, 30, 40, 50, 60};
    const Bytes bits1 = {0x80, 0, 0, 0};

    // The accepted forms all come out with a 40-byte header and a filled-in image size. Converting
    // the core header also widens each colour triple to four bytes with a zero at the end. Among
    // the refused ones, the cut file needs two rows of 4 bytes but has one, and the huge one
    // claims far more pixels than the file holds.
    const DibFileCase cases[] = {
        {"with file header", Concat({fileHeader, InfoHeader(1, 1, 24, 4), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"without file header", Concat({InfoHeader(1, 1, 24, 4), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"image size 0 is computed", Concat({InfoHeader(1, 1, 24, 0), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"core header converted", Concat({core, triples, bits1}), true,
         Concat({InfoHeader(1, 1, 1, 4), {10, 20, 30, 0, 40, 50, 60, 0}, bits1})},
        {"other header size", Concat({{64, 0, 0, 0}, Bytes(60, 0)}), false, {}},
        {"bits cut short", Concat({InfoHeader(1, 2, 24, 0), pixels24}), false, {}},
        {"huge claimed size", Concat({InfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32, 0), pixels24}), false, {}},
        {"zero width", Concat({InfoHeader(0, 1, 24, 4), pixels24}), false, {}},
        {"empty file", {}, false, {}},
    };
    qvtest::TempDir dir;
    for (const DibFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/f.bmp";
        // Each case reuses the same path; opening with wb empties the file first, so nothing of
        // the previous case remains.
        FILE* f = std::fopen(path.c_str(), "wb");
        // An empty vector may have a null data pointer, which is not passed to fwrite. The file is
        // still created, with length 0.
        if (!c.file.empty())
            std::fwrite(c.file.data(), 1, c.file.size(), f);
        std::fclose(f);
        TXGlobalHandle dib = ReadDIBFile(path);
        ASSERT_EQ(dib != nullptr, c.ok);
        if (dib) {
            EXPECT_EQ(BlockBytes(*dib), c.expected);
        }
    }
    EXPECT_EQ(ReadDIBFile(dir.Path() + "/missing.bmp"), nullptr);
}

TEST(ImageLib, TiffFromMemory)
{
    // A valid little-endian TIFF mark, followed by a directory offset of 0x7FFFFFFF, far beyond
    // these 8 bytes. The open must fail on the offset, not on the mark.
    const Bytes junk = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(OpenTiffFromMemory(junk.data(), junk.size()), nullptr);
    EXPECT_EQ(OpenTiffFromMemory(nullptr, 10), nullptr);

    const Bytes tiff = txtest::MakeRgbTiff(3, 2, Bytes(18, 7));
    TIFF* t = OpenTiffFromMemory(tiff.data(), tiff.size());
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0;
    // The size is that of the decoded pixels without row padding: 3 x 2 pixels of 3 one-byte
    // samples make 18.
    EXPECT_EQ(GetTiffImageSize(t, w, h, spp, bps), 18u);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(spp, 3);
    EXPECT_EQ(bps, 8);
    TIFFClose(t);
}

// A compressed TIFF made by libtiff's own converter decodes to the pixels of
// the picture it was made from.
TEST(ImageLib, DecodesTiffFromOutsideTool)
{
    // The converter is an optional tool, so a machine without it skips the test and does not fail
    // it.
    if (!qvtest::ToolAvailable("ppm2tiff"))
        GTEST_SKIP() << "ppm2tiff (libtiff-tools) is not installed";
    qvtest::TempDir dir;
    const std::string ppm = dir.Path() + "/in.ppm", tif = dir.Path() + "/out.tif";
    const std::string header = "P6\n2 2\n255\n";
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};  // top row first
    FILE* f = std::fopen(ppm.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    // LZW makes the file compressed, so the pixels can only match if they are really decoded.
    ASSERT_TRUE(qvtest::RunTool({"ppm2tiff", "-c", "lzw", ppm, tif}).has_value());

    CTXAuxData aux;
    aux.SigPictureCount = 1;
    f = std::fopen(tif.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    aux.SigPictures[0].Data.resize(4096);
    // The vector is first grown to give fread room, then cut to the number of bytes read, so no
    // zero tail is passed on as picture data.
    aux.SigPictures[0].Data.resize(std::fread(aux.SigPictures[0].Data.data(), 1, 4096, f));
    std::fclose(f);
    const CGlobalBlock* dib = aux.GetSignatureDib(0);
    ASSERT_NE(dib, nullptr);
    // Each row has 2 pixels of 3 bytes, padded from 6 to 8.
    ASSERT_EQ(dib->Size(), 40u + 2 * 8);
    const uint8_t* bits = dib->Data() + 40;
    EXPECT_EQ(Bytes(bits, bits + 6), (Bytes{255, 0, 0, 30, 20, 10}));  // bottom row, B G R
    // The top row starts at 8, past the padding of the bottom one. Red 255, 0, 0 reads as 0, 0,
    // 255 here, while green looks the same either way.
    EXPECT_EQ(Bytes(bits + 8, bits + 14), (Bytes{0, 0, 255, 0, 255, 0}));
}
