// The calls into the kit's export, against a stand-in of the kit: the page
// XML of the page table and page information, the word-offset XML with its
// character-set retry, their failures (each closing what it opened), and
// the private temporary XML of a shown document.
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "docviewer/vtscratchxml.h"
#include "kitstandin.h"
#include "adapters/docview/docviewkit.h"
#include "testsupport/logwatch.h"
#include "vttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using Calls = std::vector<std::string>;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kPageXml = "<pages><page ordinal=\"1\" name=\"1\"><body><x startoffset=\"1\" endoffset=\"9\"/>"
                             "</body></page></pages>";
const std::string kWordXml = "<document><p offset=\"1\"><r hidden=\"off\">Some words</r></p></document>";
const std::string kAsterisks = "<document><p offset=\"1\"><r hidden=\"off\">*** ***</r></p></document>";

// A folder with source documents of the names asked for.
struct SSources {
    qvtest::TempDir dir{"qvdv-src-"};
    std::string Make(const std::string& name)
    {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path) << "document";
        return path;
    }
};

struct SFailure {
    const char* call;
    uint32_t code;
    std::string text;
};

}  // namespace

TEST(KitExport, PageXmlIsWritten)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    const std::string xml = src.dir.Path() + "/pages.xml";
    std::ofstream(xml) << "left from an earlier run, and longer than what comes";
    kitstandin::Reset({kPageXml, {}, {}, 0});
    CViewerTechPageInfo::CreatePageXml(source, xml);
    EXPECT_EQ(kitstandin::Calls(), (Calls{"DAOpenDocument " + source, "EXOpenExport 1183 " + xml, "EXRunExport",
                                          "EXCloseExport", "DACloseDocument"}));
    EXPECT_EQ(ReadFile(xml), kPageXml);
    EXPECT_EQ(kitstandin::OpenDocuments(), 0);
}

// Each failing step raises its text with the kit's text and closes what
// was opened.
TEST(KitExport, PageXmlFailures)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    const std::string xml = src.dir.Path() + "/pages.xml";
    const SFailure rows[] = {
        {"DAOpenDocument", kKitFileOpenFailed,
         "Error in opening Viewer Technology document '" + source + "'. (Error: File Open Failed.)"},
        {"EXOpenExport", kKitFileCreateFailed, "Error in opening Page XML document '" + xml + "'. (File Creation Error.)"},
        {"EXRunExport", kKitFileWriteFailed, "Error in exporting Page XML document '" + xml + "'. (File Write Error.)"},
        {"EXCloseExport", kKitUnknown, "Error in closing export of Page XML document '" + xml + "'. (Unknown Error)"},
    };
    for (const SFailure& row : rows) {
        SCOPED_TRACE(row.call);
        kitstandin::Reset({kPageXml, {}, row.call, row.code});
        const auto raised = vttest::Raised([&] { CViewerTechPageInfo::CreatePageXml(source, xml); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->type, kSDErrorInvalidData);
        EXPECT_EQ(raised->text, row.text);
        EXPECT_EQ(kitstandin::OpenDocuments(), 0);
    }
}

// The page table's own export: option 77, failures only logged, the
// document closed on every path.
TEST(KitExport, PageTableOpen)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    const std::string xml = src.dir.Path() + "/pages.xml";
    kitstandin::Reset({kPageXml, {}, {}, 0});
    CViewerTechPages pages;
    pages.Open(source, xml);
    EXPECT_EQ(kitstandin::Calls(), (Calls{"DAOpenDocument " + source, "DASetOption 77=1", "EXOpenExport 1183 " + xml,
                                          "EXRunExport", "EXCloseExport", "DACloseDocument"}));
    pages.LoadPageXml(xml);
    EXPECT_EQ(pages.GetPageCount(), 1u);

    const struct {
        const char* call;
        const char* line;
    } rows[] = {
        {"EXOpenExport", "ERROR in CViewerTechPages::Open  EXOpenExport: File Write Error."},
        {"EXRunExport", "ERROR in CViewerTechPages::Open  EXRunExport: File Write Error."},
        {"EXCloseExport", "ERROR in CViewerTechPages::Open  EXCloseExport: File Write Error."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        kitstandin::Reset({kPageXml, {}, row.call, kKitFileWriteFailed});
        qvtest::LogWatch log;
        pages.Open(source, xml);
        EXPECT_NE(log.Text().find(row.line), std::string::npos);
        EXPECT_EQ(kitstandin::OpenDocuments(), 0);
    }
    kitstandin::Reset({kPageXml, {}, "DAOpenDocument", kKitFileOpenFailed});
    pages.Open(source, xml);
    EXPECT_EQ(kitstandin::Calls().size(), 1u);
}

TEST(KitExport, WordOffsetXmlIsWrittenOnce)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    const std::string xml = src.dir.Path() + "/words.xml";
    kitstandin::Reset({{}, {{kDACharSetGuess, kWordXml}}, {}, 0});
    CViewerTechWordInfoCreator::CreateWordOffsetXml(source, xml);
    EXPECT_EQ(kitstandin::Calls(),
              (Calls{"DAOpenDocument " + source, "DASetOption 77=1", "DASetOption 75=4194304",
                     "EXOpenExport 1305 " + xml, "EXRunExport", "EXCloseExport", "DACloseDocument"}));
    EXPECT_EQ(ReadFile(xml), kWordXml);
}

