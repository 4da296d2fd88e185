#include "transcript/txpoint.h"

#include <gtest/gtest.h>

namespace {

using P = CTranscriptPoint;

// The packed layout is stored in link and annotation records: it must not
// drift.
TEST(TranscriptPoint, PacksPageLineColumn)
{
    P p;
    EXPECT_EQ(p.GetPacked(), 0u);
    EXPECT_EQ(p.Set(3, 12, 40), (3u << 16) | (12u << 8) | 40u);
    EXPECT_EQ(p.GetPage(), 3u);
    EXPECT_EQ(p.GetLine(), 12u);
    EXPECT_EQ(p.GetColumn(), 40u);
    EXPECT_EQ(P(0x00030C28u), p);
    EXPECT_EQ(static_cast<uint32_t>(P(3, 12, 40)), 0x00030C28u);

    p = 0x12345678u;
    EXPECT_EQ(p.GetPage(), 0x1234u);
    EXPECT_EQ(p.GetLine(), 0x56u);
    EXPECT_EQ(p.GetColumn(), 0x78u);
}

// Values wider than their field are cut to it instead of spilling into the
// neighbouring field.
TEST(TranscriptPoint, WideValuesAreCutToTheirFields)
{
    P p(74565, 300, 256);
    EXPECT_EQ(p.GetPage(), 0x2345u);
    EXPECT_EQ(p.GetLine(), 44u);
    EXPECT_EQ(p.GetColumn(), 0u);
}

TEST(TranscriptPoint, OrdersAsPackedValue)
{
    EXPECT_LT(P(1, 25, 255), P(2, 1, 0));
    EXPECT_LT(P(2, 1, 255), P(2, 2, 0));
    EXPECT_GT(P(0xFFFF, 0, 0), P(0x7FFF, 255, 255));  // unsigned: the top page bit is no sign
    static_assert(P(1, 2, 3) == P(0x010203u));
}

TEST(TranscriptRange, OrdersItsPointsAndContainsBothBounds)
{
    const P p(2, 5, 10), q(2, 5, 0);
    const CTranscriptRange a(p, q), b(q, p);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetStart(), q);
    EXPECT_EQ(a.GetEnd(), p);
    EXPECT_TRUE(a.Contains(q));
    EXPECT_TRUE(a.Contains(p));
    EXPECT_FALSE(a.Contains(P(2, 5, 11)));
    EXPECT_FALSE(a.Contains(P(2, 4, 255)));

    EXPECT_TRUE(a.Contains(CTranscriptRange(P(2, 5, 3), P(2, 5, 10))));
    EXPECT_FALSE(a.Contains(CTranscriptRange(P(2, 5, 3), P(2, 5, 11))));
    const CTranscriptRange one(p, p);
    EXPECT_TRUE(one.Contains(p));
    EXPECT_EQ(CTranscriptRange().GetEnd(), P());
}

TEST(TranscriptRange, FirstLineSpan)
{
    struct Case {
        const char* name;
        P start, end;
        P lineStart, spanStart, spanEnd, lineEnd;
    };
    const Case cases[] = {
        {"to a later line", P(4, 7, 3), P(4, 9, 2), P(4, 7, 0), P(4, 7, 3), P(4, 7, 255), P(4, 7, 255)},
        {"within one line", P(4, 7, 3), P(4, 7, 10), P(4, 7, 0), P(4, 7, 3), P(4, 7, 9), P(4, 7, 255)},
        // Pages are not compared: the same line number on the next page
        // counts as the same line.
        {"same line next page", P(4, 7, 3), P(5, 7, 10), P(4, 7, 0), P(4, 7, 3), P(5, 7, 9), P(4, 7, 255)},
        {"end column 0 wraps", P(4, 7, 0), P(4, 7, 0), P(4, 7, 0), P(4, 7, 0), P(4, 7, 255), P(4, 7, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P a, b, d, e;
        CTranscriptRange(c.start, c.end).GetFirstLineSpan(a, b, d, e);
        EXPECT_EQ(a, c.lineStart);
        EXPECT_EQ(b, c.spanStart);
        EXPECT_EQ(d, c.spanEnd);
        EXPECT_EQ(e, c.lineEnd);
    }
}

}  // namespace
