// The bundle importer and the import engine under it, against a real open
// bundle and a source bundle written by the test: what a run brings (files,
// records, events, progress), the replace confirmation's answers, the
// options, and failures that must leave the open bundle as it was.
#include "bundlebuild/bundleimporter.h"
#include "bundlebuild/tests/importfixture.h"

#include "platform/fs/faultfs.h"
#include "util/xfilesys.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using importtest::ImportFixture;
using importtest::ImportPrompts;
using importtest::SourceExhibit;
using importtest::SourceTranscript;

constexpr char kTxA[] = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr char kTxB[] = "0a1b2c3d-0000-4000-8000-00000000000b";
constexpr char kExA[] = "6f9619ff-8b86-d011-b42d-00c04fc964a1";
constexpr char kExB[] = "6f9619ff-8b86-d011-b42d-00c04fc964b2";

class BundleImporterTest : public ImportFixture {
protected:
    // Runs an import of the source with the given options.
    bool Import(CTxImportDataList& items, CBundleImporter& importer) { return importer.ImportBundle(items); }
    std::vector<std::string> Errors(const CBundleImporter& importer)
    {
        const std::vector<std::string>* errors = importer.GetErrors();
        return errors ? *errors : std::vector<std::string>{};
    }
    // The open bundle's exhibit element's first locator: Path, PathV2 and
    // PathV2's Type ("-" where missing), read back from bundle.xml.
    std::string LocatorPaths(const std::string& guid)
    {
        XMLDoc doc;
        EXPECT_TRUE(doc.Load(m_folder + "/bundle.xml"));
        for (XMLNodePtr e : doc.SelectNodes(doc.GetRootElement(), ".//BundlePortableExhibit"))
            if (doc.GetAttributeValue(e, "GUID") == guid) {
                XMLNodePtr locator = doc.FindChildElement(e, "Locator");
                XMLNodePtr path = doc.FindChildElement(locator, "Path");
                XMLNodePtr v2 = doc.FindChildElement(locator, "PathV2");
                const int v2Count = static_cast<int>(doc.SelectNodes(locator, "PathV2").size());
                return (path ? doc.GetNodeText(path) : "-") + "|" + (v2 ? doc.GetNodeText(v2) : "-") + "|" +
                       (v2 ? doc.GetAttributeValue(v2, "Type") : "-") + "|" + std::to_string(v2Count);
            }
        return "no exhibit";
    }
};

