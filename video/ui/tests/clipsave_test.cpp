// The clip pane's Save As: the names it proposes, the dialog that keeps the
// extension in step with the type, and the clip files cut for one or
// several clips, with every question naming the file actually written.
// A cutter of the test's own records its arguments; one run cuts with the
// real ffmpeg and checks the file with ffprobe and ffmpeg's decoders.
#include "video/ui/clipsaveas.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "adapters/media/tests/mediafixtures.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/settings.h"
#include "video/historicalvideodoc.h"
#include "video/videoclipcut.h"
#include "views/tests/bundletranscripts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Strings = std::vector<std::string>;

constexpr char kGuid[] = "{5C1A7E00-0000-4000-8000-00000000C11B}";
constexpr int kYes = 6, kNo = 7, kCancel = 2;

// A clip of page index 0 (printed page 1), lines first to last.
CVideoClipForUI Clip(int first, int last, const std::string& description = "New video clip")
{
    return CVideoClipForUI(CTranscriptRange(CTranscriptPoint(0, uint8_t(first), 0), CTranscriptPoint(0, uint8_t(last), 0)),
                           CTranscriptRange(CTranscriptPoint(1, uint8_t(first), 0), CTranscriptPoint(1, uint8_t(last), 0)),
                           description);
}

TEST(ClipSaveNames, ProposalsAndFilters)
{
    EXPECT_EQ(DefaultClipFileName("Deposition of Ann Lee", {Clip(3, 9, "Q: why?")}), "Q_ why. 1_3");
    EXPECT_EQ(DefaultClipFileName("Lee: day 1", {Clip(3, 9), Clip(12, 14)}), "Lee_ day 1");
    const std::string name = DefaultClipFileName("t", {Clip(3, 9, std::string(300, 'x'))});
    EXPECT_EQ(name.size(), 251u);
    EXPECT_EQ(name.substr(246), "x 1_3");
    // Printed numbers unknown: the page index counted from 1.
    EXPECT_EQ(DefaultClipFileName("t", {CVideoClipForUI(CTranscriptRange(CTranscriptPoint(4, 7, 0),
                                                                         CTranscriptPoint(4, 12, 0)),
                                                        {}, "d")}),
              "d 5_7");
    EXPECT_EQ(ReplaceFileNameCharacters("a\\b/c:d;e*f?g\"h<i>j|k"), "a-b-c_d_e+f.g`h{i}j-k");
    EXPECT_EQ(ClipSaveAsFilter("mpg"), "Video file (*.mpg)|*.mpg|PowerPoint File (*.ppt)|*.ppt||");
    EXPECT_EQ(CSaveClipFileDialog::GetFilterExtension(ClipSaveAsFilter("mpeg"), 1), "mpeg");
    EXPECT_EQ(CSaveClipFileDialog::GetFilterExtension(ClipSaveAsFilter("mpeg"), 2), "ppt");
    EXPECT_EQ(CSaveClipFileDialog::GetFilterExtension(ClipSaveAsFilter("mpeg"), 3), "");
    EXPECT_EQ(CSaveClipFileDialog::GetFilterExtension(ClipSaveAsFilter("mpeg"), 0), "");
    EXPECT_EQ(MakeClipFileTitle("dep", Clip(3, 9)), "dep-1_3 - 1_9");
    EXPECT_EQ(ClipFilePathFor("/out/clip.ppt", "e:\\video\\day1.mpeg"), "/out/clip.mpeg");
    EXPECT_EQ(ClipFilePathFor("/out.d/clip", "/v/a.wmv"), "/out.d/clip.wmv");
}

