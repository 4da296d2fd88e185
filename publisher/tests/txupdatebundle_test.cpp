// "Update Transcript (from file)..." from a bundle package through the
// program and the real import wizard: a package made from the sample that
// holds only the transcript being updated (same GUID, same file); the open
// page takes it and the host, once the user agrees, replaces the
// transcript with it under the same id, links and all, leaving the package
// as it was.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"
#include "util/xfilesys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(ProgramTxUpdateWizard, FromABundlePackageThroughTheImportWizard)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatebundle-"};
    program.Start();
    if (HasFatalFailure())
        return;
    ASSERT_GE(program.transcripts, 2u);
    int kept = 0;
    // The new version comes without a links document: the transcript's
    // links are the bundle's own, carried over.
    const std::string package = program.RepackSample("only", [&](std::string& text, const std::string& folder) {
        kept = qvprogramtest::KeepOnlyTranscript(text, program.target.GetIdText());
        for (const std::string& name : qvtest::FolderNames(folder + "/Links"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                std::remove((folder + "/Links/" + name).c_str());
    });
    if (package.empty() || IsSkipped())
        return;
    ASSERT_EQ(kept, 1);
    const std::vector<uint8_t> packed = qvtest::ReadBytes(package);
    const std::vector<uint8_t> incoming =
        qvtest::ReadBytes(program.home.Path() + "/only/Transcripts/" + program.target.GetIdText() + ".ptx");
    ASSERT_FALSE(incoming.empty());

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(package);
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    // The package's transcript has the same GUID: it takes the old one's
    // place under the same id, once the user agrees to the replacement.
    EXPECT_GE(program.replaceAsked, 1);
    EXPECT_EQ(program.Ids(), program.before);
    CPubBundleTranscript record;
    EXPECT_TRUE(program.bundle->GetTranscript(program.target, record));
    EXPECT_EQ(program.LinkCount(program.target), program.links);
    const std::string now = program.home.Path() + "/now.ptx";
    ASSERT_EQ(XFileSys::ReplaceWithCopy(program.TargetPath(), now), 0);
    EXPECT_EQ(qvtest::ReadBytes(now), incoming);
    EXPECT_EQ(qvtest::ReadBytes(package), packed);

    program.Finish();
}

}  // namespace
