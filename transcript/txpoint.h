// Positions in a transcript and ranges between them: small value types that
// every subsystem passes by value.
//
// A point packs page, line and column into one unsigned 32-bit value:
//   bits 31..16  page    zero-based page index in the file (or, once converted
//                        for display, the printed page number)
//   bits 15..8   line    the line number as the page's line records carry it
//   bits 7..0    column  byte offset in the line's text; 255 = end of line
// The packed value is stored unchanged in link, annotation and range
// records, so this layout must never change. Points order as their packed
// values (page, then line, then column).
//
// A range holds a start and an end with start <= end.
//
// Pure values: no allocation, nothing throws, any thread.
#pragma once

#include <compare>
#include <cstdint>

class CTranscriptPoint {
public:
    constexpr CTranscriptPoint() = default;
    // Takes the packed value unchanged. Explicit so that a point compared
    // with a plain number is compared as a number, not converted.
    constexpr explicit CTranscriptPoint(uint32_t packed) : m_dwPoint(packed) {}
    // The same as Set(page, line, column).
    constexpr CTranscriptPoint(uint32_t page, uint32_t line, uint32_t column) { Set(page, line, column); }

    // Stores page << 16 | line << 8 | column, each value first cut to its
    // field (page to 16 bits, line and column to 8), and returns the packed
    // value.
    constexpr uint32_t Set(uint32_t page, uint32_t line, uint32_t column)
    {
        m_dwPoint = (page & 0xFFFFu) << 16 | (line & 0xFFu) << 8 | (column & 0xFFu);
        return m_dwPoint;
    }

    constexpr uint32_t GetPage() const { return m_dwPoint >> 16; }
    constexpr uint32_t GetLine() const { return (m_dwPoint >> 8) & 0xFFu; }
    constexpr uint32_t GetColumn() const { return m_dwPoint & 0xFFu; }

    // The packed value, readable and assignable as a number.
    constexpr uint32_t GetPacked() const { return m_dwPoint; }
    constexpr void SetPacked(uint32_t packed) { m_dwPoint = packed; }
    constexpr operator uint32_t() const { return m_dwPoint; }
    constexpr CTranscriptPoint& operator=(uint32_t packed)
    {
        m_dwPoint = packed;
        return *this;
    }

    friend constexpr bool operator==(CTranscriptPoint a, CTranscriptPoint b) { return a.m_dwPoint == b.m_dwPoint; }
    friend constexpr std::strong_ordering operator<=>(CTranscriptPoint a, CTranscriptPoint b)
    {
        return a.m_dwPoint <=> b.m_dwPoint;
    }

private:
    uint32_t m_dwPoint = 0;
};

static_assert(sizeof(CTranscriptPoint) == 4, "a point is stored as its packed 32-bit value");

class CTranscriptRange {
public:
    constexpr CTranscriptRange() = default;
    // Orders the two points: the smaller becomes the start. Equal points
    // give a range of one position.
    constexpr CTranscriptRange(const CTranscriptPoint& a, const CTranscriptPoint& b)
        : m_start(a >= b ? b : a), m_end(a >= b ? a : b)
    {
    }

    constexpr const CTranscriptPoint& GetStart() const { return m_start; }
    constexpr const CTranscriptPoint& GetEnd() const { return m_end; }

    // Both bounds included.
    constexpr bool Contains(const CTranscriptPoint& point) const { return m_start <= point && point <= m_end; }
    constexpr bool Contains(const CTranscriptRange& other) const
    {
        return Contains(other.m_start) && Contains(other.m_end);
    }

    // The part of the range on its first line, for callers that show the
    // text before, inside and after a selection on one line:
    //   lineStart  the start with column 0
    //   spanStart  the start
    //   spanEnd    when the start's and end's line fields differ: the end of
    //              the first line (column 255); when they are equal (pages
    //              are not compared): the end moved back one column, taken
    //              modulo 256 (an end column of 0 gives 255)
    //   lineEnd    the start line's end (column 255)
    constexpr void GetFirstLineSpan(CTranscriptPoint& lineStart, CTranscriptPoint& spanStart,
                                    CTranscriptPoint& spanEnd, CTranscriptPoint& lineEnd) const
    {
        lineStart.Set(m_start.GetPage(), m_start.GetLine(), 0);
        spanStart = m_start;
        if (m_start.GetLine() != m_end.GetLine())
            spanEnd.Set(lineStart.GetPage(), lineStart.GetLine(), 255);
        else
            spanEnd.Set(m_end.GetPage(), m_end.GetLine(), (m_end.GetColumn() + 255u) & 0xFFu);
        lineEnd.Set(lineStart.GetPage(), lineStart.GetLine(), 255);
    }

    friend constexpr bool operator==(const CTranscriptRange& a, const CTranscriptRange& b)
    {
        return a.m_start == b.m_start && a.m_end == b.m_end;
    }

private:
    CTranscriptPoint m_start;
    CTranscriptPoint m_end;
};
