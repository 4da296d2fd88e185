// The indexer sources: OCR XML files, realtime transcripts through a
// source of the test's own, native documents through the stand-in content
// indexer and a test content indexer, and the page bound of the line
// kinds.
#include "search/ocrfileindexer.h"
#include "search/rtxfileindexer.h"
#include "search/viewertechfileindexer.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "samples/samplebundle.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace srcidx {

uint32_t Pt(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column).GetPacked();
}

uint32_t Box(uint32_t x, uint32_t y)
{
    return y << 16 | x;
}

std::vector<std::string> WordsOf(const CIndexWordMap& words)
{
    std::vector<std::string> keys;
    for (const auto& [word, occurrences] : words)
        keys.push_back(word);
    return keys;
}

// An OCR XML file in a folder of the test's own.
class OcrFiles {
public:
    std::string Write(const std::string& name, const std::string& xml)
    {
        const std::string path = m_dir.Path() + "/" + name;
        qvtest::WriteText(path, xml);
        return path;
    }
    std::string Folder() const { return m_dir.Path(); }

private:
    qvtest::TempDir m_dir{"qvocridx-"};
};

// ---------------------------------------------------------------- OCR files

// Pages by their place from 1, a word per Word element at its box, page
// passages and the line list as the OCR pass makes them; elements other
// than Page below the root and Word below a Page are not read, nor the
// root's name.
TEST(OcrFileIndexerTest, PagesWordsAndBoxes)
{
    OcrFiles files;
    const std::string path = files.Write("ocr.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Recognised>
  <Page Number="7">
    <Word X1="10" Y1="20" X2="50" Y2="30">Shipper:</Word>
    <Word X1="60" Y1="20" X2="90" Y2="30">Marrow</Word>
    <Line><Word X1="1" Y1="1" X2="2" Y2="2">hidden</Word></Line>
  </Page>
  <Note><Word>ignored</Word></Note>
  <Page>
    <Word X1="5" Y1="6" X2="7" Y2="8">U.S.A.</Word>
    <Word X1="5" Y1="6" X2="7" Y2="8">---</Word>
    <Word X1="15" Y1="16" X2="17" Y2="18">&#201;t&#233; MARROW</Word>
  </Page>
</Recognised>
)");
    COcrFileIndexer indexer;
    ASSERT_EQ(indexer.IndexOcrWords(nullptr, path), kIndexerOk);
    EXPECT_THAT(WordsOf(indexer.Words()), ElementsAre("marrow", "shipper", "usa", "\xC9t\xE9marrow"));
    const auto& marrow = indexer.Words().at("marrow");
    ASSERT_EQ(marrow.size(), 1u);
    EXPECT_EQ(marrow[0].position, Box(60, 20));
    EXPECT_EQ(marrow[0].position2, Box(90, 30));
    EXPECT_EQ(marrow[0].page, 1);
    EXPECT_EQ(indexer.Words().at("usa")[0].page, 2);
    EXPECT_EQ(indexer.Words().at("usa")[0].position, Box(5, 6));
    ASSERT_EQ(indexer.Passages().size(), 2u);
    EXPECT_EQ(indexer.Passages()[0].start, Pt(1, 0, 0));
    EXPECT_EQ(indexer.Passages()[0].end, Pt(2, 0, 1));
    EXPECT_EQ(indexer.Passages()[1].kind, 8);
    EXPECT_THAT(indexer.Lines(), ElementsAre(Pt(2, 1, 0), Pt(2, 1, 0)));
}

