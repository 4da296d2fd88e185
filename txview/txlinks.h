// A transcript's exhibit links as the transcript display control shows
// them: loaded once from the bundle, cut per line into column segments
// (plain or linked), drawn blue and underlined, hit-tested, and opened when
// clicked.
//
// Two layers:
//   CTxLinkIndex            the links and their line segments, built over
//                           in-memory pages; no file, no bundle, no events.
//   CTxExhibitLinkRenderer  owned by the transcript controller: fetches the
//                           links, reads the transcript's pages through its
//                           CTXFile, draws through ITxLinkCanvas and opens an
//                           exhibit through the opener its owner installs.
//
// Positions. Links carry page index, line number and column as read from
// the link document; a point packs them into 16, 8 and 8 bits, so lines and
// columns are clamped to 0..255 (a packing mask would wrap 256 to 0) and a
// page to 0..65535 before they are packed. A link whose start lies past the
// transcript's last page, or whose end lies before its start, is dropped:
// it is neither drawn nor hit-tested (GetDroppedCount says how many). A link
// that starts inside the transcript and ends past its last page is kept.
//
// Segments. A linked line (one that some link covers) gets the columns 0 to
// 255 cut into consecutive segments. Each link contributes one column span:
// from its start column (0 when it began on an earlier line) to its end
// column, exclusive (255 when it goes on to a later line). Against the
// line's text the span loses the blanks it begins with and the blanks just
// before an end inside the text; a span left empty, or beginning past the
// text's end, contributes nothing. Overlapping spans are joined, so every
// column that some link covers is linked; spans that only touch stay two
// linked segments.
//
// Cost. Building takes one pass over the pages that links reach, with a
// sweep over the links sorted by start and end: O(lines reached + links x
// log links), whatever the links overlap. Painting a line is one binary
// search; hit-testing one pass over a compact array of the links.
//
// No Qt. Threads: the user-interface thread (the bus's).
#pragma once

#include "bundle/bundleevents.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "txview/txentrydata.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CTXFile;
class CTranscriptLinks;
class CTranscriptPage;

// One piece of a line: columns [nFirst, nEnd) and whether they are linked
// (1) or plain (0).
struct CTxLinkSegment {
    int32_t nFirst = 0;
    int32_t nEnd = 0;
    int32_t nLinked = 0;

    friend bool operator==(const CTxLinkSegment&, const CTxLinkSegment&) = default;
};

// The last column a segment reaches.
inline constexpr int32_t kTxLinkLastColumn = 255;

// A link as the link document gives it, before clamping.
struct CTxLinkPosition {
    int32_t nStartPage = 0;
    int32_t nStartLine = 0;
    int32_t nStartPos = 0;
    int32_t nEndPage = 0;
    int32_t nEndLine = 0;
    int32_t nEndPos = 0;
    std::string strExhibitId;
};

// The record a position makes: start and end clamped and packed, show count
// 1, kind 0 (exhibit). False when the link is dropped: it starts at or past
// pageCount, or ends before it starts.
bool MakeExhibitLinkData(const CTxLinkPosition& position, uint32_t pageCount, CExhibitLinkData& link);

// The links of a set, in their order; none for a null set.
std::vector<CTxLinkPosition> ReadLinkPositions(const CTranscriptLinks* links);

class CTxLinkIndex {
public:
    CTxLinkIndex() = default;

    // Starts over with these links (the dropped ones counted, the rest kept
    // in order) for a transcript of pageCount pages. No segments yet: feed
    // the pages with AddPage, then call Finish.
    void Reset(const std::vector<CTxLinkPosition>& positions, uint32_t pageCount);
    // Empties everything.
    void Clear();

