// The save-as operations on small real packages and bundles: the filters a
// document offers, what each target kind writes (checked with unzip,
// tiffinfo and xmllint), the transcript-information document, the older
// layout's folder, and failing writes that must keep the old target.
#include "bundlebuild/saveas.h"
#include "bundlebuild/tests/scriptedprompts.h"

#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"
#include "testsupport/writerconformance.h"
#include "util/xfilesys.h"
#include "views/tests/bundletranscripts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using qvtest::ScriptedPrompts;

// A save-as over a package path, with the document's fields laid over its
// own (as the bundle document's are).
class PathSaveAs : public CPubSaveAs {
public:
    // The content id is only a filler: the package is found through GetSourcePexPath(), so these
    // tests need no bundle record behind the document.
    PathSaveAs(std::string path, EPubDocSaveType type) : CPubSaveAs(CContentId(0, "x"), type), m_path(std::move(path))
    {
    }
    // Left empty, a save keeps the name stored in the package. Set before Execute(), it takes the
    // place of that name in the copy.
    std::string refreshedName;

protected:
    std::string GetSourcePexPath() override { return m_path; }
    // Only Name is laid over. The other fields stay as they are passed in, which lets a test tell
    // a refreshed field from one carried over.
    void FillAuxData(CPexAuxData& aux) override
    {
        if (!refreshedName.empty())
            aux.Name = refreshedName;
    }
    // The dialog title is expected to be "Save As " followed by this text, so "Document" gives
    // "Save As Document" in DialogEntriesAndPreselection.
    std::string GetSaveAsTitle() override { return "Document"; }

private:
    std::string m_path;
};

class SaveAsTest : public ::testing::Test {
protected:
    // The temporary folder has to exist before "out" can be made in it. The scripted prompts then
    // take the place of the installed ones, and the earlier pointer is kept for TearDown().
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(mkdir(Out().c_str(), 0700), 0);
        m_before = SetSaveAsPrompts(&m_prompts);
    }
    // The installed prompts point at m_prompts, a member that dies with the fixture, so the
    // earlier ones must be put back here. Dropping the bundle manager keeps one test's working
    // folder and records out of the next.
    void TearDown() override
    {
        SetSaveAsPrompts(m_before);
        CBundleManager::DeleteInstance();
    }
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // Results go to a folder of their own, apart from the source packages made directly in the
    // temporary folder. A test can then check that nothing was written by finding it empty, and
    // FullDiskFailsAndLeavesNothing picks out target writes by the "/out/" in their path.
    std::string Out() const { return m_dir.Path() + "/out"; }

    // A native-document package carrying the file name with this text.
    std::string NativePex(const std::string& pex, const std::string& file, const std::string& text)
    {
        qvtest::WriteText(P(file), text);
        CPexAuxData aux;
        aux.Name = "Brief";
        // A fatal assertion cannot be used in a function that returns a value, so a failed build
        // is recorded here and the path is still returned.
        EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P(pex), P(file), 1, &aux, {}, {}), kPexBuildOk);
        return P(pex);
    }
    // An image package of a three-page TIFF.
    std::string ImagePex()
    {
        imagetest::WriteBilevelTiff(P("three.tif"), 48, 32, 3, 0);
        // The 3 beside the file is the page count given for that member and has to agree with the
        // three pages just written.
        EXPECT_TRUE(imagetest::BuildPex(P("image.pex"), {{P("three.tif"), 3}}));
        return P("image.pex");
    }

    // The members are initialised in the order they are declared, and m_registry is built from
    // m_dir.Path(). The folder must therefore stay above it. On the way out the order is reversed,
    // so the variable is dealt with while the folder still exists.
    qvtest::TempDir m_dir{"saveas-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    ScriptedPrompts m_prompts;
    ISaveAsPrompts* m_before = nullptr;
};

// The pages are counted by the "TIFF Directory" headings in the output of tiffinfo, one for each
// page. Without any output the answer is -1, which no expected page count can equal, so a tool
// that failed is not mistaken for a file with no pages.
int TiffPages(const std::string& path)
{
    auto text = qvtest::RunToolText({"tiffinfo", path});
    if (!text)
        return -1;
    int n = 0;
    // The search goes on one character past the last hit; starting at the hit itself would find
    // the same heading for ever.
    for (size_t at = text->find("TIFF Directory"); at != std::string::npos; at = text->find("TIFF Directory", at + 1))
        ++n;
    return n;
}

