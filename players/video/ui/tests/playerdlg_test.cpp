#include "players/video/ui/tests/cinarotestenv.h"

#include "players/video/registration.h"
#include "players/video/ui/finddlg.h"
#include "players/video/ui/playerdlg.h"
#include "players/video/ui/playericons.h"
#include "players/video/ui/sourcesdlg.h"
#include "players/video/ui/videoserver.h"
#include "players/video/videolocate.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/qtevents.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using cinaro::CPlayerDlg;
using cinarotest::Script;
namespace reg = platform::registry;

// An upper limit for one wait. Clips play in real time, so some waits take several seconds even
// when nothing is wrong.
constexpr int kWaitMs = 30000;

// Empty when ffmpeg is missing or either clip could not be made; tests that need real video skip
// themselves on that.
std::string g_clip;  // 20 s of MPEG-2 named as the XML names it, made once

class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder with the clips outlives this function and serves the whole suite.
        static qvtest::TempDir clips{"cinaro-clips-"};
        if (qvtest::ToolAvailable("ffmpeg") && mediatest::MakeMpeg2(clips.Path() + "/Dep1.mpg", 20))
            g_clip = clips.Path() + "/Dep1.mpg";
        // If the second clip fails the first is given up too, so that one string answers for both.
        if (!g_clip.empty() && !mediatest::MakeMpeg2(clips.Path() + "/Dep2.mpg", 2))
            g_clip.clear();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Ok()) << "dbus-daemon did not start";
        // The last file found is kept outside any object; left alone, it could carry a folder from
        // one test into the next.
        cinaro::CVideoLocator::ResetLastFileFound();
        // Player and client get connections of their own, so a request really travels over the
        // bus.
        m_playerBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()), QStringLiteral("player")));
        m_clientBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()), QStringLiteral("client")));
        ASSERT_TRUE(m_playerBus->isConnected());
    }

    void TearDown() override
    {
        // The window deletes itself in some tests; the QPointer is null then, and nothing is
        // deleted twice.
        if (m_player)
            delete m_player.data();
        cinaro::SetPlayerWindow(nullptr);
        m_playerBus.reset();
        m_clientBus.reset();
        // Qt keeps connections by name. Without this the next test's connectToBus would return the
        // old connection, to a bus that has ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void StartOutside(bool binder, bool viewer)
    {
        // The script is copied into OutsidePrograms, so it has to be complete here; a test that
        // wants another answer sets it before this call.
        m_script.projectPath = m_project.ProjectPath();
        m_script.transcriptName = "smith";
        m_outside = std::make_unique<cinarotest::OutsidePrograms>(m_bus.Address(), m_script, binder, viewer);
        ASSERT_TRUE(m_outside->Begin());
    }

    void OpenPlayer()
    {
        m_player = new CPlayerDlg(*m_playerBus);
        cinaro::SetPlayerWindow(m_player);
        // A test may open the player twice, so the path is freed before the server is registered
        // again.
        m_playerBus->unregisterObject(QLatin1String(cinaro::kObjectPath));
        ASSERT_TRUE(m_server.Register(*m_playerBus));
        ASSERT_TRUE(m_player->Create());
        // With an empty drive list the result does not depend on the drives of the machine running
        // the test.
        m_player->GetLocator().SetDrives({});
    }

    // Calls a method of the server as a client would; its answer.
    std::optional<int> CallServer(const QString& iface, const QString& method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(cinaro::kServiceName),
                                                           QLatin1String(cinaro::kObjectPath), iface, method);
        call.setArguments(args);
        // The server answers from this same thread. A blocking call would wait for a reply that
        // could not be made, so the call is sent and events run until it finishes.
        QDBusPendingCall pending = m_clientBus->asyncCall(call);
        // A timeout and a D-Bus error both give no value; a reply without arguments counts as 0.
        if (!qvtest::WaitFor([&] { return pending.isFinished(); }, kWaitMs) || pending.isError())
            return std::nullopt;
        return pending.reply().arguments().value(0).toInt();
    }
    std::optional<int> Play(int page, int line, int endPage, int endLine, int transcript = 7)
    {
        return CallServer(QLatin1String(cinaro::kVideoPlayerInterface), QStringLiteral("Play"),
                          {QStringLiteral("P1"), transcript, page, line, 0, endPage, endLine, 0});
    }

    // Keeps the final slash: "/tmp/c/Dep1.mpg" gives "/tmp/c/". An empty path stays empty, since
    // npos + 1 is 0.
    static std::string ClipFolder() { return g_clip.substr(0, g_clip.rfind('/') + 1); }

    // The binder running, the player open and the first clip's folder known
    // (the second's too when asked): plays a range of the project's transcript.
    void PlayClip(int page, int line, int endPage, int endLine, bool secondClip = false)
    {
        // The order matters: the binder must be on the bus and the clip's folder remembered before
        // Play, or the request would end in a message box or in the dialog that asks for the file.
        StartOutside(true, false);
        OpenPlayer();
        cinaro::RememberFolder("P1", "smith", "Dep1.mpg", ClipFolder());
        if (secondClip)
            cinaro::RememberFolder("P1", "smith", "Dep2.mpg", ClipFolder());
        EXPECT_EQ(Play(page, line, endPage, endLine), 1);
    }

    // The order of these members is needed. The folder exists before the variables and the project
    // that use its path, and on the way out the outside programs' thread ends before the bus is
    // stopped.
    qvtest::TempDir m_dir{"cinaro-player-"};
    // Remembered folders and the window position go into this test's own folder and not into the
    // user's registry.
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
    cinarotest::PrivateBus m_bus;
    cinarotest::Project m_project{m_dir.Path()};
    Script m_script;
    std::unique_ptr<cinarotest::OutsidePrograms> m_outside;
    std::unique_ptr<QDBusConnection> m_playerBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
    cinaro::CVideoPlayerObject m_server;
    QPointer<CPlayerDlg> m_player;
    std::vector<std::string> m_boxes;
    // Message boxes are noted as "title|text" and answered with OK, other dialogs are cancelled.
    // Tests that need another answer set a hook of their own.
    CScopedModalHook m_modal{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            m_boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
            return static_cast<int>(QMessageBox::Ok);
        }
        return static_cast<int>(QDialog::Rejected);
    }};
};