// A whole run: transcripts (re-saved, registered as new), the extra files of
// the transcripts folder without its .ptx files, the exhibit with its older
// version, video only where the transcript has media, links, the progress
// weights and the events the controllers send.
TEST_F(BundleImporterTest, ImportsEveryPartOfTheSource)
{
    WriteSource({{kTxA, "Deposition of A", true}, {kTxB, "Deposition of B", false}},
                {{kExA, "Exhibit 1", true}});
    qvtest::WriteText(P("source/Transcripts/notes.txt"), "notes");
    qvtest::WriteText(P("source/Transcripts/stray.PTX"), "not a transcript");
    qvtest::WriteText(TranscriptFile("notes").substr(0, TranscriptFile("notes").size() - 4) + ".txt", "old notes");

    ctlrtest::Recorder recorder;
    ImportPrompts prompts;
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    ASSERT_TRUE(Import(items, importer));
    EXPECT_FALSE(importer.HasErrors()) << ::testing::PrintToString(Errors(importer));

    for (const char* guid : {kTxA, kTxB}) {
        CPubBundleTranscript record;
        ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, guid), record)) << guid;
        EXPECT_EQ(record.strPath, std::string(".\\Transcripts\\") + guid + ".ptx");
        EXPECT_EQ(importtest::PageCount(TranscriptFile(guid)), 2) << guid;
        EXPECT_TRUE(qvtest::Exists(LinksFile(guid))) << guid;
    }
    EXPECT_EQ(qvtest::ReadText(VideoFile(kTxA)), "<VideoEx>Deposition of A</VideoEx>");
    EXPECT_FALSE(qvtest::Exists(VideoFile(kTxB)));
    EXPECT_EQ(qvtest::ReadText(m_folder + "/Transcripts/notes.txt"), "notes");
    EXPECT_FALSE(qvtest::Exists(m_folder + "/Transcripts/stray.PTX"));

    // The wizard's list shows the first transcript's name and pages.
    EXPECT_EQ(items[0].strTitle, "Deposition of A");
    EXPECT_EQ(items[0].nPageCount, 2);
    EXPECT_EQ(items[0].nLinesPerPage, 8);

    CPubBundleExhibit exhibit;
    ASSERT_TRUE(Bundle().GetExhibit(CContentId(0, kExA), exhibit));
    EXPECT_EQ(exhibit.strExhibitTitle, "Exhibit 1");
    EXPECT_EQ(qvtest::ReadText(m_folder + "/Exhibits/V1/" + std::string(kExA) + ".pex"), "older version of Exhibit 1");
    EXPECT_EQ(LocatorPaths(kExA), std::string(".\\Exhibits\\V1\\") + kExA + ".pex|.\\Exhibits\\" + kExA +
                                      ".pex|RELATIVE|1");
    // Running the step again rewrites the path only.
    EXPECT_TRUE(importer.OnExhibitAdded(0));
    EXPECT_EQ(LocatorPaths(kExA).back(), '1');
    // The document with its second path is still valid under its DTD.
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "--nonet", "--dtdvalid",
                                         std::string(QV_XML_DIR) + "/bundle2003_07_25.dtd", m_folder + "/bundle.xml"},
                                        std::nullopt, qvtest::ToolStderr::Inherit));
    }

    // 2 transcripts, 1 exhibit, 1 video, 2 link sets and the folder steps.
    EXPECT_EQ(prompts.log.caption, "Importing Bundle");
    EXPECT_EQ(prompts.log.range, 200 * 2 + 1000 + 200 + 200 * 2 + 400);
    EXPECT_EQ(prompts.log.units, prompts.log.range);
    for (const char* message : {"Importing transcripts...", "Importing additional files...", "Importing exhibits...",
                                "Importing video information...", "Importing exhibit links..."})
        EXPECT_NE(std::find(prompts.log.messages.begin(), prompts.log.messages.end(), message),
                  prompts.log.messages.end())
            << message;
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (const ctlrtest::Seen& s : recorder.events)
        seen.emplace_back(s.type, s.code);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{25400, 11}, {25400, 11}, {25300, 10}, {25300, 11}}));
}

// An empty source runs every phase and answers true; a source that cannot be
// opened answers false at once, without a window or a message; options
// that exclude both kinds copy nothing.
TEST_F(BundleImporterTest, EmptySourcesAndExcludedKinds)
{
    {
        WriteSource({}, {});
        ImportPrompts prompts;
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items();
        EXPECT_TRUE(Import(items, importer));
        EXPECT_FALSE(importer.HasErrors());
        EXPECT_EQ(prompts.log.range, 400);
    }
    {
        ImportPrompts prompts;
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items();
        items[0].strSourcePath = P("nowhere/bundle.xml");
        EXPECT_FALSE(Import(items, importer));
        EXPECT_FALSE(importer.HasErrors());
        EXPECT_EQ(prompts.log.windows, 0);
    }
    {
        WriteSource({{kTxA, "Deposition of A", true}}, {{kExA, "Exhibit 1"}});
        ImportPrompts prompts;
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items(kImportRunApplyOptions);
        EXPECT_TRUE(Import(items, importer));
        EXPECT_TRUE(Bundle().GetTranscripts().empty());
        EXPECT_TRUE(Bundle().GetExhibits().empty());
        EXPECT_FALSE(qvtest::Exists(VideoFile(kTxA)));
    }
}

