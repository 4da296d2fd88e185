// The content indexer of native exhibits: packages with page XML and
// word-offset XML cut into lines and words, the cutting's edge cases (long
// paragraphs, page breaks, break lines, text outside the body, page XML
// with gaps), hidden text, the end of the words, and the repair of a
// package's page XML (equal, replaced, failing midway, no writer).
#include "docviewer/viewertechcontentindexer.h"
#include "docviewer/viewertechlines.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "vtfixture.h"
#include "vttest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace cidxtest {

using testing::ElementsAre;
using testing::HasSubstr;

// A text exhibit package holding a document and the two XML files.
std::string MakePackage(const std::string& folder, const std::string& name, const std::string& pageXml,
                        const std::string& wordXml)
{
    const std::string doc = folder + "/" + name + ".txt";
    const std::string page = folder + "/" + name + "-page.xml";
    const std::string words = folder + "/" + name + "-words.xml";
    qvtest::WriteText(doc, "the document");
    qvtest::WriteText(page, pageXml);
    qvtest::WriteText(words, wordXml);
    const std::string pex = folder + "/" + name + ".pex";
    CPexAuxData aux;
    EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, doc, 1, &aux, page, words), kPexBuildOk);
    return pex;
}

struct SWord {
    std::string text;
    uint16_t page;
    uint32_t offset;
    uint8_t line;
    bool operator==(const SWord& o) const
    {
        return text == o.text && page == o.page && offset == o.offset && line == o.line;
    }
};

void PrintTo(const SWord& w, std::ostream* os)
{
    *os << w.text << "@" << w.page << ":" << w.offset << "/" << int(w.line);
}

std::vector<SWord> Words(CViewerTechContentIndexer& indexer)
{
    std::vector<SWord> words;
    SWord w;
    while (indexer.GetNextWord(w.text, w.page, w.offset, w.line))
        words.push_back(w);
    return words;
}

// Page XML of pages with explicit body ranges, in the order given.
std::string PageXml(const std::vector<std::pair<uint32_t, uint32_t>>& bodies)
{
    std::string xml = "<pages>";
    int ordinal = 1;
    for (const auto& [first, last] : bodies) {
        xml += "<page ordinal=\"" + std::to_string(ordinal) + "\" name=\"" + std::to_string(ordinal) +
               "\"><body><range startoffset=\"" + std::to_string(first) + "\" endoffset=\"" +
               std::to_string(last) + "\"/></body></page>";
        ++ordinal;
    }
    return xml + "</pages>";
}

// Word-offset XML of paragraphs at the offsets given.
std::string WordXml(const std::vector<std::pair<uint32_t, std::string>>& paragraphs)
{
    std::string xml = "<document>";
    for (const auto& [offset, text] : paragraphs)
        xml += "<p offset=\"" + std::to_string(offset) + "\"><r hidden=\"off\">" + vtfixture::Escape(text) +
               "</r></p>";
    return xml + "</document>";
}

class ContentIndexerTest : public testing::Test {
protected:
    qvtest::TempDir m_dir{"qvcidx-"};

    // The lines of the two XML texts, parsed over the body.
    std::vector<ParagraphLine> Lines(const std::string& pageXml, const std::string& wordXml)
    {
        qvtest::WriteText(m_dir.Path() + "/p.xml", pageXml);
        qvtest::WriteText(m_dir.Path() + "/w.xml", wordXml);
        CViewerTechLines lines;
        EXPECT_TRUE(lines.OpenFiles(m_dir.Path() + "/p.xml", m_dir.Path() + "/w.xml", "test"));
        const CViewerTechPageInfo& pages = lines.GetPageInfo();
        EXPECT_TRUE(lines.ParseParagraphs(pages.GetSmallestBodyOffset(), pages.GetLargestBodyOffset()));
        std::vector<ParagraphLine> out;
        for (size_t i = 0; i < lines.GetLineCount(); ++i)
            out.push_back(lines.GetLine(i));
        return out;
    }
};

