// The exchange-package importer against a real open bundle and a package
// unpacked by the test: the converted transcript, the exhibits through the
// content import, the exhibit list's references, the links found in the
// transcript's text, the video file, and what an incomplete package does.
#include "bundlebuild/qefimporter.h"
#include "bundlebuild/tests/importfixture.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/translinks.h"
#include "platform/fs/faultfs.h"

#include <gtest/gtest.h>

namespace {

using importtest::ImportPrompts;

constexpr char kZeroGuid[] = "00000000-0000-0000-0000-000000000000";
constexpr char kEx5[] = "6f9619ff-8b86-d011-b42d-00c04fc96405";
constexpr char kEx6[] = "6f9619ff-8b86-d011-b42d-00c04fc96406";

// A video synchronisation file: one source, one entry per line of the
// pages.
ptxfixture::Bytes VidFile(const std::vector<uint8_t>& linesPerPage)
{
    ptxfixture::Bytes b(11, 'V');
    ptxfixture::PutU32(b, 1);
    ptxfixture::PutU32(b, static_cast<uint32_t>(linesPerPage.size()));
    uint32_t lines = 0;
    for (uint8_t n : linesPerPage) {
        b.push_back(n);
        lines += n;
    }
    ptxfixture::PutU32(b, 1);
    std::string label(80, '\0'), source(200, '\0');
    label.replace(0, 5, "Tape1");
    source.replace(0, 9, "tape1.mpg");
    b.insert(b.end(), label.begin(), label.end());
    b.insert(b.end(), source.begin(), source.end());
    ptxfixture::PutU32(b, 0);
    ptxfixture::PutU32(b, lines);
    for (uint32_t i = 0; i < lines; ++i)
        ptxfixture::PutU32(b, 1000 * i);
    ptxfixture::PutU32(b, 0);
    return b;
}

class QefImporterTest : public importtest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        m_oldSessions = SetSessionManager(&m_sessions);
        ::mkdir(P("pkg").c_str(), 0700);
        ::mkdir(P("pkg/exhibits").c_str(), 0700);
        // Page 1 mentions exhibit 5 twice, once inside the longer name;
        // page 2 runs "Exhibit" over the end of a line.
        ptxfixture::Spec spec;
        const std::vector<std::vector<std::string>> pages = {
            {"Q.  Please look at Exhibit 5.", "A.  Plaintiff's Exhibit 5 is the", "    contract."},
            {"Q.  And Exhibit", "    5 again?", "A.  Yes."}};
        for (size_t p = 0; p < pages.size(); ++p) {
            ptxfixture::Record record;
            for (size_t l = 0; l < pages[p].size(); ++l)
                record.lines.push_back({static_cast<uint16_t>(l + 1), pages[p][l], {}});
            ptxfixture::Page page;
            page.pageNumber = static_cast<uint32_t>(p + 1);
            page.record = ptxfixture::EncodeRecord(record);
            spec.pages.push_back(page);
        }
        ASSERT_TRUE(ptxfixture::WriteFile(P("pkg/transcript.ptx"), ptxfixture::Build(spec, P("scratch"))));
        MakePackage(P("pkg/exhibits/ex5.pex"), kEx5, "Contract");
        MakePackage(P("pkg/exhibits/ex6.pex"), kEx6, "Letter");
    }
    void TearDown() override
    {
        m_sessions.CloseAll();
        SetSessionManager(m_oldSessions);
        ImportFixture::TearDown();
    }

    // The package's records as the import library gives them: the package,
    // the converted transcript with the exhibits, an item per exhibit and
    // one for the video.
    CTxImportDataList Package(bool withVideo, uint32_t flags = kImportRunTranscripts |
                                                               kImportRunExhibits)
    {
        CTxImportData package;
        package.dwFlags = flags;
        package.nKind = kTxSourceExchangePackage;
        package.strSourcePath = P("incoming/deposition.qef");
        package.strOutputPath = P("pkg/transcript.ptx");
        CTxImportData transcript;
        transcript.strOutputPath = P("pkg/transcript.ptx");
        transcript.exhibits[Key("ex5")] = {"Exhibit 5", P("pkg/exhibits/ex5.pex"), "pkg-5", {"Exhibit 5"}};
        transcript.exhibits[Key("ex6")] = {"Exhibit 6", P("pkg/exhibits/ex6.pex"), "pkg-6", {}};
        CTxImportDataList items{package, transcript};
        for (int i = 0; i < 2; ++i) {
            CTxImportData exhibit;
            exhibit.nKind = kTxSourcePackageExhibit;
            items.push_back(exhibit);
        }
        if (withVideo) {
            CTxImportData video;
            video.nKind = kTxSourcePackageVideo;
            items.push_back(video);
        }
        return items;
    }
    // The import library's key of a package exhibit: the lower-cased path
    // without extension.
    std::string Key(const std::string& name) { return CQefImporter::EntryKey(P("pkg/exhibits/" + name + ".pex")); }
    // The links saved for the transcript: exhibit id and start and end as
    // page:line:pos, in document order.
    std::vector<std::string> Links(const std::string& guid)
    {
        std::vector<std::string> out;
        CTranscriptLinkList list(LinksFile(guid));
        EXPECT_TRUE(list.IsValid());
        std::unique_ptr<CTranscriptLinks> links = list.GetTranscriptLinks(guid);
        if (!links)
            return {"no link set"};
        for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
            std::unique_ptr<CTranscriptLink> link = links->GetLink(i);
            int32_t p = 0, l = 0, c = 0, p2 = 0, l2 = 0, c2 = 0;
            link->GetStartValues(p, l, c);
            link->GetEndValues(p2, l2, c2);
            out.push_back(link->GetExhibitId() + " " + link->GetAction() + " " + std::to_string(p) + ":" +
                          std::to_string(l) + ":" + std::to_string(c) + "-" + std::to_string(p2) + ":" +
                          std::to_string(l2) + ":" + std::to_string(c2));
        }
        return out;
    }
    std::vector<std::string> Errors(const CQefImporter& importer)
    {
        const std::vector<std::string>* errors = importer.GetErrors();
        return errors ? *errors : std::vector<std::string>{};
    }

    CTXSessionMgr m_sessions;
    CTXSessionMgr* m_oldSessions = nullptr;
};

