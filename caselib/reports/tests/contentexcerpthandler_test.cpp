// Content excerpts of a local case: the annotation's parameters, the
// document and image excerpts with their citations, and the failures.
#include "caselib/reports/contentexcerpthandler.h"
#include "caselib/reports/reportcontexthandler.h"

#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "binderdb/contentfiles.h"
#include "bundle/pexfile.h"
#include "search/searchsd.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"

#include <filesystem>
#include <optional>

namespace {

// Text pieces and image crops as the report's context handler and the
// image library would give them.
class FakeSourcesHandler : public CContentExcerptHandler {
public:
    using CContentExcerptHandler::CContentExcerptHandler;
    std::vector<STextPiece> pieces;
    bool cropWorks = true;
    std::string cropped;  // "pex page left top width height outline"

protected:
    std::vector<STextPiece> CollectTextPieces(uint32_t, int32_t, uint32_t, uint32_t, bool) override { return pieces; }
    bool ExtractImageRegion(const std::string& pex, int32_t page, int32_t left, int32_t top, int32_t width,
                            int32_t height, bool outline, std::string& path) override {
        // The directory is cut off, so the expected strings do not depend on where the test's case
        // lies. No file is written at the path given back; the tests check only that it is passed
        // on.
        cropped = pex.substr(pex.rfind('/') + 1) + " " + std::to_string(page) + " " + std::to_string(left) + " " +
                  std::to_string(top) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(outline);
        path = "/tmp/qvimage1234.jpg";
        return cropWorks;
    }
};

class ExcerptTest : public reptest::ReportCaseTest {
protected:
    // Adds annotation 5 to the seeded rows before the case is opened. A transcript point is packed
    // as page * 65536 + line * 256 + character: 2:5:9 is 131072 + 1280 + 9 = 132361, 2:5:4 is
    // 132356, and the display location 132352 is the same line with character 0.
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)"));
        // A quick mark on transcript 2 from 2:5:9 back to 2:5:4.
        Sqlite("INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1,"
               " RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache,"
               " RepresentativeTextCache, IsQuickMark) VALUES (5, 7, 2, '', '', 132361, 132356, 0, 0, 0, 132352, '', 1);");
        Open();
    }
};

}  // namespace

TEST(ExcerptFormats, TranscriptDatesAndCitations) {
    EXPECT_EQ(CContentExcerptHandler::FormatTranscriptDate(2003, 9, 4), "Sept. 4, 2003");
    EXPECT_EQ(CContentExcerptHandler::FormatTranscriptDate(2003, 5, 14), "May 14, 2003");
    EXPECT_EQ(CContentExcerptHandler::FormatTranscriptDate(2003, 13, 1), " 1, 2003");
    struct Case {
        int first, last;
        bool outline;
        const char* citation;
    };
    // A last page of -1 or equal to the first gives a single page. Without a first page the last
    // is ignored, as in the row with -1 and 2. An outline takes the bare form, without parentheses
    // and full stop.
    const Case cases[] = {{4, 6, false, "(Memo at 4-6.)"}, {4, 6, true, "Memo at 4-6"}, {3, -1, false, "(Memo at 3.)"},
                          {5, 5, false, "(Memo at 5.)"},   {-1, 2, false, "(Memo.)"},     {-1, -1, true, "Memo"}};
    for (const Case& c : cases)
        EXPECT_EQ(CContentExcerptHandler::FormatCitation("Memo", c.first, c.last, c.outline), c.citation);
}

