/*
 * Turns exhibit link positions into per-line column segments, then draws rows and answers clicks
 * from them. ReadLinkPositions gives raw positions, which Reset clamps, filters and sorts by start
 * and end line. AddPage then sweeps those two orders over one page's lines and appends segments to
 * a shared array, and Finish puts the line entries in order so that GetSegments can search them.
 * Hit-testing does not use the segments: it scans the packed link ranges, so it works as soon as
 * Reset has run. The renderer drives this sequence over the transcript's pages and passes the
 * segments to DrawLinkedRow.
 */
#include "txview/txlinks.h"

#include "base/sdlogger.h"
#include "bundle/translinks.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int32_t kMaxPage = 0xFFFF;
constexpr int32_t kMaxLineOrColumn = 0xFF;

// Negative values become 0 and large ones the limit: with limit 255, -4 gives 0 and 300 gives 255.
int32_t Clamp(int32_t value, int32_t limit)
{
    return std::clamp(value, 0, limit);
}

// Only the space counts. The '\0' that TrimSpan reads past the text is therefore not blank, which
// stops its leading loop there.
bool IsBlank(char c)
{
    return c == ' ';
}

// One link's column span on a line, [first, end).
struct Span {
    int32_t nFirst;
    int32_t nEnd;
};

// The span against the line's text (its first 255 bytes; positions past
// the text are empty): leading blanks leave the span, and blanks just before
// an end inside the text are taken off it (an empty position is passed over
// without shortening it). False when nothing drawable is left.
bool TrimSpan(Span& span, std::string_view text)
{
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), kTxLinkLastColumn));
    auto at = [&](int32_t column) { return column < length ? text[static_cast<size_t>(column)] : '\0'; };
    while (span.nFirst < span.nEnd && IsBlank(at(span.nFirst)))
        ++span.nFirst;
    // The first column is already known not to be blank, so the walk stops before it. With text
    // "ab  cd" and span [0, 4), columns 3 and 2 are blank and each takes one off the end, then 'b'
    // stops the loop and [0, 2) remains.
    for (int32_t column = span.nEnd - 1; column > span.nFirst; --column) {
        if (column >= length)
            continue;
        if (!IsBlank(at(column)))
            break;
        --span.nEnd;
    }
    // A span beginning past the text draws nothing; keeping it would only
    // mark empty columns as linked.
    return span.nFirst < span.nEnd && span.nFirst < length;
}

}  // namespace

// ---------------------------------------------------------------- records

bool MakeExhibitLinkData(const CTxLinkPosition& position, uint32_t pageCount, CExhibitLinkData& link)
{
    const CTranscriptPoint start(static_cast<uint32_t>(Clamp(position.nStartPage, kMaxPage)),
                                 static_cast<uint32_t>(Clamp(position.nStartLine, kMaxLineOrColumn)),
                                 static_cast<uint32_t>(Clamp(position.nStartPos, kMaxLineOrColumn)));
    const CTranscriptPoint end(static_cast<uint32_t>(Clamp(position.nEndPage, kMaxPage)),
                               static_cast<uint32_t>(Clamp(position.nEndLine, kMaxLineOrColumn)),
                               static_cast<uint32_t>(Clamp(position.nEndPos, kMaxLineOrColumn)));
    // Both tests see the clamped values. Page indexes start at 0, so with 3 pages a start on page
    // 3 is refused, and with no pages every link is. The end page is not held against pageCount.
    if (start.GetPage() >= pageCount || end < start)
        return false;
    link = CExhibitLinkData();
    link.m_start = start;
    link.m_end = end;
    // CTxLinkIndex::FindLinkAt passes over links whose show count is 0 or less, so without this
    // the link could not be hit.
    link.m_nShowCount = 1;
    link.m_nLinkKind = kLinkKindExhibit;
    link.m_strExhibitId = position.strExhibitId;
    return true;
}

std::vector<CTxLinkPosition> ReadLinkPositions(const CTranscriptLinks* links)
{
    std::vector<CTxLinkPosition> positions;
    if (links == nullptr || !links->IsValid())
        return positions;
    // The elements are read in place: a detached copy per link (GetLink)
    // builds a document for each and finds it by counting from the first.
    XMLDoc& doc = *links->GetDocument();
    // Document order is kept because it later decides which of several overlapping links a point
    // belongs to.
    for (XMLNodePtr node : doc.GetChildNodes(links->GetElement())) {
        if (doc.GetNodeName(node) != "TranscriptLink")
            continue;
        const CTranscriptLink link(doc, node);
        CTxLinkPosition& position = positions.emplace_back();
        link.GetStartValues(position.nStartPage, position.nStartLine, position.nStartPos);
        link.GetEndValues(position.nEndPage, position.nEndLine, position.nEndPos);
        position.strExhibitId = link.GetExhibitId();
    }
    return positions;
}

