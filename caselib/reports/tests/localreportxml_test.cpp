// A local case's annotation and report navigation XML through the case
// database's own operations, with and without the installed writer; the
// documents it fills are saved and read back with xmllint.
#include "caselib/reports/localreportxml.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "binderdb/contentfiles.h"
#include "bundle/pexfile.h"
#include "docviewer/tests/vtfixture.h"
#include "image/imagedefaults.h"
#include "image/qvimagefi.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"
#include "util/xmldoc.h"

#include <filesystem>

namespace {

using reptest::XPath;

const char* const kAnnotReport = "a0000000-0000-0000-0000-000000000001";
const char* const kHitReport = "a0000000-0000-0000-0000-000000000003";

class LocalReportXmlTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)"));
        Open();
    }
    void TearDown() override {
        SetLocalReportXmlWriter(nullptr);
        ReportCaseTest::TearDown();
    }

    // The transcript file of that GUID: one page of two lines.
    void WriteTranscript(const std::string& guid) {
        using namespace ptxfixture;
        Spec spec;
        Record record;
        record.lines = {{1, "Q.  Where were you?", {}}, {2, "A.  At home.", {}}};
        record.classes = {0x1002, 0x1004};
        spec.pages.push_back({1, EncodeRecord(record), {}, 0});
        const std::string folder = CBinderContentFiles(m_project).GetProjectFolder() + "/Transcripts/";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFile(folder + guid + ".ptx", Build(spec, m_dir.Path())));
    }

    // The document's text as saved to a file.
    std::string Saved(XMLDoc& document) {
        const std::string path = m_dir.Path() + "/saved.xml";
        EXPECT_TRUE(document.SaveAs(path));
        return qvtest::ReadText(path);
    }
};

}  // namespace

TEST_F(LocalReportXmlTest, WithoutTheWriterTheLocalCaseAnswersFalse) {
    SetLocalReportXmlWriter(nullptr);
    XMLDoc doc;
    EXPECT_FALSE(Db().GetAnnotationXML(12, "dg1", doc, nullptr));
    EXPECT_FALSE(Db().GetReportNavXML(kAnnotReport, doc, 0));
    EXPECT_FALSE(Db().GetReportNavTypeXML(kAnnotReport, 1, 0, 1, doc, 0));
    EXPECT_FALSE(Db().GetReportNavDocAnnotXML(kHitReport, 2, 8, 4, 1, 12, doc, 0, 0));
}

TEST_F(LocalReportXmlTest, AnImageItemsAnnotationsComeFromTheInstalledWriter) {
    bnd::InstallLocalReportXmlWriter();
    XMLDoc doc;
    ASSERT_TRUE(Db().GetAnnotationXML(12, "dg1", doc, nullptr));
    const std::string xml = Saved(doc);
    EXPECT_EQ(XPath(xml, "count(/GetFileAnnotationNavOK/Annot)"), "1") << xml;
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@ID)"), "2");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@Attachment)"), "C:\\a&b.doc");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot)"), "[Image]");

    // No annotations, no such item, another kind's GUID, a transcript
    // without a session manager: false.
    XMLDoc none;
    EXPECT_FALSE(Db().GetAnnotationXML(12, "dg3", none, nullptr));
    EXPECT_FALSE(Db().GetAnnotationXML(12, "nosuch", none, nullptr));
    EXPECT_FALSE(Db().GetAnnotationXML(12, "tg1", none, nullptr));
    EXPECT_FALSE(Db().GetAnnotationXML(0, "tg1", none, nullptr));
}

TEST_F(LocalReportXmlTest, ATranscriptsAnnotationsCarryTheirLineFromTheFile) {
    // Annotation 1 covers columns 4 to 9 of the first page's line 1 (page
    // indexes count from 0); annotation 3 goes to the other transcript.
    Sqlite("UPDATE Annotation SET RawLocation1 = 260, RawLocation2 = 265, DisplayLocationCache = 256 "
           "WHERE AnnotationId = 1; UPDATE Annotation SET TranscriptId = 2 WHERE AnnotationId = 3;");
    WriteTranscript("tg1");
    bnd::InstallLocalReportXmlWriter();
    CTXSessionMgr sessions;
    XMLDoc doc;
    ASSERT_TRUE(Db().GetAnnotationXML(0, "tg1", doc, &sessions));
    const std::string xml = Saved(doc);
    EXPECT_EQ(XPath(xml, "count(/GetFileAnnotationNavOK/Annot)"), "1") << xml;
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@ID)"), "1");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@StartIndex)"), "4");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@EndIndex)"), "9");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot/@PrimaryIssueID)"), "1");
    EXPECT_EQ(XPath(xml, "string(/GetFileAnnotationNavOK/Annot)"), "Q.  Where were you?");

    // A transcript whose file is missing: false.
    XMLDoc missing;
    EXPECT_FALSE(Db().GetAnnotationXML(0, "tg2", missing, &sessions));
}

