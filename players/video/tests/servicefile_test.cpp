// The bus activation file written again while each step of the write
// fails in turn: the earlier file stays byte for byte and nothing is left
// beside it (the failure itself is not reported: registration ends the
// same way either way).
#include "players/video/registration.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

namespace pfs = platform::fs;

TEST(ServiceFileTest, AFailedRewriteKeepsTheEarlierFile)
{
    qvtest::TempDir dir("cinaro-service-");
    qvtest::ScopedEnv data("XDG_DATA_HOME", dir.Path().c_str());
    const std::string folder = dir.Path() + "/dbus-1/services";
    const std::string file = folder + "/cinaro.VideoPlayer.service";
    cinaro::WriteServiceFile("/opt/first/cinaro");
    const std::string before = qvtest::ReadText(file);
    ASSERT_NE(before.find("/opt/first/cinaro"), std::string::npos);

    const struct {
        pfs::Op op;
        int n;
    } steps[] = {{pfs::Op::Create, 1}, {pfs::Op::Write, 1}, {pfs::Op::Flush, 1},
                 {pfs::Op::Close, 1},  {pfs::Op::Rename, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.op));
        {
            pfs::FaultyFileSystem faults;
            faults.FailNth(step.op, step.n, ENOSPC, "services");
            cinaro::WriteServiceFile("/opt/second/cinaro");
        }
        EXPECT_EQ(qvtest::ReadText(file), before);
        EXPECT_EQ(qvtest::FolderNames(folder), std::vector<std::string>{"cinaro.VideoPlayer.service"});
    }
    cinaro::WriteServiceFile("/opt/second/cinaro");
    EXPECT_NE(qvtest::ReadText(file).find("Exec='/opt/second/cinaro' -Embedding\n"), std::string::npos);
}

}  // namespace
