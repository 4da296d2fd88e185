// The report navigation replies, read back with xmllint.
#include "caselib/reports/navpanexmlstream.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/tests/vtfixture.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"

#include <filesystem>

namespace {

using reptest::XPath;

// Fixture for the navigation replies. SetUp fills the case and opens it; Reply runs one request
// and hands back the raw XML, so a test can compare a short reply as a whole and read a longer one
// by XPath. Tests that need further rows add them with Sqlite after this SetUp, while the case is
// open.
class NavPaneTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        // The argument is SQLite's expression for a line feed. It is spliced into the SQL of the
        // rows, so stored text can hold a real line break.
        Sqlite(reptest::ReportRows("char(10)"));
        Open();
    }

    // The defaults ask for an overall list: navType 0, and -1 for an issue or document that is not
    // asked for. In character reports (type 11) the issue argument carries the character's id
    // instead. The caller gets the text unparsed, and it may be empty.
    std::string Reply(int32_t reportType, const std::string& guid, int32_t navType = 0, int32_t issue = -1,
                      int32_t docId = -1, int32_t docType = 0, int32_t annotType = 35, bool conflate = false,
                      bool numbering = false) {
        // Three distinct values, so a Color in a reply shows which of them was used. Annotation,
        // summary and image hits come back with 111 when no issue gives them a colour.
        CNavPaneXmlStream writer(&Db(), 111, 222, 333, conflate);
        writer.SetShowIssueNumbering(numbering);
        SRASReportNavRequest request;
        request.strReportGuid = guid;
        request.nReportNavType = navType;
        request.nIssueId = issue;
        request.nDocId = docId;
        request.nDocumentType = docType;
        request.nAnnotType = annotType;
        auto out = reptest::NewStream();
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void. Write must return true even when it has nothing to put out.
        EXPECT_TRUE(writer.Write(out, request, reportType));
        // A request for hits may leave the stream empty, and empty text is no XML document, so
        // only a reply with text is checked.
        if (!out->Text().empty()) {
            EXPECT_TRUE(reptest::WellFormed(out->Text())) << out->Text();
        }
        return out->Text();
    }
};

}  // namespace

// An unknown report guid is not an error. The form of the empty reply depends on the request:
// counts give an empty GetReportNavOK, a content list gives ReportNav, the issue list gives an
// open and closed ReportItems, and hits within one document give no text at all.
TEST_F(NavPaneTest, AReportWithoutRowsGivesTheEmptyForms) {
    EXPECT_EQ(Reply(1, "none"), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(1, "none", 1), "<ReportNav />");
    EXPECT_EQ(Reply(11, "none"), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(11, "none", 0, 4), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(3, "none"), "<ReportItems></ReportItems>");
    EXPECT_EQ(Reply(4, "none", 8, -1, 1, 8, 0), "");
}

TEST_F(NavPaneTest, ReportTypesAreCountedInTheOrderTheyFirstOccur) {
    // The whole string is compared, so the order of the elements, the attribute order and the line
    // feed after each RptType are part of what is checked.
    EXPECT_EQ(Reply(1, "a0000000-0000-0000-0000-000000000001"), "<GetReportNavOK><RptType Count=\"3\" ID=\"1\"></RptType>\n"
                              "<RptType Count=\"2\" ID=\"2\"></RptType>\n</GetReportNavOK>");
    // Conflating counts the representative rows only.
    EXPECT_EQ(Reply(1, "a0000000-0000-0000-0000-000000000001", 0, -1, -1, 0, 35, true),
              "<GetReportNavOK><RptType Count=\"2\" ID=\"1\"></RptType>\n"
              "<RptType Count=\"2\" ID=\"2\"></RptType>\n</GetReportNavOK>");
    // An issues report counts the rows of the issue asked for.
    EXPECT_EQ(Reply(3, "a0000000-0000-0000-0000-000000000001", 0, 2), "<GetReportNavOK><RptType Count=\"1\" ID=\"1\"></RptType>\n"
                                    "<RptType Count=\"1\" ID=\"2\"></RptType>\n</GetReportNavOK>");
}

