// The video pane: its parts and their order, the height it wants open and
// collapsed, the caption node hiding the video without stopping it, the
// close button's one event, and the event family's forms.
#include "video/ui/videopanes.h"

#include "video/ui/tests/videotestkit.h"
#include "video/ui/videownd.h"

#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using PaneScriptedPlayer = videotest::CScriptedPlayer;

// Written in upper case on purpose: the id is a key of the test bundle and is compared as text, so
// the same GUID in lower case is another id to the pane.
constexpr char kPaneId[] = "{7D0C2A10-0000-4000-8000-000000000002}";

// The pane as a child of a shown parent, because isVisible is true in Qt only while the ancestors
// are visible too. The services and the scripted player are members, so they are installed before
// SetUp builds the pane and outlive its deletion in TearDown.
class VideoPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Index 2 stands for drive c. Only one.ogv is written there, which is enough for tests
        // that stay within the first source.
        m_services.drives.roots[2] = m_dir.Path();
        m_services.drives.types[2] = kDriveFixed;
        ASSERT_EQ(WriteHistoricalVideoFile(m_dir.Path() + "/sync.xml", {}, videotest::TwoSources()), 0);
        qvtest::WriteText(m_dir.Path() + "/one.ogv", "media");
        m_bundle.paths[kPaneId] = m_dir.Path() + "/sync.xml";
        // The pane is handed no bundle, so the instance has to be swapped before Init looks up the
        // id's file. The former instance is kept for TearDown.
        m_before = CTXBundleServices::SetInstance(&m_bundle);
        m_pane = new CHistoricalVideoPane;
        ASSERT_TRUE(m_pane->Init(CContentId(0, kPaneId)));
        ASSERT_TRUE(m_pane->Create(&m_parent));
        m_parent.resize(400, 600);
        m_parent.show();
    }
    void TearDown() override
    {
        // Create made the pane a child of m_parent. Deleting it here takes it off the parent's
        // list, so the parent's destructor does not delete it again, and it still closes with the
        // test bundle in place.
        delete m_pane;
        CTXBundleServices::SetInstance(m_before);
    }

    qvtest::TempDir m_dir{"qvvideopane-"};
    videotest::CTestVideoServices m_services;
    videotest::ScopedServices m_installed{&m_services};
    videotest::ScopedScriptedPlayer m_scripted;
    videotest::CTestBundle m_bundle;
    CTXBundleServices* m_before = nullptr;
    videotest::CVideoEventLog m_events;
    QWidget m_parent;
    CHistoricalVideoPane* m_pane = nullptr;
};

TEST_F(VideoPane, HeightsAndLayout)
{
    ASSERT_TRUE(m_pane->IsVideoVisible()) << "the caption node starts expanded";
    const int bars = m_pane->GetPosToolBar()->sizeHint().height() + m_pane->GetCmdToolBar()->sizeHint().height();
    // 400 wide gives 3 * 400 / 4 = 300 for the video plus 30 above it; at width 1 the integer
    // division yields 0 and the 30 remain.
    EXPECT_EQ(m_pane->GetDesiredHeight(400, 0), 330 + bars);
    EXPECT_EQ(m_pane->GetDesiredHeight(1, 0), 30 + bars);
    m_pane->setGeometry(0, 0, 400, m_pane->GetDesiredHeight(400, 0));
    EXPECT_EQ(m_pane->GetHeader()->geometry(), QRect(0, 10, 400, 19));
    EXPECT_EQ(m_pane->GetVideoWnd()->geometry(), QRect(0, 30, 400, 300));
    EXPECT_EQ(m_pane->GetCmdToolBar()->geometry().top(), 330);
    // QRect::bottom() is top + height - 1, hence the last pixel row and not the height.
    EXPECT_EQ(m_pane->GetPosToolBar()->geometry().bottom(), m_pane->height() - 1);

    // Nothing has been played yet: the answer depends on the id the pane holds, not on the player.
    EXPECT_TRUE(m_pane->IsPlaying(kPaneId));
    EXPECT_FALSE(m_pane->IsPlaying("{7d0c2a10-0000-4000-8000-000000000002}"));
}

