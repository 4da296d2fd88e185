// What the word index's preview needs from an open transcript: the range
// of printed rows around a hit (a fixed number of rows, or the question and
// answer exchange around it), and the measuring and drawing of one row with
// the hit word in another font. Measuring and drawing go through
// ITXRowDevice, which the user interface fills (transcript/ui, over
// QFontMetrics and QPainter).
//
// A printed row is one line-feed-separated piece of a numbered line's text;
// rows are counted from 0 within a page. Empty pages hold no rows and are
// stepped over.
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>
#include <string_view>

class CTXFile;
class CTranscriptPage;

// A position on a printed row, holding its page (one reference) while on it.
struct CRowCursor {
    uint16_t wPage = 0;
    int32_t nRow = 0;
    CTranscriptPage* pPage = nullptr;
};

// One row toward the start of the transcript (to the last row of the
// previous page with rows from row 0). False, the cursor unchanged, at the
// first row of the transcript or when a page cannot be got.
bool StepRowBack(CTXFile& file, CRowCursor& cursor);
// One row toward the end. False, the cursor unchanged, at the last row.
bool StepRowForward(CTXFile& file, CRowCursor& cursor);

// A fixed number of rows around the hit held by start (and end): rowsAfter
// = rowCount / 2, rowsBefore = the rest, less the hit row when it counts;
// the bounds clamp to the transcript's first and last rows, the counts do
// not. The bounds keep the incoming columns. Always true.
bool GetFixedExcerpt(CTXFile& file, CTranscriptPoint& start, CTranscriptPoint& end, int32_t& rowsBefore,
                     int32_t& rowsAfter, int32_t rowCount, bool includeHitRow);
// The question-and-answer exchange around the hit: whole lines from the
// question to its answer, at most maxRows rows when limitRows is set.
// rowsBefore and rowsAfter are counted up from what is passed. False, with
// nothing changed, when the hit's page cannot be got. One exchange is
// found whatever exchangeCount says.
bool GetExchangeExcerpt(CTXFile& file, CTranscriptPoint& start, CTranscriptPoint& end, int32_t& rowsBefore,
                        int32_t& rowsAfter, int32_t exchangeCount, int32_t maxRows, bool limitRows);

// A device to measure and draw text in its current font or in the hit
// word's font. Texts are Windows-1252.
class ITXRowDevice {
public:
    virtual ~ITXRowDevice() = default;
    // Width in logical units.
    virtual int32_t GetTextWidth(std::string_view text, bool wordFont) = 0;
    // Draws with the top left at (x, y); false when drawing failed.
    virtual bool TextOut(int32_t x, int32_t y, std::string_view text, bool wordFont) = 0;
};

// The row split for highlighting: the prefix (up to column), the word that
// starts there and the rest.
struct CHighlightSplit {
    std::string_view prefix;
    std::string_view word;
    std::string_view rest;
};
CHighlightSplit SplitHighlightedRow(std::string_view text, int32_t column);

// The width of the row with its word at column in the word font.
int32_t MeasureHighlightedRow(ITXRowDevice& dc, std::string_view text, int32_t column);
// Draws it from (x, y); the result of the last text output.
bool DrawHighlightedRow(ITXRowDevice& dc, std::string_view text, int32_t column, int32_t x, int32_t y);

// True for no text, an empty one, or one of blanks and line feeds only.
bool IsBlankText(const char* text);
