/*
 * Compresses one-bit rows into JBIG2 generic regions with the MQ arithmetic coder and wraps the
 * results in a complete file. EncodePage feeds rows from top to bottom to a GenericRegionEncoder:
 * AddRow builds a context from neighbouring pixels, Encode narrows the interval by that context's
 * adaptive state, and RenormE and ByteOut move settled bits into m_out. Finish pads, flushes and
 * gives the buffer away, so it comes last and once per encoder. WriteFile does no coding: it
 * builds a list of segments around the coded bytes and writes them in one of two layouts.
 */
#include "platform/jbig2/jb2encoder.h"

#include "platform/jbig2/jb2index.h"

#include <algorithm>
#include <cstring>

namespace qvjb2 {
namespace {

// One adaptive state: qe is the interval share of the less probable symbol, nmps and nlps are the
// next indexes after a more or less probable one, and swtch swaps which bit value counts as more
// probable.
struct QeEntry {
    uint16_t qe;
    uint8_t nmps, nlps, swtch;
};

// The MQ coder's probability estimation table.
constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// Typical prediction's context for template 0.
constexpr uint32_t kSltpContext = 0x9B25;
// Bytes past a row's end that the context window looks ahead into.
constexpr size_t kGuard = 2;

// The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
inline int Pixel(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

}  // namespace

GenericRegionEncoder::GenericRegionEncoder(uint32_t width, uint32_t height, bool typicalPrediction)
    : m_width(width), m_height(height), m_tpgdon(typicalPrediction), m_bytes((size_t(width) + 7) / 8),
      m_state(65536, 0) {
    // Zeroed lines stand in for white rows above the page. AddRow copies only m_bytes, so the
    // guard bytes stay 0 and lookahead past the right edge reads white.
    for (auto& line : m_lines)
        line.assign(m_bytes + kGuard, 0);
    m_out.reserve(m_bytes * 8 + 64);
}

inline void GenericRegionEncoder::Encode(uint32_t context, int bit) {
    uint8_t& st = m_state[context];
    const QeEntry& e = kQe[st >> 1];
    const int mps = st & 1;
    // m_a is at least 0x8000 on entry and the largest qe is 0x5601, so this stays positive. From
    // m_a = 0x8000 in state 0, a 0 bit leaves 0x29FF; that is below qe, so the two shares are
    // exchanged, m_a becomes 0x5601, the index moves to 1 and one shift gives 0xAC02.
    m_a -= e.qe;
    if (bit == mps) {
        if (m_a & 0x8000) {
            m_c += e.qe;
            return;
        }
        if (m_a < e.qe)
            m_a = e.qe;
        else
            m_c += e.qe;
        st = uint8_t(e.nmps << 1 | mps);
    } else {
        if (m_a < e.qe)
            m_c += e.qe;
        else
            m_a = e.qe;
        st = uint8_t(e.nlps << 1 | (e.swtch ? 1 - mps : mps));
    }
    RenormE();
}

inline void GenericRegionEncoder::RenormE() {
    do {
        m_a <<= 1;
        m_c <<= 1;
        if (--m_ct == 0)
            ByteOut();
    } while (!(m_a & 0x8000));
}

void GenericRegionEncoder::ByteOut() {
    // The byte before the first is a dummy 0, which a carry never reaches.
    const bool any = !m_out.empty();
    // After an 0xFF only seven new bits are taken, leaving the next byte's top bit free to absorb
    // a carry, which therefore never has to run back through the 0xFF.
    if (any && m_out.back() == 0xFF) {
        m_out.push_back(uint8_t(m_c >> 20));
        m_c &= 0xFFFFF;
        m_ct = 7;
    } else if (m_c < 0x8000000) {
        m_out.push_back(uint8_t(m_c >> 19));
        m_c &= 0x7FFFF;
        m_ct = 8;
    } else {
        // Bit 27 is a carry into the byte already written. With 0x3A last and m_c = 0x8100000,
        // that byte becomes 0x3B and 0x02 follows, the cast dropping the carry. If the increment
        // makes 0xFF, the carry is cleared and the seven-bit rule applies.
        if (any)
            ++m_out.back();
        if (any && m_out.back() == 0xFF) {
            m_c &= 0x7FFFFFF;
            m_out.push_back(uint8_t(m_c >> 20));
            m_c &= 0xFFFFF;
            m_ct = 7;
        } else {
            m_out.push_back(uint8_t(m_c >> 19));
            m_c &= 0x7FFFF;
            m_ct = 8;
        }
    }
}

void GenericRegionEncoder::AddRow(const uint8_t* row) {
    if (m_rows >= m_height)
        return;
    const uint8_t* up2 = m_lines[(m_current + 1) % 3].data();  // y-2
    const uint8_t* up1 = m_lines[(m_current + 2) % 3].data();  // y-1
    uint8_t* cur = m_lines[m_current].data();
    std::memcpy(cur, row, m_bytes);
    // Stray bits past the width would upset the row comparison and later contexts, where a decoder
    // sees white. Width 10 keeps the mask 0xC0. A multiple of 8 must skip this, as the shift by 8
    // would blank the whole byte.
    if (m_width & 7)
        cur[m_bytes - 1] &= uint8_t(0xFF << (8 - (m_width & 7)));
    ++m_rows;

    if (m_tpgdon) {
        const bool same = std::memcmp(cur, up1, m_bytes) == 0;
        // What is coded is a change of the flag, not the flag: after a differing row, the first
        // repeat codes 1, further repeats 0, and the next differing row 1 again. A repeated row
        // then codes no pixels.
        Encode(kSltpContext, same != m_ltp);
        m_ltp = same;
    }
    if (!(m_tpgdon && m_ltp)) {
        // The windows cover x-2 to x+2 two rows up, x-3 to x+3 one row up and the four pixels to
        // the left: 5 + 7 + 4 = 16 bits, one m_state entry for each value. At x = 0 everything
        // left of the edge is 0.
        uint32_t w2 = uint32_t(Pixel(up2, 0)) << 2 | Pixel(up2, 1) << 1 | Pixel(up2, 2);
        uint32_t w1 = uint32_t(Pixel(up1, 0)) << 3 | Pixel(up1, 1) << 2 | Pixel(up1, 2) << 1 | Pixel(up1, 3);
        uint32_t w0 = 0;
        for (uint32_t x = 0; x < m_width; ++x) {
            const int bit = Pixel(cur, x);
            Encode(w0 | w1 << 4 | w2 << 11, bit);
            w0 = ((w0 << 1) | bit) & 0xF;
            w1 = ((w1 << 1) | Pixel(up1, x + 4)) & 0x7F;
            w2 = ((w2 << 1) | Pixel(up2, x + 3)) & 0x1F;
        }
    }
    m_current = (m_current + 1) % 3;
}

std::vector<uint8_t> GenericRegionEncoder::Finish() {
    if (m_rows < m_height) {
        const std::vector<uint8_t> white(m_bytes, 0);
        while (m_rows < m_height)
            AddRow(white.data());
    }
    // Flush: as many 1 bits as the interval allows, then two bytes out.
    const uint32_t top = m_c + m_a;
    // The value must stay below m_c + m_a. For m_c = 0x10000 and m_a = 0x8000 the limit is
    // 0x18000: 0x1FFFF is too high, so 0x17FFF is used.
    m_c |= 0xFFFF;
    if (m_c >= top)
        m_c -= 0x8000;
    m_c <<= m_ct;
    ByteOut();
    m_c <<= m_ct;
    ByteOut();
    // The data ends with the marker 0xFF 0xAC, and a final coded 0xFF doubles as its first byte.
    // Coded data never has a byte above 0x8F after 0xFF, so the marker can't be mistaken.
    if (!m_out.empty() && m_out.back() != 0xFF)
        m_out.push_back(0xFF);
    m_out.push_back(0xAC);
    return std::move(m_out);
}

EncodedPage EncodePage(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height,
                       bool typicalPrediction) {
    GenericRegionEncoder enc(width, height, typicalPrediction);
    // Each row must have (width + 7) / 8 readable bytes, whatever the stride.
    for (uint32_t y = 0; y < height; ++y)
        enc.AddRow(rows + y * stride);
    EncodedPage page;
    page.width = width;
    page.height = height;
    page.typicalPrediction = typicalPrediction;
    page.coded = enc.Finish();
    return page;
}

namespace {

struct Seg {
    uint32_t number;
    uint8_t type;
    uint32_t page;
    std::vector<uint8_t> data;
    bool unknownLength = false;
};

void PutHeader(std::vector<uint8_t>& out, const Seg& s) {
    Put32(out, s.number);
    const bool longPage = s.page > 255;
    // Bit 0x40 announces a four-byte page number, so it must agree with the branch below: page 255
    // still takes one byte, 256 takes four.
    out.push_back(uint8_t(s.type | (longPage ? 0x40 : 0)));
    out.push_back(0);  // no referred-to segments
    if (longPage)
        Put32(out, s.page);
    else
        out.push_back(uint8_t(s.page));
    Put32(out, s.unknownLength ? 0xffffffff : uint32_t(s.data.size()));
}

}  // namespace

std::vector<uint8_t> WriteFile(const std::vector<EncodedPage>& pages, const FileOptions& options) {
    std::vector<Seg> segs;
    uint32_t number = 0;
    if (options.globalSegment) {
        Seg ext{number++, 62, 0, {}};
        Put32(ext.data, 0x00000001);  // an extension type nobody needs
        segs.push_back(std::move(ext));
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const EncodedPage& p = pages[i];
        const uint32_t assoc = uint32_t(i + 1);
        Seg info{number++, 48, assoc, {}};
        const bool striped = options.stripedUnknownHeight;
        Put32(info.data, p.width);
        Put32(info.data, striped ? 0xffffffff : p.height);
        Put32(info.data, p.xResolution);
        Put32(info.data, p.yResolution);
        info.data.push_back(0x01);  // eventually lossless, white default, OR
        // striping: bit 15 striped, the rest the largest stripe
        const uint32_t stripe = striped ? 0x8000 | std::min<uint32_t>(p.height, 0x7fff) : 0;
        info.data.push_back(uint8_t(stripe >> 8));
        info.data.push_back(uint8_t(stripe));
        segs.push_back(std::move(info));

        Seg region{number++, 38, assoc, {}};
        // A reader of an unknown length scans for the end marker, which works only where the data
        // directly follows its header. In the other layout the header lengths are needed to locate
        // the data.
        region.unknownLength = options.unknownLength && options.sequential;
        Put32(region.data, p.width);
        Put32(region.data, p.height);
        Put32(region.data, 0);
        Put32(region.data, 0);
        region.data.push_back(0);  // OR onto the page
        region.data.push_back(p.typicalPrediction ? 0x08 : 0x00);  // arithmetic, template 0
        // These adaptive pixels are the end bits of the w1 and w2 windows in AddRow. Changing them
        // here alone would make a decoder form other contexts and lose step.
        const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
        for (int8_t v : at)
            region.data.push_back(uint8_t(v));
        region.data.insert(region.data.end(), p.coded.begin(), p.coded.end());
        if (region.unknownLength)
            Put32(region.data, p.height);  // the row count after the marker
        segs.push_back(std::move(region));
        // The page is one stripe, and its last row, 99 for 100 rows, tells a reader the height
        // left open in the page information.
        if (striped) {
            Seg end{number++, 50, assoc, {}};
            Put32(end.data, p.height - 1);  // the stripe's last row
            segs.push_back(std::move(end));
        }

        // The lagging option ties this segment to the page before, which is 0 for the first one.
        segs.push_back(Seg{number++, 49, options.laggingEndOfPage ? uint32_t(i) : assoc, {}});
    }
    segs.push_back(Seg{number++, 51, 0, {}});

    std::vector<uint8_t> out(std::begin(kFileId), std::end(kFileId));
    out.push_back(options.sequential ? 0x01 : 0x00);
    Put32(out, uint32_t(pages.size()));
    if (options.sequential) {
        for (const Seg& s : segs) {
            PutHeader(out, s);
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
    } else {
        // All headers come first, then all data in the same order, so a reader finds each part by
        // adding up the lengths.
        for (const Seg& s : segs)
            PutHeader(out, s);
        for (const Seg& s : segs)
            out.insert(out.end(), s.data.begin(), s.data.end());
    }
    return out;
}

}  // namespace qvjb2
