#include "platform/spawn/spawn.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

spawn::Options Capturing(spawn::Output out, spawn::Output err) {
    spawn::Options o;
    o.out = out;
    o.err = err;
    return o;
}

TEST(Spawn, CapturesOneStreamAndTheExitStatus) {
    using spawn::Output;
    const spawn::Result out =
        spawn::Run({"sh", "-c", "echo to-out; echo to-err >&2; exit 3"}, Capturing(Output::Capture, Output::Discard));
    EXPECT_EQ(out.startError, 0);
    EXPECT_EQ(out.captured, "to-out\n");
    ASSERT_TRUE(out.waited);
    EXPECT_TRUE(WIFEXITED(out.status));
    EXPECT_EQ(WEXITSTATUS(out.status), 3);
    EXPECT_FALSE(out.ExitedZero());

    const spawn::Result err =
        spawn::Run({"sh", "-c", "echo to-out; echo to-err >&2"}, Capturing(Output::Discard, Output::Capture));
    EXPECT_EQ(err.captured, "to-err\n");
    EXPECT_TRUE(err.ExitedZero());
}

// Standard error joins standard output in one captured stream, in order.
TEST(Spawn, StandardErrorAsStandardOutput) {
    using spawn::Output;
    const spawn::Result both =
        spawn::Run({"sh", "-c", "echo one; echo two >&2; echo three"}, Capturing(Output::Capture, Output::AsOut));
    EXPECT_EQ(both.captured, "one\ntwo\nthree\n");
    EXPECT_TRUE(both.ExitedZero());
    pid_t pid = 0;
    EXPECT_EQ(spawn::Start({"true"}, Capturing(Output::AsOut, Output::Inherit), &pid), EINVAL);
}

TEST(Spawn, ExtraEnvironmentReplacesAnEntryOfTheSameName) {
    ASSERT_EQ(setenv("QV_SPAWN_TEST", "old", 1), 0);
    spawn::Options o = Capturing(spawn::Output::Capture, spawn::Output::Inherit);
    o.extraEnv = {"QV_SPAWN_TEST=new", "QV_SPAWN_OTHER=x y"};
    const spawn::Result r = spawn::Run({"sh", "-c", "printf '%s|%s|%s' \"$QV_SPAWN_TEST\" \"$QV_SPAWN_OTHER\" "
                                                    "\"$(env | grep -c '^QV_SPAWN_TEST=')\""},
                                       o);
    unsetenv("QV_SPAWN_TEST");
    EXPECT_EQ(r.captured, "new|x y|1");
}

TEST(Spawn, StandardInputFromAFileOrNothing) {
    qvtest::TempFile input("qv-spawn-in-");
    ASSERT_TRUE(input.Write(std::string_view("line one\nline two\n")));
    spawn::Options o = Capturing(spawn::Output::Capture, spawn::Output::Inherit);
    o.stdinPath = input.Path();
    EXPECT_EQ(spawn::Run({"cat"}, o).captured, "line one\nline two\n");
    o.stdinPath = std::string("/dev/null");
    const spawn::Result empty = spawn::Run({"cat"}, o);
    EXPECT_EQ(empty.captured, "");
    EXPECT_TRUE(empty.ExitedZero());
}

TEST(Spawn, OwnProcessGroupIsKillableAsAWhole) {
    spawn::Options o;
    o.ownProcessGroup = true;
    pid_t pid = 0;
    ASSERT_EQ(spawn::Start({"sleep", "30"}, o, &pid), 0);
    EXPECT_EQ(getpgid(pid), pid);
    ASSERT_EQ(kill(-pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(spawn::Wait(pid, &status), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(Spawn, StartFailuresAreErrorNumbers) {
    pid_t pid = 0;
    EXPECT_EQ(spawn::Start({}, {}, &pid), EINVAL);
    int fd = -1;
    EXPECT_EQ(spawn::Start({"true"}, Capturing(spawn::Output::Capture, spawn::Output::Capture), &pid, &fd), EINVAL);
    EXPECT_EQ(spawn::Start({"true"}, Capturing(spawn::Output::Capture, spawn::Output::Inherit), &pid, nullptr),
              EINVAL);
    EXPECT_EQ(spawn::Run({"qv-no-such-program-anywhere"}, {}).startError, ENOENT);
    spawn::Options noSearch;
    noSearch.searchPath = false;
    EXPECT_EQ(spawn::Run({"true"}, noSearch).startError, ENOENT);  // a bare name is not looked up
    const spawn::Result failed = spawn::Run({"qv-no-such-program-anywhere"}, {});
    EXPECT_FALSE(failed.waited);
    EXPECT_FALSE(failed.ExitedZero());
}

}  // namespace
