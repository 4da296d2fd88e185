// The viewer's document: the kit's conversion and text stream, MuPDF's pages
// and links, and the annotations over them.
#include "adapters/docview/viewerdocument.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace docview {

namespace {

// Blanks, line ends, controls and the no-break space part words; the rest
// (letters, digits, punctuation) belong to them.
bool IsWordChar(char c)
{
    // The cast comes first because plain char may be signed: a byte such as 0xE9 would otherwise
    // compare as negative and fall out of its word.
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F && u != 0xA0;
}

// Gives the digit's value, 0 to 15, or -1 for a character that is no hex digit, which lets
// Unescape tell a real escape from a stray percent sign.
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A destination name as MuPDF writes it into an inside link's URI.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the string. "a%20b" gives "a b" (2 * 16 + 0 = 32), while a
        // percent sign too near the end, or one followed by other characters, is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// UTF-8 of the PDF as the kit's single-byte text.
std::string Ansi(const std::string& utf8)
{
    std::string out;
    const size_t size = utf8.size();
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length of the sequence. A continuation byte met here is
        // out of place and counts as one character by itself, so the loop moves on whatever the
        // input.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the string is read as single bytes, which keeps the
        // inner loop from reading past the end.
        if (i + n > size)
            n = 1;
        // Keeps the payload bits of the lead byte; each following byte adds six more. For C3 A9
        // that is 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = n == 4 ? c & 0x07u : n == 3 ? c & 0x0Fu : n == 2 ? c & 0x1Fu : c;
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        const auto byte = codepage::FromUnicode(codepage::CodePage::Ansi1252, cp);
        // One byte comes out for each decoded character, with the default character for those the
        // code page lacks. Link targets and anchor names both pass through here, so they still
        // match after a lossy conversion.
        out += byte ? static_cast<char>(*byte) : codepage::kDefaultChar;
        i += n;
    }
    return out;
}

// A view of the caller's 24-bit pixel buffer, which it does not own. Get and Set hide the channel
// order, so the painting code works in red, green and blue for both orders.
struct Pixels {
    int width;
    int height;
    uint8_t* rows;
    ptrdiff_t stride;
    bool bgr;

