// The annotation navigation reply, read back with xmllint.
#include "caselib/reports/annotxmlstream.h"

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

// Checks the annotation navigation reply of the transcript, image and native document writers
// against one seeded case. The fixture fills the case database and opens it; a test then asks a
// writer for the annotations of one item and inspects the text the stream collected. Exact text is
// compared where escaping or layout matters, and XPath queries read the rest. Transcript lines
// come from a stub, while the native test builds a package on disk. The data type passed with the
// item is 0 for a transcript and 12 for a document.
class AnnotNavTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)"));
        Open();
    }
};

// A transcript whose lines are given.
class FixedLinesTxStream : public CTxAnnotXmlStream {
public:
    using CTxAnnotXmlStream::CTxAnnotXmlStream;
    std::map<std::pair<uint32_t, uint32_t>, std::string> lines;

protected:
    // operator[] answers an empty string for a line the test did not set (and adds it to the map),
    // so a read of an unexpected line shows up as wrong text, not as a crash.
    std::string GetLineText(uint32_t page, uint32_t line) override { return lines[{page, line}]; }
};

}  // namespace

TEST_F(AnnotNavTest, AnItemWithoutAnnotationsGivesTheEmptyReply) {
    CImageContentAnnotXmlStream writer(&Db());
    auto out = reptest::NewStream();
    // The result is false here and for the refused type below, so it alone does not tell the two
    // apart; only the text does.
    EXPECT_FALSE(writer.WriteFileAnnotationNav(out, 3, 12));
    EXPECT_EQ(out->Text(), "<GetFileAnnotationNavOK />");
    // A data type without a content column opens nothing and writes nothing.
    auto none = reptest::NewStream();
    EXPECT_FALSE(writer.WriteFileAnnotationNav(none, 1, 7));
    EXPECT_EQ(none->Text(), "");
}

TEST_F(AnnotNavTest, ImageAnnotationsAreListedWithEscapedAttachments) {
    ASSERT_TRUE(IsContentImage(&Db(), 1, 12));
    EXPECT_FALSE(IsContentImage(&Db(), 2, 12));
    EXPECT_FALSE(IsContentImage(&Db(), 3, 12));  // NULL is no image
    EXPECT_FALSE(IsContentImage(&Db(), 1, 0));

    CImageContentAnnotXmlStream writer(&Db());
    auto out = reptest::NewStream();
    ASSERT_TRUE(writer.WriteFileAnnotationNav(out, 1, 12));
    // Loc1 to Loc4 are the rectangle's top, bottom, right and left edges. DispLoc 196608 is 3 *
    // 65536, page 3 in the high bits, and an image has no text span, so both indexes are -1. The
    // whole reply is compared, which pins the attribute order and line breaks as well.
    EXPECT_EQ(out->Text(),
              "<GetFileAnnotationNavOK>\n"
              "<Annot ID=\"2\" Loc1=\"10\" Loc2=\"40\" Loc3=\"30\" Loc4=\"5\" Loc5=\"-1\" DispLoc=\"196608\" "
              "StartIndex=\"-1\" EndIndex=\"-1\" Color=\"0\" UserID=\"7\" Attachment=\"C:\\a&amp;b.doc\" "
              "QuickMark=\"1\" PrimaryIssueID=\"-1\">[Image]</Annot>\n"
              "</GetFileAnnotationNavOK>\n");
    ASSERT_TRUE(reptest::WellFormed(out->Text()));
    EXPECT_EQ(XPath(out->Text(), "string(/GetFileAnnotationNavOK/Annot/@Attachment)"), "C:\\a&b.doc");
}