// A root without Page children opens with no pages and gives no word; a
// Page without words is skipped, the next one keeps its own number.
TEST(OcrFileIndexerTest, EmptyRootAndWordlessPages)
{
    OcrFiles files;
    COcrFileIndexer empty;
    ASSERT_TRUE(empty.Open(files.Write("empty.xml", "<OCR><page><Word>lower-case page</Word></page></OCR>")));
    EXPECT_EQ(empty.GetNumPages(), 0u);
    ASSERT_EQ(empty.IndexOcrWords(nullptr, files.Write("empty.xml", "<OCR/>")), kIndexerOk);
    EXPECT_THAT(empty.Words(), IsEmpty());
    EXPECT_THAT(empty.Passages(), IsEmpty());
    EXPECT_THAT(empty.Lines(), IsEmpty());

    COcrFileIndexer gaps;
    ASSERT_EQ(gaps.IndexOcrWords(nullptr, files.Write("gaps.xml", "<OCR><Page/><Page>  </Page>"
                                                                 "<Page><Word X1='1'>third</Word></Page><Page/></OCR>")),
              kIndexerOk);
    EXPECT_EQ(gaps.Words().at("third")[0].page, 3);
    ASSERT_EQ(gaps.Passages().size(), 1u);
    EXPECT_EQ(gaps.Passages()[0].start, Pt(3, 0, 0));
    EXPECT_THAT(gaps.Lines(), ElementsAre(Pt(3, 1, 0)));
}

// Box values: the decimal reading of the C library, held to the 32-bit
// range and cut to 16 bits; no number gives 0.
TEST(OcrFileIndexerTest, BoxValues)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"70000", 4464},        // cut to 16 bits
        {"", 0},                // missing attribute
        {"left", 0},            // not a number
        {" 12px", 12},          // leading blanks, the number up to its end
        {"+7", 7},
        {"-1", 65535},          // a negative value keeps its low bits
        {"99999999999", 65535}, // past the 32-bit range: its largest value
        {"-99999999999", 0},    // and its smallest
        {"0x10", 0},            // decimal only
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(COcrFileIndexer::BoxValue(text), value);
    }

    OcrFiles files;
    COcrFileIndexer indexer;
    ASSERT_EQ(indexer.IndexOcrWords(nullptr, files.Write("box.xml", "<OCR><Page><Word X1='70000' Y1='nope' "
                                                                    "X2='-1'>wide</Word></Page></OCR>")),
              kIndexerOk);
    const SIndexOccurrence& wide = indexer.Words().at("wide")[0];
    EXPECT_EQ(wide.position, Box(4464, 0));
    EXPECT_EQ(wide.position2, Box(65535, 0));
}

// A file that is missing, not XML, or whose entities would swell without
// bound is not indexed (31) and leaves nothing behind; a later Open of a
// sound file starts afresh.
TEST(OcrFileIndexerTest, UnreadableFilesAndReopening)
{
    OcrFiles files;
    // Ten to the eleventh "lol"s, were the entities expanded.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE OCR [\n<!ENTITY a0 \"lol\">\n";
    for (int i = 1; i < 12; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<OCR><Page><Word>&a11;</Word></Page></OCR>\n";
    const std::string cases[] = {files.Folder() + "/missing.xml", files.Write("broken.xml", "<OCR><Page>"),
                                 files.Write("text.xml", "plain words, no markup"), files.Write("laughs.xml", laughs)};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        COcrFileIndexer indexer;
        EXPECT_EQ(indexer.IndexOcrWords(nullptr, path), kIndexerOpenFailed);
        EXPECT_THAT(indexer.Words(), IsEmpty());
        EXPECT_EQ(indexer.GetNumPages(), 0u);
        const char* text = nullptr;
        uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        EXPECT_FALSE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
    }

    COcrFileIndexer indexer;
    ASSERT_TRUE(indexer.Open(files.Write("a.xml", "<OCR><Page><Word>first</Word><Word>second</Word></Page></OCR>")));
    const char* text = nullptr;
    uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
    EXPECT_STREQ(text, "first");
    ASSERT_TRUE(indexer.Open(files.Write("b.xml", "<OCR><Page/><Page><Word>other</Word></Page></OCR>")));
    EXPECT_EQ(indexer.GetNumPages(), 2u);
    ASSERT_TRUE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
    EXPECT_STREQ(text, "other");
    EXPECT_EQ(page, 2);
    EXPECT_FALSE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
}

