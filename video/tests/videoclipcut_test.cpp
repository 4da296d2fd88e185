// Cutting clips: the jobs' command lines and private folders, real cuts by
// ffmpeg checked with ffprobe and ffmpeg's decoders, and the failures: a
// write that fails keeps the old file, a cutter that hangs is ended with
// its group on cancel, one killed by a signal leaves nothing, a missing
// cutter or media file is said once and never taken for a cancel.
#include "video/videoclipcut.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "adapters/media/tests/mediafixtures.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using Strings = std::vector<std::string>;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

TEST(ClipKinds, ByExtension)
{
    struct Row {
        const char* path;
        bool mpeg, wmv;
    } rows[] = {
        {"e:\\depo\\day1.MPG", true, false}, {"/v/a.mpe", true, false}, {"/v/a.mpeg", true, false},
        {"/v/a.Wmv", false, true},           {"/v/a.asf", false, true}, {"/v/a.ogv", false, false},
        {"/v.mpg/noext", false, false},      {"e:\\v.wmv\\x", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string extension = ClipFileExtension(row.path);
        EXPECT_EQ(IsMpegExtension(extension), row.mpeg);
        EXPECT_EQ(IsWmvExtension(extension), row.wmv);
        EXPECT_EQ(IsSupportedVideoFile(row.path), row.mpeg || row.wmv);
    }
    EXPECT_TRUE(EnsureWmvSupport("/v/a.mpg"));  // only WMV needs ffmpeg
}

TEST(ClipCollection, LaterClipsGetFreeSuffixes)
{
    CVideoClipCollection collection;
    for (const char* suffix : {" 1_2-1_3", " 1_2-1_3", " 1_2-1_3 (2)", " 1_2-1_3", " 4_1-4_2"}) {
        CVideoClip clip;
        clip.strNameSuffix = suffix;
        collection.Add(clip);
    }
    collection.MakeNamesUnique();
    Strings suffixes;
    for (const CVideoClip& clip : collection.clips)
        suffixes.push_back(clip.strNameSuffix);
    EXPECT_EQ(suffixes, (Strings{" 1_2-1_3", " 1_2-1_3 (2)", " 1_2-1_3 (2) (2)", " 1_2-1_3 (3)", " 4_1-4_2"}));
}

// What the cutting tests share: a private TMPDIR (so that what a job leaves
// behind shows), a folder for the clips, the messages shown and a way to
// put programs of the test's own on PATH.
class ClipCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(Tmp().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Out().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Bin().c_str(), 0700), 0);
    }

    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Out() const { return m_dir.Path() + "/out"; }
    std::string Bin() const { return m_dir.Path() + "/bin"; }

    // A program called name on a PATH of its own.
    void FakeProgram(const std::string& name, const std::string& script)
    {
        const std::string path = Bin() + "/" + name;
        qvtest::WriteText(path, "#!/bin/sh\n" + script);
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        if (!m_path)
            m_path = std::make_unique<qvtest::ScopedEnv>("PATH", Bin().c_str());
    }

    CVideoClip Clip(const std::string& source, uint32_t start, uint32_t length, const char* suffix = "")
    {
        CVideoClip clip;
        clip.strSource = source;
        clip.bNoSource = source.empty();
        clip.dwStart = start;
        clip.dwLength = length;
        clip.strNameSuffix = suffix;
        return clip;
    }

    qvtest::TempDir m_dir{"clipcut-"};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    std::unique_ptr<qvtest::ScopedEnv> m_path;
    Strings m_messages;
    SDReportHook m_before = SetSDReportHook([this](const std::string& text, unsigned) {
        m_messages.push_back(text);
        return 1;
    });
    struct Restore {
        SDReportHook& hook;
        ~Restore() { SetSDReportHook(hook); }
    } m_restore{m_before};
};

