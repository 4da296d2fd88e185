// The image helpers: DIBs in global blocks, bitmap files, TIFF from memory.
#include "picture/imagelib.h"

#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/tests/tifffixture.h"
#include "util/xfile.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

namespace {

using qvtest::Bytes;

// Reads a little-endian value whatever the host's byte order. Each byte is widened to uint32_t
// before the shift, because a byte of 128 or more shifted by 24 as an int would run into the sign
// bit. It reads four bytes with no length check, so the caller must know they are there.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32(Bytes& b, uint32_t v)
{
    // Low byte first: 40 becomes 40, 0, 0, 0, which is the order that U32 reads.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A 40-byte information header.
Bytes InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t sizeImage, uint32_t colours = 0,
                 uint32_t important = 0)
{
    Bytes b;
    PutU32(b, 40);
    // Signed sizes go through uint32_t, which keeps their two's complement bits. A top-down height
    // of -3 is therefore stored as FD FF FF FF.
    PutU32(b, uint32_t(width));
    PutU32(b, uint32_t(height));
    // Always one plane. The two 16-bit fields and nine 32-bit ones add up to 4 + 36 = 40 bytes, so
    // adding or dropping a field here would break the size written first.
    PutU16(b, 1);
    PutU16(b, bits);
    PutU32(b, 0);
    PutU32(b, sizeImage);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, colours);
    PutU32(b, important);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies the whole block by its reported size, so comparing two results checks the length as well
// as the content.
Bytes BlockBytes(const CGlobalBlock& b)
{
    return Bytes(b.Data(), b.Data() + b.Size());
}

}  // namespace

TEST(ImageLib, DIBFromRGBARasterPadsRowsAndSwapsBytes)
{
    // 2 x 2, RGBA, first row is the bottom one.
    const uint8_t px[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    // The length passed is the raster's own 2 * 2 * 4 = 16 bytes, exactly what the size needs.
    TXGlobalHandle dib = DIBFromRGBARaster(2, 2, px, sizeof px);
    ASSERT_NE(dib, nullptr);
    TXDibHeader h;
    ASSERT_TRUE(GetDIBHeaderInfo(dib.get(), h));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 2);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    // Two pixels take 6 bytes, padded to 8 because DIB rows end on a four-byte boundary; two rows
    // make 16.
    EXPECT_EQ(h.biSizeImage, 16u);
    ASSERT_EQ(dib->Size(), 40u + 16);
    const Bytes bits(dib->Data() + 40, dib->Data() + 56);
    // The alpha byte is dropped and red and blue change places: 1, 2, 3, 255 becomes 3, 2, 1. The
    // rows keep their order, as raster and DIB both start with the bottom one.
    EXPECT_EQ(bits, (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));

    // 3 x 1: nine pixel bytes, three of padding, blue first.
    const uint8_t row[] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    TXGlobalHandle three = DIBFromRGBARaster(3, 1, row, sizeof row);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(Bytes(three->Data() + 40, three->Data() + three->Size()),
              (Bytes{30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0}));

    EXPECT_EQ(DIBFromRGBARaster(2, 2, nullptr, 16), nullptr);
    EXPECT_EQ(DIBFromRGBARaster(0, 2, px, sizeof px), nullptr);
    // SIZE_MAX rules out a refusal for a short raster, so the size itself has to be refused. That
    // must happen before any pixel is read, since px holds only 16 bytes.
    EXPECT_EQ(DIBFromRGBARaster(0x40000000, 0x40000000, px, SIZE_MAX), nullptr);  // beyond any block
    // A raster shorter than the size promises is not read past its end.
    EXPECT_EQ(DIBFromRGBARaster(2, 2, px, sizeof px - 1), nullptr);
    // 3 x 2 needs 24 bytes and px has 16.
    EXPECT_EQ(DIBFromRGBARaster(3, 2, px, sizeof px), nullptr);
}

