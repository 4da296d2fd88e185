// Exhibit links on transcript lines: the segments links of one, two and
// three lines give, links across pages, columns at and past 255, overlaps,
// the links dropped for lying outside the transcript or ending before they
// start, hit-tests and clicks, linked drawing of one row, and loading
// through a transcript file from a bundle's link set.
#include "txview/txlinks.h"

#include "bundle/bundlemanager.h"
#include "bundle/translinks.h"
#include "testsupport/env.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Readable failures; beside the type, where the test framework looks.
void PrintTo(const CTxLinkSegment& s, std::ostream* os)
{
    *os << (s.nLinked ? "linked " : "plain ") << s.nFirst << "-" << s.nEnd;
}

namespace {

using Seg = CTxLinkSegment;

// Pages held in memory. Page i's line n is given by the test (or a default
// text without blanks).
struct Pages {
    std::vector<std::unique_ptr<CTranscriptPage>> pages;

    // count pages of 25 lines whose texts are "word" repeated, no leading
    // blanks.
    explicit Pages(uint32_t count, uint32_t lines = 25)
    {
        for (uint32_t i = 0; i < count; ++i) {
            auto page = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(i), i + 1);
            for (uint32_t l = 1; l <= lines; ++l)
                page->AddLine(static_cast<uint8_t>(l), "Q. This is the text of a line");
            pages.push_back(std::move(page));
        }
    }
    // Replaces one line's text (rebuilding the page).
    void SetText(uint32_t index, uint32_t lineNumber, const std::string& text)
    {
        auto page = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(index), index + 1);
        for (const CNumberedLine* line = pages[index]->GetFirstLine(); line; line = line->GetNext())
            page->AddLine(line->bLineNumber, line->bLineNumber == lineNumber ? std::string_view(text)
                                                                             : line->GetTextView());
        pages[index] = std::move(page);
    }
};

CTxLinkPosition Link(int32_t sp, int32_t sl, int32_t sc, int32_t ep, int32_t el, int32_t ec,
                     std::string id = "EX-1")
{
    return {sp, sl, sc, ep, el, ec, std::move(id)};
}

CTxLinkIndex Build(const Pages& pages, const std::vector<CTxLinkPosition>& links)
{
    CTxLinkIndex index;
    index.Reset(links, static_cast<uint32_t>(pages.pages.size()));
    for (uint32_t i = 0; i < pages.pages.size(); ++i)
        index.AddPage(i, *pages.pages[i]);
    index.Finish();
    return index;
}

std::vector<Seg> SegmentsOf(const CTxLinkIndex& index, uint32_t page, uint32_t line)
{
    auto s = index.GetSegments(page, line);
    return {s.begin(), s.end()};
}

const std::vector<Seg> kPlainLine = {{0, 255, 0}};

// Segment tables: one case per row, each naming the lines it checks.
struct SegmentCase {
    const char* name;
    std::vector<CTxLinkPosition> links;
    // page, line, text to put there first (empty: default text)
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> texts;
    std::vector<std::tuple<uint32_t, uint32_t, std::vector<Seg>>> expected;
};

