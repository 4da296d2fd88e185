// The Summation splitter and annotation reader.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace {

// A Summation transcript as the format lays it out (CR LF lines).
std::string SummationFile(const std::string& notes, const std::string& transcript = "  1  Q. Hello?\r\n")
{
    // Both arguments are pasted in as they are, so each must bring its own CR LF, or the closing
    // tag lands on the caller's last line. The blank in "Transcript Info" and the closing
    // "Source_loc" that differs in case from its opening tag are not well-formed XML; the split
    // test looks for their repaired forms.
    return "<SumTrn>\r\n"
           "<Transcript Info>\r\n"
           "<Source_Loc>C:\\cases\\vell.trn</Source_loc>\r\n"
           "</Transcript Info>\r\n"
           "<Transcript_Description>Vell deposition</Transcript_Description>\r\n"
           "<Notes>\r\n" +
           notes +
           "</Notes>\r\n"
           "<Transcript>\r\n" +
           transcript +
           "</Transcript>\r\n"
           "</SumTrn>\r\n";
}

// Runs one split while it is constructed and keeps the outcome for the test to judge; a failed
// split is no test failure here, so callers check ok. dir stands first because source is built
// from its path.
struct Split {
    explicit Split(const std::string& content) : dir("trn-")
    {
        source = dir.Path() + "/source.trn";
        qvtest::WriteText(source, content);
        ok = SplitTrnFile(source, xml, text, error);
    }
    qvtest::TempDir dir;
    std::string source, xml, text, error;
    bool ok = false;
};

// ParseData returns a bare pointer, which the unique_ptr takes over at once. The reader is gone
// when this returns, so the tests use the data without it. An exception from ParseData passes
// through to the caller.
std::unique_ptr<CPtfData> ParseFile(const std::string& path, std::string& description)
{
    CParseTrnAnnotations reader;
    return std::unique_ptr<CPtfData>(reader.ParseData(path, description));
}

// Turns a thrown parse failure into its message, so that a whole case fits in one comparison. An
// empty result means that nothing was thrown.
std::string ParseError(const std::string& xml)
{
    qvtest::TempFile file("trnxml-");
    file.Write(xml);
    try {
        std::string description;
        (void)ParseFile(file.Path(), description);
    } catch (CSDException* caught) {
        // The reader throws a pointer, hence the catch by pointer and the hand-over to
        // TakeException before the message is read.
        const auto e = TakeException(caught);
        return e->GetError();
    }
    return "";
}

}  // namespace

