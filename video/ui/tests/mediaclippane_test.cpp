// The clip pane: its parts, heights and collapsing; the selections it takes
// (its own transcript's only); New Clip with the synchronised range's
// bounds and the question about several sources; Properties, Remove and
// the list's clicks with the events they send; the store written after
// every change, a failed write told once and caught up by the next change;
// and the shared commands left to the program while the focus is outside.
#include "video/ui/mediaclippane.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "adapters/ui/cmdids.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "txview/viewerselection.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"
#include "video/cliparchiver.h"
#include "video/ui/tests/videotestkit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace reg = platform::registry;

constexpr char kClipTx[] = "{9E1F0C2A-0000-4000-8000-0000000000A1}";
constexpr char kOtherTx[] = "{9E1F0C2A-0000-4000-8000-0000000000B2}";

CTranscriptRange Lines(uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2)
{
    return CTranscriptRange(CTranscriptPoint(p1, l1, 0), CTranscriptPoint(p2, l2, 0));
}

// The first synchronised line is line 5 of page index 3 (stored index 4),
// the last line 20 of page index 9 (index 19); page 7 on is the second
// source.
std::vector<CVideoSyncSource> ClipSources()
{
    return {
        {"D:\\depo\\one.mpg", "DISC1", -1, {{3, 4, 1000}, {3, 10, 2000}, {5, 0, 3000}}},
        {"D:\\depo\\two.mpg", "DISC2", -1, {{7, 2, 500}, {9, 19, 1500}}},
    };
}

// Sends the view's selection events.
class CSelectionSender : public CEventProducer {
public:
    std::string ProducerName() const override { return "CSelectionSender"; }
    void Select(const std::string& transcript, const CTranscriptRange& range, uint32_t pageOffset = 100)
    {
        CViewerSelectionEvent event(kViewerTextSelected);
        event.m_start = range.GetStart();
        event.m_end = range.GetEnd();
        event.m_startNumbered = CTranscriptPoint(range.GetStart().GetPage() + pageOffset, range.GetStart().GetLine(),
                                                 range.GetStart().GetColumn());
        event.m_endNumbered = CTranscriptPoint(range.GetEnd().GetPage() + pageOffset, range.GetEnd().GetLine(),
                                               range.GetEnd().GetColumn());
        event.m_strContentId = transcript;
        Fire(&event);
    }
    void Clear(const std::string& transcript)
    {
        CViewerSelectionEvent event(kViewerSelectionCleared);
        event.m_strContentId = transcript;
        Fire(&event);
    }
};

// The historical-video events the pane sends, as text.
class CClipEventLog : public CEventConsumer {
public:
    CClipEventLog() { Subscribe(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode); }
    std::string ConsumerName() const override { return "CClipEventLog"; }
    void Consume(CDrxEvent* event) override
    {
        const auto* video = CQvHistoricalVideoMessageEvent::From(event);
        if (video == nullptr)
            return;
        std::string text;
        if (video->GetKind() == EHistoricalVideoKind::kClipSelection) {
            const auto& range = static_cast<const CQvVideoClipSelectionEvent*>(video)->GetRange();
            text = "select " + Point(range.GetStart()) + "-" + Point(range.GetEnd());
        } else if (video->GetKind() == EHistoricalVideoKind::kPlay) {
            const auto* play = static_cast<const CQvHistoricalVideoPlayEvent*>(video);
            text = "play " + std::to_string(play->nStartPage) + ":" + std::to_string(play->nStartLine) + "-" +
                   std::to_string(play->nEndPage) + ":" + std::to_string(play->nEndLine);
        } else if (video->GetKind() == EHistoricalVideoKind::kNeedVideoPath) {
            text = "path?";
            if (answer)
                static_cast<CQvHistoricalVideoPathEvent*>(event)->strVideoPath = "/media/depo/one.mpg";
        } else {
            return;
        }
        events.push_back(text + " " + video->GetContentId());
    }
    static std::string Point(const CTranscriptPoint& p)
    {
        return std::to_string(p.GetPage()) + ":" + std::to_string(p.GetLine());
    }
    std::vector<std::string> events;
    bool answer = false;
};

class ClipPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str());
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Clip Pane Test"));
        for (const char* id : {kClipTx, kOtherTx}) {
            const std::string sync = m_dir.Path() + "/" + id + ".xml";
            ASSERT_EQ(WriteHistoricalVideoFile(sync, {}, ClipSources()), 0);
            m_bundle.paths[id] = sync;
        }
        m_before = CTXBundleServices::SetInstance(&m_bundle);
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned style) {
            messages.push_back(text);
            return answers.empty() ? int(kIdOk) : Next(style);
        });
        m_parent.resize(402, 700);
        m_parent.show();
    }
    void TearDown() override
    {
        reg::testing::FailWriteStatementAfter(-1);
        delete m_pane;
        m_pane = nullptr;
        SetSDReportHook(m_oldHook);
        CTXBundleServices::SetInstance(m_before);
        reg::CloseStores();
        SetSettingsRootKeyPath(m_oldRoot);
    }
    int Next(unsigned)
    {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    CMediaClipPane& MakePane(const char* id = kClipTx)
    {
        m_pane = new CMediaClipPane;
        EXPECT_TRUE(m_pane->Init(CContentId(0, id)));
        EXPECT_TRUE(m_pane->Create(&m_parent));
        m_pane->setGeometry(0, 0, 402, m_pane->GetDesiredHeight(402, 0));
        return *m_pane;
    }
    static std::vector<CVideoClipForUI> Stored(const char* id = kClipTx)
    {
        std::vector<CVideoClipForUI> clips;
        CVideoClipForUIArchiver().LoadClips(clips, id);
        return clips;
    }
    // Runs the command as the toolbar's button does, its update pass first;
    // false when the button is disabled.
    bool Press(int id)
    {
        QAction* button = m_pane->GetToolBar()->GetButton(id);
        EXPECT_NE(button, nullptr) << id;
        if (button == nullptr)
            return false;
        m_pane->UpdateControls();
        if (!button->isEnabled())
            return false;
        button->trigger();
        return true;
    }
    bool Enabled(int id)
    {
        m_pane->UpdateControls();
        return m_pane->GetToolBar()->GetButton(id)->isEnabled();
    }
    // The dialog answered: its caption and the description it proposed are
    // kept, the given description is entered (none: Cancel).
    CScopedModalHook AnswerDialog(std::optional<std::string> entered)
    {
        return CScopedModalHook([this, entered](QDialog& shown) {
            auto* dialog = dynamic_cast<CCreateClipDialog*>(&shown);
            if (dialog == nullptr)
                return int(QDialog::Rejected);
            captions.push_back(shown.windowTitle().toStdString());
            proposed.push_back(dialog->GetEdit()->text().toStdString());
            if (!entered)
                return int(QDialog::Rejected);
            dialog->GetEdit()->setText(QString::fromStdString(*entered));
            return int(QDialog::Accepted);
        });
    }
    void MakeClips(const std::vector<CTranscriptRange>& ranges)
    {
        for (size_t i = 0; i < ranges.size(); ++i) {
            const CTranscriptPoint& a = ranges[i].GetStart();
            const CTranscriptPoint& b = ranges[i].GetEnd();
            m_pane->AddClip(ranges[i], Lines(a.GetPage() + 100, a.GetLine(), b.GetPage() + 100, b.GetLine()),
                            "clip " + std::to_string(i));
        }
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        m_pane->DeselectAll();
        for (int row : rows)
            m_pane->GetList()->topLevelItem(row)->setSelected(true);
    }

    qvtest::TempDir m_dir{"qvclippane-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::optional<std::string> m_oldRoot;
    videotest::CTestVideoServices m_services;
    videotest::ScopedServices m_installed{&m_services};
    videotest::CTestBundle m_bundle;
    CTXBundleServices* m_before = nullptr;
    SDReportHook m_oldHook;
    CSelectionSender m_view;
    CClipEventLog m_log;
    QWidget m_parent;
    CMediaClipPane* m_pane = nullptr;

    std::vector<std::string> messages;
    std::vector<int> answers;
    std::vector<std::string> captions;
    std::vector<std::string> proposed;
};

// The parts top to bottom, the height wanted open and collapsed, and the
// caption node hiding toolbar and list at once.
TEST_F(ClipPane, PartsHeightsAndCollapsing)
{
    CMediaClipPane& pane = MakePane();
    ASSERT_TRUE(pane.IsExpanded()) << "the caption node starts expanded";
    EXPECT_NE(pane.GetHeader()->GetCaptionNode()->text(0).indexOf("Video Clips"), -1);
    std::vector<int> buttons;
    for (QAction* action : pane.GetToolBar()->actions())
        buttons.push_back(CommandIdOfAction(action));
    EXPECT_EQ(buttons, (std::vector<int>{ID_CLIP_NEW, ID_EDIT_PROPERTIES, ID_CLIP_REMOVE, ID_CLIP_PLAY, ID_TX_SAVE_AS}));
    ASSERT_EQ(pane.GetList()->columnCount(), 2);
    EXPECT_EQ(pane.GetList()->headerItem()->text(0), "Location");
    EXPECT_EQ(pane.GetList()->headerItem()->text(1), "Description");
    EXPECT_EQ(pane.GetList()->columnWidth(0), 125);
    EXPECT_EQ(pane.GetList()->columnWidth(1), 280);
    EXPECT_TRUE(pane.GetList()->isSortingEnabled());

    pane.GetToolBar()->setFixedHeight(26);
    EXPECT_EQ(pane.GetDesiredHeight(402, 0), 357) << "301 + 30 + 26";
    EXPECT_EQ(pane.GetDesiredHeight(1, 0), 56);
    pane.setGeometry(0, 0, 402, 357);
    EXPECT_EQ(pane.GetHeader()->geometry(), QRect(0, 10, 402, 19));
    EXPECT_EQ(pane.GetToolBar()->geometry(), QRect(0, 30, 402, 26));
    EXPECT_EQ(pane.GetList()->geometry(), QRect(0, 58, 402, 299));

    std::vector<bool> told;
    pane.GetVisibilitySignal().connect([&](bool shown) { told.push_back(shown); });
    pane.GetHeader()->GetCaptionNode()->setExpanded(false);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(pane.GetDesiredHeight(402, 0), 29);
    EXPECT_FALSE(pane.GetList()->isVisible());
    EXPECT_FALSE(pane.GetToolBar()->isVisible());
    pane.GetHeader()->GetCaptionNode()->setExpanded(true);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(pane.GetList()->isVisible());
}

// Only the pane's own transcript's selections are taken: with another
// transcript's tab active, New Clip stays off and keeps nothing of it.
TEST_F(ClipPane, TakesOnlyItsTranscriptsSelections)
{
    CMediaClipPane& pane = MakePane();
    EXPECT_FALSE(Enabled(ID_CLIP_NEW));
    m_view.Select(kOtherTx, Lines(3, 5, 3, 9));
    EXPECT_FALSE(Enabled(ID_CLIP_NEW)) << "another transcript's lines";
    EXPECT_TRUE(IsEmptyRange(pane.GetSelectionRange()));
    m_view.Select(kClipTx, Lines(3, 5, 3, 9));
    EXPECT_TRUE(Enabled(ID_CLIP_NEW));
    EXPECT_EQ(pane.GetDisplayRange(), Lines(103, 5, 103, 9));
    m_view.Clear(kOtherTx);
    EXPECT_TRUE(Enabled(ID_CLIP_NEW)) << "another transcript's clearing";
    m_view.Clear(kClipTx);
    EXPECT_FALSE(Enabled(ID_CLIP_NEW));
}

// The selection must lie within the synchronised lines, compared as line
// numbers: line 5 of page index 3 is the first, line 20 of page index 9 the
// last. A refusal says why and leaves New Clip off until the next
// selection; an accepted one asks for the description and stores the clip.
TEST_F(ClipPane, NewClipWithinTheSynchronisedLines)
{
    CMediaClipPane& pane = MakePane();
    const struct {
        const char* name;
        CTranscriptRange selection;
        const char* message;  // null: the clip is made
    } rows[] = {
        {"from the first synchronised line", Lines(3, 5, 5, 1), nullptr},
        {"one line before it", Lines(3, 4, 5, 1), "The begining of the selection"},
        {"a page before it", Lines(2, 20, 3, 8), "The begining of the selection"},
        {"to the last synchronised line", Lines(7, 3, 9, 20), nullptr},
        {"one line after it", Lines(7, 3, 9, 21), "The end of the selection"},
        {"a page after it", Lines(8, 1, 10, 1), "The end of the selection"},
    };
    size_t made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        m_view.Select(kClipTx, row.selection);
        auto hook = AnswerDialog("made " + std::string(row.name));
        ASSERT_TRUE(Press(ID_CLIP_NEW));
        if (row.message != nullptr) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
            EXPECT_FALSE(Enabled(ID_CLIP_NEW));
            EXPECT_EQ(pane.GetClips().size(), made);
            continue;
        }
        EXPECT_TRUE(messages.empty());
        ++made;
        ASSERT_EQ(pane.GetClips().size(), made);
        EXPECT_EQ(pane.GetClips().back(),
                  CVideoClipForUI(row.selection,
                                  Lines(row.selection.GetStart().GetPage() + 100, row.selection.GetStart().GetLine(),
                                        row.selection.GetEnd().GetPage() + 100, row.selection.GetEnd().GetLine()),
                                  "made " + std::string(row.name)));
        EXPECT_EQ(Stored(), pane.GetClips()) << "stored at once";
        EXPECT_TRUE(pane.GetSelectedClips().empty());
    }
    EXPECT_EQ(captions[0], "Create Video Clip: 103:5 - 105:1");
    EXPECT_EQ(proposed[0], "New video clip");
    EXPECT_EQ(pane.GetList()->topLevelItem(0)->text(0), "103:5 - 105:1");

    // Cancel makes nothing.
    m_view.Select(kClipTx, Lines(5, 1, 5, 2));
    auto cancel = AnswerDialog(std::nullopt);
    ASSERT_TRUE(Press(ID_CLIP_NEW));
    EXPECT_EQ(pane.GetClips().size(), made);
}