// A package's words with the offsets of their first letters, their pages
// and their lines within the page; the page count.
TEST_F(ContentIndexerTest, WordsOfAPackage)
{
    const vtfixture::SDocument doc = vtfixture::MakeDocument(
        {{{"Hello, world.", "Second paragraph;here"}, "", ""}, {{"Next page"}, "Header", "Footer"}});
    const std::string pex = MakePackage(m_dir.Path(), "doc", doc.pageXml, doc.wordXml);
    CViewerTechContentIndexer indexer;
    ASSERT_TRUE(indexer.Open(pex, false));
    EXPECT_EQ(indexer.GetNumPages(), 2);
    EXPECT_FALSE(indexer.IsRepaired());
    const uint32_t hello = doc.paragraphs[0].first;
    const uint32_t second = doc.paragraphs[1].first;
    const uint32_t next = doc.paragraphs[2].first;
    EXPECT_THAT(Words(indexer), ElementsAre(SWord{"Hello", 1, hello, 0}, SWord{"world", 1, hello + 7, 0},
                                            SWord{"Second", 1, second, 1}, SWord{"paragraph", 1, second + 7, 1},
                                            SWord{"here", 1, second + 17, 1}, SWord{"Next", 2, next, 0},
                                            SWord{"page", 2, next + 5, 0}));
    // Past the last word it stays at the end.
    std::string word;
    uint16_t page;
    uint32_t offset;
    uint8_t line;
    EXPECT_FALSE(indexer.GetNextWord(word, page, offset, line));
    EXPECT_TRUE(indexer.Close());
    EXPECT_FALSE(indexer.GetNextWord(word, page, offset, line));
}

// A paragraph of 200 characters with blanks gives three lines of at most 80,
// each but the last ending after a blank; the offsets run on without a gap.
TEST_F(ContentIndexerTest, LongParagraphIsCutAfterBlanks)
{
    std::string text;
    while (text.size() < 200)
        text += "word" + std::to_string(text.size() % 7) + " ";
    text.resize(200);
    const std::vector<ParagraphLine> lines = Lines(PageXml({{1, 200}}), WordXml({{1, text}}));
    ASSERT_EQ(lines.size(), 3u);
    uint32_t at = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(lines[i].text.size(), 80u);
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].text.back(), ' ');
        }
        EXPECT_EQ(lines[i].firstOffset, at);
        EXPECT_EQ(lines[i].lastOffset, at + lines[i].text.size() - 1);
        EXPECT_EQ(text.substr(at - 1, lines[i].text.size()), lines[i].text);
        at += static_cast<uint32_t>(lines[i].text.size());
    }
    EXPECT_EQ(at, 201u);
}

// A paragraph crossing a page break is split at the page's last offset,
// mid-word; a paragraph ending before the next starts gives a break line;
// text outside the body ranges gives no line.
TEST_F(ContentIndexerTest, PageBreaksBreakLinesAndTextOutsideTheBody)
{
    const std::vector<ParagraphLine> lines =
        Lines(PageXml({{1, 20}, {21, 60}, {81, 100}}),
              WordXml({{1, "aaaaaaaaaa bbbbbbbbbbbbbbbbbb"}, {40, "short"}, {50, "inside"}, {61, "outside the body"},
                       {81, "last"}}));
    std::vector<std::string> texts;
    for (const ParagraphLine& l : lines)
        texts.push_back(l.text + "@" + std::to_string(l.firstOffset) + "-" + std::to_string(l.lastOffset) + "p" +
                        std::to_string(l.page));
    EXPECT_THAT(texts, ElementsAre("aaaaaaaaaa bbbbbbbbb@1-20p1",  // cut on page 1's last offset
                                   "bbbbbbbbb@21-29p2",            // the rest on page 2
                                   "\n@30-30p2",                    // ends before 40: a break line
                                   "short@40-44p2", "\n@45-45p2",
                                   "inside@50-55p2", "\n@56-56p2",  // 61 to 80 lie outside the body
                                   "last@81-84p3", "\n@85-85p3"));
}