TEST_F(LocalReportXmlTest, TheNavigationOperationsGiveTheRepliesOfTheirRequests) {
    bnd::InstallLocalReportXmlWriter();
    XMLDoc types;
    ASSERT_TRUE(Db().GetReportNavXML(kAnnotReport, types, 0));
    std::string xml = Saved(types);
    EXPECT_EQ(XPath(xml, "count(/GetReportNavOK/RptType)"), "2") << xml;
    EXPECT_EQ(XPath(xml, "string(/GetReportNavOK/RptType[@ID='1']/@Count)"), "3");
    EXPECT_EQ(XPath(xml, "string(/GetReportNavOK/RptType[@ID='2']/@Count)"), "2");
    // The conflate flag reaches the writer.
    XMLDoc conflated;
    ASSERT_TRUE(Db().GetReportNavXML(kAnnotReport, conflated, 1));
    EXPECT_EQ(XPath(Saved(conflated), "string(/GetReportNavOK/RptType[@ID='1']/@Count)"), "2");

    XMLDoc items;
    ASSERT_TRUE(Db().GetReportNavTypeXML(kAnnotReport, 1, 7, 1, items, 0));
    xml = Saved(items);
    EXPECT_EQ(XPath(xml, "count(/ReportNav/ContentItem)"), "2") << xml;
    EXPECT_EQ(XPath(xml, "string(/ReportNav/ContentItem[1]/@GUID)"), "tg1");
    EXPECT_EQ(XPath(xml, "string(/ReportNav/ContentItem[1]/Text)"), "May 14, 2003   Smith & Co <depo>");

    // The group form is an issues report's: its issue list.
    XMLDoc issues;
    ASSERT_TRUE(Db().GetReportNavGroupXML(kAnnotReport, issues, -1, 0));
    xml = Saved(issues);
    EXPECT_EQ(XPath(xml, "name(/*)"), "ReportItems") << xml;
    EXPECT_EQ(XPath(xml, "count(/ReportItems/Issue)"), "3");
    EXPECT_EQ(XPath(xml, "string(/ReportItems/Issue[1]/@Name)"), "Breach & Delay");
    EXPECT_EQ(XPath(xml, "string(/ReportItems/Issue[3]/@Name)"), "(No Issue)");

    XMLDoc hits;
    ASSERT_TRUE(Db().GetReportNavDocAnnotXML(kHitReport, 2, 8, 4, 1, 12, hits, 0, 0));
    xml = Saved(hits);
    EXPECT_EQ(XPath(xml, "string(/ReportItems/ReportItem/@AnnotID)"), "2") << xml;

    // A report without rows: the empty forms still load.
    XMLDoc empty;
    ASSERT_TRUE(Db().GetReportNavXML("none", empty, 0));
    EXPECT_EQ(XPath(Saved(empty), "name(/*)"), "GetReportNavOK");
}

TEST_F(LocalReportXmlTest, TranscriptHitsAreReadThroughTheRealtimeSessionManager) {
    // An annotation report's hit in transcript 2 (transcript 1 is a
    // realtime one): annotation 1, moved to columns 4 to 9 of the first
    // page's line 1.
    Sqlite("INSERT INTO QVReportResultItems VALUES"
           " (1, 'a0000000-0000-0000-0000-000000000008', 12, 2, 1, 260, 265, 0, 0, 0, 1, 1, 1);"
           "UPDATE Annotation SET RawLocation1 = 260, RawLocation2 = 265, DisplayLocationCache = 256 "
           "WHERE AnnotationId = 1;");
    WriteTranscript("tg2");
    bnd::InstallLocalReportXmlWriter();
    XMLDoc hits;
    ASSERT_TRUE(Db().GetReportNavDocAnnotXML("a0000000-0000-0000-0000-000000000008", 1, 12, 1, 2, 35, hits, 0, 0));
    const std::string xml = Saved(hits);
    EXPECT_EQ(XPath(xml, "count(/ReportItems/ReportItem)"), "1") << xml;
    EXPECT_EQ(XPath(xml, "string(/ReportItems/ReportItem/@Page)"), "0");
    EXPECT_EQ(XPath(xml, "string(/ReportItems/ReportItem/@Line)"), "1");
    EXPECT_NE(XPath(xml, "string(/ReportItems/ReportItem/Text)").value_or("").find("Where"), std::string::npos) << xml;
}

