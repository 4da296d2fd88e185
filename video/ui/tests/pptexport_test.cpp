// The clips' export to a presentation through LibreOffice, as the user
// drives it: the clip files cut beside the presentation, the slides in
// selection order (read back by outside tools, platform/slides'
// pptxreader.h), the existing-presentation dialog, the questions about clip
// files already there, cancels and failures that write nothing, and a
// failed write that keeps the old presentation.
#include "video/ui/pptexport.h"

#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "platform/slides/slides.h"
#include "platform/slides/tests/pptxreader.h"
#include "adapters/ui/modal.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"
#include "video/pptclipfile.h"
#include "views/tests/bundletranscripts.h"

#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <map>

namespace {

constexpr char kPptGuid[] = "{5A1D0000-0000-4000-8000-00000000C11E}";

CVideoClipForUI PptClip(int pageIndex, int fromLine, int toLine, int shownPage, const std::string& description)
{
    return CVideoClipForUI(CTranscriptRange(CTranscriptPoint(pageIndex, fromLine, 0), CTranscriptPoint(pageIndex, toLine, 0)),
                           CTranscriptRange(CTranscriptPoint(shownPage, fromLine, 0), CTranscriptPoint(shownPage, toLine, 0)),
                           description);
}

class PptExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::slides::SetScriptPath(QV_SLIDES_SCRIPT);
        if (!slidestest::OutsideToolsPresent() || !IsPowerPointRegistered())
            GTEST_SKIP() << "LibreOffice Impress, its UNO bridge, unzip or xmllint is missing";
        ASSERT_EQ(::mkdir(Tmp().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Out().c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\PptExportTest"));
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(Data());
        ASSERT_TRUE(qvtest::AddTestimonyTranscript(*m_manager, Tmp(), kPptGuid, "Smith"));

        m_context.transcript = CContentId(0, kPptGuid);
        m_context.currentVideoPath = Out() + "/source.mpg";
        m_context.transcriptName = "Smith";
        m_context.selectClipRange = [this](const CTranscriptRange& range) { m_selected.push_back(range); };
        m_oldReport = SetSDReportHook([this](const std::string& text, unsigned) {
            m_reports.push_back(text);
            for (const auto& [start, answer] : m_answers) {
                if (text.rfind(start, 0) == 0)
                    return answer;
            }
            return kIdOk;
        });
        m_answers["Open new slide in PowerPoint?"] = kIdNo;
    }
    void TearDown() override
    {
        if (m_manager == nullptr)
            return;
        SetSDReportHook(m_oldReport);
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Data() const { return m_dir.Path() + "/data"; }
    std::string Out() const { return m_dir.Path() + "/out"; }

    // The cut as the clip pane makes it: the file takes the source's
    // extension (here the same .mpg).
    CreateClipFileFn Cutter()
    {
        return [this](const std::string& outputPath, const CVideoClipForUI& clip, std::string& made) {
            m_cuts.push_back(outputPath);
            if (m_cancelAt == static_cast<int>(m_cuts.size()))
                THROW_SD_CANCEL();
            if (m_failAt == static_cast<int>(m_cuts.size()))
                return false;
            made = outputPath;
            qvtest::WriteText(made, "video of " + clip.GetLocationText());
            return true;
        };
    }

    // The existing-presentation dialog answered with choice (0 Append, 1
    // Overwrite), or cancelled with -1.
    void AnswerExistingWith(int choice)
    {
        m_modal.reset();  // the hook before goes first, or its end would clear this one
        m_modal = std::make_unique<CScopedModalHook>([this, choice](QDialog& dialog) {
            auto* exists = dynamic_cast<CPresentationExistsDlg*>(&dialog);
            EXPECT_NE(exists, nullptr);
            if (exists == nullptr || choice < 0)
                return static_cast<int>(QDialog::Rejected);
            m_dialogText = exists->GetMessage()->text().toStdString();
            (choice == 1 ? exists->GetOverwriteButton() : exists->GetAppendButton())->setChecked(true);
            return static_cast<int>(QDialog::Accepted);
        });
    }

    std::vector<slidestest::SlideSeen> Slides(const std::string& path)
    {
        const auto slides = slidestest::ReadPresentation(path);
        EXPECT_TRUE(slides) << path;
        return slides ? *slides : std::vector<slidestest::SlideSeen>{};
    }

    qvtest::TempDir m_dir{"pptexport-"};
    CBundleManager* m_manager = nullptr;
    SClipPaneContext m_context;
    std::vector<CTranscriptRange> m_selected;
    std::vector<std::string> m_cuts;
    std::vector<std::string> m_reports;
    std::map<std::string, int> m_answers;
    std::unique_ptr<CScopedModalHook> m_modal;
    std::string m_dialogText;
    int m_cancelAt = 0;
    int m_failAt = 0;
    SDReportHook m_oldReport;
};

// Two clips to a new file: each cut beside it under the presentation's
// title and its location, the lines selected in the transcript in turn, and
// a presentation of exactly two slides in that order: description, each
// line as "%d:%02d  text", the clip's video.
TEST_F(PptExport, TwoClipsMakeTwoSlidesInOrder)
{
    const std::string path = Out() + "/dep.ppt";
    const std::vector<CVideoClipForUI> clips = {PptClip(0, 3, 4, 12, "Q: why?"), PptClip(1, 1, 2, 14, "Second clip")};
    SaveAsPpt(m_context, clips, path, Cutter());

    EXPECT_EQ(m_cuts, (std::vector<std::string>{Out() + "/dep-12_3 - 12_4.mpg", Out() + "/dep-14_1 - 14_2.mpg"}));
    ASSERT_EQ(m_selected.size(), 2u);
    EXPECT_EQ(m_selected[1], clips[1].GetClipRange());
    EXPECT_EQ(m_reports, std::vector<std::string>{"Open new slide in PowerPoint?"});
    const auto slides = Slides(path);
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0].paragraphs, (std::vector<std::string>{"Q: why?", "1:03  Q.  Where were you on page 1?",
                                                              "1:04  A.  At home."}));
    EXPECT_EQ(slides[0].videos, std::vector<std::string>{slidestest::FileUrlOf(m_cuts[0])});
    EXPECT_EQ(slides[1].paragraphs.front(), "Second clip");
    EXPECT_EQ(slides[1].videos, std::vector<std::string>{slidestest::FileUrlOf(m_cuts[1])});
}

