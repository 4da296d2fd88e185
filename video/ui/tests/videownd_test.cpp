// The video window over a scripted player: the transcript follows the video
// point by point and across sources, a transcript range plays from its
// point, the slider seeks, errors close once; and the search for media
// files: the last folder, the remembered folder, the drive roots, the
// dialog, then scanning the drives.
#include "video/ui/videownd.h"

#include "adapters/ui/modal.h"
#include "video/videolocations.h"
#include "testsupport/qtevents.h"
#include "video/ui/tests/videotestkit.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using videotest::CScriptedPlayer;
using Strings = std::vector<std::string>;

constexpr char kId[] = "{7D0C2A10-0000-4000-8000-000000000001}";

class VideoWnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_dir.Path();
        for (const char* folder : {"/c", "/e", "/work", "/media", "/elsewhere"})
            ::mkdir((m_root + folder).c_str(), 0700);
        m_services.drives.roots[2] = m_root + "/c";
        m_services.drives.types[2] = kDriveFixed;
        m_services.drives.roots[4] = m_root + "/e";
        m_services.drives.types[4] = kDriveCdRom;
        m_services.options.Drives = "CDE";
        m_services.options.NumLines = 2;
        m_services.workingFolder = m_root + "/work";
        ASSERT_EQ(WriteHistoricalVideoFile(m_root + "/sync.xml", {}, videotest::TwoSources()), 0);
        m_bundle.paths[kId] = m_root + "/sync.xml";
        ASSERT_TRUE(m_document.Open(CContentId(0, kId)));
        m_reportHook = InstallModalReportHook();
    }
    void TearDown() override { SetSDReportHook(m_reportHook); }

    void Media(const std::string& where, const std::string& name = "one.ogv")
    {
        qvtest::WriteText(m_root + where + "/" + name, "media");
    }
    // The window over the document with the scripted player.
    CHistoricalVideoWnd* MakeWindow()
    {
        auto* wnd = new CHistoricalVideoWnd(&m_document);
        if (!wnd->Create(&m_parent, 0))
            return nullptr;
        wnd->resize(320, 240);
        return wnd;
    }
    CScriptedPlayer& Player() { return *CScriptedPlayer::last; }
    std::string Remembered()
    {
        CVideoLocationDoc doc(m_root + "/work/VideoLocations.xml");
        doc.SetDirty(false);
        return doc.GetLocation(kId);
    }

    qvtest::TempDir m_dir{"qvvideownd-"};
    std::string m_root;
    videotest::CTestVideoServices m_services;
    videotest::ScopedServices m_installed{&m_services};
    videotest::ScopedScriptedPlayer m_scripted;
    videotest::CTestBundle m_bundle;
    CHistoricalVideoDocument m_document{&m_bundle};
    videotest::CVideoEventLog m_events;
    QWidget m_parent;
    SDReportHook m_reportHook;
};

// The whole video: one location event per point as the position passes
// it, on into the second source's file, and back to the begin at the end.
TEST_F(VideoWnd, FollowsTheVideoAcrossSources)
{
    Media("/c");
    Media("/c", "two.ogv");
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(m_events.locations, Strings{"0:0"}) << "a new window clears the highlight";
    EXPECT_EQ(wnd->GetCurrentVideoPath(), "c:\\");

    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(Player().files, Strings{m_root + "/c/one.ogv"});
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Playing);
    EXPECT_EQ(Player().positionMs, 1000) << "playing starts at the first point";
    EXPECT_EQ(wnd->GetBeginIndex(), 0);
    EXPECT_EQ(wnd->GetEndIndex(), m_document.GetLastVideoLocation().nIndex);

    struct Step {
        int32_t position;
        const char* location;  // the event the tick sends; empty for none
    } steps[] = {{1500, ""}, {2100, "0:2"}, {2500, ""}, {3000, "0:3"}};
    m_events.locations.clear();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position);
        Player().positionMs = step.position;
        wnd->OnTimer();
        EXPECT_EQ(m_events.locations, step.location[0] ? Strings{step.location} : Strings{});
        m_events.locations.clear();
    }
    // The first file ends: the second is found beside it and plays from its
    // first point.
    Player().ReachEnd();
    wnd->OnTimer();
    EXPECT_EQ(Player().files.back(), m_root + "/c/two.ogv");
    EXPECT_EQ(wnd->GetCurrentVideoPath(), "c:\\two.ogv");
    EXPECT_EQ(Player().positionMs, 500);
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Playing);
    EXPECT_EQ(m_events.locations, Strings{"1:1"});
    m_events.locations.clear();
    Player().positionMs = 1600;
    wnd->OnTimer();
    EXPECT_EQ(m_events.locations, Strings{"1:2"});
    m_events.locations.clear();

    // The last file ends: stopped at the range's begin, in the first file.
    Player().ReachEnd();
    wnd->OnTimer();
    wnd->OnTimer();
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Stopped);
    EXPECT_EQ(Player().files.back(), m_root + "/c/one.ogv");
    EXPECT_EQ(Player().positionMs, 1000);
    EXPECT_EQ(m_events.locations, Strings{"0:1"});
    EXPECT_TRUE(Player().IsStopped());

    delete wnd;
    EXPECT_EQ(m_events.locations.back(), "0:0") << "closing clears the highlight";
}