TEST(TxLinkSegments, Table)
{
    const std::string spaced = "   An indented line  ";  // 3 leading, 2 trailing blanks
    const std::string longLine(300, 'x');
    const std::string solid(40, 'a');
    const std::vector<SegmentCase> cases = {
        {"one line, text without blanks at either end",
         {Link(11, 5, 10, 11, 5, 20)},
         {{11, 5, std::string(40, 'a')}},
         {{11, 5, {{0, 10, 0}, {10, 20, 1}, {20, 255, 0}}}, {11, 4, {}}, {11, 6, {}}}},
        {"two lines: to the line's end, then from the first non-blank to the end column",
         {Link(2, 24, 12, 3, 1, 16)},
         {{3, 1, "     The answer goes on here"}},
         // 2:24's text has no trailing blanks: linked to the end (255);
         // 3:1 loses its indentation and the blank before column 16
         {{2, 24, {{0, 12, 0}, {12, 255, 1}}}, {3, 1, {{0, 5, 0}, {5, 15, 1}, {15, 255, 0}}}, {3, 2, {}}}},
        {"three lines across a page break",
         {Link(2, 24, 3, 3, 2, 10)},
         {{2, 25, spaced}, {3, 1, spaced}, {3, 2, spaced}},
         // a continuing line stays linked past its trailing blanks (the
         // end counts down only for blanks, not the empty columns after)
         {{2, 24, {{0, 3, 0}, {3, 255, 1}}},
          {2, 25, {{0, 3, 0}, {3, 253, 1}, {253, 255, 0}}},
          {3, 1, {{0, 3, 0}, {3, 253, 1}, {253, 255, 0}}},
          {3, 2, {{0, 3, 0}, {3, 10, 1}, {10, 255, 0}}}}},
        {"a whole page between the start and end pages",
         {Link(2, 20, 0, 4, 4, 5)},
         {{3, 7, spaced}},
         {{3, 1, {{0, 255, 1}}}, {3, 7, {{0, 3, 0}, {3, 253, 1}, {253, 255, 0}}}, {3, 25, {{0, 255, 1}}},
          {2, 19, {}}, {4, 5, {}}}},
        {"an end inside the text loses the blanks before it",
         {Link(0, 1, 0, 0, 1, 9)},
         {{0, 1, "word     more"}},
         {{0, 1, {{0, 4, 1}, {4, 255, 0}}}}},
        {"a link over blanks only links nothing",
         {Link(0, 1, 4, 0, 1, 8), Link(0, 2, 0, 0, 3, 0)},
         {{0, 1, "word     more"}, {0, 2, "      "}},
         {{0, 1, kPlainLine}, {0, 2, kPlainLine}, {0, 3, kPlainLine}}},
        {"overlapping links: every covered column linked",
         {Link(0, 1, 5, 0, 1, 20), Link(0, 1, 10, 0, 1, 30)},
         {{0, 1, solid}},
         {{0, 1, {{0, 5, 0}, {5, 30, 1}, {30, 255, 0}}}}},
        {"a link inside another keeps the outer's tail linked",
         {Link(0, 1, 5, 0, 1, 30), Link(0, 1, 10, 0, 1, 20)},
         {{0, 1, solid}},
         {{0, 1, {{0, 5, 0}, {5, 30, 1}, {30, 255, 0}}}}},
        {"links that only touch stay two linked segments",
         {Link(0, 1, 5, 0, 1, 10), Link(0, 1, 10, 0, 1, 20)},
         {{0, 1, solid}},
         {{0, 1, {{0, 5, 0}, {5, 10, 1}, {10, 20, 1}, {20, 255, 0}}}}},
        {"a long link over a short one ending inside it",
         {Link(0, 1, 0, 0, 5, 0), Link(0, 3, 2, 0, 3, 6)},
         {},
         {{0, 3, {{0, 255, 1}}}, {0, 5, kPlainLine}}},
        {"columns at 255: a link to the end of a long line",
         {Link(0, 1, 250, 0, 1, 255)},
         {{0, 1, longLine}},
         {{0, 1, {{0, 250, 0}, {250, 255, 1}}}}},
        {"an end column past 255 is clamped to the line's end, not wrapped",
         {Link(0, 1, 10, 0, 1, 300)},
         {{0, 1, longLine}},
         {{0, 1, {{0, 10, 0}, {10, 255, 1}}}}},
        {"a start column of 255 links nothing on its line",
         {Link(0, 1, 255, 0, 2, 4)},
         {{0, 1, longLine}},
         {{0, 1, kPlainLine}, {0, 2, {{0, 4, 1}, {4, 255, 0}}}}},
        {"an end line past 255 is clamped to 255, not wrapped to 4",
         {Link(0, 3, 0, 0, 260, 0)},
         {},
         {{0, 2, {}}, {0, 10, {{0, 255, 1}}}, {0, 25, {{0, 255, 1}}}}},
        {"a link ending past the last page reaches the last line",
         {Link(11, 25, 0, 900, 1, 0)},
         {},
         {{11, 25, {{0, 255, 1}}}}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pages pages(12);
        for (const auto& [page, line, text] : c.texts)
            pages.SetText(page, line, text);
        const CTxLinkIndex index = Build(pages, c.links);
        for (const auto& [page, line, expected] : c.expected) {
            SCOPED_TRACE(testing::Message() << "page " << page << " line " << line);
            EXPECT_EQ(SegmentsOf(index, page, line), expected);
            if (!expected.empty()) {
                EXPECT_TRUE(index.HasLinksOnLine(page, line));
            }
        }
    }
}

// Links starting past the pages or ending before their start are dropped:
// no segments, no hit; the rest are kept in order.
TEST(TxLinkSegments, DropsLinksOutsideOrReversed)
{
    Pages pages(3);
    const CTxLinkIndex index = Build(pages, {
                                                Link(3, 1, 0, 3, 2, 0, "past-the-pages"),
                                                Link(70000, 1, 0, 70001, 1, 0, "far-past"),
                                                Link(1, 5, 20, 1, 5, 10, "reversed-on-a-line"),
                                                Link(2, 1, 0, 1, 9, 0, "reversed-across-pages"),
                                                Link(-4, -1, -7, 0, 1, 5, "negatives-clamped"),
                                            });
    EXPECT_EQ(index.GetDroppedCount(), 4u);
    ASSERT_EQ(index.GetLinks().size(), 1u);
    EXPECT_EQ(index.GetLinks()[0].m_strExhibitId, "negatives-clamped");
    EXPECT_EQ(index.GetLinks()[0].m_start, CTranscriptPoint(0, 0, 0));
    EXPECT_EQ(index.GetLinks()[0].m_nShowCount, 1);
    EXPECT_EQ(index.GetLineCount(), 1u);  // 0:0 is not a line of these pages; 0:1 is
    EXPECT_FALSE(index.HasLinksOnLine(1, 5));
    EXPECT_EQ(index.FindLinkAt(CTranscriptPoint(1, 5, 15), false), nullptr);
    EXPECT_FALSE(index.PageHasLinks(1));
    EXPECT_FALSE(index.PageHasLinks(2));
}

// Line numbers 1 to the page's line count are cut even without a line of
// that number (untrimmed), as are the numbers the page's lines carry;
// covered lines beyond both have no segments but are still covered.
TEST(TxLinkSegments, LinesByCountAndByNumber)
{
    Pages pages(2);
    auto page = std::make_unique<CTranscriptPage>(uint16_t{0}, 1u);
    for (uint8_t n : {5, 6, 7})
        page->AddLine(n, "   indented");  // 3 lines: numbers 1 to 3 have none
    pages.pages[0] = std::move(page);
    const CTxLinkIndex index = Build(pages, {Link(0, 1, 4, 0, 9, 6)});
    EXPECT_EQ(SegmentsOf(index, 0, 1), (std::vector<Seg>{{0, 4, 0}, {4, 255, 1}}));
    EXPECT_EQ(SegmentsOf(index, 0, 2), (std::vector<Seg>{{0, 255, 1}}));
    EXPECT_EQ(SegmentsOf(index, 0, 4), std::vector<Seg>{});
    EXPECT_EQ(SegmentsOf(index, 0, 6), (std::vector<Seg>{{0, 3, 0}, {3, 255, 1}}));
    EXPECT_TRUE(index.HasLinksOnLine(0, 8));
    EXPECT_TRUE(SegmentsOf(index, 0, 8).empty());
    EXPECT_FALSE(index.HasLinksOnLine(0, 0));
    EXPECT_FALSE(index.HasLinksOnLine(0, 10));
    EXPECT_FALSE(index.HasLinksOnLine(1, 2));
}

// Pages fed in any order, one twice, give what the ordered pass gives.
TEST(TxLinkSegments, PagesInAnyOrder)
{
    Pages pages(4);
    const std::vector<CTxLinkPosition> links = {Link(0, 20, 3, 2, 4, 9), Link(3, 1, 0, 3, 1, 5)};
    const CTxLinkIndex ordered = Build(pages, links);
    CTxLinkIndex shuffled;
    shuffled.Reset(links, 4);
    for (uint32_t i : {3u, 1u, 0u, 2u, 1u})
        shuffled.AddPage(i, *pages.pages[i]);
    shuffled.Finish();
    ASSERT_EQ(shuffled.GetLineCount(), ordered.GetLineCount());
    for (uint32_t p = 0; p < 4; ++p)
        for (uint32_t l = 0; l < 26; ++l)
            EXPECT_EQ(SegmentsOf(shuffled, p, l), SegmentsOf(ordered, p, l)) << p << ":" << l;
}

// Hit-tests: the first link in order containing the point, both ends
// included; the column after the end misses.
TEST(TxLinkHits, FirstContainingLinkInOrder)
{
    Pages pages(5);
    const CTxLinkIndex index =
        Build(pages, {Link(1, 5, 10, 1, 5, 20, "A"), Link(1, 5, 15, 2, 3, 4, "B"), Link(0, 1, 0, 0, 1, 0, "C")});
    struct {
        CTranscriptPoint point;
        const char* id;
    } rows[] = {
        {CTranscriptPoint(1, 5, 9), nullptr},  {CTranscriptPoint(1, 5, 10), "A"}, {CTranscriptPoint(1, 5, 17), "A"},
        {CTranscriptPoint(1, 5, 20), "A"},     {CTranscriptPoint(1, 5, 21), "B"}, {CTranscriptPoint(2, 1, 0), "B"},
        {CTranscriptPoint(2, 3, 4), "B"},      {CTranscriptPoint(2, 3, 5), nullptr},
        {CTranscriptPoint(0, 1, 0), "C"},      {CTranscriptPoint(0, 1, 1), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.point.GetPacked());
        const CExhibitLinkData* link = index.FindLinkAt(row.point, false);
        if (row.id == nullptr) {
            EXPECT_EQ(link, nullptr);
        } else {
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->m_strExhibitId, row.id);
        }
    }
}

