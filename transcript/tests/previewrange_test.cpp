/*
 * Checks the choice of preview lines in two ways: a stretch centred on a point, and the question
 * and answer around a point. The fixture builds a three-page transcript on disk and opens it
 * through a session manager, and both tests walk a table of points over it. The expected starts
 * and counts in both tables follow from the classes given in SetUp, so a change there means
 * working them out again.
 */
#include "transcript/previewrange.h"

#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/tests/ptxfixture.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

using namespace ptxfixture;

constexpr int16_t kQ = 0x1002, kQMore = 0x0002, kA = 0x1004, kAMore = 0x0004, kColloquy = 0x2008, kCMore = 0x0008;

// An empty class list still encodes a record, with a line count of zero, so page 1 gets a lump of
// its own, unlike a page whose record is empty.
ptxfixture::Page MakeClassedPage(uint32_t number, std::vector<int16_t> classes)
{
    Record record;
    for (size_t i = 0; i < classes.size(); ++i)
        record.lines.push_back({uint16_t(i + 1), "line " + std::to_string(i + 1), {}});
    record.classes = std::move(classes);
    return {number, EncodeRecord(record), {}, 0};
}

class PreviewRangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        Spec spec;
        // Page 0: Q, Q+, A, A+; page 1: no lines; page 2: A+, colloquy, C+, Q.
        spec.pages = {MakeClassedPage(1, {kQ, kQMore, kA, kAMore}), MakeClassedPage(2, {}),
                      MakeClassedPage(3, {kAMore, kColloquy, kCMore, kQ})};
        path = dir.Path() + "/p.ptx";
        ASSERT_TRUE(WriteFile(path, Build(spec, dir.Path())));
        file = sessions.OpenSession(path);
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override { (void)sessions.CloseSession(file); }

    // Declared first and so destroyed last, after the session manager that opened a file in this
    // folder.
    qvtest::TempDir dir{"prv-"};
    std::string path;
    CTXSessionMgr sessions;
    CTXFile* file = nullptr;
};

TEST_F(PreviewRangeTest, CentredLinesCrossPagesAndStopAtTheEnds)
{
    // Half the lines, rounded down, lie before the point: for 4 lines round {2, 1} these are {0,
    // 3} and {0, 4}, then {2, 1} and {2, 2}. Lines missing before the start are not made up after
    // the point, so 3 round {0, 1} gives 2.
    const struct {
        CTranscriptPoint point;
        uint32_t lines;
        bool across;
        CTranscriptPoint first;
        uint32_t count;
    } cases[] = {
        {{0, 3, 0}, 5, true, {0, 1, 0}, 5},   // two before, two after
        {{2, 1, 0}, 4, true, {0, 3, 0}, 4},   // back over the page without lines
        {{2, 1, 0}, 4, false, {2, 1, 0}, 2},  // kept to its page
        {{0, 1, 0}, 3, true, {0, 1, 0}, 2},   // nothing before the first line
        {{2, 4, 0}, 1, true, {2, 4, 0}, 1},
    };
    for (const auto& c : cases) {
        CTranscriptPoint first;
        uint32_t count = 0;
        ASSERT_TRUE(GetPreviewLineRange(*file, c.point, c.lines, c.across, first, count)) << c.point.GetPacked();
        EXPECT_EQ(first, c.first) << c.point.GetPacked();
        EXPECT_EQ(count, c.count) << c.point.GetPacked();
    }
    CTranscriptPoint first;
    uint32_t count = 0;
    EXPECT_FALSE(GetPreviewLineRange(*file, CTranscriptPoint(1, 1, 0), 3, true, first, count));
    EXPECT_FALSE(GetPreviewLineRange(*file, CTranscriptPoint(0, 9, 0), 3, true, first, count));
}

TEST_F(PreviewRangeTest, QuestionAnswerUnitRoundThePoint)
{
    // In the last row the question starts three lines back, more than a limit of 2 can span, so
    // the range is {0, 4} and {2, 1}.
    const struct {
        CTranscriptPoint point;
        bool withAnswer;
        uint32_t maxLines;
        CTranscriptPoint first;
        uint32_t count;
    } cases[] = {
        {{0, 4, 0}, true, 40, {0, 1, 0}, 5},  // the answer goes on over the page break
        {{0, 2, 0}, false, 40, {0, 1, 0}, 2}, // the question alone
        {{0, 3, 0}, false, 40, {0, 3, 0}, 3}, // the answer alone
        {{2, 3, 0}, true, 40, {2, 2, 0}, 2},  // a colloquy up to the next question
        {{0, 4, 0}, true, 2, {0, 4, 0}, 2},   // too long a way back: from the point
    };
    for (const auto& c : cases) {
        CTranscriptPoint first;
        uint32_t count = 0;
        ASSERT_TRUE(GetQuestionAnswerRange(*file, c.point, true, c.maxLines, c.withAnswer, first, count))
            << c.point.GetPacked();
        EXPECT_EQ(first, c.first) << c.point.GetPacked();
        EXPECT_EQ(count, c.count) << c.point.GetPacked();
    }
}

}  // namespace