TEST_F(NavPaneTest, ContentItemsAreListedOnceWithEscapedNames) {
    // navType 1 lists transcripts, 2 documents and 8 annotations. The replies are read by XPath,
    // which decodes entities: the name with "&" and "<depo>" comes back as stored only if the
    // writer escaped it.
    const std::string transcripts = Reply(1, "a0000000-0000-0000-0000-000000000001", 1);
    EXPECT_EQ(XPath(transcripts, "count(//ContentItem)"), "2");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/Text)"), "May 14, 2003   Smith & Co <depo>");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/@GUID)"), "tg1");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/@AnnotType)"), "35");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[2]/Text)"), "Jones");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[2]/@ReportID)"), "4");

    const std::string documents = Reply(1, "a0000000-0000-0000-0000-000000000001", 2);
    EXPECT_EQ(XPath(documents, "string(//ContentItem[1]/@IsImage)"), "1");
    EXPECT_EQ(XPath(documents, "string(//ContentItem[2]/@IsImage)"), "0");

    // Annotations name their content; two on one transcript give one item,
    // and in a conflated search the report id is the conflated group.
    const std::string annotations = Reply(4, "a0000000-0000-0000-0000-000000000003", 8, -1, -1, 0, 35, true);
    // The rows name three annotation hits, yet two items are expected, because the hits are
    // gathered by the content they sit on. AnnotType tells the two items apart: 0 for the first,
    // 12 for the second.
    EXPECT_EQ(XPath(annotations, "count(//ContentItem)"), "2");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[1]/@ID)"), "1");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[1]/@AnnotType)"), "0");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/@AnnotType)"), "12");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/@ReportID)"), "3");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/Text)"), "Exhibit A");
}

TEST_F(NavPaneTest, TheIssueListPutsItemsWithoutAnIssueLast) {
    const std::string xml = Reply(3, "a0000000-0000-0000-0000-000000000001");
    // Issue 2 comes before issue 1, so the list does not follow the ids. Rows without an issue are
    // gathered under id 0 with a fixed name and an empty Number, and that entry comes after the
    // real issues. The ampersand in the name must appear as an entity, since this compares raw
    // text.
    EXPECT_EQ(xml, "<ReportItems><Issue IssueID=\"2\" Count=\"2\" Name=\"Breach &amp; Delay\" Number=\"2\"></Issue>\n"
                   "<Issue IssueID=\"1\" Count=\"2\" Name=\"Fraud\" Number=\"1\"></Issue>\n"
                   "<Issue IssueID=\"0\" Count=\"1\" Name=\"(No Issue)\" Number=\"\"></Issue>\n</ReportItems>");
    // A numbering with markup in it still gives a document.
    Sqlite("UPDATE Issue SET Numbering = '1<&>' WHERE IssueId = 1;");
    // The last argument turns issue numbering on, and Number then comes from the Numbering column
    // just changed. XPath gives back "1<&>" only when the attribute was escaped; otherwise the
    // reply would not parse.
    EXPECT_EQ(XPath(Reply(3, "a0000000-0000-0000-0000-000000000001", 0, -1, -1, 0, 35, false, true), "string(//Issue[@IssueID='1']/@Number)"), "1<&>");
}

TEST_F(NavPaneTest, CharacterReportsListCharactersAndTheirDocumentTypes) {
    // Without a character id the reply has one element per character with its number of rows.
    EXPECT_EQ(Reply(11, "a0000000-0000-0000-0000-000000000004"), "<ReportItems><Character CharacterID=\"1\" Count=\"2\"></Character>\n"
                               "<Character CharacterID=\"2\" Count=\"1\"></Character>\n</ReportItems>");
    // The fourth argument is the character id here, although it travels in nIssueId. The two
    // counts of 1, for document types 12 and 23, add up to the count of 2 listed for character 1
    // above.
    EXPECT_EQ(Reply(11, "a0000000-0000-0000-0000-000000000004", 0, 1),
              "<ReportItems><CharacterDocTypeCount CharacterID=\"1\" DocType=\"12\" Count=\"1\"></CharacterDocTypeCount>\n"
              "<CharacterDocTypeCount CharacterID=\"1\" DocType=\"23\" Count=\"1\"></CharacterDocTypeCount>\n"
              "</ReportItems>");
    const std::string characters = Reply(11, "a0000000-0000-0000-0000-000000000004", 7);
    EXPECT_EQ(XPath(characters, "string(//ContentItem/Text)"), "Lee, Ann");
}