// Native extensions are matched with regard to case; unknown ones get an
// entry of their own.
TEST(SaveAsFilters, NativeEntriesByExtension)
{
    // Each filter entry is a label and a pattern joined by "|", and the extensions run in step
    // with the entries. For ".wpd" there are two entries and the list {"wp", "wpd"}, so the second
    // entry belongs to "wpd". ".PDF" keeps its capitals in the label, the pattern and the list.
    struct Row {
        const char* extension;
        const char* entries;
        std::vector<std::string> extensions;
    } rows[] = {
        {".doc", "Microsoft Word (*.doc)|*.doc", {"doc"}},
        {".wpd", "WordPerfect File (*.wp)|*.wp|WordPerfect File (*.wpd)|*.wpd", {"wp", "wpd"}},
        {".html", "Web Page (*.htm)|*.htm|Web Page (*.html)|*.html", {"htm", "html"}},
        {".jfx", "TIFF Document (*.tif)|*.tif|TIFF Document (*.tiff)|*.tiff|TIFF Document (*.jfx)|*.jfx",
         {"tif", "tiff", "jfx"}},
        {".PDF", "(*.PDF)|*.PDF", {"PDF"}},
        {".xyz", "(*.xyz)|*.xyz", {"xyz"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        // A new list for each row keeps the check free of what the row before left in it.
        std::vector<std::string> extensions;
        EXPECT_EQ(CPubSaveAs::GetNativeFilter(row.extension, extensions), row.entries);
        EXPECT_EQ(extensions, row.extensions);
    }
}

TEST(SaveAsFilters, ImageFormatsListedOnceEach)
{
    std::string filter;
    std::vector<std::string> extensions;
    // The input may be a bare extension or a file name such as "p0.bmp"; only the extension
    // counts. Unlike the native filter, one format is one entry here: its spellings are joined by
    // ";" and the list holds a single extension for it. The filter also ends in "|", so more
    // entries can be put behind it.
    BuildImageSaveFilter({".tif", ".jpg", ".pex", ".png", "p0.bmp"}, filter, extensions);
    EXPECT_EQ(filter, "TIFF File (*.tif;*.tiff)|*.tif;*.tiff|JPEG File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|"
                      "PEX File (*.pex)|*.pex|PNG File (*.png)|*.png|BMP File (*.bmp)|*.bmp|");
    EXPECT_EQ(extensions, (std::vector<std::string>{"tif", "jpg", "pex", "png", "bmp"}));
    filter.clear();
    // The list still holds the five extensions of the first call, so a size of 4 also shows that
    // the call replaces its content. "p0.TIFF" adds no second TIFF entry and "p0.unknown" adds
    // nothing, which leaves tif, jpg, pex and png.
    BuildImageSaveFilter({".tif", ".jpg", ".pex", ".png", "p0.TIFF", "p0.unknown"}, filter, extensions);
    EXPECT_EQ(extensions.size(), 4u);
}

// What the dialog offers and preselects, by exhibit kind and save type.
TEST_F(SaveAsTest, DialogEntriesAndPreselection)
{
    const std::string wp = NativePex("wp.pex", "letter.wpd", "WordPerfect text");
    const std::string image = ImagePex();
    // The index counts from 1. The WordPerfect filter runs PEX, wp, wpd, PNG, so saving as a
    // package preselects 1 and saving as native preselects 2, the first native entry. For the
    // image package the PEX entry stands third, and both the image and the native save start at
    // entry 1.
    struct Row {
        const char* name;
        std::string pex;
        EPubDocSaveType type;
        int32_t index;
        size_t entries;
    } rows[] = {
        {"wp as pex", wp, eSaveTypePEX, 1, 4},      {"wp as native", wp, eSaveTypeNative, 2, 4},
        {"image as pex", image, eSaveTypePEX, 3, 4}, {"image as image", image, eSaveTypeImage, 1, 4},
        {"tiff image as native", image, eSaveTypeNative, 1, 4},
    };
    std::string wpFilter;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the requests are cleared for each row. The messages add up over the whole loop, so
        // the check after it covers all five cancelled dialogs.
        m_prompts.requests.clear();
        PathSaveAs saveAs(row.pex, row.type);
        EXPECT_FALSE(saveAs.Execute(false));  // cancelled
        ASSERT_EQ(m_prompts.requests.size(), 1u);
        EXPECT_EQ(m_prompts.requests[0].filterIndex, row.index);
        EXPECT_EQ(m_prompts.requests[0].extensions.size(), row.entries);
        EXPECT_EQ(m_prompts.requests[0].title, "Save As Document");
        // Only the first row's filter is kept, and that row is a WordPerfect package. The full
        // text is compared once after the loop.
        if (wpFilter.empty())
            wpFilter = m_prompts.requests[0].filter;
    }
    EXPECT_EQ(wpFilter,
              "PEX File (*.pex)|*.pex|WordPerfect File (*.wp)|*.wp|WordPerfect File (*.wpd)|*.wpd|PNG File "
              "(*.png)|*.png|");
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_TRUE(qvtest::FolderNames(Out()).empty());
}

TEST_F(SaveAsTest, UnreadablePackageShowsNoDialog)
{
    qvtest::WriteText(P("broken.pex"), "not a zip");
    PathSaveAs saveAs(P("broken.pex"), eSaveTypePEX);
    // The package has to be opened before the dialog can be filled, so this save fails before a
    // name is chosen. The target in the message is therefore empty and the text ends right after
    // "to ".
    EXPECT_FALSE(saveAs.Execute(true));
    EXPECT_TRUE(m_prompts.requests.empty());
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0], "Failed to save " + P("broken.pex") + " to ");
}

// The failure message comes for a save that did not happen, never for a
// dialog the user cancelled.
TEST_F(SaveAsTest, FailureIsToldCancelIsNot)
{
    const std::string pex = NativePex("doc.pex", "brief.txt", "The brief.");
    // A folder that already has the target's name: the path looks like a proper text file name,
    // but no file can be put in its place.
    ASSERT_EQ(mkdir(P("taken.txt").c_str(), 0700), 0);
    struct Row {
        const char* name;
        // An empty answer stands for a cancelled dialog, and an empty message means that none may
        // be shown.
        std::string answer;
        std::string message;
    };
    const Row rows[] = {
        {"cancelled dialog", "", ""},
        {"target is a folder", P("taken.txt"), "Failed to save " + pex + " to " + P("taken.txt")},
        {"target folder missing", P("none/doc.txt"), "Failed to save " + pex + " to " + P("none/doc.txt")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_prompts.messages.clear();
        m_prompts.answer = row.answer;
        EXPECT_FALSE(PathSaveAs(pex, eSaveTypeNative).Execute(true));
        // The whole list is compared, not just its first entry, so a second message for the same
        // failure would be caught as well as a missing one.
        const std::vector<std::string> told =
            row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message};
        EXPECT_EQ(m_prompts.messages, told);
    }
}

TEST_F(SaveAsTest, NativeDocumentIsCopiedAndNotPassedOffAsAnImage)
{
    const std::string pex = NativePex("doc.pex", "brief.doc", "The brief, in Word.");
    m_prompts.answer = Out() + "/brief.doc";
    EXPECT_TRUE(PathSaveAs(pex, eSaveTypeNative).Execute(false));
    EXPECT_EQ(qvtest::ReadText(Out() + "/brief.doc"), "The brief, in Word.");

    // A Word file under a PNG name would be no picture: refused and said.
    m_prompts.answer = Out() + "/brief.png";
    EXPECT_FALSE(PathSaveAs(pex, eSaveTypeNative).Execute(false));
    EXPECT_FALSE(qvtest::Exists(Out() + "/brief.png"));
    // The refusal has to be told although Execute() was passed false. The successful copy before
    // it left no message, so the count is exactly one.
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0], "Saving a native document as page images is not available in this version.");
}

