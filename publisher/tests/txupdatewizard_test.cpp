// "Update Transcript (from file)..." through the program and the real
// import wizard of libingrel.so: the start-up that quorant runs on the
// sample package, the transcript with links selected in the navigation
// tree, the command picked from the menu; the wizard, walked as a user
// walks it (the new version picked with Browse), validates the new version
// against the old one and hands it to the host, which replaces the
// transcript with its links; the lock goes and the main window comes back.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/tximportui.h"
#include "platform/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "shell/txtreeitems.h"
#include "testsupport/files.h"
#include "testsupport/ingreldriver.h"
#include "testsupport/qtevents.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr int kUpdateFromFile = 32889;

int LinkCount(CBundleManager& bundles, const CContentId& id)
{
    std::shared_ptr<CTranscriptLinks> links = bundles.GetTranscriptLinks(id);
    return links ? links->GetLinkCount() : -1;
}

std::set<std::string> Ids(const CPubBundle& bundle)
{
    std::set<std::string> ids;
    for (const auto& entry : bundle.GetTranscripts())
        ids.insert(entry.first);
    return ids;
}

TEST(ProgramTxUpdateWizard, FromAFileThroughTheImportWizard)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvtxupdatewiz-"};

    std::vector<std::string> boxes;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Yes);
        }
        return int(QDialog::Accepted);
    });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    qvtest::Settle(3);
    boxes.clear();
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    CPubBundle& bundle = *bundles->FindCurrentBundle();
    const size_t transcripts = bundle.GetTranscripts().size();

    // The transcript with the most links, selected in the tree.
    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*frame);
    ASSERT_NE(tree, nullptr);
    CContentId target(-1, "");
    HTREEITEM chosen = nullptr;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
        auto* object = dynamic_cast<NavTreeItems::CTxTreeItem*>(tree->GetItemObject(item));
        if (object != nullptr &&
            (chosen == nullptr || LinkCount(*bundles, *object->GetContentId()) > LinkCount(*bundles, target))) {
            target = *object->GetContentId();
            chosen = item;
        }
    }
    ASSERT_NE(chosen, nullptr);
    tree->SelectItem(chosen);
    frame->activateWindow();
    tree->setFocus();
    qvtest::Settle(3);
    const int links = LinkCount(*bundles, target);
    ASSERT_GT(links, 0);
    const std::set<std::string> before = Ids(bundle);

    // The new version: the same text in a file of the user's.
    const std::string newer = home.Path() + "/corrected.ptx";
    ASSERT_EQ(XFileSys::ReplaceWithCopy(bundles->GetTranscriptFilePath(target), newer), 0);
    const std::string original = qvtest::ReadText(newer);

    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kUpdateFromFile));
    qvtest::Settle(3);
    cui::CTxImportUI& front = *cui::CTxImportUI::GetInstance();
    ASSERT_NE(front.GetWizard(), 0u) << (boxes.empty() ? std::string() : boxes.front());
    EXPECT_FALSE(frame->isEnabled());
    const StoredPath lock(cui::CTxUpdateLock::LockPathFor(bundles->GetTranscriptFilePath(target)));
    EXPECT_TRUE(pathfs::PathExists(lock));

    qvtest::CIngrelWizardDriver driver;
    EXPECT_TRUE(driver.Drive(newer, [&front] { return front.GetWizard() == 0; },
                             "Replace existing text with &new text"));
    qvtest::Settle(3);
    for (const std::string& dialog : driver.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(front.GetWizard(), 0u);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(pathfs::PathExists(lock));
    EXPECT_EQ(bundle.GetTranscripts().size(), transcripts);
    CPubBundleTranscript record;
    EXPECT_FALSE(bundle.GetTranscript(target, record));
    CContentId replaced(-1, "");
    for (const std::string& id : Ids(bundle))
        if (before.count(id) == 0)
            replaced = CContentId(0, id);
    ASSERT_FALSE(replaced.GetIdText().empty());
    EXPECT_EQ(LinkCount(*bundles, replaced), links);
    // The user's file is left as it was.
    EXPECT_EQ(qvtest::ReadText(newer), original);

    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
