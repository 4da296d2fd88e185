// The synchronisation document: decoding identifiers, reading sources with
// and without end markers, the page-and-line search, damaged and hostile
// files, opening by transcript and the writer's round trip. The fixtures
// are written out by hand so that a reader fault and a writer fault cannot
// cancel out.
#include "video/historicalvideodoc.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/bundleservices.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using qvtest::ReadText;
using qvtest::WriteText;

// A VideoSource element: points as "ID:Off" pairs.
std::string SourceXml(const std::string& source, const std::string& startId, const std::string& endId,
                      const std::vector<std::pair<std::string, std::string>>& points,
                      const std::string& extra = {})
{
    // Strings go into the markup unescaped, so callers must pass text that is already valid inside
    // an attribute. The extra text lands right after the closing quote of Source and must
    // therefore begin with a space. The ID is vs000 for every source, also when a document holds
    // several.
    std::string text = "<VideoSource ID=\"vs000\" Type=\"file\" Format=\"Mpeg2\" Source=\"" + source + "\"" + extra +
                       "><MediaLabel>DISC1</MediaLabel><Offsets StartID=\"" + startId + "\" EndID=\"" + endId + "\">";
    // An end marker has no parameter of its own: it is simply a last pair whose ID equals endId.
    // Leaving that pair out gives a source whose EndID names no element.
    for (const auto& [id, off] : points)
        text += "<Offset ID=\"" + id + "\" Off=\"" + off + "\"/>";
    return text + "</Offsets></VideoSource>";
}

// The argument is placed as it stands, so a test can pass SourceXml results joined together, a
// hand-written broken fragment, or nothing at all for an empty list.
std::string DocXml(const std::string& sources)
{
    return "<?xml version=\"1.0\"?>\r\n<BinderTranscriptInfo><StructureEntries/><Issues/><Annotations/>"
           "<VideoEx><VideoSources>" +
           sources + "</VideoSources></VideoEx></BinderTranscriptInfo>\r\n";
}

class VideoDoc : public ::testing::Test {
protected:
    qvtest::TempDir m_dir{"qvvideodoc-"};
    std::string Path(const std::string& name = "sync.xml") const { return m_dir.Path() + "/" + name; }
    // The text goes to the same default path on every call, so a second call within a test reopens
    // a path whose contents have changed. Opening by path therefore has to read the file again,
    // unlike opening the same transcript twice.
    bool OpenText(CHistoricalVideoDocument& doc, const std::string& text)
    {
        WriteText(Path(), text);
        return doc.Open(Path());
    }
};

