// The Qt Multimedia player over a real clip: the duration comes before
// playing, frames are drawn, pause and seek take, the end of the file
// reports stopped there, and anything but a regular file is refused.
// The clip is made by ffmpeg (Ogg Theora, no sound track) and checked by
// ffprobe; the suite skips when the tools or the media back end are missing.
#include "adapters/media/wmpwrapper.h"

#include "testsupport/qtevents.h"
#include "testsupport/sanitizers.h"
#include "testsupport/tool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#if QV_HAS_ASAN
// Qt Multimedia's media integration lives for the process: the GStreamer
// device monitor it starts keeps its PulseAudio and Vulkan providers, and
// GLib keeps what its constructors allocate. The sanitizer's quick stacks
// end in those libraries, so they are named here, for this program alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\nleak:libglib-2.0.so\nleak:__vasprintf_internal\n";
}
#endif

namespace {

struct Recorder : IWmpClient {
    std::vector<std::string> calls;
    std::vector<std::pair<int32_t, std::string>> errors;
    double duration = -1;
    void PlayStateChanged(int32_t state) override { calls.push_back("state " + std::to_string(state)); }
    void DurationRead(double seconds) override
    {
        duration = seconds;
        calls.push_back("duration");
    }
    void ErrorDetected(int32_t code, const std::string& text) override { errors.emplace_back(code, text); }
};

bool WaitFor(const std::function<bool()>& done, int ms = 8000)
{
    return qvtest::WaitFor(done, ms);
}

class MediaPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("ffmpeg") || !qvtest::ToolAvailable("ffprobe"))
            GTEST_SKIP() << "ffmpeg is not installed";
        m_clip = m_dir.Path() + "/clip.ogv";
        ASSERT_TRUE(qvtest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=10", "-t", "3", "-c:v", "libtheora", m_clip})
                        .has_value());
        const auto probe = qvtest::RunToolText(
            {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", m_clip});
        ASSERT_TRUE(probe.has_value());
        ASSERT_NEAR(std::stod(*probe), 3.0, 0.2);
        m_parent.resize(320, 240);
        m_player = CreateWmpWrapper("MediaPlayer", &m_parent, 101, &m_client, Qt::black);
        ASSERT_NE(m_player, nullptr);
        m_player->MoveWindow(0, 0, 320, 240);
    }

    qvtest::TempDir m_dir{"qvmedia-"};
    std::string m_clip;
    QWidget m_parent;
    Recorder m_client;
    CWmpWrapper* m_player = nullptr;
};

TEST_F(MediaPlayer, PlaysAClip)
{
    m_player->SetMute(true);
    m_player->SetVolume(40);
    m_player->SetFileName(m_clip);
    EXPECT_EQ(m_player->GetFileName(), m_clip);
    EXPECT_TRUE(m_player->IsMuted()) << "a muted player stays muted after a new file";
    EXPECT_TRUE(m_client.calls.empty()) << "loading never starts playback";
    m_player->Play();
    WaitFor([&] { return !m_client.calls.empty() || !m_client.errors.empty(); });
    if (!m_client.errors.empty())
        GTEST_SKIP() << "the media back end cannot play Ogg Theora here: " << m_client.errors.front().second;
    ASSERT_EQ(m_client.calls, (std::vector<std::string>{"duration", "state 2"}));
    EXPECT_NEAR(m_client.duration, 3.0, 0.2);
    EXPECT_NEAR(m_player->GetDuration(), 3.0, 0.2);
    EXPECT_TRUE(m_player->IsPlaying());
    EXPECT_EQ(m_player->GetPlayState(), 3);
    EXPECT_EQ(m_player->GetVolume(), 40);

    auto* real = dynamic_cast<CQtMediaWrapper*>(m_player);
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(WaitFor([&] { return real->FramesShown() > 2; }));
    EXPECT_TRUE(WaitFor([&] { return m_player->GetCurrentPosition() > 0.3; }));

    m_player->Pause();
    EXPECT_TRUE(WaitFor([&] { return m_player->IsPaused(); }));
    EXPECT_EQ(m_client.calls.back(), "state 1");
    m_player->SetCurrentPosition(2.5);
    EXPECT_NEAR(m_player->GetCurrentPosition(), 2.5, 0.01);

    // Each start reports the duration again, then plays on to the end.
    m_client.calls.clear();
    m_player->Play();
    EXPECT_TRUE(WaitFor([&] { return m_player->IsStopped(); }));
    EXPECT_EQ(m_client.calls, (std::vector<std::string>{"duration", "state 2", "state 0"}));
    EXPECT_NEAR(m_player->GetCurrentPosition(), 3.0, 0.2) << "without auto rewind the end stays";
    EXPECT_TRUE(m_client.errors.empty());
}

TEST_F(MediaPlayer, RefusesWhatIsNoFile)
{
    for (const std::string& path : {m_dir.Path(), m_dir.Path() + "/missing.ogv", std::string("http://localhost/x.ogv"),
                                    std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        m_client.errors.clear();
        m_player->SetFileName(path);
        ASSERT_EQ(m_client.errors.size(), 1u);
        m_player->Play();
        QApplication::processEvents();
        EXPECT_FALSE(m_player->IsPlaying());
    }
}

TEST_F(MediaPlayer, FullScreenAndBack)
{
    m_player->SetFullScreen(true);
    EXPECT_TRUE(m_player->IsFullScreen());
    EXPECT_TRUE(m_player->GetPlayerControl()->isWindow());
    // Escape leaves full screen.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_player->GetPlayerControl(), &escape);
    EXPECT_FALSE(m_player->IsFullScreen());
    EXPECT_EQ(m_player->GetPlayerControl()->parentWidget(), m_player);
    m_player->SetFullScreen(true);
    m_player->SetFullScreen(false);
    EXPECT_FALSE(m_player->IsFullScreen());
}

}  // namespace