// The transcript block goes to the text file (its closing line included,
// its opening line nowhere); the rest, repaired, is XML an outside parser
// accepts; note text is escaped and cut at "</Text>".
TEST(TrnSplit, SplitsTextAndRepairsXml)
{
    // Each part of this note calls for one repair: the markup characters, the control character
    // \x01, the empty line and the words after "</Text>" on the last line. The blank after \x01
    // also ends the hex escape in the literal.
    const std::string notes = "<Note Range=\"12:5,13:2\" TOE=\"0\">\r\n"
                              "<Issues><Issue>Damages</Issue></Issues>\r\n"
                              "<Text>\r\n"
                              "a & b < c \"q\" \x01 z\r\n"
                              "\r\n"
                              "last</Text> lost\r\n"
                              "</Note>\r\n";
    Split s(SummationFile(notes, "  1  Q. Hello?\r\n  2  A. Yes.\r\n"));
    ASSERT_TRUE(s.ok) << s.error;
    // The source has CR LF line ends; the text file is expected with a bare line feed.
    EXPECT_EQ(qvtest::ReadText(s.text), "  1  Q. Hello?\n  2  A. Yes.\n</Transcript>\n");
    const std::string xml = qvtest::ReadText(s.xml);
    // The blank in the tag name has become an underscore, in the opening and the closing tag
    // alike, so that the pair still matches.
    EXPECT_NE(xml.find("<Transcript_Info>"), std::string::npos);
    EXPECT_NE(xml.find("</Transcript_Info>"), std::string::npos);
    EXPECT_NE(xml.find("</Source_Loc>"), std::string::npos);
    // Every text line becomes a Line element with its line feed inside, the empty one too; the
    // last, cut at "</Text>", has none. The three blanks before z are the two from the source and
    // one in place of \x01.
    EXPECT_NE(xml.find("<Line>a &amp; b &lt; c &quot;q&quot;   z\n</Line>\n<Line>\n</Line>\n<Line>last</Line>\n</Text>\n"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("lost"), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", s.xml}).has_value());
    }

    // The repaired XML goes straight into the annotation reader, so this half checks that the two
    // stages agree on the format.
    std::string description;
    auto data = ParseFile(s.xml, description);
    EXPECT_EQ(description, "Vell deposition");
    ASSERT_EQ(data->Annotations().size(), 1u);
    const auto& a = *data->Annotations()[0];
    // Unescaping gives back the original characters, but \x01 stays a blank. The line feed between
    // two kept lines has become CR LF, and the empty Line adds nothing.
    EXPECT_STREQ(a.text, "a & b < c \"q\"   z\r\nlast");
    EXPECT_EQ(a.issueIds, std::vector<uint32_t>{0});
}

// The outputs live in a folder of their own, made new (a name planted in
// the shared temporary folder is never written through), and go with the
// next split.
TEST(TrnSplit, OutputsArePrivateAndRemoved)
{
    // Kept outside the inner block because the folder is looked for again after the first Split is
    // gone.
    std::string firstFolder;
    {
        Split s(SummationFile(""));
        ASSERT_TRUE(s.ok);
        firstFolder = s.xml.substr(0, s.xml.rfind('/'));
        struct stat st {};
        ASSERT_EQ(stat(firstFolder.c_str(), &st), 0);
        // The mask leaves the permission bits only; 0700 gives the owner full access and nobody
        // else any.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(s.text.substr(0, s.text.rfind('/')), firstFolder);
    }
    Split next(SummationFile(""));
    ASSERT_TRUE(next.ok);
    EXPECT_FALSE(qvtest::Exists(firstFolder));
    // No further split follows to clear away the last outputs, so they are released by hand.
    ReleaseTrnSplitFiles();
    EXPECT_FALSE(qvtest::Exists(next.xml));
}

TEST(TrnSplit, BlocksWithoutMarkers)
{
    {
        // Without a <Transcript> line everything belongs to the XML side, and the text file exists
        // but is empty.
        Split s("<Notes>\r\nplain\r\n");
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(qvtest::ReadText(s.text), "");
        EXPECT_EQ(qvtest::ReadText(s.xml), "<Notes>\nplain\n");
    }
    {
        // Without a closing line the transcript runs to the end of the file. Its last line has no
        // line end in the source and gets none in the output.
        Split s("x\r\n<Transcript>\r\nline 1\r\nline 2");
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(qvtest::ReadText(s.text), "line 1\nline 2");
        EXPECT_EQ(qvtest::ReadText(s.xml), "x\n");
    }
    {
        // A missing source names itself.
        std::string xml, text, error;
        EXPECT_FALSE(SplitTrnFile("/nonexistent/a.trn", xml, text, error));
        EXPECT_EQ(error, "Unable to open input file: /nonexistent/a.trn");
    }
}

// A write that fails is a failed split, not a shorter one.
TEST(TrnSplit, FailingWriteFailsTheSplit)
{
    qvtest::TempDir dir("trnw-");
    const std::string source = dir.Path() + "/s.trn";
    qvtest::WriteText(source, SummationFile(""));
    // One pass for each output file, so that a failed write is noticed whichever of the two it
    // hits.
    for (const char* part : {"~sm1.xml", "~sm2.txt"}) {
        SCOPED_TRACE(part);
        std::string xml, text, error;
        {
            // The faults last for this block only; the checks after it run without them. Only
            // writes to the file named by part fail, with the error for a full disk, and every
            // other call goes through.
            platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& c) {
                return c.op == platform::fs::Op::Write && c.path.find(part) != std::string::npos
                           ? platform::fs::Fault::Error(ENOSPC)
                           : platform::fs::Fault::None();
            });
            EXPECT_FALSE(SplitTrnFile(source, xml, text, error));
        }
        EXPECT_NE(error.find("Unable to write output"), std::string::npos) << error;
        // The XML is looked for in both passes: a failure on the text file must not leave it
        // behind either.
        EXPECT_FALSE(qvtest::Exists(xml));
    }
}