// The request carries nothing but the annotation id; document type, content id and locations are
// filled in from the database. nDocType counts differently from the data type of the annotation
// navigation: here 12 is a transcript and 14 a document.
TEST_F(ExcerptTest, AQuickMarkByAnnotationIdAloneStandsForItsWholeLine) {
    CContentExcerptHandler handler(&Db(), nullptr, nullptr);
    CONTEXT_EXCERPT_PARAMS request;
    request.nAnnotId = 5;
    ASSERT_TRUE(handler.GetAnnotationParameters(request));
    EXPECT_EQ(request.nDocType, 12);
    EXPECT_EQ(request.nContentId, 2u);
    // The two ends are put in order, so the smaller 132356 becomes the start. It stays at
    // character 4; only the end is widened, to 255, the largest character value a packed point can
    // hold: 132352 + 255 = 132607.
    EXPECT_EQ(request.location.Raw1, static_cast<int32_t>(CTranscriptPoint(2, 5, 4).GetPacked()));
    EXPECT_EQ(request.location.Raw2, static_cast<int32_t>(CTranscriptPoint(2, 5, 255).GetPacked()));
    EXPECT_EQ(request.location.DispLoc, 132352);

    // An image quick mark keeps its rectangle.
    CONTEXT_EXCERPT_PARAMS image;
    image.nAnnotId = 2;
    ASSERT_TRUE(handler.GetAnnotationParameters(image));
    EXPECT_EQ(image.nDocType, 14);
    EXPECT_EQ(std::make_tuple(image.location.Raw1, image.location.Raw2, image.location.Raw3, image.location.Raw4),
              std::make_tuple(10, 40, 30, 5));

    CONTEXT_EXCERPT_PARAMS missing;
    missing.nAnnotId = 99;
    qvtest::LogWatch log;
    EXPECT_FALSE(handler.GetExcerpt(missing));
    EXPECT_TRUE(log.Text().find("Failed to load annotation from database, annotation id = 99") != std::string::npos);
}

TEST_F(ExcerptTest, ADocumentExcerptEndsWithItsCitation) {
    FakeSourcesHandler handler(&Db(), nullptr, nullptr);
    handler.pieces = {{"  first part", 4}, {"second", 6}, {"third\t", 5}};
    CONTEXT_EXCERPT_PARAMS request;
    request.nDocType = 14;
    request.nContentId = 2;
    ASSERT_TRUE(handler.GetExcerpt(request));
    EXPECT_FALSE(request.bImage);
    // The pieces are joined with a carriage return and trimmed at the outer ends; the citation
    // follows after a blank line. Its range takes the lowest and highest page of the pieces, 4 and
    // 6, though the last piece lies on page 5.
    EXPECT_EQ(request.strText, "first part\rsecond\rthird\r\n\r\n(Memo at 4-6.)");
    EXPECT_EQ(request.strTitle, "Memo");

    // The same request is used again, so GetExcerpt must replace text and title, not add to them.
    // In an outline the citation moves from the text into the title.
    request.bOutline = true;
    ASSERT_TRUE(handler.GetExcerpt(request));
    EXPECT_EQ(request.strText, "first part\rsecond\rthird");
    EXPECT_EQ(request.strTitle, "Memo at 4-6");

    handler.pieces.clear();
    qvtest::LogWatch log;
    EXPECT_FALSE(handler.GetExcerpt(request));
    EXPECT_TRUE(log.Text().find("Failed to get VT doc text.") != std::string::npos);
}

TEST_F(ExcerptTest, AnImageAnnotationGivesTheCroppedRegionAndACitedTitle) {
    FakeSourcesHandler handler(&Db(), nullptr, nullptr);
    CONTEXT_EXCERPT_PARAMS request;
    request.nAnnotId = 2;
    ASSERT_TRUE(handler.GetExcerpt(request));
    EXPECT_TRUE(request.bImage);
    // For an image strText carries the path of the cropped picture, so the citation goes into the
    // title even outside an outline.
    EXPECT_EQ(request.strText, "/tmp/qvimage1234.jpg");
    EXPECT_EQ(request.strTitle, "(Exhibit A at 3.)");
    // The stored edges become a size: 30 - 5 = 25 wide and 40 - 10 = 30 high, from left 5 and top
    // 10. The page handed to the crop is 2 where the citation says 3, so the crop's page number is
    // one lower.
    EXPECT_EQ(handler.cropped, "dg1.pex 2 5 10 25 30 0");

    handler.cropWorks = false;
    qvtest::LogWatch log;
    EXPECT_FALSE(handler.GetExcerpt(request));
    EXPECT_TRUE(log.Text().find("Failed to extract annotation image.") != std::string::npos);
}