// Picking the presentation type turns a typed dep.mpg into dep.ppt, and the
// video type turns it back.
TEST(ClipSaveDialog, TheTypeSetsTheExtension)
{
    qvtest::TempDir dir;
    CSaveClipFileDialog dialog("mpg", dir.Path() + "/dep.mpg", ClipSaveAsFilter("mpg"), nullptr);
    ASSERT_EQ(dialog.nameFilters(), (QStringList{"Video file (*.mpg)", "PowerPoint File (*.ppt)"}));
    EXPECT_EQ(dialog.TypedName(), "dep.mpg");
    dialog.selectNameFilter(dialog.nameFilters()[1]);
    EXPECT_EQ(dialog.TypedName(), "dep.ppt");
    EXPECT_EQ(dialog.defaultSuffix(), "ppt");
    dialog.selectNameFilter(dialog.nameFilters()[0]);
    EXPECT_EQ(dialog.TypedName(), "dep.mpg");
    EXPECT_EQ(dialog.defaultSuffix(), "mpg");
}

// A bundle with one transcript of three pages, its synchronisation data
// (one source; page index 0, line index i at 61 s + (i - 2) x 10.75 s, so
// that lines 3 to 9 run from 1:01 to 2:05.5), a cutter on PATH, and the
// messages and questions with their scripted answers.
class ClipSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& folder : {Tmp(), Data(), Out(), Bin()})
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\ClipSaveTest"));
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(Data());
        ASSERT_TRUE(qvtest::AddTestimonyTranscript(*m_manager, Tmp(), kGuid, "Lee"));
        WriteSync(61000, 10750, "D:\\depo\\day1.mpeg");
        m_source = m_dir.Path() + "/day1.mpeg";
        qvtest::WriteText(m_source, "video");
        m_context.transcript = CContentId(0, kGuid);
        m_context.document = &m_document;
        m_context.currentVideoPath = m_source;
        m_context.transcriptName = "Lee";
        // Records its arguments and writes the clip.
        FakeCutter("echo \"$@\" >> '" + Log() + "'\nfor a; do out=$a; done; echo clip > \"$out\"\n");
    }
    void TearDown() override
    {
        SetSDReportHook(m_before);
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Data() const { return m_dir.Path() + "/data"; }
    std::string Out() const { return m_dir.Path() + "/out"; }
    std::string Bin() const { return m_dir.Path() + "/bin"; }
    std::string Log() const { return m_dir.Path() + "/cuts.log"; }

    void WriteSync(uint32_t at2, uint32_t step, const std::string& source)
    {
        CVideoSyncSource sync{source, "", -1, {}};
        for (int32_t i = 0; i < 25; ++i)
            sync.points.push_back({0, i, uint32_t(int64_t(at2) + (i - 2) * int64_t(step))});
        const std::string path = m_dir.Path() + "/sync-" + std::to_string(++m_syncs) + ".xml";
        ASSERT_EQ(WriteHistoricalVideoFile(path, {}, {sync}), 0);
        ASSERT_TRUE(m_document.Open(path));
    }
    void FakeCutter(const std::string& script)
    {
        const std::string path = Bin() + "/ffmpeg";
        qvtest::WriteText(path, "#!/bin/sh\n" + script);
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    }
    // Answers the questions in turn (then Yes); records every text.
    void Answer(std::vector<int> answers) { m_answers = std::move(answers); }
    Strings Cuts() const { return qvtest::Exists(Log()) ? Lines(qvtest::ReadText(Log())) : Strings{}; }
    static Strings Lines(const std::string& text)
    {
        Strings lines;
        size_t begin = 0;
        for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
            lines.push_back(text.substr(begin, end - begin));
        return lines;
    }
    static std::string Exists(const std::string& path) { return "The following file already exists\n" + path + "\nOverwrite the file?"; }

    qvtest::TempDir m_dir{"clipsave-"};
    qvtest::ScopedEnv m_xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_dataHome{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    qvtest::ScopedEnv m_registryEnv{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    // The test's cutter first, the real tools after it.
    qvtest::ScopedEnv m_pathEnv{"PATH", (m_dir.Path() + "/bin:/usr/bin:/bin").c_str()};
    CBundleManager* m_manager = nullptr;
    CHistoricalVideoDocument m_document;
    int m_syncs = 0;
    std::string m_source;
    SClipPaneContext m_context;
    Strings m_messages;
    std::vector<int> m_answers;
    SDReportHook m_before = SetSDReportHook([this](const std::string& text, unsigned) {
        m_messages.push_back(text);
        if (m_answers.empty())
            return kYes;
        const int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    });
};

// One clip: the times of its first and last line reach ffmpeg, the file
// takes the source's extension, and it is offered for viewing.
TEST_F(ClipSave, OneClipCutsItsRange)
{
    Answer({kNo});  // not viewed
    const Strings temporaries = qvtest::FolderNames(Tmp());
    SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/clip.ppt");
    const Strings cuts = Cuts();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].rfind("-nostdin -y -loglevel error -ss 59.000 -i " + m_source +
                                " -ss 2.000 -t 64.500 -c copy -f vob " + Tmp() + "/",
                            0),
              0u)
        << cuts[0];
    EXPECT_EQ(qvtest::ReadText(Out() + "/clip.mpeg"), "clip\n");
    EXPECT_EQ(m_messages, Strings{"Would you like to view the new video clip?"});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), temporaries);
}

