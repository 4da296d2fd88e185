#include "search/wheelstamps.h"

#include "search/indexfolder.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Many documents' files, every third missing, each of its own size: what
// the helpers found, taken in an order of its own while they look, is what
// a stat of each file says, whoever looked.
TEST(WheelStampLookTest, TakesWhatEachFileIsWhoeverLooked)
{
    qvtest::TempDir dir{"stamps-"};
    constexpr uint32_t kDocs = 700;
    std::vector<uint32_t> docs;
    for (uint32_t d = 1; d <= kDocs; ++d) {
        docs.push_back(d);
        if (d % 3 != 0)
            qvtest::WriteText(dir.Path() + "/" + indexfiles::WheelRows(d), std::string(d, 'x'));
    }
    const int folder = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (unsigned helpers : {0u, 1u, 3u}) {
        CWheelStampLook look(folder, docs, helpers);
        bool found = true;
        wordplaces::SFileStamp stamp;
        EXPECT_FALSE(look.Take(kDocs + 1, folder, found, stamp)) << helpers;
        // From the far end inward, so that the helpers and this thread meet.
        for (uint32_t k = 0; k < kDocs; ++k) {
            const uint32_t d = k % 2 == 0 ? kDocs - k / 2 : 1 + k / 2;
            ASSERT_TRUE(look.Take(d, folder, found, stamp)) << d;
            struct stat st {};
            const bool there = ::stat((dir.Path() + "/" + indexfiles::WheelRows(d)).c_str(), &st) == 0;
            ASSERT_EQ(found, there) << d << " with " << helpers;
            if (there) {
                EXPECT_EQ(stamp, wordplaces::StampOf(st)) << d << " with " << helpers;
            }
        }
        look.Stop();
        // Taken again after the helpers stopped: as before.
        ASSERT_TRUE(look.Take(2, folder, found, stamp));
        EXPECT_TRUE(found);
        EXPECT_EQ(stamp.size, 2u);
    }
    ::close(folder);
}

}  // namespace
