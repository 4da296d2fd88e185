/*
 * Builds small video note files byte by byte and checks how pqvc::CVidFile reads, indexes and
 * refuses them. VidFile assembles the bytes through U32 and Field, a temporary file carries them
 * to disk, and Open reads them back by path. The builder fixes the layout the reader must accept,
 * so a format change has to be made in both, and the byte offsets patched in the refusal test
 * depend on it too.
 */
#include "transcript/videosync.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void U32(Bytes& b, uint32_t v)
{
    // Least significant byte first, whatever the host's own order: 0x01020304 is stored as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Field(Bytes& b, const std::string& text, size_t width)
{
    // Pads with zeros up to the width and cuts longer text there; text of exactly that width gets
    // no closing zero.
    for (size_t i = 0; i < width; ++i)
        b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

struct Rec {
    std::string label, source;
    uint32_t firstLine;
    std::vector<uint32_t> entries;
    uint32_t trailing;
};

Bytes VidFile(const Bytes& pages, const std::vector<Rec>& recs, uint32_t version = 1)
{
    Bytes b;
    Field(b, "VIDEONOTE1", 11);
    U32(b, version);
    U32(b, static_cast<uint32_t>(pages.size()));
    b.insert(b.end(), pages.begin(), pages.end());
    U32(b, static_cast<uint32_t>(recs.size()));
    for (const Rec& r : recs) {
        Field(b, r.label, 80);
        Field(b, r.source, 200);
        U32(b, r.firstLine);
        U32(b, static_cast<uint32_t>(r.entries.size()));
        for (uint32_t e : r.entries)
            U32(b, e);
        U32(b, r.trailing);
    }
    return b;
}

// Two sources: the entries of each come back in order, an empty record
// still reads its trailing value, and a full-width label keeps all 80 bytes.
TEST(VidFile, ReadsRecordsAndEntries)
{
    const std::string wide(80, 'L');
    qvtest::TempFile f("qvvid-");
    ASSERT_TRUE(f.Write(VidFile({25, 25, 10}, {{"Tape 1", "d1.mpg", 3, {100, 200, 300}, 7},
                                               {wide, "d2.mpg", 0, {}, 9},
                                               {"Tape 3", "d3.mpg", 5, {42}, 1}})));
    pqvc::CVidFile v;
    ASSERT_TRUE(v.Open(f.Path()));
    ASSERT_EQ(3u, v.GetRecordCount());
    EXPECT_EQ("Tape 1", v.GetLabel(0));
    EXPECT_EQ("d1.mpg", v.GetSource(0));
    EXPECT_EQ(3u, v.GetFirstLine(0));
    EXPECT_EQ(wide, v.GetLabel(1));
    EXPECT_EQ(9u, v.GetRecord(1).trailing);
    // The entries are visited in the order 1, 2, 0, so each seek must find its own record and not
    // carry on from the last read.
    EXPECT_EQ(0u, v.SeekEntries(1));
    ASSERT_EQ(1u, v.SeekEntries(2));
    EXPECT_EQ(42u, v.ReadValue());
    ASSERT_EQ(3u, v.SeekEntries(0));
    EXPECT_EQ(100u, v.ReadValue());
    EXPECT_EQ(200u, v.ReadValue());
    EXPECT_EQ(300u, v.ReadValue());
    EXPECT_THROW(v.GetLabel(3), std::invalid_argument);
    EXPECT_THROW(v.GetSource(-1), std::invalid_argument);
}

TEST(VidFile, LocatesLinesOnPages)
{
    qvtest::TempFile f("qvvid-");
    ASSERT_TRUE(f.Write(VidFile({25, 25, 10}, {})));
    pqvc::CVidFile v;
    ASSERT_TRUE(v.Open(f.Path()));
    const struct { uint32_t line, page, offset; } rows[] = {
        {0, 0, 0}, {24, 0, 24}, {25, 1, 0}, {59, 2, 9}, {70, 2, 20}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        uint32_t page = 99, offset = 99;
        ASSERT_TRUE(v.LocateLine(r.line, page, offset));
        EXPECT_EQ(r.page, page);
        EXPECT_EQ(r.offset, offset);
    }
    ASSERT_TRUE(f.Write(VidFile({}, {})));
    ASSERT_TRUE(v.Open(f.Path()));
    uint32_t page, offset;
    EXPECT_FALSE(v.LocateLine(0, page, offset));
}

// Refused: another version, a short header, a missing file and counts that
// run past the end of the file (also huge ones, which must not allocate).
TEST(VidFile, RefusesBadFiles)
{
    const Bytes good = VidFile({10}, {{"a", "b", 0, {1, 2}, 0}});
    Bytes hugeRecords = VidFile({10}, {});
    hugeRecords.resize(hugeRecords.size() - 4);
    U32(hugeRecords, 0xFFFFFFFFu);
    Bytes hugePages(good.begin(), good.begin() + 15);
    U32(hugePages, 0xFFFFFFF0u);
    Bytes hugeEntries = good;
    // The sum skips signature, version, page count, one page byte, record count, both names and
    // first line, which gives 308. With bytes 308 and 311 set, the count 2 becomes 0x7F0000FF.
    hugeEntries[11 + 4 + 4 + 1 + 4 + 280 + 4] = 0xFF;  // entry count low byte
    hugeEntries[11 + 4 + 4 + 1 + 4 + 280 + 7] = 0x7F;
    // The 10-byte cut ends inside the 11-byte signature, the 13-byte one halfway through the
    // version, and the record cut takes the last byte of the trailing value.
    const struct { const char* name; Bytes bytes; } rows[] = {
        {"version 2", VidFile({10}, {}, 2)},
        {"short header", Bytes(good.begin(), good.begin() + 10)},
        {"no version", Bytes(good.begin(), good.begin() + 13)},
        {"record cut", Bytes(good.begin(), good.end() - 1)},
        {"huge record count", hugeRecords},
        {"huge page count", hugePages},
        {"huge entry count", hugeEntries},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        qvtest::TempFile f("qvvid-");
        ASSERT_TRUE(f.Write(r.bytes));
        pqvc::CVidFile v;
        EXPECT_FALSE(v.Open(f.Path()));
    }
    pqvc::CVidFile v;
    EXPECT_FALSE(v.Open("/nonexistent-qv/transcript.vid"));
    EXPECT_EQ(0u, v.GetRecordCount());
}

}  // namespace