// A transcript file over in-memory pages that counts the pages read.
class MemoryTXFile : public CTXFile {
public:
    explicit MemoryTXFile(Pages& pages) : m_pages(pages) {}
    uint16_t GetPageCount() override { return static_cast<uint16_t>(m_pages.pages.size()); }
    CTranscriptPage* GetPage(uint32_t index) override
    {
        ++pagesRead;
        return index < m_pages.pages.size() ? m_pages.pages[index].get() : nullptr;
    }
    void ReleasePage(CTranscriptPage*) override { ++pagesReleased; }
    int pagesRead = 0;
    int pagesReleased = 0;

private:
    Pages& m_pages;
};

class TxLinkRendererTest : public testing::Test {
protected:
    // A link set as the bundle keeps it.
    std::shared_ptr<CTranscriptLinks> LinkSet(const std::vector<CTxLinkPosition>& links)
    {
        auto set = std::make_shared<CTranscriptLinks>();
        EXPECT_TRUE(set->IsValid());
        for (const CTxLinkPosition& p : links) {
            CTranscriptLink link;
            link.SetExhibitId(p.strExhibitId);
            link.SetStartValues(p.nStartPage, p.nStartLine, p.nStartPos, 0);
            link.SetEndValues(p.nEndPage, p.nEndLine, p.nEndPos, 0);
            EXPECT_TRUE(set->AddLink(link));
        }
        return set;
    }
    std::unique_ptr<CTxExhibitLinkRenderer> Renderer(CTXFile* file, std::shared_ptr<CTranscriptLinks> set)
    {
        auto renderer = std::make_unique<CTxExhibitLinkRenderer>(
            file, CContentId(), [set](const CContentId&) { return set; });
        renderer->LoadLinks();
        return renderer;
    }

    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
};