// ---------------------------------------------------------------- CTxLinkIndex

void CTxLinkIndex::Clear()
{
    m_links.clear();
    m_hits.clear();
    m_starts.clear();
    m_ends.clear();
    m_cover.clear();
    m_lines.clear();
    m_segments.clear();
    // An empty list of lines is in order, so lookups are allowed and simply find nothing.
    m_bSorted = true;
    m_dropped = 0;
}

void CTxLinkIndex::Reset(const std::vector<CTxLinkPosition>& positions, uint32_t pageCount)
{
    Clear();
    m_links.reserve(positions.size());
    for (const CTxLinkPosition& position : positions) {
        CExhibitLinkData link;
        if (MakeExhibitLinkData(position, pageCount, link))
            m_links.push_back(std::move(link));
        else
            ++m_dropped;
    }
    if (m_dropped > 0)
        SDLOG_WARN(std::to_string(m_dropped) + " exhibit links lie outside the transcript or end before they start");

    // From here on m_links must keep its order and size: m_hits runs parallel to it, and m_starts
    // and m_ends refer to it by index.
    const auto count = static_cast<uint32_t>(m_links.size());
    m_hits.reserve(count);
    m_starts.reserve(count);
    m_ends.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_hits.push_back({m_links[i].m_start.GetPacked(), m_links[i].m_end.GetPacked()});
        m_starts.push_back({StartKey(i), i});
        m_ends.push_back({EndKey(i), i});
    }
    auto byKey = [](const KeyedLink& a, const KeyedLink& b) { return a.nKey < b.nKey; };
    std::stable_sort(m_starts.begin(), m_starts.end(), byKey);
    std::stable_sort(m_ends.begin(), m_ends.end(), byKey);

    // Covered lines as merged intervals of line keys (by start order).
    for (const KeyedLink& start : m_starts) {
        const uint32_t first = start.nKey;
        const uint32_t last = EndKey(start.nIndex);
        if (!m_cover.empty() && first <= m_cover.back().second + 1)
            m_cover.back().second = std::max(m_cover.back().second, last);
        else
            m_cover.emplace_back(first, last);
    }
}

bool CTxLinkIndex::PageHasLinks(uint32_t pageIndex) const
{
    // Without this check the shift could lose high bits and match another page: index 0x1000000
    // would give key 0.
    if (pageIndex > static_cast<uint32_t>(kMaxPage))
        return false;
    // Page 2 owns keys 512 to 767. An interval ending at 512 or later touches the page if it also
    // starts at 767 or earlier.
    const uint32_t first = pageIndex << 8;
    const uint32_t last = first | 0xFFu;
    // The first interval ending at or after the page's first line.
    auto it = std::lower_bound(m_cover.begin(), m_cover.end(), first,
                               [](const std::pair<uint32_t, uint32_t>& c, uint32_t key) { return c.second < key; });
    return it != m_cover.end() && it->first <= last;
}

bool CTxLinkIndex::HasLinksOnLine(uint32_t pageIndex, uint32_t line) const
{
    if (pageIndex > static_cast<uint32_t>(kMaxPage) || line > static_cast<uint32_t>(kMaxLineOrColumn))
        return false;
    const uint32_t key = pageIndex << 8 | line;
    auto it = std::lower_bound(m_cover.begin(), m_cover.end(), key,
                               [](const std::pair<uint32_t, uint32_t>& c, uint32_t k) { return c.second < k; });
    return it != m_cover.end() && it->first <= key;
}

