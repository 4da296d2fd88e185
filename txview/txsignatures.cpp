/*
 * Turns a signature's stored table entry into pixel positions on a painted page. The entry is read
 * first, then resolved to a line and column, with a fallback taken from the painted page's line
 * numbers; the line is then found by walking the page, and the seal is set relative to the
 * resulting top.
 */
#include "txview/txsignatures.h"

#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"

#include <algorithm>

namespace {

constexpr int kUnplacedColumn = 37;
constexpr int kUnplacedLinesAboveLast = 5;

}  // namespace

int SignaturePlacementCount(const CTXAuxData& aux)
{
    return int(std::min<size_t>(aux.ExtraItems.size(), 0xFFFF));
}

TXSignaturePlacement ReadSignaturePlacement(const CTXAuxData& aux, int index)
{
    TXSignaturePlacement placement;
    if (index < 0 || index >= SignaturePlacementCount(aux))
        return placement;
    const CTXExtraItem& item = aux.ExtraItems[size_t(index)];
    placement.page = int32_t(item.dwValue1);
    // The casts restore the signs: a low half of 0xFFFE is line -2.
    placement.line = int16_t(item.dwValue2 & 0xFFFF);
    placement.column = int16_t(item.dwValue2 >> 16);
    placement.placed = placement.page >= 0;
    return placement;
}

uint32_t DefaultSignaturePage(const CTXAuxData& aux)
{
    return uint16_t(aux.wExtraIndex);
}

TXSignatureSpot ResolveSignatureSpot(const TXSignaturePlacement& placement, uint32_t defaultPage,
                                     const CTranscriptPage& painted)
{
    TXSignatureSpot spot;
    if (placement.placed) {
        spot.placed = true;
        spot.page = uint32_t(placement.page);
        spot.line = placement.line;
        spot.column = placement.column;
        return spot;
    }
    int highest = 0;
    for (const CNumberedLine* line = painted.GetFirstLine(); line != nullptr; line = line->GetNext())
        highest = std::max<int>(highest, line->bLineNumber);
    spot.page = defaultPage;
    spot.line = highest - kUnplacedLinesAboveLast;
    spot.column = kUnplacedColumn;
    return spot;
}

bool ComputeSignatureTop(const CTranscriptPage& page, int line, int column, int pageTop,
                         const TXSignatureMetrics& m, int& top, int& xOffset)
{
    const int H = m.rowHeight;
    const int H2 = m.charHeight;
    int y = pageTop;
    for (const CNumberedLine* l = page.GetFirstLine(); l != nullptr; l = l->GetNext()) {
        const std::string_view text = l->GetTextView();
        // A line without text is one row of blanks.
        const int rows = text.empty() ? 1 : int(l->CountRows());
        // Added before the number is compared, so y is the bottom of the matching line, its
        // timestamp row included.
        y += rows * H;
        if (m.timestampsShown && !l->GetText2View().empty())
            y += H;
        if (int(l->bLineNumber) != line)
            continue;

        const bool severalRows = rows > 1;
        // A negative column searches from the text's start, yet still shifts xOffset to the left.
        const size_t from = size_t(std::max(column, 0));
        const bool breakAfterColumn = from < text.size() && text.find('\n', from) != std::string_view::npos;
        xOffset = column == 0 ? 0 : column * m.charWidth;
        // For a single row without dashes, y 200, H 20 and H2 16 run 160, 135, 131, 147 and end at
        // 167; with dashes the top is 155.
        int t = y - 2 * H;
        if (severalRows && breakAfterColumn)
            t -= H + H / 4;
        t -= H + H / 4;
        if (!severalRows)
            t -= H2 / 4;
        t += H2;
        if (text.find("-------") != std::string_view::npos) {
            t -= H2 / 4;
            t += severalRows ? H2 / 2 : 3 * H2 / 4;
        } else {
            t += 5 * H2 / 4;
        }
        top = t;
        return true;
    }
    // top and xOffset are left untouched when no line matches.
    return false;
}

int ComputeSealTop(int signatureTop, int line, int minLine, int charHeight)
{
    if (minLine > line)
        return signatureTop + (minLine - line) * charHeight;
    return signatureTop;
}
