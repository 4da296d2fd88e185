// Exhibit links cut into line segments: a few pages of lines (blanks,
// letters and line feeds) and links with positions anywhere in 16 bits,
// negative and past the pages included. The segments must tile columns 0
// to 255, link exactly the columns a plain per-link, per-line reference
// links, coverage and hit-tests must agree with the reference, and drawing
// a row must put out its text once, in order.
//
// Input: byte 0 page count (1..8); per page a line count byte (0..40) and
// per line a number byte and a length byte (0..80) followed by that many
// text bytes (mapped to ' ', 'a' or line feed); the rest, 13 bytes a link:
// six signed 16-bit values (start page, line, column; end page, line,
// column) and an exhibit id byte.
#include "transcript/txpage.h"
#include "txview/txlinks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    int16_t Word()
    {
        const uint16_t low = Byte();
        return static_cast<int16_t>(low | static_cast<uint16_t>(Byte()) << 8);
    }
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The rules for one link over one line, written out per link and per line.
bool Covers(const CExhibitLinkData& link, uint32_t page, uint32_t line)
{
    const uint32_t key = page << 8 | line;
    return (link.m_start.GetPacked() >> 8) <= key && key <= (link.m_end.GetPacked() >> 8);
}

std::array<bool, 256> ReferenceColumns(const std::vector<CExhibitLinkData>& links, uint32_t page, uint32_t line,
                                       const CNumberedLine* text)
{
    std::array<bool, 256> linked{};
    for (const CExhibitLinkData& link : links) {
        if (!Covers(link, page, line))
            continue;
        const uint32_t key = page << 8 | line;
        int32_t first = (link.m_start.GetPacked() >> 8) == key ? static_cast<int32_t>(link.m_start.GetColumn()) : 0;
        int32_t end = (link.m_end.GetPacked() >> 8) == key ? static_cast<int32_t>(link.m_end.GetColumn()) : 255;
        if (text != nullptr) {
            const std::string_view t = text->GetTextView();
            const int32_t length = static_cast<int32_t>(t.size() < 255 ? t.size() : 255);
            auto at = [&](int32_t c) { return c < length ? t[static_cast<size_t>(c)] : '\0'; };
            while (first < end && at(first) == ' ')
                ++first;
            for (int32_t c = end - 1; c > first; --c) {
                if (c >= length)
                    continue;
                if (at(c) != ' ')
                    break;
                --end;
            }
            if (first >= length)
                continue;
        }
        for (int32_t c = first; c < end; ++c)
            linked[static_cast<size_t>(c)] = true;
    }
    return linked;
}