// The replace confirmation, row by row: what the user answers for the
// transcript and the exhibit that the open bundle holds already.
TEST_F(BundleImporterTest, ReplaceConfirmationAnswers)
{
    struct Row {
        const char* name;
        std::deque<int> answers;
        bool result;
        size_t questions;
        bool transcriptReplaced;
        bool exhibitReplaced;
        const char* status;
    };
    const Row rows[] = {
        {"no to both", {kReplaceNo}, true, 2, false, false, ""},
        {"yes to all asks once", {kReplaceYesToAll}, true, 1, true, true, ""},
        {"yes then no", {kReplaceYes, kReplaceNo}, true, 2, true, false, ""},
        {"cancel ends the run", {kReplaceCancel}, false, 1, false, false, "Operation canceled"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The open bundle's own transcript A (one page) with its video and
        // link documents, and its own exhibit A.
        importtest::WriteTranscript(P("own.ptx"), 1, P("scratch"));
        CPubBundleTranscript own;
        own.strGuid = kTxA;
        own.strName = "Own deposition";
        own.strPath = std::string(".\\Transcripts\\") + kTxA + ".ptx";
        own.strPathType = "RELATIVE";
        own.bIsMediaPresent = true;
        own.nPID = 0;
        Bundle().RemoveTranscript(CContentId(0, kTxA));
        Bundle().RemoveExhibit(CContentId(0, kExA));
        ASSERT_TRUE(Bundle().AddTranscript(own));
        ASSERT_EQ(XFileSys::ReplaceWithCopy(P("own.ptx"), TranscriptFile(kTxA)), 0);
        qvtest::WriteText(VideoFile(kTxA), "own video");
        qvtest::WriteText(LinksFile(kTxA), "own links");
        AddDocument(kExA, "Own exhibit");
        const std::string ownExhibit = qvtest::ReadText(ExhibitFile(kExA));

        WriteSource({{kTxA, "Deposition of A", true}}, {{kExA, "Exhibit 1"}});
        ImportPrompts prompts(row.answers);
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items();
        EXPECT_EQ(Import(items, importer), row.result);
        EXPECT_EQ(prompts.log.asked.size(), row.questions);
        EXPECT_EQ(items[0].strStatus, row.status);
        EXPECT_EQ(importtest::PageCount(TranscriptFile(kTxA)), row.transcriptReplaced ? 2 : 1);
        // A transcript kept keeps its side documents.
        EXPECT_EQ(qvtest::ReadText(VideoFile(kTxA)),
                  row.transcriptReplaced ? "<VideoEx>Deposition of A</VideoEx>" : "own video");
        EXPECT_EQ(qvtest::ReadText(LinksFile(kTxA)),
                  row.transcriptReplaced ? "<Links>Deposition of A</Links>" : "own links");
        EXPECT_EQ(qvtest::ReadText(ExhibitFile(kExA)) != ownExhibit, row.exhibitReplaced);
        CPubBundleTranscript record;
        ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kTxA), record));
        EXPECT_EQ(record.strName, row.transcriptReplaced ? "Deposition of A" : "Own deposition");
        EXPECT_FALSE(importer.HasErrors()) << ::testing::PrintToString(Errors(importer));
    }
}

// Without prompts installed nothing is overwritten unasked: the run ends as
// cancelled.
TEST_F(BundleImporterTest, NoPromptsMeansNoOverwrite)
{
    AddDocument(kExA, "Own exhibit");
    const std::string ownExhibit = qvtest::ReadText(ExhibitFile(kExA));
    WriteSource({}, {{kExA, "Exhibit 1"}});
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    EXPECT_FALSE(Import(items, importer));
    EXPECT_EQ(items[0].strStatus, "Operation canceled");
    EXPECT_EQ(qvtest::ReadText(ExhibitFile(kExA)), ownExhibit);
}

