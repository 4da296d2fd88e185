// A video clip saved and viewed through the program's own start-up: the
// sample bundle's filmed deposition is opened, its Video Player command
// plays the sample video, lines of the first source's page become a clip
// through the clip pane's New Clip, and the pane's Save As cuts it with the
// real ffmpeg into the file the Save As dialog was given. The user answers
// Yes to "Would you like to view the new video clip?", but the desktop
// opener (a stand-in xdg-open on PATH) finds no program for it: the user is
// told where the clip was saved rather than left waiting for a player.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "samples/samplebundle.h"
#include "shell/longprocess.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "publisher/tests/mediasuppressions.h"
#include "testsupport/sanitizers.h"
#include "testsupport/tool.h"
#include "txcontrol/txwindow.h"
#include "video/ui/mediaclippane.h"
#include "video/ui/videopanes.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"
#include "views/viewertxui.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>


namespace {

constexpr int kVideoPlayerCommand = 33025;
constexpr char kViewQuestion[] = "Would you like to view the new video clip?";

TEST(ProgramClipView, ViewingASavedClipWithNoProgramIsTold)
{
    if (!qvtest::ToolAvailable("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed: no clip can be cut";
    const std::string samples = QV_SAMPLES_DIR;
    const std::string package = samples + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    ASSERT_TRUE(qvtest::Exists(samples + "/" + kSampleVideoSources[0].file));
    qvprogramtest::CProgramHome home{"qvprogramclipview-"};
    const std::string bin = home.Path() + "/bin", out = home.Path() + "/out";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    // The desktop's opener finds no program for the file, as xdg-open says
    // on a desktop without a video player.
    const std::string opened = home.Path() + "/opened.log";
    qvtest::WriteText(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened +
                                             "'\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                                             "exit 3\n");
    ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0700), 0);
    const char* path = std::getenv("PATH");
    qvtest::ScopedEnv pathEnv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());

    // Every box is noted. The Save As dialog is given the clip's file, the
    // cut's progress runs as it does for the user, the viewing question is
    // answered Yes, the rest accepted (the signature consent on opening, the
    // new clip's description).
    const std::string clipFile = out + "/reyes clip.mpg";
    std::vector<std::string> boxes;
    bool savedAs = false;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(clipFile));
            savedAs = true;
            return int(QDialog::Accepted);
        }
        if (auto* progress = dynamic_cast<CLongProcessDlg*>(&dialog)) {
            // The dialog ends with the cut; one that hangs is cancelled.
            bool overdue = false;
            QTimer::singleShot(60000, progress, [&] {
                overdue = true;
                progress->reject();
            });
            const int result = progress->exec();
            EXPECT_FALSE(overdue) << "the cut did not end within 60 s";
            return result;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            if (boxes.back() == kViewQuestion)
                return int(QMessageBox::Yes);
        }
        return int(QDialog::Accepted);
    });
    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);

    // The filmed deposition, opened from the tree as a reader does.
    ASSERT_TRUE(qvprogramtest::OpenTranscriptFromTree(*frame, kSampleVideoTranscriptGuid))
        << "the tree lacks the filmed deposition, or it does not open";

    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand)) << "Video Player is not offered";
    qvtest::Settle(3);
    auto* navigation = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
    ASSERT_NE(navigation, nullptr);
    CViewerTxNavigationPanel* panel = navigation->GetTranscriptsPanel();
    ASSERT_NE(panel->GetVideoPane(), nullptr);
    boxes.clear();  // a media back end that cannot play MPEG-2 here says so; the clip is cut all the same

    // Lines 2 to 6 of the first source's first page, selected as the mouse
    // button's release announces them, become a clip through New Clip.
    const SampleVideoSource& first = kSampleVideoSources[0];
    CTranscriptWnd* window = FindTranscriptWindow(frame->GetActivePage());
    ASSERT_NE(window, nullptr);
    auto* viewer = dynamic_cast<CViewerTxUI*>(window->Control());
    ASSERT_NE(viewer, nullptr);
    const CTranscriptRange lines(CTranscriptPoint(uint32_t(first.firstPage), 2, 0),
                                 CTranscriptPoint(uint32_t(first.firstPage), 6, 10));
    viewer->SetSelection(lines);
    viewer->OnSelectionChanged(true);
    CMediaClipPane* clipPane = panel->GetClipPane();
    ASSERT_NE(clipPane, nullptr);
    clipPane->UpdateControls();
    QAction* newClip = clipPane->GetToolBar()->GetButton(ID_CLIP_NEW);
    ASSERT_NE(newClip, nullptr);
    ASSERT_TRUE(newClip->isEnabled());
    newClip->trigger();
    ASSERT_EQ(clipPane->GetClips().size(), 1u) << (boxes.empty() ? "" : boxes.front());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The clip picked in the list and saved from the pane's Save As.
    ASSERT_EQ(clipPane->GetList()->topLevelItemCount(), 1);
    clipPane->GetList()->setCurrentItem(clipPane->GetList()->topLevelItem(0));
    clipPane->GetList()->topLevelItem(0)->setSelected(true);
    clipPane->UpdateControls();
    QAction* saveAs = clipPane->GetToolBar()->GetButton(ID_TX_SAVE_AS);
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(saveAs->isEnabled()) << "Save As is not offered for the picked clip";
    saveAs->trigger();
    qvtest::Settle(3);

    EXPECT_TRUE(savedAs) << "no Save As dialog";
    EXPECT_EQ(boxes, (std::vector<std::string>{kViewQuestion, "The new video clip was saved as\n" + clipFile +
                                                                  "\nbut no program was found to open it."}));
    EXPECT_EQ(qvtest::ReadText(opened), clipFile + "\n") << "the opener was not handed the clip";
    struct stat st {};
    ASSERT_EQ(::stat(clipFile.c_str(), &st), 0) << "no clip was cut";
    EXPECT_GT(st.st_size, 0);

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