// Each character row is named from its own record: an organisation by
// its name, a person "Last, First".
TEST_F(NavPaneTest, CharacterItemsAreNamedFromTheirOwnRecords) {
    // Character 2 gets a first name, a last name and an organisation, so the expected "Acme & Co"
    // shows that its Type of 1 selects the organisation and that the name parts are not used. The
    // result row refers to the same character twice: as ItemID 2 with ItemType 23, and as
    // GroupIndex 2.
    Sqlite("INSERT INTO \"Character\" (\"CharacterId\", \"Type\", \"FirstName\", \"LastName\", \"Role\","
           " \"Organization\", \"Phone\", \"Fax\", \"Cell\", \"Email\", \"StreetAddress\", \"City\","
           " \"StateProvince\", \"PostalCode\", \"CountryRegion\", \"Comments\") VALUES"
           " (2, 1, 'Bo', 'Kim', '', 'Acme & Co', '', '', '', '', '', '', '', '', '', '');"
           "INSERT INTO \"QVReportResultItems\" VALUES"
           " (4, 'a0000000-0000-0000-0000-000000000004', 23, 2, 0, 0, 0, 0, 0, 0, 1, 4, 2);");
    // Both characters are asked for in one reply. Looking them up by ID rather than by position
    // keeps the test independent of their order, and a name carried over from one row to the next
    // would show up here.
    const std::string characters = Reply(11, "a0000000-0000-0000-0000-000000000004", 7);
    EXPECT_EQ(XPath(characters, "string(//ContentItem[@ID='1']/Text)"), "Lee, Ann");
    EXPECT_EQ(XPath(characters, "string(//ContentItem[@ID='2']/Text)"), "Acme & Co");
}

// A location packs a line and a column: the low byte is the column and the bits above it count the
// line feeds to skip. 0x104 in "one\ntwo three" skips one line feed, then four characters of "two
// three", and lands on "three". When the excerpt found there is empty, the first word of the
// comment is used instead, together with its delimiter if it has one.
TEST(CommentExcerpt, RunsFromTheHitToTheNextDelimiter) {
    struct Case {
        const char* comment;
        uint32_t location;
        const char* excerpt;
    };
    const Case cases[] = {
        {"Fraud was plain.", 0, "Fraud"},
        {"Fraud was plain.", 6, "was"},
        {"one\ntwo three", 0x100, "two"},
        {"one\ntwo three", 0x104, "three"},       // the last word runs to the end
        {"one\ntwo", 0x500, "one\n"},  // more line feeds than the text has: empty, so the first word
        {"abc", 3, "abc"},             // at the end: empty, and a first word without a delimiter
        {"abc", 5, "c"},               // beyond the end: from the last character
        {"word.", 4, "."},             // a delimiter as the last character is kept
        {"a, b", 1, "a,"},             // at a delimiter: empty, so the first word with its delimiter
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNavPaneXmlStream::CommentExcerpt(c.comment, c.location), c.excerpt) << c.comment << " " << c.location;
}

TEST_F(NavPaneTest, AnnotationHitsQuoteTheCommentInCData) {
    // Asks for the hits on document 1, with annotation type 0 and conflation on. An earlier test
    // shows that the same call without rows gives an empty string, so the emptiness is checked
    // first.
    const std::string xml = Reply(4, "a0000000-0000-0000-0000-000000000003", 8, -1, 1, 8, 0, true);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(XPath(xml, "count(//ReportItem)"), "3");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/Text)"), "Fraud");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@AnnotID)"), "1");
    // "Fraud" has five characters and starts its excerpt, so the end is 5.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@EndPos)"), "5");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@Color)"), "111");
    // The hit "]]>&<y" is escaped inside its section, so the section holds.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/Text)"), "]]&gt;&amp;&lt;y");
    // The end counts the six characters of the hit as stored, "]]>&<y", and not the longer escaped
    // text in the section. Transcript hits below differ: their positions count the escaped
    // characters.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@EndPos)"), "6");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[3]/Text)"), "second");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[3]/@ReportID)"), "4");
    // The document's annotation alone.
    EXPECT_EQ(XPath(Reply(4, "a0000000-0000-0000-0000-000000000003", 2, -1, 1, 8, 12), "string(//ReportItem/@AnnotID)"), "2");
}

