// "Update Transcript (from file)..." from a bundle package that carries the
// transcript's links document: the package made from the sample holds only
// the transcript being updated (same GUID, same text) and its links. The
// bundle's links, re-mapped onto the same text, are the package's own: the
// transcript keeps each link once, where it was.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

using LinkValues = std::tuple<std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;

std::vector<LinkValues> LinksOf(CBundleManager& bundles, const CContentId& id)
{
    std::vector<LinkValues> out;
    std::shared_ptr<CTranscriptLinks> links = bundles.GetTranscriptLinks(id);
    for (int32_t i = 0; links && i < links->GetLinkCount(); ++i)
        if (std::unique_ptr<CTranscriptLink> link = links->GetLink(i))
            out.emplace_back(link->GetExhibitId(), link->GetStartPage(), link->GetStartLine(), link->GetStartPos(),
                             link->GetEndPage(), link->GetEndLine(), link->GetEndPos());
    return out;
}

TEST(ProgramTxUpdateWizard, FromABundlePackageWithItsLinks)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatelinks-"};
    program.Start();
    if (HasFatalFailure())
        return;
    const std::vector<LinkValues> links = LinksOf(*program.bundles, program.target);
    int kept = 0;
    const std::string package = program.RepackSample("withlinks", [&](std::string& text, const std::string&) {
        kept = qvprogramtest::KeepOnlyTranscript(text, program.target.GetIdText());
    });
    if (package.empty() || IsSkipped())
        return;
    ASSERT_EQ(kept, 1);
    ASSERT_TRUE(qvtest::Exists(program.home.Path() + "/withlinks/Links/" + program.target.GetIdText() + ".xml"));

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(package);
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    EXPECT_GE(program.replaceAsked, 1);
    EXPECT_EQ(program.Ids(), program.before);
    EXPECT_EQ(program.LinkCount(program.target), program.links);
    EXPECT_EQ(LinksOf(*program.bundles, program.target), links);

    program.Finish();
}

}  // namespace