// Transcript to video: a line plays from its point; a range whose end page
// has no point plays its begin segment only.
TEST_F(VideoWnd, PlaysFromATranscriptLine)
{
    Media("/c");
    Media("/c", "two.ogv");
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    m_events.locations.clear();
    wnd->Play(1, 2, -1, 1, 2, -1);
    EXPECT_EQ(Player().files, Strings{m_root + "/c/two.ogv"});
    EXPECT_EQ(Player().positionMs, 1500);
    EXPECT_EQ(m_events.locations, Strings{"1:2"});
    EXPECT_EQ(wnd->GetEndIndex(), 5) << "the end line's segment plays to its end";

    m_events.locations.clear();
    wnd->Play(0, 2, -1, 7, 1, -1);
    EXPECT_EQ(Player().files.back(), m_root + "/c/one.ogv");
    EXPECT_EQ(wnd->GetBeginIndex(), 1);
    EXPECT_EQ(wnd->GetEndIndex(), 1);
    EXPECT_EQ(m_events.locations, Strings{"0:2"});
    EXPECT_TRUE(Player().IsPlaying());
    // Moving on to the next point ends the range, back at its begin.
    Player().positionMs = 3100;
    wnd->OnTimer();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Stopped);
    EXPECT_EQ(Player().positionMs, 2000);

    // Such a range at the first point is shown, not played.
    wnd->Play(0, 1, -1, 7, 1, -1);
    EXPECT_EQ(wnd->GetBeginIndex(), 0);
    EXPECT_EQ(wnd->GetEndIndex(), 0);
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_EQ(Player().positionMs, 1000);
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Stopped);
    delete wnd;
}

TEST_F(VideoWnd, SliderSeeksAndPauses)
{
    Media("/c");
    Media("/c", "two.ogv");
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    m_events.locations.clear();
    wnd->OnVideoPosition(1);
    EXPECT_EQ(m_events.locations, Strings{"0:2"});
    EXPECT_EQ(Player().positionMs, 2000);
    EXPECT_TRUE(Player().IsPaused());
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Paused);
    // Into the other source: its file is loaded, paused at the point.
    wnd->OnVideoPosition(4);
    wnd->OnTimer();
    EXPECT_EQ(Player().files.back(), m_root + "/c/two.ogv");
    EXPECT_EQ(Player().positionMs, 1500);
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Paused);

    // Mute and volume go to the player and the stored options.
    wnd->OnVideoPlay();
    EXPECT_EQ(wnd->MuteImage(), ID_VIDEO_UNMUTED_IMAGE);
    wnd->OnVideoMute();
    EXPECT_TRUE(Player().muted);
    EXPECT_TRUE(m_services.options.Mute);
    EXPECT_EQ(wnd->MuteImage(), ID_VIDEO_MUTE);
    wnd->OnVideoVolume(30);
    EXPECT_EQ(Player().volume, 30);
    EXPECT_EQ(m_services.options.Volume, 30);
    EXPECT_EQ(m_services.notifiedSaves, 2);
    delete wnd;
}

// The options: a change announced reaches the player; with the video pane
// switched off a play request does nothing.
TEST_F(VideoWnd, TakesTheVideoOptions)
{
    Media("/c");
    m_services.options.Volume = 60;
    m_services.options.Mute = true;
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(Player().volume, 60);
    EXPECT_TRUE(Player().muted);
    m_services.options.Volume = 20;
    m_services.options.Mute = false;
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "Options"; }
    } sender;
    CDrxEvent changed(9400, 37);
    sender.Fire(&changed);
    EXPECT_EQ(Player().volume, 20);
    EXPECT_FALSE(Player().muted);

    m_services.options.ShowVideoPane = false;
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_TRUE(Player().files.empty());
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Idle);
    delete wnd;
}