// Page XML whose pages are out of order leaves offsets whose page ends
// before them: every cut still takes a character, so the parse ends and
// the text of the pages after the gap is read.
TEST_F(ContentIndexerTest, PagesOutOfOrderCannotHoldTheCutting)
{
    const std::string text(80, 'x');
    const std::vector<ParagraphLine> lines =
        Lines(PageXml({{300, 399}, {0, 99}}), WordXml({{0, "first page"}, {260, text}}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, "first page");
    std::vector<std::string> after;
    for (const ParagraphLine& l : lines)
        if (l.firstOffset >= 260)
            after.push_back(l.text + "@" + std::to_string(l.firstOffset) + "p" + std::to_string(l.page));
    EXPECT_THAT(after, ElementsAre(std::string(40, 'x') + "@300p1", "\n@340p1"));
}

// Hidden text (fillers in the word list) is taken out of the stored line,
// and the words after it keep their document offsets.
TEST_F(ContentIndexerTest, HiddenTextKeepsOffsetsExact)
{
    const std::string wordXml = "<document><p offset=\"1\"><r hidden=\"off\">ab </r><r hidden=\"on\">HID</r>"
                                "<r hidden=\"off\">cd ef</r></p></document>";
    const std::string pex = MakePackage(m_dir.Path(), "hidden", PageXml({{1, 20}}), wordXml);
    CViewerTechContentIndexer indexer;
    ASSERT_TRUE(indexer.Open(pex, false));
    EXPECT_THAT(Words(indexer), ElementsAre(SWord{"ab", 1, 1, 0}, SWord{"cd", 1, 7, 0}, SWord{"ef", 1, 10, 0}));
    EXPECT_EQ(indexer.GetLines().GetLine(0).text, "ab cd ef");
}

// What does not open: an image exhibit, a file that is no package, a
// missing file, a package without its word-offset XML or with a broken one.
TEST_F(ContentIndexerTest, OpenFailures)
{
    const std::string broken = MakePackage(m_dir.Path(), "broken", PageXml({{1, 20}}), "<document><p offset=");
    const std::string noWords = m_dir.Path() + "/nowords.pex";
    qvtest::WriteText(m_dir.Path() + "/n.txt", "doc");
    qvtest::WriteText(m_dir.Path() + "/n-page.xml", PageXml({{1, 20}}));
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(noWords, m_dir.Path() + "/n.txt", 1, &aux,
                                                        m_dir.Path() + "/n-page.xml", ""),
              kPexBuildOk);
    const std::string image = m_dir.Path() + "/image.pex";
    const std::vector<std::string> images{m_dir.Path() + "/n.txt"};
    CPexAuxData imageAux;
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(image, &images, &imageAux, 1, {}), kPexBuildOk);
    const std::string junk = m_dir.Path() + "/junk.pex";
    qvtest::WriteText(junk, "not a package");

    for (const std::string& path : {broken, noWords, image, junk, m_dir.Path() + "/none.pex"}) {
        SCOPED_TRACE(path);
        qvtest::LogWatch log;
        CViewerTechContentIndexer indexer;
        EXPECT_FALSE(indexer.Open(path, false));
        EXPECT_EQ(indexer.GetNumPages(), 0);
        if (SDLoggingAtLevel(3)) {
            EXPECT_THAT(log.Text(), HasSubstr("Unable to open the PEX file " + path + "."));
        }
    }
}

