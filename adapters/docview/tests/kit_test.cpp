// The kit's calls without LibreOffice: PDFs and pictures read as they are,
// a stand-in program where a conversion is needed.
#include "kittest.h"

#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "platform/fs/faultfs.h"
#include "adapters/pdf/pdfkit.h"
#include "adapters/pdf/tests/pdffixture.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Two pages: a header marked as such and a footer marked only as an
// artifact on the first (told apart by where it stands), a footer marked as
// such at the top of the second.
const char kPage1[] =
    "%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n"
    "/Artifact <</Type /Pagination /Subtype /Header>> BDC\n"
    "BT /F1 10 Tf 72 750 Td (Running head) Tj ET\nEMC\n"
    "/P <</MCID 0>> BDC\n"
    "BT /F1 12 Tf 72 700 Td (The quick brown fox) Tj ET\n"
    "BT /F1 12 Tf 72 684 Td (jumps over the lazy dog.) Tj ET\nEMC\n"
    "BT /F1 12 Tf 72 600 Td (A second paragraph here.) Tj ET\n"
    "/Artifact BMC\nBT /F1 10 Tf 300 40 Td (Page 1) Tj ET\nEMC\n";
// The two pages differ in size, 612 by 792 and 595 by 842 points, so a size taken from the wrong
// page shows. PDF heights count from the bottom: this footer's baseline at 800 of 842 lies 42
// points below the top, just as deep as the running head on the first page at 750 of 792. Only the
// Subtype tells the two apart.
const char kPage2[] =
    "%%MediaBox 0 0 595 842\n%%Font F1 Helvetica\n"
    "/Artifact <</Type /Pagination /Subtype /Footer>> BDC\n"
    "BT /F1 10 Tf 72 800 Td (Marked footer) Tj ET\nEMC\n"
    "BT /F1 12 Tf 72 700 Td (Second page text.) Tj ET\n";

// The group of the stream's characters of a piece of text.
std::vector<uint8_t> GroupsOf(const docview::TextStream& stream, const std::string& text)
{
    // text and chars run in parallel, so one index serves both. Only the first occurrence is
    // looked at, so each text asked for has to be unique in the document. A text that is not found
    // gives an empty list.
    const size_t at = stream.text.find(text);
    std::vector<uint8_t> groups;
    if (at == std::string::npos)
        return groups;
    for (size_t i = at; i < at + text.size(); ++i)
        groups.push_back(stream.chars[i].group);
    return groups;
}

// Tests that read one PDF as it is. The PDF is made once for the suite, and each test opens and
// closes a document of its own on it.
class KitPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qvtest::TempDir("qvdvkit-");
        if (!qvtest::ToolAvailable("mutool"))
            return;
        // s_pdf stays empty when mutool is missing or makes nothing, and SetUp then skips each
        // test.
        const auto pdf = qvtest::MakePdf(*s_dir, "two.pdf", {kPage1, kPage2});
        if (pdf)
            s_pdf = *pdf;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (s_pdf.empty())
            GTEST_SKIP() << "mutool not installed";
        m_doc = kittest::Open(s_pdf);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        // googletest runs TearDown after a skipped or failed SetUp too, and m_doc is null then.
        if (m_doc) {
            EXPECT_EQ(DACloseDocument(m_doc), kKitOk);
        }
    }
    // A failure is recorded here but does not end the test, so callers assert that the pointer is
    // set before they read through it.
    std::shared_ptr<const docview::TextStream> Stream()
    {
        std::shared_ptr<const docview::TextStream> stream;
        EXPECT_EQ(docview::DocumentText(m_doc, &stream), kKitOk);
        return stream;
    }

    static qvtest::TempDir* s_dir;
    static std::string s_pdf;
    DAHandle m_doc = nullptr;
};

qvtest::TempDir* KitPdf::s_dir = nullptr;
std::string KitPdf::s_pdf;

