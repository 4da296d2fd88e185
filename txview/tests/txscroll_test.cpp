#include "txview/txscroll.h"

#include <gtest/gtest.h>

namespace {

TEST(TxScrollPageSize, SharesTheUnitsOverThePages)
{
    EXPECT_EQ(TxScrollPageSize(4), 31000);
    EXPECT_EQ(TxScrollPageSize(7), 17714);
    EXPECT_EQ(TxScrollPageSize(1), 124000);
    EXPECT_EQ(TxScrollPageSize(0), 124000);
}

TEST(TxScrollRange, StopsWhenTheLastPageFillsTheClient)
{
    int pageSize = 0;
    // 4 pages of 25 rows of 16 pixels (400 high) in a 200-pixel client:
    // the bar stops half a page before the end.
    EXPECT_EQ(TxComputeScrollRange({25, 25, 25, 25}, 16, 200, pageSize), 124000 - 15500);
    EXPECT_EQ(pageSize, 31000);
    // A client taller than the last page: one page before the end.
    EXPECT_EQ(TxComputeScrollRange({25, 25, 25, 25}, 16, 1000, pageSize), 93000);
    // Pages without rows take no units; a zero row height divides nothing.
    EXPECT_EQ(TxComputeScrollRange({25, 0, 25, 0}, 16, 1000, pageSize), 62000);
    EXPECT_EQ(pageSize, 62000);
    EXPECT_EQ(TxComputeScrollRange({}, 0, 100, pageSize), 0);
}

// Pages of given heights; page changes are recorded.
struct Model {
    explicit Model(std::vector<int> h)
        : heights(std::move(h)),
          m([this](uint32_t p) { return p < heights.size() ? heights[p] : 0; },
            [this](uint32_t p) { changes.push_back(p); })
    {
        m.SetPageCount(static_cast<uint32_t>(heights.size()));
        m.SetPageSize(TxScrollPageSize(static_cast<int>(heights.size())));
    }
    std::vector<int> heights;
    std::vector<uint32_t> changes;
    CTxScrollModel m;
};

TEST(TxScrollModel, PositionsRoundTrip)
{
    Model t({400, 400, 400, 400});
    EXPECT_TRUE(t.m.ScrollToPosition(31000 + 15500));
    EXPECT_EQ(t.m.TopPage(), 1u);
    EXPECT_EQ(t.m.TopOffset(), 200);
    EXPECT_EQ(t.m.Position(), 46500);
    EXPECT_FALSE(t.m.ScrollToPosition(46500));  // the pair in force
    // Past the last page: the end of the last page.
    EXPECT_TRUE(t.m.ScrollToPosition(10'000'000));
    EXPECT_EQ(t.m.TopPage(), 3u);
    EXPECT_EQ(t.m.TopOffset(), 400);
    EXPECT_TRUE(t.m.ScrollToPosition(-5));
    EXPECT_EQ(t.m.TopPage(), 0u);
    EXPECT_EQ(t.m.TopOffset(), 0);
    EXPECT_EQ(t.changes, (std::vector<uint32_t>{1, 3, 0}));
}

TEST(TxScrollModel, PixelStepsCrossPagesAndStopAtTheEnds)
{
    Model t({100, 100, 100});
    EXPECT_EQ(t.m.ScrollByPixels(150), 150);
    EXPECT_EQ(t.m.TopPage(), 1u);
    EXPECT_EQ(t.m.TopOffset(), 50);
    // The top stops at the start of the last page.
    EXPECT_EQ(t.m.ScrollByPixels(500), 50);
    EXPECT_EQ(t.m.TopPage(), 1u);
    EXPECT_EQ(t.m.TopOffset(), 100);
    EXPECT_EQ(t.m.ScrollByPixels(16), 0);
    // Upwards to the top of the first page.
    EXPECT_EQ(t.m.ScrollByPixels(-1000), -200);
    EXPECT_EQ(t.m.TopPage(), 0u);
    EXPECT_EQ(t.m.TopOffset(), 0);

    // One page: the top stops at the end of it, the page stays 0.
    Model one({100});
    for (int i = 0; i < 10; ++i)
        one.m.ScrollByPixels(16);
    EXPECT_EQ(one.m.TopPage(), 0u);
    EXPECT_EQ(one.m.TopOffset(), 100);
}

TEST(TxScrollModel, PagesWithoutHeightNeverHangOrDivideByZero)
{
    // Pages 1 and 4 have no rows and no separator; the last page too.
    Model t({100, 0, 100, 100, 0, 0});
    EXPECT_EQ(t.m.ScrollByPixels(10000), 300);
    EXPECT_EQ(t.m.TopPage(), 4u);
    EXPECT_EQ(t.m.TopOffset(), 0);
    const int position = t.m.Position();
    EXPECT_GE(position, 0);
    EXPECT_EQ(position, 4 * t.m.PageSize());
    EXPECT_EQ(t.m.ScrollByPixels(-150), -150);
    EXPECT_EQ(t.m.TopPage(), 2u);
    EXPECT_EQ(t.m.TopOffset(), 50);
    // A thumb position on a page of no height stays at its top.
    t.m.ScrollToPosition(t.m.PageSize() + t.m.PageSize() / 2);
    EXPECT_EQ(t.m.TopPage(), 1u);
    EXPECT_EQ(t.m.TopOffset(), 0);
    EXPECT_EQ(t.m.Position(), t.m.PageSize());

    // Every page empty: nothing moves, nothing hangs.
    Model empty({0, 0, 0});
    EXPECT_EQ(empty.m.ScrollByPixels(50), 0);
    EXPECT_EQ(empty.m.Position(), empty.m.TopPage() * empty.m.PageSize());
}

}  // namespace