    // Three bytes to a pixel, and rows are stepped by the stride, which may be wider than width *
    // 3. There is no bounds check: callers clip x and y first.
    uint8_t* At(int x, int y) const { return rows + y * stride + x * 3; }
    void Get(const uint8_t* p, int* r, int* g, int* b) const
    {
        *r = bgr ? p[2] : p[0];
        *g = p[1];
        *b = bgr ? p[0] : p[2];
    }
    void Set(uint8_t* p, int r, int g, int b) const
    {
        p[0] = static_cast<uint8_t>(bgr ? b : r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(bgr ? r : b);
    }
};

struct PixelBox {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

// Scales a box in page points to whole pixels, rounding outwards so that partly covered pixels
// belong to it, then clips it to the image. With sx 1.5, a box from 10.2 to 20.1 covers the pixels
// from 15 up to but not including 31.
PixelBox ToPixels(const platform::pdf::Box& b, double sx, double sy, int width, int height)
{
    auto clampTo = [](double v, int limit) {
        // Written as a negation so that NaN becomes 0 along with the negatives. The limit is
        // tested before the cast because converting a double that int cannot hold is undefined.
        if (!(v > 0))
            return 0;
        return v >= limit ? limit : static_cast<int>(v);
    };
    return PixelBox{clampTo(std::floor(b.left * sx), width), clampTo(std::floor(b.top * sy), height),
                    clampTo(std::ceil(b.right * sx), width), clampTo(std::ceil(b.bottom * sy), height)};
}

// The highlight the kit shows for a style id nobody defined: yellow.
SViewerAnnotationStyle DefaultStyle()
{
    SViewerAnnotationStyle s{};
    s.size = sizeof s;
    s.flags = kVwStyleFill;
    s.fillColour = 0x0000FFFF;
    return s;
}

}  // namespace

ViewerDocument::~ViewerDocument()
{
    Close();
}

// Closes the current file first, so a failed open leaves the viewer empty and not on the old file.
// The new parts are gathered in locals, and the members are set only once every step has
// succeeded; on failure the handle is closed here.
uint32_t ViewerDocument::Open(const std::string& path, uint32_t charSet)
{
    Close();
    DAHandle handle = nullptr;
    uint32_t code = DAOpenDocument(&handle, kDASpecAnsiPath, path.c_str(), 0);
    if (code != kKitOk)
        return code;
    if (charSet != kDACharSetGuess)
        (void)DASetOption(handle, kDAOptionInputCharSet, &charSet, sizeof charSet);  // fails only on a bad handle or size, and both were just made
    std::shared_ptr<const TextStream> text;
    std::string pdfPath;
    const FileKind* kind = nullptr;
    code = DocumentText(handle, &text);
    if (code == kKitOk)
        code = DocumentPdf(handle, &pdfPath);
    if (code == kKitOk)
        code = DocumentKind(handle, &kind);
    std::unique_ptr<platform::pdf::Document> pdf;
    if (code == kKitOk) {
        std::string error;
        // Pictures need the MIME type to be opened as pages; the other routes have a PDF path by
        // now. Either way the result is a document whose pages are drawn through the same
        // interface.
        pdf = kind->route == Route::Picture ? platform::pdf::Document::OpenPicturePath(pdfPath, kind->mime, &error)
                                            : platform::pdf::Document::OpenPath(pdfPath, &error);
        if (!pdf) {
            SDLogPPErrorF("The viewer cannot read '%s': %s", pdfPath.c_str(), error.c_str());
            code = kKitFileCorrupt;
        }
    }
    if (code != kKitOk) {
        DACloseDocument(handle);
        return code;
    }
    // From here the object owns the handle, and Close gives it back. ReadOwnAnnotations has to
    // come last, since it reads the text, the pages and the path from the members.
    m_handle = handle;
    m_text = std::move(text);
    m_pdf = std::move(pdf);
    m_kind = kind;
    m_path = path;
    ++m_generation;
    ReadOwnAnnotations();
    return kKitOk;
}

// May be called repeatedly: the handle is closed once and then nulled. The generation goes on
// counting instead of being reset, which makes positions taken from the closed file fail in
// OffsetOf. The annotation serials run on as well; only the walk is forgotten.
void ViewerDocument::Close()
{
    if (m_handle) {
        DACloseDocument(m_handle);
        m_handle = nullptr;
        ++m_generation;
    }
    m_pdf.reset();
    m_text.reset();
    m_kind = nullptr;
    m_path.clear();
    m_annotations.clear();
    m_styles.clear();
    m_walkSerial = 0;
}

// Turns the file's named destinations into anchors and its links into link annotations, then sorts
// them among each other. Their data numbers count down from -1. A failure to read destinations or
// the links of one page is logged and costs just those; the file stays open.
void ViewerDocument::ReadOwnAnnotations()
{
    int32_t next = -1;
    const int pages = PageCount();
    std::vector<platform::pdf::NamedDestination> dests;
    if (!m_pdf->NamedDestinations(&dests))
        SDLogPPWarnF("The viewer cannot read the named destinations of '%s': %s", m_path.c_str(),
                     m_pdf->LastError().c_str());
    // A destination's offset: the first character on its page below its point.
    auto offsetAt = [this](int page, double y) {
        // Characters are tried in stream order, and y grows down the page. With y at 100 and
        // characters whose bottoms are 90 and 112, the second is taken. A page with nothing below
        // the point gives its first offset.
        const StreamPage& p = m_text->pages[static_cast<size_t>(page)];
        for (uint32_t o = p.first; o < p.end; ++o)
            if (m_text->chars[o - TextStream::kFirstOffset].bottom > y)
                return o;
        return p.first;
    };
    auto addAnchor = [&](const std::string& name, int page, double y) {
        ViewerAnnotation a;
        a.data = next--;
        a.kind = kVwAnnotationKindAnchor;
        a.text = name;
        a.start = offsetAt(page, y);
        // An anchor covers one character so that it has an extent, except at the very end of the
        // text, where the limit leaves it empty.
        a.end = std::min(a.start + 1, End());
        a.serial = ++m_serial;
        m_annotations.push_back(std::move(a));
    };
    for (const platform::pdf::NamedDestination& d : dests)
        if (d.page >= 0 && d.page < pages)
            addAnchor(Ansi(d.name), d.page, d.y);

    std::vector<platform::pdf::Link> links;
    for (int p = 0; p < pages; ++p) {
        if (!m_pdf->Links(p, &links)) {
            SDLogPPWarnF("The viewer cannot read the links of page %d: %s", p + 1, m_pdf->LastError().c_str());
            continue;
        }
        const StreamPage& page = m_text->pages[static_cast<size_t>(p)];
        for (const platform::pdf::Link& l : links) {
            ViewerAnnotation a;
            a.kind = kVwAnnotationKindLink;
            a.page = p;
            a.box = l.box;
            if (!l.uri.empty() && l.uri[0] == '#') {
                // Inside the document: by the name of the destination it goes
                // to, for the program's anchor map; a target that has none
                // gets an anchor under a name of its own.
                std::string name = l.uri.substr(1);
                // The prefix is ten characters long and goes before unescaping.
                // "#nameddest=Intro%201" thus becomes "Intro 1", the same form in which the
                // anchors are named.
                if (name.rfind("nameddest=", 0) == 0)
                    name = name.substr(10);
                name = Ansi(Unescape(name));
                // A target given as a page is matched to a named destination on that page by its
                // point. Half a point of tolerance in x and y absorbs rounding between the two
                // sources.
                if (name.rfind("page=", 0) == 0 && l.page >= 0 && l.page < pages) {
                    auto named = std::find_if(dests.begin(), dests.end(), [&l](const platform::pdf::NamedDestination& d) {
                        return d.page == l.page && std::fabs(d.x - l.x) < 0.5 && std::fabs(d.y - l.y) < 0.5;
                    });
                    if (named != dests.end())
                        name = Ansi(named->name);
                    else
                        addAnchor(name, l.page, l.y);
                }
                a.text = "#\\l" + name;
            } else {
                a.text = Ansi(l.uri);
            }
            // A link over no words, such as one on a picture, keeps this empty range at the start
            // of its page. It can still be clicked, because AnnotationAt tests its box and not its
            // offsets.
            a.start = a.end = page.first;
            bool any = false;
            for (uint32_t o = page.first; o < page.end; ++o) {
                const StreamChar& c = m_text->chars[o - TextStream::kFirstOffset];
                const double cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
                // A character belongs to the link when its centre lies in the box, so neighbours
                // that the box merely touches stay out. Blanks are skipped so that the range
                // neither begins nor ends on one; those between two hits are still inside it.
                if (cx >= l.box.left && cx <= l.box.right && cy >= l.box.top && cy <= l.box.bottom &&
                    IsWordChar(m_text->text[o - TextStream::kFirstOffset])) {
                    if (!any)
                        a.start = o;
                    a.end = o + 1;
                    any = true;
                }
            }
            a.data = next--;
            a.serial = ++m_serial;
            m_annotations.push_back(std::move(a));
        }
    }
    Sort();
}

// Orders by start, then end, then serial. The serial makes the order complete, so equal ranges
// stay in the order they were added. NextAnnotationIndex relies on this order, and overlapping
// highlights are painted in it.
void ViewerDocument::Sort()
{
    std::stable_sort(m_annotations.begin(), m_annotations.end(), [](const ViewerAnnotation& a, const ViewerAnnotation& b) {
        return std::tie(a.start, a.end, a.serial) < std::tie(b.start, b.end, b.serial);
    });
}

SViewerPosition ViewerDocument::PositionOf(uint32_t offset) const
{
    SViewerPosition p{};
    p.words[0] = offset;
    // PageOf answers -1 when there are no pages, which would be a huge number in an unsigned word,
    // hence the floor of 0. OffsetOf does not read this word.
    p.words[1] = static_cast<uint32_t>(std::max(PageOf(offset), 0));
    p.words[2] = 0;
    p.words[3] = m_generation;
    return p;
}

SViewerPosition ViewerDocument::NoPosition()
{
    SViewerPosition p{};
    p.words[2] = kViewerPositionNone;
    return p;
}

// Accepts a position only if it was made for the file now open and is not the none position. End()
// itself is valid, as the place behind the last character. On false the caller's offset is left
// untouched.
bool ViewerDocument::OffsetOf(const SViewerPosition& position, uint32_t* offset) const
{
    if (!IsOpen() || position.words[3] != m_generation || position.words[2] != 0 || position.words[0] < Start() ||
        position.words[0] > End())
        return false;
    *offset = position.words[0];
    return true;
}

// Needs the page ends in ascending order. With pages [1, 11) and [11, 21), offset 11 is on the
// second page, because its end is the first one greater than 11. A page without text is passed
// over in the same way.
int ViewerDocument::PageOf(uint32_t offset) const
{
    if (!IsOpen() || m_text->pages.empty())
        return -1;
    const auto& pages = m_text->pages;
    // The first page that ends after the offset.
    auto it = std::upper_bound(pages.begin(), pages.end(), offset,
                               [](uint32_t o, const StreamPage& p) { return o < p.end; });
    // The offset behind the last character lies in no page's range and counts as the last page.
    if (it == pages.end())
        return static_cast<int>(pages.size()) - 1;
    return static_cast<int>(it - pages.begin());
}

// Inside a word this goes back to its first character; on a blank it goes forward to the next word
// instead. In "ab  cd" the b leads to the a, and either blank leads to the c. With no word ahead
// the result is End().
uint32_t ViewerDocument::WordStart(uint32_t offset) const
{
    if (!IsOpen())
        return Start();
    const std::string& t = m_text->text;
    uint32_t o = std::clamp(offset, Start(), End());
    auto at = [&](uint32_t x) { return t[x - TextStream::kFirstOffset]; };
    if (o < End() && !IsWordChar(at(o))) {
        while (o < End() && !IsWordChar(at(o)))
            ++o;
        return o;
    }
    while (o > Start() && IsWordChar(at(o - 1)))
        --o;
    return o;
}

// Skips blanks first, then the word, and returns the offset behind its last character. In "ab cd"
// the a gives the blank's offset, and the blank gives the offset behind the d.
uint32_t ViewerDocument::WordEnd(uint32_t offset) const
{
    if (!IsOpen())
        return Start();
    const std::string& t = m_text->text;
    uint32_t o = std::clamp(offset, Start(), End());
    auto at = [&](uint32_t x) { return t[x - TextStream::kFirstOffset]; };
    while (o < End() && !IsWordChar(at(o)))
        ++o;
    while (o < End() && IsWordChar(at(o)))
        ++o;
    return o;
}

// The end is exclusive. Offsets outside the text are clamped first, which keeps the subtraction
// and substr in range; a reversed or empty range gives an empty string.
std::string ViewerDocument::TextOf(uint32_t start, uint32_t end) const
{
    if (!IsOpen())
        return {};
    start = std::clamp(start, Start(), End());
    end = std::clamp(end, Start(), End());
    if (end <= start)
        return {};
    return m_text->text.substr(start - TextStream::kFirstOffset, end - start);
}

// Gives one box for each line the range touches on this page, in page points, so a range over
// several lines is painted as strips and not as one block. A range running over several pages is
// asked for page by page.
std::vector<platform::pdf::Box> ViewerDocument::RangeBoxes(uint32_t start, uint32_t end, int page) const
{
    std::vector<platform::pdf::Box> boxes;
    if (page < 0 || page >= PageCount() || end <= start)
        return boxes;
    const StreamPage& p = m_text->pages[static_cast<size_t>(page)];
    if (end <= p.first || start >= p.end)
        return boxes;
    for (uint32_t l = p.firstLine; l < p.endLine; ++l) {
        const StreamLine& line = m_text->lines[l];
        const uint32_t s = std::max(start, line.first), e = std::min(end, line.end);
        if (s >= e)
            continue;
        // Starts inside out, so the first character sets all four sides.
        platform::pdf::Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
        for (uint32_t o = s; o < e; ++o) {
            const StreamChar& c = m_text->chars[o - TextStream::kFirstOffset];
            b.left = std::min<double>(b.left, c.left);
            b.top = std::min<double>(b.top, c.top);
            b.right = std::max<double>(b.right, c.right);
            b.bottom = std::max<double>(b.bottom, c.bottom);
        }
        // Characters without width or height leave nothing to paint, so such a box is dropped.
        if (b.right > b.left && b.bottom > b.top)
            boxes.push_back(b);
    }
    return boxes;
}

bool ViewerDocument::CharAt(int page, double x, double y, uint32_t* offset) const
{
    if (page < 0 || page >= PageCount())
        return false;
    const StreamPage& p = m_text->pages[static_cast<size_t>(page)];
    for (uint32_t o = p.first; o < p.end; ++o) {
        const StreamChar& c = m_text->chars[o - TextStream::kFirstOffset];
        // The right and bottom edges are excluded, so where two characters share an edge, the
        // point on it belongs to one of them.
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            *offset = o;
            return true;
        }
    }
    return false;
}

