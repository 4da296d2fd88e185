// A transcript's video through the program's own start-up: the sample
// package gets synchronisation data and a clip made by ffmpeg (its folder
// remembered for the transcript, as a search before would have left it);
// the transcript's Video Player command opens the video pane, the clip
// plays and the transcript highlights the spoken lines; the command closes
// the pane again, and so does the pane's close button. A selection of the
// transcript becomes a clip through the clip pane's New Clip, and the
// clip is still listed when the program has been started again.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "video/videolocations.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "publisher/tests/mediasuppressions.h"
#include "testsupport/sanitizers.h"
#include "testsupport/tool.h"
#include "util/nativepath.h"
#include "video/historicalvideodoc.h"
#include "video/historicalvideoevents.h"
#include "txview/viewerselection.h"
#include "video/ui/mediaclippane.h"
#include "video/ui/videopanes.h"
#include "video/ui/videownd.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"
#include "views/txcontroller.h"
#include "views/viewertxui.h"
#include "txcontrol/txwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <sstream>


namespace {

constexpr int kVideoPlayerCommand = 33025;

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    return qvtest::WaitFor(done, ms);
}

// The video data a bundle carries for a filmed deposition: lines 1 to 4 of
// the first page, half a second apart; the media folder remembered for the
// transcript, as a search before would have left it.
void GiveTheTranscriptVideo(const CContentId& id, const std::string& media)
{
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    const std::string sync = bundles->GetTranscriptVideoNativeFile(id).native();
    ASSERT_FALSE(sync.empty());
    ASSERT_TRUE(qvtest::RunTool({"mkdir", "-p", sync.substr(0, sync.rfind('/'))}).has_value());
    ASSERT_EQ(WriteHistoricalVideoFile(sync, {},
                                       {{"E:\\depositions\\deposition.ogv", "DEPO 1", -1,
                                         {{0, 0, 200}, {0, 1, 700}, {0, 2, 1200}, {0, 3, 1700}}}}),
              0);
    {
        CVideoLocationDoc folders(StoredPathJoin(bundles->GetWorkingFolderPath(), kVideoLocationsFile));
        folders.SetLocation(id.GetIdText(), media + "/");
    }
    ASSERT_TRUE(bundles->FindCurrentBundle()->SetTranscriptMediaPresent(id));
}

// The errors of the log.
std::string LogErrors(const std::string& log)
{
    std::istringstream lines(qvtest::ReadText(log));
    std::string errors;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            errors += line + "\n";
    return errors;
}