namespace {

class FixedLines : public ITxLineText {
public:
    std::string GetLineText(uint32_t page, uint32_t line) override {
        return page == 5 && line == 3 ? "Smith & Jones\tsaid it" : "";
    }
};

// Transcript 1 is open with fixed lines; any other cannot be found.
class FixedTranscriptNavPane : public CNavPaneXmlStream {
public:
    using CNavPaneXmlStream::CNavPaneXmlStream;

protected:
    // Replaces the opening of a real transcript, so these tests need no transcript file. Ids 1 and
    // 2 get the fixed lines and other ids get null, which the writer takes as a transcript that
    // cannot be found.
    std::shared_ptr<ITxLineText> OpenTranscriptLines(int32_t id, bool) override {
        return id == 1 || id == 2 ? std::make_shared<FixedLines>() : nullptr;
    }
};

// Adds transcript rows of three kinds under their own report guids: two search hits in one
// conflated group, one annotation range and one summary. Hits asks for them through
// FixedTranscriptNavPane.
class TranscriptHitsTest : public NavPaneTest {
protected:
    void SetUp() override {
        NavPaneTest::SetUp();
        Sqlite("INSERT INTO QVReportResultItems VALUES"
               " (1, 'a0000000-0000-0000-0000-000000000005', 12, 1, 0, 328448, 328448, 0, 0, 0, 1, 1, NULL),"
               " (2, 'a0000000-0000-0000-0000-000000000005', 12, 1, 0, 328454, 328454, 0, 0, 0, 0, 1, NULL),"
               " (1, 'a0000000-0000-0000-0000-000000000006', 12, 1, 1, 328454, 328461, 0, 0, 0, 1, 1, 1),"
               " (1, 'a0000000-0000-0000-0000-000000000007', 24, 2, 9, 0, 0, 262656, 264448, 0, 1, 1, NULL);"
               "INSERT INTO TranscriptSummary VALUES (9, 2, 'Cross & redirect', '', 0, 0, 0, 0, 7);");
    }
    // Like Reply, but with the replaced transcript and with navType 1 and document type 12 fixed.
    // The three constructor values are the same, so colours can be compared across the tests.
    std::string Hits(int32_t reportType, const std::string& guid, int32_t docId, bool conflate) {
        FixedTranscriptNavPane writer(&Db(), 111, 222, 333, conflate);
        SRASReportNavRequest request;
        request.strReportGuid = guid;
        request.nReportNavType = 1;
        request.nDocId = docId;
        request.nDocumentType = 12;
        auto out = reptest::NewStream();
        EXPECT_TRUE(writer.Write(out, request, reportType));
        if (!out->Text().empty()) {
            EXPECT_TRUE(reptest::WellFormed(out->Text())) << out->Text();
        }
        return out->Text();
    }
};

}  // namespace

TEST_F(TranscriptHitsTest, SearchHitsAreTheWordsAtTheirPointsWithEscapedPositions) {
    const std::string xml = Hits(4, "a0000000-0000-0000-0000-000000000005", 1, false);
    EXPECT_EQ(XPath(xml, "count(//ReportItem)"), "2");
    // A hit at column 0 has no text before it.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@StartPos)"), "0");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@EndPos)"), "5");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@Color)"), "14540253");
    // The section holds escaped text, so XPath returns the entity itself and not a bare ampersand.
    // The tab has become a space and another space follows the line.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/Text)"), "Smith &amp; Jones said it ");
    // The hit "&" is escaped: its end moves by the four extra characters.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@StartPos)"), "6");
    // The hit is the single character at column 6. Escaped as "&amp;" it takes five, so the end is
    // 6 + 5 = 11 instead of 7.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@EndPos)"), "11");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@Page)"), "5");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@Line)"), "3");

    // Conflating, the representative row gives the words of its whole group.
    const std::string conflated = Hits(4, "a0000000-0000-0000-0000-000000000005", 1, true);
    EXPECT_EQ(XPath(conflated, "count(//ReportItem)"), "2");
    // The second word carries ReportID 1, that of the representative row, though its own row has
    // index 2.
    EXPECT_EQ(XPath(conflated, "string(//ReportItem[2]/@ReportID)"), "1");
    EXPECT_EQ(XPath(conflated, "string(//ReportItem[2]/@EndPos)"), "11");
}

