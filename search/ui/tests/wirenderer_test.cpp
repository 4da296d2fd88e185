// The layout of a word's references: joining, wrapping, skipping, modes,
// continuation indent and headers, one layout for screen and print.
#include "search/ui/wirenderer.h"
#include "search/ui/tests/wifixture.h"
#include "testsupport/logwatch.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using wifixture::CFixtureWordList;
using wifixture::DocRow;
using wifixture::TxRow;

namespace {

// Records what the layout asks to be drawn.
class CRecordingRenderer : public CWIRenderer {
public:
    struct Piece {
        int x;
        int y;
        std::string text;
        int index;
        int width;
    };
    using CWIRenderer::CWIRenderer;

    bool IsDrawingMode(uint32_t mode) override { return mode == kWIModeHitTest || mode == kWIModePaint; }
    void DrawReference(QPainter&, int x, int& y, const SWIReference*, int index, const std::string& text, int width,
                       int, uint32_t) override
    {
        pieces.push_back(Piece{x, y, text, index, width});
    }
    void BeginWordReferences(QPainter&, int& firstX, int&, SWIRect&, int& continuationIndent, CConcordedWord*, int,
                             int, uint32_t) override
    {
        firstX = m_nFirstX;
        continuationIndent = m_nIndent;
    }

    // The drawn lines as they read: pieces of one line joined, a blank
    // where a gap lies between them.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        int lastY = -1000000;
        int end = 0;
        for (const Piece& p : pieces) {
            if (p.y != lastY) {
                lines.emplace_back();
                lastY = p.y;
            } else if (p.x > end) {
                lines.back() += ' ';
            }
            lines.back() += p.text;
            end = p.x + p.width;
        }
        return lines;
    }

    std::vector<Piece> pieces;
    int m_nFirstX = 0;
    int m_nIndent = 0;
};

class WIRendererTest : public ::testing::Test {
protected:
    WIRendererTest() : m_image(400, 400, QImage::Format_RGB32), m_dc(&m_image)
    {
        m_font.setFamilies({QStringLiteral("Liberation Sans")});
        m_font.setPixelSize(13);
        m_dc.setFont(m_font);
    }
    // Pixels the text takes, as the layout measures it (character by
    // character).
    int Width(const std::string& text)
    {
        const QFontMetrics metrics(m_dc.fontMetrics());
        int width = 0;
        for (const char c : text)
            width += metrics.horizontalAdvance(QChar(c));
        return width;
    }
    int LineHeight() { return m_dc.fontMetrics().height(); }

    QImage m_image;
    QPainter m_dc;
    QFont m_font;
};

struct LayoutCase {
    const char* name;
    std::vector<std::optional<SWordWheelRow>> rows;
    // Width of the line: these texts' widths summed, plus one pixel.
    std::vector<std::string> widthOf;
    std::vector<std::string> lines;
};

// The reference texts and their wrapping for a table of widths.
TEST_F(WIRendererTest, JoinsAndWrapsReferences)
{
    const std::vector<std::optional<SWordWheelRow>> five = {TxRow(12, 5), TxRow(12, 7), TxRow(12, 19), TxRow(13, 2),
                                                            TxRow(15, 4)};
    const std::vector<LayoutCase> cases = {
        {"wide line: one line", five, {"12:5,7,19 13:2 15:4 and more"}, {"12:5,7,19 13:2 15:4"}},
        {"line ends before ,19: the next line starts 12:19", five, {"12:5,7"}, {"12:5,7", "12:19", "13:2", "15:4"}},
        {"exactly room for the first line", five, {"12:5,7,19 13:2"}, {"12:5,7,19 13:2", "15:4"}},
        {"a reference wider than the line stands alone", {TxRow(123, 45), TxRow(124, 1)}, {"1"}, {"123:45", "124:1"}},
        // A page without lines is listed once for all its hits.
        {"documents give each page once", {DocRow(3), DocRow(3), DocRow(3), DocRow(5), DocRow(5)},
         {"3 5 and more"}, {"3 5"}},
        {"a page's further hits never wrap onto a line of their own", {DocRow(3), DocRow(3), DocRow(4)}, {"3"},
         {"3", "4"}},
        {"references that are not valid are skipped", {TxRow(1, 1), std::nullopt, TxRow(1, 2)}, {"wide enough"},
         {"1:1,2"}},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto list = std::make_shared<CFixtureWordList>();
        CConcordedWord* word = list->AddWord("word", row.rows);
        CRecordingRenderer renderer;
        renderer.SetWordList(list);
        int width = 1;
        for (const std::string& text : row.widthOf)
            width += Width(text);
        SWIRect rect{10, 0, 10 + width, 100};
        int y = 5;
        EXPECT_EQ(renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, word, 0), 1);
        EXPECT_EQ(renderer.Lines(), row.lines);
        EXPECT_EQ(y, 5 + static_cast<int>(row.lines.size()) * LineHeight());
        ASSERT_FALSE(renderer.pieces.empty());
        EXPECT_EQ(renderer.pieces.front().x, 10);
    }
}

