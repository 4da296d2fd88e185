#include "platform/jbig2/jb2index.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <map>

namespace qvjb2 {
namespace {

// Small reads of headers go through one cached block, so that walking a
// thousand pages' headers costs a thousand block reads, not ten thousand.
class CachedReader {
public:
    explicit CachedReader(const ReadFn& read) : m_read(read) {}

    // Exactly n bytes at offset, or false.
    bool Get(uint64_t offset, uint8_t* out, size_t n) {
        if (n > kBlock)
            return m_read(out, offset, n) == n;
        if (offset < m_base || offset + n > m_base + m_have) {
            m_base = offset;
            m_have = m_read(m_block, offset, kBlock);
            if (m_have < n)
                return false;
        }
        std::memcpy(out, m_block + (offset - m_base), n);
        return true;
    }
    // Whether any byte lies at offset (the file reaches that far).
    bool Has(uint64_t offset) {
        uint8_t b;
        return Get(offset, &b, 1);
    }
    bool U32(uint64_t offset, uint32_t& v) {
        uint8_t b[4];
        if (!Get(offset, b, 4))
            return false;
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }

private:
    static constexpr size_t kBlock = 4096;
    const ReadFn& m_read;
    uint8_t m_block[kBlock];
    uint64_t m_base = 0;
    size_t m_have = 0;
};

// A header longer than this is damage, whatever the file's length.
constexpr uint64_t kMaxHeaderLength = 1u << 20;
// More segments than this is no page collection anyone scanned: the index
// of a file of tiny segments would otherwise outgrow the file fourfold.
constexpr size_t kMaxSegments = size_t(1) << 20;

// Segments that put pixels on the page: text, halftone, generic and
// refinement regions, intermediate or immediate.
bool IsRegion(uint8_t type) {
    switch (type) {
    case 4: case 6: case 7: case 20: case 22: case 23: case 36: case 38: case 39: case 40: case 42: case 43:
        return true;
    default:
        return false;
    }
}

bool ParseHeader(CachedReader& r, uint64_t at, Segment& s, bool& unknown, std::string& why) {
    uint8_t fixed[6];
    if (!r.Get(at, fixed, 6)) {
        why = "segment header cut short";
        return false;
    }
    s.number = uint32_t(fixed[0]) << 24 | uint32_t(fixed[1]) << 16 | uint32_t(fixed[2]) << 8 | fixed[3];
    s.type = fixed[4] & 0x3f;
    const bool longPage = fixed[4] & 0x40;
    uint64_t pos = at + 5;
    uint64_t referred = fixed[5] >> 5;
    if (referred == 7) {
        uint32_t v;
        if (!r.U32(pos, v)) {
            why = "segment header cut short";
            return false;
        }
        referred = v & 0x1fffffff;
        pos += 4 + (referred + 8) / 8;
    } else if (referred > 4) {
        why = "invalid referred-to segment count";
        return false;
    } else {
        pos += 1;
    }
    const uint64_t numberSize = s.number <= 256 ? 1 : s.number <= 65536 ? 2 : 4;
    pos += referred * numberSize;
    if (pos - at > kMaxHeaderLength) {
        why = "segment header too long";
        return false;
    }
    uint8_t tail[8];
    const size_t pageSize = longPage ? 4 : 1;
    if (!r.Get(pos, tail, pageSize + 4)) {
        why = "segment header cut short";
        return false;
    }
    s.page = longPage ? uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8 | tail[3]
                      : tail[0];
    const uint8_t* len = tail + pageSize;
    const uint32_t length = uint32_t(len[0]) << 24 | uint32_t(len[1]) << 16 | uint32_t(len[2]) << 8 | len[3];
    pos += pageSize + 4;
    s.headerOffset = at;
    s.headerLength = uint32_t(pos - at);
    unknown = length == kUnknownLength;
    if (unknown && s.type != kImmediateGenericRegion && s.type != kImmediateLosslessGenericRegion) {
        why = "unknown data length outside a generic region";
        return false;
    }
    s.dataLength = unknown ? 0 : length;
    return true;
}

// The length of a generic region's data whose header left it unknown: the
// coded data ends with 0xFF 0xAC (arithmetic) or 0x00 0x00 (MMR), then a
// four-byte row count.
bool MeasureGenericRegion(CachedReader& r, Segment& s, std::string& why) {
    uint8_t flags;
    if (!r.Get(s.dataOffset + 17, &flags, 1)) {
        why = "generic region cut short";
        return false;
    }
    const bool mmr = flags & 1;
    const int templ = (flags >> 1) & 3;
    const uint64_t atBytes = mmr ? 0 : templ == 0 ? ((flags & 0x10) ? 24 : 8) : 2;
    const uint8_t first = mmr ? 0x00 : 0xFF;
    const uint8_t second = mmr ? 0x00 : 0xAC;
    uint64_t pos = s.dataOffset + 18 + atBytes;
    uint8_t prev = 0, cur = 0;
    bool havePrev = false;
    for (;; ++pos) {
        if (!r.Get(pos, &cur, 1)) {
            why = "end of generic region not found";
            return false;
        }
        if (havePrev && prev == first && cur == second)
            break;
        prev = cur;
        havePrev = true;
    }
    const uint64_t end = pos + 1 + 4;
    if (!r.Has(end - 1)) {
        why = "generic region row count cut short";
        return false;
    }
    s.dataLength = end - s.dataOffset;
    return true;
}

}  // namespace

bool SegmentIndex::Fail(std::string why) {
    m_error = std::move(why);
    m_segments.clear();
    m_globals.clear();
    m_pages.clear();
    return false;
}

bool SegmentIndex::Build(const ReadFn& read) {
    m_error.clear();
    m_segments.clear();
    m_globals.clear();
    m_pages.clear();
    CachedReader r(read);

    uint8_t head[9];
    if (!r.Get(0, head, 9) || std::memcmp(head, kFileId, 8) != 0)
        return Fail("not a JBIG2 file");
    m_sequential = head[8] & 1;
    uint64_t pos = 9;
    if (!(head[8] & 2))
        pos += 4;  // the page count, which the page information segments tell anyway

    std::vector<bool> unknown;
    if (m_sequential) {
        for (;;) {
            uint8_t probe;
            if (!r.Get(pos, &probe, 1))
                break;  // a sequential file may end without an end-of-file segment
            Segment s;
            bool unk = false;
            std::string why;
            if (!ParseHeader(r, pos, s, unk, why))
                return Fail(why);
            s.dataOffset = pos + s.headerLength;
            if (unk && !MeasureGenericRegion(r, s, why))
                return Fail(why);
            if (s.dataLength > 0 && !r.Has(s.dataOffset + s.dataLength - 1))
                return Fail("segment data cut short");
            if (m_segments.size() == kMaxSegments)
                return Fail("too many segments");
            m_segments.push_back(s);
            pos = s.dataOffset + s.dataLength;
            if (s.type == kEndOfFile)
                break;
        }
    } else {
        bool ended = false;
        while (!ended) {
            Segment s;
            bool unk = false;
            std::string why;
            if (!ParseHeader(r, pos, s, unk, why))
                return Fail(why);
            pos += s.headerLength;
            ended = s.type == kEndOfFile;
            if (m_segments.size() == kMaxSegments)
                return Fail("too many segments");
            m_segments.push_back(s);
            unknown.push_back(unk);
        }
        for (size_t i = 0; i < m_segments.size(); ++i) {
            Segment& s = m_segments[i];
            s.dataOffset = pos;
            std::string why;
            if (unknown[i] && !MeasureGenericRegion(r, s, why))
                return Fail(why);
            if (s.dataLength > 0 && !r.Has(s.dataOffset + s.dataLength - 1))
                return Fail("segment data cut short");
            pos += s.dataLength;
        }
    }

    // Pages in file order; a page information segment of association 0
    // still opens a page of its own, as decoders that follow the file's
    // order show it, once that page is finished (below).
    std::map<uint32_t, size_t> pageOf;
    std::vector<size_t> pageAt(m_segments.size(), SIZE_MAX);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Segment& s = m_segments[i];
        if (s.type != kPageInformation)
            continue;
        uint8_t d[16];
        if (s.dataLength < 19 || !r.Get(s.dataOffset, d, 16))
            return Fail("page information segment too short");
        if (s.page != 0 && !pageOf.emplace(s.page, m_pages.size()).second)
            return Fail("page information segment without a page of its own");
        auto u32 = [&](int k) {
            return uint32_t(d[k]) << 24 | uint32_t(d[k + 1]) << 16 | uint32_t(d[k + 2]) << 8 | d[k + 3];
        };
        PageInfo p;
        p.association = s.page;
        p.width = u32(0);
        p.height = u32(4);
        p.xResolution = u32(8);
        p.yResolution = u32(12);
        pageAt[i] = m_pages.size();
        m_pages.push_back(p);
    }
    // End-of-page and end-of-stripe segments close the page that is open
    // where they stand, whatever association they carry: some writers give
    // an end of page the previous page's association (the first one 0).
    // Filed as global, such a segment would end every page before its
    // information segment. Inside a page of association 0 its regions
    // are its own; the rest of association 0 is global.
    // A page of association 0 ends only with an end of page, or with the
    // file: another page's information before that leaves it unfinished,
    // and decoders show no unfinished page (a page of its own association
    // ends there instead). It goes, and the regions drawn on it with it.
    size_t openPage = m_pages.size();
    std::vector<bool> unfinished(m_pages.size(), false);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Segment& s = m_segments[i];
        if (s.type == kEndOfFile)
            continue;
        if (s.type == kPageInformation) {
            if (openPage < m_pages.size() && m_pages[openPage].association == 0)
                unfinished[openPage] = true;
            openPage = pageAt[i];
            m_pages[openPage].segments.push_back(i);
            continue;
        }
        if (s.type == kEndOfPage || s.type == kEndOfStripe) {
            if (openPage < m_pages.size())
                m_pages[openPage].segments.push_back(i);
            if (s.type == kEndOfPage)
                openPage = m_pages.size();
            continue;
        }
        if (s.page == 0) {
            if (openPage < m_pages.size() && m_pages[openPage].association == 0 && IsRegion(s.type))
                m_pages[openPage].segments.push_back(i);
            else
                m_globals.push_back(i);
            continue;
        }
        auto it = pageOf.find(s.page);
        if (it == pageOf.end())
            continue;  // belongs to no page we know; no decoder would place it
        m_pages[it->second].segments.push_back(i);
    }
    size_t kept = 0;
    for (size_t k = 0; k < m_pages.size(); ++k) {
        if (unfinished[k])
            continue;
        if (kept != k)
            m_pages[kept] = std::move(m_pages[k]);
        ++kept;
    }
    m_pages.resize(kept);
    for (PageInfo& p : m_pages) {
        if (p.height != 0xffffffff)
            continue;
        // a striped page of unknown height: the last stripe's end row tells it
        uint32_t height = 0;
        for (size_t i : p.segments) {
            uint32_t endRow;
            if (m_segments[i].type == kEndOfStripe && m_segments[i].dataLength >= 4 &&
                r.U32(m_segments[i].dataOffset, endRow))
                height = std::max(height, endRow + 1);
        }
        p.height = height;
    }
    if (m_pages.empty())
        return Fail("no page information segment");
    return true;
}

