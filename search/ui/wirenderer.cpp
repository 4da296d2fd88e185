/*
 * Lays out the rows of the word list: a heading letter between two rules, or a word with its
 * references wrapped below it. One walk over the references serves measuring, painting and hit
 * testing; the mode only decides what happens to each piece of text, so the modes agree on
 * positions. The screen renderer's row methods select the fonts, place the word line and then
 * start that walk, which calls back into DrawReference for each piece. Test point, recording flag
 * and hit result pass between them as members, so HitTestRow resets the hit state before each row.
 */
#include "search/ui/wirenderer.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "shellbase/placement.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <string>

namespace {

// The font selected for a scope, the one before put back at its end.
class CSelectFont {
public:
    CSelectFont(QPainter& dc, const QFont& font) : m_dc(dc), m_old(dc.font()) { m_dc.setFont(font); }
    ~CSelectFont() { m_dc.setFont(m_old); }
    // A copy would put the old font back a second time, perhaps after another font was selected.
    CSelectFont(const CSelectFont&) = delete;
    CSelectFont& operator=(const CSelectFont&) = delete;

private:
    QPainter& m_dc;
    QFont m_old;
};

}  // namespace

QFont WIStockVariableFont()
{
    return QApplication::font();
}

// Here y is the top of the text, while drawText wants the baseline, so the font's ascent is added.
void WITextOut(QPainter& dc, int x, int y, const QString& text)
{
    dc.drawText(x, y + dc.fontMetrics().ascent(), text);
}

// ---------------------------------------------------------------------------
// CWIRenderer

CWIRenderer::CWIRenderer(CWIHeaderRenderer* header) : m_pHeaderRenderer(header) {}

CWIRenderer::~CWIRenderer() = default;

// A word without references is hidden: painting and hit testing both give its row no height.
bool CWIRenderer::IsWordShown(CConcordedWord* word)
{
    return word != nullptr && word->GetCount() != 0;
}

const SWIReference* CWIRenderer::GetReference(CConcordedWord* word, uint32_t index)
{
    if (word == nullptr || m_pWordList == nullptr)
        return nullptr;
    return m_pWordList->GetReference(word, index);
}

// An empty hook for subclasses. It runs before the first reference is placed, so a start position
// or continuation indent set through its arguments still takes effect.
void CWIRenderer::BeginWordReferences(QPainter&, int&, int&, SWIRect&, int&, CConcordedWord*, int, int, uint32_t) {}

bool CWIRenderer::ReadPageAndLine(const SWIReference* offset, uint32_t& page, int& line)
{
    if (offset == nullptr || !offset->IsValid()) {
        SDLOG_ERROR("CWIRenderer::FormatWordReferences - skipping entry: pOffset is not a valid CBndWordOffset object");
        return false;
    }
    const uint16_t rowPage = offset->row->page;
    if (rowPage == 0) {
        const uint32_t point = offset->row->position2;
        page = point >> 16;
        line = static_cast<int>((point >> 8) & 0xFF);
    } else {
        page = rowPage;
        line = -1;
    }
    return true;
}

// Sets width even when the answer is no. At x 0 everything fits, so a text wider than the line is
// put there rather than wrapped again.
bool CWIRenderer::FitsOnLine(int x, int available, const std::string& text, int& width) const
{
    width = 0;
    for (const char c : text)
        width += m_CharWidths[static_cast<unsigned char>(c)];
    return x == 0 || x + width <= available;
}