// Many references: every line starts at the left edge with a full
// reference and stays inside the width, and each reference is drawn once.
TEST_F(WIRendererTest, ManyReferencesStayInsideTheLine)
{
    std::vector<std::optional<SWordWheelRow>> rows;
    for (uint32_t page = 1; page <= 40; ++page)
        for (uint32_t line = 1; line <= 25; line += 3)
            rows.push_back(TxRow(page, line));
    auto list = std::make_shared<CFixtureWordList>();
    CConcordedWord* word = list->AddWord("often", rows);
    CRecordingRenderer renderer;
    renderer.SetWordList(list);
    const int width = Width("100:25,25,25 100:25");
    SWIRect rect{0, 0, width, 0};
    int y = 0;
    renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, word, 0);
    ASSERT_EQ(renderer.pieces.size(), rows.size());
    int lastY = -1;
    for (size_t i = 0; i < renderer.pieces.size(); ++i) {
        const auto& p = renderer.pieces[i];
        EXPECT_EQ(p.index, static_cast<int>(i));
        EXPECT_LE(p.x + p.width, width) << p.text;
        if (p.y != lastY) {
            EXPECT_EQ(p.x, 0) << p.text;
            EXPECT_NE(p.text[0], ',') << "a line starts with a bare comma reference";
        }
        lastY = p.y;
    }
    EXPECT_EQ(y, lastY + LineHeight());
}

// Measuring moves y as painting does and draws nothing; a word whose
// references are all skipped takes no reference line.
TEST_F(WIRendererTest, MeasureMovesLikePaintAndSkippedReferencesTakeNoLine)
{
    auto list = std::make_shared<CFixtureWordList>();
    CConcordedWord* word = list->AddWord("word", {TxRow(1, 2), TxRow(2, 3), TxRow(3, 4), TxRow(4, 5)});
    CConcordedWord* broken = list->AddWord("broken", {std::nullopt, std::nullopt});
    CRecordingRenderer renderer;
    renderer.SetWordList(list);
    SWIRect rect{0, 0, Width("1:2 2:3"), 0};
    int painted = 0;
    renderer.FormatWordReferences(m_dc, kWIModePaint, painted, rect, word, 0);
    renderer.pieces.clear();
    int measured = 0;
    renderer.FormatWordReferences(m_dc, kWIModeMeasure, measured, rect, word, 0);
    EXPECT_EQ(measured, painted);
    EXPECT_EQ(measured, 2 * LineHeight());
    EXPECT_TRUE(renderer.pieces.empty());

    qvtest::LogWatch log;
    int y = 40;
    renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, broken, 0);
    EXPECT_EQ(y, 40);
    EXPECT_TRUE(renderer.pieces.empty());
    EXPECT_NE(log.Text().find("CWIRenderer::FormatWordReferences - skipping entry: pOffset is not a valid "
                              "CBndWordOffset object\t"),
              std::string::npos);
}

// The first reference's x and the continuation indent from the hook; a
// word continued from an earlier page starts as a continuation line.
TEST_F(WIRendererTest, ContinuationIndent)
{
    auto list = std::make_shared<CFixtureWordList>();
    CConcordedWord* word = list->AddWord("word", {TxRow(1, 1), TxRow(2, 2), TxRow(3, 3), TxRow(4, 4)});
    CRecordingRenderer renderer;
    renderer.SetWordList(list);
    renderer.m_nFirstX = 6;
    renderer.m_nIndent = 20;
    const int width = 6 + Width("1:1 2:2");
    {
        SWIRect rect{0, 0, width, 0};
        int y = 0;
        renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, word, 0);
        ASSERT_EQ(renderer.Lines(), (std::vector<std::string>{"1:1 2:2", "3:3", "4:4"}));
        EXPECT_EQ(renderer.pieces[0].x, 6);
        // The wrapped lines start at the indent, their width less by it.
        EXPECT_EQ(renderer.pieces[2].x, 20);
        EXPECT_EQ(renderer.pieces[3].x, 20);
    }
    renderer.pieces.clear();
    renderer.m_nFirstX = 0;
    {
        SWIRect rect{0, 0, width, 0};
        int y = 0;
        renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, word, 2);
        ASSERT_EQ(renderer.Lines(), (std::vector<std::string>{"3:3", "4:4"}));
        EXPECT_EQ(renderer.pieces[0].x, 20);
        EXPECT_EQ(renderer.pieces[0].index, 2);
    }
}

