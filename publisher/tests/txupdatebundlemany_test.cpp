// "Update Transcript (from file)..." from a bundle package that holds every
// transcript of the sample: the host names the transcript it updates, the
// open page takes the package's transcript of that GUID (last in the
// package, after another that carries the same name) and only that one
// comes in: the others of the bundle keep their records and files.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"
#include "util/xfilesys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct SElement {
    size_t begin = 0;
    size_t end = 0;  // past "</BundleTranscript>"
};

// The description's BundleTranscript elements, in order.
std::vector<SElement> TranscriptElements(const std::string& text)
{
    static const std::string kOpen = "<BundleTranscript ";
    static const std::string kClose = "</BundleTranscript>";
    std::vector<SElement> found;
    for (size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at)) {
        const size_t end = text.find(kClose, at);
        if (end == std::string::npos)
            break;
        found.push_back({at, end + kClose.size()});
        at = end;
    }
    return found;
}

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Moves the element of that GUID behind the last one and gives the first
// other element the name; false when the description is not as expected.
bool PutTargetLastBehindANamesake(std::string& text, const std::string& guid, const std::string& name)
{
    std::vector<SElement> elements = TranscriptElements(text);
    size_t target = elements.size();
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string head = text.substr(elements[i].begin, text.find('>', elements[i].begin) - elements[i].begin);
        if (head.find("GUID=\"" + guid + "\"") != std::string::npos)
            target = i;
    }
    if (elements.size() < 2 || target == elements.size())
        return false;
    const std::string moved = text.substr(elements[target].begin, elements[target].end - elements[target].begin);
    const size_t last = elements.back().end;
    text.insert(last, moved);
    text.erase(elements[target].begin, moved.size());

    elements = TranscriptElements(text);
    const SElement& decoy = elements.front();
    const size_t open = text.find("<Name>", decoy.begin);
    const size_t close = text.find("</Name>", open);
    if (open == std::string::npos || close == std::string::npos || close > decoy.end)
        return false;
    text.replace(open + 6, close - open - 6, XmlEscaped(name));
    return true;
}

TEST(ProgramTxUpdateWizard, FromABundlePackageOfSeveralTranscriptsTheOneOfItsGuid)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatebundlemany-"};
    program.Start();
    if (HasFatalFailure())
        return;
    ASSERT_GE(program.transcripts, 2u);
    CPubBundleTranscript targetRecord;
    ASSERT_TRUE(program.bundle->GetTranscript(program.target, targetRecord));
    ASSERT_FALSE(targetRecord.strName.empty());

    // What every transcript of the bundle is before the update.
    std::map<std::string, std::string> names;
    std::map<std::string, std::vector<uint8_t>> files;
    const std::string copy = program.home.Path() + "/copy.ptx";
    for (const auto& entry : program.bundle->GetTranscripts()) {
        const CContentId id(0, entry.first);
        CPubBundleTranscript record;
        ASSERT_TRUE(program.bundle->GetTranscript(id, record));
        names[entry.first] = record.strName;
        ASSERT_EQ(XFileSys::ReplaceWithCopy(program.bundles->GetTranscriptFilePath(id), copy), 0);
        files[entry.first] = qvtest::ReadBytes(copy);
    }

    bool edited = false;
    // Without links documents: the transcript's links are the bundle's own.
    const std::string package = program.RepackSample("many", [&](std::string& text, const std::string& folder) {
        edited = PutTargetLastBehindANamesake(text, program.target.GetIdText(), targetRecord.strName);
        for (const std::string& name : qvtest::FolderNames(folder + "/Links"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                std::remove((folder + "/Links/" + name).c_str());
    });
    if (package.empty() || IsSkipped())
        return;
    ASSERT_TRUE(edited);
    const std::vector<uint8_t> incoming =
        qvtest::ReadBytes(program.home.Path() + "/many/Transcripts/" + program.target.GetIdText() + ".ptx");
    ASSERT_FALSE(incoming.empty());

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(package);
    std::vector<std::string> said = program.boxes;
    said.insert(said.end(), program.dialogs.begin(), program.dialogs.end());
    for (const std::string& text : said) {
        std::printf("  said: %.200s\n", text.c_str());
        EXPECT_EQ(text.find("Cannot find updated transcript"), std::string::npos);
        EXPECT_EQ(text.find("more than one transcript"), std::string::npos);
    }

    // The target replaced under its own id, once the user agreed; no other
    // transcript of the package was brought in (the namesake would have
    // renamed its bundle record).
    EXPECT_GE(program.replaceAsked, 1);
    EXPECT_EQ(program.Ids(), program.before);
    EXPECT_EQ(program.LinkCount(program.target), program.links);
    ASSERT_EQ(XFileSys::ReplaceWithCopy(program.TargetPath(), copy), 0);
    EXPECT_EQ(qvtest::ReadBytes(copy), incoming);
    for (const auto& [guid, name] : names) {
        const CContentId id(0, guid);
        CPubBundleTranscript record;
        ASSERT_TRUE(program.bundle->GetTranscript(id, record)) << guid;
        EXPECT_EQ(record.strName, name) << guid;
        if (guid == program.target.GetIdText())
            continue;
        ASSERT_EQ(XFileSys::ReplaceWithCopy(program.bundles->GetTranscriptFilePath(id), copy), 0);
        EXPECT_EQ(qvtest::ReadBytes(copy), files[guid]) << guid;
    }

    program.Finish();
}

}  // namespace
