// The JBIG2 kit against jbig2dec: our encoder's files decode to the source
// pixels, the segment index reads both file organisations, and a page is
// decoded from the global segments and its own alone.
#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/jb2index.h"
#include "platform/jbig2/jb2kit.h"
#include "platform/jbig2/testpages.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qvjb2::TestPage;
using Bytes = std::vector<uint8_t>;

struct MemoryFile {
    Bytes bytes;
    std::vector<std::pair<size_t, size_t>> reads;  // offset, size

    static size_t Read(unsigned char* buffer, size_t offset, size_t size, void* user) {
        auto* self = static_cast<MemoryFile*>(user);
        self->reads.emplace_back(offset, size);
        if (offset >= self->bytes.size())
            return 0;
        const size_t n = std::min(size, self->bytes.size() - offset);
        std::memcpy(buffer, self->bytes.data() + offset, n);
        return n;
    }
};

JB2_Error CollectRow(const unsigned char* row, size_t index, size_t width, int32_t, void* user) {
    auto* page = static_cast<TestPage*>(user);
    if (index >= page->height || width != page->width)
        return JB2_Error_Row_Callback;
    std::memcpy(page->bits.data() + index * page->stride, row, page->stride);
    return JB2_OK;
}

struct Decoded {
    JB2_Error error = JB2_OK;
    int32_t pages = 0;
    TestPage page;
};

Decoded DecodeWithKit(MemoryFile& file, int32_t pageIndex) {
    Decoded d;
    JB2_Handle_Document doc = nullptr;
    d.error = JB2_Document_Start(&doc, nullptr, nullptr, nullptr, nullptr, MemoryFile::Read, &file, nullptr, nullptr);
    if (d.error)
        return d;
    int32_t w = 0, h = 0;
    if (!(d.error = JB2_Document_Get_Property(doc, JB2_Property_Number_Of_Pages, &d.pages)) &&
        !(d.error = JB2_Document_Set_Page(doc, pageIndex)) &&
        !(d.error = JB2_Document_Get_Property(doc, JB2_Property_Page_Width, &w)) &&
        !(d.error = JB2_Document_Get_Property(doc, JB2_Property_Page_Height, &h))) {
        d.page.width = uint32_t(w);
        d.page.height = uint32_t(h);
        d.page.stride = (uint32_t(w) + 7) / 8;
        d.page.bits.assign(d.page.stride * uint32_t(h), 0);
        d.error = JB2_Document_Decompress_Page(doc, 1, 1, 0, 0, 0, 0, CollectRow, &d.page);
    }
    JB2_Document_End(&doc);
    EXPECT_EQ(doc, nullptr);
    return d;
}

