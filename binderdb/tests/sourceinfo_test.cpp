// The source records and their list without a database: the order of
// sources, location texts, adding and finding.
#include "binderdb/sourcesets.h"

#include <gtest/gtest.h>

namespace {

CSourceInfo Source(uint32_t annotation, uint32_t type, const char* title, uint32_t page, uint32_t raw1 = 0,
                   uint32_t raw4 = 0, uint8_t kind = 1) {
    CSourceInfo s;
    s.AnnotationId = annotation;
    s.ContentType = type;
    s.SourceTitle = title;
    s.Location.m_nDisplayLocation = page << 16;
    s.Location.m_nRawLocation1 = raw1;
    s.Location.m_nRawLocation4 = raw4;
    s.m_nKind = kind;
    return s;
}

TEST(SourceInfo, ListSortsByTypeTitlePlaceAndKind) {
    CSourceInfoVector list;
    const CSourceInfo sources[] = {
        Source(1, 12, "Contract", 12),
        Source(2, 12, "contract", 3, 9),
        Source(3, 12, "Contract", 3, 2, 8),
        Source(4, 12, "Contract", 3, 2, 1),
        Source(5, 0, "Depo", 0, 0x20000),
        Source(6, 0, "Depo", 0, 0x10000),
        Source(7, 20, "Case", 1, 0, 0, 1),
        Source(8, 20, "Case", 1, 0, 0, 0),  // a Sources row first
        Source(9, 12, "Agreement", 40),
    };
    for (const CSourceInfo& s : sources)
        ASSERT_TRUE(list.AddSource(&s, false));
    uint32_t index = 0;
    const CSourceInfo late = Source(10, 19, "Pleading", 1);
    ASSERT_TRUE(list.AddSource(&late, true, &index));
    std::vector<uint32_t> order;
    for (size_t i = 0; i < list.GetSize(); ++i)
        order.push_back(list.GetAt(i)->AnnotationId);
    EXPECT_EQ(order, (std::vector<uint32_t>{6, 5, 9, 4, 3, 2, 1, 10, 8, 7}));
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(list.FindIndex(77), 0xFFFFFFFFu);
    EXPECT_FALSE(list.AddSource(nullptr, true));
    list.DeleteSource(list.GetAt(0));
    EXPECT_EQ(list.GetAt(0)->AnnotationId, 5u);
    list.InsertAt(0, &late);
    EXPECT_EQ(list.GetAt(0)->AnnotationId, 10u);
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0u);
}

TEST(SourceInfo, LocationTextsAndRanges) {
    CSourceInfo transcript = Source(1, 0, "Depo", 0);
    transcript.Location.m_nDisplayLocation = CTranscriptPoint(12, 5, 0);
    transcript.Location.m_nRawLocation1 = CTranscriptPoint(12, 5, 3);
    transcript.Location.m_nRawLocation2 = CTranscriptPoint(12, 7, 0);
    EXPECT_EQ(transcript.GetLocationText(), "12:5");
    EXPECT_EQ(transcript.GetTranscriptRange().GetEnd().GetLine(), 7u);
    EXPECT_EQ(Source(2, 20, "Case", 4).GetLocationText(), "4");
    EXPECT_EQ(Source(3, 33, "Tag", 4).GetLocationText(), "");

    CSourcesBasicInfo row;
    row.AnnotationId = 7;
    row.ContentType = 12;
    row.SourceGuid = "g";
    row.IsImage = 1;
    row.DisplayLocationCache = 0x30000;
    const CSourceInfo fromRow(row);
    EXPECT_EQ(fromRow.m_nKind, 0);
    EXPECT_EQ(fromRow.Location.GetPage(), 3u);
    EXPECT_EQ(CSourceInfo().m_nKind, 1);
    EXPECT_EQ(CSourceInfo().AnnotationId, 0xFFFFFFFFu);
}

}  // namespace