TEST(ProgramVideo, TheVideoPanePlaysInStepWithTheTranscript)
{
    if (!qvtest::ToolAvailable("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed: no clip to play";
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvprogramvideo-"};
    const std::string media = home.Path() + "/media";
    ASSERT_TRUE(qvtest::RunTool({"mkdir", "-p", media}).has_value());
    ASSERT_TRUE(qvtest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                 "-t", "3", "-c:v", "libtheora", media + "/deposition.ogv"})
                    .has_value());

    std::vector<std::string> boxes;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QDialog::Accepted);
    });
    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    auto* navigation = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
    ASSERT_NE(navigation, nullptr);
    CViewerTxNavigationPanel* panel = navigation->GetTranscriptsPanel();
    CTxNavTreeCtrl* tree = panel->GetTxPane()->GetTree();
    ASSERT_NE(tree->GetRootItem(), nullptr);
    ASSERT_TRUE(tree->GetItemObject(tree->GetRootItem())->OnDoubleClick());
    qvtest::Settle(3);
    CContentId id;
    ASSERT_TRUE(frame->GetActiveTranscriptId(id));

    ASSERT_NO_FATAL_FAILURE(GiveTheTranscriptVideo(id, media));

    // Video Player, as the reader picks it.
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand));
    qvtest::Settle(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    CHistoricalVideoPane* pane = panel->GetVideoPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->IsPlaying(id.GetIdText()));
    EXPECT_GT(pane->height(), 30);
    CHistoricalVideoWnd* video = pane->GetVideoWnd();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(pane->GetCurrentVideoPath(), media + "/deposition.ogv");

    if (!WaitFor([&] { return video->GetState() == CHistoricalVideoWnd::Playing || !boxes.empty(); })) {
        ADD_FAILURE() << "the clip did not start";
    } else if (!boxes.empty()) {
        GTEST_SKIP() << "the media back end cannot play the clip here: " << boxes.front();
    }
    CTranscriptWnd* window = FindTranscriptWindow(frame->GetActivePage());
    ASSERT_NE(window, nullptr);
    auto* control = dynamic_cast<CBaseTxUI*>(window->Control());
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(WaitFor([&] { return video->GetRequested().nIndex >= 2; })) << "the video moves on line by line";
    EXPECT_TRUE(control->IsVideoHighlightOn());

    // Lines 1 to 3 selected, as the mouse button's release announces them,
    // become a clip through the clip pane's New Clip.
    CMediaClipPane* clipPane = panel->GetClipPane();
    ASSERT_NE(clipPane, nullptr);
    EXPECT_TRUE(clipPane->isVisible());
    EXPECT_TRUE(clipPane->GetClips().empty());
    auto* viewer = dynamic_cast<CViewerTxUI*>(control);
    ASSERT_NE(viewer, nullptr);
    const CTranscriptRange lines(CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 3, 10));
    viewer->SetSelection(lines);
    viewer->OnSelectionChanged(true);
    QAction* newClip = clipPane->GetToolBar()->GetButton(ID_CLIP_NEW);
    ASSERT_NE(newClip, nullptr);
    clipPane->UpdateControls();
    ASSERT_TRUE(newClip->isEnabled());
    newClip->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(clipPane->GetClips().size(), 1u);
    const CVideoClipForUI made = clipPane->GetClips()[0];
    EXPECT_EQ(made.GetClipRange(), lines);
    EXPECT_EQ(made.GetDescription(), "New video clip");
    const std::string location = made.GetLocationText();
    EXPECT_FALSE(location.empty());
    // Save As asks the panel for the media file loaded: the answer reaches
    // the clip pane as well as the question.
    struct CPathAsker : CEventProducer {
        std::string ProducerName() const override { return "ProgramVideo"; }
    } asker;
    CQvHistoricalVideoPathEvent ask(id.GetIdText());
    asker.Fire(&ask);
    EXPECT_EQ(ask.strVideoPath, media + "/deposition.ogv");
    EXPECT_EQ(clipPane->GetCurrentVideoPath(), ask.strVideoPath);

    // Video Player again closes the pane; once more opens it, and its
    // close button closes it.
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand));
    qvtest::Settle(3);
    EXPECT_EQ(panel->GetVideoPane(), nullptr);
    // The pane goes when the event loop comes round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(control->IsVideoHighlightOn()) << "closing clears the highlight";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand));
    qvtest::Settle(3);
    pane = panel->GetVideoPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    pane->GetCmdToolBar()->GetButton(ID_VIDEO_CLOSE)->trigger();
    qvtest::Settle(3);
    EXPECT_EQ(panel->GetVideoPane(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const std::string log = home.Path() + "/state/quovella/quorant/Log/quorant.log";
    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
    EXPECT_EQ(LogErrors(log), "");

    // The program started again on the same package: the clip is listed
    // when the video is played.
    CViewerAppSteps againSteps;
    CQuorantApp again(&againSteps);
    again.SetCommandLine({package});
    ASSERT_TRUE(again.InitInstance());
    frame = dynamic_cast<CViewerMainFrame*>(again.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    qvtest::Settle(3);
    boxes.clear();
    navigation = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
    ASSERT_NE(navigation, nullptr);
    panel = navigation->GetTranscriptsPanel();
    tree = panel->GetTxPane()->GetTree();
    ASSERT_NE(tree->GetRootItem(), nullptr);
    ASSERT_TRUE(tree->GetItemObject(tree->GetRootItem())->OnDoubleClick());
    qvtest::Settle(3);
    CContentId sameId;
    ASSERT_TRUE(frame->GetActiveTranscriptId(sameId));
    EXPECT_EQ(sameId.GetIdText(), id.GetIdText());
    ASSERT_NO_FATAL_FAILURE(GiveTheTranscriptVideo(sameId, media));
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand));
    qvtest::Settle(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    clipPane = panel->GetClipPane();
    ASSERT_NE(clipPane, nullptr);
    ASSERT_EQ(clipPane->GetClips().size(), 1u);
    EXPECT_EQ(clipPane->GetClips()[0], made);
    ASSERT_EQ(clipPane->GetList()->topLevelItemCount(), 1);
    EXPECT_EQ(clipPane->GetList()->topLevelItem(0)->text(0).toStdString(), location);
    again.DestroyMainWnd();
    EXPECT_EQ(again.ExitInstance(), 0);
}

}  // namespace
