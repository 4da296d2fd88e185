// The cutters' command lines, and what ffmpeg does with them: the path
// given reaches it intact, the output lands at exactly the path named, and
// an MPEG clip is a whole stream of its own length, checked with ffprobe
// and ffmpeg's decoders.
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
        int64_t start, end;
        Args args;
    } rows[] = {
        // ffmpeg's fast seek lands two seconds early; the cut proper starts
        // where every stream is whole again.
        {"minutes and a half second", 61000, 125500,
         {"-nostdin", "-y", "-loglevel", "error", "-ss", "59.000", "-i", "/in/a b.mpg", "-ss", "2.000", "-t",
          "64.500", "-c", "copy", "-f", "vob", "/t/~vid"}},
        {"nearer the start than the lead", 1500, 4000,
         {"-nostdin", "-y", "-loglevel", "error", "-i", "/in/a b.mpg", "-ss", "1.500", "-t", "2.500", "-c", "copy",
          "-f", "vob", "/t/~vid"}},
        {"from the start", 0, 3000,
         {"-nostdin", "-y", "-loglevel", "error", "-i", "/in/a b.mpg", "-t", "3.000", "-c", "copy", "-f", "vob",
          "/t/~vid"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mediacut::FfmpegMpegArguments("/in/a b.mpg", row.start, row.end, "/t/~vid", "vob"), row.args);
    }
    EXPECT_EQ(mediacut::FfmpegAsfArguments("/in/a.wmv", 61000, 125500, "/t/~vid"),
              (Args{"-nostdin", "-y", "-ss", "61.000", "-to", "125.500", "-i", "/in/a.wmv", "-c", "copy", "-f",
                    "asf", "/t/~vid"}));
    EXPECT_EQ(mediacut::SecondsText(5), "0.005");
    EXPECT_EQ(mediacut::SecondsText(-20), "0.000");
}

// A clip is written as a stream of its source's kind: an MPEG-1 system
// stream stays one; MPEG-2, and anything without a pack header, is an
// MPEG-2 program stream.
TEST(CutTools, TheMuxerFollowsTheSourcesPackHeader)
{
    qvtest::TempDir dir;
    struct Row {
        const char* name;
        std::string bytes;
        const char* muxer;
    } rows[] = {
        {"MPEG-1 pack", std::string("\0\0\1\xBA\x21\0\1\0", 8), "mpeg"},
        {"MPEG-2 pack", std::string("\0\0\1\xBA\x44\0\4\0", 8), "vob"},
        {"a video sequence, no pack", std::string("\0\0\1\xB3\x0A\0\x78\x13", 8), "vob"},
        {"too short", std::string("\0\0\1", 3), "vob"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::WriteText(dir.Path() + "/s.mpg", row.bytes);
        EXPECT_EQ(mediacut::MpegMuxerFor(dir.Path() + "/s.mpg"), row.muxer);
    }
    EXPECT_EQ(mediacut::MpegMuxerFor(dir.Path() + "/missing.mpg"), "vob");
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
    if (qvtest::ToolAvailable("ffmpeg")) {
        EXPECT_EQ(mediacut::FindFfmpegProgram().front(), '/');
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

class MpegCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvtest::ToolAvailable("ffmpeg") && qvtest::ToolAvailable("ffprobe"));
        m_out = m_dir.Path() + "/out";
        ASSERT_EQ(::mkdir(m_out.c_str(), 0700), 0);
    }
    // Runs ffmpeg as the clip job does: the argument vector through the
    // process runner.
    static bool Cut(const std::string& source, int64_t start, int64_t end, const std::string& output)
    {
        CExecProcess job(mediacut::FindFfmpegProgram(),
                         mediacut::FfmpegMpegArguments(source, start, end, output, mediacut::MpegMuxerFor(source)),
                         "cut", nullptr);
        return job.RunToCompletion();
    }

    qvtest::TempDir m_dir;
    std::string m_out;
};

// The source's name holds a quote and a backslash; the output's too, and
// it has no extension. ffmpeg gets both intact and writes that one file.
TEST_F(MpegCut, WritesExactlyTheOutputNamed)
{
    const std::string source = m_dir.Path() + "/src \"q\" back\\slash.mpg";
    ASSERT_TRUE(mediatest::MakeMpeg2(source, 10));
    const std::string output = m_out + "/~vid \"1\" a\\b";
    ASSERT_TRUE(Cut(source, 2000, 5500, output));
    EXPECT_EQ(qvtest::FolderNames(m_out), (std::vector<std::string>{"~vid \"1\" a\\b"}));
    const auto probe = mediatest::ProbeFile(output);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->video);
    EXPECT_TRUE(probe->audio);
}

// A clip from the middle of a long recording, from its start and one of
// MPEG-1: a stream that says it is as long as the clip (its time stamps
// are the clip's, not the source's), whose pictures and sound all decode
// (no picture before the first whole group, no sound frame cut in two),
// and whose pictures run for the clip within one picture group.
TEST_F(MpegCut, AClipIsAWholeStreamOfItsLength)
{
    const std::string mpeg2 = m_dir.Path() + "/long.mpg", mpeg1 = m_dir.Path() + "/one.mpg";
    ASSERT_TRUE(mediatest::MakeMpeg2(mpeg2, 40));
    ASSERT_TRUE(mediatest::MakeMpeg1(mpeg1, 12));
    struct Row {
        const char* name;
        const std::string& source;
        int64_t start, end;
    } rows[] = {
        {"24 s to 28 s of 40 s", mpeg2, 24000, 28000},
        {"from the start", mpeg2, 0, 3000},
        {"a fraction of a second", mpeg2, 31300, 36700},
        {"MPEG-1", mpeg1, 5000, 9000},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = m_out + "/clip" + std::to_string(++n) + ".mpg";
        ASSERT_TRUE(Cut(row.source, row.start, row.end, output));
        const double seconds = double(row.end - row.start) / 1000.0;
        const auto probe = mediatest::ProbeFile(output);
        ASSERT_TRUE(probe);
        EXPECT_TRUE(probe->video && probe->audio);
        EXPECT_NEAR(probe->duration, seconds, mediatest::kGopSeconds);
        EXPECT_NEAR(mediatest::VideoSeconds(output), seconds, mediatest::kGopSeconds);
        EXPECT_EQ(mediatest::DecodeErrors(output), "");
    }
    EXPECT_EQ(mediacut::MpegMuxerFor(mpeg1), "mpeg");
}

}  // namespace