// An existing presentation: the dialog names it; Append keeps its slides
// first and adds the new one last; Overwrite leaves exactly the new one.
TEST_F(PptExport, AppendOrOverwriteAnExistingPresentation)
{
    const std::string path = Out() + "/dep.ppt";
    SaveAsPpt(m_context, {PptClip(0, 3, 4, 12, "First")}, path, Cutter());
    ASSERT_EQ(Slides(path).size(), 1u);

    AnswerExistingWith(0);
    SaveAsPpt(m_context, {PptClip(1, 5, 6, 14, "Appended")}, path, Cutter());
    EXPECT_EQ(m_dialogText, "The file dep.ppt already exists.");
    auto slides = Slides(path);
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0].paragraphs.front(), "First");
    EXPECT_EQ(slides[1].paragraphs.front(), "Appended");
    // The slide brought over from the template keeps its look: the title
    // at 24 points, the lines at 11, as on a slide of a new file.
    EXPECT_EQ(slides[1].sizes, slides[0].sizes);
    EXPECT_EQ(slides[1].sizes.front(), "2400");

    AnswerExistingWith(1);
    SaveAsPpt(m_context, {PptClip(2, 7, 7, 15, "Alone")}, path, Cutter());
    slides = Slides(path);
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0].paragraphs,
              (std::vector<std::string>{"Alone", "3:07  Q.  Where were you on page 3?"}));
}