// The header of a block, with its sizes filled in, and where its bits are:
// nowhere when the block cannot hold what its header promises.
TEST(ImageLib, HeaderInfoAndBitsAddress)
{
    // Copies the bytes into a block of exactly their length, so a case that is one byte short
    // really ends there. The allocation is not checked for null, which suits only the small sizes
    // used here.
    auto block = [](const Bytes& bytes) {
        TXGlobalHandle b = CGlobalBlock::Alloc(bytes.size());
        std::memcpy(b->Data(), bytes.data(), bytes.size());
        return b;
    };
    TXDibHeader h;
    EXPECT_FALSE(GetDIBHeaderInfo(nullptr, h));
    // One byte less than the 40-byte header. The temporary handle lives until the end of the full
    // expression, so the raw pointer stays valid during the call.
    EXPECT_FALSE(GetDIBHeaderInfo(block(Bytes(39, 0)).get(), h));

    // 8-bit 3 x 2 without counts: 256 colours, rows of 4 bytes.
    TXGlobalHandle eight = block(Concat({InfoHeader(3, 2, 8, 0), Bytes(1024, 0), Bytes(8, 9)}));
    ASSERT_TRUE(GetDIBHeaderInfo(eight.get(), h));
    // The header says 0 for the image size and the colour count, and both come back filled in: 3
    // bytes a row padded to 4, times 2 rows, is 8.
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(h.biClrUsed, 256u);
    // 256 colours at four bytes each. The bits follow at 40 + 1024.
    EXPECT_EQ(DIBColorTableSize(h), 1024u);
    EXPECT_EQ(DIBBitsAddress(*eight), eight->Data() + 40 + 1024);

    // In the cases below, 3 pixels of 24 bits take 9 bytes, padded to 12, so two rows need 24 and
    // 23 fail. 0x40000000 colours of four bytes are 2^32, which would wrap to 0 in 32 bits and
    // make the table seem to fit. A height of -3 counts as three rows of 4 bytes, and 8 bytes are
    // too few for 12.
    struct Case {
        const char* name;
        Bytes bytes;
        bool fits;
    } cases[] = {
        {"24-bit, rows padded", Concat({InfoHeader(3, 2, 24, 0), Bytes(24, 1)}), true},
        {"one row short", Concat({InfoHeader(3, 2, 24, 0), Bytes(23, 1)}), false},
        {"colour table past the end", Concat({InfoHeader(1, 1, 8, 0, 0x40000000), Bytes(8, 0)}), false},
        {"header size claims more", Concat({InfoHeader(1, 1, 24, 4), Bytes(4, 0)}), true},
        {"top-down rows counted", Concat({InfoHeader(1, -3, 32, 0), Bytes(8, 0)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXGlobalHandle b = block(c.bytes);
        EXPECT_EQ(DIBBitsAddress(*b) != nullptr, c.fits);
    }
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
    // The copy has memory of its own, so a change to one block cannot show in the other.
    EXPECT_NE(b->Data(), a->Data());
    EXPECT_EQ(BlockBytes(*b), BlockBytes(*a));
    // One byte over the limit gives null, not an exception or a smaller block.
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
    TXGlobalHandle dib = CGlobalBlock::Alloc(block.size());
    std::memcpy(dib->Data(), block.data(), block.size());

    ASSERT_TRUE(SaveDIBFile(dib.get(), path));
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
    // The stored size counts the 14-byte file header too: 14 + 40 + 8 + 4 = 66.
    EXPECT_EQ(U32(&file[2]), block.size() + 14);
    EXPECT_EQ(U32(&file[6]), 0u);
    // File header, information header and two quads put the bits at 62. An offset based on the
    // full 256 colours of an 8-bit picture would be wrong here.
    EXPECT_EQ(U32(&file[10]), 14u + 40 + 8);
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()), block);

    TXGlobalHandle back = ReadDIBFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BlockBytes(*back), block);

    EXPECT_FALSE(SaveDIBFile(nullptr, path));
    EXPECT_FALSE(SaveDIBFile(dib.get(), dir.Path() + "/no/such/folder/x.dib"));
    // The save without a DIB names this same path, so it must fail without truncating the file
    // already there.
    EXPECT_EQ(BlockBytes(*ReadDIBFile(path)), block);  // the failed saves left it
}