// The main road: a range from page 12 line 4 to page 14 line 22 loads the
// clip, seeks to the first line's offset and asks the binder to show it.
TEST_F(PlayerTest, PlayRangeShowsClipAndFollowsTranscript)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    PlayClip(12, 4, 14, 22);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->IsTranscriptMode(); }, kWaitMs));
    EXPECT_EQ(m_player->GetMediaPath(), g_clip);
    EXPECT_TRUE(m_player->IsStopAtEnd());
    EXPECT_TRUE(m_player->IsDisplayTranscript());
    const auto* doc = m_player->GetDocument();
    EXPECT_EQ(doc->GetAttributeValue(m_player->GetCursor().current, "ID"), "Off-Line1203-0");
    EXPECT_EQ(doc->GetAttributeValue(m_player->GetCursor().end, "ID"), "Off-Line1422-0");
    EXPECT_TRUE(m_outside->log.Has("Transcript(7)"));
    EXPECT_TRUE(m_outside->log.Has("ShowLine(12,4,0)"));
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 2; }, kWaitMs));
    EXPECT_TRUE(m_player->GetAction(cinaro::ID_VIDEO_PLAY)->isChecked());
    EXPECT_TRUE(m_player->GetAction(cinaro::ID_FILE_SOURCES)->isEnabled());
    // The start is the line's offset (12 s), whatever the player had loaded.
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetDuration() > 0; }, kWaitMs));
    // The tenth of a second is slack for where the decoder really lands.
    EXPECT_GE(m_player->GetPosition(), 11.9);
    // The two offsets of 12 s are passed together: the display goes on to
    // page 14 once the video passes 14 s.
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_outside->log.Has("ShowLine(14,22,0)"); }, kWaitMs));
    EXPECT_TRUE(m_outside->log.Has("ShowLine(12,5,0)"));

    // A seek re-places the cursor and shows the line at once; beyond the
    // duration it goes to the duration.
    m_player->OnSeek(5500);
    EXPECT_EQ(doc->GetAttributeValue(m_player->GetCursor().current, "ID"), "Off-Line005-0");
    EXPECT_FALSE(m_player->IsStopAtEnd());
    EXPECT_TRUE(m_outside->log.Has("ShowLine(0,6,0)"));
    m_player->OnSeek(999999);
    EXPECT_NEAR(m_player->GetPosition(), m_player->GetDuration(), 0.05);

    // Display Transcript off tells the binder it no longer follows.
    m_player->OnCommand(cinaro::ID_VIDEO_DISPLAY);
    EXPECT_FALSE(m_player->IsDisplayTranscript());
    EXPECT_TRUE(m_outside->log.Has("EndFollowing()"));
    EXPECT_TRUE(m_outside->log.Has("Refresh()"));
}