// What one Note becomes.
TEST(TrnAnnotations, NotesRangesDatesIssuesAndText)
{
    qvtest::TempFile file("trnxml-");
    // The first note gives a range, the second a page and a line, the third a range whose line is
    // no number. <Other/> stands between them to show that only Note elements become annotations:
    // four elements, three results.
    file.Write("<Root>\n<Transcript_Description>D</Transcript_Description>\n<Notes>\n"
               "<Note Range=\"12:5,13:2\" TOE=\"-5\"><Issues><Issue>Damages</Issue><Issue>damages</Issue>"
               "<Issue></Issue></Issues>"
               "<Text><Line>a\n</Line><Line>\n</Line><Line>b\n</Line></Text></Note>\n"
               "<Other/>\n"
               "<Note Page=\"7\" PLine=\"3\"><Issues><Issue>Damages</Issue><Issue> Damages</Issue></Issues>"
               "<Text><Line>" + std::string(1100, 'x') + "</Line></Text></Note>\n"
               "<Note Range=\"4:x\"/>\n"
               "</Notes>\n</Root>\n");
    std::string description;
    auto data = ParseFile(file.Path(), description);
    ASSERT_EQ(data->Annotations().size(), 3u);
    const auto& a = *data->Annotations()[0];
    EXPECT_EQ(a.startPage, 12);
    EXPECT_EQ(a.startLine, 5);
    EXPECT_EQ(a.endPage, 13);
    EXPECT_EQ(a.endLine, 2);
    EXPECT_EQ(a.endColumn, 80);
    // The TOE of -5 gives an invalid date, not one before 1970.
    EXPECT_EQ(a.dateTime.GetStatus(), COleDateTime::invalid);
    // Issues are told apart by case, so "Damages" is 0 and "damages" is 1; the empty Issue gets no
    // id.
    EXPECT_EQ(a.issueIds, (std::vector<uint32_t>{0, 1}));
    EXPECT_STREQ(a.text, "a\r\nb\n");

    const auto& b = *data->Annotations()[1];
    EXPECT_EQ(b.startPage, 7);
    EXPECT_EQ(b.startLine, 3);
    // Page and PLine name a single place, so the end repeats the start.
    EXPECT_EQ(b.endPage, 7);
    EXPECT_EQ(b.endLine, 3);
    // "Damages" finds its id 0 from the first note again, while the leading blank makes " Damages"
    // a new issue, 2.
    EXPECT_EQ(b.issueIds, (std::vector<uint32_t>{0, 2}));
    // 1100 characters went in; the text is cut at 1024.
    EXPECT_EQ(std::string(b.text).size(), 1024u);
    // No TOE: 1 January 1970 00:00 UTC in local time, a valid date.
    EXPECT_EQ(b.dateTime.GetStatus(), COleDateTime::valid);
    // The expected values are worked out in the local zone, as the year need not be 1970: five
    // hours west of UTC, time zero is 19:00 in 1969.
    std::tm local{};
    const time_t zero = 0;
    localtime_r(&zero, &local);
    EXPECT_EQ(b.dateTime.GetYear(), local.tm_year + 1900);
    EXPECT_EQ(b.dateTime.GetHour(), local.tm_hour);

    const auto& c = *data->Annotations()[2];
    EXPECT_EQ(c.startPage, 4);
    // In "4:x" the page is still read and the line falls back to 0. With no Text element the text
    // is null, not an empty string.
    EXPECT_EQ(c.startLine, 0);
    EXPECT_EQ(c.text, nullptr);

    // The issue table is shared by all notes, in order of first appearance, and an entry's number
    // is its index.
    ASSERT_EQ(data->Issues().size(), 3u);
    EXPECT_STREQ(data->Issues()[0].pszText1, "Damages");
    EXPECT_STREQ(data->Issues()[1].pszText1, "damages");
    EXPECT_STREQ(data->Issues()[2].pszText1, " Damages");
    EXPECT_EQ(data->Issues()[2].nNumber, 2);
}

TEST(TrnAnnotations, FailuresThrow)
{
    // Three ways to fail: Notes without any content, a missing Transcript_Description, and a root
    // element that is never closed. The first two fail while the annotations are read, the last
    // already when the file is opened, hence the other message.
    EXPECT_EQ(ParseError("<Root><Transcript_Description/><Notes/></Root>"), "Error parsing XML Annotation file");
    EXPECT_EQ(ParseError("<Root><Notes><Note/></Notes></Root>"), "Error parsing XML Annotation file");
    EXPECT_EQ(ParseError("<Root><Transcript_Description/>"), "Error opening XML Annotation file");
    // Notes holding only white space: no annotations, and no failure.
    EXPECT_EQ(ParseError("<Root><Transcript_Description/><Notes> </Notes></Root>"), "");
}