// Unlike CharAt this finds an offset for points in margins and between lines too, as dragging a
// selection needs. A page number out of range gives End(), and a page without lines its first
// offset.
uint32_t ViewerDocument::CaretAt(int page, double x, double y) const
{
    if (page < 0 || page >= PageCount())
        return End();
    const StreamPage& p = m_text->pages[static_cast<size_t>(page)];
    // The line nearest the point up or down, then the character boundary
    // nearest it along the line.
    uint32_t best = p.endLine;
    double bestDistance = std::numeric_limits<double>::max();
    for (uint32_t l = p.firstLine; l < p.endLine; ++l) {
        const StreamLine& line = m_text->lines[l];
        double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
        for (uint32_t o = line.first; o < line.end; ++o) {
            const StreamChar& c = m_text->chars[o - TextStream::kFirstOffset];
            top = std::min<double>(top, c.top);
            bottom = std::max<double>(bottom, c.bottom);
        }
        const double d = y < top ? top - y : y > bottom ? y - bottom : 0;
        // The strict comparison keeps the earlier line when two are equally near. A line without
        // characters keeps its starting top and is not chosen, which the subtraction of 1 at the
        // end depends on.
        if (d < bestDistance) {
            bestDistance = d;
            best = l;
        }
    }
    if (best == p.endLine)
        return p.first;
    const StreamLine& line = m_text->lines[best];
    for (uint32_t o = line.first; o + 1 < line.end; ++o) {
        const StreamChar& c = m_text->chars[o - TextStream::kFirstOffset];
        // Left of a character's middle the caret goes before it, right of it the next one is
        // tried. For a character from 10 to 20, x = 14 stops before it and x = 16 goes on.
        if (x < (c.left + c.right) / 2)
            return o;
    }
    return line.end - 1;  // before the line's separator
}