TEST(VideoDocDecode, Identifiers)
{
    struct Row {
        const char* id;
        bool ok;
        int32_t page, line;
    } rows[] = {
        {"Off-Line101-0", true, 1, 1},    {"Off-Line5-0", true, 0, 5},      {"Off-Line1205-end", true, 12, 5},
        {"Off-Line005-0", true, 0, 5},    {"Off-Line-0", true, 0, 0},       {"xLine42", true, 0, 42},
        {"Off-Col101-0", false, -7, -7},  {"", false, -7, -7},
        // Too many digits would wrap: no identifier this system writes.
        {"Off-Line99999999999999999999-0", false, -7, -7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // The preset -7 is a value no successful row yields. Rows that fail expect it back, which
        // pins the rule that a failed decode leaves both outputs untouched.
        int32_t page = -7, line = -7;
        EXPECT_EQ(CHistoricalVideoDocument::DecodeOffset(row.id, page, line), row.ok);
        EXPECT_EQ(page, row.page);
        EXPECT_EQ(line, row.line);
    }
    // The line is padded to two digits so that decoding can split it from the page again. Without
    // a third argument the suffix is "-0".
    EXPECT_EQ(CHistoricalVideoDocument::EncodeOffset(0, 5), "Off-Line005-0");
    EXPECT_EQ(CHistoricalVideoDocument::EncodeOffset(12, 5, "-end"), "Off-Line1205-end");
}

// Two sources written with end markers, then a third without one.
TEST_F(VideoDoc, SourcesWithAndWithoutEndMarkers)
{
    // The numbers below follow from this layout. Source 0 fills locations 0 to 2, source 1 fills 3
    // and 4, source 2 fills 5 and 6, and the closing location is 7. The two "-end" elements add no
    // location of their own.
    const std::string text = DocXml(
        SourceXml("D:\\video\\one.mpg", "Off-Line000-0", "Off-Line002-end",
                  {{"Off-Line000-0", "1000"}, {"Off-Line001-0", "2000"}, {"Off-Line002-0", "3000"},
                   {"Off-Line002-end", "3000"}}) +
        SourceXml("two.mpg", "Off-Line100-0", "Off-Line101-end",
                  {{"Off-Line100-0", "500"}, {"Off-Line101-0", "800"}, {"Off-Line101-end", "800"}},
                  " MediaSourceDuration=\"90000\"") +
        SourceXml("three.mpg", "Off-Line300-0", "Off-Line301-end", {{"Off-Line300-0", "10"}, {"Off-Line301-0", "20"}}));
    CHistoricalVideoDocument doc;
    ASSERT_TRUE(OpenText(doc, text));

    // Held by reference because the address checks further down compare against elements of the
    // document's own list; a copy would make them fail.
    const auto& sources = doc.GetVideoSources();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].strMediaLabel, "DISC1");
    EXPECT_EQ(sources[0].strSource, "D:\\video\\one.mpg");
    // No duration given: the end offset's Off stands in; the third's EndID
    // names no element, so its last Offset does.
    EXPECT_EQ(sources[0].nDuration, 3000);
    // The MediaSourceDuration attribute takes precedence over the end offset, which would have
    // given 800.
    EXPECT_EQ(sources[1].nDuration, 90000);
    EXPECT_EQ(sources[2].nDuration, 20);
    // With a marker the end index names the location after the last point.
    EXPECT_EQ(sources[0].nBeginIndex, 0);
    // This is also the begin index of the next source, so for a source with a marker the end index
    // lies one past its own points: 0, 1 and 2 belong to source 0.
    EXPECT_EQ(sources[0].nEndIndex, 3);
    EXPECT_EQ(sources[1].nBeginIndex, 3);
    EXPECT_EQ(sources[1].nEndIndex, 5);
    EXPECT_EQ(sources[2].nBeginIndex, 5);
    // Without a marker the end is the last point itself.
    EXPECT_EQ(sources[2].nEndIndex, 6);
    // The flag sits on the last real point whether or not the source had a marker, so it can be
    // relied on where nEndIndex differs between the two cases.
    EXPECT_TRUE(doc.GetVideoLocations()[6].bIsSourceEnd);
    EXPECT_TRUE(sources[0].bIsFirst);
    EXPECT_FALSE(sources[0].bIsLast);
    EXPECT_FALSE(sources[1].bIsFirst || sources[1].bIsLast);
    EXPECT_TRUE(sources[2].bIsLast);

    const auto& locations = doc.GetVideoLocations();
    ASSERT_EQ(locations.size(), 8u);  // seven points and the closing one
    // Each location's nIndex equals its position in the list, the closing one included.
    for (size_t i = 0; i < locations.size(); ++i)
        EXPECT_EQ(locations[i].nIndex, static_cast<int32_t>(i));
    EXPECT_TRUE(locations[0].bIsFirst && locations[0].bIsSourceBegin);
    EXPECT_TRUE(locations[2].bIsSourceEnd);
    // Ending a source is not the same as ending the document: bIsLast is left to the closing
    // location.
    EXPECT_FALSE(locations[2].bIsLast);
    EXPECT_EQ(locations[4].nPage, 1);
    EXPECT_EQ(locations[4].nLine, 1);
    EXPECT_EQ(locations[4].nOffset, 800);
    EXPECT_EQ(locations[4].nSourceIndex, 1);
    const CVideoLocation& closing = doc.GetLastVideoLocation();
    EXPECT_EQ(closing.nIndex, 7);
    EXPECT_EQ(closing.nSourceIndex, 2);
    EXPECT_EQ(closing.nPage, 3);
    EXPECT_EQ(closing.nLine, 1);
    EXPECT_EQ(closing.nOffset, 20);
    EXPECT_TRUE(closing.bIsLast && closing.bIsSourceEnd);
    EXPECT_FALSE(closing.bIsFirst);

    // Each page maps to its first and last location index, both inclusive. Page 2 has no points
    // and so no entry, and the closing location is left out: page 3 stops at 6 although location 7
    // carries the same page.
    const std::map<int32_t, std::pair<int32_t, int32_t>> pages = {{0, {0, 2}}, {1, {3, 4}}, {3, {5, 6}}};
    EXPECT_EQ(doc.GetPageIndex(), pages);

    // Addresses are compared, not values, so the accessors must return references into the lists.
    // The closing location is its own successor, so a loop that steps forward has to stop on
    // bIsLast; it never receives a null or an end value.
    EXPECT_EQ(&doc.GetNextVideoLocation(locations[1]), &locations[2]);
    EXPECT_EQ(&doc.GetNextVideoLocation(closing), &closing);
    EXPECT_EQ(&doc.GetVideoSource(locations[3]), &sources[1]);
    EXPECT_EQ(&doc.GetVideoSourceEndLocation(sources[0]), &locations[3]);
    // An end index no location matched reads nothing outside the list.
    EXPECT_EQ(doc.GetVideoSourceEndLocation(CVideoSource()), CVideoLocation());
    // Despite the name, the argument is a list index and not a media offset. With eight locations,
    // 8 is the first index past the end, and like -1 it yields a default location.
    EXPECT_EQ(doc.GetVideoLocationByOffset(8), CVideoLocation());
    EXPECT_EQ(doc.GetVideoLocationByOffset(-1), CVideoLocation());
}

