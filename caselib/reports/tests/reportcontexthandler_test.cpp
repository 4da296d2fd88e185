// The report context handler over a case made by the case creator: the
// search engine and the page images are stand-ins that record what they
// are asked, the native document's text lines come from page and word XML
// written for the test.
#include "caselib/reports/reportcontexthandler.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "docviewer/tests/vtfixture.h"
#include "bundle/pexfile.h"
#include "image/imagedefaults.h"
#include "image/qvimagefi.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <filesystem>

#include <fstream>
#include <tuple>

namespace {

SResultSetRow HitRow(uint16_t kind, uint32_t item, uint32_t sub, uint16_t page, uint32_t l1, uint32_t l2,
                     uint32_t l3 = 0, uint32_t l4 = 0) {
    SResultSetRow r;
    r.docType = kind;
    r.localId = item;
    r.score = sub;
    r.page = page;
    r.position = l1;
    r.position2 = l2;
    r.contextStart = l3;
    r.contextEnd = l4;
    return r;
}

// Records the context options and the row it is asked about.
class ContextSearch : public CSearchSD {
public:
    void SetContextOptions(uint32_t lines, uint32_t pairs, bool page, uint32_t width, uint32_t height,
                           uint32_t textLines, bool textPage, bool wholePairs) override {
        options = std::make_tuple(lines, pairs, page, width, height, textLines, textPage, wholePairs);
    }
    int32_t GetHitContext(const SResultSetRow& row, uint32_t& start, uint32_t& end) override {
        askedFor = row.localId;
        ++calls;
        if (result != ESCR_OK)
            return result;
        start = 0x00030100;
        end = 0x00030504;
        return ESCR_OK;
    }
    std::tuple<uint32_t, uint32_t, bool, uint32_t, uint32_t, uint32_t, bool, bool> options{};
    uint32_t askedFor = 0;
    int calls = 0;
    int32_t result = ESCR_OK;
};

struct CropCall {
    std::string path;
    int page;
    double x, y, w, h;
    std::string target;
};

// Pages of 5000 x 3000 pixels; crops recorded, scale 0.5.
class PageImages : public IReportImageSource {
public:
    explicit PageImages(std::vector<CropCall>& calls) : m_calls(calls) {}
    bool PageSize(const std::string&, int, double& width, double& height) override {
        width = 5000;
        height = 3000;
        return true;
    }
    bool CropToJpeg(const std::string& path, int page, double x, double y, double w, double h,
                    const std::string& target, float& scale) override {
        m_calls.push_back({path, page, x, y, w, h, target});
        scale = 0.5f;
        return true;
    }
    std::vector<CropCall>& m_calls;
};

class ContextHandlerTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)") +
               "INSERT INTO WIDocuments (WIDocId, LocalId, Type, Status, Name) VALUES "
               "(40, 2, 1, 2, 'tx2'), (41, 1, 11, 2, 'rt1'), (42, 1, 1, 1, 'pending');");
        Open();
        m_options.context.transcripts.bShowAnnotText = true;
        m_options.context.transcripts.bAddlContext = true;
    }
    CReportOptionsEx m_options;
};

}  // namespace

TEST_F(ContextHandlerTest, WordIndexDocumentIdsOfIndexedItemsOnly) {
    CReportContextHandler h(&Db(), &m_options);
    EXPECT_EQ(h.GetDocWIId(2, 1), 40u);
    EXPECT_EQ(h.GetDocWIId(1, 11), 41u);
    EXPECT_EQ(h.GetDocWIId(1, 1), 0xFFFFFFFFu);  // not built yet
    EXPECT_EQ(h.GetDocWIId(9, 1), 0xFFFFFFFFu);
}