TEST_F(VideoPane, CollapsingHidesTheVideoAndKeepsItPlaying)
{
    int told = 0;
    m_pane->GetVisibilitySignal().connect([&](bool) { ++told; });
    m_pane->PlayVideo(-1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(PaneScriptedPlayer::last->IsPlaying());
    m_pane->GetHeader()->GetCaptionNode()->setExpanded(false);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(m_pane->IsVideoVisible());
    // Collapsed, the width no longer counts: 400 and 5000 both give 29.
    EXPECT_EQ(m_pane->GetDesiredHeight(400, 0), 29);
    EXPECT_EQ(m_pane->GetDesiredHeight(5000, 0), 29);
    EXPECT_FALSE(m_pane->GetVideoWnd()->isVisible());
    EXPECT_FALSE(m_pane->GetCmdToolBar()->isVisible());
    EXPECT_TRUE(PaneScriptedPlayer::last->IsPlaying());
    EXPECT_TRUE(m_pane->GetVideoWnd()->IsTimerActive());
    m_pane->GetHeader()->GetCaptionNode()->setExpanded(true);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(m_pane->GetVideoWnd()->isVisible());
}

TEST_F(VideoPane, ButtonsFollowTheStateAndCloseSendsOneEvent)
{
    m_pane->PlayVideo(-1, -1, -1, -1, -1, -1);
    // Called directly so that the test does not wait for the idle timer.
    m_pane->UpdateControls();
    CHistoricalVideoCmdToolBar* bar = m_pane->GetCmdToolBar();
    EXPECT_FALSE(bar->GetButton(ID_VIDEO_PLAY)->isEnabled());
    EXPECT_TRUE(bar->GetButton(ID_VIDEO_PLAY)->isChecked());
    EXPECT_TRUE(bar->GetButton(ID_VIDEO_PAUSE)->isEnabled());
    EXPECT_TRUE(bar->GetVolumeSlider()->isEnabled());
    QSlider* position = m_pane->GetPosToolBar()->GetSlider();
    // Slider values are point indexes: the five points of the two sources take 0 to 4, and 5 is
    // the end of the last segment.
    EXPECT_EQ(position->maximum(), 5);
    EXPECT_EQ(position->value(), 0);

    // Commands reach the window through the pane's routing.
    EXPECT_TRUE(m_pane->OnCmdMsg(ID_VIDEO_PAUSE, nullptr));
    EXPECT_TRUE(PaneScriptedPlayer::last->IsPaused());
    m_pane->UpdateControls();
    EXPECT_TRUE(bar->GetButton(ID_VIDEO_PLAY)->isEnabled());

    bar->GetButton(ID_VIDEO_CLOSE)->trigger();
    EXPECT_EQ(m_events.closes, 1);
    EXPECT_TRUE(PaneScriptedPlayer::last->IsPaused()) << "closing is the panel's business";
}

TEST(HistoricalVideoEventForms, KindsFieldsAndClones)
{
    CQvHistoricalVideoCloseEvent close;
    EXPECT_EQ(close.GetKind(), EHistoricalVideoKind::kClose);
    EXPECT_EQ(close.GetContentId(), "");
    CQvHistoricalVideoLocationChangeEvent at(3, 12, 6, -1, "tx");
    EXPECT_EQ(at.nLinesToHighlight, 3);
    EXPECT_EQ(at.nPage, 12);
    EXPECT_EQ(at.nLine, 6);
    EXPECT_FALSE(at.ClearsHighlight());
    // All zeros is the form that takes the highlight away; the -1 in the event above does not make
    // it a clearing one.
    EXPECT_TRUE(CQvHistoricalVideoLocationChangeEvent(0, 0, 0, 0, "tx").ClearsHighlight());
    CQvVideoClipSelectionEvent clip("tx", CTranscriptRange(CTranscriptPoint(4, 7, 0), CTranscriptPoint(4, 12, 0)));
    EXPECT_EQ(clip.GetKind(), EHistoricalVideoKind::kClipSelection);
    EXPECT_EQ(clip.GetRange().GetEnd().GetLine(), 12u);
    // A clone is a plain bus event: no kind travels with it.
    const std::unique_ptr<CDrxEvent> copy = at.Clone();
    // The clone keeps the bus type but is no longer a video event, so From answers null and a
    // consumer must handle that.
    EXPECT_EQ(copy->GetType(), 17100);
    EXPECT_EQ(CQvHistoricalVideoMessageEvent::From(copy.get()), nullptr);
}

}  // namespace