// Walks the references from firstReference, moving y below the last line used. Hits at 12:5, 12:7
// and 13:2 come out as "12:5,7 13:2". The result is 1 here; an override may return 0 for a row it
// cannot lay out, and the row methods then stop.
int CWIRenderer::FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect, CConcordedWord* word,
                                      int firstReference)
{
    const QFontMetrics metrics = dc.fontMetrics();
    // These codes take in the digits, comma, colon and space, which is all that a reference's text
    // is made of.
    for (int c = 32; c <= 58; ++c)
        m_CharWidths[c] = metrics.horizontalAdvance(QChar(c));
    const int spaceWidth = metrics.horizontalAdvance(QChar(' '));
    const int lineHeight = metrics.height();

    int available = rect.right - rect.left;
    int indent = 0;
    // Wider than a page number and negative, so no real page equals it and the first reference is
    // written in full.
    int64_t previousPage = -1;
    bool firstLine = true;
    int firstX = 0;
    int continuationIndent = 0;

    BeginWordReferences(dc, firstX, y, rect, continuationIndent, word, firstReference, lineHeight, mode);
    if (m_pHeaderRenderer != nullptr)
        m_pHeaderRenderer->Reset(dc, firstX, y, rect, continuationIndent, word, firstReference, lineHeight, mode);
    int x = firstX;

    // The first line that wraps (or a word continued from an earlier page)
    // takes the continuation indent, once.
    const auto applyIndent = [&] {
        // x is counted without the indent, so the width shrinks by the same amount: 100 pixels
        // with an indent of 10 leave 90, drawn from 10 onwards.
        if (firstLine) {
            indent = continuationIndent;
            available -= continuationIndent;
            firstLine = false;
        }
    };

    const int count = word != nullptr ? static_cast<int>(word->GetCount()) : 0;
    for (int i = firstReference < 0 ? 0 : firstReference; i < count; ++i) {
        const SWIReference* offset = GetReference(word, static_cast<uint32_t>(i));
        uint32_t page = 0;
        int line = -1;
        if (!ReadPageAndLine(offset, page, line))
            continue;

        if (m_pHeaderRenderer != nullptr &&
            m_pHeaderRenderer->RenderHeader(dc, rect.left, y, available, lineHeight, offset, mode)) {
            // RenderHeader leaves y at the header's own line. The layout starts afresh below it,
            // and forgetting the previous page makes the next reference show its page number
            // again.
            y += lineHeight;
            available = rect.right - rect.left;
            x = firstX;
            indent = 0;
            previousPage = -1;
            firstLine = true;
        }
        if (firstLine && firstReference != 0)
            applyIndent();

        // A page without lines is listed once, however many hits it has:
        // its first reference stands for the others.
        if (line < 0 && static_cast<int64_t>(page) == previousPage)
            continue;
        const std::string full = std::to_string(page) + (line >= 0 ? ":" + std::to_string(line) : std::string());
        std::string text;
        int width = 0;
        if (static_cast<int64_t>(page) == previousPage) {
            text = "," + std::to_string(line);
            // A line number cannot open a new line without its page: if ",7" does not fit after
            // "12:5", the next line starts with "12:7". The second call only measures the longer
            // text.
            if (!FitsOnLine(x, available, text, width)) {
                y += lineHeight;
                x = 0;
                applyIndent();
                text = full;
                FitsOnLine(x, available, text, width);
            }
        } else {
            // The space is counted before the fit is tested, and wrapping drops it by setting x
            // back to 0.
            if (x > 0 && i > 0)
                x += spaceWidth;
            text = full;
            if (!FitsOnLine(x, available, text, width) && x > 0) {
                y += lineHeight;
                x = 0;
                applyIndent();
            }
        }
        if (IsDrawingMode(mode))
            DrawReference(dc, rect.left + x + indent, y, offset, i, text, width, lineHeight, mode);
        x += width;
        previousPage = page;
    }
    // Closes the last line, if anything stands on it; a word with nothing to show adds no height.
    if (x > 0)
        y += lineHeight;
    return 1;
}

// ---------------------------------------------------------------------------
// CWIHeaderRenderer

void CWIHeaderRenderer::Reset(QPainter&, int&, int&, SWIRect&, int&, CConcordedWord*, int, int, uint32_t)
{
    // Each layout starts without a remembered header, so its first one counts as new. The request
    // to suppress one header is not cleared here.
    m_strLastHeader.clear();
    m_bHasLastHeader = false;
}

int32_t CWIHeaderRenderer::SetHeaderValue(int32_t value)
{
    const int32_t previous = m_nHeaderValue;
    m_nHeaderValue = value;
    return previous;
}

