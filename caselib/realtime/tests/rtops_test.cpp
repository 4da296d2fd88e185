/*
 * Drives one transcript file object per seed through 600 random steps and checks it after each
 * one. A step builds a line, perhaps an empty one, and passes it or a page change to the file,
 * either through the file class's own methods or through those of its base class
 * CTranscriptFileRT. The state carries over from step to step, so an early mistake can surface
 * later. The seed fixes the order of steps, and the trace and step number in a failure tell which
 * run to repeat.
 */
#include "caselib/realtime/rtfile.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Long random runs of what feeds and readers do to a realtime file: after
// every step the in-memory transcript must still hold together and keep a
// page, and readers must get answers within their buffers.
TEST(RtOpsTest, RandomSinkStepsKeepTheTranscriptWhole)
{
    qvtest::TempDir dir("qvrtops-");
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Yields 0 to n - 1, so n must be at least 1. The calls that depend on the page count add
        // 1 or 2 to it, which also keeps the divisor above zero.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const std::string text = dir.Path() + "/s" + std::to_string(seed) + ".txt";
        qvtest::WriteText(text, "");
        CTranscriptFileQVRT file(static_cast<int32_t>(seed));
        file.SetFileName(text);
        file.SetLinesPerPage(1 + pick(30));
        for (int step = 0; step < 600; ++step) {
            TextLineClass line;
            // One line in four is left without text. The others take 0 to 39 equal letters, so
            // even a line that is set can be empty, and one in ten of them carries a line break.
            if (pick(4) != 0)
                line.SetText(std::string(static_cast<size_t>(pick(40)), 'a' + static_cast<char>(pick(26))) +
                             (pick(10) == 0 ? "\nsecond row" : ""));
            switch (pick(12)) {
            case 0: case 1: case 2: file.AddLine(&line, 0, nullptr); break;
            case 3: file.TakeBackLastLine(&line); break;
            case 4: (void)file.ReplaceLastLine(&line); break;
            case 5: file.NewPage(0); break;
            case 6:
                if (pick(8) == 0)
                    file.FillPage(0);
                break;
            case 7: file.SetHold(pick(2) == 0); break;
            case 8:
                // The qualified name calls the base class directly. With three pages the page
                // number runs from 0 to 4, so numbers beyond the last page are tried too.
                file.CTranscriptFileRT::NewPage(static_cast<uint16_t>(pick(file.GetPageCount() + 2)),
                                                static_cast<uint32_t>(1 + pick(20)));
                break;
            case 9:
                file.CTranscriptFileRT::AddLine(new CNumberedLineRT(static_cast<uint16_t>(pick(file.GetPageCount() + 2)),
                                                                    static_cast<uint32_t>(1 + pick(20)),
                                                                    static_cast<uint8_t>(1 + pick(30)), line.GetText()));
                break;
            case 10: file.TakeBackIntoBuffer(&line); break;
            default: file.SetLinesPerPage(1 + pick(40)); break;
            }
            std::string why;
            ASSERT_TRUE(CheckTranscriptRT(file.GetTranscript(), &why)) << "step " << step << ": " << why;
            ASSERT_GE(file.GetPageCount(), 1);

            char buffer[16];
            uint32_t start = 0;
            const uint32_t page = static_cast<uint32_t>(pick(file.GetPageCount() + 1));
            // Row and start are often past what the page holds. When the call reports success, the
            // text must be at most 15 characters, leaving room for the terminator.
            if (file.GetRowText(page, static_cast<uint32_t>(pick(32)), buffer, sizeof buffer,
                                static_cast<uint32_t>(pick(60)), start)) {
                ASSERT_LT(std::char_traits<char>::length(buffer), sizeof buffer);
            }
        }
        // Case 7 may have left the hold on, so it is released and the transcript checked once more
        // in that state.
        file.SetHold(false);
        std::string why;
        ASSERT_TRUE(CheckTranscriptRT(file.GetTranscript(), &why)) << why;
    }
}

}  // namespace