// A line index past the end raises the application exception; the words
// simply end there.
TEST_F(ContentIndexerTest, LinePastTheEndRaises)
{
    qvtest::WriteText(m_dir.Path() + "/p.xml", PageXml({{1, 20}}));
    qvtest::WriteText(m_dir.Path() + "/w.xml", WordXml({{1, "one"}}));
    CViewerTechLines lines;
    EXPECT_FALSE(lines.ParseParagraphs(0, 10));  // not open
    ASSERT_TRUE(lines.OpenFiles(m_dir.Path() + "/p.xml", m_dir.Path() + "/w.xml", "test"));
    ASSERT_TRUE(lines.ParseParagraphs(1, 20));
    ASSERT_EQ(lines.GetLineCount(), 2u);  // "one" and its break line
    const auto raised = vttest::Raised([&] { (void)lines.GetLine(2); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->text, "Unable to return the requested line line.");
    EXPECT_EQ(lines.GetPageMap().at(1), 0u);
    EXPECT_EQ(lines.GetPageMap().at(2), 2u);
}

// ---------------------------------------------------------------- repair

class RepairTest : public ContentIndexerTest {
protected:
    void SetUp() override
    {
        const vtfixture::SDocument doc =
            vtfixture::MakeDocument({{{"One page of text"}, "", ""}, {{"Another page"}, "", ""}});
        m_pageXml = doc.pageXml;
        m_wordXml = doc.wordXml;
        // A stored page XML that puts everything on one page.
        m_stale = PageXml({{doc.bodies[0].first, doc.bodies[1].second}});
        m_pex = MakePackage(m_dir.Path(), "stale", m_stale, m_wordXml);
        // Temporary files of the repair go to a folder the test watches.
        m_tmp = m_dir.Path() + "/tmp";
        ::mkdir(m_tmp.c_str(), 0700);
        const char* old = std::getenv("TMPDIR");
        m_oldTmp = old ? old : "";
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    ViewerTechPageXmlWriter Writer(const std::string& xml)
    {
        return [this, xml](const std::string& document, const std::string& pageXml) {
            documents.push_back(qvtest::ReadText(document));
            qvtest::WriteText(pageXml, xml);
        };
    }
    std::string StoredPageXml()
    {
        auto pex = CPEXFileFactory::OpenTextPEXFile(m_pex);
        std::string path;
        return pex && pex->GetPageMLFile(path) ? qvtest::ReadText(path) : "";
    }

    std::string m_pageXml, m_wordXml, m_stale, m_pex, m_tmp, m_oldTmp;
    std::vector<std::string> documents;
};

// A fresh page XML equal to the stored one leaves the package alone.
TEST_F(RepairTest, EqualPageXmlLeavesThePackage)
{
    const auto before = qvtest::ReadBytes(m_pex);
    CViewerTechContentIndexer indexer(Writer(m_stale));
    ASSERT_TRUE(indexer.Open(m_pex, true));
    EXPECT_FALSE(indexer.IsRepaired());
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0], "the document");  // the package's own document
    EXPECT_EQ(qvtest::ReadBytes(m_pex), before);
    EXPECT_TRUE(indexer.GetRepairedPageInfo().IsOpen());
    EXPECT_EQ(indexer.GetNumPages(), 1);
}

// A differing one replaces the package's page XML, keeps its aux data
// record's id, and the words come from the new pages; the repair's
// temporary files are gone.
TEST_F(RepairTest, StalePageXmlIsReplaced)
{
    CPexAuxData auxBefore;
    ASSERT_TRUE(CPEXFileFactory::OpenTextPEXFile(m_pex)->ReadAuxData(&auxBefore, kPexGroupAll));
    {
        CViewerTechContentIndexer indexer(Writer(m_pageXml));
        ASSERT_TRUE(indexer.Open(m_pex, true));
        EXPECT_TRUE(indexer.IsRepaired());
        EXPECT_EQ(indexer.GetNumPages(), 2);
        EXPECT_EQ(indexer.GetRepairedPageInfo().GetEntries().size(), 2u);
        std::vector<SWord> words = Words(indexer);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back().text, "page");
        EXPECT_EQ(words.back().page, 2);
        EXPECT_TRUE(indexer.Close());
        EXPECT_FALSE(indexer.IsRepaired());
    }
    EXPECT_EQ(StoredPageXml(), m_pageXml);
    CPexAuxData aux;
    auto pex = CPEXFileFactory::OpenTextPEXFile(m_pex);
    ASSERT_TRUE(pex->ReadAuxData(&aux, kPexGroupAll));
    EXPECT_EQ(aux.GUID, auxBefore.GUID);
    EXPECT_EQ(aux.Pages.size(), auxBefore.Pages.size());
    // The aux data document records the page XML file under the package's id.
    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(pex->ReadAuxDataToBuffer(&buffer, &size));
    const std::string auxText(static_cast<const char*>(buffer), size);
    std::free(buffer);
    EXPECT_THAT(auxText, HasSubstr("<PageML>"));
    EXPECT_THAT(auxText, HasSubstr("PAGEML.xml"));
    pex.reset();
    EXPECT_THAT(qvtest::FolderNames(m_tmp), testing::IsEmpty());
}