// Location in the sources list points to a source's file: its folder, in
// lower case, is shown and remembered.
TEST_F(PlayerTest, SourcesListLocationIsRemembered)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    PlayClip(12, 4, 14, 22);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->IsTranscriptMode(); }, kWaitMs));
    // The capital letter in the folder's name is what makes the lower-casing visible.
    const std::string other = m_dir.Path() + "/Other/";
    mkdir(other.c_str(), 0700);
    // One byte is enough, as this file is located but not played.
    qvtest::WriteText(other + "Dep2.mpg", "x");
    std::string shown;
    // Called for two dialogs, one inside the other: OnLocation opens the file dialog while the
    // call for the sources dialog is still running.
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            // Selecting a file from code needs Qt's own dialog, not the desktop's.
            files->setOption(QFileDialog::DontUseNativeDialog);
            files->selectFile(QString::fromStdString(other + "Dep2.mpg"));
            return static_cast<int>(QDialog::Accepted);
        }
        auto* sources = dynamic_cast<cinaro::CVideoSourcesDlg*>(&dialog);
        if (sources == nullptr)
            return static_cast<int>(QDialog::Rejected);
        QTreeWidget* list = sources->GetList();
        // The constructor has already selected the first row.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        sources->OnLocation();
        shown = list->topLevelItem(1)->text(2).toStdString();
        // The sources dialog is cancelled, which shows that the folder is remembered without Play
        // being chosen.
        return static_cast<int>(QDialog::Rejected);
    });
    m_player->OnCommand(cinaro::ID_FILE_SOURCES);
    const std::string lower = QString::fromStdString(other).toLower().toStdString();
    EXPECT_EQ(shown, lower);
    EXPECT_EQ(cinaro::LookUpFolder("P1", "smith", "Dep2.mpg"), lower);
}

// A transcript that answers false is dropped: the display stops following.
TEST_F(PlayerTest, TranscriptThatRefusesIsDropped)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    // Has to come before PlayClip, where the script is copied.
    m_script.showLineAnswer = false;
    PlayClip(12, 4, 14, 22);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 2; }, kWaitMs));
    m_player->OnSeek(5500);
    const auto calls = m_outside->log.Calls();
    // The seek would normally send a second ShowLine, as in the first test. The count of 1 means
    // that nothing was asked after the refusal.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("ShowLine", 0) == 0; }), 1);
    // Only the following stops; the transcript's video stays loaded.
    EXPECT_TRUE(m_player->IsTranscriptMode());
}

