// The report navigation replies, read back with xmllint.
#include "caselib/reports/navpanexmlstream.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"

namespace {

using reptest::XPath;

class NavPaneTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::kReportRows);
        Open();
    }

    std::string Reply(int32_t reportType, const std::string& guid, int32_t navType = 0, int32_t issue = -1,
                      int32_t docId = -1, int32_t docType = 0, int32_t annotType = 35, bool conflate = false,
                      bool numbering = false) {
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
        EXPECT_TRUE(writer.Write(out, request, reportType));
        if (!out->Text().empty()) {
            EXPECT_TRUE(reptest::WellFormed(out->Text())) << out->Text();
        }
        return out->Text();
    }
};

}  // namespace

TEST_F(NavPaneTest, AReportWithoutRowsGivesTheEmptyForms) {
    EXPECT_EQ(Reply(1, "none"), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(1, "none", 1), "<ReportNav />");
    EXPECT_EQ(Reply(11, "none"), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(11, "none", 0, 4), "<GetReportNavOK/>");
    EXPECT_EQ(Reply(3, "none"), "<ReportItems></ReportItems>");
    EXPECT_EQ(Reply(4, "none", 8, -1, 1, 8, 0), "");
}

TEST_F(NavPaneTest, ReportTypesAreCountedInTheOrderTheyFirstOccur) {
    EXPECT_EQ(Reply(1, "R1"), "<GetReportNavOK><RptType Count=\"3\" ID=\"1\"></RptType>\n"
                              "<RptType Count=\"2\" ID=\"2\"></RptType>\n</GetReportNavOK>");
    // Conflating counts the representative rows only.
    EXPECT_EQ(Reply(1, "R1", 0, -1, -1, 0, 35, true),
              "<GetReportNavOK><RptType Count=\"2\" ID=\"1\"></RptType>\n"
              "<RptType Count=\"2\" ID=\"2\"></RptType>\n</GetReportNavOK>");
    // An issues report counts the rows of the issue asked for.
    EXPECT_EQ(Reply(3, "R1", 0, 2), "<GetReportNavOK><RptType Count=\"1\" ID=\"1\"></RptType>\n"
                                    "<RptType Count=\"1\" ID=\"2\"></RptType>\n</GetReportNavOK>");
}

TEST_F(NavPaneTest, ContentItemsAreListedOnceWithEscapedNames) {
    const std::string transcripts = Reply(1, "R1", 1);
    EXPECT_EQ(XPath(transcripts, "count(//ContentItem)"), "2");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/Text)"), "May 14, 2003   Smith & Co <depo>");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/@GUID)"), "tg1");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[1]/@AnnotType)"), "35");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[2]/Text)"), "Jones");
    EXPECT_EQ(XPath(transcripts, "string(//ContentItem[2]/@ReportID)"), "4");

    const std::string documents = Reply(1, "R1", 2);
    EXPECT_EQ(XPath(documents, "string(//ContentItem[1]/@IsImage)"), "1");
    EXPECT_EQ(XPath(documents, "string(//ContentItem[2]/@IsImage)"), "0");

    // Annotations name their content; two on one transcript give one item,
    // and in a conflated search the report id is the conflated group.
    const std::string annotations = Reply(4, "S1", 8, -1, -1, 0, 35, true);
    EXPECT_EQ(XPath(annotations, "count(//ContentItem)"), "2");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[1]/@ID)"), "1");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[1]/@AnnotType)"), "0");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/@AnnotType)"), "12");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/@ReportID)"), "3");
    EXPECT_EQ(XPath(annotations, "string(//ContentItem[2]/Text)"), "Exhibit A");
}

TEST_F(NavPaneTest, TheIssueListPutsItemsWithoutAnIssueLast) {
    const std::string xml = Reply(3, "R1");
    EXPECT_EQ(xml, "<ReportItems><Issue IssueID=\"2\" Count=\"2\" Name=\"Breach &amp; Delay\" Number=\"2\"></Issue>\n"
                   "<Issue IssueID=\"1\" Count=\"2\" Name=\"Fraud\" Number=\"1\"></Issue>\n"
                   "<Issue IssueID=\"0\" Count=\"1\" Name=\"(No Issue)\" Number=\"\"></Issue>\n</ReportItems>");
    // A numbering with markup in it still gives a document.
    Sqlite("UPDATE Issue SET Numbering = '1<&>' WHERE IssueId = 1;");
    EXPECT_EQ(XPath(Reply(3, "R1", 0, -1, -1, 0, 35, false, true), "string(//Issue[@IssueID='1']/@Number)"), "1<&>");
}

TEST_F(NavPaneTest, CharacterReportsListCharactersAndTheirDocumentTypes) {
    EXPECT_EQ(Reply(11, "C1"), "<ReportItems><Character CharacterID=\"1\" Count=\"2\"></Character>\n"
                               "<Character CharacterID=\"2\" Count=\"1\"></Character>\n</ReportItems>");
    EXPECT_EQ(Reply(11, "C1", 0, 1),
              "<ReportItems><CharacterDocTypeCount CharacterID=\"1\" DocType=\"12\" Count=\"1\"></CharacterDocTypeCount>\n"
              "<CharacterDocTypeCount CharacterID=\"1\" DocType=\"23\" Count=\"1\"></CharacterDocTypeCount>\n"
              "</ReportItems>");
    const std::string characters = Reply(11, "C1", 7);
    EXPECT_EQ(XPath(characters, "string(//ContentItem/Text)"), "Lee, Ann");
}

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
    const std::string xml = Reply(4, "S1", 8, -1, 1, 8, 0, true);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(XPath(xml, "count(//ReportItem)"), "3");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/Text)"), "Fraud");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@AnnotID)"), "1");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@EndPos)"), "5");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[1]/@Color)"), "111");
    // The hit "]]>&<y" is escaped inside its section, so the section holds.
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/Text)"), "]]&gt;&amp;&lt;y");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[2]/@EndPos)"), "6");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[3]/Text)"), "second");
    EXPECT_EQ(XPath(xml, "string(//ReportItem[3]/@ReportID)"), "4");
    // The document's annotation alone.
    EXPECT_EQ(XPath(Reply(4, "S1", 2, -1, 1, 8, 12), "string(//ReportItem/@AnnotID)"), "2");
}