TEST_F(LocalReportXmlTest, WithoutTheWriterALocalCaseHasNoExcerpts) {
    SetLocalReportXmlWriter(nullptr);
    CONTEXT_EXCERPT_PARAMS request;
    request.nAnnotId = 1;
    request.strText = "stale";
    EXPECT_FALSE(Db().GetContentExcerpt(request));
    EXPECT_EQ(request.strText, "");
}

TEST_F(LocalReportXmlTest, AnAnnotationsTranscriptExcerptComesThroughTheInstalledHandler) {
    // Annotation 1 moved to transcript 2 (a plain one, read through the
    // realtime controller's session manager the library installs).
    WriteTranscript("tg2");
    bnd::InstallLocalReportXmlWriter();
    struct Case {
        const char* name;
        int32_t raw1, raw2;
        const char* quickMark;
        const char* first;
        bool wantsSecondLine;
    };
    // Page 0 line 1 column 0 to line 2 column 255; a quick mark on
    // columns 4 to 9 of line 1 goes on to the end of its line.
    const Case cases[] = {{"both lines", 256, 767, "0", "Q.  Where were you?", true},
                          {"quick mark", 260, 265, "1", "Where were you?", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sqlite("UPDATE Annotation SET TranscriptId = 2, RawLocation1 = " + std::to_string(c.raw1) +
               ", RawLocation2 = " + std::to_string(c.raw2) + ", DisplayLocationCache = 256, IsQuickMark = '" +
               c.quickMark + "' WHERE AnnotationId = 1;");
        CONTEXT_EXCERPT_PARAMS request;
        request.nAnnotId = 1;
        request.bLineBreaks = true;
        qvtest::LogWatch log;
        ASSERT_TRUE(Db().GetContentExcerpt(request)) << log.Text();
        EXPECT_FALSE(request.bImage);
        EXPECT_EQ(request.nContentId, 2u);
        EXPECT_NE(request.strText.find(c.first), std::string::npos) << request.strText;
        EXPECT_EQ(request.strText.find("At home.") != std::string::npos, c.wantsSecondLine) << request.strText;
    }

    // An annotation that does not exist: false.
    CONTEXT_EXCERPT_PARAMS none;
    none.nAnnotId = 99;
    EXPECT_FALSE(Db().GetContentExcerpt(none));
}

TEST_F(LocalReportXmlTest, ANativeDocumentsExcerptIsItsLinesWithTheirPagesCited) {
    // Memo (document 2, native) as a text exhibit of six pages, one
    // paragraph each; annotation 4 runs from page 4 into page 6.
    const auto doc = vtfixture::MakeDocument({{{"Page one."}, "", ""},
                                              {{"Page two."}, "", ""},
                                              {{"Page three."}, "", ""},
                                              {{"Page four."}, "", ""},
                                              {{"Page five."}, "", ""},
                                              {{"Page six."}, "", ""}});
    const std::string pex = CBinderContentFiles(m_project).GetContentPath(12, "dg2");
    std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
    const std::string text = m_dir.Path() + "/memo.txt", pages = m_dir.Path() + "/memo-page.xml",
                      words = m_dir.Path() + "/memo-words.xml";
    qvtest::WriteText(text, "the memo");
    qvtest::WriteText(pages, doc.pageXml);
    qvtest::WriteText(words, doc.wordXml);
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, text, 1, &aux, pages, words), kPexBuildOk);
    Sqlite("UPDATE Annotation SET RawLocation1 = " + std::to_string(doc.paragraphs[3].first) +
           ", RawLocation2 = " + std::to_string(doc.paragraphs[5].first + 3) + " WHERE AnnotationId = 4;");
    bnd::InstallLocalReportXmlWriter();

    CONTEXT_EXCERPT_PARAMS request;
    request.nAnnotId = 4;
    qvtest::LogWatch log;
    ASSERT_TRUE(Db().GetContentExcerpt(request)) << log.Text();
    EXPECT_FALSE(request.bImage);
    EXPECT_EQ(request.strTitle, "Memo");
    EXPECT_EQ(request.strText, "Page four.\rPage five.\rPage six.\r\n\r\n(Memo at 4-6.)");

    // For an outline the citation is the title, without its brackets.
    CONTEXT_EXCERPT_PARAMS outline;
    outline.nAnnotId = 4;
    outline.bOutline = true;
    ASSERT_TRUE(Db().GetContentExcerpt(outline));
    EXPECT_EQ(outline.strTitle, "Memo at 4-6");
    EXPECT_EQ(outline.strText, "Page four.\rPage five.\rPage six.");

    // A document whose file has no text: false.
    std::filesystem::remove(pex);
    CONTEXT_EXCERPT_PARAMS missing;
    missing.nAnnotId = 4;
    EXPECT_FALSE(Db().GetContentExcerpt(missing));
}

