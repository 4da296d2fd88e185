#include "search/wordoffset.h"

#include <gtest/gtest.h>

namespace {

// Only a word-index reference that carries its tag and a row is taken;
// a copy keeps the row pointer, point and tag.
TEST(WordOffsetTest, OnlyValidReferencesWithARowAreTaken)
{
    SWordWheelRow row{7, 1, 0x00020300, 0, 0};
    const CWordOffset plain(CTranscriptPoint(2, 3, 0));
    const CSimpleWordOffset withoutRow(CTranscriptPoint(2, 3, 0), nullptr);
    const CSimpleWordOffset reference(CTranscriptPoint(2, 3, 0), &row);
    EXPECT_EQ(AsBndWordOffset(nullptr), nullptr);
    EXPECT_EQ(AsBndWordOffset(&plain), nullptr);
    EXPECT_EQ(AsBndWordOffset(&withoutRow), nullptr);
    ASSERT_EQ(AsBndWordOffset(&reference), &reference);
    EXPECT_EQ(reference.GetTag(), 0x716DF30Eu);

    CSimpleWordOffset kept;
    kept.CopyFrom(reference);
    EXPECT_EQ(kept.GetRow(), &row);
    EXPECT_EQ(kept.GetPoint(), CTranscriptPoint(2, 3, 0));
    EXPECT_TRUE(kept.IsValid());
}

}  // namespace