// A whole package: the transcript with media, both exhibits as bundle
// documents under their own ids, the exhibit list's references merged
// (an unknown record and a repeat in other case change nothing), links
// where the references occur (the shorter name inside the longer one is one
// mention, a mention across a line end counts), the video document.
TEST_F(QefImporterTest, ImportsThePackage)
{
    qvtest::WriteText(P("pkg/transcript.exh"), "\\{\r\n\\p=exhibits\\EX5.pex\r\n\\r=Plaintiff's Exhibit 5\r\n\\}\r\n"
                                               "\\{\r\n\\p=exhibits\\ex5.pex\r\n\\r=exhibit 5\r\n\\}\r\n"
                                               "\\{\r\n\\p=exhibits\\ex9.pex\r\n\\r=Exhibit 9\r\n\\}\r\n");
    ptxfixture::WriteFile(P("pkg/transcript.vid"), VidFile({3, 3}));
    ctlrtest::Recorder recorder;
    ImportPrompts prompts;
    CQefImporter importer(nullptr);
    CTxImportDataList items = Package(true);
    ASSERT_TRUE(importer.ImportBundle(items));
    EXPECT_FALSE(importer.HasErrors()) << ::testing::PrintToString(Errors(importer));
    EXPECT_EQ(prompts.log.caption, "Importing QEF");
    // 2 pages x 2 exhibits x 25 for the links, 2 exhibits, the video, the
    // transcript and the folder steps; every unit is stepped.
    EXPECT_EQ(prompts.log.range, 100 + 2000 + 200 + 200 + 400);
    EXPECT_EQ(prompts.log.units, 100 + 2000 + 200 + 200);

    CPubBundleTranscript record;
    ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kZeroGuid), record));
    EXPECT_TRUE(record.bIsMediaPresent);
    EXPECT_EQ(importtest::PageCount(TranscriptFile(kZeroGuid)), 2);
    EXPECT_TRUE(qvtest::Exists(VideoFile(kZeroGuid)));
    for (const char* guid : {kEx5, kEx6}) {
        CPubBundleExhibit exhibit;
        EXPECT_TRUE(Bundle().GetExhibit(CContentId(0, guid), exhibit)) << guid;
    }
    const auto& entries = importer.GetExhibitEntries();
    const CQefExhibitEntry& five = entries.at(Key("ex5"));
    EXPECT_EQ(five.contentId, kEx5);
    // The list's paths are relative to the package folder: the key matches
    // through the full path, not by the name alone.
    EXPECT_EQ(five.references, (std::vector<std::string>{"Exhibit 5", "Plaintiff's Exhibit 5"}));
    EXPECT_EQ(Links(kZeroGuid), (std::vector<std::string>{
                                    std::string(kEx5) + " Referenced 0:1:19-0:1:28",
                                    std::string(kEx5) + " Referenced 1:1:8-1:2:5",
                                    std::string(kEx5) + " Referenced 0:2:4-0:2:25",
                                }));
}