// Plain text (the extension in any case) that comes out as asterisks is
// written again with Windows-1252 forced; another kind is written again
// the same way, without the character-set option.
TEST(KitExport, AsterisksAreRetried)
{
    SSources src;
    for (const char* name : {"note.txt", "NOTE.TXT"}) {
        SCOPED_TRACE(name);
        const std::string source = src.Make(name);
        const std::string xml = src.dir.Path() + "/words.xml";
        kitstandin::Reset({{}, {{kDACharSetGuess, kAsterisks}, {kDACharSetWindows1252, kWordXml}}, {}, 0});
        qvtest::LogWatch log;
        CViewerTechWordInfoCreator::CreateWordOffsetXml(source, xml);
        EXPECT_EQ(ReadFile(xml), kWordXml);
        const Calls& calls = kitstandin::Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DASetOption 342980=0"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DASetOption 342980=720907"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "EXRunExport"), 2);
        EXPECT_NE(log.Text().find("_CreateWordOffsetXml created an invalid xml file. Trying format (720907)."),
                  std::string::npos);
    }
    const std::string source = src.Make("sheet.xlsx");
    const std::string xml = src.dir.Path() + "/words.xml";
    kitstandin::Reset({{}, {{kDACharSetGuess, kAsterisks}, {kDACharSetWindows1252, kWordXml}}, {}, 0});
    CViewerTechWordInfoCreator::CreateWordOffsetXml(source, xml);
    const Calls& calls = kitstandin::Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EXRunExport"), 2);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("342980") != std::string::npos; }), 0);
    EXPECT_EQ(ReadFile(xml), kAsterisks);  // the second result is not tested
}

TEST(KitExport, WordOffsetXmlFailures)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    const std::string xml = src.dir.Path() + "/words.xml";
    const SFailure rows[] = {
        {"DAOpenDocument", kKitFileOpenFailed,
         "Error in opening Viewer Technology document '" + source + "'. (Error: File Open Failed.)"},
        {"EXOpenExport", kKitFileCreateFailed,
         "Error in opening Viewer Technology document '" + source + "'. (File Creation Error.)"},
        {"EXRunExport", kKitTimedOut, "Error in exporting Offset XML document '" + xml + "'. (File format timed out.)"},
        {"EXCloseExport", kKitUnknown,
         "Error in closing export of Offset XML document '" + xml + "'. (Unknown Error)"},
    };
    for (const SFailure& row : rows) {
        SCOPED_TRACE(row.call);
        kitstandin::Reset({{}, {{kDACharSetGuess, kWordXml}}, row.call, row.code});
        const auto raised = vttest::Raised([&] { CViewerTechWordInfoCreator::CreateWordOffsetXml(source, xml); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->type, kSDErrorInvalidData);
        EXPECT_EQ(raised->text, row.text);
        EXPECT_EQ(kitstandin::OpenDocuments(), 0);
    }
}

TEST(KitExport, AsteriskCheck)
{
    std::string elevenStars;
    for (int i = 0; i < 11; ++i)
        elevenStars += "<r hidden=\"off\">**</r>";
    const struct {
        const char* name;
        std::string xml;
        bool all;
    } rows[] = {
        {"no paragraph", "<document><x>text</x></document>", true},
        {"ordinary text", "<document><p offset=\"0\"><r hidden=\"off\">Words</r></p></document>", false},
        {"asterisks, then a letter in the second node",
         "<document><p offset=\"0\"><r hidden=\"off\">***</r><r hidden=\"off\">*a</r></p></document>", false},
        {"only ten samples are taken",
         "<document><p offset=\"0\">" + elevenStars + "<r hidden=\"off\">a</r></p></document>", true},
        {"blanks, controls, tilde, DEL and high bytes",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><document><p offset=\"0\">* ~\x7F\t\xC3\xA9*</p></document>",
         true},
        {"empty texts are no samples",
         "<document><p offset=\"0\"><r hidden=\"off\"/><r hidden=\"off\"/></p><p offset=\"1\">*</p>"
         "<p offset=\"2\">b</p></document>",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = vttest::XmlFile(row.xml);
        EXPECT_EQ(CViewerTechWordInfoCreator::_IsOffsetXmlAllAsterisks(file->Path()), row.all);
    }
    qvtest::LogWatch log;
    EXPECT_FALSE(CViewerTechWordInfoCreator::_IsOffsetXmlAllAsterisks("/nonexistent/words.xml"));
    EXPECT_NE(log.Text().find("_IsOffsetXmlAllAsterisks unable to open xml file '/nonexistent/words.xml'."),
              std::string::npos);
}

// The temporary XML lies in a private folder and goes with it, also when
// the export fails.
TEST(KitExport, ScratchXmlIsPrivateAndRemoved)
{
    SSources src;
    const std::string source = src.Make("report.docx");
    std::string folder;
    {
        kitstandin::Reset({kPageXml, {{kDACharSetGuess, kWordXml}}, {}, 0});
        CViewerTechScratchXml scratch;
        ASSERT_TRUE(scratch.IsValid());
        folder = scratch.GetFolder();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(std::filesystem::path(scratch.GetPageXmlPath()).parent_path(), folder);
        EXPECT_EQ(std::filesystem::path(scratch.GetWordXmlPath()).extension(), ".xml");
        scratch.Create(source);
        EXPECT_EQ(ReadFile(scratch.GetPageXmlPath()), kPageXml);
        EXPECT_EQ(ReadFile(scratch.GetWordXmlPath()), kWordXml);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    {
        kitstandin::Reset({kPageXml, {{kDACharSetGuess, kWordXml}}, "EXRunExport", kKitFileWriteFailed});
        CViewerTechScratchXml scratch;
        folder = scratch.GetFolder();
        EXPECT_TRUE(vttest::Raised([&] { scratch.Create(source); }));
        EXPECT_TRUE(std::filesystem::exists(scratch.GetPageXmlPath()));  // the partial file
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}