// The ways an export stops before anything is written: the presentation and
// the clip files cut before stay as they were.
TEST_F(PptExport, StopsWriteNoPresentation)
{
    const std::string path = Out() + "/dep.ppt";
    const std::vector<CVideoClipForUI> three = {PptClip(0, 1, 2, 1, "a"), PptClip(0, 3, 4, 1, "b"),
                                                PptClip(0, 5, 6, 1, "c")};
    {
        SCOPED_TRACE("the user cancels the second cut");
        m_cancelAt = 2;
        SaveAsPpt(m_context, three, path, Cutter());
        EXPECT_EQ(m_reports, std::vector<std::string>{"Video clip creation canceled"});
        EXPECT_EQ(m_cuts.size(), 2u);
        EXPECT_TRUE(qvtest::Exists(m_cuts[0])) << "the first clip's file stays";
        EXPECT_FALSE(qvtest::Exists(path));
        std::remove(m_cuts[0].c_str());
    }
    {
        SCOPED_TRACE("a cut that answers false");
        m_cancelAt = 0;
        m_failAt = 1;
        m_cuts.clear();
        m_reports.clear();
        SaveAsPpt(m_context, three, path, Cutter());
        EXPECT_EQ(m_cuts.size(), 1u);
        EXPECT_TRUE(m_reports.empty());
        EXPECT_FALSE(qvtest::Exists(path));
        m_failAt = 0;
    }
    {
        SCOPED_TRACE("Cancel to a clip file already there");
        m_cuts.clear();
        m_reports.clear();
        const std::string second = Out() + "/dep-1_3 - 1_4.mpg";
        qvtest::WriteText(second, "an earlier cut");
        m_answers["The following file already exists"] = kIdCancel;
        SaveAsPpt(m_context, three, path, Cutter());
        EXPECT_EQ(m_reports, std::vector<std::string>{"The following file already exists\n" + second +
                                                      "\nOverwrite the file?"});
        EXPECT_EQ(m_cuts.size(), 1u);
        EXPECT_EQ(qvtest::ReadText(second), "an earlier cut");
        EXPECT_FALSE(qvtest::Exists(path));
    }
    {
        SCOPED_TRACE("Cancel in the existing-presentation dialog");
        qvtest::WriteText(path, "someone's presentation");
        m_cuts.clear();
        AnswerExistingWith(-1);
        SaveAsPpt(m_context, three, path, Cutter());
        EXPECT_TRUE(m_cuts.empty());
        EXPECT_EQ(qvtest::ReadText(path), "someone's presentation");
    }
}

// A clip whose lines cannot be read from its transcript (here a damaged
// file): a box names the clip, nothing is cut, and no presentation is made
// or changed.
TEST_F(PptExport, UnreadableTranscriptLinesNameTheClipAndWriteNothing)
{
    const std::string path = Out() + "/dep.ppt";
    qvtest::WriteText(m_manager->GetTranscriptNativeFile(m_context.transcript).native(), "no transcript in here");
    const std::string said =
        "The transcript lines of the clip 12:3 - 12:4 cannot be read, so no presentation was written.";
    SaveAsPpt(m_context, {PptClip(0, 3, 4, 12, "Q: why?"), PptClip(1, 1, 2, 14, "Second clip")}, path, Cutter());
    EXPECT_EQ(m_reports, std::vector<std::string>{said});
    EXPECT_TRUE(m_cuts.empty());
    EXPECT_FALSE(qvtest::Exists(path));

    SCOPED_TRACE("appending to a presentation there");
    qvtest::WriteText(path, "someone's presentation");
    m_reports.clear();
    AnswerExistingWith(0);
    SaveAsPpt(m_context, {PptClip(0, 3, 4, 12, "Q: why?")}, path, Cutter());
    EXPECT_EQ(m_reports, std::vector<std::string>{said});
    EXPECT_EQ(qvtest::ReadText(path), "someone's presentation");
}

// No to a clip file already there: that clip is not cut again and its
// slide links the file that is there; Yes cuts it again.
TEST_F(PptExport, ClipFileAlreadyThere)
{
    const std::string path = Out() + "/dep.ppt";
    const std::vector<CVideoClipForUI> two = {PptClip(0, 1, 2, 1, "kept"), PptClip(0, 3, 4, 1, "cut again")};
    const std::string first = Out() + "/dep-1_1 - 1_2.mpg";
    const std::string second = Out() + "/dep-1_3 - 1_4.mpg";
    qvtest::WriteText(first, "an earlier cut");
    qvtest::WriteText(second, "an earlier cut");
    int asked = 0;
    SetSDReportHook([&](const std::string& text, unsigned) {
        m_reports.push_back(text);
        if (text.rfind("The following file already exists", 0) == 0)
            return ++asked == 1 ? kIdNo : kIdYes;
        return kIdNo;
    });
    SaveAsPpt(m_context, two, path, Cutter());
    EXPECT_EQ(m_cuts, std::vector<std::string>{second});
    EXPECT_EQ(qvtest::ReadText(first), "an earlier cut");
    const auto slides = Slides(path);
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0].videos, std::vector<std::string>{slidestest::FileUrlOf(first)});
    EXPECT_EQ(slides[1].videos, std::vector<std::string>{slidestest::FileUrlOf(second)});
}