// The arguments of both cutters for a clip from 1:01 to 2:05.5: the source
// as it is, the cut going to a name in a private folder (0700) that is not
// there yet and goes with the job.
TEST_F(ClipCut, JobsWriteIntoAPrivateFolder)
{
    std::string folder;
    {
        CTrimMpegFile mpeg("/v/dep \"1\".mpg", Out() + "/c.mpg", 61000, 64500, "/usr/bin/ffmpeg");
        const std::string temp = mpeg.GetTempPath();
        EXPECT_EQ(mpeg.GetArgumentVector(),
                  (Strings{"-nostdin", "-y", "-loglevel", "error", "-ss", "59.000", "-i", "/v/dep \"1\".mpg", "-ss",
                           "2.000", "-t", "64.500", "-c", "copy", "-f", "vob", temp}));
        EXPECT_EQ(mpeg.GetDescription(), "Creating video clip...");
        folder = temp.substr(0, temp.rfind('/'));
        EXPECT_EQ(folder.substr(0, Tmp().size()), Tmp());
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(qvtest::Exists(temp));
    }
    EXPECT_FALSE(qvtest::Exists(folder));
    CSaveWmvClip wmv("/v/dep 1.wmv", Out() + "/c.wmv", 61000, 64500);
    const Strings command = wmv.GetCommand();
    ASSERT_EQ(command.size(), 14u);
    EXPECT_EQ(Strings(command.begin() + 1, command.end()),
              (Strings{"-nostdin", "-y", "-ss", "61.000", "-to", "125.500", "-i", "/v/dep 1.wmv", "-c", "copy",
                       "-f", "asf", wmv.GetTempPath()}));
    EXPECT_EQ(qvtest::FolderNames(Tmp()).size(), 1u);
}

// A clip cut for real from each kind: pictures and sound that decode, as
// long as the clip within one group of pictures by its pictures and by
// what the file says; nothing left in the temporary folder.
TEST_F(ClipCut, CutsMpegAndWmvClips)
{
    ASSERT_TRUE(qvtest::ToolAvailable("ffmpeg") && qvtest::ToolAvailable("ffprobe"));
    const std::string mpeg = m_dir.Path() + "/source.mpg", wmv = m_dir.Path() + "/source.wmv";
    ASSERT_TRUE(mediatest::MakeMpeg2(mpeg, 10));
    ASSERT_TRUE(mediatest::MakeWmv(wmv, 10));
    for (const std::string& source : {mpeg, wmv}) {
        SCOPED_TRACE(source);
        CVideoClipCollection collection;
        collection.Add(Clip(source, 2000, 3500));
        Strings created;
        ASSERT_TRUE(collection.SaveClips(Out() + "/dep", created));
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0], Out() + "/dep" + source.substr(source.rfind('.')));
        const auto probe = mediatest::ProbeFile(created[0]);
        ASSERT_TRUE(probe);
        EXPECT_TRUE(probe->video);
        EXPECT_TRUE(probe->audio);
        EXPECT_NEAR(mediatest::VideoSeconds(created[0]), 3.5, mediatest::kGopSeconds);
        EXPECT_NEAR(probe->duration, 3.5, mediatest::kGopSeconds);
        if (source == mpeg) {
            EXPECT_EQ(mediatest::DecodeErrors(created[0]), "");
        }
    }
    EXPECT_EQ(m_messages, Strings{});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), Strings{});
}

// Several clips take their suffixes; the file kind is the source's, not the
// one of the path asked for.
TEST_F(ClipCut, SeveralClipsTakeTheirSuffixes)
{
    FakeProgram("ffmpeg", "for a; do out=$a; done; echo cut > \"$out\"\n");
    const std::string source = m_dir.Path() + "/day1.mpeg";
    qvtest::WriteText(source, "video");
    CVideoClipCollection collection;
    collection.Add(Clip(source, 1000, 1000, "-12_3 - 12_9"));
    collection.Add(Clip("", 0, 0, "-13_1 - 13_2"));  // no source: skipped
    collection.Add(Clip(source, 3000, 1000, "-14_1 - 15_2"));
    Strings created;
    ASSERT_TRUE(collection.SaveClips(Out() + "/dep", created));
    EXPECT_EQ(created, (Strings{Out() + "/dep-12_3 - 12_9.mpeg", Out() + "/dep-14_1 - 15_2.mpeg"}));
    EXPECT_EQ(qvtest::ReadText(created[1]), "cut\n");
}