// What we write and read is the bitmap file that `file` names: a Windows
// 3.x file with its size and offset, and an OS/2 file with a core header.
TEST(ImageLib, BitmapHeadersAsFileSees)
{
    if (!qvtest::ToolOrSkip("file"))
        return;
    qvtest::TempDir dir;
    const std::string info = dir.Path() + "/info.bmp";
    const Bytes block = Concat({InfoHeader(3, 1, 8, 4, 2), {0, 0, 0, 0, 255, 255, 255, 0}, {0, 1, 0, 0}});
    TXGlobalHandle dib = CGlobalBlock::Alloc(block.size());
    std::memcpy(dib->Data(), block.data(), block.size());
    ASSERT_TRUE(SaveDIBFile(dib.get(), info));
    const auto infoText = qvtest::RunToolText({"file", "-b", info});
    ASSERT_TRUE(infoText.has_value());
    // Searches for a part of the text, since the tool prints more than this about the file.
    EXPECT_NE(infoText->find("PC bitmap, Windows 3.x format, 3 x 1 x 8"), std::string::npos) << *infoText;
    EXPECT_NE(infoText->find("cbSize 66, bits offset 62"), std::string::npos) << *infoText;

    // 1 x 1, 1 bit, two colour triples, with a file header.
    Bytes core = {'B', 'M', 36, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0};
    // The 14-byte file header, this 12-byte core header and 6 bytes of triples put the bits at 32;
    // four bytes of bits end the file at 36. Those are the two numbers in the file header above.
    PutU32(core, 12);
    // Width, height, planes and bits per pixel, each 16 bits wide in a core header.
    for (uint16_t v : {1, 1, 1, 1})
        PutU16(core, v);
    core.insert(core.end(), {10, 20, 30, 40, 50, 60, 0x80, 0, 0, 0});
    const std::string corePath = dir.Path() + "/core.bmp";
    FILE* f = std::fopen(corePath.c_str(), "wb");
    std::fwrite(core.data(), 1, core.size(), f);
    std::fclose(f);
    const auto coreText = qvtest::RunToolText({"file", "-b", corePath});
    ASSERT_TRUE(coreText.has_value());
    EXPECT_NE(coreText->find("OS/2 1.x format, 1 x 1 x 1"), std::string::npos) << *coreText;
    TXGlobalHandle read = ReadDIBFile(corePath);
    ASSERT_NE(read, nullptr);
    TXDibHeader h;
    ASSERT_TRUE(GetDIBHeaderInfo(read.get(), h));
    // The reader hands back a 40-byte header although the file had 12 bytes, so callers deal with
    // one header form.
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 1);
    EXPECT_EQ(h.biBitCount, 1);
}

struct DibFileCase {
    const char* name;
    Bytes file;
    bool ok;
    Bytes expected;  // the packed DIB when ok
};