TEST_F(KitPdf, HeadersAndFootersFromTheMarkedArtifacts)
{
    const auto stream = Stream();
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->pages.size(), 2u);
    const std::vector<std::pair<std::string, uint8_t>> cases = {
        {"Running head", docview::kGroupHeader},
        {"The quick brown fox", docview::kGroupBody},
        {"A second paragraph here.", docview::kGroupBody},
        {"Page 1", docview::kGroupFooter},  // an artifact saying nothing more, at the foot
        {"Marked footer", docview::kGroupFooter},  // at the top, but marked a footer
        {"Second page text.", docview::kGroupBody},
    };
    for (const auto& [text, group] : cases) {
        const auto groups = GroupsOf(*stream, text);
        // A missing text gives no groups, and without this the loop below would check nothing and
        // pass.
        ASSERT_EQ(groups.size(), text.size()) << text;
        for (const uint8_t g : groups)
            EXPECT_EQ(g, group) << text;
    }
    // Offsets run from 1 without gaps, page after page.
    EXPECT_EQ(stream->pages[0].first, docview::TextStream::kFirstOffset);
    // end is one past the last offset, so the next page starts at exactly that number.
    EXPECT_EQ(stream->pages[1].first, stream->pages[0].end);
    EXPECT_EQ(stream->pages[1].end, stream->EndOffset());
}

TEST_F(KitPdf, ExportsAreReadByTheReadersInOneNumbering)
{
    qvtest::TempDir dir("qvdvkit-");
    EXPECT_EQ(kittest::CheckExports(m_doc, dir), 2u);
}

TEST_F(KitPdf, WordsBoxesAndSizesAsTheOutsideTools)
{
    if (!qvtest::ToolOrSkip("pdftotext") || !qvtest::ToolOrSkip("pdfinfo"))
        return;
    const auto stream = Stream();
    ASSERT_TRUE(stream);
    const auto ours = kittest::StreamWords(*stream);
    std::vector<std::string> texts;
    for (const auto& w : ours)
        texts.push_back(w.text);
    EXPECT_EQ(texts, *kittest::PdftotextWords(s_pdf));
    // Comparing with an empty list, not checking a size, makes a failure print the mismatches
    // themselves.
    EXPECT_EQ(kittest::BoxMismatches(ours, *kittest::PdftotextBoxes(s_pdf), 1.0), std::vector<std::string>{});

    const auto sizes = kittest::PdfinfoSizes(s_pdf);
    ASSERT_TRUE(sizes);
    ASSERT_EQ(sizes->size(), stream->pages.size());
    const std::string xml = docview::PageXmlOf(*stream);
    for (size_t p = 0; p < sizes->size(); ++p) {
        EXPECT_DOUBLE_EQ(stream->pages[p].width, (*sizes)[p].first);
        EXPECT_DOUBLE_EQ(stream->pages[p].height, (*sizes)[p].second);
        // The page XML counts in twips, 20 to a point: the first page's 612 by 792 points must
        // appear as 12240 by 15840, the second's 595 by 842 as 11900 by 16840.
        const std::string attrs = "width=\"" + std::to_string(std::lround((*sizes)[p].first * 20)) +
                                  "\" height=\"" + std::to_string(std::lround((*sizes)[p].second * 20)) + "\"";
        EXPECT_NE(xml.find(attrs), std::string::npos) << attrs;
    }
}

TEST_F(KitPdf, TheReadersOwnExportCallsWriteThroughTheKit)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::string pageXml = dir.Path() + "/pages.xml";
    const std::string wordXml = dir.Path() + "/words.xml";
    // These calls take the file's path, not the fixture's open document. The word reader is later
    // given the page information, so info is opened before it.
    CViewerTechPageInfo::CreatePageXml(s_pdf, pageXml);
    CViewerTechWordInfoCreator::CreateWordOffsetXml(s_pdf, wordXml);
    CViewerTechPageInfo info;
    info.Open(pageXml, false);
    EXPECT_EQ(info.GetPageCount(), 2u);
    CViewerTechWordInfo words;
    ASSERT_TRUE(words.OpenOffsetXML(wordXml, &info, false));
    std::string text;
    words.GetText(1, 400, text, 0, false, false);
    EXPECT_NE(text.find("The quick brown fox"), std::string::npos) << text;
}