TEST_F(SaveAsTest, ImageExhibitByTargetKind)
{
    const std::string pex = ImagePex();
    m_prompts.answer = Out() + "/pages.tif";
    EXPECT_TRUE(PathSaveAs(pex, eSaveTypeImage).Execute(false));
    if (qvtest::ToolOrSkip("tiffinfo")) {
        EXPECT_EQ(TiffPages(Out() + "/pages.tif"), 3);
    }

    // JPEG holds one picture to a file, so a package of three pages is spread over numbered files
    // made from the chosen name: page.jpg becomes page-1.jpg to page-3.jpg. The check for
    // page-4.jpg shows that the numbering stops at the last page.
    m_prompts.answer = Out() + "/page.jpg";
    EXPECT_TRUE(PathSaveAs(pex, eSaveTypeImage).Execute(false));
    for (const char* name : {"page-1.jpg", "page-2.jpg", "page-3.jpg"})
        EXPECT_TRUE(qvtest::Exists(Out() + "/" + name)) << name;
    EXPECT_FALSE(qvtest::Exists(Out() + "/page-4.jpg"));

    // A PDF name gets the stored file as it is, when it is a PDF; TIFF pages
    // are not passed off as one.
    m_prompts.answer = Out() + "/stored.pdf";
    EXPECT_FALSE(PathSaveAs(pex, eSaveTypeNative).Execute(false));
    EXPECT_FALSE(qvtest::Exists(Out() + "/stored.pdf"));
    // A PDF header and a few words are enough here, because the stored file is to be copied byte
    // for byte and not drawn.
    qvtest::WriteText(P("scan.pdf"), "%PDF-1.4 stored bytes");
    ASSERT_TRUE(imagetest::BuildPex(P("pdf.pex"), {{P("scan.pdf"), 1}}));
    // The answer still names stored.pdf from the refused save above, so the same target is now
    // accepted just because the stored file differs.
    EXPECT_TRUE(PathSaveAs(P("pdf.pex"), eSaveTypeNative).Execute(false));
    EXPECT_EQ(qvtest::ReadText(Out() + "/stored.pdf"), "%PDF-1.4 stored bytes");

    // A package copy carries the document's current fields.
    m_prompts.answer = Out() + "/copy.PEX";
    // The name typed with a capital extension must give a package and keep its case on disk, since
    // the copy is opened again as copy.PEX.
    PathSaveAs copy(pex, eSaveTypePEX);
    copy.refreshedName = "Renamed exhibit";
    EXPECT_TRUE(copy.Execute(false));
    if (qvtest::ToolOrSkip("unzip")) {
        // This tests the archive's members against their stored checksums, apart from the package
        // reader of the program itself.
        EXPECT_TRUE(qvtest::RunToolText({"unzip", "-tq", Out() + "/copy.PEX"}).has_value());
    }
    std::unique_ptr<CPEXFile> saved = CPEXFileFactory::OpenPEXFile(Out() + "/copy.PEX");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetName(), "Renamed exhibit");
    // Only the name was refreshed, so the page count must still be that of the source package.
    EXPECT_EQ(saved->GetPageCount(), CPEXFileFactory::OpenPEXFile(pex)->GetPageCount());
}

// A write that fails midway leaves the earlier target and answers false.
TEST_F(SaveAsTest, FailedWritesKeepTheTarget)
{
    // The two packages hold different text of different length, so an old target that was kept can
    // be told from one that was replaced or half written.
    const std::string first = NativePex("a.pex", "a.txt", "first text");
    const std::string second = NativePex("b.pex", "b.txt", "second, longer text");
    // The first function makes a good target in the folder it is given and returns its path. The
    // second writes over that path and returns whether the save claims to have worked. The
    // dialog's answer has to be set in both, as the folder is known only when they are called.
    qvtest::RunWriterConformance({"native copy",
                                  [&](const std::string& folder) {
                                      m_prompts.answer = folder + "/doc.txt";
                                      EXPECT_TRUE(PathSaveAs(first, eSaveTypeNative).Execute(false));
                                      return folder + "/doc.txt";
                                  },
                                  [&](const std::string& path) {
                                      m_prompts.answer = path;
                                      return PathSaveAs(second, eSaveTypeNative).Execute(false);
                                  }});
    qvtest::RunWriterConformance({"package copy",
                                  [&](const std::string& folder) {
                                      m_prompts.answer = folder + "/doc.pex";
                                      EXPECT_TRUE(PathSaveAs(first, eSaveTypePEX).Execute(false));
                                      return folder + "/doc.pex";
                                  },
                                  [&](const std::string& path) {
                                      m_prompts.answer = path;
                                      return PathSaveAs(second, eSaveTypePEX).Execute(false);
                                  }});
}

// ---------------------------------------------------------------- bundle save as

// ---------------------------------------------------------------- transcript information