TEST_F(ExcerptTest, FailuresAnswerFalse) {
    CContentExcerptHandler handler(&Db(), nullptr, nullptr);
    qvtest::LogWatch log;
    CONTEXT_EXCERPT_PARAMS other;
    other.nDocType = 8;  // an annotation is no content of its own
    EXPECT_FALSE(handler.GetExcerpt(other));
    other.nDocType = 77;
    EXPECT_FALSE(handler.GetExcerpt(other));
    EXPECT_FALSE(log.Text().find("not supported") != std::string::npos);

    CONTEXT_EXCERPT_PARAMS transcript;
    transcript.nDocType = 12;
    transcript.nContentId = 1;
    // The handler here has no session manager and is not the fake, so the class's own text path
    // runs. The log holds both the inner cause and the message about the transcript text.
    EXPECT_FALSE(handler.GetExcerpt(transcript));
    EXPECT_TRUE(log.Text().find("bnd.CTxCtlr.GetTranscriptInfo() - No session manager.") != std::string::npos);
    EXPECT_TRUE(log.Text().find("Failed to get transcript text.") != std::string::npos);

    CONTEXT_EXCERPT_PARAMS unknown;
    unknown.nDocType = 14;
    unknown.nContentId = 42;
    EXPECT_FALSE(handler.GetExcerpt(unknown));
    EXPECT_TRUE(log.Text().find("Failed to get document properties from the database.") != std::string::npos);
}

namespace {

// Research items 3 (from the online research service) and 4 (not), each a
// native exhibit whose text lies on pages 4 to 6. The service's item
// cites the printed reports through its star marks: the mark in force
// where the passage starts and each mark inside it.
class ResearchExcerptTest : public ExcerptTest {
protected:
    // Both items get the same citation fields and the same content, so the IsHarlscope flag is
    // what sets their excerpts apart. The base SetUp has to run first: it opens the case these
    // rows and packages go into.
    void SetUp() override {
        ExcerptTest::SetUp();
        Sqlite("INSERT INTO Research (ResearchId, IsHarlscope, GUID, Title, Type, Author, Comments,"
               " CopyWithReferenceTitle, CopyWithReferenceData, IsImage) VALUES"
               " (3, 1, 'rs3', 'Smith v. Jones', '', '', '', '12 A.B. 345', '(Ct. App. 1999)', 0),"
               " (4, 0, 'rs4', 'Law Review', '', '', '', '12 A.B. 345', '(Ct. App. 1999)', 0);");
        CBinderContentFiles files(m_project);
        const std::string native = m_dir.Path() + "/opinion.txt";
        qvtest::WriteText(native, "the opinion");
        for (const char* guid : {"rs3", "rs4"}) {
            // Research has the content type 20 for file paths but nDocType 16 in an excerpt
            // request.
            const std::string pex = files.GetContentPath(20, guid);
            std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
            CPexAuxData aux;
            // No page or word file is given; that is enough here because the fake handler supplies
            // the text.
            ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, 1, &aux, {}, {}), kPexBuildOk);
        }
    }
    // The star marks' cache as the reader keeps it, written by hand.
    void WriteStarCache(const std::string& guid) {
        const std::string path = CBinderContentFiles(m_project).GetStarAnnotationPath(guid);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Each mark gives the position it starts at and, for each report, its citation and the
        // page reached in it: one star for the first report, two for the second. The mark at 0 has
        // only a citation and no page yet.
        qvtest::WriteText(path,
                          "<?xml version=\"1.0\"?>\n<StarAnnotations>\n"
                          "<StarAnnot StartPos=\"0\" EndPos=\"5\" User=\"0\" Data=\"-1\">12 A.B. 345</StarAnnot>\n"
                          "<StarAnnot StartPos=\"100\" EndPos=\"101\" User=\"0\" Data=\"-2\">"
                          "12 A.B. 345,*346,99 C.D. 10,**11</StarAnnot>\n"
                          "<StarAnnot StartPos=\"200\" EndPos=\"201\" User=\"0\" Data=\"-3\">"
                          "12 A.B. 345,*347,99 C.D. 10,**12</StarAnnot>\n"
                          "</StarAnnotations>\n");
    }
};

}  // namespace

