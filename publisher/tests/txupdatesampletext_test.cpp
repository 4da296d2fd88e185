// "Deposition of Harriet Vell" updated with "Update Transcript (from
// file)..." from the build's own sample-deposition.txt, the text the sample
// transcript was printed as, through the program and the real import
// wizard: the new transcript has the old one's pages, lines and whole texts
// (an answer of several rows on its numbered lines, across a page's end
// too), and the update is not taken for a different transcript.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kDeposition[] = "Deposition of Harriet Vell";

TEST(ProgramTxUpdateSampleText, TheSampleComesBackFromItsOwnText)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatesampletext-"};
    program.Start();
    if (HasFatalFailure())
        return;
    // The deposition the text was printed from, not the one with the most
    // links.
    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*program.frame);
    ASSERT_NE(tree, nullptr);
    HTREEITEM chosen = nullptr;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
        auto* object = dynamic_cast<NavTreeItems::CTxTreeItem*>(tree->GetItemObject(item));
        CPubBundleTranscript record;
        if (object != nullptr && program.bundle->GetTranscript(*object->GetContentId(), record) &&
            record.strName == kDeposition) {
            program.target = *object->GetContentId();
            chosen = item;
        }
    }
    ASSERT_NE(chosen, nullptr) << "no " << kDeposition << " in the sample";
    tree->SelectItem(chosen);
    tree->setFocus();
    qvtest::Settle(3);
    const std::vector<qvprogramtest::SReadLine> before = qvprogramtest::ReadTranscriptLines(program.TargetPath());
    ASSERT_GT(before.size(), 100u);

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(std::string(QV_SAMPLES_DIR) + "/sample-deposition.txt", true);
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    const std::vector<qvprogramtest::SReadLine> after = qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native());
    qvprogramtest::ExpectSameLinesAndNoLargeDifferences(after, before, program.boxes);
    if (HasFatalFailure())
        return;

    program.Finish();
}

}  // namespace
