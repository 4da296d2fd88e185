// The cutters' command lines, and what the real programs do with them: the
// path given reaches the program intact and the output lands at exactly
// the path named.
#include "adapters/media/cuttools.h"
#include "adapters/media/tests/mediafixtures.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Args = std::vector<std::string>;

TEST(CutTools, CommandLines)
{
    struct Row {
        const char* name;
        uint32_t start, end;
        const char* range;
    } rows[] = {
        {"minutes and a half second", 61000, 125500, "[00:01:01.0000-00:02:05.5000]"},
        {"hours and milliseconds", 3723456, 3724000, "[01:02:03.4560-01:02:04.0000]"},
        // mpgtx refuses a range from 00:00:00: the start is left open.
        {"from the start", 0, 3000, "[-00:00:03.0000]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mediacut::MpgtxArguments("/in/a b.mpg", row.start, row.end, "/t/~vid"),
                  (Args{"-s", "/in/a b.mpg", row.range, "-o", "/t/~vid"}));
    }
    EXPECT_EQ(mediacut::FfmpegAsfArguments("/in/a.wmv", 61000, 125500, "/t/~vid"),
              (Args{"-nostdin", "-y", "-ss", "61.000", "-to", "125.500", "-i", "/in/a.wmv", "-c", "copy", "-f",
                    "asf", "/t/~vid"}));
    EXPECT_EQ(mediacut::SecondsText(5), "0.005");
    EXPECT_EQ(mediacut::SecondsText(-20), "0.000");
}

TEST(CutTools, FindsExecutablesOnThePath)
{
    qvtest::TempDir dir;
    const std::string a = dir.Path() + "/a", b = dir.Path() + "/b";
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    qvtest::WriteText(a + "/tool", "#!/bin/sh\n");  // not executable: passed over
    qvtest::WriteText(b + "/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((b + "/tool").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((a + "/dir").c_str(), 0700), 0);
    EXPECT_EQ(mediacut::FindOnPath("tool", a + ":" + b), b + "/tool");
    EXPECT_EQ(mediacut::FindOnPath("dir", a), "");
    EXPECT_EQ(mediacut::FindOnPath("missing", a + ":" + b), "");
    EXPECT_EQ(mediacut::FindOnPath("b/tool", dir.Path()), "");  // a name, not a path
    if (qvtest::ToolAvailable("mpgtx")) {
        EXPECT_EQ(mediacut::FindMpgtxProgram().front(), '/');
    }
}

TEST(CutTools, AsfMuxerIsAskedOfFfmpeg)
{
    ASSERT_TRUE(qvtest::ToolAvailable("ffmpeg"));
    EXPECT_TRUE(mediacut::FfmpegHasAsfMuxer(mediacut::FindFfmpegProgram()));
    // true(1) answers 0 without saying anything, as ffmpeg does for a muxer
    // it lacks.
    EXPECT_FALSE(mediacut::FfmpegHasAsfMuxer(mediacut::FindOnPath("true")));
    EXPECT_FALSE(mediacut::FfmpegHasAsfMuxer("/nonexistent/ffmpeg"));
    EXPECT_FALSE(mediacut::FfmpegHasAsfMuxer(""));
}

class Mpgtx : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvtest::ToolAvailable("mpgtx") && qvtest::ToolAvailable("ffmpeg"));
        m_source = m_dir.Path() + "/src \"q\" back\\slash.mpg";
        ASSERT_TRUE(mediatest::MakeMpeg2(m_source, 10));
        m_out = m_dir.Path() + "/out";
        ASSERT_EQ(::mkdir(m_out.c_str(), 0700), 0);
    }
    // Runs mpgtx as the clip job does: the argument vector through the
    // process runner.
    bool Cut(uint32_t start, uint32_t end, const std::string& output)
    {
        CExecProcess job(mediacut::FindMpgtxProgram(), mediacut::MpgtxArguments(m_source, start, end, output),
                         "cut", nullptr);
        return job.RunToCompletion();
    }

    qvtest::TempDir m_dir;
    std::string m_source;
    std::string m_out;
};

// The source's name holds a quote and a backslash; the output's too, and
// it has no extension. mpgtx gets both intact and writes that one file.
TEST_F(Mpgtx, WritesExactlyTheOutputNamed)
{
    const std::string output = m_out + "/~vid \"1\" a\\b";
    ASSERT_TRUE(Cut(2000, 5500, output));
    EXPECT_EQ(qvtest::FolderNames(m_out), (std::vector<std::string>{"~vid \"1\" a\\b"}));
    const auto probe = mediatest::ProbeFile(output);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->video);
    EXPECT_TRUE(probe->audio);
    EXPECT_NEAR(mediatest::VideoSeconds(output), 3.5, mediatest::kGopSeconds);
    // mpgtx measures the file by its sound, which runs ahead of the
    // pictures in a program stream.
    EXPECT_NEAR(mediatest::MpgtxDuration(output), mediatest::Mp2AudioSeconds(output), mediatest::kGopSeconds);
}

// mpgtx cuts at whole groups of pictures (0.6 s here); an end of 5.5 s
// reaches one group further than an end of 5 s, so the ".ffff" part counts
// and no rounding to whole seconds is needed.
TEST_F(Mpgtx, TakesTheFractionOfASecond)
{
    ASSERT_TRUE(Cut(2000, 5000, m_out + "/whole"));
    ASSERT_TRUE(Cut(2000, 5500, m_out + "/half"));
    EXPECT_NEAR(mediatest::VideoSeconds(m_out + "/half") - mediatest::VideoSeconds(m_out + "/whole"),
                mediatest::kGopSeconds, 0.05);
}

TEST_F(Mpgtx, CutsFromTheStartOfTheFile)
{
    ASSERT_TRUE(Cut(0, 3000, m_out + "/first"));
    EXPECT_NEAR(mediatest::VideoSeconds(m_out + "/first"), 3.0, mediatest::kGopSeconds);
}

}  // namespace
