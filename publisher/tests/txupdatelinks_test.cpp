// "Update Transcript (from file)..." with a text that keeps the old
// transcript's first pages and rewrites the rest, the question whether it is an update answered Yes,
// through the program and the real import wizard: every exhibit link the
// new transcript keeps marks the words it marked before; the links whose
// text is gone are dropped, not moved onto other lines.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The words a link's first line holds from its start column, keyed as the
// link names its place.
using Lines = std::map<std::pair<int, int>, std::string>;

Lines ByPlace(const std::vector<qvprogramtest::SReadLine>& read)
{
    Lines lines;
    int index = -1, lastPage = -1;
    for (const qvprogramtest::SReadLine& line : read) {
        if (line.page != lastPage) {
            ++index;
            lastPage = line.page;
        }
        lines[{index, line.line}] = line.text;
    }
    return lines;
}

std::string Marked(const Lines& lines, const CTranscriptLink& link)
{
    const auto found = lines.find({link.GetStartPage(), link.GetStartLine()});
    if (found == lines.end())
        return "(no line " + std::to_string(link.GetStartPage()) + ":" + std::to_string(link.GetStartLine()) + ")";
    const std::string& text = found->second;
    const size_t from = std::min<size_t>(size_t(std::max(link.GetStartPos(), 0)), text.size());
    size_t to = text.size();
    if (link.GetEndPage() == link.GetStartPage() && link.GetEndLine() == link.GetStartLine())
        to = std::min<size_t>(size_t(std::max(link.GetEndPos(), 0)), text.size());
    return to > from ? text.substr(from, to - from) : std::string();
}

std::vector<std::string> LinkTexts(qvprogramtest::CTxUpdateProgram& program, const CContentId& id,
                                   const std::string& path)
{
    std::vector<std::string> texts;
    const Lines lines = ByPlace(qvprogramtest::ReadTranscriptLines(path));
    std::shared_ptr<CTranscriptLinks> links = program.bundles->GetTranscriptLinks(id);
    if (!links)
        return texts;
    for (int32_t i = 0; i < links->GetLinkCount(); ++i)
        if (std::unique_ptr<CTranscriptLink> link = links->GetLink(i))
            texts.push_back(Marked(lines, *link));
    return texts;
}

TEST(ProgramTxUpdateLinks, KeptLinksMarkTheirOwnWords)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatelinks-"};
    program.Start();
    if (HasFatalFailure())
        return;
    const std::vector<std::string> before = LinkTexts(program, program.target, program.TargetPath());
    ASSERT_FALSE(before.empty());

    // The sample deposition's printed text, its first pages kept and the
    // rest rewritten.
    const std::string sample = qvtest::ReadText(std::string(QV_SAMPLES_DIR) + "/sample-deposition.txt");
    ASSERT_FALSE(sample.empty());
    std::string text;
    size_t at = 0;
    for (int p = 0; p < 3 && at < sample.size(); ++p) {
        const size_t feed = sample.find('\f', at);
        const size_t end = feed == std::string::npos ? sample.size() : feed + 1;
        text += sample.substr(at, end - at);
        at = end;
    }
    char buffer[128];
    for (int p = 4; p <= 12; ++p) {
        for (int n = 1; n <= 25; ++n) {
            std::snprintf(buffer, sizeof buffer, "%4d  Q.  Unrelated question %d on sheet %d?\r\n", n, n, p);
            text += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "\r\n%34sPage %d\r\n\f", "", p);
        text += buffer;
    }
    const std::string source = program.home.Path() + "/other.txt";
    qvtest::WriteText(source, text);
    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(source, true);
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    const std::vector<std::string> after = LinkTexts(
        program, CContentId(0, replaced), program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native());
    std::printf("  %zu links before, %zu after\n", before.size(), after.size());
    for (const std::string& marked : after) {
        bool known = false;
        for (const std::string& was : before)
            known = known || was == marked;
        EXPECT_TRUE(known) << "a link now marks \"" << marked << "\"";
    }

    program.Finish();
}

}  // namespace
