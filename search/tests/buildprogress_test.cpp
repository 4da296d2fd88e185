#include "search/buildprogress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call; cancels at the n-th SetPosition when asked.
class RecordingSink : public CBuildProgress {
public:
    struct Position {
        int32_t file;
        int32_t overall;
    };

    void SetRange(int32_t minimum, int32_t maximum) override { range = {minimum, maximum}; }
    void SetPosition(int32_t file, int32_t overall, int32_t* cancel) override
    {
        positions.push_back({file, overall});
        if (cancelAt != 0 && int(positions.size()) == cancelAt)
            *cancel = 1;
    }
    void Complete() override { ++completed; }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void SetDetailText(const std::string& text) override { details.push_back(text); }
    void Finish(int32_t cancelled) override { finished.push_back(cancelled); }

    std::pair<int32_t, int32_t> range{-1, -1};
    std::vector<Position> positions;
    std::vector<std::string> statuses;
    std::vector<std::string> details;
    std::vector<int32_t> finished;
    int completed = 0;
    int cancelAt = 0;
};

TEST(BuildProgressTest, ConstructionSetsTheRangeAndTheFirstTexts)
{
    RecordingSink sink;
    {
        CBuildProgressWrap wrap(sink);
        EXPECT_EQ(sink.range, std::make_pair(0, 10000));
        EXPECT_EQ(sink.statuses, std::vector<std::string>{"Initializing files..."});
        EXPECT_EQ(sink.details, std::vector<std::string>{""});
    }
    EXPECT_EQ(sink.completed, 1);
    EXPECT_EQ(sink.finished, std::vector<int32_t>{0});
}

// Four files: the second starts at 3000 and its pages stay between 3000
// and 5000; a file of 25 pages moves the bar on pages 1, 11 and 21 only,
// while the detail line counts every page.
TEST(BuildProgressTest, FilesShareTheIndexingStageAndPagesUpdateEveryTenth)
{
    RecordingSink sink;
    CBuildProgressWrap wrap(sink);
    ASSERT_TRUE(wrap.BeginIndexing(4));
    EXPECT_EQ(sink.statuses.back(), "Indexing files...");
    EXPECT_EQ(sink.positions.back().overall, 1000);
    ASSERT_TRUE(wrap.StartFile(10));
    EXPECT_EQ(sink.statuses.back(), "Indexing file 1 of 4");
    EXPECT_EQ(sink.positions.back().overall, 1000);

    ASSERT_TRUE(wrap.StartFile(25));
    EXPECT_EQ(sink.statuses.back(), "Indexing file 2 of 4");
    EXPECT_EQ(sink.details.back(), "Loading document into memory ...");
    EXPECT_EQ(sink.positions.back().file, 0);
    EXPECT_EQ(sink.positions.back().overall, 3000);
    const size_t before = sink.positions.size();
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(wrap.PageDone());
    EXPECT_EQ(sink.details.back(), "Page Count: 25");
    ASSERT_EQ(sink.positions.size(), before + 3);
    // Pages 1, 11 and 21: 1/25, 11/25 and 21/25 of the file's 2000.
    EXPECT_EQ(sink.positions[before].file, 400);
    EXPECT_EQ(sink.positions[before].overall, 3080);
    EXPECT_EQ(sink.positions[before + 1].overall, 3880);
    EXPECT_EQ(sink.positions[before + 2].file, 8400);
    EXPECT_EQ(sink.positions[before + 2].overall, 4680);
    for (const auto& p : sink.positions)
        EXPECT_LT(p.overall, 5000);

    ASSERT_TRUE(wrap.EndIndexing());
    EXPECT_EQ(sink.positions.back().file, 10000);
    EXPECT_EQ(sink.positions.back().overall, 9000);
}

// A merge of 1000 word ids moves the bar at rows 0, 250, 500 and 750.
TEST(BuildProgressTest, MergeUpdatesEvery250thRowThenOptimizes)
{
    RecordingSink sink;
    CBuildProgressWrap wrap(sink);
    ASSERT_TRUE(wrap.BeginMerge(1000));
    EXPECT_EQ(sink.statuses.back(), "Merging index files...");
    EXPECT_EQ(sink.positions.back().overall, 9000);
    const size_t before = sink.positions.size();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(wrap.MergeRow());
    EXPECT_EQ(sink.details.back(), "Row: 999");
    ASSERT_EQ(sink.positions.size(), before + 4);
    EXPECT_EQ(sink.positions[before].file, 0);
    EXPECT_EQ(sink.positions[before + 1].file, 2500);
    EXPECT_EQ(sink.positions[before + 1].overall, 9225);
    EXPECT_EQ(sink.positions[before + 3].overall, 9675);
    ASSERT_TRUE(wrap.BeginOptimize());
    EXPECT_EQ(sink.positions.back().overall, 9900);
    EXPECT_EQ(sink.statuses.back(), "Optimizing index...");
}

// The sink cancels inside SetPosition: the next answer is false, and at
// the end Complete is not called while Finish hears the flag.
TEST(BuildProgressTest, CancelStaysAndSkipsComplete)
{
    RecordingSink sink;
    sink.cancelAt = 2;
    {
        CBuildProgressWrap wrap(sink);
        EXPECT_TRUE(wrap.BeginIndexing(1));
        EXPECT_FALSE(wrap.StartFile(3));
        EXPECT_FALSE(wrap.SetDetail("Storing Index..."));
        EXPECT_FALSE(wrap.PageDone());
        EXPECT_TRUE(wrap.IsCancelled());
    }
    EXPECT_EQ(sink.completed, 0);
    EXPECT_EQ(sink.finished, std::vector<int32_t>{1});
}

// A plain sink and odd totals (no files, no pages, more pages than
// announced) never cancel and keep the bar inside its stage.
TEST(BuildProgressTest, PlainSinkAndOddTotals)
{
    CBuildProgress plain;
    CBuildProgressWrap quiet(plain);
    EXPECT_TRUE(quiet.BeginIndexing(0));
    EXPECT_TRUE(quiet.StartFile(0));
    EXPECT_TRUE(quiet.PageDone());
    EXPECT_TRUE(quiet.BeginMerge(0));
    EXPECT_TRUE(quiet.MergeRow());

    RecordingSink sink;
    CBuildProgressWrap wrap(sink);
    wrap.BeginIndexing(2);
    wrap.StartFile(1);
    for (int i = 0; i < 21; ++i)
        wrap.PageDone();
    for (const auto& p : sink.positions) {
        EXPECT_LE(p.file, 10000);
        EXPECT_LE(p.overall, 5000);
    }
}

// The case library's sink remembers the last state and forwards to the
// display in front.
TEST(BuildProgressTest, CaseSinkForwardsToTheDisplayInFront)
{
    RecordingSink front;
    RecordingSink back;
    bnd::CWIBuildProgress sink(&front, &back);
    {
        CBuildProgressWrap wrap(sink);
        wrap.BeginIndexing(1);
        sink.ShowInForeground(false);
        wrap.StartFile(5);
    }
    EXPECT_EQ(front.statuses.back(), "Indexing files...");
    EXPECT_EQ(back.statuses, std::vector<std::string>{"Indexing file 1 of 1"});
    EXPECT_EQ(back.completed, 1);
    const bnd::CWIBuildProgress::SState state = sink.Snapshot();
    EXPECT_EQ(state.maximum, 10000);
    EXPECT_EQ(state.status, "Indexing file 1 of 1");
    EXPECT_EQ(state.detail, "Loading document into memory ...");
    EXPECT_TRUE(state.complete);
    EXPECT_TRUE(state.finished);
}

}  // namespace
