// The references a word list hands out for its words: a transcript point,
// and (from the word index) the word-wheel row the reference stands for,
// with a tag that marks a live, valid object. The word list reuses one
// object for every reference it answers, so a holder copies what it keeps
// (CopyFrom).
//
// The row is not owned: it points into a word-wheel table (or a copy of
// one row) that must outlive the reference. Plain values; one thread at a
// time per object.
#pragma once

#include "search/lookuptable.h"
#include "transcript/txpoint.h"

#include <cstdint>

// Marks a valid word-index reference.
inline constexpr uint32_t kWordOffsetTag = 0x716DF30E;

class CWordOffset {
public:
    CWordOffset() = default;
    explicit CWordOffset(CTranscriptPoint point) : m_point(point) {}
    virtual ~CWordOffset() = default;
    CWordOffset(const CWordOffset&) = default;
    CWordOffset& operator=(const CWordOffset&) = default;

    CTranscriptPoint GetPoint() const { return m_point; }
    void SetPoint(CTranscriptPoint point) { m_point = point; }

protected:
    CTranscriptPoint m_point;
};

// A reference of the word index: the point and the row it came from.
class CBndWordOffset : public CWordOffset {
public:
    CBndWordOffset() = default;
    CBndWordOffset(CTranscriptPoint point, const SWordWheelRow* row) : CWordOffset(point), m_pRow(row) {}
    // A destroyed reference no longer reads as valid.
    ~CBndWordOffset() override { m_tag = 0; }
    CBndWordOffset(const CBndWordOffset&) = default;
    CBndWordOffset& operator=(const CBndWordOffset&) = default;

    const SWordWheelRow* GetRow() const { return m_pRow; }
    void SetRow(const SWordWheelRow* row) { m_pRow = row; }
    uint32_t GetTag() const { return m_tag; }
    bool IsValid() const { return m_tag == kWordOffsetTag; }
    // Point, row pointer and tag of the other.
    void CopyFrom(const CBndWordOffset& other)
    {
        m_point = other.m_point;
        m_pRow = other.m_pRow;
        m_tag = other.m_tag;
    }

protected:
    const SWordWheelRow* m_pRow = nullptr;
    uint32_t m_tag = kWordOffsetTag;
};

// The reference object of the word index's own word list.
class CSimpleWordOffset : public CBndWordOffset {
public:
    using CBndWordOffset::CBndWordOffset;
};

// The reference as a valid word-index reference with a row, or null
// (another kind of reference, a stale one, or one without a row).
inline const CBndWordOffset* AsBndWordOffset(const CWordOffset* offset)
{
    const auto* bnd = dynamic_cast<const CBndWordOffset*>(offset);
    return bnd && bnd->IsValid() && bnd->GetRow() ? bnd : nullptr;
}
