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
#include "publisher/tests/txupdateprogram.h"
#include "util/xfilesys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramTxUpdateWizard, FromAFileThroughTheImportWizard)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatewiz-"};
    program.Start();
    if (HasFatalFailure())
        return;

    // The new version: the same text in a file of the user's.
    const std::string newer = program.home.Path() + "/corrected.ptx";
    ASSERT_EQ(XFileSys::ReplaceWithCopy(program.TargetPath(), newer), 0);
    const std::string original = qvtest::ReadText(newer);

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(newer);
    EXPECT_EQ(program.bundle->GetTranscripts().size(), program.transcripts);
    CPubBundleTranscript record;
    EXPECT_FALSE(program.bundle->GetTranscript(program.target, record));
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(program.LinkCount(CContentId(0, replaced)), program.links);
    // The user's file is left as it was.
    EXPECT_EQ(qvtest::ReadText(newer), original);

    program.Finish();
}

}  // namespace