// From one source into the next: asked first; No leaves no clip and New
// Clip off, Yes makes it.
TEST_F(ClipPane, SelectionOverTwoSourcesAsks)
{
    CMediaClipPane& pane = MakePane();
    auto hook = AnswerDialog("across");
    for (int answer : {kIdNo, kIdYes}) {
        SCOPED_TRACE(answer);
        messages.clear();
        answers = {answer};
        m_view.Select(kClipTx, Lines(5, 1, 7, 3));
        ASSERT_TRUE(Press(ID_CLIP_NEW));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("spans more than one video file"), std::string::npos);
        EXPECT_EQ(pane.GetClips().size(), answer == kIdYes ? 1u : 0u);
        EXPECT_EQ(Enabled(ID_CLIP_NEW), answer == kIdYes);
    }
    EXPECT_EQ(Stored().size(), 1u);
}

// Properties: one clip shows its printed pages (or its page indices from 1
// when it has none) and its description; two with different descriptions
// propose none and four zeros; OK gives them all the new one, stored. From
// the panel's route the command is the program's while the focus is
// elsewhere.
TEST_F(ClipPane, PropertiesOfOneAndOfSeveralClips)
{
    CMediaClipPane& pane = MakePane();
    MakeClips({Lines(3, 5, 3, 11), Lines(4, 1, 4, 2)});
    pane.AddClip(Lines(4, 7, 4, 12), {}, "no printed pages");
    {
        auto hook = AnswerDialog(std::nullopt);
        SelectRows({0});
        ASSERT_TRUE(Press(ID_EDIT_PROPERTIES));
        SelectRows({2});
        ASSERT_TRUE(Press(ID_EDIT_PROPERTIES));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Edit Video Clip: 103:5 - 103:11", "Edit Video Clip: 5:7 - 5:12"}));
    EXPECT_EQ(proposed, (std::vector<std::string>{"clip 0", "no printed pages"}));

    captions.clear();
    proposed.clear();
    SelectRows({0, 1});
    auto hook = AnswerDialog("both");
    ASSERT_TRUE(Press(ID_EDIT_PROPERTIES));
    EXPECT_EQ(captions, std::vector<std::string>{"Edit Video Clip: 0:0 - 0:0"});
    EXPECT_EQ(proposed, std::vector<std::string>{""});
    const std::vector<CVideoClipForUI> clips = pane.GetClips();
    EXPECT_EQ(clips[0].GetDescription(), "both");
    EXPECT_EQ(clips[1].GetDescription(), "both");
    EXPECT_EQ(pane.GetList()->topLevelItem(1)->text(1), "both");
    EXPECT_EQ(Stored(), clips);

    QLineEdit elsewhere(&m_parent);
    elsewhere.show();
    elsewhere.setFocus();
    CCmdUI ui(ID_EDIT_PROPERTIES);
    EXPECT_FALSE(pane.OnCmdMsg(ID_EDIT_PROPERTIES, &ui)) << "the frame's Properties while the focus is elsewhere";
    EXPECT_FALSE(pane.HasCommandHandler(ID_TX_SAVE_AS));
    EXPECT_TRUE(pane.HasCommandHandler(ID_CLIP_NEW));
    pane.GetList()->setFocus();
    if (QApplication::focusWidget() == pane.GetList()) {
        CCmdUI focused(ID_EDIT_PROPERTIES);
        EXPECT_TRUE(pane.OnCmdMsg(ID_EDIT_PROPERTIES, &focused));
        EXPECT_EQ(focused.Enabled(), std::optional<bool>(true));
    }
}

// Remove asks in the plural for several rows; No keeps them; Yes removes
// them and the store keeps the rest, renumbered.
TEST_F(ClipPane, RemoveAsksAndStoresTheRest)
{
    CMediaClipPane& pane = MakePane();
    MakeClips({Lines(3, 5, 3, 6), Lines(3, 7, 3, 8), Lines(3, 9, 3, 10), Lines(4, 1, 4, 2)});
    EXPECT_FALSE(Enabled(ID_CLIP_REMOVE));
    SelectRows({0, 1, 2});
    answers = {kIdNo};
    ASSERT_TRUE(Press(ID_CLIP_REMOVE));
    EXPECT_EQ(messages, std::vector<std::string>{"Remove the selected video clips?"});
    EXPECT_EQ(pane.GetClips().size(), 4u);

    messages.clear();
    SelectRows({1});
    answers = {kIdYes};
    ASSERT_TRUE(Press(ID_CLIP_REMOVE));
    EXPECT_EQ(messages, std::vector<std::string>{"Remove the selected video clip?"});
    std::vector<CVideoClipForUI> clips = pane.GetClips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[1].GetDescription(), "clip 2");
    EXPECT_EQ(Stored(), clips);

    SelectRows({0, 2});
    answers = {kIdYes};
    ASSERT_TRUE(Press(ID_CLIP_REMOVE));
    clips = pane.GetClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].GetDescription(), "clip 2");
    EXPECT_EQ(Stored(), clips);
}