    // True when some link reaches page index (AddPage would add segments).
    bool PageHasLinks(uint32_t pageIndex) const;
    // Cuts the linked lines of the page: the line numbers 1 to its line
    // count and those its lines carry; the text of a number is that of the
    // page's first line with it (a number without a line keeps its spans
    // untrimmed). Each page at most once, in any order; a page added again
    // replaces its lines at Finish.
    void AddPage(uint32_t pageIndex, const CTranscriptPage& page);
    // Makes the segments findable; call after the last AddPage.
    void Finish();

    // True when some kept link covers the line (also one without segments).
    bool HasLinksOnLine(uint32_t pageIndex, uint32_t line) const;
    // The line's segments, in column order, covering 0 to 255; empty for a
    // line without any.
    std::span<const CTxLinkSegment> GetSegments(uint32_t pageIndex, uint32_t line) const;
    // Lines with segments.
    size_t GetLineCount() const { return m_lines.size(); }

    // The first link in order, with a show count above 0 (and of kind 0
    // when exhibitOnly), whose range contains the point; null when none.
    const CExhibitLinkData* FindLinkAt(CTranscriptPoint point, bool exhibitOnly) const;

    const std::vector<CExhibitLinkData>& GetLinks() const { return m_links; }
    size_t GetDroppedCount() const { return m_dropped; }

private:
    struct KeyedLink {
        uint32_t nKey;    // page << 8 | line of the start or the end
        uint32_t nIndex;  // into m_links
    };
    struct LineEntry {
        uint32_t nKey;  // packed point (page, line, 0)
        uint32_t nOffset;
        uint32_t nCount;
    };
    struct HitRange {
        uint32_t nStart;
        uint32_t nEnd;
    };

    static uint32_t LineKey(CTranscriptPoint point) { return point.GetPacked() >> 8; }
    uint32_t StartKey(uint32_t index) const { return LineKey(m_links[index].m_start); }
    uint32_t EndKey(uint32_t index) const { return LineKey(m_links[index].m_end); }

    std::vector<CExhibitLinkData> m_links;
    std::vector<HitRange> m_hits;       // m_links' ranges, packed, for hit-tests
    std::vector<KeyedLink> m_starts;    // by start line
    std::vector<KeyedLink> m_ends;      // by end line
    std::vector<std::pair<uint32_t, uint32_t>> m_cover;  // merged [first, last] line keys
    std::vector<LineEntry> m_lines;
    std::vector<CTxLinkSegment> m_segments;
    bool m_bSorted = true;
    size_t m_dropped = 0;
};

// What DrawLineWithLinks draws on; the display control puts its painter
// behind it. The control's text colour and font are current when a call
// begins.
class ITxLinkCanvas {
public:
    enum class Stroke {
        Link,   // the link pen: solid, one pixel, the link colour
        Clear,  // palette white
    };

    virtual ~ITxLinkCanvas() = default;
    // Text output of the bytes at (x, y) in the current colour and font.
    virtual void DrawText(int32_t x, int32_t y, std::string_view text) = 0;
    // Text colour to colour (and the bold font when bold) until EndLink.
    virtual void BeginLink(uint32_t colour, bool bold) = 0;
    virtual void EndLink() = 0;
    // A horizontal stroke over [x1, x2) on row y.
    virtual void DrawStroke(int32_t x1, int32_t x2, int32_t y, Stroke stroke) = 0;
};

// The part of the text metrics linked drawing uses.
struct CTxLinkTextMetrics {
    int32_t nHeight = 0;        // character cell height
    int32_t nAveCharWidth = 0;  // the fixed font's cell width
};

// Draws one row of a line cut by the line's segments (see
// CTxExhibitLinkRenderer::DrawLineWithLinks); no segments: one text output.
void DrawLinkedRow(ITxLinkCanvas& canvas, int32_t x, int32_t y, std::string_view row, int32_t firstColumn,
                   std::span<const CTxLinkSegment> segments, const CTxLinkTextMetrics& metrics, bool bold,
                   uint32_t linkColour);