TEST_F(TranscriptHitsTest, AnnotationHitsSpanTheirRangeInTheirIssuesColour) {
    const std::string xml = Hits(1, "a0000000-0000-0000-0000-000000000006", 1, false);
    EXPECT_EQ(XPath(xml, "count(//ReportItem)"), "1");
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@StartPos)"), "6");
    // Columns 6 to 13 cover "& Jones", seven characters. The ampersand adds four when escaped, so
    // the end is 13 + 4 = 17.
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@EndPos)"), "17");
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@Color)"), "255");
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@Line)"), "3");
}

TEST_F(TranscriptHitsTest, SummaryHitsAndAMissingTranscript) {
    const std::string summaries = Hits(10, "a0000000-0000-0000-0000-000000000007", 2, false);
    // For a summary, EndPos is the line where it ends, 9 from 264448, and not a character
    // position; StartPos 4 agrees with the page of that location. The text is that of summary 9,
    // escaped inside its section.
    EXPECT_EQ(summaries, "<ReportItems><ReportItem ReportID=\"1\" AnnotID=\"0\" Page=\"4\" Line=\"2\" IsQuickMark=\"0\" "
                         "StartPos=\"4\" EndPos=\"9\" Color=\"111\"><Text><![CDATA[Cross &amp; redirect]]></Text>"
                         "</ReportItem>\n</ReportItems>");
    qvtest::LogWatch log;
    // Transcript 3 is one that OpenTranscriptLines answers with null. The writer logs it and
    // leaves the reply empty, while Write still returns true.
    EXPECT_EQ(Hits(4, "a0000000-0000-0000-0000-000000000005", 3, false), "");
    EXPECT_NE(log.Text().find("No Transcript found in CRptTranscriptFolder::Expand"), std::string::npos);
}

// The limit is 50 characters. The first text has 60 with a space at index 30, so it ends there; 50
// characters exactly stay whole, and 60 without a delimiter are cut hard at 50. The space at index
// 1 is passed over and the text cut at 50, while the comma at index 2 is taken as the boundary.
TEST(DocumentHitText, LongTextsAreCutAtAWordBoundary) {
    const std::string thirty(30, 'x');
    EXPECT_EQ(CNavPaneXmlStream::CutDocumentText(thirty + " " + std::string(29, 'y')), thirty);
    EXPECT_EQ(CNavPaneXmlStream::CutDocumentText(std::string(50, 'z')), std::string(50, 'z'));
    EXPECT_EQ(CNavPaneXmlStream::CutDocumentText(std::string(60, 'z')), std::string(50, 'z'));
    EXPECT_EQ(CNavPaneXmlStream::CutDocumentText("a " + std::string(58, 'z')), "a " + std::string(48, 'z'));
    EXPECT_EQ(CNavPaneXmlStream::CutDocumentText("ab," + std::string(57, 'z')), "ab");
}

namespace {

// Builds a real exhibit file for document 2, so hit words come from its stored page and word data.
// Marked then cuts the text between StartPos and EndPos out of a reply, which lets a test name the
// word it expects instead of its position.
class DocumentHitsTest : public NavPaneTest {
protected:
    static constexpr const char* kText = "one two three four five six seven eight nine ten eleven twelve & thirteen";
    void SetUp() override {
        NavPaneTest::SetUp();
        // The file must lie where the case looks for the exhibit with guid dg2, and its folder may
        // not exist yet.
        const std::string pex = Db().GetExhibitPath("dg2");
        std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
        const auto doc = vtfixture::MakeDocument({{{kText}, "", ""}}, 1);
        const std::string native = m_dir.Path() + "/memo.txt", pages = m_dir.Path() + "/pages.xml",
                          words = m_dir.Path() + "/words.xml";
        qvtest::WriteText(native, kText);
        qvtest::WriteText(pages, doc.pageXml);
        qvtest::WriteText(words, doc.wordXml);
        CPexAuxData aux;
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, 1, &aux, pages, words), kPexBuildOk);
        // A search (D1) whose first hit, "seven", stands for a group of four;
        // an annotation report (D2) over "five six seven"; an image hit.
        Sqlite("INSERT INTO QVReportResultItems VALUES"
               " (1, 'a0000000-0000-0000-0000-000000000008', 14, 2, 0, 29, 0, 0, 0, 0, 1, 1, NULL),"
               " (2, 'a0000000-0000-0000-0000-000000000008', 14, 2, 0, 35, 0, 0, 0, 0, 0, 1, NULL),"
               " (3, 'a0000000-0000-0000-0000-000000000008', 14, 2, 0, 41, 0, 0, 0, 0, 0, 1, NULL),"
               " (4, 'a0000000-0000-0000-0000-000000000008', 14, 2, 0, 900, 0, 0, 0, 0, 0, 1, NULL),"
               " (1, 'a0000000-0000-0000-0000-000000000009', 14, 2, 4, 20, 34, 0, 0, 0, 1, 1, NULL),"
               " (1, 'a0000000-0000-0000-0000-00000000000a', 14, 1, 2, 0, 0, 0, 0, 3, 1, 1, NULL);");
    }
    std::string DocHits(int32_t reportType, const std::string& guid, int32_t docId, bool conflate) {
        return Reply(reportType, guid, 2, -1, docId, 14, 35, conflate);
    }
    // Returns "?" when the positions do not fit the text. The check comes before substr, which
    // throws when the start lies beyond the end of the string.
    static std::string Marked(const std::string& xml, int item) {
        const std::string at = "//ReportItem[" + std::to_string(item) + "]";
        const std::string text = XPath(xml, "string(" + at + "/Text)").value_or("");
        const int start = std::stoi(XPath(xml, "string(" + at + "/@StartPos)").value_or("0"));
        const int end = std::stoi(XPath(xml, "string(" + at + "/@EndPos)").value_or("0"));
        return start < 0 || end < start || static_cast<size_t>(end) > text.size() ? "?" : text.substr(start, end - start);
    }
};

}  // namespace