TEST_F(VideoDoc, SinglePointWithItsMarker)
{
    CHistoricalVideoDocument doc;
    ASSERT_TRUE(OpenText(doc, DocXml(SourceXml("a.mpg", "Off-Line203-0", "Off-Line203-end",
                                               {{"Off-Line203-0", "42"}, {"Off-Line203-end", "42"}}))));
    ASSERT_EQ(doc.GetVideoLocations().size(), 2u);
    const CVideoLocation& point = doc.GetFirstVideoLocation();
    // One point carries the begin and end flags of its source at once, so code that handles the
    // two must not treat them as exclusive.
    EXPECT_TRUE(point.bIsSourceBegin && point.bIsSourceEnd && point.bIsFirst);
    // The marker matches the begin line too: both indices name the closing one.
    EXPECT_EQ(doc.GetVideoSources()[0].nBeginIndex, 1);
    EXPECT_EQ(doc.GetVideoSources()[0].nEndIndex, 1);
}

TEST_F(VideoDoc, NoOffsetsLeavesOnlyTheClosingLocation)
{
    CHistoricalVideoDocument doc;
    ASSERT_TRUE(OpenText(doc, DocXml("")));
    EXPECT_TRUE(doc.GetVideoSources().empty());
    // A document without points still has one location, so first and last are the same element.
    // Its page of -1 shows that there was no point to copy from.
    ASSERT_EQ(doc.GetVideoLocations().size(), 1u);
    EXPECT_EQ(doc.GetFirstVideoLocation().nPage, -1);
    EXPECT_TRUE(doc.GetFirstVideoLocation().bIsFirst && doc.GetFirstVideoLocation().bIsLast);
    EXPECT_EQ(doc.FindLocationIndex(0, 1), 0);

    // A source whose Offsets holds no Offset: duration 0.
    ASSERT_TRUE(OpenText(doc, DocXml("<VideoSource Source=\"a.mpg\"><MediaLabel/>"
                                     "<Offsets StartID=\"Off-Line000-0\" EndID=\"Off-Line000-end\"/></VideoSource>")));
    // There is neither a duration attribute nor any Offset to fall back on, which leaves 0. The
    // same document object was reused, so this open also replaced the empty lists of the one
    // before.
    EXPECT_EQ(doc.GetVideoSources()[0].nDuration, 0);
    EXPECT_EQ(doc.GetVideoLocations().size(), 1u);
}