void ViewerDocument::AddHighlight(int32_t data, uint32_t user, uint32_t start, uint32_t end, uint32_t style)
{
    ViewerAnnotation a;
    a.data = data;
    a.user = user;
    // A selection made backwards is accepted too: the smaller offset becomes the start.
    a.start = std::min(start, end);
    a.end = std::max(start, end);
    a.style = style;
    a.serial = ++m_serial;
    m_annotations.push_back(std::move(a));
    Sort();
}

void ViewerDocument::RemoveHighlights()
{
    m_annotations.erase(std::remove_if(m_annotations.begin(), m_annotations.end(),
                                       [](const ViewerAnnotation& a) { return a.kind == kVwAnnotationKindHighlight; }),
                        m_annotations.end());
}

// The pointer leads into the annotation list, so use it before anything adds, removes or sorts
// annotations. Data and user must both match; the first match in sorted order wins.
const ViewerAnnotation* ViewerDocument::FindAnnotation(int32_t data, uint32_t user) const
{
    for (const ViewerAnnotation& a : m_annotations)
        if (a.data == data && a.user == user)
            return &a;
    return nullptr;
}

// Links go first and are tested by their box, so a link under a highlight still answers.
// Highlights are tested by the character under the point, so blank space beside the text finds
// none. Anchors are not reported.
const ViewerAnnotation* ViewerDocument::AnnotationAt(int page, double x, double y) const
{
    for (const ViewerAnnotation& a : m_annotations)
        if (a.kind == kVwAnnotationKindLink && a.page == page && x >= a.box.left && x <= a.box.right &&
            y >= a.box.top && y <= a.box.bottom)
            return &a;
    uint32_t o = 0;
    if (!CharAt(page, x, y, &o))
        return nullptr;
    for (const ViewerAnnotation& a : m_annotations)
        if (a.kind == kVwAnnotationKindHighlight && o >= a.start && o < a.end)
            return &a;
    return nullptr;
}