// The progress dialog's Cancel ends the phase that sees it with false; what
// came before stays.
TEST_F(BundleImporterTest, CancelInTheProgressDialog)
{
    WriteSource({{kTxA, "Deposition of A"}, {kTxB, "Deposition of B"}}, {{kExA, "Exhibit 1"}});
    ImportPrompts prompts({kReplaceYes}, 1);
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    EXPECT_FALSE(Import(items, importer));
    EXPECT_TRUE(importer.WasCancelled());
    CPubBundleTranscript record;
    EXPECT_TRUE(Bundle().GetTranscript(CContentId(0, kTxA), record));
    EXPECT_FALSE(Bundle().GetTranscript(CContentId(0, kTxB), record));
    EXPECT_TRUE(Bundle().GetExhibits().empty());
}

// Failures of single items: each adds its line and the run goes on. A
// missing transcript file, a transcript that claims media without a video
// document, a missing exhibit package.
TEST_F(BundleImporterTest, MissingSourceFilesAreReportedPerItem)
{
    WriteSource({{kTxA, "Deposition of A", true, false}, {kTxB, "Deposition of B"}},
                {{kExA, "Exhibit 1"}, {kExB, "Exhibit 2"}});
    ::unlink(P("source/Transcripts/" + std::string(kTxB) + ".ptx").c_str());
    ::unlink(P("source/Exhibits/" + std::string(kExA) + ".pex").c_str());
    ImportPrompts prompts;
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    EXPECT_TRUE(Import(items, importer));
    EXPECT_EQ(Errors(importer), (std::vector<std::string>{"Error importing transcript Deposition of B",
                                                          "Error importing exhibit Exhibit 1",
                                                          "Error importing video for Deposition of A"}));
    CPubBundleTranscript record;
    EXPECT_TRUE(Bundle().GetTranscript(CContentId(0, kTxA), record));
    EXPECT_FALSE(Bundle().GetTranscript(CContentId(0, kTxB), record));
    // The failed transcript brings none of its side documents.
    EXPECT_FALSE(qvtest::Exists(LinksFile(kTxB)));
    EXPECT_FALSE(qvtest::Exists(TranscriptFile(kTxB)));
    EXPECT_TRUE(Bundle().GetExhibit(CContentId(0, kExB), *std::make_unique<CPubBundleExhibit>()));
    EXPECT_FALSE(qvtest::Exists(ExhibitFile(kExA)));
}

// A write refused by the file layer while the bundle's own transcript and
// exhibit are replaced: both files stay byte for byte, the records as they
// were, and the failure is in the list.
TEST_F(BundleImporterTest, RefusedWritesLeaveTheBundleAsItWas)
{
    importtest::WriteTranscript(P("own.ptx"), 1, P("scratch"));
    CPubBundleTranscript own;
    own.strGuid = kTxA;
    own.strName = "Own deposition";
    own.strPath = std::string(".\\Transcripts\\") + kTxA + ".ptx";
    own.strPathType = "RELATIVE";
    own.nPID = 0;
    ASSERT_TRUE(Bundle().AddTranscript(own));
    ASSERT_EQ(XFileSys::ReplaceWithCopy(P("own.ptx"), TranscriptFile(kTxA)), 0);
    AddDocument(kExA, "Own exhibit");
    WriteSource({{kTxA, "Deposition of A"}}, {{kExA, "Exhibit 1"}});
    const std::vector<uint8_t> transcriptBefore = qvtest::ReadBytes(TranscriptFile(kTxA));
    const std::vector<uint8_t> exhibitBefore = qvtest::ReadBytes(ExhibitFile(kExA));
    const std::string xmlBefore = qvtest::ReadText(m_folder + "/bundle.xml");

    ImportPrompts prompts({kReplaceYesToAll});
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    {
        const std::string transcripts = m_folder + "/Transcripts";
        const std::string exhibits = m_folder + "/Exhibits";
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
            const bool inside = c.path.rfind(transcripts, 0) == 0 || c.path.rfind(exhibits, 0) == 0;
            return c.op == platform::fs::Op::Write && inside ? platform::fs::Fault::Error(ENOSPC)
                                                             : platform::fs::Fault::None();
        });
        EXPECT_TRUE(Import(items, importer));
    }
    EXPECT_EQ(Errors(importer), (std::vector<std::string>{"Error importing transcript Deposition of A",
                                                          "Error importing exhibit Exhibit 1"}));
    EXPECT_EQ(qvtest::ReadBytes(TranscriptFile(kTxA)), transcriptBefore);
    EXPECT_EQ(qvtest::ReadBytes(ExhibitFile(kExA)), exhibitBefore);
    EXPECT_EQ(qvtest::ReadText(m_folder + "/bundle.xml"), xmlBefore);
    CPubBundleTranscript record;
    ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kTxA), record));
    EXPECT_EQ(record.strName, "Own deposition");
}