// Loading reads only the pages that links reach, gives each back, and
// keeps the links in the set's order.
TEST_F(TxLinkRendererTest, LoadsFromTheLinkSetReadingOnlyLinkedPages)
{
    Pages pages(10);
    MemoryTXFile file(pages);
    auto renderer = Renderer(&file, LinkSet({Link(2, 3, 0, 2, 3, 8, "EX-A"), Link(6, 25, 0, 7, 1, 4, "EX-B")}));
    EXPECT_EQ(file.pagesRead, 3);
    EXPECT_EQ(file.pagesReleased, 3);
    ASSERT_EQ(renderer->GetIndex().GetLinks().size(), 2u);
    EXPECT_EQ(renderer->GetIndex().GetLinks()[1].m_strExhibitId, "EX-B");
    EXPECT_EQ(renderer->GetIndex().GetLinks()[1].m_end, CTranscriptPoint(7, 1, 4));
    EXPECT_TRUE(renderer->HasLinksOnLine(7, 1));
    EXPECT_EQ(renderer->GetLineSegments(2, 3).size(), 2u);

    // No links, or no set: nothing read, every line plain.
    MemoryTXFile empty(pages);
    auto none = Renderer(&empty, nullptr);
    EXPECT_EQ(empty.pagesRead, 0);
    EXPECT_FALSE(none->HasLinksOnLine(2, 3));
    EXPECT_TRUE(none->GetLineSegments(2, 3).empty());

    // No file: nothing happens.
    CTxExhibitLinkRenderer noFile(nullptr, CContentId(), [](const CContentId&) {
        ADD_FAILURE() << "fetched links without a transcript";
        return std::shared_ptr<CTranscriptLinks>();
    });
    noFile.LoadLinks();
    EXPECT_TRUE(noFile.GetIndex().GetLinks().empty());
}