TEST_F(VideoWnd, TwoErrorsOneMessageOneClose)
{
    Media("/e");
    Media("/e", "two.ogv");
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    ASSERT_EQ(wnd->GetCurrentVideoPath(), "e:\\one.ogv");
    std::vector<std::string> shown;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
            shown.push_back(box->text().toStdString());
        return QDialog::Accepted;
    });
    Player().Error(0x80004005, "first");
    Player().Error(0x80004005, "second");
    for (int tick = 0; tick < 3 && wnd->IsTimerActive(); ++tick)
        wnd->OnTimer();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Please make sure that the drive is closed"), std::string::npos) << "e is a disc drive";
    EXPECT_EQ(m_events.closes, 1);
    EXPECT_FALSE(wnd->IsTimerActive());
    delete wnd;
}

// ---- finding the files -------------------------------------------------------

TEST_F(VideoWnd, DriveRootFoundIsRemembered)
{
    Media("/e");
    Media("/e", "two.ogv");
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(Player().files, Strings{m_root + "/e/one.ogv"});
    EXPECT_EQ(Remembered(), "e:\\");
    // The second source is looked for in the first one's folder.
    wnd->OnVideoPosition(3);
    EXPECT_EQ(wnd->GetWantedPath(), "e:\\two.ogv");
    EXPECT_EQ(Player().files.back(), m_root + "/e/two.ogv");
    delete wnd;
}

TEST_F(VideoWnd, RememberedFolderComesBeforeTheDrives)
{
    Media("/media");
    Media("/e");
    {
        CVideoLocationDoc doc(m_root + "/work/VideoLocations.xml");
        doc.SetLocation(kId, m_root + "/media/");
    }
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(Player().files, Strings{m_root + "/media/one.ogv"});
    delete wnd;
}

TEST_F(VideoWnd, DialogFindsTheFileAndItsFolderIsRemembered)
{
    Media("/elsewhere");
    std::vector<std::string> labels;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* find = dynamic_cast<CFindVideoFileDlg*>(&dialog);
        if (!find)
            return static_cast<int>(QDialog::Rejected);
        EXPECT_EQ(find->GetLocationEdit()->text(), "C:\\");
        labels.push_back(find->findChild<QLabel*>("1000")->text().toStdString());
        // A folder without its trailing separator names no file: the edit
        // goes back and the dialog stays.
        find->GetLocationEdit()->setText(QString::fromStdString(m_root + "/elsewhere"));
        find->OnOK();
        EXPECT_EQ(find->GetLocationEdit()->text(), "C:\\");
        find->GetLocationEdit()->setText(QString::fromStdString(m_root + "/elsewhere/"));
        find->OnOK();
        return find->result();
    });
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(labels, Strings{"DISC1"});
    EXPECT_EQ(Player().files, Strings{m_root + "/elsewhere/one.ogv"});
    EXPECT_EQ(Remembered(), m_root + "/elsewhere/");
    delete wnd;
}

// Browse: the file chosen gives the folder, which is taken at once.
TEST_F(VideoWnd, FindDialogBrowse)
{
    Media("/elsewhere");
    CFindVideoFileDlg dialog("DISC1", "C:\\", "one.ogv", m_services.drives, nullptr);
    int asked = 0;
    CScopedModalHook hook([&](QDialog& shown) {
        auto* files = dynamic_cast<QFileDialog*>(&shown);
        if (!files)
            return static_cast<int>(QDialog::Rejected);
        ++asked;
        EXPECT_TRUE(files->nameFilters().join(";").contains("one.ogv"));
        files->selectFile(QString::fromStdString(m_root + "/elsewhere/one.ogv"));
        return static_cast<int>(QDialog::Accepted);
    });
    dialog.OnBrowse();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.m_strChosenFolder, m_root + "/elsewhere/");
    EXPECT_EQ(dialog.m_strChosenPath, m_root + "/elsewhere/one.ogv");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Nowhere to be found: the user is told once, then the drives are scanned