// The pages of jbig2dec's PBM output (one P4 image after another).
std::vector<TestPage> ParsePbm(const Bytes& pbm) {
    std::vector<TestPage> pages;
    size_t pos = 0;
    auto number = [&]() {
        while (pos < pbm.size() && (isspace(pbm[pos]) || pbm[pos] == '#')) {
            if (pbm[pos] == '#')
                while (pos < pbm.size() && pbm[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        uint32_t v = 0;
        while (pos < pbm.size() && isdigit(pbm[pos]))
            v = v * 10 + (pbm[pos++] - '0');
        return v;
    };
    while (pos + 2 < pbm.size() && pbm[pos] == 'P' && pbm[pos + 1] == '4') {
        pos += 2;
        TestPage p;
        p.width = number();
        p.height = number();
        ++pos;  // the one white space before the bits
        p.stride = (p.width + 7) / 8;
        if (pos + p.stride * p.height > pbm.size())
            break;
        p.bits.assign(pbm.begin() + long(pos), pbm.begin() + long(pos + p.stride * p.height));
        pos += p.stride * p.height;
        pages.push_back(std::move(p));
    }
    return pages;
}

std::vector<TestPage> DecodeWithTool(const Bytes& file) {
    qvtest::TempFile in("jb2-");
    if (!in.Write(file))
        return {};
    auto out = qvtest::RunTool({"jbig2dec", "-q", "-t", "pbm", "-o", "-", in.Path()});
    return out ? ParsePbm(*out) : std::vector<TestPage>{};
}

// Pixels inside the width; bits past it never count.
bool SamePixels(const TestPage& a, const TestPage& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

qvjb2::EncodedPage Encode(const TestPage& p, bool tpgdon = true) {
    return qvjb2::EncodePage(p.bits.data(), p.stride, p.width, p.height, tpgdon);
}

TEST(Jb2Encoder, FilesDecodeWithJbig2decToTheSourcePixels) {
    if (!qvtest::ToolOrSkip("jbig2dec"))
        return;
    struct Case {
        const char* what;
        TestPage page;
        bool tpgdon;
    };
    TestPage ones;  // all black: every context at its extreme
    ones.width = 37;
    ones.height = 9;
    ones.stride = 5;
    ones.bits.assign(45, 0xFF);
    std::vector<Case> cases = {
        {"one pixel", qvjb2::MakeNoisePage(1, 1, 1), true},
        {"narrower than a byte", qvjb2::MakeNoisePage(7, 13, 2), true},
        {"a byte wide", qvjb2::MakeNoisePage(8, 5, 3), false},
        {"a bit over a byte", qvjb2::MakeNoisePage(9, 40, 4), true},
        {"noise, no prediction", qvjb2::MakeNoisePage(300, 200, 5), false},
        {"text, 1,701 wide", qvjb2::MakeTextPage(1701, 600, 6), true},
        {"text, no prediction", qvjb2::MakeTextPage(640, 480, 7), false},
        {"white", qvjb2::MakeTextPage(50, 1, 8), true},
        {"black with garbage past the width", ones, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = qvjb2::WriteFile({Encode(c.page, c.tpgdon)});
        const auto decoded = DecodeWithTool(file);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_TRUE(SamePixels(decoded[0], c.page));
        MemoryFile mem{file, {}};
        const Decoded ours = DecodeWithKit(mem, 0);
        ASSERT_EQ(ours.error, JB2_OK);
        EXPECT_TRUE(SamePixels(ours.page, c.page));
    }
}

TEST(Jb2Encoder, TextCompressesWellBelowOneBitAPixel) {
    const TestPage page = qvjb2::MakeTextPage(2550, 3300, 11);
    const size_t coded = Encode(page).coded.size();
    EXPECT_LT(coded, page.bits.size() / 8);
}

// Multi-page files in every organisation the index reads: each page
// through the kit matches the source and jbig2dec's decoding of the whole
// file, and decoding page k reads none of the other pages' data.
TEST(Jb2Index, PagesOfEitherOrganisationDecodeAlone) {
    const bool haveTool = qvtest::ToolOrSkip("jbig2dec");
    std::vector<TestPage> sources;
    std::vector<qvjb2::EncodedPage> pages;
    for (uint32_t i = 0; i < 4; ++i) {
        sources.push_back(qvjb2::MakeTextPage(400 + 37 * i, 300 + 11 * i, 20 + i));
        pages.push_back(Encode(sources.back(), i % 2 == 0));
        pages.back().xResolution = 11811 + i;
        pages.back().yResolution = 11812 + i;
    }
    struct Case {
        const char* what;
        qvjb2::FileOptions options;
    };
    const Case cases[] = {
        {"sequential", {true, false, false, false}},
        {"random access", {false, false, false, false}},
        {"sequential, unknown region lengths", {true, true, false, false}},
        {"sequential with a global segment", {true, false, true, false}},
        {"random access with a global segment", {false, false, true, false}},
        {"random access, striped pages of unknown height", {false, false, false, true}},
        // An end of page that carries the previous page's association (the
        // first one 0) still ends its own page and is no global segment.
        {"sequential, end of page lagging one page", {true, false, false, false, true}},
        {"sequential, lagging end of page and a global segment", {true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = qvjb2::WriteFile(pages, c.options);
        std::vector<TestPage> whole;
        if (haveTool) {
            whole = DecodeWithTool(file);
            ASSERT_EQ(whole.size(), sources.size());
        }
        MemoryFile probe{file, {}};
        qvjb2::SegmentIndex index;
        ASSERT_TRUE(index.Build([&](uint8_t* b, uint64_t o, size_t n) { return MemoryFile::Read(b, o, n, &probe); }));
        EXPECT_EQ(index.Sequential(), c.options.sequential);
        ASSERT_EQ(index.Pages().size(), sources.size());
        EXPECT_EQ(index.Globals().size(), c.options.globalSegment ? 1u : 0u);
        for (int32_t k = 3; k >= 0; --k) {
            SCOPED_TRACE(k);
            MemoryFile mem{file, {}};
            const Decoded d = DecodeWithKit(mem, k);
            ASSERT_EQ(d.error, JB2_OK);
            EXPECT_EQ(d.pages, 4);
            EXPECT_TRUE(SamePixels(d.page, sources[size_t(k)]));
            if (haveTool) {
                EXPECT_TRUE(SamePixels(d.page, whole[size_t(k)]));
            }
            const qvjb2::PageInfo& info = index.Pages()[size_t(k)];
            EXPECT_EQ(info.xResolution, 11811u + uint32_t(k));
            // The page's stream reads each chosen segment's data whole:
            // no read may fetch another page's generic region.
            for (size_t other = 0; other < index.Pages().size(); ++other) {
                if (other == size_t(k))
                    continue;
                for (size_t si : index.Pages()[other].segments) {
                    const qvjb2::Segment& s = index.Segments()[si];
                    if (s.type != qvjb2::kImmediateGenericRegion)
                        continue;
                    for (auto [offset, size] : mem.reads) {
                        EXPECT_FALSE(offset == s.dataOffset && size == s.dataLength)
                            << "page " << other << " data read";
                    }
                }
            }
        }
    }
}

// A sequential file of three pages with segments put in after page 1's end
// of page, each of association 0: decoders read in file order, so these
// reach the pages after them only, and a page information segment of
// association 0 is a page of its own once an end of page or the file ends
// it (another page's information first leaves it unshown). Every page
// jbig2dec shows from the whole file decodes alone to the same pixels.
TEST(Jb2Index, GlobalSegmentsAfterAPageReachOnlyThePagesAfterIt) {
    struct Seg {
        uint8_t type;
        uint8_t page;
        Bytes data;
    };
    std::vector<TestPage> sources;
    std::vector<qvjb2::EncodedPage> pages;
    for (uint32_t i = 0; i < 3; ++i) {
        sources.push_back(qvjb2::MakeTextPage(200 + 10 * i, 100 + 5 * i, 7 + i));
        pages.push_back(Encode(sources.back()));
    }
    // Our writer's headers: number (4), flags (1), no referred-to
    // segments (1), a one-byte page (1), data length (4).
    const Bytes plain = qvjb2::WriteFile(pages);
    std::vector<Seg> segs;
    for (size_t at = 13; at + 11 <= plain.size();) {
        const size_t length = size_t(plain[at + 7]) << 24 | size_t(plain[at + 8]) << 16 |
                              size_t(plain[at + 9]) << 8 | plain[at + 10];
        segs.push_back({uint8_t(plain[at + 4] & 0x3F), plain[at + 6],
                        Bytes(plain.begin() + long(at + 11), plain.begin() + long(at + 11 + length))});
        at += 11 + length;
    }
    ASSERT_EQ(segs.size(), 10u);  // three of information, region, end of page; end of file
    auto join = [](const std::vector<Seg>& all) {
        Bytes out(std::begin(qvjb2::kFileId), std::end(qvjb2::kFileId));
        out.insert(out.end(), {0x01, 0, 0, 0, uint8_t(all.size())});
        for (size_t n = 0; n < all.size(); ++n) {
            const Seg& s = all[n];
            const uint32_t length = uint32_t(s.data.size());
            out.insert(out.end(), {0, 0, 0, uint8_t(n), s.type, 0, s.page, uint8_t(length >> 24),
                                   uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
        return out;
    };
    auto afterPage1 = [&](std::vector<Seg> added) {
        std::vector<Seg> all = segs;
        all.insert(all.begin() + 3, added.begin(), added.end());
        return join(all);
    };
    // A code table: one line [0, 2), prefix and range sizes of 1 bit.
    const Seg table{53, 0, {0x00, 0, 0, 0, 0, 0, 0, 0, 2, 0xC0}};
    // Arithmetic symbol dictionaries with no new symbols, the first
    // claiming 21,000 to export: more than page 1's 20,000 pixels.
    const Seg claiming{0, 0,
                       {0, 0, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE, 0, 0, 0x52, 0x08, 0, 0, 0, 0, 0xFF, 0xAC}};
    Seg empty = claiming;
    empty.data[12] = empty.data[13] = 0;
    Seg info0 = segs[3];  // page 2's information, as a page of association 0
    info0.page = 0;
    Seg region0 = segs[4];  // page 2's region, drawn on a page of association 0
    region0.page = 0;
    std::vector<Seg> page2As0 = segs;
    for (size_t i = 3; i < 6; ++i)
        page2As0[i].page = 0;
    // Page 3 as a last page of association 0, ended by the file alone.
    std::vector<Seg> lastAs0(segs.begin(), segs.begin() + 8);
    lastAs0[6].page = lastAs0[7].page = 0;
    struct Case {
        const char* what;
        Bytes file;
        std::vector<const TestPage*> expected;  // nullptr: a page of no ink
    };
    const TestPage blank = [&] {
        TestPage p = sources[1];
        std::fill(p.bits.begin(), p.bits.end(), 0);
        return p;
    }();
    const Case cases[] = {
        {"a code table", afterPage1({table}), {&sources[0], &sources[1], &sources[2]}},
        {"a symbol dictionary", afterPage1({empty}), {&sources[0], &sources[1], &sources[2]}},
        {"a symbol dictionary too large for page 1", afterPage1({claiming}), {&sources[0], &sources[1], &sources[2]}},
        {"an empty page of association 0", afterPage1({info0, Seg{49, 0, {}}}),
         {&sources[0], &blank, &sources[1], &sources[2]}},
        {"page 2 all of association 0", join(page2As0), {&sources[0], &sources[1], &sources[2]}},
        // Unfinished when page 2's information comes: no page at all.
        {"an unfinished page of association 0", afterPage1({info0}), {&sources[0], &sources[1], &sources[2]}},
        {"a region on an unfinished page of association 0", afterPage1({info0, region0}),
         {&sources[0], &sources[1], &sources[2]}},
        {"a last page of association 0 without an end of page", join(lastAs0),
         {&sources[0], &sources[1], &sources[2]}},
    };
    const bool haveTool = qvtest::ToolOrSkip("jbig2dec");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestPage> whole;
        if (haveTool) {
            whole = DecodeWithTool(c.file);
            ASSERT_EQ(whole.size(), c.expected.size());
        }
        for (int32_t k = int32_t(c.expected.size()) - 1; k >= 0; --k) {
            SCOPED_TRACE(k);
            MemoryFile mem{c.file, {}};
            const Decoded d = DecodeWithKit(mem, k);
            ASSERT_EQ(d.error, JB2_OK);
            EXPECT_EQ(d.pages, int32_t(c.expected.size()));
            EXPECT_TRUE(SamePixels(d.page, *c.expected[size_t(k)]));
            if (haveTool) {
                EXPECT_TRUE(SamePixels(d.page, whole[size_t(k)]));
            }
        }
    }
}

// The example stream printed in T.88 (three pages of symbol dictionaries,
// text, generic, refinement and halftone regions, segments referring to
// global and earlier segments): each page decoded alone, last first, is the
// page jbig2dec decodes from the whole file.
TEST(Jb2Index, TheStandardsExampleDecodesPageByPage) {
    MemoryFile file;
    if (FILE* f = std::fopen("data/annex_h.jb2", "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF)
            file.bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    ASSERT_EQ(file.bytes.size(), 860u);
    if (!qvtest::ToolOrSkip("jbig2dec"))
        return;
    const std::vector<TestPage> whole = DecodeWithTool(file.bytes);
    ASSERT_EQ(whole.size(), 3u);
    const std::pair<uint32_t, uint32_t> sizes[] = {{64, 56}, {64, 56}, {37, 8}};
    for (int32_t k = 2; k >= 0; --k) {
        SCOPED_TRACE(k);
        const Decoded d = DecodeWithKit(file, k);
        ASSERT_EQ(d.error, JB2_OK);
        EXPECT_EQ(d.pages, 3);
        EXPECT_EQ(d.page.width, sizes[k].first);
        EXPECT_EQ(d.page.height, sizes[k].second);
        EXPECT_TRUE(SamePixels(d.page, whole[size_t(k)]));
        bool ink = false;
        for (uint8_t b : d.page.bits)
            ink = ink || b;
        EXPECT_TRUE(ink);
    }
}

TEST(Jb2Index, PropertiesComeFromThePageInformation) {
    TestPage p = qvjb2::MakeTextPage(123, 45, 3);
    auto page = Encode(p);
    page.xResolution = 7874;  // 200 dpi
    page.yResolution = 3937;
    MemoryFile mem{qvjb2::WriteFile({page, page}), {}};
    JB2_Handle_Document doc = nullptr;
    ASSERT_EQ(JB2_Document_Start(&doc, nullptr, nullptr, nullptr, nullptr, MemoryFile::Read, &mem, nullptr, nullptr), JB2_OK);
    int32_t v = 0;
    EXPECT_EQ(JB2_Document_Get_Property(doc, JB2_Property_Number_Of_Pages, &v), JB2_OK);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(JB2_Document_Set_Page(doc, 1), JB2_OK);
    const std::pair<int32_t, int32_t> expected[] = {{JB2_Property_Page_Width, 123}, {JB2_Property_Page_Height, 45},
                                                    {JB2_Property_Page_X_Resolution, 7874},
                                                    {JB2_Property_Page_Y_Resolution, 3937}};
    for (auto [property, value] : expected) {
        EXPECT_EQ(JB2_Document_Get_Property(doc, property, &v), JB2_OK);
        EXPECT_EQ(v, value) << property;
    }
    EXPECT_EQ(JB2_Document_Set_Page(doc, 2), JB2_Error_Invalid_Page);
    EXPECT_EQ(JB2_Document_Set_Page(doc, -1), JB2_Error_Invalid_Page);
    EXPECT_EQ(JB2_Document_Get_Property(doc, 99, &v), JB2_Error_Invalid_Property);
    JB2_Document_End(&doc);
}

TEST(Jb2Index, DamagedFilesDoNotStart) {
    const Bytes good = qvjb2::WriteFile({Encode(qvjb2::MakeTextPage(64, 64, 9))});
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // header (9) + page count (4) = 13; first segment header at 13:
    // number 13..16, flags 17, referred 18, page 19, length 20..23.
    struct Case {
        const char* what;
        Bytes bytes;
        JB2_Error expected;
    };
    const Case cases[] = {
        {"empty", {}, JB2_Error_Not_JBIG2},
        {"id only", Bytes(good.begin(), good.begin() + 8), JB2_Error_Damaged_File},
        {"id byte changed", with([](Bytes& b) { b[3] ^= 1; }), JB2_Error_Not_JBIG2},
        {"cut inside the region data", Bytes(good.begin(), good.begin() + long(good.size() / 2)), JB2_Error_Damaged_File},
        {"referred-to count 5", with([](Bytes& b) { b[18] = 5 << 5; }), JB2_Error_Damaged_File},
        {"long referred-to count past the end", with([](Bytes& b) { b[18] = 0xE0; }), JB2_Error_Damaged_File},
        {"page information too short", with([](Bytes& b) { b[23] = 3; }), JB2_Error_Damaged_File},
        {"unknown length on page information", with([](Bytes& b) { std::memset(&b[20], 0xFF, 4); }), JB2_Error_Damaged_File},
        {"data length past the end", with([](Bytes& b) { b[20] = 0x7F; }), JB2_Error_Damaged_File},
        {"random access without end of file", with([](Bytes& b) { b[8] = 0; b.resize(b.size() - 11); }), JB2_Error_Damaged_File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile mem{c.bytes, {}};
        JB2_Handle_Document doc = nullptr;
        EXPECT_EQ(JB2_Document_Start(&doc, nullptr, nullptr, nullptr, nullptr, MemoryFile::Read, &mem, nullptr, nullptr),
                  c.expected);
        EXPECT_EQ(doc, nullptr);
    }
}

TEST(Jb2Kit, DecodingBeyondTheMemoryCapFailsCleanly) {
    const TestPage p = qvjb2::MakeTextPage(2000, 2000, 4);
    MemoryFile mem{qvjb2::WriteFile({Encode(p)}), {}};
    std::vector<std::string> messages;
    const size_t previous = JB2_Set_Memory_Limit(100 * 1000);  // below the page's 500,000 bytes
    JB2_Handle_Document doc = nullptr;
    ASSERT_EQ(JB2_Document_Start(&doc, nullptr, nullptr, nullptr, nullptr, MemoryFile::Read, &mem,
                                 [](const char* text, int kind, void* user) {
                                     static_cast<std::vector<std::string>*>(user)->push_back(
                                         std::to_string(kind) + " " + text);
                                 },
                                 &messages),
              JB2_OK);
    TestPage out = p;
    EXPECT_EQ(JB2_Document_Decompress_Page(doc, 1, 1, 0, 0, 0, 0, CollectRow, &out), JB2_Error_Memory_Limit);
    EXPECT_FALSE(messages.empty());
    JB2_Set_Memory_Limit(previous);
    EXPECT_EQ(JB2_Document_Decompress_Page(doc, 1, 1, 0, 0, 0, 0, CollectRow, &out), JB2_OK);
    JB2_Document_End(&doc);
}

TEST(Jb2Kit, CompressionMakesADocumentThatExportsWhole) {
    const TestPage p = qvjb2::MakeTextPage(333, 77, 5);
    JB2_Handle_Compress c = nullptr;
    ASSERT_EQ(JB2_Compress_Start(&c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), JB2_OK);
    EXPECT_EQ(JB2_Compress_Line(c, p.bits.data()), JB2_Error_Invalid_Argument);  // no size yet
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Page_Width, 333), JB2_OK);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Page_Height, 77), JB2_OK);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Page_X_Resolution, 11811), JB2_OK);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Generic_Coder, JB2_Generic_Coder_MMR), JB2_Error_Invalid_Property);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Generic_Coder, JB2_Generic_Coder_Arithmetic), JB2_OK);
    for (uint32_t y = 0; y < p.height; ++y)
        ASSERT_EQ(JB2_Compress_Line(c, p.bits.data() + y * p.stride), JB2_OK);
    EXPECT_EQ(JB2_Compress_Line(c, p.bits.data()), JB2_Error_Invalid_Argument);  // one too many
    JB2_Handle_Document doc = nullptr;
    ASSERT_EQ(JB2_Compress_End(&c, &doc), JB2_OK);
    EXPECT_EQ(c, nullptr);
    Bytes written;
    ASSERT_EQ(JB2_Document_Export_Document(
                  doc,
                  [](const unsigned char* b, size_t offset, size_t size, void* user) {
                      auto* out = static_cast<Bytes*>(user);
                      if (offset != out->size())
                          return size_t(0);
                      out->insert(out->end(), b, b + size);
                      return size;
                  },
                  &written, JB2_Export_Standalone_File),
              JB2_OK);
    JB2_Document_End(&doc);
    MemoryFile mem{written, {}};
    const Decoded d = DecodeWithKit(mem, 0);
    ASSERT_EQ(d.error, JB2_OK);
    EXPECT_TRUE(SamePixels(d.page, p));

    // An unfinished compression ends without a document.
    ASSERT_EQ(JB2_Compress_Start(&c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), JB2_OK);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Page_Width, 10), JB2_OK);
    EXPECT_EQ(JB2_Compress_Set_Property(c, JB2_Property_Page_Height, 10), JB2_OK);
    EXPECT_EQ(JB2_Compress_Line(c, p.bits.data()), JB2_OK);
    EXPECT_EQ(JB2_Compress_End(&c, &doc), JB2_Error_Invalid_Argument);
    EXPECT_EQ(doc, nullptr);
}

}  // namespace