// The presentation cannot be put in place: the appended one keeps every
// byte and the user is told.
TEST_F(PptExport, FailedWriteKeepsTheOldPresentationAndSaysSo)
{
    const std::string path = Out() + "/dep.ppt";
    SaveAsPpt(m_context, {PptClip(0, 3, 4, 12, "First")}, path, Cutter());
    const std::string before = qvtest::ReadText(path);
    ASSERT_FALSE(before.empty());
    m_reports.clear();
    AnswerExistingWith(0);
    {
        platform::fs::FaultScope faults([&](platform::fs::Op op, const std::string& file, int64_t, size_t) {
            return op == platform::fs::Op::Rename && file.rfind(Out(), 0) == 0 ? EIO : 0;
        });
        SaveAsPpt(m_context, {PptClip(1, 5, 6, 14, "Lost")}, path, Cutter());
    }
    EXPECT_EQ(m_reports, std::vector<std::string>{"Error creating Power Point slide for video clip"});
    EXPECT_EQ(qvtest::ReadText(path), before);
}

// A presentation open in a LibreOffice elsewhere: the user is asked to
// close it; Cancel saves nothing, Retry once it is closed saves.
TEST_F(PptExport, OpenPresentationAsksToRetry)
{
    const std::string path = Out() + "/dep.ppt";
    qvtest::WriteText(path, "someone's presentation");
    const std::string lock = platform::slides::LockFilePathOf(path);
    qvtest::WriteText(lock, ",someone,elsewhere.example,19.12.2026 10:00,file:///home/someone/.config/libreoffice/4;");
    const std::string video = Out() + "/v.mpg";
    qvtest::WriteText(video, "video");
    {
        CPptVideoClipFile file(QV_CLIP_TEMPLATE, false);
        file.AddSlide(std::make_shared<CQvPPTVideoSlide>("Title", "1:01  line\r\n", video));
        m_answers["The file is open in PowerPoint."] = kIdCancel;
        EXPECT_FALSE(file.SaveAs(path, true));
        EXPECT_EQ(file.GetSlideCount(), 0u);
        EXPECT_EQ(qvtest::ReadText(path), "someone's presentation");
    }
    {
        CPptVideoClipFile file(QV_CLIP_TEMPLATE, false);
        file.AddSlide(std::make_shared<CQvPPTVideoSlide>("Title", "1:01  line\r\n", video));
        m_reports.clear();
        SetSDReportHook([&](const std::string& text, unsigned) {
            m_reports.push_back(text);
            std::remove(lock.c_str());  // closed meanwhile
            return kIdRetry;
        });
        EXPECT_TRUE(file.SaveAs(path, true)) << ::testing::PrintToString(m_reports);
        EXPECT_EQ(m_reports, std::vector<std::string>{"The file is open in PowerPoint. Please close PowerPoint and retry."});
    }
    const auto slides = Slides(path);
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0].paragraphs, (std::vector<std::string>{"Title", "1:01  line"}));
}

// The dialog: the file's name, Append chosen at the start.
TEST(PresentationExistsDlg, NamesTheFileAndStartsWithAppend)
{
    CPresentationExistsDlg dialog("/some/where/Smith deposition.ppt", nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Existing Power Point File");
    EXPECT_EQ(dialog.GetMessage()->text(), "The file Smith deposition.ppt already exists.");
    EXPECT_FALSE(dialog.IsOverwrite());
    dialog.GetOverwriteButton()->setChecked(true);
    EXPECT_TRUE(dialog.IsOverwrite());
    EXPECT_EQ(dialog.GetChoice(), 1);
    dialog.GetAppendButton()->setChecked(true);
    EXPECT_EQ(dialog.GetChoice(), 0);
}

}  // namespace