const char* CWIHeaderRenderer::GetHeaderText(const SWIReference*)
{
    return nullptr;
}

int CWIHeaderRenderer::IsHeaderMode(uint32_t)
{
    return 0;
}

bool CWIHeaderRenderer::IsHeaderDrawn(uint32_t mode)
{
    return mode == kWIModePaint;
}

void CWIHeaderRenderer::DrawHeader(QPainter& dc, int x, int& y, const std::string& text, int, int width, uint32_t)
{
    DrawTextEllipsis(dc, x, y, ToQString(text), width);
}

// Reports a header only when its text differs, ignoring ASCII case, from the last one. The result
// does not depend on whether the mode draws it, so measuring reserves the same space as painting.
bool CWIHeaderRenderer::RenderHeader(QPainter& dc, int left, int& y, int width, int lineHeight,
                                     const SWIReference* offset, uint32_t mode)
{
    const int headerMode = IsHeaderMode(mode);
    if (headerMode != 1 && headerMode != 2)
        return false;
    const char* found = GetHeaderText(offset);
    if (found == nullptr)
        return false;
    const std::string text(found);
    const bool hadPrevious = m_bHasLastHeader;
    if (hadPrevious && QVFC::AsciiEqualNoCase(m_strLastHeader, text)) {
        m_strLastHeader = text;
        return false;
    }
    m_strLastHeader = text;
    m_bHasLastHeader = true;
    // The suppressed header is already remembered, so references that follow under the same text
    // do not bring it back.
    if (m_bSuppressOnce) {
        m_bSuppressOnce = false;
        return false;
    }
    // Ends the line of references above. With y at 40 and lines of 16, the header goes to 56 and
    // the caller continues at 72.
    if (hadPrevious)
        y += lineHeight;
    if (IsHeaderDrawn(mode))
        DrawHeader(dc, left, y, text, lineHeight, width, mode);
    return true;
}

// ---------------------------------------------------------------------------
// CWIScreenRenderer

CWIScreenRenderer::CWIScreenRenderer(CWIHeaderRenderer* header) : CWIRenderer(header)
{
    // Not the override: a subclass makes its own fonts once its window exists.
    CWIScreenRenderer::CreateFonts();
}

CWIScreenRenderer::~CWIScreenRenderer() = default;

void CWIScreenRenderer::CreateFonts()
{
    m_normalFont = WIStockVariableFont();
    m_boldFont = m_normalFont;
    m_boldFont.setWeight(QFont::Bold);
}

void CWIScreenRenderer::DrawReference(QPainter& dc, int x, int& y, const SWIReference* offset, int,
                                      const std::string& text, int width, int height, uint32_t mode)
{
    if (mode == kWIModePaint) {
        WITextOut(dc, x, y, ToQString(text));
    } else if (mode == kWIModeHitTest) {
        // Right and bottom edges are excluded, so a point on the border of two adjoining
        // references belongs to just one.
        if (m_ptTest.x() >= x && m_ptTest.x() < x + width && m_ptTest.y() >= y && m_ptTest.y() < y + height) {
            m_bHit = true;
            if (m_bRecordHit) {
                m_rcHit = SWIRect{x, y, x + width, y + height};
                m_pHitWord = m_pCurrentWord;
                SetSelectedOffset(offset);
                m_bRefSelected = true;
            }
        }
    }
}

int CWIScreenRenderer::FormatRowReferences(QPainter& dc, CConcordedWord* word, const SWIRect& rect, int& y,
                                           uint32_t mode)
{
    // Its main effect is at the end of the scope, where the caller's bold font comes back.
    CSelectFont normal(dc, m_normalFont);
    dc.setFont(WIStockVariableFont());
    // References stand 4 pixels in on both sides: a row from 0 to 240 leaves them 232 pixels to
    // wrap in.
    SWIRect inset{rect.left + 4, rect.top, rect.right - 4, rect.bottom};
    return FormatWordReferences(dc, mode, y, inset, word, 0);
}