namespace {

struct Timed {
    JB2_Error error = JB2_OK;
    double seconds = 0;  // of this thread's processor time, what the budget counts
    std::vector<std::string> messages;
};

double ThreadSeconds() {
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Page k of the file through the kit, timed, with the kit's messages.
Timed DecodeTimed(const Bytes& bytes, int32_t k) {
    Timed t;
    MemoryFile mem{bytes, {}};
    JB2_Handle_Document doc = nullptr;
    const double start = ThreadSeconds();
    t.error = JB2_Document_Start(&doc, nullptr, nullptr, nullptr, nullptr, MemoryFile::Read, &mem,
                                 [](const char* text, int kind, void* user) {
                                     if (kind == JB2_Message_Error)
                                         static_cast<std::vector<std::string>*>(user)->push_back(text);
                                 },
                                 &t.messages);
    int32_t w = 0, h = 0;
    if (!t.error && !(t.error = JB2_Document_Set_Page(doc, k)) &&
        !(t.error = JB2_Document_Get_Property(doc, JB2_Property_Page_Width, &w)) &&
        !(t.error = JB2_Document_Get_Property(doc, JB2_Property_Page_Height, &h))) {
        TestPage page;
        page.width = uint32_t(w);
        page.height = uint32_t(h);
        page.stride = (page.width + 7) / 8;
        page.bits.assign(size_t(page.stride) * page.height, 0);
        t.error = JB2_Document_Decompress_Page(doc, 1, 1, 0, 0, 0, 0, CollectRow, &page);
    }
    t.seconds = ThreadSeconds() - start;
    JB2_Document_End(&doc);
    return t;
}

bool Mentions(const std::vector<std::string>& messages, const char* what) {
    for (const std::string& m : messages)
        if (m.find(what) != std::string::npos)
            return true;
    return false;
}

Bytes ReadExample() {
    Bytes bytes;
    if (FILE* f = std::fopen("data/annex_h.jb2", "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

// Symbol dictionaries and text regions that promise more symbols or symbol
// instances than their page has pixels are refused before jbig2dec spends
// seconds on them; the example's own counts (a 64 x 56 page) decode.
TEST(Jb2Kit, PromisesBeyondThePageAreRefusedAtOnce) {
    const Bytes example = ReadExample();
    ASSERT_EQ(example.size(), 860u);
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = example;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
        return b;
    };
    // Page 1's Huffman text region: its instance count after the region
    // information (17 bytes), the flags (2) and the Huffman table flags (2).
    constexpr size_t kInstances = 130 + 17 + 2 + 2;
    // The global symbol dictionary (Huffman coded): flags, then the
    // exported and the new symbol counts.
    constexpr size_t kExported = 24 + 2, kNew = 24 + 6;
    struct Case {
        const char* what;
        Bytes bytes;
        JB2_Error expected;
    };
    const Case cases[] = {
        {"as printed", example, JB2_OK},
        {"instances one past the page's pixels", with(kInstances, 64 * 56 + 1), JB2_Error_Damaged_File},
        {"four billion instances", with(kInstances, 0xffffffff), JB2_Error_Damaged_File},
        {"a billion exported symbols", with(kExported, 1u << 30), JB2_Error_Damaged_File},
        {"a billion new symbols", with(kNew, 1u << 30), JB2_Error_Damaged_File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Timed t = DecodeTimed(c.bytes, 0);
        EXPECT_EQ(t.error, c.expected);
        EXPECT_LT(t.seconds, 1.0);
        if (c.expected != JB2_OK) {
            EXPECT_TRUE(Mentions(t.messages, "on a page of 64 x 56 pixels"));
        }
    }
}

// A page whose decoding outruns its processor-time budget fails with a
// message, gives back every block jbig2dec held (the sanitizer build checks
// for leaks) and leaves the kit able to decode it once the budget allows.
TEST(Jb2Kit, APageBeyondItsTimeBudgetFailsAndTheNextDecodes) {
    const Bytes file = qvjb2::WriteFile({Encode(qvjb2::MakeNoisePage(2000, 2000, 12), false)});
    JB2_Set_Time_Budget(1000, 0, 0);
    const Timed cut = DecodeTimed(file, 0);
    EXPECT_EQ(cut.error, JB2_Error_Time_Limit);
    EXPECT_TRUE(Mentions(cut.messages, "ms of processor time"));
    EXPECT_EQ(DecodeTimed(file, 0).error, JB2_Error_Time_Limit);  // the cut left nothing behind
    JB2_Set_Time_Budget(JB2_Default_Time_Budget_Base, JB2_Default_Time_Budget_Per_Megapixel,
                        JB2_Default_Time_Budget_Per_Kilobyte);
    EXPECT_EQ(DecodeTimed(file, 0).error, JB2_OK);
}

// Four kilobytes of noise coded as a generic region of a 121-megapixel page
// make jbig2dec decode every pixel; the budget a file of that size gets
// ends it well within a second.
TEST(Jb2Kit, NoSmallFileTakesASecond) {
    qvjb2::EncodedPage page;
    page.width = page.height = 11000;
    page.typicalPrediction = false;
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i)
        page.coded.push_back(uint8_t(rng() % 0xFF));
    page.coded.insert(page.coded.end(), {0xFF, 0xAC});
    const Bytes file = qvjb2::WriteFile({page});
    ASSERT_LT(file.size(), 4200u);
    const Timed t = DecodeTimed(file, 0);
    EXPECT_EQ(t.error, JB2_Error_Time_Limit);
    EXPECT_LT(t.seconds, 1.0);
}