TEST_F(KitPdf, AFailedWriteLeavesTheOldFileAndSaysSo)
{
    ASSERT_TRUE(Stream());  // read before the file layer fails
    qvtest::TempDir dir("qvdvkit-");
    const std::string path = dir.Path() + "/keep.xml";
    qvtest::WriteText(path, "old");
    {
        // Only Write calls fail, with a full disk; creating a file still works, so the error has
        // to come out as kKitFileWriteFailed and not as a failure to create.
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                   : platform::fs::Fault::None();
        });
        docview::UseFileSystem(&fs);  // the kit has its own copy of the file layer
        EXPECT_EQ(kittest::Export(m_doc, kEXFormatPageXml, path), kKitFileWriteFailed);
        // Has to happen before fs goes out of scope, or the kit would keep a pointer to a
        // destroyed object.
        docview::UseFileSystem(nullptr);
    }
    EXPECT_EQ(qvtest::ReadText(path), "old");
    // With the real layer back, a missing folder is a failure to create, a different code from a
    // failed write.
    EXPECT_EQ(kittest::Export(m_doc, kEXFormatPageXml, dir.Path() + "/no/such/folder.xml"), kKitFileCreateFailed);
}

TEST(KitCalls, ErrorsOfOpeningAndExporting)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::string empty = dir.Path() + "/empty.doc";
    qvtest::WriteText(empty, "");
    const std::string binary = dir.Path() + "/noise.bin";
    std::string noise;
    // A fixed formula gives the same noise in each run: the first bytes are 13, 151 and 38, and
    // none passes 250. The file can be read but matches no kind, which is the case
    // kKitFormatNotSupported needs.
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    qvtest::WriteText(binary, noise);

    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {dir.Path() + "/missing.docx", kKitFileOpenFailed},
        {dir.Path(), kKitFileOpenFailed},
        {empty, kKitFileEmpty},
        {binary, kKitFormatNotSupported},
        {"", kKitInvalidPath},
    };
    for (const auto& [path, code] : cases) {
        uint32_t got = 0;
        EXPECT_EQ(kittest::Open(path, &got), nullptr) << path;
        EXPECT_EQ(got, code) << path;
    }
    // binary exists, so these answers come from the arguments alone: the spec value 1, a null path
    // and a null place for the handle.
    DAHandle doc = nullptr;
    EXPECT_EQ(DAOpenDocument(&doc, 1, binary.c_str(), 0), kKitBadParameter);
    EXPECT_EQ(DAOpenDocument(&doc, kDASpecAnsiPath, nullptr, 0), kKitBadParameter);
    EXPECT_EQ(DAOpenDocument(nullptr, kDASpecAnsiPath, binary.c_str(), 0), kKitBadParameter);
    EXHandle ex = nullptr;
    EXPECT_EQ(EXOpenExport(nullptr, kEXFormatPageXml, kDASpecAnsiPath, "x", 0, 0, nullptr, nullptr, &ex),
              kKitBadParameter);
    EXPECT_EQ(EXRunExport(nullptr), kKitBadParameter);
    EXPECT_EQ(DACloseDocument(nullptr), kKitBadParameter);
    uint32_t v = 1;
    EXPECT_EQ(DASetOption(nullptr, kDAOptionExportFormatting, &v, 4), kKitBadParameter);
}