// Without a video file although the package has a video item the run
// still makes the links, tells of the video, and the transcript does not
// claim media; a package without exhibits saves an empty link set.
TEST_F(QefImporterTest, IncompletePackages)
{
    {
        ImportPrompts prompts;
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(true);
        EXPECT_TRUE(importer.ImportBundle(items));
        EXPECT_EQ(Errors(importer), std::vector<std::string>{"Error importing video for Fixture"});
        CPubBundleTranscript record;
        ASSERT_TRUE(Bundle().GetTranscript(CContentId(0, kZeroGuid), record));
        EXPECT_FALSE(record.bIsMediaPresent);
        EXPECT_FALSE(qvtest::Exists(VideoFile(kZeroGuid)));
        EXPECT_EQ(Bundle().GetExhibits().size(), 2u);
        EXPECT_FALSE(Links(kZeroGuid).empty());
    }
    {
        ImportPrompts prompts({kReplaceYesToAll});
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        items[1].exhibits.clear();
        items.resize(2);
        EXPECT_TRUE(importer.ImportBundle(items));
        EXPECT_EQ(Links(kZeroGuid), std::vector<std::string>{});
    }
}

// The converted transcript that cannot be opened raises before any phase,
// and an exhibit file that lies outside the unpacked package is not taken.
TEST_F(QefImporterTest, UnreadableTranscriptAndOutsideExhibits)
{
    {
        ImportPrompts prompts;
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        items[1].strOutputPath = P("pkg/missing.ptx");
        std::string raised;
        try {
            importer.ImportBundle(items);
        } catch (CSDException* caught) {
            raised = TakeException(caught)->GetError();
        }
        EXPECT_EQ(raised, "Unable to open transcript");
        EXPECT_EQ(prompts.log.windows, 0);
        EXPECT_TRUE(Bundle().GetTranscripts().empty());
    }
    {
        MakePackage(P("outside.pex"), kEx6, "Outside");
        ImportPrompts prompts;
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        items[1].exhibits[Key("ex6")].strPath = P("pkg/../outside.pex");
        EXPECT_TRUE(importer.ImportBundle(items));
        EXPECT_EQ(Errors(importer), std::vector<std::string>{"Error importing exhibit Exhibit 6"});
        CPubBundleExhibit exhibit;
        EXPECT_FALSE(Bundle().GetExhibit(CContentId(0, kEx6), exhibit));
    }
}

// An exhibit the bundle holds already: No keeps it (and the links point to
// it); Cancel ends the run with the status text.
TEST_F(QefImporterTest, ExhibitAlreadyInTheBundle)
{
    AddDocument(kEx5, "Own contract");
    const std::string own = qvtest::ReadText(ExhibitFile(kEx5));
    {
        ImportPrompts prompts({kReplaceNo});
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        items[1].exhibits[Key("ex5")].strThird = kEx5;
        EXPECT_TRUE(importer.ImportBundle(items));
        EXPECT_EQ(prompts.log.asked, std::vector<std::string>{"Exhibit 5"});
        EXPECT_EQ(qvtest::ReadText(ExhibitFile(kEx5)), own);
        EXPECT_EQ(Links(kZeroGuid).size(), 3u);
        EXPECT_EQ(Links(kZeroGuid).front().substr(0, 36), kEx5);
    }
    {
        ImportPrompts prompts({kReplaceCancel});
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        items[1].exhibits[Key("ex5")].strThird = kEx5;
        EXPECT_FALSE(importer.ImportBundle(items));
        EXPECT_EQ(items[0].strStatus, "Operation canceled");
    }
}