class TranscriptInfoTest : public SaveAsTest {
protected:
    // This GUID names both the transcript file and the bundle's record. The export is handed the
    // path and the id separately, so the two must agree.
    static constexpr const char* kGuid = "5d7c1e2a-3b4f-4a6d-8e9f-0a1b2c3d4e5f";
    void SetUp() override
    {
        SaveAsTest::SetUp();
        ASSERT_EQ(mkdir(P("data").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(P("tmp").c_str(), 0700), 0);
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        // The working folder is set before any path is asked for, because m_transcript below is
        // built from the manager's transcripts folder.
        m_manager->SetWorkingFolderPath(P("data"));
        m_folder = m_manager->GetWorkingFolder();
        m_transcript = m_manager->GetTranscriptsFolder() + kGuid + ".ptx";
        CTXAuxData aux;
        ASSERT_TRUE(qvtest::WriteTestimonyTranscript(P("tmp"), m_transcript, aux));
        // The name holds "&", "<" and ">" so that the export has to escape them; written as they
        // are, they would break the document.
        CPubBundleTranscript record = qvtest::BundleTranscriptRecord(kGuid, "Smith & <Jones>");
        // A one-digit month and day show that the date is written without leading zeros, as
        // 2010-3-7.
        record.date = COleDateTime(2010, 3, 7, 0, 0, 0);
        record.bIsDraft = true;
        ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));
    }
    // Only CR LF ends a line; a lone LF stays inside its line. The text after the last line end is
    // added as one more entry, so "a\r\nb" gives "a" and "b", and a file that ends with CR LF
    // gives an empty last entry.
    std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        const std::string text = qvtest::ReadText(path);
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
        return lines;
    }
    CBundleManager* m_manager = nullptr;
    std::string m_folder;
    std::string m_transcript;
};

TEST_F(TranscriptInfoTest, HeaderSectionsAndHead)
{
    const std::string out = Out() + "/info.xml";
    ASSERT_TRUE(ExportTranscriptInfoXML(m_transcript, CContentId(0, kGuid), out));
    const std::vector<std::string> lines = Lines(out);
    // The indexes used below are fixed, so a short document must stop the test here instead of
    // reading past the end.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" standalone=\"no\" ?>");
    EXPECT_EQ(lines[1], "<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\" >");
    EXPECT_EQ(lines[2], "<BinderTranscriptInfo>");
    EXPECT_EQ(lines[3], "  <StructureEntries>");
    EXPECT_EQ(lines[8], "  </Annotations>");
    EXPECT_EQ(lines[9], "  <Transcript>");
    // With the way Lines() splits, this holds only if the closing tag is the very last text of the
    // file, with no line end after it.
    EXPECT_EQ(lines.back(), "</BinderTranscriptInfo>");
    const std::string text = qvtest::ReadText(out);
    EXPECT_NE(text.find("<Title>Smith &amp; &lt;Jones&gt;</Title>"), std::string::npos);
    EXPECT_NE(text.find("<Date>2010-3-7</Date>"), std::string::npos);
    EXPECT_NE(text.find("<Flags IsDraft=\"Yes\" IsSealed=\"No\"/>"), std::string::npos);
    EXPECT_NE(text.find(std::string("<GUID>") + kGuid + "</GUID>"), std::string::npos);
    // No video data has been put into the bundle's video folder for this GUID, so the element must
    // be left out altogether.
    EXPECT_EQ(text.find("<VideoEx"), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        // This checks that the document is well formed, not that it follows the DTD it names;
        // --nonet keeps the tool from fetching anything over the network.
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "--nonet", out}).has_value());
    }

    // No record, no transcript: nothing is written.
    EXPECT_FALSE(ExportTranscriptInfoXML(m_transcript, CContentId(0, "missing"), Out() + "/none.xml"));
    EXPECT_FALSE(ExportTranscriptInfoXML(P("nothing.ptx"), CContentId(0, kGuid), Out() + "/none.xml"));
    EXPECT_FALSE(qvtest::Exists(Out() + "/none.xml"));
}

TEST_F(TranscriptInfoTest, VideoDataOnlyFromTheBundlesVideoFolder)
{
    // The video data is found by name: the transcript's GUID with ".xml" in the bundle's video
    // folder.
    qvtest::WriteText(m_manager->GetVideoFolder() + kGuid + ".xml",
                      "<?xml version=\"1.0\"?><VideoInfo><VideoEx Source=\"depo.mpg\"><Offset Line=\"1\"/>"
                      "</VideoEx></VideoInfo>");
    const std::string out = Out() + "/video.xml";
    ASSERT_TRUE(ExportTranscriptInfoXML(m_transcript, CContentId(0, kGuid), out));
    XMLDoc doc;
    ASSERT_TRUE(doc.Load(out));
    // Text and comment nodes have names that begin with "#", so white space between the tags is
    // passed over. What remains is the last real element, which has to be VideoEx, taken over with
    // its attributes.
    XMLNodePtr last = nullptr;
    for (XMLNodePtr child : doc.GetChildNodes(doc.GetRootElement()))
        if (doc.GetNodeName(child)[0] != '#')
            last = child;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(doc.GetNodeName(last), "VideoEx");
    EXPECT_EQ(doc.GetAttributeValue(last, "Source"), "depo.mpg");

    // A copy outside a transcripts folder finds no video data.
    ASSERT_EQ(mkdir(P("elsewhere").c_str(), 0700), 0);
    // The record is still in the bundle and the bytes are the same; only the place of the file
    // differs. The export must succeed without the video part.
    ASSERT_EQ(XFileSys::ReplaceWithCopy(m_transcript, P("elsewhere/copy.ptx")), 0);
    ASSERT_TRUE(ExportTranscriptInfoXML(P("elsewhere/copy.ptx"), CContentId(0, kGuid), Out() + "/plain.xml"));
    EXPECT_EQ(qvtest::ReadText(Out() + "/plain.xml").find("VideoEx"), std::string::npos);
}

TEST_F(TranscriptInfoTest, FailedWriteKeepsTheTarget)
{
    qvtest::RunWriterConformance({"transcript information",
                                  [&](const std::string& folder) {
                                      // Both writes export the same record, so a target that was
                                      // kept could look just like one that was rewritten if this
                                      // first result were left in place.
                                      EXPECT_TRUE(ExportTranscriptInfoXML(m_transcript, CContentId(0, kGuid),
                                                                          folder + "/info.xml"));
                                      // Different content for the rewrite.
                                      qvtest::WriteText(folder + "/info.xml", "<old/>");
                                      return folder + "/info.xml";
                                  },
                                  [&](const std::string& path) {
                                      return ExportTranscriptInfoXML(m_transcript, CContentId(0, kGuid), path);
                                  }});
}

// ---------------------------------------------------------------- older layout

