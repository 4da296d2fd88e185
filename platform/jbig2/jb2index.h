// The segment index of a JBIG2 file: where each segment's header and data
// lie, which segments are global (page association 0) and which belong to
// each page (a page information segment of association 0 opens a page too,
// holding the regions of association 0 up to its end, once an end of page
// or the file ends it: another page's information first leaves it no
// page), and each page's size and resolution from its page information
// segment. Both file organisations are read: sequential (header, data,
// header, data ...) and random-access (every header, then every data part).
// An immediate generic region whose data length is unknown (0xffffffff) is
// measured by scanning for the end of its coded data.
//
// Failures: Build answers false (with a reason) for anything that is not a
// well-formed JBIG2 file; every length and count read is bounded by the
// bytes the reader actually returns. Threads: none shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvjb2 {

// Reads up to size bytes at offset (from the start of the file); returns the
// count read, short only at the end of the file or on failure.
using ReadFn = std::function<size_t(uint8_t* buffer, uint64_t offset, size_t size)>;

inline constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

enum SegmentType : uint8_t {
    kImmediateGenericRegion = 38,
    kImmediateLosslessGenericRegion = 39,
    kPageInformation = 48,
    kEndOfPage = 49,
    kEndOfStripe = 50,
    kEndOfFile = 51,
};

inline constexpr uint32_t kUnknownLength = 0xffffffff;

struct Segment {
    uint32_t number = 0;
    uint8_t type = 0;
    uint32_t page = 0;           // page association, 0 for global segments
    uint64_t headerOffset = 0;
    uint32_t headerLength = 0;
    uint64_t dataOffset = 0;
    uint64_t dataLength = 0;     // measured when the header gave 0xffffffff
};

struct PageInfo {
    uint32_t association = 0;
    uint32_t width = 0;
    uint32_t height = 0;         // from the end-of-stripe rows when unknown
    uint32_t xResolution = 0;    // pixels per metre, 0 when unknown
    uint32_t yResolution = 0;
    std::vector<size_t> segments;  // indexes into SegmentIndex::segments
};

class SegmentIndex {
public:
    bool Build(const ReadFn& read);

    bool Sequential() const { return m_sequential; }
    const std::vector<Segment>& Segments() const { return m_segments; }
    const std::vector<size_t>& Globals() const { return m_globals; }
    // The global segments that reach a page: those before its last
    // segment in file order (decoders read a file in order, so a global
    // segment after a page is no part of it).
    std::vector<size_t> GlobalsOf(size_t page) const;
    const std::vector<PageInfo>& Pages() const { return m_pages; }
    const std::string& Error() const { return m_error; }

    // The bytes to hand a decoder for one page: the global segments that
    // reach it and the page's own, each header followed by its data, in file order; the
    // end-of-file segment left out. False when a read comes up short.
    bool PageStream(const ReadFn& read, size_t page, std::vector<uint8_t>& out) const;

private:
    bool Fail(std::string why);

    bool m_sequential = true;
    std::vector<Segment> m_segments;
    std::vector<size_t> m_globals;
    std::vector<PageInfo> m_pages;
    std::string m_error;
};

}  // namespace qvjb2