// Yes for an exhibit the bundle holds under the package's id: the new
// document takes its place once it is in, and the links point to the new
// one.
TEST_F(QefImporterTest, ReplacingAnExhibitRemovesTheOldOneAfterwards)
{
    constexpr char kOld[] = "6f9619ff-8b86-d011-b42d-00c04fc96400";
    AddDocument(kOld, "Old contract");
    ImportPrompts prompts({kReplaceYes});
    CQefImporter importer(nullptr);
    CTxImportDataList items = Package(false);
    items[1].exhibits[Key("ex5")].strThird = kOld;
    EXPECT_TRUE(importer.ImportBundle(items));
    EXPECT_FALSE(importer.HasErrors()) << ::testing::PrintToString(Errors(importer));
    CPubBundleExhibit exhibit;
    EXPECT_TRUE(Bundle().GetExhibit(CContentId(0, kEx5), exhibit));
    EXPECT_FALSE(Bundle().GetExhibit(CContentId(0, kOld), exhibit));
    EXPECT_FALSE(qvtest::Exists(ExhibitFile(kOld)));
    ASSERT_EQ(Links(kZeroGuid).size(), 3u);
    EXPECT_EQ(Links(kZeroGuid).front().substr(0, 36), kEx5);
}

// Options that leave the exhibits out: none is brought in and no link
// names a document the bundle does not hold.
TEST_F(QefImporterTest, ExcludedExhibits)
{
    ImportPrompts prompts;
    CQefImporter importer(nullptr);
    CTxImportDataList items = Package(false, kImportRunApplyOptions | kImportRunTranscripts);
    EXPECT_TRUE(importer.ImportBundle(items));
    EXPECT_TRUE(Bundle().GetExhibits().empty());
    EXPECT_EQ(Links(kZeroGuid), std::vector<std::string>{});
    EXPECT_EQ(prompts.log.range, 200 + 400);
}

// The link document cannot be written: the one there stays byte for byte
// and the failure is in the list.
TEST_F(QefImporterTest, RefusedLinkDocumentWrite)
{
    ::mkdir((m_folder + "/Links").c_str(), 0700);
    qvtest::WriteText(LinksFile(kZeroGuid), "earlier links");
    ImportPrompts prompts({kReplaceYes});
    CQefImporter importer(nullptr);
    CTxImportDataList items = Package(false);
    {
        const std::string links = m_folder + "/Links";
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write && c.path.rfind(links, 0) == 0 ? platform::fs::Fault::Error(ENOSPC)
                                                                                  : platform::fs::Fault::None();
        });
        EXPECT_TRUE(importer.ImportBundle(items));
    }
    EXPECT_EQ(Errors(importer), std::vector<std::string>{"Error importing links for Fixture"});
    EXPECT_EQ(qvtest::ReadText(LinksFile(kZeroGuid)), "earlier links");
}

// An update run from a newer package: the transcript is replaced after the
// question, the exhibits are not imported again, and the links are made
// anew against the documents the bundle holds.
TEST_F(QefImporterTest, UpdateFromANewerPackage)
{
    {
        ImportPrompts prompts;
        CQefImporter importer(nullptr);
        CTxImportDataList items = Package(false);
        ASSERT_TRUE(importer.ImportBundle(items));
    }
    ImportPrompts prompts({kReplaceYes});
    CQefImporter importer(nullptr);
    CTxImportDataList items = Package(false, kImportRunTranscripts);
    items[1].exhibits[Key("ex5")].strThird = kEx5;
    EXPECT_TRUE(importer.UpdateBundle(items, CContentId(0, kZeroGuid)));
    EXPECT_FALSE(importer.HasErrors()) << ::testing::PrintToString(Errors(importer));
    EXPECT_EQ(prompts.log.asked, std::vector<std::string>{"Fixture"});
    EXPECT_EQ(prompts.log.caption, "Updating Bundle");
    EXPECT_EQ(Bundle().GetExhibits().size(), 2u);
    EXPECT_EQ(Links(kZeroGuid).size(), 3u);
}

}  // namespace