#ifdef QV_SAMPLES_DIR
// The sample bundle's bill of lading carries OCR XML: valid to xmllint,
// read through the exhibit package as the word index reads it,
// its boxes on the 850 by 1100 page.
TEST(OcrFileIndexerTest, SampleExhibitOcr)
{
    const std::string ptz = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    if (!qvtest::Exists(ptz))
        GTEST_SKIP() << "no samples (build qvsamples_run)";
    const auto listing = qvtest::RunToolText({"unzip", "-Z1", ptz});
    if (!listing)
        GTEST_SKIP() << "no unzip";
    std::string member;
    std::istringstream lines(*listing);
    for (std::string line; std::getline(lines, line);)
        if (line.find("c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2.pex") != std::string::npos)
            member = line;
    ASSERT_FALSE(member.empty()) << *listing;
    const auto pexBytes = qvtest::RunTool({"unzip", "-p", ptz, member});
    ASSERT_TRUE(pexBytes);
    OcrFiles files;
    const std::string pexPath = files.Folder() + "/exhibit.pex";
    qvtest::WriteText(pexPath, std::string(pexBytes->begin(), pexBytes->end()));

    std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenImagePEXFile(pexPath);
    ASSERT_NE(pex, nullptr);
    std::string ocr;
    ASSERT_TRUE(pex->GetOcrFile(ocr));
    // Laid out as an OCR run stores it: valid under the program's definition.
    if (qvtest::RunToolText({"xmllint", "--version"})) {
        EXPECT_TRUE(qvtest::RunToolText(
                        {"xmllint", "--noout", "--dtdvalid", std::string(QV_XML_DIR) + "/ocr2002_11_07.dtd", ocr})
                        .has_value());
    }
    const std::string text = qvtest::ReadText(ocr);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<OCRDocument GUID=\"c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2\">\r\n  <Page PageNum=\"0\">\r\n", 0), 0u);

    COcrFileIndexer indexer;
    ASSERT_EQ(indexer.IndexOcrWords(nullptr, ocr), kIndexerOk);
    EXPECT_EQ(indexer.GetNumPages(), 0u);  // closed after the pass
    for (const char* word : {"bill", "lading", "marrow", "trailer", "carriers", "2110"})
        EXPECT_TRUE(indexer.Words().count(word)) << word;
    EXPECT_EQ(indexer.Words().at("bill")[0].position, Box(100, 150));
    for (const auto& [word, occurrences] : indexer.Words())
        for (const SIndexOccurrence& o : occurrences) {
            EXPECT_EQ(o.page, 1) << word;
            EXPECT_LE(o.position & 0xFFFF, o.position2 & 0xFFFF) << word;
            EXPECT_LT(o.position2 & 0xFFFF, 850u) << word;
            EXPECT_LT(o.position2 >> 16, 1100u) << word;
        }
}
#endif

// ---------------------------------------------------------------- realtime

// A realtime transcript in memory: pages of lines, the last page's last
// line possibly open; it counts what the indexer asks of it.
class TestRealtimeSource : public IRealtimeTranscriptSource {
public:
    struct Line : IRealtimeTranscriptLine {
        std::string text;
        uint32_t flags = 0;
        uint8_t number = 0;
        bool open = false;
        bool noText = false;
        const char* GetText() override { return noText ? nullptr : text.c_str(); }
        uint8_t GetLineNumber() override { return number; }
        uint32_t GetFlags() override { return flags; }
        bool IsOpen() override { return open; }
    };
    struct Page : IRealtimeTranscriptPage {
        uint16_t number = 0;
        bool isFinal = false;
        std::vector<Line> lines;
        size_t next = 0;
        uint16_t GetPageNumber() override { return number; }
        IRealtimeTranscriptLine* GetNextLine() override { return next < lines.size() ? &lines[next++] : nullptr; }
        bool IsFinalPage() override { return isFinal; }
    };
    struct Reader : IRealtimeTranscriptReader {
        TestRealtimeSource* owner = nullptr;
        void Prepare() override { ++owner->prepared; }
        uint32_t GetPageCount() override
        {
            owner->countAfterPrepare = owner->prepared == 1;
            return owner->reportedPages ? owner->reportedPages : uint32_t(owner->pages.size());
        }
        IRealtimeTranscriptPage* GetPage(uint32_t index) override
        {
            if (index >= owner->pages.size() || owner->unreadable.count(index))
                return nullptr;
            ++owner->held;
            owner->pages[index].next = 0;
            return &owner->pages[index];
        }
        void ReleasePage(IRealtimeTranscriptPage*) override { --owner->held; }
    };