// Needs the sorted links from Reset. Lines are taken in ascending order because the two sweep
// positions only move forward. Only numbers are stored, so the page may be released afterwards.
void CTxLinkIndex::AddPage(uint32_t pageIndex, const CTranscriptPage& page)
{
    if (!PageHasLinks(pageIndex))
        return;

    // The first line of each number; the lines numbered 1 to the line count
    // are visited as well as those the page carries.
    std::array<const CNumberedLine*, 256> lineOf{};
    std::array<bool, 256> visit{};
    const uint32_t lineCount = std::min<uint32_t>(page.GetLineCount(), kMaxLineOrColumn);
    for (uint32_t l = 1; l <= lineCount; ++l)
        visit[l] = true;
    for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext()) {
        if (lineOf[line->bLineNumber] == nullptr)
            lineOf[line->bLineNumber] = line;
        visit[line->bLineNumber] = true;
    }

    const auto startCount = m_starts.size();
    const auto endCount = m_ends.size();
    auto byKey = [](const KeyedLink& k, uint32_t key) { return k.nKey < key; };
    // Starting both positions at the page's first key also counts the links of earlier pages, so a
    // link running in from a previous page is already included in si - ei.
    size_t si = static_cast<size_t>(std::lower_bound(m_starts.begin(), m_starts.end(), pageIndex << 8, byKey) -
                                    m_starts.begin());
    size_t ei =
        static_cast<size_t>(std::lower_bound(m_ends.begin(), m_ends.end(), pageIndex << 8, byKey) - m_ends.begin());

    std::vector<Span> spans;
    for (uint32_t l = 0; l <= static_cast<uint32_t>(kMaxLineOrColumn); ++l) {
        if (!visit[l])
            continue;
        const uint32_t key = pageIndex << 8 | l;
        // Sweep: si = links starting before this line, ei = links ending
        // before it; so si - ei links started earlier and end here or later.
        while (si < startCount && m_starts[si].nKey < key)
            ++si;
        while (ei < endCount && m_ends[ei].nKey < key)
            ++ei;
        size_t startsHere = si;
        while (startsHere < startCount && m_starts[startsHere].nKey == key)
            ++startsHere;
        size_t endsHere = ei;
        while (endsHere < endCount && m_ends[endsHere].nKey == key)
            ++endsHere;
        if (startsHere == si && endsHere == ei && si == ei)
            continue;  // not covered

        spans.clear();
        size_t throughs = si - ei;
        for (size_t i = si; i < startsHere; ++i) {
            const CExhibitLinkData& link = m_links[m_starts[i].nIndex];
            const auto first = static_cast<int32_t>(link.m_start.GetColumn());
            const int32_t end =
                EndKey(m_starts[i].nIndex) == key ? static_cast<int32_t>(link.m_end.GetColumn()) : kTxLinkLastColumn;
            spans.push_back({first, end});
        }
        for (size_t i = ei; i < endsHere; ++i) {
            if (StartKey(m_ends[i].nIndex) == key)
                continue;  // begun here as well: taken above
            // This link started earlier and stops here, so it no longer passes over the line and
            // gets a span of its own up to its end column.
            --throughs;
            spans.push_back({0, static_cast<int32_t>(m_links[m_ends[i].nIndex].m_end.GetColumn())});
        }
        // Every link passing over the line gives the same span: one stands
        // for all, so long overlapping links cost nothing per line.
        if (throughs > 0)
            spans.push_back({0, kTxLinkLastColumn});

        const CNumberedLine* line = lineOf[l];
        if (line != nullptr) {
            const std::string_view text = line->GetTextView();
            std::erase_if(spans, [&](Span& span) { return !TrimSpan(span, text); });
        } else {
            // Drops spans without columns, such as that of a link ending at column 0 of this line.
            std::erase_if(spans, [](const Span& span) { return span.nFirst >= span.nEnd; });
        }
        // Has to follow the trimming, which can move a span's start to the right and so change the
        // order.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.nFirst < b.nFirst; });

        // Cut 0..255: overlapping spans join into one linked segment.
        const auto offset = static_cast<uint32_t>(m_segments.size());
        int32_t column = 0;
        for (size_t i = 0; i < spans.size();) {
            const int32_t first = spans[i].nFirst;
            int32_t end = spans[i].nEnd;
            // The strict comparison joins [3, 8) and [5, 12) into [3, 12), but leaves [3, 8) and
            // [8, 12) as two links.
            for (++i; i < spans.size() && spans[i].nFirst < end; ++i)
                end = std::max(end, spans[i].nEnd);
            if (first > column)
                m_segments.push_back({column, first, 0});
            m_segments.push_back({first, end, 1});
            column = end;
        }
        // With [3, 12) linked, the line becomes 0 to 3 plain, 3 to 12 linked and 12 to 255 plain.
        // If trimming removed every span, a single plain segment 0 to 255 is recorded.
        if (column < kTxLinkLastColumn)
            m_segments.push_back({column, kTxLinkLastColumn, 0});

        const uint32_t packed = CTranscriptPoint(pageIndex, l, 0).GetPacked();
        // Equal keys count as unsorted too, so that a page added twice goes through the
        // replacement in Finish.
        if (!m_lines.empty() && m_lines.back().nKey >= packed)
            m_bSorted = false;
        // An offset is stored, not a pointer, because m_segments may move as it grows.
        m_lines.push_back({packed, offset, static_cast<uint32_t>(m_segments.size()) - offset});
    }
}