TEST(ImageLib, ReadDibFileForms)
{
    const Bytes pixels24 = {1, 2, 3, 0};  // one 24-bit pixel and padding
    // The size field stays 0 and the first case still expects success, so the reader must not
    // depend on it. The bits offset is 14 + 40 = 54.
    const Bytes fileHeader = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // A 12-byte core header: 1 x 1, 1 bit, two colour triples.
    Bytes core;
    PutU32(core, 12);
    PutU16(core, 1);
    PutU16(core, 1);
    PutU16(core, 1);
    PutU16(core, 1);
    const Bytes triples = {10, 20, 30, 40, 50, 60};
    const Bytes bits1 = {0x80, 0, 0, 0};
    // The same at 8 bits: 256 triples that widen to 256 quads.
    Bytes core8;
    PutU32(core8, 12);
    for (uint16_t v : {1, 1, 1, 8})
        PutU16(core8, v);
    Bytes triples8, quads8;
    for (int i = 0; i < 256; ++i) {
        // The cast wraps past 255, so entry 255 is 255, 0, 1.
        triples8.insert(triples8.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
        quads8.insert(quads8.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
    }
    const Bytes bits8 = {7, 0, 0, 0};
    Bytes farOffset = fileHeader;
    // Offset 240 in a file of 14 + 40 + 4 = 58 bytes.
    farOffset[10] = 0xF0;
    Bytes nearOffset = fileHeader;
    // The table runs from 54 to 62 and the file to 66. The offset thus lies within the file and is
    // refused only because it overlaps the table.
    nearOffset[10] = 58;  // four bytes into the table

    // 0x3FFFFFFF colours take 0xFFFFFFFC bytes, and adding the 40 of the header would wrap in 32
    // bits, so the bounds need wider sums. An image size of 1 for two rows of 4 bytes is raised to
    // 8, while one larger than the file is refused. A core header's table comes out as quads, with
    // both colour counts set.
    const DibFileCase cases[] = {
        {"with file header", Concat({fileHeader, InfoHeader(1, 1, 24, 4), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"without file header", Concat({InfoHeader(1, 1, 24, 4), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"image size 0 is computed", Concat({InfoHeader(1, 1, 24, 0), pixels24}), true,
         Concat({InfoHeader(1, 1, 24, 4), pixels24})},
        {"core header converted", Concat({core, triples, bits1}), true,
         Concat({InfoHeader(1, 1, 1, 4, 2, 2), {10, 20, 30, 0, 40, 50, 60, 0}, bits1})},
        {"8-bit core table widened", Concat({core8, triples8, bits8}), true,
         Concat({InfoHeader(1, 1, 8, 4, 256, 256), quads8, bits8})},
        // Counts and sizes from the header are bounded by the file.
        {"used colours beyond the file", Concat({InfoHeader(1, 1, 24, 4, 0x3FFFFFFF), pixels24}), false, {}},
        {"image size beyond the file", Concat({InfoHeader(1, 1, 24, 0x7FFFFFF0), pixels24}), false, {}},
        {"image size below the rows", Concat({InfoHeader(1, 2, 24, 1), pixels24, pixels24}), true,
         Concat({InfoHeader(1, 2, 24, 8), pixels24, pixels24})},
        {"bits offset past the end", Concat({farOffset, InfoHeader(1, 1, 24, 4), pixels24}), false, {}},
        {"bits inside the colour table", Concat({nearOffset, InfoHeader(1, 1, 8, 4, 2), Bytes(8, 0), bits8}), false,
         {}},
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
        FILE* f = std::fopen(path.c_str(), "wb");
        // An empty vector may return a null data pointer, so the empty case just leaves a file of
        // no bytes.
        if (!c.file.empty())
            std::fwrite(c.file.data(), 1, c.file.size(), f);
        // Closing flushes the buffered bytes; the reader opens the file by path and would
        // otherwise miss them.
        std::fclose(f);
        TXGlobalHandle dib = ReadDIBFile(path);
        ASSERT_EQ(dib != nullptr, c.ok);
        if (dib) {
            EXPECT_EQ(BlockBytes(*dib), c.expected);
        }
    }
    EXPECT_EQ(ReadDIBFile(dir.Path() + "/missing.bmp"), nullptr);
}

// A bare DIB is read from where the file stands, and the file is left at
// its bits.
TEST(ImageLib, ReadDIBHeaderFromThePosition)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/bare.bin";
    // Five filler bytes come first, so a reader that went back to the start of the file would find
    // no header.
    const Bytes bytes = Concat({Bytes(5, 0xEE), InfoHeader(1, 1, 24, 4), {1, 2, 3, 0}});
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    XFile file;
    ASSERT_TRUE(file.Open(path, kXFileModeRead));
    ASSERT_EQ(file.Seek(5, 0), 5);
    TXGlobalHandle header = ReadDIBHeader(file);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(BlockBytes(*header), InfoHeader(1, 1, 24, 4));
    // 5 + 40: the header is consumed and nothing of the four bits bytes, ready for the caller to
    // read them next.
    EXPECT_EQ(file.GetPosition(), 45);
    XFile closed;
    EXPECT_EQ(ReadDIBHeader(closed), nullptr);
}

TEST(ImageLib, TiffFromMemory)
{
    // A valid little-endian signature, but the first directory is at 0x7FFFFFFF in a buffer of 8
    // bytes. The signature alone must not be enough to get a handle.
    const Bytes junk = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(OpenMemoryTiff(junk.data(), junk.size()), nullptr);
    EXPECT_EQ(OpenMemoryTiff(nullptr, 10), nullptr);

    const Bytes tiff = txtest::MakeRgbTiff(3, 2, Bytes(18, 7));
    TIFF* t = OpenMemoryTiff(tiff.data(), tiff.size(), "unused");
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0;
    // The return value is the size of the pixels: 3 * 2 pixels of three 8-bit samples make 18.
    EXPECT_EQ(GetMemoryTiffInfo(t, w, h, bps, spp), 18u);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(spp, 3);
    EXPECT_EQ(bps, 8);
    // The handle is a plain libtiff pointer, so the caller has to close it.
    TIFFClose(t);
}

// A compressed TIFF made by libtiff's own converter decodes to the pixels of
// the picture it was made from.
TEST(ImageLib, DecodesTiffFromOutsideTool)
{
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
    ASSERT_TRUE(qvtest::RunTool({"ppm2tiff", "-c", "lzw", ppm, tif}).has_value());

    CTXAuxData aux;
    aux.SigPictureCount = 1;
    f = std::fopen(tif.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    aux.SigPictures[0].Data.resize(4096);
    // Shrinks the buffer to what was read. A file over 4096 bytes would be cut off here, which
    // this 2 x 2 picture does not come near.
    aux.SigPictures[0].Data.resize(std::fread(aux.SigPictures[0].Data.data(), 1, 4096, f));
    std::fclose(f);
    const CGlobalBlock* dib = aux.GetSignatureDib(0);
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(dib->Size(), 40u + 2 * 8);
    const uint8_t* bits = dib->Data() + 40;
    // The PPM starts with the top row and the DIB with the bottom one, so blue and 10, 20, 30 come
    // first.
    EXPECT_EQ(Bytes(bits, bits + 6), (Bytes{255, 0, 0, 30, 20, 10}));  // bottom row, B G R
    // The second row starts at 8, after two bytes of padding that are not compared. Red and green
    // read 0, 0, 255 and 0, 255, 0 in B, G, R order.
    EXPECT_EQ(Bytes(bits + 8, bits + 14), (Bytes{0, 0, 255, 0, 255, 0}));
}