TEST(KitCalls, ErrorStrings)
{
    char buffer[kDAErrorStringSize];
    // 49 is a code without a text of its own; its number is put in the answer.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {kKitFormatNotSupported, "No filter available for this file type"},
        {kKitTimedOut, "Filter timed out"},
        {kKitFileCorrupt, "The file is corrupt"},
        {kKitFileWriteFailed, "Error writing to file"},
        {49, "Unknown error code 49"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(DAGetErrorString(code, buffer, sizeof buffer), kKitOk);
        EXPECT_EQ(std::string(buffer), text);
    }
    // Eight bytes hold seven characters and the closing NUL, so "Filter timed out" is cut to
    // "Filter " with its space. A cut text still answers kKitOk.
    char small[8];
    EXPECT_EQ(DAGetErrorString(kKitTimedOut, small, sizeof small), kKitOk);
    EXPECT_EQ(std::string(small), "Filter ");
    EXPECT_EQ(DAGetErrorString(kKitTimedOut, nullptr, 10), kKitBadParameter);
}

TEST(KitKinds, TypeNumbersFallInTheViewersCategories)
{
    // Mail shares Writer's ranges, with 1170 left out for both. The last return answers for a
    // value that matches no case.
    auto inside = [](uint32_t n, docview::Route route) {
        switch (route) {
        case docview::Route::Writer:
        case docview::Route::Mail: return ((n >= 1000 && n <= 1199) || (n >= 1300 && n <= 1322)) && n != 1170;
        case docview::Route::Calc: return n >= 1400 && n <= 1459;
        case docview::Route::Pdf: return n >= 1500 && n <= 1649;
        case docview::Route::Text: return n == 4000;
        case docview::Route::Html: return n == 4038 || n == 4044;
        case docview::Route::Picture: return n >= 5000 && n <= 5015;
        }
        return false;
    };
    // insert reports false in second for a number already there, so two kinds with one type number
    // fail.
    std::set<uint32_t> numbers;
    for (const docview::FileKind& k : docview::KnownKinds()) {
        EXPECT_TRUE(inside(k.typeNumber, k.route)) << k.mime;
        EXPECT_TRUE(numbers.insert(k.typeNumber).second) << k.typeNumber;
        // The addresses are compared, not the contents: the lookup must give back this very entry,
        // which fails if two entries have the same MIME type.
        EXPECT_EQ(docview::KindOfMime(k.mime), &k);
    }
    EXPECT_EQ(docview::KindOfMime("application/octet-stream"), nullptr);
    EXPECT_EQ(docview::KindOfMime(""), nullptr);
    // Other text is plain text; an OLE file libmagic cannot name goes by
    // its extension.
    EXPECT_EQ(docview::KindOfFile("/x/a.c", "text/x-c")->typeNumber, 4000u);
    // Capital letters in the extension make no difference. The same MIME type with .ppt has no
    // kind and gives null.
    EXPECT_EQ(docview::KindOfFile("/x/a.XLS", "application/CDFV2")->typeNumber, 1400u);
    EXPECT_EQ(docview::KindOfFile("/x/a.doc", "application/CDFV2")->typeNumber, 1000u);
    EXPECT_EQ(docview::KindOfFile("/x/a.ppt", "application/CDFV2"), nullptr);
    EXPECT_EQ(docview::KindOfFile("/x/a.bin", "application/octet-stream"), nullptr);
}

TEST(KitKinds, LibmagicNamesTheFilesMade)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.rtf", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} Hello world.\\par}\n"},
        {"a.html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>Hello</p></body></html>\n"},
        {"a.txt", "Plain words of text.\nA second line.\n"},
        {"b.txt", "Caf\xe9 cr\xe8me \x80 5.\r\nWindows text.\r\n"},
    };
    // Matched to files by position. b.txt holds the Windows-1252 bytes E9, E8 and 80, which are
    // not valid UTF-8 there, and must still be seen as plain text like a.txt.
    const std::vector<uint32_t> numbers = {1002, 4038, 4000, 4000};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = dir.Path() + "/" + files[i].first;
        qvtest::WriteText(path, files[i].second);
        // KindOfMime is used rather than KindOfFile, so the fallbacks by extension or for other
        // text cannot cover up a type libmagic names differently.
        const docview::FileKind* kind = docview::KindOfMime(docview::MimeOfFile(path));
        ASSERT_TRUE(kind) << files[i].first << " " << docview::MimeOfFile(path);
        EXPECT_EQ(kind->typeNumber, numbers[i]) << files[i].first;
    }
}