void CTxLinkIndex::Finish()
{
    if (m_bSorted)
        return;
    // The sort must be stable: among equal keys the entry added last has to stay last, as the loop
    // below lets it overwrite the earlier ones. Segments of replaced entries stay in m_segments,
    // unreferenced, until Clear.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const LineEntry& a, const LineEntry& b) { return a.nKey < b.nKey; });
    // A page added twice: its later lines stand.
    std::vector<LineEntry> kept;
    kept.reserve(m_lines.size());
    for (const LineEntry& entry : m_lines) {
        if (!kept.empty() && kept.back().nKey == entry.nKey)
            kept.back() = entry;
        else
            kept.push_back(entry);
    }
    m_lines = std::move(kept);
    m_bSorted = true;
}

std::span<const CTxLinkSegment> CTxLinkIndex::GetSegments(uint32_t pageIndex, uint32_t line) const
{
    // Pages added out of order leave the entries unsorted, and a binary search would then miss
    // lines, so nothing is returned until Finish has run.
    if (!m_bSorted || pageIndex > static_cast<uint32_t>(kMaxPage) || line > static_cast<uint32_t>(kMaxLineOrColumn))
        return {};
    const uint32_t packed = CTranscriptPoint(pageIndex, line, 0).GetPacked();
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), packed,
                               [](const LineEntry& e, uint32_t key) { return e.nKey < key; });
    if (it == m_lines.end() || it->nKey != packed)
        return {};
    // The span points into m_segments and must not be kept across a later AddPage, Reset or Clear.
    return {m_segments.data() + it->nOffset, it->nCount};
}

const CExhibitLinkData* CTxLinkIndex::FindLinkAt(CTranscriptPoint point, bool exhibitOnly) const
{
    const uint32_t packed = point.GetPacked();
    // Scanned from the front so that the earliest link in document order wins where links overlap.
    // Packed points compare by page, then line, then column.
    for (size_t i = 0; i < m_hits.size(); ++i) {
        if (packed < m_hits[i].nStart || packed > m_hits[i].nEnd)
            continue;
        const CExhibitLinkData& link = m_links[i];
        if (link.m_nShowCount <= 0 || (exhibitOnly && link.m_nLinkKind != kLinkKindExhibit))
            continue;
        return &link;
    }
    return nullptr;
}

// ---------------------------------------------------------------- drawing

void DrawLinkedRow(ITxLinkCanvas& canvas, int32_t x, int32_t y, std::string_view row, int32_t firstColumn,
                   std::span<const CTxLinkSegment> segments, const CTxLinkTextMetrics& metrics, bool bold,
                   uint32_t linkColour)
{
    if (row.empty())
        return;
    if (segments.empty()) {
        canvas.DrawText(x, y, row);
        return;
    }
    const auto length = static_cast<int32_t>(std::min<size_t>(row.size(), INT32_MAX));
    const int32_t underline = y + metrics.nHeight - 1;
    int32_t drawnTo = 0;  // the row's columns drawn so far
    for (const CTxLinkSegment& segment : segments) {
        // Segment columns count from the start of the line, the row's from firstColumn. For a
        // 40-character row starting at column 60, segment [50, 70) becomes -10 to 10 and is
        // clamped to the row's first ten characters.
        const int32_t first = std::clamp(segment.nFirst - firstColumn, 0, length);
        const int32_t end = std::clamp(segment.nEnd - firstColumn, 0, length);
        if (first >= end)
            continue;
        const std::string_view piece = row.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
        const int32_t width = (end - first) * metrics.nAveCharWidth;
        if (segment.nLinked != 0) {
            canvas.BeginLink(linkColour, bold);
            canvas.DrawText(x, y, piece);
            // For a piece at x 80 and 40 pixels wide, 78 to 80 is cleared, 80 to 120 underlined
            // and 120 to 122 cleared. When two linked segments touch, the second one's left clear
            // wipes the last two pixels of the first underline, so they still show as separate
            // links.
            canvas.DrawStroke(x - 2, x, underline, ITxLinkCanvas::Stroke::Clear);
            canvas.DrawStroke(x, x + width, underline, ITxLinkCanvas::Stroke::Link);
            canvas.DrawStroke(x + width, x + width + 2, underline, ITxLinkCanvas::Stroke::Clear);
            // Must come before the next piece, or plain text would be drawn with the link's colour
            // and font.
            canvas.EndLink();
        } else {
            canvas.DrawText(x, y, piece);
        }
        x += width;
        // An 80-character row from column 200 stops here at 55, leaving 25 characters for the
        // plain tail. For a row that starts past column 255 this stays 0 and the whole row is
        // drawn plain.
        drawnTo = end;
    }
    // Segments end at column 255; a row reaching past it keeps its tail.
    if (drawnTo < length)
        canvas.DrawText(x, y, row.substr(static_cast<size_t>(drawnTo)));
}

