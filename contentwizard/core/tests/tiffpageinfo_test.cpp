// The TIFF page reader on files built byte by byte (byte orders, units,
// missing tags, broken and looping chains) and on files libtiff's tools
// wrote and changed, read as tiffinfo and tiffdump report them; and the
// character cache's name splitting.
#include "contentwizard/core/charactercache.h"
#include "contentwizard/core/tiffpageinfo.h"

#include "testsupport/loadfiles.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using qvtest::BilevelPage;
using qvtest::TiffEntry;
using qvtest::TiffLayout;

// The result holds only values taken during Read, so it stays usable after the temporary file
// object goes at the end of this function. A failed write is recorded by EXPECT_TRUE but does not
// stop the read.
CTiffPageInfo ReadBytes(const std::vector<uint8_t>& bytes, bool firstOnly = false)
{
    qvtest::TempFile file("tiff-");
    EXPECT_TRUE(file.Write(bytes));
    CTiffPageInfo info;
    info.Read(file.Path().c_str(), firstOnly);
    return info;
}

TEST(TiffPageInfo, PagesAndFlags)
{
    // The same three pages are built in both byte orders, and every expectation must hold for
    // each, so a value read with the wrong order shows up in one of the two passes.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TiffLayout layout;
        layout.bigEndian = big;
        layout.pages = {BilevelPage(200, 100, 2), BilevelPage(300, 300, 2, 1, 4), BilevelPage(200, 200, 3)};
        // A grey page: 8 bits.
        layout.pages[1][2].values = {8};
        const CTiffPageInfo info = ReadBytes(qvtest::BuildTiff(layout));
        EXPECT_FALSE(info.m_notTiff);
        ASSERT_EQ(info.m_pageCount, 3);
        ASSERT_EQ(info.m_resolutions.size(), 3u);
        EXPECT_EQ(info.m_resolutions[0], std::make_pair(200.0f, 100.0f));
        EXPECT_EQ(info.m_resolutions[1], std::make_pair(300.0f, 300.0f));
        // Unit 3 makes the reader multiply both values by 2.54: 200 * 2.54 = 508. The float
        // comparison allows for rounding in that product.
        EXPECT_FLOAT_EQ(info.m_resolutions[2].first, 508.0f);  // 200 per centimetre
        EXPECT_FLOAT_EQ(info.m_resolutions[2].second, 508.0f);
        // The middle page fails both flags through its 8 bits. The third is true again because its
        // own bits-per-sample tag replaces the 8 that would otherwise carry over from the page
        // before.
        EXPECT_EQ(info.m_oneBit, (std::vector<bool>{true, false, true}));
        EXPECT_EQ(info.m_packBitsWhiteIsZero, (std::vector<bool>{true, false, true}));
        // The compression field describes the last page read, here the third, and not the file as
        // a whole.
        EXPECT_EQ(info.m_compression, 32773);

        // With firstOnly the reader stops after one directory and sets m_morePages from that
        // directory's next offset. The layout cut down to one page below has a next offset of 0,
        // so the flag stays false.
        const CTiffPageInfo first = ReadBytes(qvtest::BuildTiff(layout), true);
        EXPECT_EQ(first.m_pageCount, 1);
        EXPECT_TRUE(first.m_morePages);
        layout.pages.resize(1);
        const CTiffPageInfo single = ReadBytes(qvtest::BuildTiff(layout), true);
        EXPECT_EQ(single.m_pageCount, 1);
        EXPECT_FALSE(single.m_morePages);
    }
}

TEST(TiffPageInfo, ResolutionRules)
{
    // Each entry lists tag, field type, count and values. Type 5 is a RATIONAL, given as numerator
    // and denominator; type 3 is a SHORT. The x and y are the dots per inch the reader must
    // report.
    struct Row {
        const char* name;
        std::vector<TiffEntry> page;
        float x, y;
    } rows[] = {
        {"no unit: inches", {{282, 5, 1, {150, 1}}, {283, 5, 1, {75, 1}}}, 150, 75},
        {"no absolute unit", {{282, 5, 1, {150, 1}}, {283, 5, 1, {75, 1}}, {296, 3, 1, {1}}}, 96, 75},
        {"zero", {{282, 5, 1, {0, 1}}, {296, 3, 1, {2}}}, 96, 0},
        {"zero denominator", {{282, 5, 1, {300, 0}}}, 96, 0},
        {"one dot", {{282, 5, 1, {1, 1}}}, 96, 0},
        {"no resolution", {{258, 3, 1, {1}}}, 96, 0},
        {"fraction", {{282, 5, 1, {601, 2}}, {283, 5, 1, {3, 4}}}, 300.5f, 0.75f},
        // A count from the file does not size the read: only the first value.
        {"huge count", {{282, 5, 0x40000000u, {240, 1}}}, 240, 0},
    };
    // The fallback to 96 applies to x alone: it is used for unit 1 and for any x of 1 or less,
    // while y passes through as read. So 1/1 gives 96 but 3/4 as y stays 0.75. A zero denominator
    // reads as 0 and then falls back like a missing tag. The huge count would mean 8 GiB of
    // rationals, yet the row must still give 240.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiffLayout layout;
        layout.pages = {row.page};
        const CTiffPageInfo info = ReadBytes(qvtest::BuildTiff(layout));
        ASSERT_EQ(info.m_pageCount, 1);
        EXPECT_FLOAT_EQ(info.m_resolutions[0].first, row.x);
        EXPECT_FLOAT_EQ(info.m_resolutions[0].second, row.y);
    }
}