TEST_F(DocumentHitsTest, SearchHitsCarryTheirWordInContextAndTheGroupsOtherWords) {
    const std::string single = DocHits(4, "a0000000-0000-0000-0000-000000000008", 2, false);
    EXPECT_EQ(XPath(single, "count(//ReportItem)"), "4");
    EXPECT_EQ(Marked(single, 1), "seven");
    EXPECT_EQ(Marked(single, 2), "eight");
    EXPECT_EQ(XPath(single, "string(//ReportItem[1]/@Page)"), "1");
    EXPECT_EQ(XPath(single, "string(//ReportItem[1]/@Color)"), "14540253");
    // Without conflation each row gives its own item, so location 900 still appears, with "error!"
    // in place of its text.
    EXPECT_EQ(XPath(single, "string(//ReportItem[4]/Text)"), "error!");

    // Conflated: the representative row, then each further word of its
    // group at its distance from the first, until one lies beyond the text.
    const std::string conflated = DocHits(4, "a0000000-0000-0000-0000-000000000008", 2, true);
    EXPECT_EQ(XPath(conflated, "count(//ReportItem)"), "3");
    EXPECT_EQ(Marked(conflated, 1), "seven");
    EXPECT_EQ(Marked(conflated, 2), "eight");
    EXPECT_EQ(Marked(conflated, 3), "nine");
    // The third word comes from row 3 but is reported under row 1, the representative of the
    // group.
    EXPECT_EQ(XPath(conflated, "string(//ReportItem[3]/@ReportID)"), "1");
}

TEST_F(DocumentHitsTest, AnnotationHitsSpanTheirTextAndImagesSayImage) {
    const std::string xml = DocHits(1, "a0000000-0000-0000-0000-000000000009", 2, false);
    EXPECT_EQ(XPath(xml, "count(//ReportItem)"), "1");
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@StartPos)"), "0");
    // rfind with position 0 can match only at the start, so this checks a prefix and allows
    // further characters after the words.
    EXPECT_EQ(XPath(xml, "string(//ReportItem/Text)").value_or("").rfind("five six seven", 0), 0u);
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@EndPos)"),
              std::to_string(XPath(xml, "string(//ReportItem/Text)").value_or("").size()));
    EXPECT_EQ(XPath(xml, "string(//ReportItem/@Color)"), "111");

    // The page comes from the row's Page column. EndPos 7 is the length of "[Image]", so the whole
    // placeholder is marked.
    EXPECT_EQ(DocHits(1, "a0000000-0000-0000-0000-00000000000a", 1, false),
              "<ReportItems><ReportItem ReportID=\"1\" AnnotID=\"0\" Page=\"3\" Color=\"111\" StartPos=\"0\" "
              "EndPos=\"7\"><Text>[Image]</Text></ReportItem>\n</ReportItems>");
}