TEST_F(ContextHandlerTest, TranscriptContextsByTheOptions) {
    CReportContextHandler h(&Db(), &m_options);
    ContextSearch search;
    const SResultSetRow row = HitRow(12, 2, 0, 0, 0x00050300, 0x00050307);
    auto adjust = [&](const SResultSetRow& r) {
        uint32_t start = 0x00010100, end = 0x00010104;
        h.AdjustTranscriptContexts(&search, r, start, end);
        return std::make_pair(start, end);
    };
    using P = std::pair<uint32_t, uint32_t>;
    const P untouched{0x00010100, 0x00010104};

    // None of the three context kinds: no request.
    EXPECT_EQ(adjust(row), untouched);
    EXPECT_EQ(search.calls, 0);

    m_options.context.transcripts.bEntirePage = true;
    EXPECT_EQ(adjust(row), P(0x00030100, 0x000305FF));
    EXPECT_EQ(search.askedFor, 40u);  // the word index's id of the transcript
    EXPECT_EQ(search.options, std::make_tuple(0u, 0u, true, 0u, 0u, 10u, false, false));

    m_options.context.transcripts.bEntirePage = false;
    m_options.context.transcripts.bUseLines = true;
    m_options.context.transcripts.numLines = 6;
    m_options.context.transcripts.bIncludeQAPairs = true;
    adjust(row);
    EXPECT_EQ(search.options, std::make_tuple(6u, 0u, false, 0u, 0u, 10u, false, true));

    m_options.context.transcripts.bUseLines = false;
    m_options.context.transcripts.bUseQAPairs = true;
    m_options.context.transcripts.numQAPairs = 2;
    adjust(row);
    EXPECT_EQ(search.options, std::make_tuple(0u, 2u, false, 0u, 0u, 10u, false, false));

    // A failed request ends on the row's own points.
    search.result = ESCR_POSITION_NOT_FOUND;
    EXPECT_EQ(adjust(row), P(0x00050300, 0x00050307));
    search.result = ESCR_OK;

    // A realtime transcript through document type 11.
    adjust(HitRow(26, 1, 0, 0, 0, 0));
    EXPECT_EQ(search.askedFor, 41u);

    // Another kind, no search engine, no word-index document, the
    // additional context off: the caller's points, the end column kept.
    const int before = search.calls;
    EXPECT_EQ(adjust(HitRow(1, 2, 0, 0, 0, 0)), untouched);
    uint32_t start = 1, end = 2;
    h.AdjustTranscriptContexts(nullptr, row, start, end);
    EXPECT_EQ(P(start, end), P(1, 2));
    EXPECT_EQ(adjust(HitRow(12, 9, 0, 0, 0, 0)), untouched);
    m_options.context.transcripts.bAddlContext = false;
    EXPECT_EQ(adjust(row), untouched);
    EXPECT_EQ(search.calls, before);

    CReportContextHandler noOptions(&Db(), nullptr);
    start = 1;
    end = 2;
    noOptions.AdjustTranscriptContexts(&search, row, start, end);
    EXPECT_EQ(P(start, end), P(1, 2));
}

namespace {

// Opens every document's text from one made-up document, and counts it.
class TextContextHandler : public CReportContextHandler {
public:
    TextContextHandler(CBinderDB* db, CReportOptionsEx* options, const vtfixture::SDocument& doc,
                       const std::string& folder)
        : CReportContextHandler(db, options), m_doc(doc), m_folder(folder) {}
    std::vector<std::string> opened;

protected:
    bool OpenTextLines(CViewerTechLines& lines, const std::string& path) override {
        opened.push_back(path);
        std::ofstream(m_folder + "/page.xml") << m_doc.pageXml;
        std::ofstream(m_folder + "/word.xml") << m_doc.wordXml;
        return lines.OpenFiles(m_folder + "/page.xml", m_folder + "/word.xml", path) &&
               lines.ParseParagraphs(m_doc.bodies.front().first, m_doc.bodies.back().second + 1);
    }

private:
    vtfixture::SDocument m_doc;
    std::string m_folder;
};

std::vector<std::string> Texts(const std::vector<ParagraphLine>& lines) {
    std::vector<std::string> out;
    for (const ParagraphLine& l : lines)
        out.push_back(l.text);
    return out;
}

}  // namespace

TEST_F(ContextHandlerTest, TextLinesAroundANativeHit) {
    const auto doc = vtfixture::MakeDocument(
        {{{"Alpha one.", "Bravo two.", "Charlie three.", "Delta four.", "Echo five."}, "", ""},
         {{"Foxtrot six.", "Golf seven."}, "", ""}});
    TextContextHandler h(&Db(), &m_options, doc, m_dir.Path());
    const SResultSetRow row = HitRow(5, 2, 0, 1, 0, 0);  // document 2, a native document
    const uint32_t charlie = doc.paragraphs[2].first;

    std::vector<ParagraphLine> lines;
    h.GetTextContext(row, charlie, charlie + 3, lines, true);
    EXPECT_EQ(Texts(lines).size(), 1u);  // no additional context: the hit's own line

    m_options.context.textDocs.bAddlContext = true;
    m_options.context.textDocs.numLines = 3;  // one above, two below
    h.GetTextContext(row, charlie, charlie + 3, lines, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front().text.substr(0, 5), "Bravo");
    EXPECT_EQ(lines.back().text.substr(0, 4), "Echo");

    m_options.context.textDocs.bEntirePage = true;
    h.GetTextContext(row, charlie, charlie + 3, lines, false);
    EXPECT_EQ(lines.size(), 5u);  // the whole first page
    h.GetTextContext(row, doc.paragraphs[5].first, doc.paragraphs[5].first + 2, lines, true);
    EXPECT_EQ(lines.size(), 2u);

    // Four hits in the same document: its text was opened once.
    EXPECT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.GetTextOpenCount(), 1);
    EXPECT_NE(h.opened[0].find("dg2.pex"), std::string::npos);

    // A transcript row has no native file: the list stays.
    h.GetTextContext(HitRow(1, 1, 0, 0, 0, 0), 0, 0, lines, true);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(h.GetContentPath(HitRow(1, 1, 0, 0, 0, 0)), "");

    // A hit in another document is that document's file, not the first one's.
    EXPECT_NE(h.GetContentPath(HitRow(5, 1, 0, 1, 0, 0)).find("dg1.pex"), std::string::npos);
    h.GetTextContext(HitRow(5, 1, 0, 1, 0, 0), charlie, charlie + 3, lines, true);
    ASSERT_EQ(h.opened.size(), 2u);
    EXPECT_NE(h.opened[1].find("dg1.pex"), std::string::npos);
}