// The sources list shows each source's file, lines and folder; the source
// chosen plays to its end, and at the end of the last source the player
// rewinds to that source's first offset.
TEST_F(PlayerTest, VideoSourcesListAndEndOfTheLastSource)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    PlayClip(12, 4, 14, 22, true);
    const std::string folder = ClipFolder();
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->IsTranscriptMode(); }, kWaitMs));

    std::vector<std::string> rows;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* sources = dynamic_cast<cinaro::CVideoSourcesDlg*>(&dialog);
        if (sources == nullptr)
            return static_cast<int>(QDialog::Rejected);
        QTreeWidget* list = sources->GetList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString() + "|" + list->topLevelItem(i)->text(1).toStdString() +
                           "|" + list->topLevelItem(i)->text(2).toStdString());
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        // The dialog's own accept records the chosen ID, here "vs001"; the value returned by the
        // hook would not fill it in.
        sources->accept();
        return static_cast<int>(QDialog::Accepted);
    });
    m_player->OnCommand(cinaro::ID_FILE_SOURCES);
    ASSERT_EQ(rows.size(), 2u);
    // The list shows the pages' Number attributes, one higher than the pages of Play and ShowLine,
    // which count from 0: page 0 appears as 1. The folder ends in "/" followed by a backslash,
    // because only a missing backslash is checked for.
    EXPECT_EQ(rows[0], "dep1.mpg|1:3 - 15:23|" + QString::fromStdString(folder).toLower().toStdString() + "\\");
    EXPECT_EQ(rows[1], "dep2.mpg|16:1 - 16:2|" + QString::fromStdString(folder).toLower().toStdString() + "\\");
    EXPECT_EQ(m_player->GetMediaPath(), folder + "Dep2.mpg");
    EXPECT_FALSE(m_player->IsStopAtEnd());
    // State 0 also holds before playing starts, so playing has to be seen first.
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 2; }, kWaitMs));
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 0; }, kWaitMs));
    EXPECT_TRUE(m_player->IsTranscriptMode());
    EXPECT_EQ(m_player->GetPosition(), 0);
    // The second source's first line is on page 15 counted from 0, listed above as 16:1.
    EXPECT_EQ(m_player->GetDocument()->GetAttributeValue(m_player->GetCursor().current, "ID"), "Off-Line1500-0");
}

// Page 0 numbered from 3: lines 5 to 9 play from 2 s and pause at 7 s.
TEST_F(PlayerTest, PausesAtTheEndOfTheRange)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    PlayClip(0, 5, 0, 9);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 2; }, kWaitMs));
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetPlayState() == 1; }, kWaitMs));
    const auto* doc = m_player->GetDocument();
    // The cursor stays on the last line of the range, index 6, and does not move on to the line
    // that starts where the pause falls.
    EXPECT_EQ(doc->GetAttributeValue(m_player->GetCursor().current, "ID"), "Off-Line006-0");
    EXPECT_GE(m_player->GetPosition(), 6.9);
    EXPECT_TRUE(m_outside->log.Has("ShowLine(0,3,0)"));
    EXPECT_TRUE(m_outside->log.Has("ShowLine(0,7,0)"));
    EXPECT_FALSE(m_outside->log.Has("ShowLine(0,8,0)"));
}

// An end line of 0 names no offset: the video runs to the end of its file
// and on into the next source.
TEST_F(PlayerTest, RunsOnIntoTheNextSource)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    PlayClip(14, 23, 0, 0, true);
    const std::string folder = ClipFolder();
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->IsTranscriptMode(); }, kWaitMs));
    EXPECT_FALSE(m_player->IsStopAtEnd());
    EXPECT_TRUE(m_outside->log.Has("ShowLine(14,23,0)"));
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->GetMediaPath() == folder + "Dep2.mpg"; }, kWaitMs));
    EXPECT_EQ(m_player->GetDocument()->GetAttributeValue(m_player->GetCursor().current, "ID"), "Off-Line1500-0");
    EXPECT_TRUE(m_outside->log.Has("ShowLine(15,1,0)"));
}

// Failures of a request are message boxes with the program's name; the
// call itself always answers 1.
TEST_F(PlayerTest, FailuresAreReportedInMessageBoxes)
{
    // Each step below gets one stage further than the one before: no binder, no such transcript,
    // no XML file, XML that does not parse, XML without offsets.
    OpenPlayer();
    EXPECT_EQ(Play(0, 1, 0, 2), 1);
    // The answer of 1 says nothing about the outcome, so the test waits for the box itself.
    ASSERT_TRUE(qvtest::WaitFor([&] { return !m_boxes.empty(); }, kWaitMs));
    EXPECT_EQ(m_boxes.back(), "cinaro|Failed to create Sandorian Devido automation object.");

    StartOutside(true, false);
    EXPECT_EQ(Play(0, 1, 0, 2, 99), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_boxes.size() == 2; }, kWaitMs));
    EXPECT_EQ(m_boxes.back(), "cinaro|Failed to find the transcript automation object.");

    std::remove((m_project.folder + "/case.dir/video/smith.xml").c_str());
    EXPECT_EQ(Play(0, 1, 0, 2), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_boxes.size() == 3; }, kWaitMs));
    EXPECT_EQ(m_boxes.back(), "cinaro|Failed to find transcript:\n" + m_project.XmlPath());

    // The element is left open, so the file exists but cannot be parsed.
    qvtest::WriteText(m_project.folder + "/case.dir/video/smith.xml", "<BinderTranscriptInfo>");
    EXPECT_EQ(Play(0, 1, 0, 2), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_boxes.size() == 4; }, kWaitMs));
    EXPECT_EQ(m_boxes.back(), "cinaro|Failed to parse the transcript:\n" + m_project.XmlPath());
    EXPECT_FALSE(m_player->IsTranscriptMode());

    // Well-formed, but without a source or an offset to start from.
    qvtest::WriteText(m_project.folder + "/case.dir/video/smith.xml",
                      "<BinderTranscriptInfo><VideoEx><VideoSources/></VideoEx></BinderTranscriptInfo>");
    EXPECT_EQ(Play(3, 1, 3, 2), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_boxes.size() == 5; }, kWaitMs));
    EXPECT_NE(m_boxes.back().find("Failed to read starting offset node."), std::string::npos);
}