class OlderLayoutTest : public SaveAsTest {
protected:
    // The last digit of an exhibit's GUID also becomes the number in its name, see Exhibit(). The
    // kPng package has pages that need an older form, and the kTif package already holds a TIFF.
    static constexpr const char* kTx = "11111111-2222-3333-4444-555555555555";
    static constexpr const char* kPng = "aaaaaaaa-0000-0000-0000-000000000001";
    static constexpr const char* kTif = "aaaaaaaa-0000-0000-0000-000000000002";

    void SetUp() override
    {
        SaveAsTest::SetUp();
        // "src" comes first because mkdir makes one level at a time. SetUp() leaves exactly five
        // files below it: two packages, a transcript, bundle.xml and a link document. The expected
        // GetRange() counts on that, so a file added here changes it.
        for (const char* folder : {"src", "src/Exhibits", "src/Links", "src/Transcripts"})
            ASSERT_EQ(mkdir(P(folder).c_str(), 0700), 0);
        imagetest::WritePicture(P("page1.png"), FIF_PNG, 40, 30, 24);
        imagetest::WritePicture(P("page2.png"), FIF_PNG, 40, 30, 24);
        ASSERT_TRUE(imagetest::BuildPex(P("src/Exhibits/") + kPng + ".pex", {{P("page1.png"), 1}, {P("page2.png"), 1}}));
        imagetest::WriteBilevelTiff(P("one.tif"), 48, 32, 1, 0);
        ASSERT_TRUE(imagetest::BuildPex(P("src/Exhibits/") + kTif + ".pex", {{P("one.tif"), 1}}));
        // This is no real transcript; the export only has to carry its bytes over.
        qvtest::WriteText(P("src/Transcripts/") + kTx + ".ptx", "transcript bytes");
        qvtest::WriteText(P("src/bundle.xml"), Bundle(kTif));
        // Two links name exhibits of the bundle and the third, "other", names none. All start with
        // an empty Action, so a test can see which ones the export marks.
        qvtest::WriteText(P("src/Links/") + kTx + ".xml",
                          std::string("<TranscriptLinkData><Transcript GUID=\"") + kTx +
                              "\"><TranscriptLink ExhibitID=\"" + kPng + "\" Action=\"\"/><TranscriptLink ExhibitID=\"" +
                              kTif + "\" Action=\"\"/><TranscriptLink ExhibitID=\"other\" Action=\"\"/>"
                              "</Transcript></TranscriptLinkData>");
    }
    // The name ends in guid[35], the last character of a 36-character GUID: kTif gives "Exhibit
    // 2". A longer identifier just lends its character at that place, but a shorter one must not
    // be passed. The path uses backslashes, as the bundle format does, whatever the platform's own
    // separator is.
    static std::string Exhibit(const char* guid, const std::string& extra = {})
    {
        return std::string("<BundlePortableExhibit GUID=\"") + guid + "\" ExhibitName=\"Exhibit " + guid[35] +
               "\"><Locator><Path Type=\"RELATIVE\">.\\Exhibits\\" + guid + ".pex</Path>" + extra +
               "</Locator></BundlePortableExhibit>";
    }
    // The first exhibit is always kPng. Tests also write this text over an exported bundle.xml:
    // its plain paths differ from those of a converted one, so it shows whether the target was put
    // back.
    static std::string Bundle(const char* secondExhibit)
    {
        return std::string("<Case><BundleSet><BundleTranscript GUID=\"") + kTx + "\"/>" + Exhibit(kPng) +
               Exhibit(secondExhibit) + "</BundleSet></Case>";
    }
};

TEST_F(OlderLayoutTest, FolderCopiedExhibitsRebuiltLinksMarked)
{
    CPub4BundleExporter exporter(Out() + "/MyBundle.XML");
    exporter.SetSourceFolder(P("src"));
    EXPECT_TRUE(exporter.Export(true));
    // 5 files, 2 packages: (5 + 10) x 200.
    EXPECT_EQ(exporter.GetRange(), 3000);

    const std::string target = Out() + "/MyBundle/";
    EXPECT_EQ(qvtest::ReadText(target + "Transcripts/" + kTx + ".ptx"), "transcript bytes");
    // The rebuilt package goes to a V1 folder under the same file name, next to the copy of the
    // original in Exhibits.
    const std::string rebuilt = target + "Exhibits/V1/" + kPng + ".pex";
    ASSERT_TRUE(qvtest::Exists(rebuilt));
    if (qvtest::ToolOrSkip("unzip")) {
        EXPECT_TRUE(qvtest::RunToolText({"unzip", "-tq", rebuilt}).has_value());
    }
    std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(rebuilt);
    ASSERT_TRUE(pex);
    // One TIFF member holding both pages.
    CPexAuxData aux;
    ASSERT_TRUE(pex->ReadAuxData(&aux, 0xFFFFFFFFu));
    // The source package had two PNG members of one page each. The older form has a single member
    // of two pages, so the number of members drops while the number of pages stays.
    ASSERT_EQ(aux.Pages.size(), 1u);
    EXPECT_EQ(aux.Pages[0]->Pages, 2u);
    EXPECT_EQ(aux.Type, "Image");
    std::string page;
    ASSERT_TRUE(pex->GetFile(0, page));
    if (qvtest::ToolOrSkip("tiffinfo")) {
        EXPECT_EQ(TiffPages(page), 2);
    }
    // The TIFF exhibit needs no older form.
    EXPECT_FALSE(qvtest::Exists(target + "Exhibits/V1/" + kTif + ".pex"));

    XMLDoc bundle;
    ASSERT_TRUE(bundle.Load(target + "bundle.xml"));
    const std::string text = qvtest::ReadText(target + "bundle.xml");
    // In a converted exhibit, Path leads to the older form and the former path moves to PathV2. An
    // exhibit that was not converted keeps its Path unchanged.
    EXPECT_NE(text.find(std::string(".\\Exhibits\\V1\\") + kPng + ".pex</Path>"), std::string::npos);
    EXPECT_NE(text.find(std::string("<PathV2 Type=\"RELATIVE\">.\\Exhibits\\") + kPng + ".pex</PathV2>"),
              std::string::npos);
    EXPECT_NE(text.find(std::string(".\\Exhibits\\") + kTif + ".pex</Path>"), std::string::npos);
    // The TIFF package keeps its place with its number set to its name.
    CPexAuxData tifAux;
    ASSERT_TRUE(CPEXFileFactory::OpenPEXFile(target + "Exhibits/" + kTif + ".pex")->ReadAuxData(&tifAux, 0xFFFFFFFFu));
    // The number comes from the exhibit's name in bundle.xml, which Exhibit() made from the last
    // digit of kTif.
    EXPECT_EQ(tifAux.ExhibitNumber, "Exhibit 2");

    const std::string links = qvtest::ReadText(target + "Links/" + kTx + ".xml");
    EXPECT_NE(links.find(std::string("ExhibitID=\"") + kPng + "\" Action=\"Marked\""), std::string::npos);
    EXPECT_NE(links.find(std::string("ExhibitID=\"") + kTif + "\" Action=\"Marked\""), std::string::npos);
    // A link to an exhibit the bundle does not hold keeps its empty Action.
    EXPECT_NE(links.find("ExhibitID=\"other\" Action=\"\""), std::string::npos);
    // The source stays as it was.
    EXPECT_FALSE(qvtest::Exists(P("src/Exhibits/V1")));
}