TEST_F(ResearchExcerptTest, AnOnlineResearchItemCarriesItsPrintedReportPagesInPlaceOfTheCitation) {
    WriteStarCache("rs3");
    // Item 4 gets marks too, so its excerpt lacks the reference because it is not the service's
    // item, not because marks are missing.
    WriteStarCache("rs4");
    struct Case {
        const char* name;
        uint32_t item;
        bool outline;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        // The reference follows the pieces as they came, each with its
        // carriage return; only the whole is trimmed.
        {"the service's item", 3, false,
         "first part\rsecond\r\r\n\r\n12 A.B. 345 346-347, 99 C.D. 10, 11-12 (Ct. App. 1999)", "Smith v. Jones"},
        // An outline takes no reference, and the service's item no citation.
        {"the service's item in an outline", 3, true, "first part\rsecond", "Smith v. Jones"},
        {"an item of the case's own", 4, false, "first part\rsecond\r\n\r\n(Law Review at 4-6.)", "Law Review"},
    };
    FakeSourcesHandler handler(&Db(), nullptr, nullptr);
    handler.pieces = {{"first part", 4}, {"second", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CONTEXT_EXCERPT_PARAMS request;
        request.nDocType = 16;
        request.nContentId = c.item;
        // The passage runs from 150 to 250. The mark at 100 is in force at its start and gives
        // pages 346 and 11; the mark at 200 lies inside and gives 347 and 12. Together they make
        // 346-347 and 11-12.
        request.location.Raw1 = 150;
        request.location.Raw2 = 250;
        request.bOutline = c.outline;
        qvtest::LogWatch log;
        ASSERT_TRUE(handler.GetExcerpt(request)) << log.Text();
        EXPECT_EQ(request.strText, c.text);
        EXPECT_EQ(request.strTitle, c.title);
    }
}

TEST_F(ResearchExcerptTest, WithoutCachedMarksOrAViewerTheServicesItemHasNoExcerpt) {
    // No star cache, and no viewer installed in this program: the marks
    // cannot be read, so no reference can be built.
    FakeSourcesHandler handler(&Db(), nullptr, nullptr);
    handler.pieces = {{"first part", 4}};
    CONTEXT_EXCERPT_PARAMS request;
    request.nDocType = 16;
    request.nContentId = 3;
    qvtest::LogWatch log;
    // The pieces are there, yet the whole excerpt fails: a reference that cannot be built is not
    // just left out.
    EXPECT_FALSE(handler.GetExcerpt(request));
    EXPECT_NE(log.Text().find("Failed to create hidden viewer tech window."), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Failed to load start annotations using CStarAnnotationReader"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(CBinderContentFiles(m_project).GetStarAnnotationPath("rs3")));
}

namespace {

// Answers every hit's context with page 3 line 1 to page 3 line 5.
class WideningSearch : public CSearchSD {
public:
    int32_t GetHitContext(const SResultSetRow&, uint32_t& start, uint32_t& end) override {
        start = CTranscriptPoint(3, 1, 0).GetPacked();
        // The answer ends at character 4, yet the test expects 255: the handler itself stretches
        // the end to cover the line.
        end = CTranscriptPoint(3, 5, 4).GetPacked();
        return ESCR_OK;
    }
};

// Pages of 100 x 100 pixels for the report's slices.
class SquarePages : public IReportImageSource {
public:
    bool PageSize(const std::string&, int, double& width, double& height) override {
        width = height = 100;
        return true;
    }
    bool CropToJpeg(const std::string&, int, double, double, double, double, const std::string&, float&) override {
        return false;  // the excerpt cuts its own
    }
};

}  // namespace

TEST_F(ExcerptTest, ATranscriptPassageIsWidenedToTheReportsContext) {
    // Transcript 2 is in the word index as its document 40.
    Sqlite("INSERT INTO WIDocuments (WIDocId, LocalId, Type, Status, Name) VALUES (40, 2, 1, 2, 'tx2');");
    CReportOptionsEx context;
    context.context.transcripts.bShowAnnotText = true;
    context.context.transcripts.bAddlContext = true;
    context.context.transcripts.bUseLines = true;
    // WideningSearch ignores this count and answers the same fixed range; what the test shows is
    // that these options lead to the engine's range being used.
    context.context.transcripts.numLines = 4;
    CReportOptionsEx plain;
    const uint32_t hitStart = CTranscriptPoint(3, 2, 0).GetPacked(), hitEnd = CTranscriptPoint(3, 2, 9).GetPacked();
    const uint32_t wideStart = CTranscriptPoint(3, 1, 0).GetPacked(), wideEnd = CTranscriptPoint(3, 5, 255).GetPacked();
    struct Case {
        const char* name;
        const CReportOptionsEx* options;
        bool engine;
        uint32_t start, end;
    };
    // Both the options and the engine are needed: without either the passage stays as it was. In
    // packed numbers it is widened from 197120 to 197129 (3:2:0 to 3:2:9) out to 196864 to 198143
    // (3:1:0 to 3:5:255).
    const Case cases[] = {
        {"no report options", nullptr, true, hitStart, hitEnd},
        {"options without transcript context", &plain, true, hitStart, hitEnd},
        {"the report's line context", &context, true, wideStart, wideEnd},
        {"no search engine to ask", &context, false, hitStart, hitEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No transcript manager: the text fails after the passage is set.
        CContentExcerptHandler handler(&Db(), c.engine ? std::make_shared<WideningSearch>() : nullptr, nullptr);
        CONTEXT_EXCERPT_PARAMS request;
        request.nDocType = 12;
        request.nContentId = 2;
        request.location.Raw1 = static_cast<int32_t>(hitStart);
        request.location.Raw2 = static_cast<int32_t>(hitEnd);
        request.pReportOptions = c.options;
        EXPECT_FALSE(handler.GetExcerpt(request));
        // The location is widened in the request itself, so it can be read even after a failed
        // call.
        EXPECT_EQ(static_cast<uint32_t>(request.location.Raw1), c.start);
        EXPECT_EQ(static_cast<uint32_t>(request.location.Raw2), c.end);
    }
}

TEST_F(ExcerptTest, AnImageRegionIsWidenedToTheReportsSlice) {
    SetReportImageSourceFactory([]() -> std::unique_ptr<IReportImageSource> { return std::make_unique<SquarePages>(); });
    auto options = [](bool show, bool more, bool page, bool pixels) {
        CReportOptionsEx o;
        // The 20 and 10 are the extra width and height; they have an effect only in the extra
        // pixels row below.
        o.context.imageDocs = {show, more, page, pixels, 20, 10};
        return o;
    };
    // Annotation 2 on page 2 of Exhibit A: left 5, top 10, right 30, bottom 40.
    struct Case {
        const char* name;
        std::optional<CReportOptionsEx> options;
        const char* cropped;  // "pex page left top width height outline"
    };
    // For the extra pixels row, 10 are added left and right, 5 above and below. Left 5 - 10 is
    // held at 0, right becomes 40, top 5 and bottom 45, so the region is 40 by 40, not 45 wide.
    // With the image context off, the whole-page setting has no effect.
    const Case cases[] = {
        {"no report options", std::nullopt, "dg1.pex 2 5 10 25 30 0"},
        {"image context off", options(false, true, true, false), "dg1.pex 2 5 10 25 30 0"},
        {"the annotation alone", options(true, false, false, false), "dg1.pex 2 5 10 25 30 0"},
        // Half the extra width and height on each side, not below 0.
        {"extra pixels", options(true, true, false, true), "dg1.pex 2 0 5 40 40 0"},
        {"the whole page", options(true, true, true, false), "dg1.pex 2 0 0 100 100 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSourcesHandler handler(&Db(), nullptr, nullptr);
        CONTEXT_EXCERPT_PARAMS request;
        request.nAnnotId = 2;
        request.pReportOptions = c.options ? &*c.options : nullptr;
        qvtest::LogWatch log;
        ASSERT_TRUE(handler.GetExcerpt(request)) << log.Text();
        EXPECT_EQ(handler.cropped, c.cropped);
    }
    // The factory is set through a free function and not tied to a handler, so it is cleared here;
    // otherwise later tests would draw on SquarePages.
    SetReportImageSourceFactory(nullptr);
}