std::vector<size_t> SegmentIndex::GlobalsOf(size_t page) const {
    std::vector<size_t> globals;
    if (page >= m_pages.size())
        return globals;
    // Decoders read segments in file order, so a global segment reaches
    // only the pages that end after it: one after page 1 was never part
    // of page 1, and what it holds (a dictionary, a table) may not fit it.
    const size_t last = m_pages[page].segments.back();
    for (size_t i : m_globals)
        if (i < last)
            globals.push_back(i);
    return globals;
}

bool SegmentIndex::PageStream(const ReadFn& read, size_t page, std::vector<uint8_t>& out) const {
    out.clear();
    if (page >= m_pages.size())
        return false;
    std::vector<size_t> chosen = GlobalsOf(page);
    chosen.insert(chosen.end(), m_pages[page].segments.begin(), m_pages[page].segments.end());
    std::sort(chosen.begin(), chosen.end());
    uint64_t total = 0;
    for (size_t i : chosen)
        total += m_segments[i].headerLength + m_segments[i].dataLength;
    out.resize(total);
    uint8_t* at = out.data();
    for (size_t i : chosen) {
        const Segment& s = m_segments[i];
        if (read(at, s.headerOffset, s.headerLength) != s.headerLength)
            return false;
        at += s.headerLength;
        if (s.dataLength && read(at, s.dataOffset, s.dataLength) != s.dataLength)
            return false;
        at += s.dataLength;
    }
    return true;
}

}  // namespace qvjb2