// A request that arrives while a request's message box is open waits for
// that request to end; it is not handled inside the box.
TEST_F(PlayerTest, RequestDuringAMessageBoxWaitsForIt)
{
    OpenPlayer();
    // Counts the hook calls running inside one another; a box opened within a box would bring it
    // to 2.
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> seen;
    CScopedModalHook hook([&](QDialog& dialog) {
        deepest = std::max(deepest, ++depth);
        seen.push_back(dialog.windowTitle().toStdString());
        // Only the first box sends another request; otherwise every box would lead to a further
        // one.
        if (seen.size() == 1) {
            EXPECT_EQ(Play(0, 1, 0, 2), 1);
            qvtest::Settle();
            // The second call has been answered and the waiting events have run, yet no second box
            // has come up.
            EXPECT_EQ(seen.size(), 1u);
        }
        --depth;
        return static_cast<int>(QMessageBox::Ok);
    });
    EXPECT_EQ(Play(0, 1, 0, 2), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return seen.size() == 2; }, kWaitMs));
    // Two boxes were seen, one after the other.
    EXPECT_EQ(deepest, 1);
}

// A media file that cannot be found asks for it with its label; Cancel
// plays nothing.
TEST_F(PlayerTest, MissingVideoAsksForTheMedium)
{
    // No folder is remembered and the drive list is empty, so the search must fail. No clip is
    // needed, and the test runs without ffmpeg.
    StartOutside(true, false);
    OpenPlayer();
    std::vector<std::string> asked;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* find = dynamic_cast<cinaro::CFindVideoFileDlg*>(&dialog))
            asked.push_back(dialog.windowTitle().toStdString() + "|" + find->GetLabel()->text().toStdString());
        // Stands for Cancel in the file dialog.
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(Play(12, 4, 14, 22), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !asked.empty(); }, kWaitMs));
    EXPECT_EQ(asked.front(), "Find Video File|Smith Disc 1");
    qvtest::Settle();
    EXPECT_TRUE(m_player->GetMediaPath().empty());
    // The binder is not asked to show a line for a video that does not play.
    EXPECT_FALSE(m_outside->log.Has("ShowLine(12,4,0)"));
}

// The folder typed into the Find Video File dialog is where the file is
// played from, and it is remembered for the project, transcript and file.
TEST_F(PlayerTest, TypedFolderIsPlayedAndRemembered)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    StartOutside(true, false);
    OpenPlayer();
    const std::string folder = ClipFolder();
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* find = dynamic_cast<cinaro::CFindVideoFileDlg*>(&dialog);
        if (find == nullptr)
            return static_cast<int>(QDialog::Rejected);
        find->GetEdit()->setText(QString::fromStdString(folder));
        // The dialog's accept takes over the text of the edit field; returning Accepted alone
        // would skip that step.
        find->accept();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_EQ(Play(12, 4, 14, 22), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !m_player->GetMediaPath().empty(); }, kWaitMs));
    EXPECT_EQ(m_player->GetMediaPath(), g_clip);
    // The folder is expected just as it was typed, unlike one picked through Location, which comes
    // back in lower case.
    EXPECT_EQ(cinaro::LookUpFolder("P1", "smith", "Dep1.mpg"), folder);
}