TEST_F(VideoDoc, FindLocationIndex)
{
    // Page 0 lines 1-3, page 2 (offset 0 at its first point), page 5.
    const std::string text = DocXml(
        SourceXml("a.mpg", "Off-Line000-0", "Off-Line002-end",
                  {{"Off-Line000-0", "100"}, {"Off-Line001-0", "200"}, {"Off-Line002-0", "300"},
                   {"Off-Line002-end", "300"}}) +
        SourceXml("b.mpg", "Off-Line200-0", "Off-Line501-end",
                  {{"Off-Line200-0", "0"}, {"Off-Line201-0", "0"}, {"Off-Line203-0", "700"}, {"Off-Line500-0", "900"},
                   {"Off-Line501-0", "950"}, {"Off-Line501-end", "950"}}));
    CHistoricalVideoDocument doc;
    ASSERT_TRUE(OpenText(doc, text));
    // Eight points and the closing location. Page 0 covers indices 0 to 2, page 2 covers 3 to 5,
    // page 5 covers 6 and 7, and 8 is the closing one.
    ASSERT_EQ(doc.GetVideoLocations().size(), 9u);
    struct Row {
        int32_t page, line, index;
        const char* why;
    } rows[] = {
        {0, 1, 0, "line 1 is stored under index 0"},
        {0, 2, 1, "line 2"},
        {0, 3, 2, "line 3"},
        {0, 25, 2, "after the page's last point"},
        {1, 1, 0, "a gap before the next page with points"},
        {2, 1, 3, "zero offsets are never the result but the range's first"},
        {2, 2, 3, "the second zero offset is skipped"},
        {2, 4, 5, "line 4 of page 2"},
        {4, 1, 0, "a gap between sources"},
        {5, 2, 7, "last page"},
        {6, 1, 8, "after the last page: the closing location"},
        {-3, 1, 0, "before the first page"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(doc.FindLocationIndex(row.page, row.line), row.index);
        // With -1 as the third argument this lookup has to land on the same location as
        // FindLocationIndex, so the two cannot drift apart.
        EXPECT_EQ(doc.GetVideoLocation(row.page, row.line, -1).nIndex, row.index);
    }
}

// Damaged and hostile files fail the open with no crash and nothing read
// outside the lists; the accessors stay safe afterwards.
TEST_F(VideoDoc, DamagedFilesFail)
{
    const std::string good = "<Offset ID=\"Off-Line000-0\" Off=\"5\"/>";
    // Everything around the Offset is kept constant, so the rows built with it differ only in the
    // element they pass in.
    auto withOffset = [](const std::string& offset) {
        return DocXml("<VideoSource Source=\"a.mpg\"><MediaLabel/><Offsets StartID=\"Off-Line000-0\" "
                      "EndID=\"Off-Line000-end\">" +
                      offset + "</Offsets></VideoSource>");
    };
    // The value beyond 32 bits is 1000 times 2 to the power 32, so its low 32 bits are all zero. A
    // reader that merely cut it down would accept it as a plausible offset of 0.
    struct Row {
        const char* why;
        std::string text;
    } rows[] = {
        {"not XML", "<BinderTranscriptInfo><VideoEx"},
        {"empty file", ""},
        {"no VideoEx", "<BinderTranscriptInfo><VideoSources/></BinderTranscriptInfo>"},
        {"no VideoSources", "<BinderTranscriptInfo><VideoEx/></BinderTranscriptInfo>"},
        {"no Source", DocXml("<VideoSource><Offsets StartID=\"a\" EndID=\"b\"/></VideoSource>")},
        {"no Offsets", DocXml("<VideoSource Source=\"a.mpg\"><MediaLabel/></VideoSource>")},
        {"no StartID", DocXml("<VideoSource Source=\"a.mpg\"><Offsets EndID=\"Off-Line000-end\">" + good +
                              "</Offsets></VideoSource>")},
        {"no EndID", DocXml("<VideoSource Source=\"a.mpg\"><Offsets StartID=\"Off-Line000-0\">" + good +
                            "</Offsets></VideoSource>")},
        {"no ID", withOffset("<Offset Off=\"5\"/>")},
        {"no Off", withOffset("<Offset ID=\"Off-Line000-0\"/>")},
        {"Off not a number", withOffset("<Offset ID=\"Off-Line000-0\" Off=\"soon\"/>")},
        {"Off negative", withOffset("<Offset ID=\"Off-Line000-0\" Off=\"-5\"/>")},
        {"Off beyond 32 bits", withOffset("<Offset ID=\"Off-Line000-0\" Off=\"4294967296000\"/>")},
        {"entity expansion", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                             "<x><VideoEx><VideoSources><VideoSource Source=\"&b;\"/></VideoSources></VideoEx></x>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new document for each row, so that the accessor calls below meet only the state this
        // failed open left behind. Their results are dropped: the requirement is that they return
        // at all.
        CHistoricalVideoDocument doc;
        EXPECT_FALSE(OpenText(doc, row.text));
        (void)doc.GetFirstVideoLocation();
        (void)doc.GetLastVideoLocation();
        (void)doc.GetVideoLocation(0, 1, -1);
        // Nothing here demands that a failed open empties the source list. Whatever sources remain
        // must have end indices that can be looked up.
        for (const CVideoSource& source : doc.GetVideoSources())
            (void)doc.GetVideoSourceEndLocation(source);
    }
    CHistoricalVideoDocument doc;
    EXPECT_FALSE(doc.Open(Path("missing.xml")));
    EXPECT_FALSE(doc.Open(std::string()));
}

// Numbers the reader takes as the C library does, and identifiers it keeps
// though they do not decode.
TEST_F(VideoDoc, LenientNumbersAndUndecodedIdentifiers)
{
    // A number may have leading blanks and trailing text, so "12ms" reads as 12. Text with no
    // leading number, such as "soon", still fails the open when it is an Off.
    CHistoricalVideoDocument doc;
    ASSERT_TRUE(OpenText(doc, DocXml(SourceXml("a.mpg", "Off-Line000-0", "Off-Line001-end",
                                               {{"Off-Line000-0", "12ms"}, {"Bogus", "20"}, {"Off-Line001-0", "30"}},
                                               " MediaSourceDuration=\"  7000 ms\""))));
    EXPECT_EQ(doc.GetVideoSources()[0].nDuration, 7000);
    ASSERT_EQ(doc.GetVideoLocations().size(), 4u);
    EXPECT_EQ(doc.GetFirstVideoLocation().nOffset, 12);
    EXPECT_EQ(doc.GetVideoLocationByOffset(1).nPage, -1);
    // The undecoded identifier keeps its place at index 1 and is filed under page -1. Code walking
    // the page index must therefore expect a negative key.
    EXPECT_EQ(doc.GetPageIndex().at(-1), std::make_pair(1, 1));
    // An unusable duration does not fail the open; it counts as not given. The point has 12 and
    // the marker 444, so the result shows that the marker's Off is the one that stands in.
    for (const char* duration : {"-5", "0", "abc", "99999999999"}) {
        SCOPED_TRACE(duration);
        ASSERT_TRUE(OpenText(doc, DocXml(SourceXml("a.mpg", "Off-Line000-0", "Off-Line000-end",
                                                   {{"Off-Line000-0", "12"}, {"Off-Line000-end", "444"}},
                                                   std::string(" MediaSourceDuration=\"") + duration + "\""))));
        EXPECT_EQ(doc.GetVideoSources()[0].nDuration, 444);
    }
}

class FakeBundle : public CTXBundleServices {
public:
    std::map<std::string, std::string> paths;
    void GetBundlePath(std::string& path, const std::string& contentId) const override
    {
        // The lookup uses find because the method is const and operator[] would insert. An unknown
        // identifier clears the path instead of leaving the caller's old value in it.
        const auto found = paths.find(contentId);
        path = found == paths.end() ? std::string() : found->second;
    }
};

TEST_F(VideoDoc, OpenByTranscript)
{
    // Declared ahead of the document, which is given its address, so that the bundle is destroyed
    // after it.
    FakeBundle bundle;
    bundle.paths["{A}"] = Path("a.xml");
    bundle.paths["{B}"] = Path("b.xml");
    WriteText(Path("a.xml"), DocXml(SourceXml("a.mpg", "Off-Line000-0", "Off-Line000-end", {{"Off-Line000-0", "1"}})));
    WriteText(Path("b.xml"), DocXml(SourceXml("b.mpg", "Off-Line000-0", "Off-Line000-end", {{"Off-Line000-0", "2"}})));

    CHistoricalVideoDocument doc(&bundle);
    EXPECT_EQ(doc.GetContentId().GetNumber(), -1);
    ASSERT_TRUE(doc.Open(CContentId(0, "{A}")));
    // The same transcript again is not read again.
    WriteText(Path("a.xml"), "damaged");
    // Success here proves that the file was not touched: its contents are now "damaged" and would
    // fail to parse.
    EXPECT_TRUE(doc.Open(CContentId(0, "{A}")));
    EXPECT_EQ(doc.GetVideoSources()[0].strSource, "a.mpg");
    // Another transcript of the same data type is another document.
    ASSERT_TRUE(doc.Open(CContentId(0, "{B}")));
    // Both identifiers have the number 0, so telling them apart needs the string as well. A count
    // of 1 shows that the new source replaced the old one and was not appended.
    EXPECT_EQ(doc.GetVideoSources().size(), 1u);
    EXPECT_EQ(doc.GetVideoSources()[0].strSource, "b.mpg");
    // One the bundle lacks empties the lists.
    EXPECT_FALSE(doc.Open(CContentId(0, "{C}")));
    EXPECT_TRUE(doc.GetVideoSources().empty());
    // Even the closing location is gone, unlike after opening a valid document without points. The
    // last-location accessor then has to fall back to a default value.
    EXPECT_TRUE(doc.GetVideoLocations().empty());
    EXPECT_EQ(doc.GetLastVideoLocation(), CVideoLocation());
}

TEST_F(VideoDoc, WriterRoundTrip)
{
    // The strings hold characters that XML must escape, and two single bytes outside ASCII. The
    // hex escapes end where they should only because p and t are not hex digits. A duration of -1
    // means none is given.
    const std::vector<CVideoSyncSource> sources = {
        {"C:\\Depo & Co\\d\xe9p\xf4t <1>.mpg", "VOL\"1", -1, {{0, 0, 0}, {0, 1, 1500}, {12, 5, 99000}}},
        {"second.mpg", "", 120000, {{13, 0, 10}}},
        {"third.mpg", "", -1, {}},
    };
    ASSERT_EQ(WriteHistoricalVideoFile(Path(), {}, sources), 0);
    const std::string text = ReadText(Path());
    EXPECT_NE(text.find("<VideoSource ID=\"vs001\" Type=\"file\" Format=\"Mpeg2\" Source=\"second.mpg\""),
              std::string::npos);
    EXPECT_NE(text.find("<Offsets StartID=\"Off-Line000-0\" EndID=\"Off-Line1205-end\">\r\n"), std::string::npos);
    EXPECT_NE(text.find("<Offset ID=\"Off-Line1205-end\" Off=\"99000\"/>"), std::string::npos);
    // A second parser checks that the output is well formed, so acceptance does not rest on the
    // project's own reader alone.
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", Path()}).has_value());
    }

    CHistoricalVideoDocument doc;
    // The third source has no Offsets: the reader refuses it, as it would
    // any writer's file without them.
    EXPECT_FALSE(doc.Open(Path()));
    const std::vector<CVideoSyncSource> two(sources.begin(), sources.begin() + 2);
    ASSERT_EQ(WriteHistoricalVideoFile(Path(), {}, two), 0);
    ASSERT_TRUE(doc.Open(Path()));
    std::vector<CVideoSyncSource> back = doc.GetSyncSources();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].strSource, two[0].strSource);
    EXPECT_EQ(back[0].strMediaLabel, two[0].strMediaLabel);
    // Three points were written and three come back: the end marker is consumed on reading and
    // does not return as a fourth.
    EXPECT_EQ(back[0].points, two[0].points);
    EXPECT_EQ(back[1].points, two[1].points);
    // The first source was written without a duration, so its marker's offset stands in. The
    // second keeps its stated 120000 although its only point is at 10.
    EXPECT_EQ(doc.GetVideoSources()[0].nDuration, 99000);
    EXPECT_EQ(doc.GetVideoSources()[1].nDuration, 120000);
}