TEST(KitPicture, APictureIsOnePageWithoutText)
{
    if (!qvtest::ToolOrSkip("convert"))
        return;
    qvtest::TempDir dir("qvdvkit-");
    const std::string png = dir.Path() + "/picture.png";
    ASSERT_TRUE(qvtest::RunTool({"convert", "-size", "40x20", "xc:red", png}));
    DAHandle doc = kittest::Open(png);
    ASSERT_TRUE(doc);
    const docview::FileKind* kind = nullptr;
    ASSERT_EQ(docview::DocumentKind(doc, &kind), kKitOk);
    EXPECT_EQ(kind->typeNumber, 5000u);
    std::string pdf;
    EXPECT_EQ(docview::DocumentPdf(doc, &pdf), kKitOk);
    EXPECT_EQ(pdf, png);  // read as it is
    EXPECT_EQ(kittest::CheckExports(doc, dir), 1u);
    std::shared_ptr<const docview::TextStream> stream;
    ASSERT_EQ(docview::DocumentText(doc, &stream), kKitOk);
    EXPECT_TRUE(stream->text.empty());
    EXPECT_GT(stream->pages[0].width, 0);
    EXPECT_EQ(DACloseDocument(doc), kKitOk);
}

// ------------------------------------------------------------ conversions

class KitConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("mutool"))
            GTEST_SKIP() << "mutool not installed";
        const auto pdf = qvtest::MakePdf(m_dir, "made.pdf", {kPage1});
        ASSERT_TRUE(pdf);
        m_pdf = *pdf;
        UseOffice(kittest::CopyPdf(m_pdf));
    }
    // The program and the limit are settings of the whole process, so the defaults go back for the
    // tests that follow.
    void TearDown() override
    {
        docview::SetOfficeProgram("soffice");
        docview::SetConversionTimeLimit(std::chrono::minutes(2));
    }
    void UseOffice(const std::string& body) { docview::SetOfficeProgram(kittest::FakeOffice(m_dir, body)); }
    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.Path() + "/" + name;
        qvtest::WriteText(path, text);
        return path;
    }
    // Converts the file (its word-offset XML exported): the code.
    uint32_t Convert(const std::string& path, const uint32_t* charSet = nullptr)
    {
        DAHandle doc = kittest::Open(path);
        if (!doc)
            return kKitFileOpenFailed;
        // The character set has to be set before the export, since the first export starts the
        // conversion.
        if (charSet) {
            EXPECT_EQ(DASetOption(doc, kDAOptionInputCharSet, charSet, 4), kKitOk);
        }
        const uint32_t code = kittest::Export(doc, kEXFormatWordOffsetXml, m_dir.Path() + "/out.xml");
        EXPECT_EQ(DACloseDocument(doc), kKitOk);
        return code;
    }
    std::vector<std::string> Args() { return kittest::Lines(m_dir.Path() + "/args.txt"); }

    qvtest::TempDir m_dir{"qvdvkit-"};
    std::string m_pdf;
};