// one a tick, and the file plays as soon as it appears, also for a paused
// request.
TEST_F(VideoWnd, ScansTheDrivesUntilTheDiscComes)
{
    std::vector<std::string> boxes;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return static_cast<int>(QDialog::Rejected);
    });
    CHistoricalVideoWnd* wnd = MakeWindow();
    ASSERT_NE(wnd, nullptr);
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(boxes, Strings{"Could not find the video file."});
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Scanning);
    EXPECT_EQ(wnd->GetMediaLabel(), "DISC1");
    EXPECT_TRUE(Player().files.empty());
    EXPECT_EQ(wnd->GetWantedPath(), "c:\\one.ogv");
    wnd->OnTimer();
    EXPECT_EQ(wnd->GetWantedPath(), "e:\\one.ogv") << "d has no root";
    wnd->OnTimer();
    EXPECT_EQ(wnd->GetWantedPath(), "c:\\one.ogv");
    wnd->OnTimer();
    Media("/e");
    wnd->OnTimer();
    EXPECT_EQ(Player().files, Strings{m_root + "/e/one.ogv"});
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Playing);
    EXPECT_EQ(boxes.size(), 1u);
    delete wnd;
}

TEST_F(VideoWnd, NextValidDrive)
{
    struct Row {
        const char* drives;
        int32_t from, next;
    } rows[] = {
        {"CDE", 0, 2}, {"CDE", 2, 4}, {"CDE", 4, 2}, {"DE", 0, 4},
        {"DE", 4, 4},  // the start itself is the last tried
        {"cde", 0, 2},  // lower case matches nothing: c
        {"", 7, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.drives) + " from " + std::to_string(row.from));
        m_services.options.Drives = row.drives;
        CHistoricalVideoWnd wnd(&m_document);
        EXPECT_EQ(wnd.NextValidDrive(row.from), row.next);
    }
}

// Drive letters from the mount table: c the root, removable media from d.
TEST_F(VideoWnd, DrivesFromTheMountTable)
{
    qvtest::WriteText(m_root + "/mounts",
                      "/dev/sda1 / ext4 rw 0 0\n"
                      "proc /proc proc rw 0 0\n"
                      "/dev/sr0 /media/me/DEPO\\040DISC iso9660 ro 0 0\n"
                      "/dev/sdb1 /run/media/me/STICK vfat rw 0 0\n"
                      "/dev/sdc1 /home ext4 rw 0 0\n");
    const SVideoDrives drives = SVideoDrives::FromSystem(m_root + "/mounts");
    EXPECT_EQ(drives.roots[2], "/");
    EXPECT_EQ(drives.types[2], kDriveFixed);
    EXPECT_EQ(drives.roots[3], "/media/me/DEPO DISC");
    EXPECT_EQ(drives.types[3], kDriveCdRom);
    EXPECT_EQ(drives.roots[4], "/run/media/me/STICK");
    EXPECT_EQ(drives.types[4], kDriveRemovable);
    EXPECT_EQ(drives.types[5], kDriveNoRoot);
    EXPECT_EQ(VideoNativePath("D:\\video\\one.mpg", drives), "/media/me/DEPO DISC/video/one.mpg");
    EXPECT_EQ(VideoNativePath("f:\\one.mpg", drives), "") << "a letter without a folder";
    EXPECT_EQ(SVideoDrives::FromSystem(m_root + "/missing").roots[3], "");
}

// A Source naming another folder, or none, never leaves the folders tried.
TEST_F(VideoWnd, SourcePathPicksNoFolder)
{
    Media("/c", "passwd");
    ASSERT_EQ(WriteHistoricalVideoFile(m_root + "/sync.xml", {},
                                       {{"..\\..\\etc\\passwd", "", -1, {{0, 0, 1}}}, {"..", "", -1, {{1, 0, 1}}}}),
              0);
    CHistoricalVideoDocument document;
    ASSERT_TRUE(document.Open(m_root + "/sync.xml"));
    CScopedModalHook hook([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    auto* wnd = new CHistoricalVideoWnd(&document);
    ASSERT_TRUE(wnd->Create(&m_parent, 0));
    wnd->Play(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(Player().files, Strings{m_root + "/c/passwd"}) << "only the name, in the drive's root";
    wnd->OnVideoPosition(1);
    EXPECT_EQ(wnd->GetWantedPath(), "");
    EXPECT_EQ(wnd->GetState(), CHistoricalVideoWnd::Scanning);
    delete wnd;
}

}  // namespace
