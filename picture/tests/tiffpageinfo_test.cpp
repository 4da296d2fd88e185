// TIFF page information read with plain file reads: pages, resolutions and
// bilevel flags as libtiff's own tools report them, and damaged directory
// chains that must neither loop nor read beyond the file.
#include "picture/imagelib.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using qvtest::Bytes;

void WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Pages and their horizontal resolutions in dots per inch, from tiffinfo.
struct ToolView {
    int pages = 0;
    std::vector<float> dpi;
};

ToolView AsTiffinfoSees(const std::string& path)
{
    ToolView v;
    const auto text = qvtest::RunToolText({"tiffinfo", path});
    if (!text)
        return v;
    const std::regex dir("TIFF Directory at offset");
    v.pages = int(std::distance(std::sregex_iterator(text->begin(), text->end(), dir), std::sregex_iterator()));
    const std::regex res("Resolution: ([0-9.]+), [0-9.]+ pixels/(inch|cm)");
    for (auto it = std::sregex_iterator(text->begin(), text->end(), res); it != std::sregex_iterator(); ++it)
        v.dpi.push_back(std::stof((*it)[1]) * ((*it)[2] == "cm" ? 2.54f : 1.0f));
    return v;
}

// Little-endian TIFF bytes: header, then directories at the offsets given.
struct TiffBuilder {
    Bytes b = {'I', 'I', 42, 0, 0, 0, 0, 0};
    void U16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    void Put32At(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    }
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }
};

}  // namespace

// Fixtures made by tiffcp from one bilevel picture: each compression, both
// byte orders, several pages; we count and measure the pages as tiffinfo does.
TEST(TiffPageInfo, MatchesTiffinfoOnToolMadeFiles)
{
    if (!qvtest::ToolOrSkip("ppm2tiff") || !qvtest::ToolOrSkip("tiffcp") || !qvtest::ToolOrSkip("tiffinfo") ||
        !qvtest::ToolOrSkip("tiffset"))
        return;
    qvtest::TempDir dir;
    const std::string d = dir.Path() + "/";
    Bytes pbm = {'P', '4', '\n', '1', '6', ' ', '4', '\n'};
    pbm.insert(pbm.end(), {0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF, 0x81, 0x18});
    WriteFile(d + "a.pbm", pbm);
    auto run = [](std::vector<std::string> args) { ASSERT_TRUE(qvtest::RunTool(args).has_value()) << args[0]; };
    run({"ppm2tiff", "-R", "300", d + "a.pbm", d + "base.tif"});
    run({"ppm2tiff", "-R", "200", d + "a.pbm", d + "base200.tif"});  // PackBits, ppm2tiff's default
    run({"tiffcp", "-c", "g3", d + "base.tif", d + "g3.tif"});
    run({"tiffcp", "-B", "-c", "g4", d + "base.tif", d + "g4be.tif"});
    run({"tiffcp", "-c", "lzw", d + "base.tif", d + "lzw.tif"});
    run({"tiffcp", "-c", "packbits", d + "base.tif", d + "packbits.tif"});
    run({"tiffcp", "-B", "-c", "packbits", d + "base.tif", d + "packbitsbe.tif"});
    run({"tiffcp", d + "g3.tif", d + "base200.tif", d + "packbits.tif", d + "multi.tif"});
    run({"tiffcp", "-B", d + "g4be.tif", d + "base200.tif", d + "multibe.tif"});
    run({"ppm2tiff", d + "a.pbm", d + "nores.tif"});
    run({"tiffcp", "-c", "g4", d + "base.tif", d + "cm.tif"});
    run({"tiffset", "-s", "296", "3", d + "cm.tif"});
    run({"tiffset", "-s", "282", "118.11", d + "cm.tif"});

    struct Case {
        const char* file;
        int pages;
        std::vector<bool> packBits;  // bilevel, white is zero, PackBits
    } cases[] = {
        {"g3.tif", 1, {false}},          {"g4be.tif", 1, {false}},
        {"lzw.tif", 1, {false}},         {"packbits.tif", 1, {true}},
        {"packbitsbe.tif", 1, {true}},   {"multi.tif", 3, {false, true, true}},
        {"multibe.tif", 2, {false, true}}, {"cm.tif", 1, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ToolView tool = AsTiffinfoSees(d + c.file);
        ASSERT_EQ(tool.pages, c.pages);
        TiffPageInfo info;
        ReadTiffPageInfo(info, d + c.file, false);
        EXPECT_FALSE(info.notTiff);
        EXPECT_EQ(info.pageCount, tool.pages);
        ASSERT_EQ(info.resolutions.size(), tool.dpi.size());
        for (size_t i = 0; i < tool.dpi.size(); ++i)
            EXPECT_NEAR(info.resolutions[i], tool.dpi[i], 0.01f) << "page " << i;
        EXPECT_EQ(info.bilevel, std::vector<bool>(size_t(c.pages), true));
        EXPECT_EQ(info.bilevelPackBits, c.packBits);

        TiffPageInfo first;
        ReadTiffPageInfo(first, d + c.file, true);
        EXPECT_EQ(first.pageCount, 1);
        EXPECT_EQ(first.resolutions.size(), 1u);
        EXPECT_EQ(first.morePages, c.pages > 1);
    }

    // Centimetres are turned into inches: 118.11 per cm is about 300 dpi.
    TiffPageInfo cm;
    ReadTiffPageInfo(cm, d + "cm.tif", false);
    ASSERT_EQ(cm.resolutions.size(), 1u);
    EXPECT_NEAR(cm.resolutions[0], 300.0f, 0.01f);
    // No resolution at all counts as 96.
    TiffPageInfo none;
    ReadTiffPageInfo(none, d + "nores.tif", false);
    EXPECT_TRUE(AsTiffinfoSees(d + "nores.tif").dpi.empty());
    EXPECT_EQ(none.resolutions, std::vector<float>{96.0f});
}

TEST(TiffPageInfo, NotTiffAndUnreadable)
{
    qvtest::TempDir dir;
    const std::string bmp = dir.Path() + "/a.bmp";
    WriteFile(bmp, Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0});
    TiffPageInfo info;
    info.pageCount = 7;
    ReadTiffPageInfo(info, bmp, false);
    EXPECT_TRUE(info.notTiff);
    EXPECT_EQ(info.pageCount, 0);
    EXPECT_TRUE(info.resolutions.empty());

    const std::string shortFile = dir.Path() + "/short.tif";
    WriteFile(shortFile, Bytes{'I', 'I', 42});
    ReadTiffPageInfo(info, shortFile, false);
    EXPECT_FALSE(info.notTiff);
    EXPECT_EQ(info.pageCount, 0);
    ReadTiffPageInfo(info, dir.Path() + "/missing.tif", false);
    EXPECT_FALSE(info.notTiff);
    EXPECT_EQ(info.pageCount, 0);
}