// Late binding: a call without an interface reaches Play, never
// PlayStandalone; the window gone, a call still answers 1 and plays nothing.
TEST_F(PlayerTest, MethodsByNameAndWithoutWindow)
{
    OpenPlayer();
    // The empty string leaves the interface out of the message, so the method is found by name
    // alone.
    EXPECT_EQ(CallServer(QString(), QStringLiteral("Play"), {QStringLiteral("P1"), 7, 0, 1, 0, 0, 2, 0}), 1);
    EXPECT_EQ(CallServer(QString(), QStringLiteral("PlayStandalone"), {QStringLiteral("g"), 0, 1, 0, 0, 2, 0}),
              std::nullopt);
    // No binder is running, so the Play that got through shows its failure in a box. Exactly one
    // box means PlayStandalone did not run.
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_boxes.size() == 1; }, kWaitMs));

    m_player->close();
    // Lets the closed window finish its deletion before the global pointer is checked.
    qvtest::Settle();
    EXPECT_EQ(cinaro::GetPlayerWindow(), nullptr);
    EXPECT_EQ(Play(0, 1, 0, 2), 1);
    EXPECT_EQ(CallServer(QLatin1String(cinaro::kStandaloneInterface), QStringLiteral("PlayStandalone"),
                         {QStringLiteral("g"), 0, 1, 0, 0, 2, 0}),
              1);
    qvtest::Settle();
    // The count is unchanged: without a window the server answers 1 and drops the request, with no
    // message either.
    EXPECT_EQ(m_boxes.size(), 1u);
}

// The standalone request plays what the viewer shows, found beside the
// folder above the transcript's, and follows it through the viewer.
TEST_F(PlayerTest, StandaloneRequestThroughTheViewer)
{
    if (g_clip.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    // The viewer's transcript is in Transcripts and the XML in Video, two folders side by side
    // under the same parent.
    mkdir((m_dir.Path() + "/Video").c_str(), 0700);
    mkdir((m_dir.Path() + "/Transcripts").c_str(), 0700);
    qvtest::WriteText(m_dir.Path() + "/Video/smith.xml", qvtest::ReadText(std::string(QV_VIDEO_DATA) + "/smith.xml"));
    m_script.viewerPath = m_dir.Path() + "/Transcripts/smith.ptx";
    // Only the viewer is on the bus, so the ShowLine found below cannot have gone through the
    // binder.
    StartOutside(false, true);
    OpenPlayer();
    // The request names no project, so folders are remembered under a fixed ID in its place.
    cinaro::RememberFolder(cinaro::kStandaloneProjectId, "smith", "Dep1.mpg", ClipFolder());
    EXPECT_EQ(CallServer(QLatin1String(cinaro::kStandaloneInterface), QStringLiteral("PlayStandalone"),
                         {QStringLiteral("g"), 12, 4, 0, 14, 22, 0}),
              1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->IsTranscriptMode(); }, kWaitMs));
    EXPECT_EQ(m_player->GetMediaPath(), g_clip);
    EXPECT_TRUE(m_outside->log.Has("ShowLine(12,4,0)"));
    EXPECT_TRUE(m_boxes.empty());
}

