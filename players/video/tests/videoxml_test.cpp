/*
 * Checks the transcript video XML reader and the cursor that follows playback through its offsets.
 * Place turns a page and line range into current, next and end nodes; Advance then moves them as
 * the media time grows, and Reposition, Rewind and NextSource jump. The expected IDs come from the
 * sample document that the fixture loads before each test, so changing that document's offsets or
 * times changes the results here.
 */
#include "players/video/videoxml.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

namespace {

using cinaro::COffsetCursor;
using cinaro::CTranscriptVideoXml;

class VideoXmlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_doc.Load("data/smith.xml")); }
    // A null node reads as "(none)", so a failed check shows a missing node instead of reading an
    // attribute from nothing.
    std::string Id(XMLNodePtr node) const { return node ? m_doc.GetAttributeValue(node, "ID") : "(none)"; }

    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CTranscriptVideoXml m_doc;
    COffsetCursor m_cursor;
};

TEST(VideoXmlText, OffsetIdsAndLines)
{
    EXPECT_EQ(cinaro::MakeOffsetID(12, 3), "Off-Line1203-0");
    EXPECT_EQ(cinaro::MakeOffsetID(0, 2), "Off-Line002-0");
    int32_t page = -1;
    int32_t line = -1;
    ASSERT_TRUE(cinaro::ParseOffsetLine("Off-Line1421-0", page, line));
    EXPECT_EQ(page, 14);
    EXPECT_EQ(line, 22);
    ASSERT_TRUE(cinaro::ParseOffsetLine("Off-Line1422-end", page, line));
    EXPECT_EQ(line, 23);
    EXPECT_FALSE(cinaro::ParseOffsetLine("vs000", page, line));
    EXPECT_EQ(cinaro::ReadNumber("12ab"), 12);
    EXPECT_EQ(cinaro::ReadNumber("x"), 0);
    // A number too large for 32 bits stops at the maximum and does not wrap.
    EXPECT_EQ(cinaro::ReadNumber("99999999999999"), INT32_MAX);
    EXPECT_EQ(cinaro::CleanMediaLabel("\r\n  Disc 1\r\n"), "Disc 1");
}

// Page 0 is numbered from 3: lines 5 to 9 are the offsets of indexes 2 to 6,
// and playing pauses when the offset after the last is reached.
TEST_F(VideoXmlTest, PageZeroNumberedFromThree)
{
    ASSERT_EQ(m_cursor.Place(m_doc, {0, 5, 0, 9}), COffsetCursor::PlaceResult::Placed);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line002-0");
    EXPECT_EQ(Id(m_cursor.end), "Off-Line007-0");
    EXPECT_EQ(Id(m_cursor.next), "Off-Line003-0");
    EXPECT_TRUE(m_cursor.stopAtEnd);

    EXPECT_EQ(m_cursor.Advance(m_doc, 2.5), COffsetCursor::Step::Nothing);
    EXPECT_EQ(m_cursor.Advance(m_doc, 3.2), COffsetCursor::Step::Moved);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line003-0");
    // One tick passes one point in time; the following ticks catch up.
    EXPECT_EQ(m_cursor.Advance(m_doc, 6.5), COffsetCursor::Step::Moved);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line004-0");
    EXPECT_EQ(m_cursor.Advance(m_doc, 6.5), COffsetCursor::Step::Moved);
    EXPECT_EQ(m_cursor.Advance(m_doc, 6.5), COffsetCursor::Step::Moved);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line006-0");
    EXPECT_EQ(m_cursor.Advance(m_doc, 7.1), COffsetCursor::Step::PauseNow);
    // Reaching the end clears the flag and leaves the cursor on the last line of the range, not on
    // the end node.
    EXPECT_FALSE(m_cursor.stopAtEnd);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line006-0");
}

