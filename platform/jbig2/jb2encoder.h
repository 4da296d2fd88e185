// Lossless JBIG2 encoding of our own: each page one immediate generic region,
// arithmetic (MQ) coded with template 0 and its nominal adaptive pixels,
// typical prediction (TPGDON) optional; and the writer of whole files in
// either organisation around such pages.
//
// Rows are packed most significant bit first, 1 meaning black; bits past the
// width count as 0 whatever a row's last byte holds there.
// Threads: an encoder is used by one thread; nothing is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvjb2 {

class GenericRegionEncoder {
public:
    GenericRegionEncoder(uint32_t width, uint32_t height, bool typicalPrediction = true);

    // The next row from the top; (width + 7) / 8 bytes are read.
    void AddRow(const uint8_t* row);
    uint32_t RowsAdded() const { return m_rows; }
    // The coded data, ending with the 0xFF 0xAC marker; rows never added
    // count as white.
    std::vector<uint8_t> Finish();

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    bool TypicalPrediction() const { return m_tpgdon; }

private:
    void Encode(uint32_t context, int bit);
    void RenormE();
    void ByteOut();

    uint32_t m_width, m_height;
    bool m_tpgdon;
    uint32_t m_rows = 0;
    size_t m_bytes;                  // bytes of one row, without the guard
    std::vector<uint8_t> m_lines[3]; // the rows y-2, y-1, y, each with guard bytes
    int m_current = 2;
    bool m_ltp = false;

    // MQ coder state
    uint32_t m_a = 0x8000, m_c = 0;
    int m_ct = 12;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t> m_state;    // per context: index << 1 | MPS
};

struct EncodedPage {
    uint32_t width = 0, height = 0;
    uint32_t xResolution = 0, yResolution = 0;  // pixels per metre, 0 unknown
    bool typicalPrediction = true;
    std::vector<uint8_t> coded;                 // GenericRegionEncoder::Finish
};

struct FileOptions {
    bool sequential = true;
    // Write the generic regions' data length as unknown (0xffffffff), a
    // decoder then finding the end of the coded data itself; sequential only.
    bool unknownLength = false;
    // Put one global segment (an extension that decoders skip) first.
    bool globalSegment = false;
    // Give each page an unknown height (0xffffffff) and one stripe, whose
    // end-of-stripe segment tells the height.
    bool stripedUnknownHeight = false;
    // Give each end-of-page segment the previous page's association (the
    // first one 0), as some writers of sequential files do.
    bool laggingEndOfPage = false;
};

// A standalone file: header, then per page its page information, generic
// region and end of page, then the end of file.
std::vector<uint8_t> WriteFile(const std::vector<EncodedPage>& pages, const FileOptions& options = {});

// One page at once from packed rows of the given stride.
EncodedPage EncodePage(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height,
                       bool typicalPrediction = true);

}  // namespace qvjb2