// The window comes back where it was closed; a key with "left" alone
// leaves it where it is.
TEST_F(PlayerTest, WindowPositionIsRemembered)
{
    reg::HKEY key = nullptr;
    // Written before the window exists, because the position is read while the window is being
    // made.
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, cinaro::kPositionKey, reg::KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(reg::SetString(key, "left", "140"), 0);
    ASSERT_EQ(reg::SetString(key, "top", "90"), 0);
    reg::CloseKey(key);
    OpenPlayer();
    EXPECT_EQ(m_player->pos(), QPoint(140, 90));
    EXPECT_EQ(m_player->windowTitle(), QStringLiteral(" Sandorian Video Player"));
    EXPECT_TRUE(m_player->windowFlags() & Qt::WindowStaysOnTopHint);
    m_player->move(200, 120);
    m_player->OnCommand(cinaro::ID_EXIT);
    qvtest::Settle();
    // Exit closes the window, and closing deletes it; the QPointer shows both have happened.
    EXPECT_TRUE(m_player.isNull());

    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, cinaro::kPositionKey, reg::KEY_ALL_ACCESS, &key), 0);
    std::vector<uint8_t> data;
    ASSERT_EQ(reg::QueryValue(key, "left", nullptr, &data), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data()), "200");
    // Leaves "left" as the only coordinate for the next opening.
    ASSERT_EQ(reg::DeleteValue(key, "top"), 0);
    reg::CloseKey(key);
    OpenPlayer();
    EXPECT_NE(m_player->pos(), QPoint(200, 120));

    // Closed while minimized: nothing is written.
    m_player->showMinimized();
    // The minimized state arrives through events, and closing before then would count as closing a
    // normal window.
    ASSERT_TRUE(qvtest::WaitFor([&] { return m_player->isMinimized(); }, kWaitMs));
    m_player->close();
    qvtest::Settle();
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, cinaro::kPositionKey, reg::KEY_READ, &key), 0);
    // "top" was deleted above, so its absence proves that this closing wrote no position.
    EXPECT_NE(reg::QueryValue(key, "top", nullptr, &data), 0);
    reg::CloseKey(key);
}

// Volume steps of 100 between -2000 and 0; the commands do nothing
// without media; the position text counts minutes past 59.
TEST_F(PlayerTest, VolumeCommandsAndTexts)
{
    OpenPlayer();
    EXPECT_EQ(m_player->GetVolume(), 0);
    // The volume starts at its upper limit, so a step up changes nothing.
    m_player->OnCommand(cinaro::ID_VOLUME_UP);
    EXPECT_EQ(m_player->GetVolume(), 0);
    // A full step down from here would give -2050; the result has to stop at -2000.
    m_player->GetVolumeSlider()->SetPos(-1950);
    EXPECT_EQ(m_player->GetVolume(), -1950);
    m_player->OnCommand(cinaro::ID_VOLUME_DOWN);
    EXPECT_EQ(m_player->GetVolume(), -2000);
    m_player->OnCommand(cinaro::ID_VOLUME_DOWN);
    EXPECT_EQ(m_player->GetVolume(), -2000);
    EXPECT_EQ(m_player->GetVolumeSlider()->value(), -2000);
    EXPECT_EQ(m_player->GetVolumeSlider()->GetLineSize(), 40);
    EXPECT_EQ(m_player->GetVolumeSlider()->GetPageSize(), 200);

    m_player->OnCommand(cinaro::ID_VOLUME_MUTE);
    EXPECT_TRUE(m_player->GetAction(cinaro::ID_VOLUME_MUTE)->isChecked());
    EXPECT_TRUE(m_player->GetPlayer()->IsMuted());

    for (int id : {cinaro::ID_VIDEO_PLAY, cinaro::ID_VIDEO_PAUSE, cinaro::ID_VIDEO_STOP})
        m_player->OnCommand(id);
    qvtest::Settle();
    EXPECT_EQ(m_player->GetPlayState(), 0);
    EXPECT_FALSE(m_player->GetAction(cinaro::ID_FILE_SOURCES)->isEnabled());
    EXPECT_FALSE(m_player->GetSeekSlider()->isEnabled());

    // 3725 s are 62 minutes and 5 seconds, 4000 s are 66 minutes and 40. The fraction of 0.9 is
    // cut off, not rounded up.
    EXPECT_EQ(CPlayerDlg::FormatPosition(3725.9, 4000), QStringLiteral("62:05 / 66:40 "));
    EXPECT_EQ(CPlayerDlg::PlayStateText(2), QStringLiteral(" playing "));
    // A state outside the known ones has an empty text.
    EXPECT_EQ(CPlayerDlg::PlayStateText(9), QString());
}