// A source whose GUIDs or locators would name places outside the bundles:
// nothing is written outside the open bundle, and each item is reported.
TEST_F(BundleImporterTest, PathsFromTheSourceStayInside)
{
    importtest::WriteTranscript(P("outside.ptx"), 1, P("scratch"));
    WriteSource({{kTxB, "Deposition of B"}}, {});
    // Rewrite the source document by hand: a GUID that climbs, a locator
    // that climbs and one that is absolute.
    std::string xml = qvtest::ReadText(P("source/bundle.xml"));
    const std::string good = xml;
    const auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    struct Row {
        const char* name;
        std::string xml;
    };
    const Row rows[] = {
        {"climbing GUID", replaceAll(good, std::string("GUID=\"") + kTxB + "\"", "GUID=\"../../../escaped\"")},
        {"climbing locator", replaceAll(good, std::string(".\\Transcripts\\") + kTxB + ".ptx", "..\\outside.ptx")},
        {"absolute locator", replaceAll(replaceAll(good, std::string(".\\Transcripts\\") + kTxB + ".ptx",
                                                   P("outside.ptx")),
                                        "\"RELATIVE\"", "\"ABSOLUTE\"")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.xml, good);
        qvtest::WriteText(P("source/bundle.xml"), row.xml);
        ImportPrompts prompts;
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items();
        EXPECT_TRUE(Import(items, importer));
        EXPECT_EQ(Errors(importer), (std::vector<std::string>{"Error importing transcript Deposition of B"}));
        EXPECT_TRUE(Bundle().GetTranscripts().empty());
        EXPECT_FALSE(qvtest::Exists(P("escaped.ptx")));
        EXPECT_EQ(qvtest::FolderNames(m_folder + "/Transcripts"), std::vector<std::string>{});
    }
}

// The update run refreshes one bundle transcript. From a source without
// video the old video document stays with it (same GUID) and the media flag
// is kept; the draft mark goes. A Cancel in the replace confirmation ends
// the transcript phase, the later phases still run, and the kept
// transcript's side documents stay as they were.
TEST_F(BundleImporterTest, UpdateRun)
{
    struct Row {
        const char* name;
        int answer;
        bool result;
        int pages;
        const char* video;
        const char* links;
    };
    const Row rows[] = {
        {"replaced", kReplaceYes, true, 2, "own video", "<Links>Deposition of A</Links>"},
        {"cancelled", kReplaceCancel, false, 1, "own video", "own links"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bundle().RemoveTranscript(CContentId(0, kTxA));
        Bundle().RemoveExhibit(CContentId(0, kExA));
        ::unlink(ExhibitFile(kExA).c_str());
        importtest::WriteTranscript(P("own.ptx"), 1, P("scratch"));
        CPubBundleTranscript own;
        own.strGuid = kTxA;
        own.strName = "Own deposition";
        own.strPath = std::string(".\\Transcripts\\") + kTxA + ".ptx";
        own.strPathType = "RELATIVE";
        own.bIsMediaPresent = true;
        own.nPID = 0;
        ASSERT_TRUE(Bundle().AddTranscript(own));
        ASSERT_EQ(XFileSys::ReplaceWithCopy(P("own.ptx"), TranscriptFile(kTxA)), 0);
        qvtest::WriteText(VideoFile(kTxA), "own video");
        qvtest::WriteText(LinksFile(kTxA), "own links");
        WriteSource({{kTxA, "Deposition of A", false, true, true, 2, true}}, {{kExA, "Exhibit 1"}});

        ImportPrompts prompts({row.answer});
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items();
        EXPECT_EQ(importer.UpdateBundle(items, CContentId(0, kTxA)), row.result);
        EXPECT_EQ(prompts.log.caption, "Updating Bundle");
        EXPECT_EQ(importtest::PageCount(TranscriptFile(kTxA)), row.pages);
        CPubBundleTranscript record;
        ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kTxA), record));
        EXPECT_TRUE(record.bIsMediaPresent);
        EXPECT_FALSE(record.bIsDraft);
        EXPECT_EQ(qvtest::ReadText(VideoFile(kTxA)), row.video);
        EXPECT_EQ(qvtest::ReadText(LinksFile(kTxA)), row.links);
        CPubBundleExhibit exhibit;
        EXPECT_TRUE(Bundle().GetExhibit(CContentId(0, kExA), exhibit)) << "the exhibit phase runs in any case";
    }
}

