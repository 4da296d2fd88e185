// Electronic signatures on transcript pages: where each signature of a
// transcript's auxiliary data is placed, which pages carry one, and where
// its picture and the seal go on a painted page. Free of Qt; the
// transcript display control (views/txui.h) draws with it.
//
// The placement table is kept with the signatures in the auxiliary data's
// extra items, one item per signature index: the first value is the page
// index (signed; below 0: no placement), the second holds the line in its
// low 16 bits and the column in its high 16 bits (both signed). The default
// signature page, for signatures without a placement, is the 16-bit extra
// index stored after the signatures.
//
// A table shorter than the signature count leaves the signatures past its
// end unplaced; nothing is read past the table.
//
// Threads: any, on distinct data.
#pragma once

#include <cstdint>
#include <string_view>

class CTXAuxData;
class CTranscriptPage;

struct TXSignaturePlacement {
    bool placed = false;
    int32_t page = -1;
    int16_t line = 0;
    int16_t column = 0;
};

// Entries of the placement table.
int SignaturePlacementCount(const CTXAuxData& aux);
// The placement of signature index (unplaced past the table's end).
TXSignaturePlacement ReadSignaturePlacement(const CTXAuxData& aux, int index);
// The page index for signatures without a placement.
uint32_t DefaultSignaturePage(const CTXAuxData& aux);

// Where a signature goes on the page being painted.
struct TXSignatureSpot {
    bool placed = false;
    uint32_t page = 0;
    int line = 0;
    int column = 0;
};
// A placed signature keeps its page, line and column; an unplaced one goes
// to the default signature page, five lines above the highest line number
// of the page being painted, at column 37.
TXSignatureSpot ResolveSignatureSpot(const TXSignaturePlacement& placement, uint32_t defaultPage,
                                     const CTranscriptPage& painted);

// The painting metrics the placement arithmetic uses: the row height of
// the painting font (H) and the character width and height of the font
// selected (W2, H2).
struct TXSignatureMetrics {
    int rowHeight = 0;
    int charWidth = 0;
    int charHeight = 0;
    bool timestampsShown = false;
};

// The top of the signature picture on line `line` of a page painted from
// pageTop, and its x offset from the text left (column x W2). False when
// the page has no line of that number.
bool ComputeSignatureTop(const CTranscriptPage& page, int line, int column, int pageTop,
                         const TXSignatureMetrics& metrics, int& top, int& xOffset);
// The seal's top: the signature's, moved down by (minLine - line) rows of
// H2 when the minimum line lies below the signature's line.
int ComputeSealTop(int signatureTop, int line, int minLine, int charHeight);