TEST_F(KitConversion, ArgumentsProfileAndPdfOptions)
{
    const std::string rtf = File("args.rtf", "{\\rtf1\\ansi Some text.\\par}\n");
    ASSERT_EQ(Convert(rtf), kKitOk);
    const auto args = Args();
    ASSERT_GE(args.size(), 5u);
    // The temporary folder's path may go through a symbolic link, so the expected path is resolved
    // first. realpath allocates its result, which is why it is freed.
    char* real = ::realpath(rtf.c_str(), nullptr);
    EXPECT_EQ(args.back(), std::string(real));  // the absolute input path, last
    std::free(real);
    EXPECT_NE(std::find(args.begin(), args.end(), "--headless"), args.end());
    const auto to = std::find(args.begin(), args.end(), "--convert-to");
    ASSERT_NE(to, args.end());
    ASSERT_NE(to + 1, args.end());
    EXPECT_EQ((to + 1)->rfind("pdf:writer_pdf_Export:", 0), 0u) << *(to + 1);
    EXPECT_NE((to + 1)->find("\"ExportBookmarksToPDFDestination\":{\"type\":\"boolean\",\"value\":\"true\"}"),
              std::string::npos);
    EXPECT_NE((to + 1)->find("\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}"), std::string::npos);

    // A private profile, kept for the session, with macros off, links
    // neither followed nor updated, and marked as used by this version.
    const std::string prefix = "-env:UserInstallation=file://";
    std::string profile;
    for (const auto& a : args)
        if (a.rfind(prefix, 0) == 0)
            profile = a.substr(prefix.size());
    ASSERT_FALSE(profile.empty());
    struct stat st {};
    ASSERT_EQ(::stat(profile.c_str(), &st), 0);
    struct stat parent {};
    ASSERT_EQ(::stat((profile + "/..").c_str(), &parent), 0);
    // The mode is that of the folder above the profile: with 0700 only its owner can enter, which
    // covers the profile inside it.
    EXPECT_EQ(parent.st_mode & 0777, 0700u);
    const std::string settings = qvtest::ReadText(profile + "/user/registrymodifications.xcu");
    for (const char* expected : {"oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true",
                                 "oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true",
                                 "Office.Writer/Content/Update\"><prop oor:name=\"Link\" oor:op=\"fuse\"><value>0",
                                 "Office.Calc/Content/Update\"><prop oor:name=\"Link\" oor:op=\"fuse\"><value>1",
                                 "Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>99.9"})
        EXPECT_NE(settings.find(expected), std::string::npos) << expected;
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", profile + "/user/registrymodifications.xcu"}));
    }
}

TEST_F(KitConversion, AShowingAndItsTwoExportsConvertOnce)
{
    const std::string rtf = File("once.rtf", "{\\rtf1\\ansi Once only.\\par}\n");
    const size_t before = docview::ConversionCount();
    ASSERT_EQ(Convert(rtf), kKitOk);
    // The document converted above is closed by now, so this new handle can only be served from
    // what the session kept.
    DAHandle doc = kittest::Open(rtf);
    ASSERT_TRUE(doc);
    std::string pdf;
    EXPECT_EQ(docview::DocumentPdf(doc, &pdf), kKitOk);
    EXPECT_EQ(kittest::Export(doc, kEXFormatPageXml, m_dir.Path() + "/p.xml"), kKitOk);
    EXPECT_EQ(kittest::Export(doc, kEXFormatWordOffsetXml, m_dir.Path() + "/w.xml"), kKitOk);
    EXPECT_EQ(DACloseDocument(doc), kKitOk);
    EXPECT_EQ(docview::ConversionCount(), before + 1);

    // A changed file is converted again.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    // UTIME_OMIT leaves the access time alone, and the modification time becomes 1000000 seconds
    // after the start of 1970. Path, size and content stay the same, so the time alone has to
    // cause the new conversion.
    ASSERT_EQ(::utimensat(AT_FDCWD, rtf.c_str(), times, 0), 0);
    ASSERT_EQ(Convert(rtf), kKitOk);
    EXPECT_EQ(docview::ConversionCount(), before + 2);
}