// An update from a source of several transcripts whose first record names
// one of them brings in only that one, with its video and links; without a
// name, or with one the source lacks, every transcript comes as before.
TEST_F(BundleImporterTest, UpdateFromSeveralTranscriptsTakesTheNamedOne)
{
    struct Row {
        const char* name;
        const char* chosen;
        bool aComes;
    };
    const Row rows[] = {
        {"named, in other case", "0A1B2C3D-0000-4000-8000-00000000000B", false},
        {"not named", "", true},
        {"named but absent", "0a1b2c3d-0000-4000-8000-0000000000ff", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* guid : {kTxA, kTxB}) {
            Bundle().RemoveTranscript(CContentId(0, guid));
            ::unlink(TranscriptFile(guid).c_str());
            ::unlink(VideoFile(guid).c_str());
            ::unlink(LinksFile(guid).c_str());
        }
        WriteSource({{kTxA, "Deposition of A", true, true, true, 2, false},
                     {kTxB, "Deposition of B", true, true, true, 3, false}},
                    {});
        ImportPrompts prompts({kReplaceYes});
        CBundleImporter importer(false, nullptr);
        CTxImportDataList items = Items(kImportRunTranscripts);
        items[0].strGuid = row.chosen;
        EXPECT_TRUE(importer.UpdateBundle(items, CContentId(0, kTxB)));
        CPubBundleTranscript record;
        EXPECT_EQ(Bundle().GetTranscript(CContentId(0, kTxA), record), row.aComes);
        EXPECT_EQ(qvtest::Exists(TranscriptFile(kTxA)), row.aComes);
        EXPECT_EQ(qvtest::Exists(VideoFile(kTxA)), row.aComes);
        EXPECT_EQ(qvtest::Exists(LinksFile(kTxA)), row.aComes);
        ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kTxB), record));
        EXPECT_EQ(record.strName, "Deposition of B");
        EXPECT_EQ(importtest::PageCount(TranscriptFile(kTxB)), 3);
        EXPECT_TRUE(qvtest::Exists(VideoFile(kTxB)));
        EXPECT_TRUE(qvtest::Exists(LinksFile(kTxB)));
    }
}

// A source of the older layout: exhibits go through the OCR data fixer,
// and one the fixer cannot take (not a PDF exhibit) is copied as it is.
TEST_F(BundleImporterTest, OcrFixFallsBackToTheCopy)
{
    WriteSource({}, {{kExA, "Exhibit 1"}});
    ImportPrompts prompts;
    CBundleImporter importer(true, nullptr);
    CTxImportDataList items = Items();
    items[0].nKind = kTxSourceBundleXml;
    EXPECT_TRUE(importer.ImportBundle(items));
    EXPECT_FALSE(importer.HasErrors());
    EXPECT_EQ(qvtest::ReadBytes(ExhibitFile(kExA)),
              qvtest::ReadBytes(P("source/Exhibits/" + std::string(kExA) + ".pex")));
}

}  // namespace