TEST(TiffPageInfo, BrokenChains)
{
    // A next offset beyond the end: one more page with the values before.
    TiffLayout layout;
    layout.pages = {BilevelPage(200, 200, 2)};
    // This replaces the 0 that ends a chain. The reader follows any offset that is not zero and
    // not yet seen, so it tries this one too.
    layout.lastNextOffset = 0x7fffff00;
    CTiffPageInfo info = ReadBytes(qvtest::BuildTiff(layout));
    // The page is counted even though its directory cannot be read: ReadDirectory returns 0 and
    // Read still adds an entry. Resolution starts afresh for each page, which gives 96 and 0,
    // while bits, compression and photometric carry over from the first page and keep both flags
    // true.
    ASSERT_EQ(info.m_pageCount, 2);
    EXPECT_EQ(info.m_resolutions[1], std::make_pair(96.0f, 0.0f));
    EXPECT_EQ(info.m_oneBit[1], true);
    EXPECT_EQ(info.m_packBitsWhiteIsZero[1], true);

    // Loops back to itself, or to the first page from the third: the chain
    // ends at the offset seen again.
    for (int loop : {0, 2}) {
        SCOPED_TRACE(loop);
        TiffLayout looping;
        looping.pages = {BilevelPage(200, 200, 2), BilevelPage(200, 200, 2), BilevelPage(200, 200, 2)};
        // For loop 0 the single page points at itself and counts once. For loop 2 the three pages
        // are all read before the third one's next offset turns up the first page again.
        if (loop == 0)
            looping.pages.resize(1);
        looping.loopToPage = 0;
        EXPECT_EQ(ReadBytes(qvtest::BuildTiff(looping)).m_pageCount, loop == 0 ? 1 : 3);
    }

    // A directory cut short: its whole entries count, no next directory.
    std::vector<uint8_t> bytes = qvtest::BuildTiff(layout);
    // The sum is 8 header bytes, 2 for the entry count, three entries of 12 and 5 bytes of what
    // follows: 51 in all. The layout still has the bad next offset, which gave two pages above;
    // here the cut removes that offset, so the count is 1.
    bytes.resize(8 + 2 + 12 * 3 + 5);
    info = ReadBytes(bytes);
    EXPECT_EQ(info.m_pageCount, 1);

    // The object read again: the next file's pages take nothing of the
    // last one's (a bilevel PackBits page, then pages without the tags).
    {
        qvtest::TempFile a("tiff-"), b("tiff-");
        TiffLayout packBits;
        packBits.pages = {BilevelPage(200, 200, 2)};
        TiffLayout bare;
        bare.pages = {{{282, 5, 1, {300, 1}}}};
        ASSERT_TRUE(a.Write(qvtest::BuildTiff(packBits)));
        ASSERT_TRUE(b.Write(qvtest::BuildTiff(bare)));
        // Carrying values from page to page is right within one file only. Were they not reset by
        // Read, the bare page would inherit PackBits, photometric 0 and one bit from the first
        // file, and its flag would be true.
        CTiffPageInfo reused;
        reused.Read(a.Path().c_str(), false);
        EXPECT_EQ(reused.m_packBitsWhiteIsZero, std::vector<bool>{true});
        reused.Read(b.Path().c_str(), false);
        EXPECT_EQ(reused.m_pageCount, 1);
        EXPECT_EQ(reused.m_packBitsWhiteIsZero, std::vector<bool>{false});
        EXPECT_EQ(reused.m_compression, 1);
        EXPECT_EQ(reused.m_photometric, -1);
    }

    // Not a TIFF, too short, missing.
    info = ReadBytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
    EXPECT_TRUE(info.m_notTiff);
    EXPECT_EQ(info.m_pageCount, 0);
    // Four bytes cannot fill the header. Read gives up before it looks at the byte order, so
    // m_notTiff stays false although there are no pages; callers need the page count to spot such
    // a file.
    info = ReadBytes({'I', 'I', 42, 0});
    EXPECT_FALSE(info.m_notTiff);
    EXPECT_EQ(info.m_pageCount, 0);
    info.Read("/nonexistent/x.tif", false);
    EXPECT_EQ(info.m_pageCount, 0);
    EXPECT_TRUE(info.m_resolutions.empty());
}