// Yes to viewing the clip hands the file made to the desktop opener; when
// the opener finds no program for it, the user is told rather than left
// waiting for a player that never comes.
TEST_F(ClipSave, ViewingTheClipWithNoProgramIsTold)
{
    const std::string opened = m_dir.Path() + "/opened.log";
    const std::string opener = Bin() + "/xdg-open";
    qvtest::WriteText(opener, "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
    ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
    Answer({kYes});
    SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/seen.mpg");
    EXPECT_EQ(m_messages, Strings{"Would you like to view the new video clip?"});
    EXPECT_EQ(qvtest::ReadText(opened), Out() + "/seen.mpeg\n");

    qvtest::WriteText(opener, "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    m_messages.clear();
    Answer({kYes});
    SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/unseen.mpg");
    EXPECT_EQ(m_messages, (Strings{"Would you like to view the new video clip?",
                                   "The new video clip was saved as\n" + Out() +
                                       "/unseen.mpeg\nbut no program was found to open it."}));
    EXPECT_EQ(qvtest::ReadText(Out() + "/unseen.mpeg"), "clip\n");
}

// An existing file is asked about by the name actually written (the
// source's .mpeg, not the chosen .mpg); No and Cancel make nothing.
TEST_F(ClipSave, OneClipAsksAboutTheFileWritten)
{
    qvtest::WriteText(Out() + "/dep.mpeg", "old");
    for (int answer : {kNo, kCancel}) {
        m_messages.clear();
        Answer({answer});
        SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/dep.mpg");
        EXPECT_EQ(m_messages, Strings{Exists(Out() + "/dep.mpeg")});
        EXPECT_EQ(qvtest::ReadText(Out() + "/dep.mpeg"), "old");
    }
    EXPECT_EQ(Cuts(), Strings{});
    m_messages.clear();
    Answer({kYes, kNo});
    SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/dep.mpg");
    EXPECT_EQ(m_messages, (Strings{Exists(Out() + "/dep.mpeg"), "Would you like to view the new video clip?"}));
    EXPECT_EQ(qvtest::ReadText(Out() + "/dep.mpeg"), "clip\n");
}

// Several clips go beside the chosen name, each named by its location. No
// skips a clip whose file exists, Cancel ends the command and keeps what
// was cut before.
TEST_F(ClipSave, SeveralClipsAnswerEachQuestion)
{
    const std::vector<CVideoClipForUI> clips{Clip(3, 9), Clip(12, 14), Clip(15, 20)};
    const std::string second = Out() + "/dep-1_12 - 1_14.mpeg";
    qvtest::WriteText(second, "old");
    Answer({kNo});
    SaveClipFiles(m_context, clips, Out() + "/dep.mpg");
    EXPECT_EQ(m_messages, Strings{Exists(second)});
    EXPECT_EQ(qvtest::FolderNames(Out()),
              (Strings{"dep-1_12 - 1_14.mpeg", "dep-1_15 - 1_20.mpeg", "dep-1_3 - 1_9.mpeg"}));
    EXPECT_EQ(qvtest::ReadText(second), "old");

    qvtest::TempDir other("clipsave-out-");
    qvtest::WriteText(other.Path() + "/dep-1_12 - 1_14.mpeg", "old");
    m_messages.clear();
    Answer({kCancel});
    SaveClipFiles(m_context, clips, other.Path() + "/dep.mpg");
    EXPECT_EQ(qvtest::FolderNames(other.Path()), (Strings{"dep-1_12 - 1_14.mpeg", "dep-1_3 - 1_9.mpeg"}));
}

// The user cancels the cut of the second of three clips: the message, the
// first clip's file kept, nothing more cut.
TEST_F(ClipSave, CancellingASecondCutKeepsTheFirst)
{
    int jobs = 0;
    const LongProcessRunner before = SetLongProcessRunner([&](ILongProcess& job) {
        if (!job.Start())
            return 2;
        if (++jobs == 2) {
            job.Cancel();
            return 2;
        }
        bool succeeded = false;
        while (!job.WaitForCompletion(succeeded)) {
        }
        return succeeded ? 1 : 0;
    });
    const Strings temporaries = qvtest::FolderNames(Tmp());
    SaveClipFiles(m_context, {Clip(3, 9), Clip(12, 14), Clip(15, 20)}, Out() + "/dep.mpg");
    SetLongProcessRunner(before);
    EXPECT_EQ(m_messages, Strings{"Video clip creation canceled"});
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{"dep-1_3 - 1_9.mpeg"});
    EXPECT_EQ(qvtest::FolderNames(Tmp()), temporaries);
}

// No video file loaded, or a cut that fails: no file, the reason once, and
// no offer to view a clip that is not there.
TEST_F(ClipSave, NoFileMadeIsNoSuccess)
{
    SClipPaneContext noVideo = m_context;
    noVideo.currentVideoPath.clear();
    std::string made = "stale";
    EXPECT_FALSE(CreateClipFile(noVideo, made, Out() + "/dep.mpg", Clip(3, 9)));
    EXPECT_EQ(made, "");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("No video file is loaded", 0), 0u);

    m_messages.clear();
    FakeCutter("exit 1\n");
    SaveClipFiles(m_context, {Clip(3, 9)}, Out() + "/dep.mpg");
    EXPECT_EQ(m_messages, Strings{"Failed to create video clip file to\n" + Out() + "/dep.mpeg"});
    EXPECT_EQ(qvtest::FolderNames(Out()), Strings{});
}