// Sorting changes only what is shown: the Location column sorts by
// position (5 before 143), and a row removed from the sorted list is the
// clip that goes from the store, which keeps the order the clips were made
// in.
TEST_F(ClipPane, SortingKeepsTheStoreOrder)
{
    CMediaClipPane& pane = MakePane();
    pane.AddClip(Lines(142, 7, 142, 12), Lines(143, 7, 143, 12), "late");
    pane.AddClip(Lines(4, 7, 4, 12), {}, "early");
    pane.AddClip(Lines(19, 1, 19, 2), Lines(20, 1, 20, 2), "middle");
    auto shownLocations = [&] {
        std::vector<std::string> shown;
        for (CReportMediaListItem* row : pane.GetList()->Rows())
            shown.push_back(row->text(0).toStdString());
        return shown;
    };
    EXPECT_EQ(shownLocations(), (std::vector<std::string>{"143:7 - 143:12", "5:7 - 5:12", "20:1 - 20:2"}))
        << "unsorted until a column is chosen";
    pane.GetList()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(shownLocations(), (std::vector<std::string>{"5:7 - 5:12", "20:1 - 20:2", "143:7 - 143:12"}));

    SelectRows({0});
    answers = {kIdYes};
    ASSERT_TRUE(Press(ID_CLIP_REMOVE));
    const std::vector<CVideoClipForUI> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].GetDescription(), "late");
    EXPECT_EQ(stored[1].GetDescription(), "middle");
    EXPECT_EQ(pane.GetClips(), stored);
}