TEST_F(LocalReportXmlTest, AnImageAnnotationsExcerptIsItsRegionCutFromItsPage) {
    // Exhibit A (document 1, imaged) as three page pictures drawn by
    // ImageMagick; the region starts right of the first two, so a crop
    // from either of them fails.
    QvImage::InstallImageLibrary();
    const std::string exhibits = CBinderContentFiles(m_project).GetExhibitFolder();
    std::filesystem::create_directories(exhibits);
    std::vector<std::unique_ptr<CAddFilePEX>> pages;
    const char* const sizes[] = {"100x100", "100x100", "400x300"};
    for (int i = 0; i < 3; ++i) {
        const std::string png = m_dir.Path() + "/page" + std::to_string(i + 1) + ".png";
        ASSERT_TRUE(qvtest::RunToolText({"convert", "-size", sizes[i], "xc:white", "PNG24:" + png}, {}).has_value());
        pages.push_back(std::make_unique<CAddFilePEX>("", "page" + std::to_string(i + 1) + ".png", png, 1));
        if (i > 0)
            pages[size_t(i) - 1]->Next = pages.back().get();
    }
    CPexAuxData aux;
    aux.IsImage = true;
    ASSERT_TRUE(CWriterPEX().BuildPackage(exhibits + "dg1.pex", &aux, pages.front().get(), nullptr, nullptr, nullptr));
    // Annotation 2 on page 3 (display location's high half): top 120,
    // bottom 220, right 350, left 150.
    Sqlite("UPDATE Annotation SET RawLocation1 = 120, RawLocation2 = 220, RawLocation3 = 350, RawLocation4 = 150, "
           "DisplayLocationCache = 196608 WHERE AnnotationId = 2;");
    bnd::InstallLocalReportXmlWriter();

    CONTEXT_EXCERPT_PARAMS request;
    request.nAnnotId = 2;
    qvtest::LogWatch log;
    ASSERT_TRUE(Db().GetContentExcerpt(request)) << log.Text() << QvImage::LastImageMessage();
    EXPECT_TRUE(request.bImage);
    EXPECT_EQ(request.strTitle, "(Exhibit A at 3.)");
    const std::filesystem::path image(request.strText);
    EXPECT_EQ(image.extension(), ".jpg");
    EXPECT_EQ(image.filename().string().substr(0, 7), "qvimage");
    const auto info = qvtest::RunToolText({"identify", "-format", "%m %w %h %x", request.strText}, {});
    std::filesystem::remove(image);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, "JPEG 200 100 72");

    // For an outline: the same picture at 100 dots per inch, the citation
    // as its title.
    CONTEXT_EXCERPT_PARAMS outline;
    outline.nAnnotId = 2;
    outline.bOutline = true;
    ASSERT_TRUE(Db().GetContentExcerpt(outline)) << log.Text();
    EXPECT_EQ(outline.strTitle, "Exhibit A at 3");
    const auto stamped =
        qvtest::RunToolText({"identify", "-units", "PixelsPerInch", "-format", "%w %h %x %y", outline.strText}, {});
    std::filesystem::remove(outline.strText);
    ASSERT_TRUE(stamped.has_value());
    EXPECT_EQ(*stamped, "200 100 100 100");

    // The same region on page 1 lies off it: false.
    Sqlite("UPDATE Annotation SET DisplayLocationCache = 65536 WHERE AnnotationId = 2;");
    CONTEXT_EXCERPT_PARAMS off;
    off.nAnnotId = 2;
    EXPECT_FALSE(Db().GetContentExcerpt(off));
    EXPECT_EQ(off.strText, "");
}