// The package's rewrite failing midway leaves it byte for byte; the repair
// reports it, the stored page XML is read, and no temporary stays.
TEST_F(RepairTest, FailingRepairLeavesThePackageIntact)
{
    const auto before = qvtest::ReadBytes(m_pex);
    const std::string folder = m_dir.Path() + "/";
    const std::string tmp = m_tmp + "/";
    auto beside = [&](const std::string& path) { return path.rfind(folder, 0) == 0 && path.rfind(tmp, 0) != 0; };
    const struct {
        const char* name;
        platform::fs::Op op;
    } rows[] = {{"rename over the package", platform::fs::Op::Rename},
                {"writing beside the package", platform::fs::Op::Write},
                {"flushing beside the package", platform::fs::Op::Flush}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::LogWatch log(2);
        {
            platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
                return c.op == row.op && beside(c.path) ? platform::fs::Fault::Error(EIO)
                                                        : platform::fs::Fault::None();
            });
            CViewerTechContentIndexer indexer(Writer(m_pageXml));
            bool repaired = true;
            EXPECT_FALSE(indexer.FixPEXFile(m_pex, repaired));
            EXPECT_FALSE(repaired);
        }
        EXPECT_EQ(qvtest::ReadBytes(m_pex), before);
        EXPECT_THAT(log.Text(), HasSubstr("Failed to update the zip/PAGEML.xml for pex file : " + m_pex));
        EXPECT_THAT(qvtest::FolderNames(m_tmp), testing::IsEmpty());
    }
    CViewerTechContentIndexer indexer(Writer(m_pageXml));
    {
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Rename && beside(c.path) ? platform::fs::Fault::Error(EIO)
                                                                      : platform::fs::Fault::None();
        });
        ASSERT_TRUE(indexer.Open(m_pex, true));  // the stored page XML serves
    }
    EXPECT_FALSE(indexer.IsRepaired());
    EXPECT_EQ(indexer.GetNumPages(), 1);
    EXPECT_FALSE(indexer.GetRepairedPageInfo().IsOpen());
}

// Without a page XML writer, or when it raises, the repair fails with its
// warning and the stored page XML is read.
TEST_F(RepairTest, NoWriterOrAFailingOne)
{
    const auto before = qvtest::ReadBytes(m_pex);
    {
        qvtest::LogWatch log(2);
        CViewerTechContentIndexer indexer;  // none installed in this test program
        ASSERT_TRUE(indexer.Open(m_pex, true));
        EXPECT_FALSE(indexer.IsRepaired());
        EXPECT_THAT(log.Text(), HasSubstr("Unable to fix the PEX file " + m_pex + "."));
    }
    CViewerTechContentIndexer raising([](const std::string&, const std::string&) {
        ThrowSDExceptionFn(kSDErrorInvalidData, "no kit", nullptr, __FILE__, __LINE__, true);
    });
    bool repaired = true;
    EXPECT_FALSE(raising.FixPEXFile(m_pex, repaired));
    EXPECT_FALSE(repaired);
    CViewerTechContentIndexer empty(Writer("<pages/>"));
    EXPECT_FALSE(empty.FixPEXFile(m_pex, repaired));  // a page XML without pages is not put in
    EXPECT_EQ(qvtest::ReadBytes(m_pex), before);
    EXPECT_THAT(qvtest::FolderNames(m_tmp), testing::IsEmpty());
}

}  // namespace cidxtest