    IRealtimeTranscriptReader* OpenReader(const std::string& path) override
    {
        opened.push_back(path);
        if (!canOpen)
            return nullptr;
        ++readers;
        m_reader.owner = this;
        return &m_reader;
    }
    void CloseReader(IRealtimeTranscriptReader* reader) override
    {
        EXPECT_EQ(reader, &m_reader);
        --readers;
    }

    // A page of lines "text" with flags, numbered from first.
    void AddPage(uint16_t number, std::vector<std::pair<std::string, uint32_t>> lines, bool isFinal = false)
    {
        Page page;
        page.number = number;
        page.isFinal = isFinal;
        uint8_t n = 1;
        for (auto& [text, flags] : lines) {
            Line line;
            line.text = text;
            line.flags = flags;
            line.number = n++;
            page.lines.push_back(line);
        }
        pages.push_back(std::move(page));
    }

    std::vector<Page> pages;
    std::set<uint32_t> unreadable;  // indexes of pages the reader cannot give
    uint32_t reportedPages = 0;
    bool canOpen = true;
    std::vector<std::string> opened;
    int prepared = 0;
    bool countAfterPrepare = false;
    int readers = 0;
    int held = 0;

private:
    Reader m_reader;
};

// Lines counted from 1 on each page, printed numbers second, speeches from
// the flags, a page without lines skipped; an open line on the final page
// ends the source before it. The reader is prepared before its pages are
// counted, every page given back and the reader closed at the end.
TEST(RtxFileIndexerTest, LinesUpToTheOpenLine)
{
    TestRealtimeSource source;
    source.AddPage(3, {{"Q. Were you there?", 0x1002}, {"continued", 0x0002}});
    source.AddPage(4, {});
    source.AddPage(5, {{"A. I was.", 0x1004}, {"MR. SMITH: Objection.", 0x2008}, {"THE WIT", 0x0008}}, true);
    source.pages[2].lines[2].open = true;

    CRtxFileIndexer indexer(&source);
    ASSERT_EQ(indexer.IndexLines(nullptr, "C:\\Realtime\\session.rtx"), kIndexerOk);
    EXPECT_THAT(source.opened, ElementsAre("C:\\Realtime\\session.rtx"));
    EXPECT_EQ(source.prepared, 1);
    EXPECT_TRUE(source.countAfterPrepare);
    EXPECT_EQ(source.held, 0);
    EXPECT_EQ(source.readers, 0);

    EXPECT_THAT(indexer.Lines(), ElementsAre(Pt(0, 1, 0), Pt(0, 2, 0), Pt(2, 1, 0), Pt(2, 2, 0)));
    EXPECT_FALSE(indexer.Words().count("wit"));
    const SIndexOccurrence& objection = indexer.Words().at("objection")[0];
    EXPECT_EQ(objection.position, Pt(2, 2, 11));
    EXPECT_EQ(objection.position2, Pt(5, 2, 11));
    ASSERT_EQ(indexer.Passages().size(), 3u);
    EXPECT_EQ(indexer.Passages()[0].end, Pt(0, 2, 255));
    EXPECT_EQ(indexer.Passages()[1].kind, 4);
    EXPECT_EQ(indexer.Passages()[2].start, Pt(2, 2, 0));
    EXPECT_EQ(indexer.Passages()[2].kind, 8);

    // Once ended, it stays ended until opened again.
    const char* text = nullptr;
    bool start = false;
    uint8_t kind = 0, line = 0, printedLine = 0;
    uint16_t page = 0, printedPage = 0;
    ASSERT_TRUE(indexer.Open("again"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(indexer.GetNextLine(text, start, kind, page, line, printedPage, printedLine));
    EXPECT_FALSE(indexer.GetNextLine(text, start, kind, page, line, printedPage, printedLine));
    EXPECT_FALSE(indexer.GetNextLine(text, start, kind, page, line, printedPage, printedLine));
    EXPECT_EQ(source.held, 1);
    ASSERT_TRUE(indexer.Close());
    EXPECT_EQ(source.held, 0);
    EXPECT_EQ(source.readers, 0);
}

// An open line that is not on the final page is indexed; a line without
// text is an empty line; a page the reader cannot give is passed over,
// between pages and after the last one it has, and the pages after it
// are read.
TEST(RtxFileIndexerTest, OpenLinesElsewhereAndMissingPages)
{
    TestRealtimeSource source;
    source.AddPage(1, {{"still open", 0}, {"", 0}});
    source.pages[0].lines[0].open = true;
    source.pages[0].lines[1].noText = true;
    source.AddPage(2, {{"lost", 0}});
    source.AddPage(3, {{"third page", 0}});
    source.unreadable = {1};
    source.reportedPages = 5;

    CRtxFileIndexer indexer(&source);
    ASSERT_EQ(indexer.IndexLines(nullptr, "feed"), kIndexerOk);
    EXPECT_THAT(WordsOf(indexer.Words()), ElementsAre("open", "page", "still", "third"));
    EXPECT_THAT(indexer.Lines(), ElementsAre(Pt(0, 1, 0), Pt(0, 2, 0), Pt(2, 1, 0)));
    EXPECT_EQ(indexer.Words().at("page")[0].position2, Pt(3, 1, 6));
    EXPECT_EQ(source.held, 0);
    EXPECT_EQ(source.readers, 0);
}

// No source, or a transcript the source cannot open: 31 and nothing
// indexed. Opening again closes the reader held first, and so does the
// indexer's end.
TEST(RtxFileIndexerTest, OpenFailuresAndClosing)
{
    CRtxFileIndexer none(nullptr);
    EXPECT_EQ(none.IndexLines(nullptr, "feed"), kIndexerOpenFailed);

    TestRealtimeSource refusing;
    refusing.canOpen = false;
    CRtxFileIndexer refused(&refusing);
    EXPECT_EQ(refused.IndexLines(nullptr, "feed"), kIndexerOpenFailed);
    EXPECT_THAT(refused.Words(), IsEmpty());

    TestRealtimeSource source;
    source.AddPage(1, {{"one", 0}, {"two", 0}});
    {
        CRtxFileIndexer indexer(&source);
        const char* text = nullptr;
        bool start = false;
        uint8_t kind = 0, line = 0, printedLine = 0;
        uint16_t page = 0, printedPage = 0;
        ASSERT_TRUE(indexer.Open("a"));
        ASSERT_TRUE(indexer.GetNextLine(text, start, kind, page, line, printedPage, printedLine));
        EXPECT_EQ(source.held, 1);
        ASSERT_TRUE(indexer.Open("b"));
        EXPECT_EQ(source.held, 0);
        EXPECT_EQ(source.readers, 1);
        ASSERT_TRUE(indexer.GetNextLine(text, start, kind, page, line, printedPage, printedLine));
        EXPECT_STREQ(text, "one");
        EXPECT_EQ(source.held, 1);
    }
    EXPECT_EQ(source.held, 0);
    EXPECT_EQ(source.readers, 0);
}

// A packed point holds 8 bits of line: a page's lines after the 255th are
// not indexed, on the transcript kinds alike, and the next page starts at
// line 1 again.
TEST(RtxFileIndexerTest, LinesPastTheLineFieldAreNotIndexed)
{
    TestRealtimeSource source;
    std::vector<std::pair<std::string, uint32_t>> lines;
    for (int i = 1; i <= 300; ++i)
        lines.emplace_back("w" + std::to_string(i), 0);
    source.AddPage(1, lines);
    source.AddPage(2, {{"next", 0}});
    CRtxFileIndexer realtime(&source);
    ASSERT_EQ(realtime.IndexLines(nullptr, "feed"), kIndexerOk);
    EXPECT_EQ(realtime.Lines().size(), 256u);
    EXPECT_EQ(realtime.Words().at("w255")[0].position, Pt(0, 255, 0));
    EXPECT_FALSE(realtime.Words().count("w256"));
    EXPECT_EQ(realtime.Words().at("next")[0].position, Pt(1, 1, 0));

    qvtest::TempDir dir("qvptxidx-");
    ptxfixture::Spec spec;
    spec.pages = {ptxfixture::QaPage(1, 300, false), ptxfixture::QaPage(2, 2, false)};
    const std::string path = dir.Path() + "/long.ptx";
    ASSERT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
    CPtxFileIndexer transcript;
    ASSERT_EQ(transcript.IndexLines(nullptr, path), kIndexerOk);
    ASSERT_EQ(transcript.Lines().size(), 257u);
    EXPECT_EQ(transcript.Lines()[254], Pt(0, 255, 0));
    EXPECT_EQ(transcript.Lines()[255], Pt(1, 1, 0));
}

// ---------------------------------------------------------------- native documents

// A content indexer that hands out words from a table, and counts how
// many of its kind are alive.
class TableContentIndexer : public CViewerTechContentIndexer {
public:
    struct Word {
        std::string text;
        uint16_t page;
        uint32_t offset;
        uint8_t line;
    };
    TableContentIndexer(std::vector<Word> words, int& alive) : m_words(std::move(words)), m_alive(alive) { ++m_alive; }
    ~TableContentIndexer() override { --m_alive; }

    bool Open(const std::string& path, bool repair) override
    {
        openedPath = path;
        m_bRepaired = repair;
        return path.find("missing") == std::string::npos;
    }
    uint16_t GetNumPages() override { return 2; }
    bool GetNextWord(std::string& word, uint16_t& page, uint32_t& offset, uint8_t& line) override
    {
        if (m_next >= m_words.size())
            return false;
        const Word& w = m_words[m_next++];
        word = w.text;
        page = w.page;
        offset = w.offset;
        line = w.line;
        return true;
    }

    std::string openedPath;

private:
    std::vector<Word> m_words;
    size_t m_next = 0;
    int& m_alive;
};

class TableViewerTechIndexer : public CViewerTechFileIndexer {
public:
    TableViewerTechIndexer(std::vector<TableContentIndexer::Word> words, bool repair)
        : CViewerTechFileIndexer(nullptr, repair), m_words(std::move(words))
    {
    }
    ~TableViewerTechIndexer() override { (void)Close(); }

    int alive = 0;
    // How many were alive each time a new one was made.
    std::vector<int> aliveAtCreation;

protected:
    std::unique_ptr<CViewerTechContentIndexer> CreateContentIndexer() override
    {
        aliveAtCreation.push_back(alive);
        return std::make_unique<TableContentIndexer>(m_words, alive);
    }

private:
    std::vector<TableContentIndexer::Word> m_words;
};

// The status line a pass shows.
struct StatusSink : CBuildProgress {
    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The native pass over a content indexer: words with their offsets, lines
// and pages, "Opening Content..." on the progress, the repair switch
// passed on and the repaired flag left for the engine; the exhibit's title
// kept.
TEST(ViewerTechFileIndexerTest, PassOverTheContentIndexer)
{
    TableViewerTechIndexer indexer({{"Hello,", 1, 0, 0}, {"world.", 1, 7, 0}, {"(1998)", 1, 20, 1}, {"Next", 2, 40, 0}},
                                   true);
    StatusSink sink;
    CBuildProgressWrap progress(sink);
    ASSERT_EQ(indexer.IndexContentWords(&progress, "C:\\Case\\Exhibits\\report.final.pex"), kIndexerOk);
    EXPECT_THAT(sink.texts, testing::Contains("Opening Content..."));
    EXPECT_EQ(indexer.Title(), "report.final");
    ASSERT_NE(indexer.ContentIndexer(), nullptr);
    EXPECT_TRUE(indexer.ContentIndexer()->IsRepaired());
    EXPECT_EQ(static_cast<TableContentIndexer*>(indexer.ContentIndexer())->openedPath,
              "C:\\Case\\Exhibits\\report.final.pex");
    EXPECT_EQ(indexer.GetNumPages(), 2u);

    EXPECT_THAT(WordsOf(indexer.Words()), ElementsAre("1998", "hello", "next", "world"));
    const SIndexOccurrence& year = indexer.Words().at("1998")[0];
    EXPECT_EQ(year.position, 20u);
    EXPECT_EQ(year.position2, 1u);
    EXPECT_EQ(year.page, 1);
    ASSERT_EQ(indexer.LineOffsets().size(), 4u);
    EXPECT_EQ(indexer.LineOffsets()[1].pageLine, (1u << 16) | 1u);
    EXPECT_EQ(indexer.LineOffsets()[3].pageLine, 3u << 16);
    EXPECT_EQ(indexer.LineOffsets()[3].offset, 44u);
    EXPECT_EQ(indexer.Passages().size(), 2u);

    ASSERT_TRUE(indexer.Close());
    EXPECT_EQ(indexer.ContentIndexer(), nullptr);
    EXPECT_EQ(indexer.GetNumPages(), 0u);
    EXPECT_EQ(indexer.alive, 0);
}

// Opening a second exhibit deletes the first content indexer before the
// next is made; an exhibit that does not open gives 31; the native kind's
// title comes from stored and native paths alike.
TEST(ViewerTechFileIndexerTest, ReopeningAndOpenFailure)
{
    TableViewerTechIndexer indexer({{"word", 1, 0, 0}}, false);
    ASSERT_TRUE(indexer.Open("/exhibits/first.pex"));
    EXPECT_EQ(indexer.Title(), "first");
    ASSERT_TRUE(indexer.Open("second.pex"));
    EXPECT_EQ(indexer.Title(), "second");
    EXPECT_THAT(indexer.aliveAtCreation, ElementsAre(0, 0));
    EXPECT_EQ(indexer.alive, 1);
    EXPECT_FALSE(indexer.ContentIndexer()->IsRepaired());

    TableViewerTechIndexer failing({{"word", 1, 0, 0}}, false);
    EXPECT_EQ(failing.IndexContentWords(nullptr, "C:\\missing.pex"), kIndexerOpenFailed);
    EXPECT_THAT(failing.Words(), IsEmpty());
    EXPECT_THAT(failing.LineOffsets(), IsEmpty());
}

// The real content indexer over exhibit packages: a native document's
// words from its page XML and word-offset XML, with their offsets; an
// image exhibit, a file that is no package and a missing one give 31 with
// the error logged.
TEST(ViewerTechFileIndexerTest, NativePackagesAreIndexed)
{
    qvtest::TempDir dir("qvvtidx-");
    const std::string doc = dir.Path() + "/brief.docx";
    const std::string pageML = dir.Path() + "/pageml.xml";
    const std::string words = dir.Path() + "/words.xml";
    qvtest::WriteText(doc, "a document");
    qvtest::WriteText(pageML, "<pages><page ordinal=\"1\" name=\"1\"><body><range startoffset=\"1\" "
                              "endoffset=\"40\"/></body></page></pages>");
    qvtest::WriteText(words, "<document><p offset=\"1\"><r hidden=\"off\">Hello, world. Native words</r></p>"
                             "</document>");
    const std::string text = dir.Path() + "/text.pex";
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(text, doc, 1, &aux, pageML, words), kPexBuildOk);
    {
        CViewerTechFileIndexer indexer(nullptr, false);
        ASSERT_EQ(indexer.IndexContentWords(nullptr, text), kIndexerOk);
        EXPECT_EQ(indexer.Title(), "text");
        EXPECT_EQ(indexer.GetNumPages(), 1u);
        EXPECT_THAT(WordsOf(indexer.Words()), ElementsAre("hello", "native", "words", "world"));
        EXPECT_EQ(indexer.Words().at("native")[0].position, 15u);
        EXPECT_EQ(indexer.Words().at("native")[0].page, 1);
    }

    const std::string image = dir.Path() + "/image.pex";
    const std::vector<std::string> images{doc};
    CPexAuxData imageAux;
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(image, &images, &imageAux, 1, {}), kPexBuildOk);
    const std::string junk = dir.Path() + "/junk.pex";
    qvtest::WriteText(junk, "not a package");
    for (const std::string& path : {image, junk, dir.Path() + "/none.pex"}) {
        SCOPED_TRACE(path);
        qvtest::LogWatch log;
        for (bool repair : {false, true}) {
            CViewerTechFileIndexer indexer(nullptr, repair);
            EXPECT_EQ(indexer.IndexContentWords(nullptr, path), kIndexerOpenFailed);
            EXPECT_THAT(indexer.Words(), IsEmpty());
            ASSERT_NE(indexer.ContentIndexer(), nullptr);
            EXPECT_FALSE(indexer.ContentIndexer()->IsRepaired());
            EXPECT_EQ(indexer.GetNumPages(), 0u);
        }
        if (SDLoggingAtLevel(3)) {
            EXPECT_THAT(log.Text(), HasSubstr("Unable to open the PEX file " + path + "."));
        }
    }
}

#ifdef QV_SAMPLES_DIR
// The sample bundle's native exhibits carry the kit's page XML and
// word-offset XML: both well-formed to xmllint, and the word index reads
// their words through the package at the kit's offsets and pages; the
// research exhibit's aux data gives the title and data of its star-page
// citation.
TEST(ViewerTechFileIndexerTest, SampleNativeExhibits)
{
    const std::string ptz = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    if (!qvtest::Exists(ptz))
        GTEST_SKIP() << "no samples (build qvsamples_run)";
    const auto listing = qvtest::RunToolText({"unzip", "-Z1", ptz});
    if (!listing)
        GTEST_SKIP() << "no unzip";
    // Each word's first offset and page as the kit's word-offset XML and
    // page XML give them (lines and paragraphs set apart by a separator; a
    // star mark's number at its asterisk).
    struct Word {
        std::string word;
        uint32_t position;
        uint16_t page;
    };
    const struct {
        const SampleExhibit& exhibit;
        std::vector<Word> words;
        uint32_t pages;
    } rows[] = {
        {kSampleExhibits[kFirstNativeSampleExhibit],
         {{"carriage", 1, 1}, {"agreement", 10, 1}, {"imports", 98, 1}, {"reyes", 529, 1}},
         1},
        {kSampleExhibits[kFirstNativeSampleExhibit + 1],
         {{"danby", 35, 1}, {"346", 167, 1}, {"347", 421, 2}, {"dismissed", 538, 3}},
         3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.exhibit.file);
        std::string member;
        std::istringstream lines(*listing);
        for (std::string line; std::getline(lines, line);)
            if (line.find(std::string(row.exhibit.guid) + ".pex") != std::string::npos)
                member = line;
        ASSERT_FALSE(member.empty()) << *listing;
        const auto pexBytes = qvtest::RunTool({"unzip", "-p", ptz, member});
        ASSERT_TRUE(pexBytes);
        qvtest::TempDir dir("qvsamplenative-");
        const std::string pexPath = dir.Path() + "/exhibit.pex";
        qvtest::WriteText(pexPath, std::string(pexBytes->begin(), pexBytes->end()));
        {
            std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenTextPEXFile(pexPath);
            ASSERT_NE(pex, nullptr);
            std::string pageML, words;
            ASSERT_TRUE(pex->GetPageMLFile(pageML));
            ASSERT_TRUE(pex->GetOcrFile(words));
            if (qvtest::RunToolText({"xmllint", "--version"})) {
                EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", pageML}).has_value());
                EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", words}).has_value());
            }
            CPexAuxData aux;
            ASSERT_TRUE(pex->ReadAuxData(&aux, kPexGroupAll));
            EXPECT_FALSE(aux.IsImage);
            // The package's page count is the page XML's.
            std::ifstream in(pageML, std::ios::binary);
            const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            uint32_t pages = 0;
            for (size_t at = xml.find("<page "); at != std::string::npos; at = xml.find("<page ", at + 1))
                ++pages;
            EXPECT_EQ(pages, row.pages);
            EXPECT_EQ(aux.TotalPages, row.pages);
            if (aux.IsHarlScope) {
                EXPECT_EQ(aux.HSCopyWithReferenceTitle, kSampleResearchTitle);
                EXPECT_EQ(aux.HSCopyWithReferenceData, kSampleResearchData);
            }
        }
        CViewerTechFileIndexer indexer(nullptr, false);
        ASSERT_EQ(indexer.IndexContentWords(nullptr, pexPath), kIndexerOk);
        for (const Word& w : row.words) {
            SCOPED_TRACE(w.word);
            const auto found = indexer.Words().find(w.word);
            ASSERT_NE(found, indexer.Words().end());
            ASSERT_FALSE(found->second.empty());
            EXPECT_EQ(found->second.front().position, w.position);
            EXPECT_EQ(found->second.front().page, w.page);
        }
        uint16_t lastPage = 0;
        for (const auto& [word, occurrences] : indexer.Words())
            for (const SIndexOccurrence& o : occurrences)
                lastPage = std::max(lastPage, o.page);
        EXPECT_EQ(lastPage, row.pages);
    }
}
#endif

}  // namespace srcidx