// Headings by reference: one before the first reference and before each
// change of text (compared without case), none for a suppressed one.
class CPageHeaders : public CWIHeaderRenderer {
public:
    int IsHeaderMode(uint32_t) override { return 1; }
    const char* GetHeaderText(const SWIReference* offset) override
    {
        const uint32_t page = offset->row->position2 >> 16;
        return page <= 2 ? (page == 1 ? "Doc A" : "doc a") : "Doc B";
    }
    void DrawHeader(QPainter&, int x, int& y, const std::string& text, int, int, uint32_t) override
    {
        drawn.push_back({x, y, text});
    }
    struct Drawn {
        int x;
        int y;
        std::string text;
    };
    std::vector<Drawn> drawn;
};

TEST_F(WIRendererTest, HeadersBeforeGroupsOfReferences)
{
    auto list = std::make_shared<CFixtureWordList>();
    CConcordedWord* word = list->AddWord("word", {TxRow(1, 1), TxRow(2, 2), TxRow(3, 3)});
    CPageHeaders headers;
    CRecordingRenderer renderer(&headers);
    renderer.SetWordList(list);
    const int lh = LineHeight();
    SWIRect rect{8, 0, 300, 0};
    int y = 0;
    renderer.FormatWordReferences(m_dc, kWIModePaint, y, rect, word, 0);
    ASSERT_EQ(headers.drawn.size(), 2u);
    EXPECT_EQ(headers.drawn[0].text, "Doc A");
    EXPECT_EQ(headers.drawn[0].y, 0);
    EXPECT_EQ(headers.drawn[0].x, 8);
    EXPECT_EQ(headers.drawn[1].text, "Doc B");
    EXPECT_EQ(headers.drawn[1].y, 2 * lh);
    EXPECT_EQ(renderer.Lines(), (std::vector<std::string>{"1:1 2:2", "3:3"}));
    EXPECT_EQ(renderer.pieces[0].y, lh);
    EXPECT_EQ(renderer.pieces[2].y, 3 * lh);
    EXPECT_EQ(y, 4 * lh);

    // The next word starts afresh; a suppressed first header is not drawn.
    headers.drawn.clear();
    headers.SuppressOnce();
    y = 0;
    renderer.FormatWordReferences(m_dc, kWIModeMeasure, y, rect, word, 0);
    ASSERT_EQ(headers.drawn.size(), 0u) << "mode 3 draws no header";
    EXPECT_EQ(y, 3 * lh);
}

// The screen renderer's hit test of one row: the reference under the point
// is recorded with its rectangle; the word's own line hits but selects no
// reference; headings take a line and two pixels.
TEST_F(WIRendererTest, ScreenHitTestOfARow)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('A');
    list->AddWord("apple", {TxRow(12, 5), TxRow(13, 2)});
    CWIScreenRenderer renderer;
    renderer.SetWordList(list);
    m_dc.setFont(renderer.GetBoldFont());
    const int boldLine = m_dc.fontMetrics().height();
    m_dc.setFont(WIStockVariableFont());
    const int line = m_dc.fontMetrics().height();
    const int refY = 100 + boldLine;
    const int secondX = 4 + Width("12:5 ");

    SWIRect rect{0, 100, 200, 100};
    bool more = false;
    EXPECT_FALSE(renderer.HitTestRow(m_dc, 0, rect, true, more));
    EXPECT_TRUE(more);
    EXPECT_EQ(rect.bottom, 100 + boldLine + 2);

    renderer.SetTestPoint(secondX + 1, refY + 1);
    rect = SWIRect{0, 100, 200, 100};
    EXPECT_TRUE(renderer.HitTestRow(m_dc, 1, rect, true, more));
    EXPECT_EQ(rect.bottom, refY + line);
    EXPECT_TRUE(renderer.IsRefSelected());
    EXPECT_EQ(renderer.GetHitRect(), (SWIRect{secondX, refY, secondX + Width("13:2"), refY + line}));
    ASSERT_NE(renderer.GetSelectedOffset(), nullptr);
    EXPECT_EQ(renderer.GetSelectedOffset()->row->position2 >> 16, 13u);
    EXPECT_EQ(renderer.GetHitWord(), list->GetEntry(1)->pWord);

    renderer.SetTestPoint(2, 101);
    rect = SWIRect{0, 100, 200, 100};
    EXPECT_TRUE(renderer.HitTestRow(m_dc, 1, rect, true, more));
    EXPECT_FALSE(renderer.IsRefSelected());
    EXPECT_EQ(renderer.GetHitRect().top, 100);

    // Without recording nothing is remembered.
    renderer.SetTestPoint(4 + 1, refY + 1);
    rect = SWIRect{0, 100, 200, 100};
    EXPECT_TRUE(renderer.HitTestRow(m_dc, 1, rect, false, more));
    EXPECT_EQ(renderer.GetHitRect().top, 100) << "the last recorded hit stays";
}
}  // namespace