TEST_F(AnnotNavTest, TranscriptAnnotationsCarryTheirStartLineAndIndexes) {
    FixedLinesTxStream writer(&Db(), nullptr);
    const std::string line3 = "Q. Did you sign & <date> it?";
    writer.lines[{5, 3}] = line3;
    auto out = reptest::NewStream();
    ASSERT_TRUE(writer.WriteFileAnnotationNav(out, 1, 0));
    const std::string xml = out->Text();
    ASSERT_TRUE(reptest::WellFormed(xml)) << xml;
    // Ordered by display location: annotation 1 (one line), then 3 (to line 4).
    EXPECT_EQ(XPath(xml, "string(//Annot[1]/@ID)"), "1");
    EXPECT_EQ(XPath(xml, "string(//Annot[1]/@StartIndex)"), "10");
    EXPECT_EQ(XPath(xml, "string(//Annot[1]/@EndIndex)"), "20");
    EXPECT_EQ(XPath(xml, "string(//Annot[1]/@Color)"), "255");
    EXPECT_EQ(XPath(xml, "string(//Annot[1]/@PrimaryIssueID)"), "1");
    // The text is the whole start line, not just the span from 10 to 20.
    EXPECT_EQ(XPath(xml, "string(//Annot[1])"), line3);
    EXPECT_EQ(XPath(xml, "string(//Annot[2]/@ID)"), "3");
    EXPECT_EQ(XPath(xml, "string(//Annot[2]/@EndIndex)"), std::to_string(line3.size() - 1));
    EXPECT_EQ(XPath(xml, "string(//Annot[2]/@Color)"), "65280");
    EXPECT_NE(xml.find(">Q. Did you sign &amp; &lt;date&gt; it?</Annot>"), std::string::npos);
}

TEST_F(AnnotNavTest, NativeAnnotationsCarryTheTextBetweenTheirOffsets) {
    // Document 2 ("Memo") is native: its package in the case's Exhibits folder.
    const std::string pex = Db().GetExhibitPath("dg2");
    std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
    const auto doc = vtfixture::MakeDocument({{{"Hello brave world of <tags> & more"}, "", ""}}, 1);
    const std::string native = m_dir.Path() + "/memo.txt", pages = m_dir.Path() + "/pages.xml",
                      words = m_dir.Path() + "/words.xml";
    qvtest::WriteText(native, "Hello brave world of <tags> & more");
    qvtest::WriteText(pages, doc.pageXml);
    qvtest::WriteText(words, doc.wordXml);
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, 1, &aux, pages, words), kPexBuildOk);
    // Annotation 4 spans "brave world of <tags> &".
    Sqlite("UPDATE Annotation SET RawLocation1 = 7, RawLocation2 = 30 WHERE AnnotationId = 4;");

    auto writer = CreateContentAnnotXmlStream(&Db(), 2, "dg2", 12);
    ASSERT_NE(dynamic_cast<CNativeContentAnnotXmlStream*>(writer.get()), nullptr);
    auto out = reptest::NewStream();
    ASSERT_TRUE(writer->WriteFileAnnotationNav(out, 2, 12));
    ASSERT_TRUE(reptest::WellFormed(out->Text())) << out->Text();
    // Counted from 1, the b of brave is character 7 and the ampersand character 29, so location 30
    // lies one past the last character given back.
    EXPECT_EQ(XPath(out->Text(), "string(//Annot[1])"), "brave world of <tags> &");
    EXPECT_EQ(XPath(out->Text(), "string(//Annot[1]/@StartIndex)"), "-1");

    // An image item gets the image writer; a missing package answers ERROR!.
    EXPECT_NE(dynamic_cast<CImageContentAnnotXmlStream*>(CreateContentAnnotXmlStream(&Db(), 1, "dg1", 12).get()),
              nullptr);
    EXPECT_EQ(CreateContentAnnotXmlStream(&Db(), 1, "tg1", 0), nullptr);
    std::filesystem::remove(pex);
    qvtest::LogWatch log;
    auto missing = reptest::NewStream();
    // The same writer is asked again with the package gone. The call still succeeds and lists the
    // annotation; only its text is replaced, and the cause goes to the log.
    ASSERT_TRUE(writer->WriteFileAnnotationNav(missing, 2, 12));
    EXPECT_EQ(XPath(missing->Text(), "string(//Annot[1])"), "ERROR!");
    EXPECT_NE(log.Text().find("CViewerTechPageInfo.OpenPageXML("), std::string::npos);
}