// The player's own pictures: eight distinct tool-bar images on their
// buttons (the mute button switching between sound on and muted), the
// window icon, and the same icon in the Find Video File dialog.
TEST_F(PlayerTest, ToolBarAndWindowPictures)
{
    // An image that went through a pixmap may come back in another format, so both are converted
    // before their pixels are compared.
    auto same = [](const QImage& a, const QImage& b) {
        return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage strip = cinaro::ToolBarStrip();
    ASSERT_EQ(strip.size(), QSize(128, 15));
    std::vector<QImage> images;
    for (int i = 0; i < cinaro::kToolBarImageCount; ++i) {
        images.push_back(cinaro::ToolBarImage(i));
        EXPECT_EQ(images.back().size(), QSize(16, 15)) << i;
        // One pixel that is not fully transparent is enough; both loops stop at the first.
        bool drawn = false;
        for (int y = 0; y < 15 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x)
                drawn = qAlpha(images.back().pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << i;
        // Compares with the images collected so far, which over the whole run covers each pair
        // once.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(same(images[static_cast<size_t>(i)], images[static_cast<size_t>(j)])) << i << " " << j;
    }
    // The first index past the strip.
    EXPECT_TRUE(cinaro::ToolBarImage(8).isNull());

    OpenPlayer();
    // Asks for the picture at its own size, so that no scaling disturbs the comparison.
    auto shown = [&](int id) { return m_player->GetAction(id)->icon().pixmap(QSize(16, 15)).toImage(); };
    const std::pair<int, int> buttons[] = {{cinaro::ID_FILE_OPEN, 0},   {cinaro::ID_FILE_SOURCES, 1},
                                           {cinaro::ID_VIDEO_DISPLAY, 2}, {cinaro::ID_VIDEO_PLAY, 3},
                                           {cinaro::ID_VIDEO_PAUSE, 4}, {cinaro::ID_VIDEO_STOP, 5},
                                           {cinaro::ID_VOLUME_MUTE, 6}};
    for (const auto& [id, image] : buttons)
        EXPECT_TRUE(same(shown(id), images[static_cast<size_t>(image)])) << id;
    // The button's image follows the state: muted after the first command, sound on again after
    // the second.
    m_player->OnCommand(cinaro::ID_VOLUME_MUTE);
    EXPECT_TRUE(same(shown(cinaro::ID_VOLUME_MUTE), images[7]));
    m_player->OnCommand(cinaro::ID_VOLUME_MUTE);
    EXPECT_TRUE(same(shown(cinaro::ID_VOLUME_MUTE), images[6]));

    EXPECT_TRUE(same(m_player->windowIcon().pixmap(QSize(32, 32)).toImage(), cinaro::WindowIconImage(32)));
    // The dialog is built but not run; its icon label is there after construction.
    cinaro::CFindVideoFileDlg find("Disc 1", "/", "dep1.mpg", m_player);
    auto* icon = find.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(same(icon->pixmap().toImage(), cinaro::WindowIconImage(32)));
}

// The ready-state field follows the media as they load; values outside
// the table leave it as it is.
TEST_F(PlayerTest, TheReadyStateFieldFollowsTheMedia)
{
    OpenPlayer();
    m_player->OpenFile(g_clip);
    EXPECT_TRUE(qvtest::WaitFor([&] { return m_player->GetReadyStateText() == QStringLiteral(" "); }, kWaitMs))
        << m_player->GetReadyStateText().toStdString();
    // (state reported, text shown after it)
    const struct {
        int32_t state;
        const char* shown;
    } states[] = {{0, " uninitialized "}, {1, " loading "},     {3, " interactive "}, {5, " interactive "},
                  {-1, " interactive "},  {2, " "},             {0, " uninitialized "}, {4, " "}};
    // The order of the steps counts. 5 and -1 follow 3, so a field left alone still reads "
    // interactive ". The second 0 stands between 2 and 4, which both give a blank text, so that
    // each change can be seen.
    for (const auto& step : states) {
        m_player->ReadyStateChanged(step.state);
        EXPECT_EQ(m_player->GetReadyStateText().toStdString(), step.shown) << step.state;
    }

    // Media that cannot be played leave nothing loaded.
    const std::string broken = m_dir.Path() + "/broken.mpg";
    qvtest::WriteText(broken, "not a video");
    // The field is blank after the last step, so the text awaited here can only come from the
    // failed loading.
    m_player->OpenFile(broken);
    EXPECT_TRUE(qvtest::WaitFor(
        [&] { return m_player->GetReadyStateText() == QStringLiteral(" uninitialized "); }, kWaitMs))
        << m_player->GetReadyStateText().toStdString();
}

}  // namespace
