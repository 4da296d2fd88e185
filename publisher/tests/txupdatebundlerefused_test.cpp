// "Update Transcript (from file)..." from a bundle package none of whose
// transcripts is the one being updated (a copy of the sample package whose
// description has other GUIDs and names): the open page says it cannot
// find the transcript, the wizard closes, and the bundle keeps its
// transcript; the lock goes and the main window comes back.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every occurrence of from in text replaced by to; how many there were.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    int count = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

TEST(ProgramTxUpdateWizard, FromABundlePackageWithoutTheTranscriptIsRefused)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatebundleno-"};
    program.Start();
    if (HasFatalFailure())
        return;
    ASSERT_GE(program.transcripts, 2u);

    // The same package with the transcripts' GUIDs and names changed.
    int guids = 0;
    int names = 0;
    const std::string package = program.RepackSample("others", [&](std::string& text, const std::string&) {
        guids = ReplaceAll(text, "Type=\"Deposition\" GUID=\"", "Type=\"Deposition\" GUID=\"0");
        names = ReplaceAll(text, "<Name>Deposition of ", "<Name>Hearing of ");
    });
    if (package.empty() || IsSkipped())
        return;
    ASSERT_EQ(guids, int(program.transcripts));
    ASSERT_EQ(names, int(program.transcripts));

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(package);
    std::vector<std::string> said = program.boxes;
    said.insert(said.end(), program.dialogs.begin(), program.dialogs.end());
    bool refused = false;
    for (const std::string& text : said) {
        std::printf("  said: %.200s\n", text.c_str());
        if (text.find("Cannot find updated transcript (") != std::string::npos &&
            text.find("Please verify correct transcript is in the bundle.") != std::string::npos &&
            text.find("Update cancelled.") != std::string::npos)
            refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(program.Ids(), program.before);
    CPubBundleTranscript still;
    EXPECT_TRUE(program.bundle->GetTranscript(program.target, still));
    EXPECT_EQ(program.LinkCount(program.target), program.links);

    program.Finish();
}

}  // namespace
