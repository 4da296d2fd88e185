/*
 * Tests a reader and writer for a flat little-endian stream of untagged fields, where texts carry
 * a 16-bit length and blobs a 32-bit one. The reader takes fields in order from a window of a
 * memory source, and the first failed read makes later calls fail too. The last test writes fields
 * to a file, loads its bytes into memory and reads them back in the same order.
 */
#include "transcript/stream/auxstream.h"

#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(AuxReader, ReadsLittleEndianFieldsAndCutsLongTexts)
{
    // u16 7, u32 0x11223344, text "abcdef" (6), text "xy", blob of 3
    const uint8_t data[] = {7, 0, 0x44, 0x33, 0x22, 0x11, 6, 0, 'a', 'b', 'c', 'd', 'e', 'f',
                            2, 0, 'x', 'y', 3, 0, 0, 0, 1, 2, 3};
    CTXMemorySource src(data, sizeof data);
    CTXAuxReader r(src, 0, sizeof data);
    uint16_t a = 0;
    uint32_t b = 0;
    char cut[4];
    std::string xy;
    std::vector<uint8_t> blob;
    ASSERT_TRUE(r.ReadU16(a));
    ASSERT_TRUE(r.ReadU32(b));
    ASSERT_TRUE(r.ReadText(cut, sizeof cut));
    ASSERT_TRUE(r.ReadText(xy));
    ASSERT_TRUE(r.ReadBlob(blob));
    EXPECT_EQ(7, a);
    EXPECT_EQ(0x11223344u, b);
    EXPECT_STREQ("abc", cut);  // cut to the room, the next field read from the right place
    EXPECT_EQ("xy", xy);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), blob);
    EXPECT_EQ(0u, r.Remaining());
    EXPECT_FALSE(r.Failed());
}

TEST(AuxReader, LengthsPastTheEndFailAndTheFailureSticks)
{
    const uint8_t text[] = {9, 0, 'a', 'b'};
    // The length prefix decodes to 0x7FFFFFFF with a single byte behind it, so the read must fail
    // and leave the vector empty.
    const uint8_t blob[] = {0xFF, 0xFF, 0xFF, 0x7F, 1};
    {
        CTXMemorySource src(text, sizeof text);
        CTXAuxReader r(src, 0, sizeof text);
        r.SetField("szTitle");
        std::string t;
        EXPECT_FALSE(r.ReadText(t));
        EXPECT_NE(std::string::npos, r.Error().find("szTitle"));
        uint8_t byte;
        EXPECT_FALSE(r.ReadU8(byte));
    }
    {
        CTXMemorySource src(blob, sizeof blob);
        CTXAuxReader r(src, 0, sizeof blob);
        std::vector<uint8_t> data;
        EXPECT_FALSE(r.ReadBlob(data));
        EXPECT_TRUE(data.empty());
        EXPECT_FALSE(r.CheckCount(1, 1));
    }
    {
        // The reader stays inside its window even when the source has more.
        CTXMemorySource src(blob, sizeof blob);
        // The window covers offsets 1 to 3. Four bytes follow offset 1 in the source, so a 32-bit
        // read would fit there but not in the window.
        CTXAuxReader r(src, 1, 3);
        uint32_t v;
        EXPECT_FALSE(r.ReadU32(v));
        EXPECT_FALSE(r.CheckCount(0, 1));
    }
}

TEST(AuxWriter, RoundTripsThroughAFileAndReportsAFailedWrite)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/aux.bin";
    {
        XFile f;
        ASSERT_TRUE(f.Open(path, kXFileModeWrite));
        CTXAuxWriter w(f);
        EXPECT_TRUE(w.WriteI16(-2));
        EXPECT_TRUE(w.WriteText(std::string(70000, 'q')));
        EXPECT_TRUE(w.WriteDouble(2.5));
        EXPECT_TRUE(w.WriteBlob("\1\2", 2));
        // 2 for the integer, 2 + 65535 for the text, 8 for the double and 4 + 2 for the blob. The
        // 70000 characters are cut to the largest length 16 bits can hold, and WriteText still
        // returns true.
        EXPECT_EQ(2u + 2 + 65535 + 8 + 6, w.Written());
        ASSERT_TRUE(f.Close());
    }
    XFile f;
    ASSERT_TRUE(f.Open(path, kXFileModeRead));
    std::vector<uint8_t> bytes(static_cast<size_t>(f.GetLength()));
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), f.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    CTXMemorySource src(bytes.data(), bytes.size());
    CTXAuxReader r(src, 0, bytes.size());
    int16_t i = 0;
    std::string t;
    double d = 0;
    std::vector<uint8_t> b;
    ASSERT_TRUE(r.ReadI16(i) && r.ReadText(t) && r.ReadDouble(d) && r.ReadBlob(b));
    EXPECT_EQ(-2, i);
    EXPECT_EQ(65535u, t.size());
    EXPECT_EQ(2.5, d);
    EXPECT_EQ(2u, b.size());

    // Never opened, so the first write fails and the writer stays failed.
    XFile closed;
    CTXAuxWriter w(closed);
    EXPECT_FALSE(w.WriteU32(1));
    EXPECT_FALSE(w.WriteU8(1));
    EXPECT_FALSE(w.Ok());
}

}  // namespace
