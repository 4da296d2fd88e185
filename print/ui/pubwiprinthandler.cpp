/*
 * Lays out the page references of one word of a printed word index, wrapping them inside the given
 * rectangle. Measuring and drawing share one pass: y advances in both and DrawReference runs in
 * drawing modes alone, so a measured word breaks its lines where the drawn one does. The factory
 * set at the end is the way the word index comes to create this handler.
 */
#include "print/ui/pubwiprinthandler.h"

#include "base/sdlogger.h"
#include "search/ui/wiprinthandler.h"

#include <QFontMetrics>
#include <QPainter>

namespace cui {

CPubWIPrintHandler::CPubWIPrintHandler(CTXFile* file, std::shared_ptr<IWIWordList> list, bool showProgress,
                                       CBasePS* setup)
    : CPVXWIPrintHandler(file, std::move(list), showProgress, setup)
{
}

CPubWIPrintHandler::~CPubWIPrintHandler()
{
    SDLOG_DEBUG("cui::CPubWIPrintHandler::~CPubWIPrintHandler()");
}

int CPubWIPrintHandler::FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect,
                                             CConcordedWord* word, int firstReference)
{
    const QFontMetrics metrics = dc.fontMetrics();
    // The range from space to colon takes in the comma and the digits, so it covers each character
    // the references below are built from.
    for (int c = ' '; c <= ':'; ++c)
        m_CharWidths[c] = metrics.horizontalAdvance(QChar(c));
    const int spaceWidth = m_CharWidths[static_cast<unsigned char>(' ')];
    const int lineHeight = metrics.height();

    int firstX = 0;
    int indent = 0;
    BeginWordReferences(dc, firstX, y, rect, indent, word, firstReference, lineHeight, mode);
    if (m_pHeaderRenderer)
        m_pHeaderRenderer->Reset(dc, firstX, y, rect, indent, word, firstReference, lineHeight, mode);
    const int width = rect.right - rect.left;
    // A word taken up on a later page starts on a continuation line.
    bool continuation = firstReference > 0;
    int x = continuation ? 0 : firstX;
    // Wider than a page number, so -1 matches no page. newLine sets it back, which makes the first
    // reference on a new line carry its page again.
    int64_t previousPage = -1;
    bool written = false;
    const auto lineStart = [&] { return continuation ? indent : 0; };
    const auto newLine = [&] {
        y += lineHeight;
        continuation = true;
        x = 0;
        previousPage = -1;
    };
    const int count = word ? static_cast<int>(word->GetCount()) : 0;
    for (int i = std::max(firstReference, 0); i < count; ++i) {
        const SWIReference* offset = GetReference(word, static_cast<uint32_t>(i));
        uint32_t page = 0;
        int line = -1;
        if (!ReadPageAndLine(offset, page, line))
            continue;
        page &= 0xFFFF;
        if (m_pHeaderRenderer &&
            m_pHeaderRenderer->RenderHeader(dc, rect.left, y, width, lineHeight, offset, mode) && x > 0)
            newLine();
        // A page without lines is listed once, however many hits it has.
        if (line < 0 && static_cast<int64_t>(page) == previousPage)
            continue;
        const std::string full = std::to_string(page) + (line >= 0 ? ":" + std::to_string(line & 0xFF) : "");
        std::string text;
        int pieceWidth = 0;
        // Hits at 12:3, 12:7 and 15:1 come out as "12:3,7 15:1". When ",7" does not fit, the next
        // line starts with "12:7".
        if (static_cast<int64_t>(page) == previousPage && line >= 0) {
            text = "," + std::to_string(line & 0xFF);
            if (!FitsOnLine(lineStart() + x, width, text, pieceWidth)) {
                newLine();
                text = full;
                // Called for the width it leaves in pieceWidth; the piece goes on the new line
                // whatever the result.
                FitsOnLine(0, width, text, pieceWidth);
            }
        } else {
            const bool blank = written && x > 0;
            text = full;
            // Without the test of x, a piece wider than the whole line would leave an empty line
            // above itself.
            if (!FitsOnLine(lineStart() + x + (blank ? spaceWidth : 0), width, text, pieceWidth) && x > 0)
                newLine();
            else if (blank)
                x += spaceWidth;
        }
        if (IsDrawingMode(mode))
            DrawReference(dc, rect.left + lineStart() + x, y, offset, i, text, pieceWidth, lineHeight, mode);
        x += pieceWidth;
        previousPage = page;
        written = true;
    }
    // Closes the last line; when no reference was written, no line is added.
    if (written)
        y += lineHeight;
    return 1;
}

void InstallPubWIPrintHandler()
{
    wiprint::SetPrintHandlerFactory([](const CBasePS* setup, std::shared_ptr<IWIWordList> list) {
        // A sheet puts back every setup value it changes.
        return new CPubWIPrintHandler(nullptr, std::move(list), true, const_cast<CBasePS*>(setup));
    });
}

}  // namespace cui