// The target's documents are rewritten through the file layer: a failure
// keeps the one before and is answered. The link documents run the whole
// conformance suite; bundle.xml fails at its rename.
TEST_F(OlderLayoutTest, FailedWritesKeepTheTargetsDocuments)
{
    const std::string source = qvtest::ReadText(P("src/Links/") + kTx + ".xml");
    qvtest::RunWriterConformance({"older layout links",
                                  [&](const std::string& folder) {
                                      CPub4BundleExporter exporter(folder + "/Older.xml");
                                      exporter.SetSourceFolder(P("src"));
                                      EXPECT_TRUE(exporter.Export(true));
                                      const std::string links = folder + "/Older/Links/" + kTx + ".xml";
                                      // The export has just marked the links. Putting the source
                                      // text back gives FixTranscriptLinks() something to change,
                                      // and gives the suite an old content it can recognise.
                                      qvtest::WriteText(links, source);
                                      return links;
                                  },
                                  [&](const std::string& path) {
                                      CPub4BundleExporter exporter;
                                      // The path ends in "Links/" (6 characters), the GUID (36)
                                      // and ".xml" (4), together 46. Cutting them off turns
                                      // "/x/Older/Links/<GUID>.xml" into "/x/Older/", the bundle
                                      // folder with its closing slash. Another file name length
                                      // would need another number.
                                      return exporter.FixTranscriptLinks(path.substr(0, path.size() - 46));
                                  }});

    CPub4BundleExporter first(Out() + "/Older.xml");
    first.SetSourceFolder(P("src"));
    ASSERT_TRUE(first.Export(true));
    const std::string bundle = Out() + "/Older/bundle.xml";
    qvtest::WriteText(bundle, Bundle(kTif));
    {
        // The faults last only as long as this object, so the block ends before the target is read
        // back.
        platform::fs::FaultyFileSystem fail;
        fail.FailNth(platform::fs::Op::Rename, 1, EIO, "bundle.xml");
        CPub4BundleExporter again(Out() + "/Older.xml");
        again.SetSourceFolder(P("src"));
        EXPECT_FALSE(again.Export(true));
    }
    EXPECT_EQ(qvtest::ReadText(bundle), Bundle(kTif));
}

// Native documents are drawn page by page by the installed writer; a page
// that cannot be drawn ends the conversion and the export says so, while
// the links are still marked.
TEST_F(OlderLayoutTest, NativeDocumentDrawnPageByPage)
{
    static constexpr const char* kDoc = "aaaaaaaa-0000-0000-0000-000000000003";
    qvtest::WriteText(P("brief.txt"), "The brief.");
    CPexAuxData aux;
    aux.GUID = kDoc;
    aux.Name = "Brief";
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("src/Exhibits/") + kDoc + ".pex", P("brief.txt"), 1, &aux,
                                                        {}, {}),
              kPexBuildOk);
    // kDoc takes the place of kTif in bundle.xml. The TIFF package is still on disk, but no
    // exhibit names it any more.
    qvtest::WriteText(P("src/bundle.xml"), std::string("<Case><BundleSet><BundleTranscript GUID=\"") + kTx + "\"/>" +
                                               Exhibit(kDoc) + Exhibit(kPng) + "</BundleSet></Case>");
    std::vector<std::pair<std::string, int32_t>> drawn;
    bool fail = false;
    // The function holds references to this test's own variables, so the earlier writer is put
    // back at the end. Each call is recorded before the fail flag is looked at, which means that
    // refused pages are counted too.
    const NativePageWriter before = SetNativePageWriter(
        [&](const std::string& guid, int32_t page, int32_t dpi, const std::string& path) {
            drawn.emplace_back(guid, page);
            EXPECT_EQ(dpi, 150);
            if (fail)
                return false;
            imagetest::WritePicture(path, FIF_JPEG, 17, 22, 24);
            return true;
        });
    CPub4BundleExporter exporter(Out() + "/N.xml");
    exporter.SetSourceFolder(P("src"));
    EXPECT_TRUE(exporter.Export(true));
    // Only the native document goes through the writer; the PNG exhibit is converted without it.
    // Pages count from 0, so a document of one page gives a single call for page 0.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], std::make_pair(std::string(kDoc), 0));
    std::unique_ptr<CPEXFile> rebuilt = CPEXFileFactory::OpenPEXFile(Out() + "/N/Exhibits/V1/" + kDoc + ".pex");
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->IsImage());
    EXPECT_EQ(rebuilt->GetPageCount(), 1u);

    // A page that cannot be drawn fails the export: no half-converted
    // folder is left behind, and the user is told.
    fail = true;
    CPub4BundleExporter failing(Out() + "/F.xml");
    failing.SetSourceFolder(P("src"));
    EXPECT_FALSE(failing.Export(true));
    EXPECT_FALSE(qvtest::Exists(Out() + "/F"));
    // The messages were not cleared after the first export, so a count of one also shows that the
    // successful run said nothing.
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    // The message has to use the name stored in the package, "Brief"; bundle.xml calls the same
    // exhibit "Exhibit 3".
    EXPECT_NE(m_prompts.messages[0].find("Brief"), std::string::npos) << m_prompts.messages[0];
    SetNativePageWriter(before);
}