TEST_F(KitConversion, PlainTextGoesInWithAnExplicitCharacterSet)
{
    const std::string utf8 = File("utf8.txt", "Caf\xc3\xa9 cr\xc3\xa8me.\n");
    const std::string windows = File("windows.txt", "Caf\xe9 cr\xe8me \x80.\r\n");
    const std::string forced = File("forced.txt", "Caf\xc3\xa9 forced.\n");
    // forced.txt is valid UTF-8 and would go in as UTF8 by itself; the option has to win over
    // that.
    const uint32_t force = kDACharSetWindows1252;
    struct Case {
        std::string path;
        const uint32_t* charSet;
        const char* filter;
    } cases[] = {
        {utf8, nullptr, "--infilter=Text (encoded):UTF8,CRLF,,,"},
        {windows, nullptr, "--infilter=Text (encoded):MS_1252,CRLF,,,"},
        {forced, &force, "--infilter=Text (encoded):MS_1252,CRLF,,,"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Convert(c.path, c.charSet), kKitOk) << c.path;
        const auto args = Args();
        EXPECT_NE(std::find(args.begin(), args.end(), c.filter), args.end()) << c.path;
    }
}

TEST_F(KitConversion, AConversionPastTheTimeLimitEndsWithTheKitsCode)
{
    const std::string pidFile = m_dir.Path() + "/sleeper.pid";
    // The shell starts sleep in the background, writes down its process number and waits, so
    // ending the shell alone would leave sleep running.
    UseOffice("sleep 30 & echo $! > '" + pidFile + "'\nwait");
    docview::SetConversionTimeLimit(std::chrono::milliseconds(300));
    const std::string rtf = File("hang.rtf", "{\\rtf1\\ansi Hangs.\\par}\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Convert(rtf), kKitTimedOut);
    // Far above the 300 ms limit and far below the 30 seconds of the sleep, so a slow machine
    // passes but waiting for the sleep to end does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The program's own children went with it.
    const std::string pid = qvtest::ReadText(pidFile);
    ASSERT_FALSE(pid.empty());
    bool gone = false;
    // Looks up to 100 times, 20 ms apart, about two seconds in all. A killed process can stay as a
    // zombie, state Z after the name in /proc, until its parent collects it; that counts as gone.
    for (int i = 0; i < 100 && !gone; ++i) {
        const std::string stat = qvtest::ReadText("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/stat");
        gone = stat.empty() || stat.find(") Z ") != std::string::npos;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
}

TEST_F(KitConversion, AFailedOrCrashedConversionIsTheFilterCode)
{
    int n = 0;
    // Ended by a signal, a failing exit code, and a successful exit that leaves no PDF.
    for (const char* body : {"kill -SEGV $$", "exit 1", "exit 0"}) {
        UseOffice(body);
        const std::string rtf = File("fail" + std::to_string(++n) + ".rtf",
                                     std::string("{\\rtf1\\ansi ") + body + ".\\par}\n");
        EXPECT_EQ(Convert(rtf), kKitFilterLoadFailed) << body;
    }
}

TEST_F(KitConversion, TheSessionFolderGoesWithTheLastUser)
{
    const std::string rtf = File("last.rtf", "{\\rtf1\\ansi Last.\\par}\n");
    ASSERT_EQ(Convert(rtf), kKitOk);
    std::string profile;
    for (const auto& a : Args())
        if (a.rfind("-env:UserInstallation=file://", 0) == 0)
            profile = a.substr(std::strlen("-env:UserInstallation=file://"));
    // Checked first, or the later test that the folder is gone would pass for a path that never
    // existed.
    ASSERT_TRUE(qvtest::IsFolder(profile));
    EXPECT_EQ(DADeInit(), kKitOk);  // the suite's own use
    EXPECT_FALSE(qvtest::Exists(profile));
    // Gives the suite back the use dropped above, which the tests after this one count on.
    EXPECT_EQ(DAInit(), kKitOk);
}

}  // namespace