// Gives the index of the next annotation, or -1 at the end, and remembers it by serial. With
// starts 10, 10 and 20, asking for the first and then twice from 10 gives 0, 1 and 2; comparing
// starts alone would skip the second.
int ViewerDocument::NextAnnotationIndex(bool first, uint32_t reference)
{
    int index = -1;
    if (first) {
        index = m_annotations.empty() ? -1 : 0;
    } else {
        // Callers continue from the start or from the end of the one found
        // last; either way the walk goes on behind it, so annotations that
        // share a start or overlap are not passed over.
        auto last = std::find_if(m_annotations.begin(), m_annotations.end(),
                                 [this](const ViewerAnnotation& a) { return a.serial == m_walkSerial; });
        // The serial is looked up anew because adding or removing highlights moves the indexes. If
        // the remembered annotation is gone, or the caller starts from another place, the search
        // falls back to the first start behind the reference.
        if (m_walkSerial != 0 && last != m_annotations.end() && (reference == last->start || reference == last->end)) {
            index = static_cast<int>(last - m_annotations.begin()) + 1;
        } else {
            auto it = std::find_if(m_annotations.begin(), m_annotations.end(),
                                   [reference](const ViewerAnnotation& a) { return a.start > reference; });
            index = static_cast<int>(it - m_annotations.begin());
        }
        if (index >= static_cast<int>(m_annotations.size()))
            index = -1;
    }
    // Running off the end forgets the walk, so the next call goes by its reference alone.
    m_walkSerial = index < 0 ? 0 : m_annotations[static_cast<size_t>(index)].serial;
    return index;
}