// The rename that puts the cut in place fails: the old clip stays whole and
// the failure is said; the temporary is gone.
TEST_F(ClipCut, AFailedPlacementKeepsTheOldFile)
{
    FakeProgram("ffmpeg", "for a; do out=$a; done; echo new clip > \"$out\"\n");
    const std::string source = m_dir.Path() + "/day1.mpg";
    qvtest::WriteText(source, "video");
    const std::string target = Out() + "/dep.mpg";
    qvtest::WriteText(target, "old clip");
    FaultyFileSystem fs([&](const Call& call) {
        return call.op == Op::Rename && call.target == target ? Fault::Error(EIO) : Fault::None();
    });
    CVideoClipCollection collection;
    collection.Add(Clip(source, 1000, 1000));
    Strings created;
    EXPECT_FALSE(collection.SaveClips(Out() + "/dep", created));
    EXPECT_EQ(qvtest::ReadText(target), "old clip");
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].rfind("Failed to copy\n", 0), 0u) << m_messages[0];
    EXPECT_EQ(m_messages[1], "Failed to create video clip file to\n" + target);
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{"dep.mpg"});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), Strings{});

    // A new file that cannot be moved in: nothing at the destination.
    ASSERT_EQ(::unlink(target.c_str()), 0);
    m_messages.clear();
    EXPECT_FALSE(collection.SaveClips(Out() + "/dep", created));
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), Strings{});
}

// The state letter of /proc/<pid>/stat; 0 once the process is gone.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

// A cutter that hangs (with a helper of its own) is cancelled by the user:
// both end with the group, the cut throws the cancel, nothing is left.
TEST_F(ClipCut, CancelEndsAHangingCutterWithItsGroup)
{
    const std::string pids = m_dir.Path() + "/pids";
    FakeProgram("ffmpeg", "/bin/sleep 300 &\necho $$ $! > '" + pids + ".part'\n/bin/mv '" + pids + ".part' '" + pids +
                              "'\nfor a; do out=$a; done; echo part > \"$out\"\nwait\n");
    const std::string source = m_dir.Path() + "/day1.mpg";
    qvtest::WriteText(source, "video");
    const LongProcessRunner before = SetLongProcessRunner([&](ILongProcess& job) {
        if (!job.Start())
            return 2;
        bool succeeded = false;
        for (int i = 0; i < 500 && !qvtest::Exists(pids); ++i) {
            EXPECT_FALSE(job.WaitForCompletion(succeeded));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        job.Cancel();
        return 2;
    });
    CVideoClip clip = Clip(source, 1000, 1000);
    int type = -1;
    std::string text;
    try {
        (void)clip.Cut(Out() + "/dep.mpg");
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        type = e->GetType();
        text = e->GetError();
    }
    SetLongProcessRunner(before);
    EXPECT_EQ(type, kSDErrorCancelled);
    EXPECT_EQ(text, "The user cancelled the operation.");
    pid_t shell = 0, sleeper = 0;
    std::ifstream(pids) >> shell >> sleeper;
    ASSERT_GT(sleeper, 0);
    // The sleeper, an orphan now, is reaped by whoever adopted it.
    for (int i = 0; i < 200 && ProcessState(sleeper) != 0 && ProcessState(sleeper) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessState(shell) == 0 || ProcessState(shell) == 'Z');
    EXPECT_TRUE(ProcessState(sleeper) == 0 || ProcessState(sleeper) == 'Z');
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), Strings{});
    EXPECT_EQ(m_messages, Strings{});
}