// Follows the same steps as PaintRow without drawing; a change of height in one must be made in
// the other, or clicks miss what is shown. moreRows becomes true only once rect.bottom has been
// set.
bool CWIScreenRenderer::HitTestRow(QPainter& dc, uint32_t row, SWIRect& rect, bool record, bool& moreRows)
{
    moreRows = false;
    m_bRecordHit = record;
    m_bHit = false;
    if (IsSuspended())
        return false;
    CSelectFont bold(dc, m_boldFont);
    const QFontMetrics metrics = dc.fontMetrics();
    const int lineHeight = metrics.height();
    int y = rect.top;
    const CWordListEntry* entry = m_pWordList != nullptr ? m_pWordList->GetEntry(row) : nullptr;
    if (entry != nullptr && entry->dwKind == WORDLIST_HEADING) {
        // The 2 pixels are the heading's rules. A heading never counts as a hit.
        y += lineHeight + 2;
    } else if (entry != nullptr && entry->dwKind == WORDLIST_WORD && IsWordShown(entry->pWord)) {
        CConcordedWord* word = entry->pWord;
        // Must be set before any testing, as DrawReference records it as the word that was hit.
        m_pCurrentWord = word;
        const int textWidth = metrics.horizontalAdvance(ToQString(word->GetText() != nullptr ? word->GetText() : ""));
        if (!IsWordLineTarget()) {
            // Only the point is tested: nothing is recorded for the line.
            if (SWIRect{0, y, textWidth, y + lineHeight}.Contains(m_ptTest.x(), m_ptTest.y())) {
                m_bHit = false;
                m_bRefSelected = false;
                return false;
            }
        } else {
            // The word's own line stands for the first reference the list can supply.
            const SWIReference* first = nullptr;
            uint32_t k = 0;
            for (; k < word->GetCount(); ++k) {
                if ((first = GetReference(word, k)) != nullptr)
                    break;
            }
            DrawReference(dc, 0, y, first, static_cast<int>(k), std::string(), textWidth, lineHeight, kWIModeHitTest);
        }
        if (m_bHit) {
            // DrawReference may have marked a reference as selected, but the hit was on the word
            // itself.
            m_bRefSelected = false;
        } else {
            y += lineHeight;
            if (!FormatRowReferences(dc, word, rect, y, kWIModeHitTest))
                return m_bHit;
        }
    }
    rect.bottom = y;
    moreRows = true;
    return m_bHit;
}

bool CWIScreenRenderer::PaintRow(QPainter& dc, uint32_t row, SWIRect& rect)
{
    if (IsSuspended())
        return true;
    CSelectFont bold(dc, m_boldFont);
    const QFontMetrics metrics = dc.fontMetrics();
    const int lineHeight = metrics.height();
    int y = rect.top;
    const CWordListEntry* entry = m_pWordList != nullptr ? m_pWordList->GetEntry(row) : nullptr;
    if (entry != nullptr && entry->dwKind == WORDLIST_HEADING) {
        // Each rule takes one pixel: with the top at 0 and a line height of 16, the rules lie at 0
        // and 17 and the row ends at 18.
        dc.drawLine(rect.left, y, rect.right, y);
        y += 1;
        const QString letter = ToQString(std::string(1, static_cast<char>(entry->dwLetter)));
        const int letterWidth = metrics.horizontalAdvance(letter);
        WITextOut(dc, (rect.left + rect.right) / 2 - letterWidth / 2, y, letter);
        y += lineHeight;
        dc.drawLine(rect.left, y, rect.right, y);
        y += 1;
    } else if (entry != nullptr && entry->dwKind == WORDLIST_WORD && IsWordShown(entry->pWord)) {
        CConcordedWord* word = entry->pWord;
        m_pCurrentWord = word;
        DrawTextEllipsis(dc, rect.left, y, ToQString(word->GetText() != nullptr ? word->GetText() : ""),
                         rect.right - rect.left);
        y += lineHeight;
        if (!FormatRowReferences(dc, word, rect, y, kWIModePaint))
            return false;
    }
    // Tells the caller where the row ends; an entry that shows nothing ends where it began.
    rect.bottom = y;
    return true;
}