// The page has to be rendered before the highlights, since these are blended with the pixels
// already there. Returns false without an open document, for a page out of range or when rendering
// fails.
bool ViewerDocument::Draw(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride,
                          platform::pdf::PixelOrder order, bool highlights)
{
    if (!IsOpen() || page < 0 || page >= PageCount())
        return false;
    if (!m_pdf->Render(page, width, height, pixels, stride, order)) {
        SDLogPPErrorF("The viewer cannot draw page %d: %s", page + 1, m_pdf->LastError().c_str());
        return false;
    }
    if (highlights)
        PaintHighlights(page, width, height, pixels, stride, order);
    return true;
}

void ViewerDocument::PaintHighlights(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride,
                                     platform::pdf::PixelOrder order) const
{
    const SViewerAnnotationStyle fallback = DefaultStyle();
    for (const ViewerAnnotation& a : m_annotations) {
        if (a.kind != kVwAnnotationKindHighlight)
            continue;
        // An undefined style falls back here, at painting time, so a style defined after its
        // highlight still takes effect at the next drawing.
        auto s = m_styles.find(a.style);
        PaintStyled(page, a.start, a.end, s == m_styles.end() ? fallback : s->second, width, height, pixels, stride,
                    order);
    }
}

// Paints the range over a rendered page, line by line, in three layers: text and fill colours,
// then the underline, then the rest of the frame. The caller must have a document open and a valid
// page, since the page is looked up before any check.
void ViewerDocument::PaintStyled(int page, uint32_t start, uint32_t end, const SViewerAnnotationStyle& style, int width,
                                 int height, uint8_t* rows, ptrdiff_t stride, platform::pdf::PixelOrder order) const
{
    const StreamPage& p = m_text->pages[static_cast<size_t>(page)];
    // Guards the two divisions that follow.
    if (p.width <= 0 || p.height <= 0)
        return;
    const double sx = width / p.width, sy = height / p.height;
    const Pixels px{width, height, rows, stride, order == platform::pdf::PixelOrder::BGR};
    const bool text = (style.flags & kVwStyleText) != 0, fill = (style.flags & kVwStyleFill) != 0;
    const int tr = RedOf(style.textColour), tg = GreenOf(style.textColour), tb = BlueOf(style.textColour);
    const int fr = RedOf(style.fillColour), fg = GreenOf(style.fillColour), fb = BlueOf(style.fillColour);
    // Lines grow with the zoom but stay at least one pixel thick. At a scale of 2 a plain line has
    // 2 pixels and a bold one 3; at 0.5 both have 1.
    const int thick = std::max(1, static_cast<int>(std::lround(sy * ((style.flags & kVwStyleBold) ? 1.5 : 0.75))));
    auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                px.Set(px.At(x, y), RedOf(style.lineColour), GreenOf(style.lineColour), BlueOf(style.lineColour));
    };
    for (const platform::pdf::Box& b : RangeBoxes(start, end, page)) {
        const PixelBox r = ToPixels(b, sx, sy, width, height);
        if (text || fill) {
            for (int y = r.y0; y < r.y1; ++y) {
                for (int x = r.x0; x < r.x1; ++x) {
                    uint8_t* q = px.At(x, y);
                    int pr, pg, pb;
                    px.Get(q, &pr, &pg, &pb);
                    if (text) {
                        // Ink takes the text colour by how dark it is; the
                        // paper the fill colour, or stays.
                        const int light = (pr * 299 + pg * 587 + pb * 114) / 1000;
                        const int br = fill ? fr : pr, bg = fill ? fg : pg, bb = fill ? fb : pb;
                        px.Set(q, (tr * (255 - light) + br * light) / 255, (tg * (255 - light) + bg * light) / 255,
                               (tb * (255 - light) + bb * light) / 255);
                    } else {
                        // Multiplying works like a marker pen: white paper becomes the fill
                        // colour, black ink stays black. Where highlights overlap, the later one
                        // darkens what the earlier one left.
                        px.Set(q, pr * fr / 255, pg * fg / 255, pb * fb / 255);
                    }
                }
            }
        }
        // The bottom edge serves both styles, so a frame draws it here and adds just the other
        // three sides below.
        if (style.flags & (kVwStyleUnderline | kVwStyleFrame))
            line(r.x0, r.y1 - thick, r.x1, r.y1);
        if (style.flags & kVwStyleFrame) {
            line(r.x0, r.y0, r.x1, r.y0 + thick);
            line(r.x0, r.y0, r.x0 + thick, r.y1);
            line(r.x1 - thick, r.y0, r.x1, r.y1);
        }
    }
}

// Colours a range for the moment without making it an annotation: a fill-only style goes through
// the same painter, so it multiplies over any highlights already drawn.
void ViewerDocument::Tint(int page, uint32_t start, uint32_t end, uint32_t colour, int width, int height,
                          uint8_t* pixels, ptrdiff_t stride, platform::pdf::PixelOrder order) const
{
    SViewerAnnotationStyle s{};
    s.flags = kVwStyleFill;
    s.fillColour = colour;
    PaintStyled(page, start, end, s, width, height, pixels, stride, order);
}

}  // namespace docview