// A locator that climbs out of the bundle folder names no package: the file
// it points at is neither read nor rewritten.
TEST_F(OlderLayoutTest, LocatorOutsideTheFolderIsNotFollowed)
{
    imagetest::WriteBilevelTiff(P("one.tif"), 48, 32, 1, 0);
    // Seen from the target folder out/In, "..\outside.pex" is this very file. It is a TIFF
    // package, the kind that gets its exhibit number rewritten in place, so unchanged bytes show
    // that the locator was not followed.
    ASSERT_TRUE(imagetest::BuildPex(Out() + "/outside.pex", {{P("one.tif"), 1}}));
    const std::vector<uint8_t> before = qvtest::ReadBytes(Out() + "/outside.pex");
    qvtest::WriteText(P("src/bundle.xml"),
                      std::string("<Case><BundleSet><BundlePortableExhibit GUID=\"") + kTif +
                          "\"><Locator><Path Type=\"RELATIVE\">..\\outside.pex</Path></Locator>"
                          "</BundlePortableExhibit></BundleSet></Case>");
    CPub4BundleExporter exporter(Out() + "/In.xml");
    exporter.SetSourceFolder(P("src"));
    // Such a locator is passed over and does not fail the export.
    EXPECT_TRUE(exporter.Export(true));
    EXPECT_EQ(qvtest::ReadBytes(Out() + "/outside.pex"), before);
    EXPECT_FALSE(qvtest::Exists(Out() + "/In/Exhibits/V1"));
}

// Every file and folder below root, as paths relative to it.
std::vector<std::string> Tree(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code error;
    // The form with an error code does not throw when the root is missing or cannot be read: the
    // loop ends and the list stays as far as it got. Folders come in no fixed order, so the result
    // is sorted before it is compared.
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        found.push_back(std::filesystem::relative(it->path(), root).string());
    std::sort(found.begin(), found.end());
    return found;
}