// ---------------------------------------------------------------- CTxExhibitLinkRenderer

CTxExhibitLinkRenderer::CTxExhibitLinkRenderer(CTXFile* file, const CContentId& contentId, LinkSource source)
    : m_contentId(contentId), m_pFile(file), m_source(std::move(source))
{
}

CTxExhibitLinkRenderer::~CTxExhibitLinkRenderer() = default;

std::string CTxExhibitLinkRenderer::ProducerName() const
{
    return "CTxExhibitLinkRenderer";
}

bool CTxExhibitLinkRenderer::BeginLoadLinks()
{
    SDLOG_DEBUG("bool CTxExhibitLinkRenderer::BeginLoadLinks()");
    // Cleared before the file check, so a renderer without a file ends up with no links.
    m_index.Clear();
    if (m_pFile == nullptr)
        return false;
    // Calling an empty std::function would throw, hence the test. The shared pointer keeps the set
    // alive while its positions are copied out.
    const std::shared_ptr<CTranscriptLinks> links = m_source ? m_source(m_contentId) : nullptr;
    m_index.Reset(ReadLinkPositions(links.get()), m_pFile->GetPageCount());
    return !m_index.GetLinks().empty();
}

void CTxExhibitLinkRenderer::LoadLinks()
{
    SDLOG_DEBUG("void CTxExhibitLinkRenderer::LoadLinks()");
    if (m_pFile == nullptr)
        return;
    if (BeginLoadLinks()) {
        const uint32_t pageCount = m_pFile->GetPageCount();
        for (uint32_t index = 0; index < pageCount; ++index) {
            if (!m_index.PageHasLinks(index))
                continue;
            // Each page obtained here is given back right after its lines are cut, so the loop
            // holds one at a time.
            CTranscriptPage* page = m_pFile->GetPage(index);
            if (page == nullptr)
                continue;  // an unreadable page draws nothing either
            m_index.AddPage(index, *page);
            m_pFile->ReleasePage(page);
        }
    }
    // Pages were added in ascending order, so this normally returns at once.
    m_index.Finish();
}

void CTxExhibitLinkRenderer::DrawLineWithLinks(ITxLinkCanvas& canvas, int32_t x, int32_t y, const char* text,
                                               int32_t length, int32_t firstColumn, uint32_t pageIndex,
                                               uint32_t line, const CTxLinkTextMetrics& metrics, bool bold) const
{
    if (text == nullptr || length <= 0)
        return;
    DrawLinkedRow(canvas, x, y, std::string_view(text, static_cast<size_t>(length)), firstColumn,
                  m_index.GetSegments(pageIndex, line), metrics, bold, m_linkColour);
}

bool CTxExhibitLinkRenderer::FindLinkAt(CTranscriptPoint point, std::string& exhibitId, int32_t& kind,
                                        bool exhibitOnly, CTranscriptRange* range) const
{
    exhibitId.clear();
    kind = 0;
    const CExhibitLinkData* link = m_index.FindLinkAt(point, exhibitOnly);
    if (link == nullptr)
        return false;
    exhibitId = link->m_strExhibitId;
    kind = link->m_nLinkKind;
    // Filled only when a link was hit; otherwise the caller's range is left as it was. A link with
    // an empty id still sets kind and range, although the answer is false.
    if (range != nullptr)
        *range = link->GetRange();
    return !exhibitId.empty();
}

bool CTxExhibitLinkRenderer::OnLinkClick(CTranscriptPoint point)
{
    SDLOG_DEBUG("bool CTxExhibitLinkRenderer::OnLinkClick(CTranscriptPoint)");
    std::string exhibitId;
    int32_t kind = 0;
    // Asks for links of every kind, so the first one at the point decides, and the click is
    // refused if that one is not an exhibit.
    if (!FindLinkAt(point, exhibitId, kind, false) || kind != kLinkKindExhibit)
        return false;
    // The id is a local string, so an opener that needs it after the call must copy it.
    if (m_opener)
        m_opener(*this, exhibitId);
    return true;
}