// Per directory, what tiffinfo prints: resolution and unit, bits per
// sample, compression and photometric interpretation.
struct ToolPage {
    // A field keeps its default when tiffinfo prints no line for it. One bit per sample is also
    // what the reader assumes when the tag is missing.
    float x = 0, y = 0;
    std::string unit;
    int bits = 1;
    std::string compression, photometric;
};

// An empty list means the tool failed or printed no directory; the caller's check on the number of
// pages then fails.
std::vector<ToolPage> TiffInfoPages(const std::string& path)
{
    std::vector<ToolPage> pages;
    const auto out = qvtest::RunToolText({"tiffinfo", path});
    if (!out)
        return pages;
    std::istringstream lines(*out);
    // The line must match as a whole. "  Resolution: 200, 100 pixels/inch" gives 200, 100 and
    // "pixels/inch"; the last group may be empty when no unit is printed.
    const std::regex resolution(R"(\s*Resolution: ([0-9.]+), ([0-9.]+) ?(.*))");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests only the start of the line. Each such line opens a new page,
        // and lines before the first one are skipped, so back() is never called on an empty list.
        if (line.rfind("TIFF Directory at offset", 0) == 0)
            pages.emplace_back();
        else if (pages.empty())
            continue;
        else if (std::regex_match(line, m, resolution)) {
            pages.back().x = std::stof(m[1]);
            pages.back().y = std::stof(m[2]);
            pages.back().unit = m[3];
        } else if (line.find("Bits/Sample: ") != std::string::npos)
            pages.back().bits = std::stoi(line.substr(line.find(':') + 2));
        else if (line.find("Compression Scheme: ") != std::string::npos)
            pages.back().compression = line.substr(line.find(':') + 2);
        else if (line.find("Photometric Interpretation: ") != std::string::npos)
            pages.back().photometric = line.substr(line.find(':') + 2);
    }
    return pages;
}

TEST(TiffPageInfo, AgreesWithLibtiffTools)
{
    // The test is skipped, not failed, on a machine that lacks one of the tools.
    for (const char* tool : {"tiffcp", "tiffset", "tiffinfo", "tiffdump"})
        if (!qvtest::ToolAvailable(tool))
            GTEST_SKIP() << tool << " missing";
    qvtest::TempDir dir;
    TiffLayout layout;
    layout.pages = {BilevelPage(200, 200, 2, 0, 1), BilevelPage(300, 150, 2, 1, 1), BilevelPage(100, 100, 3, 0, 1),
                    BilevelPage(204, 196, 2, 0, 1)};
    const std::string source = dir.Path() + "/source.tif";
    {
        // The copy gives the source a fixed name that the variants below can use in their
        // commands.
        qvtest::TempFile tmp("src-", dir.Path());
        ASSERT_TRUE(tmp.Write(qvtest::BuildTiff(layout)));
        ASSERT_TRUE(qvtest::RunTool({"cp", tmp.Path(), source}));
    }
    // Steps run in order on one output file: tiffcp writes it, then tiffset changes it in place.
    // "OUT" stands for that file's path. The number after -d picks the directory, counted from 0.
    struct Variant {
        const char* name;
        std::vector<std::vector<std::string>> steps;
    } variants[] = {
        {"little-endian packbits", {{"tiffcp", "-c", "packbits", source, "OUT"}}},
        {"big-endian packbits", {{"tiffcp", "-B", "-c", "packbits", source, "OUT"}}},
        {"big-endian g4", {{"tiffcp", "-B", "-c", "g4", source, "OUT"}}},
        {"tiffset resolutions",
         {{"tiffcp", "-B", "-c", "packbits", source, "OUT"},
          {"tiffset", "-d", "1", "-s", "282", "600", "OUT"},
          {"tiffset", "-d", "2", "-s", "296", "1", "OUT"},
          {"tiffset", "-d", "3", "-s", "283", "97.5", "OUT"}}},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        const std::string out = dir.Path() + "/out.tif";
        // The step is copied by value because its "OUT" arguments are overwritten with the real
        // path while the table stays constant.
        for (std::vector<std::string> step : variant.steps) {
            for (std::string& arg : step)
                if (arg == "OUT")
                    arg = out;
            ASSERT_TRUE(qvtest::RunTool(step)) << step[0];
        }
        const std::vector<ToolPage> expected = TiffInfoPages(out);
        ASSERT_EQ(expected.size(), 4u);
        // tiffdump lists one directory per page too.
        const auto dump = qvtest::RunToolText({"tiffdump", out});
        ASSERT_TRUE(dump);
        size_t directories = 0;
        // Moving on one character from each match keeps find from returning the same place again.
        for (size_t at = 0; (at = dump->find("Directory ", at)) != std::string::npos; ++at)
            ++directories;
        EXPECT_EQ(directories, 4u);
        // The first letter of the variant's name decides the expected byte order, 4949 for "II"
        // and 4d4d for "MM". A new row's name may start with 'l' only if its output is
        // little-endian.
        EXPECT_NE(dump->find(std::string("Magic: 0x") + (variant.name[0] == 'l' ? "4949" : "4d4d")), std::string::npos);

        CTiffPageInfo info;
        info.Read(out.c_str(), false);
        ASSERT_EQ(info.m_pageCount, 4);
        for (size_t p = 0; p < 4; ++p) {
            SCOPED_TRACE(p);
            const ToolPage& t = expected[p];
            // tiffinfo prints values in the file's own unit, so they are brought to the reader's
            // rules first: 100 per centimetre becomes 254. The variant that sets unit 1 on the
            // third page must give 96 by 100, with y neither scaled nor replaced.
            float x = t.x, y = t.y;
            if (t.unit == "pixels/cm") {
                x *= 2.54f;
                y *= 2.54f;
            }
            if (t.unit != "pixels/inch" && t.unit != "pixels/cm")
                x = 96;  // no absolute unit
            EXPECT_NEAR(info.m_resolutions[p].first, x, 0.01f);
            EXPECT_NEAR(info.m_resolutions[p].second, y, 0.01f);
            EXPECT_EQ(info.m_oneBit[p], t.bits == 1);
            EXPECT_EQ(info.m_packBitsWhiteIsZero[p],
                      t.bits == 1 && t.compression == "PackBits" && t.photometric == "min-is-white");
        }
        CTiffPageInfo first;
        first.Read(out.c_str(), true);
        EXPECT_EQ(first.m_pageCount, 1);
        EXPECT_TRUE(first.m_morePages);
    }
}