// Collects what drawing puts out.
class TextCanvas : public ITxLinkCanvas {
public:
    void DrawText(int32_t, int32_t, std::string_view text) override
    {
        Check(depth <= 1);
        out.append(text);
    }
    void BeginLink(uint32_t, bool) override { Check(++depth == 1); }
    void EndLink() override { Check(--depth == 0); }
    void DrawStroke(int32_t x1, int32_t x2, int32_t, Stroke) override { Check(x1 <= x2); }
    std::string out;
    int depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Reader in{data, size};
    const uint32_t pageCount = 1 + in.Byte() % 8;
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    for (uint32_t p = 0; p < pageCount; ++p) {
        auto page = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(p), p + 1);
        const uint32_t lines = in.Byte() % 41;
        for (uint32_t l = 0; l < lines; ++l) {
            const uint8_t number = in.Byte();
            const uint32_t length = in.Byte() % 81;
            std::string text;
            for (uint32_t c = 0; c < length; ++c) {
                const uint8_t b = in.Byte();
                text.push_back(b % 5 == 0 ? ' ' : b % 17 == 0 ? '\n' : 'a');
            }
            page->AddLine(number, text);
        }
        pages.push_back(std::move(page));
    }
    std::vector<CTxLinkPosition> positions;
    while (in.More()) {
        CTxLinkPosition& link = positions.emplace_back();
        link.nStartPage = in.Word();
        link.nStartLine = in.Word();
        link.nStartPos = in.Word();
        link.nEndPage = in.Word();
        link.nEndLine = in.Word();
        link.nEndPos = in.Word();
        link.strExhibitId = "EX-" + std::to_string(in.Byte());
    }

    CTxLinkIndex index;
    index.Reset(positions, pageCount);
    Check(index.GetLinks().size() + index.GetDroppedCount() == positions.size());
    // Fed backwards, the first page twice, to exercise the reordering.
    for (uint32_t p = pageCount; p-- > 0;)
        index.AddPage(p, *pages[p]);
    index.AddPage(0, *pages[0]);
    index.Finish();

    const std::vector<CExhibitLinkData>& links = index.GetLinks();
    for (const CExhibitLinkData& link : links)
        Check(link.m_start <= link.m_end && link.m_start.GetPage() < pageCount);

    for (uint32_t p = 0; p < pageCount; ++p) {
        std::array<const CNumberedLine*, 256> lineOf{};
        for (const CNumberedLine* line = pages[p]->GetFirstLine(); line; line = line->GetNext())
            if (lineOf[line->bLineNumber] == nullptr)
                lineOf[line->bLineNumber] = line;
        for (uint32_t l = 0; l < 256; ++l) {
            bool covered = false;
            for (const CExhibitLinkData& link : links)
                covered = covered || Covers(link, p, l);
            Check(index.HasLinksOnLine(p, l) == covered);

            const std::span<const CTxLinkSegment> segments = index.GetSegments(p, l);
            const bool visited = lineOf[l] != nullptr || (l >= 1 && l <= pages[p]->GetLineCount());
            Check(segments.empty() == !(covered && visited));
            if (segments.empty())
                continue;
            // Tiling of 0..255, no two plain segments side by side.
            int32_t column = 0;
            int32_t previousLinked = 1;
            std::array<bool, 256> linked{};
            for (const CTxLinkSegment& segment : segments) {
                Check(segment.nFirst == column && segment.nEnd > segment.nFirst && segment.nEnd <= 255);
                Check(segment.nLinked == 0 || segment.nLinked == 1);
                Check(segment.nLinked == 1 || previousLinked == 1);
                for (int32_t c = segment.nFirst; c < segment.nEnd; ++c)
                    linked[static_cast<size_t>(c)] = segment.nLinked == 1;
                previousLinked = segment.nLinked;
                column = segment.nEnd;
            }
            Check(column == 255);
            Check(linked == ReferenceColumns(links, p, l, lineOf[l]));

            // Each row drawn puts out exactly its text, in order.
            if (const CNumberedLine* line = lineOf[l]) {
                const std::string_view text = line->GetTextView();
                size_t rowStart = 0;
                while (rowStart <= text.size()) {
                    size_t rowEnd = text.find('\n', rowStart);
                    if (rowEnd == std::string_view::npos)
                        rowEnd = text.size();
                    const std::string_view row = text.substr(rowStart, rowEnd - rowStart);
                    TextCanvas canvas;
                    DrawLinkedRow(canvas, 0, 0, row, static_cast<int32_t>(rowStart), segments, {16, 8}, false,
                                  CTxExhibitLinkRenderer::kLinkColour);
                    Check(canvas.out == row && canvas.depth == 0);
                    rowStart = rowEnd + 1;
                }
            }
        }
    }

    // Hit-tests against the first link in order containing the point.
    Reader points{data, size};
    for (int i = 0; i < 64 && points.More(); ++i) {
        const CTranscriptPoint point(points.Byte() % (pageCount + 1), points.Byte(), points.Byte());
        const CExhibitLinkData* expected = nullptr;
        for (const CExhibitLinkData& link : links) {
            if (link.GetRange().Contains(point)) {
                expected = &link;
                break;
            }
        }
        Check(index.FindLinkAt(point, false) == expected);
    }
    return 0;
}