TEST_F(ContextHandlerTest, ImageSlicesOfHitsAndAnnotations) {
    std::vector<CropCall> crops;
    CReportContextHandler h(&Db(), &m_options);
    h.SetImageSource(std::make_unique<PageImages>(crops));
    h.GetImageDataHandler().SetAbsoluteFolder("/tmp/slices/");
    h.GetImageDataHandler().SetRelativeFolder("images/");
    SImageXY ul, lr;

    // Slices not asked for: true, nothing cut.
    EXPECT_TRUE(h.GetImageSlice(HitRow(27, 1, 0, 1, 10, 20, 30, 5), ul, lr, true));
    EXPECT_TRUE(crops.empty());
    EXPECT_EQ(h.GetImageDataHandler().GetFileName(), "");

    auto& img = m_options.context.imageDocs;
    img.bShowAnnot = true;
    img.bAddlContext = true;
    img.bPixels = true;
    img.numWidth = 4000;
    img.numHeight = 1000;

    // A search hit in an image 100 pixels from the left edge: left 0,
    // right grown by 2000; top 0, bottom grown by 500.
    ASSERT_TRUE(h.GetImageSlice(HitRow(27, 1, 0, 2, 200, 300, 400, 100), ul, lr, true));
    EXPECT_EQ(std::make_tuple(ul.x, ul.y, lr.x, lr.y), std::make_tuple(0, 0, 2400, 800));
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].page, 1);
    EXPECT_EQ(std::make_tuple(crops[0].x, crops[0].y, crops[0].w, crops[0].h), std::make_tuple(0.0, 0.0, 2400.0, 800.0));
    EXPECT_NE(crops[0].path.find("dg1.pex"), std::string::npos);
    EXPECT_EQ(crops[0].target, "/tmp/slices/dg1-1-0-320-0-960.jpg");
    const CImageDataHandler& d = h.GetImageDataHandler();
    EXPECT_EQ(d.GetFileName(), "images/dg1-1-0-320-0-960.jpg");
    EXPECT_EQ(d.GetKind(), "SearchHit");
    EXPECT_EQ(d.GetColor(), "#C4C4C4");
    EXPECT_EQ(d.GetGUID(), "dg1");
    EXPECT_EQ(std::make_tuple(d.GetWidth(), d.GetHeight()), std::make_tuple(1200, 400));
    EXPECT_EQ(d.GetWrittenFiles().size(), 1u);

    // A document search hit ignores the margins: its box is packed in
    // Location3 (left, top) and Location4 (right, bottom).
    ASSERT_TRUE(h.GetImageSlice(HitRow(2, 1, 0, 1, 0, 0, 20 << 16 | 10, 60 << 16 | 50), ul, lr, false));
    EXPECT_EQ(std::make_tuple(ul.x, ul.y, lr.x, lr.y), std::make_tuple(10, 20, 50, 60));
    // Without the file: corners kept, scale, width and height 0.
    EXPECT_EQ(crops.size(), 1u);
    EXPECT_EQ(std::make_tuple(d.GetScale(), d.GetWidth(), d.GetHeight()), std::make_tuple(0.0f, 0, 0));
    EXPECT_EQ(d.GetWrittenFiles().size(), 1u);

    // The whole page, cut at the page's size; past the page is cut too.
    img.bEntirePage = true;
    ASSERT_TRUE(h.GetImageSlice(HitRow(2, 1, 0, 1, 0, 0, 20 << 16 | 10, 60 << 16 | 50), ul, lr, false));
    EXPECT_EQ(std::make_tuple(ul.x, ul.y, lr.x, lr.y), std::make_tuple(0, 0, 5000, 3000));
    img.bEntirePage = false;
    img.bPixels = false;
    ASSERT_TRUE(h.GetImageSlice(HitRow(27, 1, 0, 1, 100, 9000, 9000, 50), ul, lr, false));
    EXPECT_EQ(std::make_tuple(ul.x, ul.y, lr.x, lr.y), std::make_tuple(50, 100, 5000, 3000));

    // An empty rectangle.
    EXPECT_FALSE(h.GetImageSlice(HitRow(27, 1, 0, 1, 100, 100, 400, 50), ul, lr, true));

    // A document whose GUID would lead out of the case's folders gives no
    // page and no slice file.
    Sqlite("INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags, "
           "NumImages, IsImage) VALUES (9, '../../escape', 'Odd', '', '', '', '', '', 0, 1, '1');");
    const size_t before = crops.size();
    EXPECT_FALSE(h.GetImageSlice(HitRow(27, 9, 0, 1, 10, 20, 30, 5), ul, lr, true));
    EXPECT_EQ(crops.size(), before);
}

