// "Update Transcript (from file)..." while the transcript is open in a tab,
// through the program and the real import wizard: after the update the
// tabs show the new transcript, none the old one it replaced: the old
// one's page closes with its removal from the bundle, and the new one is
// selected in the tree and opened.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundlebuild/ui/txsaveasdlg.h"
#include "publisher/tests/txupdateprogram.h"
#include "shell/framepage.h"
#include "shell/tabwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCmdSaveAsText = 33018;

// The content ids of the frame's tab pages.
std::vector<std::string> TabIds(CViewerMainFrame& frame)
{
    std::vector<std::string> ids;
    if (CQvTabWnd* tabs = frame.GetTabClient())
        for (CWindow* child : tabs->Children())
            if (auto* page = dynamic_cast<IFramePage*>(child))
                ids.push_back(page->GetContentIdText());
    return ids;
}

TEST(ProgramTxUpdateOpenTab, TheTabShowsTheNewTranscript)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdateopentab-"};
    program.Start();
    if (HasFatalFailure())
        return;
    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*program.frame);
    ASSERT_NE(tree, nullptr);
    HTREEITEM item = tree->GetSelectedItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tree->GetItemObject(item)->OnDoubleClick());
    qvtest::Settle(3);
    ASSERT_EQ(TabIds(*program.frame), std::vector<std::string>{program.target.GetIdText()});

    // The transcript's own text as the new version.
    const std::string text = program.home.Path() + "/saved.txt";
    {
        CScopedModalHook save([&](QDialog& dialog) -> int {
            if (auto* saveAs = dynamic_cast<CTranscriptSaveAsDlg*>(&dialog)) {
                saveAs->selectFile(QString::fromStdString(text));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(qvprogramtest::PickFromMenu(*program.frame, kCmdSaveAsText));
        qvtest::Settle(3);
    }
    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(text, true);
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    qvtest::Settle(3);
    const std::vector<std::string> tabs = TabIds(*program.frame);
    EXPECT_EQ(tabs, std::vector<std::string>{replaced});
    IFramePage* active = static_cast<CBasePubMainFrm*>(program.frame)->GetActivePage();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetContentIdText(), replaced);

    program.Finish();
}

}  // namespace