// Directories whose counts, offsets and chains come from a damaged file:
// each ends in bounded time with the pages that could be read.
TEST(TiffPageInfo, DamagedDirectoriesStayInsideTheFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/bad.tif";

    // One directory whose next offset points back at itself, and a second
    // chain A -> B -> A.
    for (int loopLength : {1, 2}) {
        SCOPED_TRACE(loopLength);
        TiffBuilder t;
        t.Put32At(4, 8);
        std::vector<size_t> nextAt;
        std::vector<uint32_t> dirAt;
        for (int i = 0; i < loopLength; ++i) {
            dirAt.push_back(uint32_t(t.b.size()));
            t.U16(1);
            t.Entry(258, 3, 1, 1);
            nextAt.push_back(t.b.size());
            t.U32(0);
        }
        for (int i = 0; i < loopLength; ++i)
            t.Put32At(nextAt[i], dirAt[(i + 1) % loopLength]);
        WriteFile(path, t.b);
        TiffPageInfo info;
        ReadTiffPageInfo(info, path, false);
        EXPECT_EQ(info.pageCount, loopLength);
    }

    // An entry count of 65535 in a file with room for one entry; a rational
    // whose offset lies past the end; a next offset past the end.
    TiffBuilder t;
    t.Put32At(4, 8);
    t.U16(0xFFFF);
    t.Entry(282, 5, 0x10000000, 0xFFFFFFF0);
    t.U32(0x7FFFFFFF);
    WriteFile(path, t.b);
    TiffPageInfo info;
    ReadTiffPageInfo(info, path, false);
    EXPECT_EQ(info.pageCount, 1);
    EXPECT_EQ(info.resolutions, std::vector<float>{96.0f});

    // A rational read from its offset, and a zero denominator as 0 (then 96).
    TiffBuilder r;
    r.Put32At(4, 8);
    r.U16(2);
    r.Entry(282, 5, 1, 8 + 2 + 24 + 4);
    r.Entry(296, 3, 1, 3);
    r.U32(0);
    r.U32(600);
    r.U32(2);
    WriteFile(path, r.b);
    ReadTiffPageInfo(info, path, false);
    ASSERT_EQ(info.resolutions.size(), 1u);
    EXPECT_NEAR(info.resolutions[0], 300.0f * 2.54f, 0.01f);
    r.Put32At(r.b.size() - 4, 0);
    WriteFile(path, r.b);
    ReadTiffPageInfo(info, path, false);
    EXPECT_EQ(info.resolutions, std::vector<float>{96.0f});
}

// A page without BitsPerSample is bilevel (the tag's default is 1), also
// after a page that had 8; the reported value stays the last one given.
TEST(TiffPageInfo, APageWithoutBitsPerSampleIsBilevel)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/defaults.tif";
    TiffBuilder t;
    t.Put32At(4, 8);
    t.U16(1);
    t.Entry(258, 3, 1, 8);
    const size_t next = t.b.size();
    t.U32(0);
    t.Put32At(next, uint32_t(t.b.size()));
    t.U16(2);
    t.Entry(259, 3, 1, 32773);
    t.Entry(262, 3, 1, 0);
    t.U32(0);
    WriteFile(path, t.b);
    TiffPageInfo info;
    ReadTiffPageInfo(info, path, false);
    EXPECT_EQ(info.bilevel, (std::vector<bool>{false, true}));
    EXPECT_EQ(info.bilevelPackBits, (std::vector<bool>{false, true}));
    EXPECT_EQ(info.bitsPerSample, 8);
}