// A first source that is neither MPEG nor WMV, or a WMV source without
// ffmpeg: the message, and no dialog.
TEST_F(ClipSave, AnUnsupportedSourceOpensNoDialog)
{
    int dialogs = 0;
    CScopedModalHook hook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    WriteSync(3000, 1000, "D:\\depo\\day1.ogv");
    RunClipSaveAs(m_context, {Clip(3, 9)});
    WriteSync(3000, 1000, "D:\\depo\\day1.wmv");
    {
        qvtest::ScopedEnv noFfmpeg("PATH", (m_dir.Path() + "/nothing").c_str());
        RunClipSaveAs(m_context, {Clip(3, 9)});
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(m_messages, (Strings{"Video clips can only be saved from MPEG and WMV video files.",
                                   "WMV support is not installed!\nThe application cannot save video clips from the "
                                   "transcript at this time."}));
}

// A clip that runs from one media file into the next stops at the end of
// the first (its last point, 10 s), instead of a length that wraps round.
TEST_F(ClipSave, AClipAcrossTwoFilesStopsAtTheFirstsEnd)
{
    CVideoSyncSource first{"D:\\depo\\day1.mpeg", "", -1, {}}, second{"D:\\depo\\day2.mpeg", "", -1, {}};
    for (int32_t i = 0; i < 10; ++i)
        first.points.push_back({0, i, uint32_t(1000 * (i + 1))});
    for (int32_t i = 10; i < 25; ++i)
        second.points.push_back({0, i, uint32_t(500 * (i - 9))});
    const std::string path = m_dir.Path() + "/two.xml";
    ASSERT_EQ(WriteHistoricalVideoFile(path, {}, {first, second}), 0);
    ASSERT_TRUE(m_document.Open(path));
    Answer({kNo});
    SaveClipFiles(m_context, {Clip(3, 15)}, Out() + "/dep.mpg");
    const Strings cuts = Cuts();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NE(cuts[0].find("-ss 1.000 -i " + m_source + " -ss 2.000 -t 7.000 "), std::string::npos) << cuts[0];
}

// The video window holds the second disc's file; a clip of the first is
// cut from the first disc's file beside it, and not at all when that file
// is not there.
TEST_F(ClipSave, AClipIsCutFromItsOwnMediaFile)
{
    CVideoSyncSource first{"D:\\depo\\DAY1.mpeg", "", -1, {}}, second{"E:\\depo\\day2.mpeg", "", -1, {}};
    for (int32_t i = 0; i < 10; ++i)
        first.points.push_back({0, i, uint32_t(1000 * (i + 1))});
    for (int32_t i = 10; i < 25; ++i)
        second.points.push_back({0, i, uint32_t(500 * (i - 9))});
    const std::string path = m_dir.Path() + "/two.xml";
    ASSERT_EQ(WriteHistoricalVideoFile(path, {}, {first, second}), 0);
    ASSERT_TRUE(m_document.Open(path));
    m_context.currentVideoPath = m_dir.Path() + "/day2.mpeg";
    qvtest::WriteText(m_context.currentVideoPath, "video");
    Answer({kNo});
    SaveClipFiles(m_context, {Clip(3, 5)}, Out() + "/dep.mpg");
    ASSERT_EQ(Cuts().size(), 1u);
    EXPECT_NE(Cuts()[0].find(" -i " + m_source + " "), std::string::npos) << Cuts()[0];

    ASSERT_EQ(::unlink(m_source.c_str()), 0);
    m_messages.clear();
    SaveClipFiles(m_context, {Clip(3, 5)}, Out() + "/other.mpg");
    EXPECT_EQ(Cuts().size(), 1u);
    EXPECT_EQ(m_messages, Strings{"The video file DAY1.mpeg of this clip was not found beside\n" +
                                  m_context.currentVideoPath});
}

// The whole command with the real ffmpeg: the dialog proposes the clip's
// name with the source's type first; the clip cut from the middle of a
// recording (24 s to 28 s of 40 s) is a stream of the clip's length, not
// of the source's, with pictures and sound that decode.
TEST_F(ClipSave, SaveAsCutsAWholeClip)
{
    ASSERT_TRUE(qvtest::ToolAvailable("/usr/bin/ffmpeg") && qvtest::ToolAvailable("ffprobe"));
    // The real one in the test's cutter's place, which makes the recording too.
    FakeCutter("exec /usr/bin/ffmpeg \"$@\"\n");
    ASSERT_TRUE(mediatest::MakeMpeg2(m_dir.Path() + "/real.mpg", 40));
    WriteSync(24000, 500, "D:\\depo\\real.mpg");  // lines 3 to 11: 24 s to 28 s
    m_context.currentVideoPath = m_dir.Path() + "/real.mpg";
    QString proposed;
    QStringList types;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return int(QDialog::Rejected);
        if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            proposed = edit->text();
        types = files->nameFilters();
        files->selectFile(QString::fromStdString(Out() + "/answer.mpg"));
        return int(QDialog::Accepted);
    });
    Answer({kNo});
    RunClipSaveAs(m_context, {Clip(3, 11, "Q: why?")});
    EXPECT_EQ(proposed, "Q_ why. 1_3");
    EXPECT_EQ(types, (QStringList{"Video file (*.mpg)", "PowerPoint File (*.ppt)"}));
    const std::string made = Out() + "/answer.mpg";
    const auto probe = mediatest::ProbeFile(made);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->video && probe->audio);
    EXPECT_NEAR(probe->duration, 4.0, mediatest::kGopSeconds);
    EXPECT_NEAR(mediatest::VideoSeconds(made), 4.0, mediatest::kGopSeconds);
    EXPECT_EQ(mediatest::DecodeErrors(made), "");
    EXPECT_EQ(m_messages, Strings{"Would you like to view the new video clip?"});
}

}  // namespace
