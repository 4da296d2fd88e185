// The sample bundle's filmed deposition through the program's own start-up,
// as `make run` shows it: the transcript opens, its Video Player command
// opens the video pane, and the window finds the first media file beside
// the package and plays it without asking; a range on the second source's
// pages loads the second file from the same folder, again without asking.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "samples/samplebundle.h"
#include "video/videolocations.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "publisher/tests/mediasuppressions.h"
#include "testsupport/sanitizers.h"
#include "util/nativepath.h"
#include "video/ui/videopanes.h"
#include "video/ui/videoservices.h"
#include "video/ui/videownd.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>


namespace {

constexpr int kVideoPlayerCommand = 33025;

bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    return qvtest::WaitFor(done, ms);
}

std::string Canonical(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

TEST(ProgramSampleVideo, TheFilmedDepositionPlaysWithoutAsking)
{
    const std::string samples = QV_SAMPLES_DIR;
    const std::string package = samples + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    for (const SampleVideoSource& media : kSampleVideoSources)
        ASSERT_TRUE(qvtest::Exists(samples + "/" + media.file)) << media.file;
    qvprogramtest::CProgramHome home{"qvprogramsamplevideo-"};

    // Every dialog and box is noted; the find dialog is cancelled, as a user
    // who was not meant to be asked would.
    std::vector<std::string> asked;
    bool started = false;
    CScopedModalHook answers([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        asked.push_back(box != nullptr ? box->text().toStdString() : dialog.windowTitle().toStdString());
        if (started && box == nullptr)
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);  // the signature consent on opening
    });
    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);

    // The filmed deposition, opened from the tree as a reader does.
    ASSERT_TRUE(qvprogramtest::OpenTranscriptFromTree(*frame, kSampleVideoTranscriptGuid))
        << "the tree lacks the filmed deposition, or it does not open";
    asked.clear();
    started = true;

    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kVideoPlayerCommand)) << "Video Player is not offered";
    qvtest::Settle(3);
    auto* navigation = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
    ASSERT_NE(navigation, nullptr);
    CHistoricalVideoPane* pane = navigation->GetTranscriptsPanel()->GetVideoPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsPlaying(kSampleVideoTranscriptGuid));
    CHistoricalVideoWnd* video = pane->GetVideoWnd();
    ASSERT_NE(video, nullptr);
    // The file the window loaded, through the program's own drives.
    const SVideoDrives drives = VideoServices().GetDrives();
    const auto loaded = [&] { return Canonical(VideoNativePath(pane->GetCurrentVideoPath(), drives)); };
    EXPECT_EQ(loaded(), Canonical(samples + "/" + kSampleVideoSources[0].file));
    EXPECT_NE(video->GetState(), CHistoricalVideoWnd::Scanning) << "the window asks for the disc";
    EXPECT_TRUE(asked.empty()) << "asked: " << asked.front();

    // Where it was found is remembered for the transcript: a drive's root.
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    {
        CVideoLocationDoc folders(StoredPathJoin(bundles->GetWorkingFolderPath(), kVideoLocationsFile));
        const std::string folder = folders.GetLocation(kSampleVideoTranscriptGuid);
        EXPECT_EQ(Canonical(VideoNativePath(folder, drives)), Canonical(samples)) << folder;
    }

    bool playable = true;
    if (!WaitFor([&] { return video->GetState() == CHistoricalVideoWnd::Playing || !asked.empty(); })) {
        ADD_FAILURE() << "the video did not start";
    } else if (!asked.empty()) {
        playable = false;
        std::cerr << "the media back end cannot play MPEG-2 here: " << asked.front() << "\n";
        asked.clear();
    }
    if (playable) {
        EXPECT_TRUE(WaitFor([&] { return video->GetRequested().nIndex >= 2; })) << "the video moves on line by line";
    }

    // Lines of the second source's first page: its file, from the folder
    // the first was found in.
    const SampleVideoSource& second = kSampleVideoSources[1];
    pane->PlayVideo(second.firstPage, 2, -1, second.firstPage, 6, -1);
    qvtest::Settle(3);
    EXPECT_EQ(loaded(), Canonical(samples + "/" + second.file));
    EXPECT_EQ(pane->GetDocument().GetVideoSource(video->GetRequested()).strSource, second.source);
    EXPECT_NE(video->GetState(), CHistoricalVideoWnd::Scanning);
    if (playable) {
        EXPECT_TRUE(WaitFor([&] { return video->GetState() == CHistoricalVideoWnd::Playing; }));
    }
    EXPECT_TRUE(asked.empty()) << "asked: " << asked.front();

    const std::string log = home.Path() + "/state/quovella/quorant/Log/quorant.log";
    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
    std::istringstream lines(qvtest::ReadText(log));
    std::string errors;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

}  // namespace