// The transcript control's link renderer.
class CTxExhibitLinkRenderer : public CEventProducer {
public:
    // Fetches a transcript's link set; none when it has no links.
    using LinkSource = std::function<std::shared_ptr<CTranscriptLinks>(const CContentId&)>;
    // Opens an exhibit: the owner fires the open-pane-item request for the
    // document (data type 1) with the exhibit id, the renderer as sender.
    using ExhibitOpener = std::function<void(CTxExhibitLinkRenderer& sender, const std::string& exhibitId)>;

    // RGB(0, 0, 255) as a COLORREF (0x00BBGGRR).
    static constexpr uint32_t kLinkColour = 0x00FF0000u;

    // The file is not owned and may be null (then nothing loads). The source
    // comes from the window that shows the transcript; without one there
    // are no links.
    CTxExhibitLinkRenderer(CTXFile* file, const CContentId& contentId, LinkSource source = {});
    ~CTxExhibitLinkRenderer() override;

    std::string ProducerName() const override;

    // Fetches the links and cuts every linked line, reading only the pages
    // that links reach. With no file nothing happens.
    void LoadLinks();
    // The same in steps, for a caller that reads every page anyway (the
    // first pass over a transcript): BeginLoadLinks fetches the links and
    // answers whether any page needs its lines; LoadPage for each page
    // (pages PageHasLinks denies may be left out); EndLoadLinks.
    bool BeginLoadLinks();
    bool PageHasLinks(uint32_t pageIndex) const { return m_index.PageHasLinks(pageIndex); }
    void LoadPage(uint32_t pageIndex, const CTranscriptPage& page) { m_index.AddPage(pageIndex, page); }
    void EndLoadLinks() { m_index.Finish(); }

    // Whether some link covers the line: the display control asks before it
    // draws a row through DrawLineWithLinks.
    bool HasLinksOnLine(uint32_t pageIndex, uint32_t line) const { return m_index.HasLinksOnLine(pageIndex, line); }
    // The line's segments (columns of the whole line, 0 to 255); empty when
    // none.
    std::span<const CTxLinkSegment> GetLineSegments(uint32_t pageIndex, uint32_t line) const
    {
        return m_index.GetSegments(pageIndex, line);
    }

    // Draws one row of a line: text holds length bytes of the line from
    // firstColumn on, drawn from (x, y). Without segments, one text output.
    // Otherwise piece by piece, each segment cut to the row; a linked piece
    // in the link colour (bold font when bold) with its underline on row
    // y + height - 1 and a two-pixel clear stroke on either side. x moves
    // on by the piece's length times the average character width. Text past
    // column 255 is drawn plain.
    void DrawLineWithLinks(ITxLinkCanvas& canvas, int32_t x, int32_t y, const char* text, int32_t length,
                           int32_t firstColumn, uint32_t pageIndex, uint32_t line,
                           const CTxLinkTextMetrics& metrics, bool bold) const;

    // The first link containing the point (see CTxLinkIndex::FindLinkAt):
    // its exhibit id, kind and, when range is given, its range. exhibitId is
    // emptied and kind set to 0 first. Answers whether an id was found.
    bool FindLinkAt(CTranscriptPoint point, std::string& exhibitId, int32_t& kind, bool exhibitOnly,
                    CTranscriptRange* range = nullptr) const;
    // A click at the point: on a link to an exhibit, the opener is called
    // (when installed) and true answered; else false. The caller shows the
    // wait cursor.
    bool OnLinkClick(CTranscriptPoint point);

    void SetExhibitOpener(ExhibitOpener opener) { m_opener = std::move(opener); }
    uint32_t GetLinkColour() const { return m_linkColour; }
    const CContentId& GetContentId() const { return m_contentId; }
    const CTxLinkIndex& GetIndex() const { return m_index; }

private:
    CContentId m_contentId;
    CTXFile* m_pFile;
    LinkSource m_source;
    ExhibitOpener m_opener;
    CTxLinkIndex m_index;
    uint32_t m_linkColour = kLinkColour;
};
