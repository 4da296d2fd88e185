// The Transcripts panel over the sample bundle: the pane loads and sorts
// its tree when a bundle opens and names the selected transcript; the
// viewer's panel prepares its video panes on a play request and, with no
// video playback in this build, says so and leaves none behind.
#include "shell/txnavpane.h"

#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/profile.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "shell/quorantapp.h"
#include "shell/sortbar.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "video/historicalvideoevents.h"
#include "video/ui/videopanes.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kSampleTranscriptGuid[] = "6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15";

std::string SamplePath(const std::string& name)
{
    return std::string(QV_SAMPLES_DIR) + "/" + name;
}

class TxNavPaneTest : public ::testing::Test {
protected:
    TxNavPaneTest()
    {
        CQuorantAppSteps steps;
        steps.SetRegistryKey(kProfileRegistryKey);
        steps.StartBundleManager();
        CPublisherAppManager::GetInstance()->SetViewerEdition(true);
        SetApplicationProfile(kProfileRegistryKey, "TxNavPaneTest");
    }
    ~TxNavPaneTest() override
    {
        delete panel;
        CQuorantAppSteps steps;
        steps.DestroyThemeManager();
        steps.DestroyBundleManager();
        steps.DestroyOptionsController();
        CPublisherAppManager::DestroyInstance();
        SetApplicationProfile("", "");
        platform::registry::CloseStores();
        SetSDReportHook(m_report);
    }

    void OpenSample() { ASSERT_TRUE(CBundleManager::GetInstance()->OpenBundle(SamplePath("sample-bundle.ptz"))); }

    qvtest::TempDir home{"qvtxnavpane-"};
    qvtest::ScopedEnv data{"XDG_DATA_HOME", (home.Path() + "/data").c_str()};
    qvtest::ScopedEnv tmp{"TMPDIR", home.Path().c_str()};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str()};
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    std::vector<std::string> boxes;
    QWidget parent;
    CViewerTxNavigationPanel* panel = nullptr;

private:
    SDReportHook m_report = InstallModalReportHook();
    CScopedModalHook m_modal{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    }};
};

TEST_F(TxNavPaneTest, LoadsSortsAndNamesTheSelectedTranscript)
{
    panel = new CViewerTxNavigationPanel;
    ASSERT_TRUE(panel->Create(&parent));
    parent.show();
    panel->resize(240, 400);
    CViewerTxNavigationPane* pane = panel->GetTxPane();
    ASSERT_NE(pane, nullptr);
    CTxNavTreeCtrl* tree = pane->GetTree();
    ASSERT_NE(tree, nullptr);
    // The toolbar across the top, the tree directly below it.
    EXPECT_EQ(tree->geometry().top(), pane->GetSortBar()->geometry().bottom() + 1);
    EXPECT_TRUE(dynamic_cast<CViewerTxNavTreeCtrl*>(tree) != nullptr);

    // The chosen order survives from one bundle to the next.
    EXPECT_TRUE(pane->OnCmdMsg(ID_SORT_BY_REVERSE_DATE, nullptr));
    OpenSample();
    HTREEITEM root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree->GetSortOrder(), (TreeSortOrder{2, 0}));
    EXPECT_EQ(pane->GetSortBar()->GetSortCaptionId(), ID_SORT_BY_REVERSE_DATE);
    EXPECT_TRUE(dynamic_cast<NavTreeItems::CViewerTxTreeItem*>(tree->GetItemObject(root)) != nullptr);

    // The panel answers the selected transcript, through its pane.
    EXPECT_FALSE(panel->GetSelectedTranscript().has_value());
    tree->SelectItem(root);
    const std::optional<CContentId> id = panel->GetSelectedTranscript();
    ASSERT_TRUE(id.has_value());
    // Latest first: the sample's second deposition, a day after the first.
    EXPECT_EQ(id->GetIdText(), "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73");
    // The exhibits folder below it is no transcript: none.
    tree->Expand(root, TVE_EXPAND);
    HTREEITEM folder = tree->GetChildItem(root);
    ASSERT_NE(folder, nullptr);
    tree->SelectItem(folder);
    CContentId other(7, "untouched");
    EXPECT_FALSE(panel->GetSelectedTranscript().has_value());
    EXPECT_EQ(panel->GetSelectedTranscript().value_or(other).GetIdText(), "untouched");
}

// The main sample deposition has no synchronisation data.
TEST_F(TxNavPaneTest, APlayRequestWithoutSyncDataLeavesNoPanes)
{
    panel = new CViewerTxNavigationPanel;
    ASSERT_TRUE(panel->Create(&parent));
    OpenSample();
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "TxNavPaneTest"; }
    } sender;
    CQvHistoricalVideoPlayEvent play(-1, -1, -1, -1, -1, -1, kSampleTranscriptGuid);
    sender.Fire(&play);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unable to play video, video synchronization information for this transcript is invalid", 0),
              0u)
        << boxes[0];
    EXPECT_EQ(panel->GetVideoPane(), nullptr);
    EXPECT_EQ(panel->GetClipPane(), nullptr);
    // The tree takes the whole panel.
    parent.show();
    panel->resize(240, 400);
    EXPECT_EQ(panel->GetTxPane()->geometry(), QRect(0, 0, 240, 400));

    // "Video Player" follows the transcript's media flag: the main
    // deposition has none, the second (filmed) one has.
    CTxNavTreeCtrl* tree = panel->GetTxPane()->GetTree();
    int seen = 0;
    for (HTREEITEM root = tree->GetRootItem(); root != nullptr; root = tree->GetNextSiblingItem(root)) {
        auto* item = dynamic_cast<NavTreeItems::CViewerTxTreeItem*>(tree->GetItemObject(root));
        ASSERT_NE(item, nullptr);
        const std::string id = item->GetContentId()->GetIdText();
        SCOPED_TRACE(id);
        CCmdUI ui(ID_VIDEO_PLAYER);
        item->UpdateCommandUI(ui);
        EXPECT_EQ(ui.Enabled(), std::optional<bool>(id != kSampleTranscriptGuid));
        ++seen;
    }
    EXPECT_EQ(seen, 2);
}

}  // namespace