// A disk that fills up while the folder is copied (nothing free at all, or
// room for 4 KB) fails the export: the new folder is gone, the reason is
// shown, and no success is claimed.
TEST_F(OlderLayoutTest, FullDiskFailsAndLeavesNothing)
{
    for (const size_t room : {size_t(0), size_t(4096)}) {
        SCOPED_TRACE(room);
        m_prompts.messages.clear();
        size_t written = 0;
        bool ok = true;
        {
            // Only writes below the "out" folder count against the room, so nothing else the test
            // does can use it up.
            platform::fs::FaultyFileSystem full([&](const platform::fs::Call& call) {
                if (call.op != platform::fs::Op::Write || call.path.find("/out/") == std::string::npos)
                    return platform::fs::Fault::None();
                // A write is taken whole or refused whole, and refused bytes are not counted. With
                // room for 4096 and 4000 written, 200 more would make 4200 and fail, while a later
                // write of 50 still fits. With room 0 the first write that is not empty fails.
                if (written + call.count <= room) {
                    written += call.count;
                    return platform::fs::Fault::None();
                }
                return platform::fs::Fault::Error(ENOSPC);
            });
            CPub4BundleExporter exporter(Out() + "/Full.xml");
            exporter.SetSourceFolder(P("src"));
            ok = exporter.Export(true);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(qvtest::Exists(Out() + "/Full"));
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_NE(m_prompts.messages[0].find(Out() + "/Full"), std::string::npos) << m_prompts.messages[0];
        // With nothing free, the message must also give the system's reason. With 4 KB free, only
        // the name of the folder is asked for.
        if (room == 0) {
            EXPECT_NE(m_prompts.messages[0].find(std::strerror(ENOSPC)), std::string::npos) << m_prompts.messages[0];
        }
    }
}

// A failure in an export over an earlier one puts the folder back as it
// was: files it held keep their bytes, files the failed run added go.
TEST_F(OlderLayoutTest, FailureOverAnEarlierExportPutsItBack)
{
    CPub4BundleExporter first(Out() + "/Again.xml");
    first.SetSourceFolder(P("src"));
    ASSERT_TRUE(first.Export(true));
    const std::string target = Out() + "/Again/";
    // The earlier folder lacks the link document; the new run brings it and
    // rewrites bundle.xml before its last step fails.
    ASSERT_EQ(std::remove((target + "Links/" + kTx + ".xml").c_str()), 0);
    // The plain text differs from what an export writes, so it shows whether bundle.xml was really
    // put back. The tree and the rebuilt package are recorded only after these two changes, as
    // they describe the state the failed run has to restore.
    qvtest::WriteText(target + "bundle.xml", Bundle(kTif));
    const std::vector<std::string> before = Tree(target);
    const std::vector<uint8_t> rebuilt = qvtest::ReadBytes(target + "Exhibits/V1/" + kPng + ".pex");
    {
        platform::fs::FaultyFileSystem fail;
        fail.FailNth(platform::fs::Op::Rename, 1, EIO, std::string("Links/") + kTx);
        CPub4BundleExporter again(Out() + "/Again.xml");
        again.SetSourceFolder(P("src"));
        EXPECT_FALSE(again.Export(true));
    }
    // The link document was missing before the run, so it must be missing again. Comparing the
    // whole tree also catches files left over under other names.
    EXPECT_EQ(Tree(target), before);
    EXPECT_EQ(qvtest::ReadText(target + "bundle.xml"), Bundle(kTif));
    EXPECT_EQ(qvtest::ReadBytes(target + "Exhibits/V1/" + kPng + ".pex"), rebuilt);
    EXPECT_EQ(m_prompts.messages.size(), 1u);
}

// The target's folders are made through the file layer, so that a folder
// that cannot be made there fails the export and is said.
TEST_F(OlderLayoutTest, TargetFolderIsMadeThroughTheFileLayer)
{
    bool ok = true;
    {
        platform::fs::FaultyFileSystem fail;
        // The first folder made under a path with "/Made" is refused, which stops the export
        // before any file can be copied into it.
        fail.FailNth(platform::fs::Op::MakeFolder, 1, EACCES, "/Made");
        CPub4BundleExporter exporter(Out() + "/Made.xml");
        exporter.SetSourceFolder(P("src"));
        ok = exporter.Export(true);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(qvtest::Exists(Out() + "/Made"));
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_NE(m_prompts.messages[0].find(std::strerror(EACCES)), std::string::npos) << m_prompts.messages[0];
}

// An exhibit whose pages cannot be converted fails the export instead of
// leaving a bundle.xml that names an older form never built.
TEST_F(OlderLayoutTest, ExhibitThatCannotBeConvertedFailsTheExport)
{
    // The package itself can still be built from this text and claims one page. The trouble shows
    // only when the export tries to read the page as a picture.
    qvtest::WriteText(P("page1.png"), "no picture at all");
    ASSERT_TRUE(imagetest::BuildPex(P("src/Exhibits/") + kPng + ".pex", {{P("page1.png"), 1}}));
    CPub4BundleExporter exporter(Out() + "/Bad.xml");
    exporter.SetSourceFolder(P("src"));
    EXPECT_FALSE(exporter.Export(true));
    EXPECT_FALSE(qvtest::Exists(Out() + "/Bad"));
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    // The message has to contain the GUID of the exhibit, so the user can tell which one stopped
    // the export.
    EXPECT_NE(m_prompts.messages[0].find(kPng), std::string::npos) << m_prompts.messages[0];
}

// A target the user may not write: refused, said, and nothing claimed.
TEST_F(OlderLayoutTest, ReadOnlyTargetAsUnprivilegedUser)
{
    // Permission bits do not hold root back, so the export has to run as another user, and only
    // root can switch to one.
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    qvtest::SharedTempDir shared("older-ro-");
    std::filesystem::copy(P("src"), shared.Path() + "/src", std::filesystem::copy_options::recursive);
    // The source folders were made with mode 0700, which would keep another user out. They are
    // opened for reading so that the target alone is the reason for the failure.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared.Path() + "/src"))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    // The loop visits what is below "src" but not "src" itself, so the top folder needs a call of
    // its own.
    chmod((shared.Path() + "/src").c_str(), 0755);
    for (const char* name : {"/locked", "/locked/Older"})
        ASSERT_EQ(mkdir((shared.Path() + name).c_str(), 0555), 0);
    // mkdir takes the process's umask off the mode it is given, while chmod sets exactly this one.
    chmod((shared.Path() + "/locked").c_str(), 0555);
    // New.xml needs a folder that cannot be made, and Older.xml a folder that is there but cannot
    // be written.
    for (const char* chosen : {"/locked/New.xml", "/locked/Older.xml"}) {
        SCOPED_TRACE(chosen);
        const int status = qvtest::RunAsNobody([&] {
            m_prompts.messages.clear();
            CPub4BundleExporter exporter(shared.Path() + chosen);
            exporter.SetSourceFolder(shared.Path() + "/src");
            const bool ok = exporter.Export(true);
            const bool told = m_prompts.messages.size() == 1 &&
                              m_prompts.messages[0].find(std::strerror(EACCES)) != std::string::npos;
            // Both findings are packed into one number: 1 is added when the export claimed
            // success, 2 when the message was missing or gave another reason. Only 0 means refused
            // and told, and 3 means that both went wrong.
            return (ok ? 1 : 0) | (told ? 0 : 2);
        });
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(Tree(shared.Path() + "/locked"), std::vector<std::string>{"Older"});
}

TEST_F(OlderLayoutTest, TargetFolderKeepsItsCase)
{
    // The extension is cut off whatever its case, the rest of the name keeps its capitals, and a
    // slash is added. In the second path the dot belongs to the folder "out.d", so nothing is cut.
    EXPECT_EQ(CPub4BundleExporter::TargetFolderOf("/out/MyBundle.XML"), "/out/MyBundle/");
    EXPECT_EQ(CPub4BundleExporter::TargetFolderOf("/out.d/Bundle"), "/out.d/Bundle/");
}

// A GUID from bundle.xml names files: one that is no GUID names none.
TEST_F(OlderLayoutTest, ExhibitIdentifierThatIsNoGuidIsLeftAlone)
{
    // Once the entities are read, the identifier holds quotes, spaces and steps to a parent
    // folder. It takes the place of kTif, so the bundle no longer lists that exhibit although its
    // package is still on disk.
    qvtest::WriteText(P("src/bundle.xml"), Bundle("../../escape&quot; or &quot;1&quot;=&quot;1"));
    CPub4BundleExporter exporter(Out() + "/B.xml");
    exporter.SetSourceFolder(P("src"));
    EXPECT_TRUE(exporter.Export(true));
    EXPECT_TRUE(qvtest::Exists(Out() + "/B/Exhibits/V1/" + std::string(kPng) + ".pex"));
    EXPECT_TRUE(qvtest::FolderNames(Out() + "/B/Exhibits/V1").size() == 1);
    // Added to the source's Exhibits folder, the identifier would climb two levels and end at this
    // path.
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/escape\" or \"1\"=\"1.pex"));
    const std::string links = qvtest::ReadText(Out() + "/B/Links/" + kTx + ".xml");
    // The link document still names kTif, but bundle.xml does not, so its link stays unmarked: the
    // list of exhibits decides, not the files in the folder.
    EXPECT_NE(links.find(std::string("ExhibitID=\"") + kTif + "\" Action=\"\""), std::string::npos);
}

}  // namespace