TEST_F(ContextHandlerTest, AnAnnotationSliceTakesInTheAnnotationAndItsColour) {
    std::vector<CropCall> crops;
    m_options.context.imageDocs.bShowAnnot = true;
    CReportContextHandler h(&Db(), &m_options);
    h.SetImageSource(std::make_unique<PageImages>(crops));
    SImageXY ul, lr;
    // Annotation 2 (rectangle top 10, bottom 40, right 30, left 5) has no
    // primary issue: the case's default issue colour.
    ASSERT_TRUE(h.LoadAnnotation(2));
    ASSERT_TRUE(h.GetImageSlice(HitRow(14, 1, 2, 1, 20, 60, 25, 8), ul, lr, true));
    EXPECT_EQ(std::make_tuple(ul.x, ul.y, lr.x, lr.y), std::make_tuple(5, 10, 30, 60));
    EXPECT_EQ(h.GetImageDataHandler().GetKind(), "Annotation");
    EXPECT_EQ(h.GetImageDataHandler().GetColor(), "#00FFFF");

    // Annotation 1's primary issue is "Fraud" (red).
    Sqlite("UPDATE Annotation SET DocumentId = 1, TranscriptId = NULL WHERE AnnotationId = 1;");
    ASSERT_TRUE(h.LoadAnnotation(1));
    ASSERT_TRUE(h.GetImageSlice(HitRow(14, 1, 1, 1, 20, 60, 25, 8), ul, lr, true));
    EXPECT_EQ(h.GetImageDataHandler().GetColor(), "#FF0000");
}

// Through the image library: a page picture at the document's place, the
// slice read back with ImageMagick's identify.
TEST_F(ContextHandlerTest, TheImageLibraryCutsTheSliceFile) {
    QvImage::InstallImageLibrary();
    m_options.context.imageDocs.bShowAnnot = true;
    CReportContextHandler h(&Db(), &m_options);
    SImageXY ul, lr;
    // No page picture yet.
    EXPECT_FALSE(h.GetImageSlice(HitRow(27, 1, 0, 1, 50, 150, 200, 100), ul, lr, true));

    const std::string exhibits = CBinderContentFiles(m_project).GetExhibitFolder();
    std::filesystem::create_directories(exhibits);
    // The page picture drawn by ImageMagick, packed as the document's
    // portable exhibit.
    const std::string png = m_dir.Path() + "/page1.png";
    ASSERT_TRUE(qvtest::RunToolText({"convert", "-size", "400x300", "xc:white", "-fill", "black", "-draw",
                                     "rectangle 100,50 200,150", "PNG24:" + png},
                                    {})
                    .has_value());
    CAddFilePEX page("", "page1.png", png, 1);
    CPexAuxData aux;
    aux.IsImage = true;
    ASSERT_TRUE(CWriterPEX().BuildPackage(exhibits + "dg1.pex", &aux, &page, nullptr, nullptr, nullptr));
    const std::string slices = m_dir.Path() + "/slices/";
    std::filesystem::create_directories(slices);
    h.GetImageDataHandler().SetAbsoluteFolder(slices);
    ASSERT_TRUE(h.GetImageSlice(HitRow(27, 1, 0, 1, 50, 150, 200, 100), ul, lr, true))
        << QvImage::LastImageMessage();
    const std::string slice = slices + "dg1-0-32-96-64-c8.jpg";
    EXPECT_EQ(h.GetImageDataHandler().GetAbsolutePath(), slice);
    auto info = qvtest::RunToolText({"identify", "-format", "%m %w %h", slice}, {});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, "JPEG 100 100");
    EXPECT_EQ(h.GetImageDataHandler().GetWidth(), 100);
    EXPECT_EQ(h.GetImageDataHandler().GetScaleText(), "1.000000");

    // A slice whose write fails midway: false, and the slice of the same
    // name written before stays whole.
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC, ".jpg");
        EXPECT_FALSE(h.GetImageSlice(HitRow(27, 1, 0, 1, 50, 150, 200, 100), ul, lr, true));
    }
    info = qvtest::RunToolText({"identify", "-format", "%m %w %h", slice}, {});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, "JPEG 100 100");
}