// A click on one selected clip selects its lines; with two selected it
// sends nothing. A double click and Play Clip select the lines, then play.
TEST_F(ClipPane, ClicksAndPlay)
{
    CMediaClipPane& pane = MakePane();
    MakeClips({Lines(3, 5, 3, 6), Lines(4, 1, 5, 2)});
    SelectRows({1});
    pane.OnListClick();
    EXPECT_EQ(m_log.events, std::vector<std::string>{std::string("select 4:1-5:2 ") + kClipTx});
    m_log.events.clear();
    SelectRows({0, 1});
    pane.OnListClick();
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_FALSE(Enabled(ID_CLIP_PLAY)) << "two clips selected";

    SelectRows({0});
    pane.OnListDoubleClick(0, 1);
    EXPECT_EQ(m_log.events, (std::vector<std::string>{std::string("select 3:5-3:6 ") + kClipTx,
                                                       std::string("play 3:5-3:6 ") + kClipTx}));
    m_log.events.clear();
    SelectRows({1});
    ASSERT_TRUE(Press(ID_CLIP_PLAY));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{std::string("select 4:1-5:2 ") + kClipTx,
                                                       std::string("play 4:1-5:2 ") + kClipTx}));

    // Save As asks the panel for the media file first, then offers the save
    // dialog (cancelled here).
    m_log.events.clear();
    m_log.answer = true;
    EXPECT_TRUE(Enabled(ID_TX_SAVE_AS));
    std::vector<std::string> dialogs;
    {
        CScopedModalHook cancel([&dialogs](QDialog& shown) {
            dialogs.push_back(shown.metaObject()->className());
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(Press(ID_TX_SAVE_AS));
    }
    EXPECT_EQ(m_log.events, std::vector<std::string>{std::string("path? ") + kClipTx});
    EXPECT_EQ(dialogs, std::vector<std::string>{"QFileDialog"}) << "the save dialog";
    EXPECT_TRUE(messages.empty());
    pane.DeselectAll();
    EXPECT_FALSE(Enabled(ID_TX_SAVE_AS));
}

// A change the store does not take stays in the list and is told once, the
// next failing one says nothing more, and the next change that goes through
// writes the whole list.
TEST_F(ClipPane, FailedStoreIsToldOnceAndCaughtUp)
{
    CMediaClipPane& pane = MakePane();
    MakeClips({Lines(3, 5, 3, 6)});
    // A write failing midway, then a store that cannot be reached at all.
    reg::testing::FailWriteStatementAfter(1);
    MakeClips({Lines(3, 7, 3, 8)});
    reg::testing::FailWriteStatementAfter(-1);
    const std::optional<std::string> root = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::nullopt);
    SelectRows({0});
    pane.ApplyDescription("renamed");
    SetSettingsRootKeyPath(root);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos);
    EXPECT_EQ(pane.GetClips().size(), 2u);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].GetDescription(), "clip 0");

    MakeClips({Lines(4, 1, 4, 2)});
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Stored(), pane.GetClips()) << "the whole list caught up";
    EXPECT_EQ(Stored()[0].GetDescription(), "renamed");
}