TEST_F(VideoXmlTest, RangeAcrossPagesAndSharedTimes)
{
    ASSERT_EQ(m_cursor.Place(m_doc, {12, 4, 14, 22}), COffsetCursor::PlaceResult::Placed);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line1203-0");
    EXPECT_EQ(Id(m_cursor.end), "Off-Line1422-0");
    // Two offsets of 12000 ms: passed together from the one before.
    m_cursor.current = m_doc.FindOffset("Off-Line007-0");
    // The two nodes must be moved together: Advance compares the time with next, which would
    // otherwise still follow the place set above.
    m_cursor.next = CTranscriptVideoXml::NextElement(m_cursor.current);
    EXPECT_EQ(m_cursor.Advance(m_doc, 12.5), COffsetCursor::Step::Moved);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line1204-0");
    EXPECT_EQ(Id(m_cursor.next), "Off-Line1421-0");
}

TEST_F(VideoXmlTest, StartAndEndFallBacks)
{
    // An end line of 0 names no offset: no stop at the end.
    ASSERT_EQ(m_cursor.Place(m_doc, {12, 4, 14, 0}), COffsetCursor::PlaceResult::Placed);
    EXPECT_EQ(m_cursor.end, nullptr);
    EXPECT_FALSE(m_cursor.stopAtEnd);
    // A begin line without an offset starts at the first offset.
    ASSERT_EQ(m_cursor.Place(m_doc, {30, 1, 30, 2}), COffsetCursor::PlaceResult::Placed);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line000-0");
    // A begin line below 1 becomes 1.
    ASSERT_EQ(m_cursor.Place(m_doc, {0, 1, 0, 4}), COffsetCursor::PlaceResult::Placed);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line000-0");
    EXPECT_EQ(Id(m_cursor.end), "Off-Line002-0");  // line 4 is index 1 on a page numbered from 3
}

TEST_F(VideoXmlTest, SourcesRewindAndSeek)
{
    ASSERT_EQ(m_cursor.Place(m_doc, {14, 23, 0, 0}), COffsetCursor::PlaceResult::Placed);
    // Moving on goes to the first offset of the following source, and next is set along with it.
    // On the last source the call answers false.
    ASSERT_TRUE(m_cursor.NextSource());
    EXPECT_EQ(Id(m_cursor.current), "Off-Line1500-0");
    EXPECT_EQ(Id(m_cursor.next), "Off-Line1501-0");
    EXPECT_FALSE(m_cursor.NextSource());  // the last source

    ASSERT_EQ(m_cursor.Place(m_doc, {12, 4, 0, 0}), COffsetCursor::PlaceResult::Placed);
    ASSERT_TRUE(m_cursor.Rewind());
    EXPECT_EQ(Id(m_cursor.current), "Off-Line000-0");

    // A seek picks the last offset not later than the time: 4.5 seconds falls between 004 and 005.
    EXPECT_EQ(m_cursor.Reposition(m_doc, 4.5), COffsetCursor::Replace::Placed);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line004-0");
    EXPECT_EQ(Id(m_cursor.next), "Off-Line005-0");
    // A time past the offsets changes nothing, so the cursor keeps its earlier place.
    EXPECT_EQ(m_cursor.Reposition(m_doc, 99), COffsetCursor::Replace::Kept);
    EXPECT_EQ(Id(m_cursor.current), "Off-Line004-0");

    ASSERT_TRUE(m_cursor.PlaceSource(m_doc, m_doc.FindSource("vs001")));
    EXPECT_EQ(Id(m_cursor.current), "Off-Line1500-0");  // StartID names a line: the first offset
    EXPECT_EQ(Id(m_cursor.end), "Off-Line1501-end");
}

TEST_F(VideoXmlTest, MissingFirstLineOrOffsets)
{
    CTranscriptVideoXml bare;
    ASSERT_TRUE(bare.LoadXML("<BinderTranscriptInfo><VideoEx><VideoSources/></VideoEx></BinderTranscriptInfo>"));
    // Page 0 needs the document's first line number before an index can be worked out, so its
    // absence is reported first. Page 1 needs no such number and fails only when no offset is
    // found to start at.
    EXPECT_EQ(m_cursor.Place(bare, {0, 5, 0, 9}), COffsetCursor::PlaceResult::NoFirstLine);
    EXPECT_EQ(m_cursor.Place(bare, {1, 5, 1, 9}), COffsetCursor::PlaceResult::NoStart);
    EXPECT_FALSE(m_cursor.Rewind());
}

}  // namespace