// A cache that keeps its log.
class LoggingCache : public ICharacterCache {
public:
    // Messages are kept in call order, so tests can check them by index.
    std::vector<std::string> lines;
    // All four getters return this one map, which stays empty, and FindCharacter finds nothing;
    // the results therefore come from the text of the name alone.
    NameMap names;
    void Log(const std::string& text) override { lines.push_back(text); }
    const NameMap& GetNameMap1() override { return names; }
    const NameMap& GetNameMap2() override { return names; }
    const NameMap& GetNameMap3() override { return names; }
    const NameMap& GetNameMap4() override { return names; }
    bool FindCharacter(std::string, std::string) override { return false; }
};

TEST(CharacterCache, ParseNameString)
{
    // A hex escape runs on through every hex digit after it. The escapes in the rows end where
    // they should because l, r and m are not hex digits; a letter from a to f there would need the
    // literal split.
    struct Row {
        const char* name;
        const char* first;
        const char* last;
    } rows[] = {
        {"Smith", "", "Smith"},
        {"John  Smith", "John", "Smith"},
        {"Smith,", "", "Smith"},
        {",John", "", "John"},
        {"John ", "", "John"},
        {"Smith, John, Jr.", "John, Jr.", "Smith"},  // rejoined with single commas
        {"John Q Smith", "John Q", "Smith"},
        {"M\xfcller, J\xe9r\xf4me", "J\xe9r\xf4me", "M\xfcller"},  // accented letters pass through
        {",,,", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoggingCache cache;
        // Both outputs start with text, so the rows that expect an empty string also show that the
        // call overwrites what was there.
        QVFC::LString first = "x", last = "y";
        cache.ParseNameString(row.name, first, last);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
        // The first and last messages are checked as separate lines, which needs at least two.
        ASSERT_GE(cache.lines.size(), 2u);
        EXPECT_EQ(cache.lines.front(), std::string("ParseNameString name:") + row.name);
        EXPECT_EQ(cache.lines.back(), std::string("ParseNameString first:") + row.first + " last:" + row.last);
    }
    // Each of these calls logs three lines: the name, the format found and the result. The second
    // call's format line is therefore at index 3 + 1 = 4.
    LoggingCache cache;
    QVFC::LString first, last;
    cache.ParseNameString("Smith, John", first, last);
    EXPECT_EQ(cache.lines[1], "ParseNameString found comma format");
    cache.ParseNameString("John Smith", first, last);
    EXPECT_EQ(cache.lines[4], "ParseNameString found space format");

    QVFC::LString text("a,,b,");
    // The old element must be gone afterwards, and the empty pieces between and after the commas
    // are dropped, so "a,,b," gives two pieces and not four.
    std::list<QVFC::LString> pieces{"old"};
    EXPECT_EQ(text.Split(",", pieces), 2);
    EXPECT_EQ(pieces, (std::list<QVFC::LString>{"a", "b"}));
}

}  // namespace