// A store that could not be read when the pane was made is not written by
// it: a change is told as not saved, and neither it nor the pane's end
// empties the clips the store holds once it reads again.
TEST_F(ClipPane, UnreadStoreIsLeftAlone)
{
    const std::vector<CVideoClipForUI> kept = {CVideoClipForUI(Lines(3, 5, 3, 6), {}, "kept")};
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(kept, kClipTx));
    reg::CloseStores();
    const std::string file = m_dir.Path() + "/registry/HKCU.sqlite";
    const std::string good = qvtest::ReadText(file);
    qvtest::WriteText(file, std::string(4096, 'x'));
    CMediaClipPane& pane = MakePane();
    EXPECT_TRUE(pane.GetClips().empty());
    reg::CloseStores();
    qvtest::WriteText(file, good);

    pane.AddClip(Lines(4, 1, 4, 2), {}, "new");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos);
    delete m_pane;
    m_pane = nullptr;
    EXPECT_EQ(Stored(), kept);
}

// Keys past a gap are not brought back by the next added clip; the pane's
// end writes its list; another transcript's Init shows that transcript's.
TEST_F(ClipPane, StoreAcrossGapsTranscriptsAndTheEnd)
{
    const std::vector<CVideoClipForUI> stale = {CVideoClipForUI(Lines(3, 5, 3, 6), {}, "zero"),
                                                CVideoClipForUI(Lines(3, 7, 3, 8), {}, "one")};
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(stale, kClipTx));
    // Keys 0, 1 and 3.
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreRows({stale[0], stale[1], stale[0], stale[1]}, kClipTx, 3, 3));

    CMediaClipPane& pane = MakePane();
    ASSERT_EQ(pane.GetClips(), stale);
    pane.AddClip(Lines(4, 1, 4, 2), {}, "two");
    EXPECT_EQ(Stored(), pane.GetClips()) << "key 3 went";

    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips({CVideoClipForUI(Lines(8, 1, 8, 2), {}, "other's")}, kOtherTx));
    ASSERT_TRUE(pane.Init(CContentId(0, kOtherTx)));
    ASSERT_EQ(pane.GetClips().size(), 1u);
    EXPECT_EQ(pane.GetClips()[0].GetDescription(), "other's");
    pane.AddClip(Lines(8, 3, 8, 4), {}, "added to the other");
    delete m_pane;
    m_pane = nullptr;
    EXPECT_EQ(Stored(kOtherTx).size(), 2u);
    EXPECT_EQ(Stored(kClipTx).size(), 3u);
}

}  // namespace