// The renderer fetches links only from the source its window gives it:
// without one it has none and never reaches for the bundle manager.
TEST_F(TxLinkRendererTest, WithoutASourceNoLinksAndNoBundleManager)
{
    Pages pages(3);
    MemoryTXFile file(pages);
    CTxExhibitLinkRenderer renderer(&file, CContentId(0, "5d7c1e2a-3b4f-4a6d-8e9f-0a1b2c3d4e5f"));
    EXPECT_FALSE(renderer.BeginLoadLinks());
    renderer.EndLoadLinks();
    renderer.LoadLinks();
    EXPECT_TRUE(renderer.GetIndex().GetLinks().empty());
    EXPECT_EQ(file.pagesRead, 0);
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
}

// A click on linked text opens its exhibit through the opener; just after
// the link's end nothing opens.
TEST_F(TxLinkRendererTest, ClickOpensTheLinkedExhibit)
{
    Pages pages(3);
    MemoryTXFile file(pages);
    auto renderer = Renderer(&file, LinkSet({Link(1, 4, 6, 1, 4, 12, "EX-7")}));
    std::vector<std::string> opened;
    renderer->SetExhibitOpener([&](CTxExhibitLinkRenderer& sender, const std::string& id) {
        EXPECT_EQ(&sender, renderer.get());
        opened.push_back(id);
    });
    EXPECT_TRUE(renderer->OnLinkClick(CTranscriptPoint(1, 4, 8)));
    EXPECT_FALSE(renderer->OnLinkClick(CTranscriptPoint(1, 4, 13)));
    EXPECT_EQ(opened, std::vector<std::string>{"EX-7"});

    std::string id = "stale";
    int32_t kind = 9;
    CTranscriptRange range;
    EXPECT_TRUE(renderer->FindLinkAt(CTranscriptPoint(1, 4, 12), id, kind, true, &range));
    EXPECT_EQ(id, "EX-7");
    EXPECT_EQ(kind, kLinkKindExhibit);
    EXPECT_EQ(range, CTranscriptRange(CTranscriptPoint(1, 4, 6), CTranscriptPoint(1, 4, 12)));
    EXPECT_FALSE(renderer->FindLinkAt(CTranscriptPoint(1, 5, 0), id, kind, false));
    EXPECT_EQ(id, "");
    EXPECT_EQ(renderer->ProducerName(), "CTxExhibitLinkRenderer");
}

// Records what linked drawing asks of the surface.
class RecordingCanvas : public ITxLinkCanvas {
public:
    void DrawText(int32_t x, int32_t y, std::string_view text) override
    {
        calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " '" + std::string(text) + "'");
    }
    void BeginLink(uint32_t colour, bool bold) override
    {
        calls.push_back("link " + std::to_string(colour) + (bold ? " bold" : ""));
    }
    void EndLink() override { calls.push_back("end"); }
    void DrawStroke(int32_t x1, int32_t x2, int32_t y, Stroke stroke) override
    {
        calls.push_back(std::string(stroke == Stroke::Link ? "under " : "clear ") + std::to_string(x1) + "-" +
                        std::to_string(x2) + "@" + std::to_string(y));
    }
    std::vector<std::string> calls;
};

// One row drawn piece by piece, the row's own columns cut from the line's
// segments; lines without segments in one output.
TEST_F(TxLinkRendererTest, DrawsLinkedPiecesUnderlined)
{
    Pages pages(2);
    pages.SetText(0, 2, "Exhibit 12\nis here");
    MemoryTXFile file(pages);
    // Linked "12\nis" (columns 8 to 13): the second row starts at column 11.
    auto renderer = Renderer(&file, LinkSet({Link(0, 2, 8, 0, 2, 13)}));
    const CTxLinkTextMetrics metrics{16, 10};
    const std::string row2 = "is here";

    RecordingCanvas first;
    renderer->DrawLineWithLinks(first, 100, 40, "Exhibit 12", 10, 0, 0, 2, metrics, true);
    const std::string blue = std::to_string(CTxExhibitLinkRenderer::kLinkColour);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"text 100,40 'Exhibit '", "link " + blue + " bold",
                                                     "text 180,40 '12'", "clear 178-180@55", "under 180-200@55",
                                                     "clear 200-202@55", "end"}));
    RecordingCanvas second;
    renderer->DrawLineWithLinks(second, 100, 56, row2.c_str(), 7, 11, 0, 2, metrics, false);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"link " + blue, "text 100,56 'is'", "clear 98-100@71",
                                                      "under 100-120@71", "clear 120-122@71", "end",
                                                      "text 120,56 ' here'"}));
    RecordingCanvas plain;
    renderer->DrawLineWithLinks(plain, 100, 72, "Q. Plain", 8, 0, 0, 3, metrics, false);
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"text 100,72 'Q. Plain'"}));
}

}  // namespace