TEST_F(VideoDoc, WriterRefusesPointsItCannotName)
{
    WriteText(Path(), "old");
    for (const CVideoSyncPoint& bad : {CVideoSyncPoint{0, 100, 1}, CVideoSyncPoint{-1, 0, 1},
                                       CVideoSyncPoint{0, 0, 0x80000000u}}) {
        EXPECT_EQ(WriteHistoricalVideoFile(Path(), {}, {{"a.mpg", "", -1, {bad}}}), EINVAL);
        // Checked after each refusal, since a bad point must be found before the existing file is
        // replaced.
        EXPECT_EQ(ReadText(Path()), "old");
    }
}

TEST_F(VideoDoc, FailedWriteKeepsTheOldFile)
{
    WriteText(Path(), "old");
    // The writer is not handed this object, so it has to exist before the call and stay in scope
    // during it. The old contents are written first; otherwise that write would be the one to
    // fail.
    platform::fs::FaultyFileSystem fs;
    fs.FailNth(platform::fs::Op::Write, 1, ENOSPC);
    // The error code of the failed write is returned unchanged, so a caller can tell a full disk
    // from a refused point.
    EXPECT_EQ(WriteHistoricalVideoFile(Path(), {}, {{"a.mpg", "", -1, {{0, 0, 1}}}}), ENOSPC);
    EXPECT_EQ(ReadText(Path()), "old");
}

}  // namespace