// Cutters that fail: killed by a signal after writing part of the cut, or
// ending with a failure. Either is said once and leaves no file.
TEST_F(ClipCut, ACutterThatDiesLeavesNothing)
{
    struct Row {
        const char* name;
        const char* end;
    } rows[] = {{"killed", "kill -KILL $$\n"}, {"failed", "exit 1\n"}};
    const std::string source = m_dir.Path() + "/day1.mpg";
    qvtest::WriteText(source, "video");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_messages.clear();
        FakeProgram("ffmpeg", std::string("for a; do out=$a; done; echo part > \"$out\"\n") + row.end);
        CVideoClipCollection collection;
        collection.Add(Clip(source, 1000, 1000));
        Strings created;
        EXPECT_FALSE(collection.SaveClips(Out() + "/dep", created));
        EXPECT_EQ(m_messages, Strings{"Failed to create video clip file to\n" + Out() + "/dep.mpg"});
        EXPECT_EQ(qvtest::FolderNames(Out()), Strings{});
        EXPECT_EQ(qvtest::FolderNames(Tmp()), Strings{});
    }
}

// Nothing to cut with: a missing ffmpeg is said and is no cancel; a media
// file that went away is said once; WMV without ffmpeg says so.
TEST_F(ClipCut, MissingProgramsAndFilesAreSaidOnce)
{
    m_path = std::make_unique<qvtest::ScopedEnv>("PATH", Bin().c_str());  // no ffmpeg
    const std::string mpeg = m_dir.Path() + "/day1.mpg";
    qvtest::WriteText(mpeg, "video");
    {
        CVideoClipCollection collection;
        collection.Add(Clip(mpeg, 1000, 1000));
        Strings created;
        EXPECT_FALSE(collection.SaveClips(Out() + "/dep", created));  // no throw: nothing was cancelled
        ASSERT_EQ(m_messages.size(), 2u);
        EXPECT_EQ(m_messages[0].rfind("Could not find application support file!\n", 0), 0u) << m_messages[0];
        EXPECT_EQ(m_messages[1], "Failed to create video clip file to\n" + Out() + "/dep.mpg");
    }
    m_messages.clear();
    {
        CVideoClipCollection collection;
        collection.Add(Clip(m_dir.Path() + "/removed.mpg", 1000, 1000));
        Strings created;
        EXPECT_FALSE(collection.SaveClips(Out() + "/dep", created));
        EXPECT_EQ(m_messages, Strings{"The video file\n" + m_dir.Path() +
                                      "/removed.mpg\ncannot be found. It may have been moved or deleted."});
    }
    m_messages.clear();
    EXPECT_FALSE(IsWmvRuntimeInstalled());
    EXPECT_FALSE(Clip(mpeg, 0, 1000).Cut(Out() + "/dep.wmv"));
    CSaveWmvClip job(m_dir.Path() + "/day1.wmv", Out() + "/dep.wmv", 0, 1000);
    EXPECT_FALSE(job.Start());
    EXPECT_EQ(m_messages, (Strings{"Failed to install WMF support.",
                                   "WMV support is not installed!\nThe application cannot save video clips from the "
                                   "transcript at this time."}));
    m_messages.clear();
    EXPECT_FALSE(Clip(mpeg, 0, 1000).Cut(Out() + "/dep.avi"));
    EXPECT_EQ(m_messages, Strings{"Video clips can only be created from MPEG and WMV video files."});
}

// No private folder can be made: the job does not start and says why; the
// cut fails, and it is no cancel.
TEST_F(ClipCut, NoPrivateFolderIsAFailure)
{
    FakeProgram("ffmpeg", "exit 0\n");
    const std::string source = m_dir.Path() + "/day1.mpg";
    qvtest::WriteText(source, "video");
    qvtest::ScopedEnv noTmp("TMPDIR", (m_dir.Path() + "/missing").c_str());
    EXPECT_FALSE(Clip(source, 1000, 1000).Cut(Out() + "/dep.mpg"));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Failed to create a temporary folder in\n" + m_dir.Path() + "/missing/\n", 0), 0u)
        << m_messages[0];
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{});
}

}  // namespace
