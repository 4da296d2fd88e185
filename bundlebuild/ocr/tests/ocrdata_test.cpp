#include "bundlebuild/ocr/ocrfixer.h"
#include "bundlebuild/ocr/ocrxmldoc.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "platform/fs/faultfs.h"
#include "search/ocrfileindexer.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string ReadAll(const std::string& path)
{
    return qvtest::ReadText(path);
}

void TwoPages(COCRXMLDoc& doc)
{
    doc.guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    doc.pages.push_back({0, {{"Shipper:", 10, 20, 110, 45}, {"Caf\xE9 <&>", 120, 20, 200, 45}}});
    doc.pages.push_back({1, {}});
    doc.pages.push_back({2, {{"third", 1, 2, 3, 4}}});
}

// The definition of the file as it is written, made from the layout alone
// (not from the writer's copy), to validate what the writer puts out.
const char* const kLayoutDtd = R"(<!ELEMENT OCRDocument (Page*)>
<!ATTLIST OCRDocument GUID CDATA #REQUIRED>
<!ELEMENT Page (Word|Punc|CR)*>
<!ATTLIST Page PageNum CDATA #REQUIRED>
<!ELEMENT Word (#PCDATA)>
<!ATTLIST Word X1 CDATA #REQUIRED Y1 CDATA #REQUIRED X2 CDATA #REQUIRED Y2 CDATA #REQUIRED>
<!ELEMENT Punc (#PCDATA)>
<!ATTLIST Punc X1 CDATA #REQUIRED Y1 CDATA #REQUIRED X2 CDATA #REQUIRED Y2 CDATA #REQUIRED>
<!ELEMENT CR EMPTY>
)";

// xmllint's verdict on the file against the definition file (exit 0: valid).
int XmllintValid(const std::string& file, const std::string& dtd)
{
    const std::string command = "xmllint --noout --dtdvalid " + dtd + " " + file + " 2>&1";
    return std::system(command.c_str());
}

// What a temporary folder holds, names only.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// A data object with one page of every kind of item and an empty page.
void FillPages(COCRData& data)
{
    ASSERT_TRUE(data.StartPage(0));
    EXPECT_TRUE(data.AddWord("a<b&c", {101, 20, 110, -3}));
    EXPECT_TRUE(data.AddPunctuation(",", {111, 30, 115, 45}));
    EXPECT_TRUE(data.AddLineBreak());
    EXPECT_TRUE(data.AddWord("a\tb", {120, 60, 200, 85}));
    ASSERT_TRUE(data.EndPage());
    ASSERT_TRUE(data.StartPage(1));  // an empty page, ended by the save
}

}  // namespace

// The file line by line: declaration, DOCTYPE only when asked for, the
// root with the GUID, pages by their 0-based place, two blanks of indent
// per level, CR LF after every line; texts escaped (a tab kept); scale 0.5
// truncates toward zero (101 to 50, -3 to -1) and 1.0 writes the values.
TEST(OcrXmlDoc, WritesTheLayoutLineByLine)
{
    const std::string pageLines1 =
        "  <Page PageNum=\"0\">\r\n"
        "    <Word X1=\"101\" Y1=\"20\" X2=\"110\" Y2=\"-3\">a&lt;b&amp;c</Word>\r\n"
        "    <Punc X1=\"111\" Y1=\"30\" X2=\"115\" Y2=\"45\">,</Punc>\r\n"
        "    <CR/>\r\n"
        "    <Word X1=\"120\" Y1=\"60\" X2=\"200\" Y2=\"85\">a\tb</Word>\r\n"
        "  </Page>\r\n";
    const std::string pageLinesHalf =
        "  <Page PageNum=\"0\">\r\n"
        "    <Word X1=\"50\" Y1=\"10\" X2=\"55\" Y2=\"-1\">a&lt;b&amp;c</Word>\r\n"
        "    <Punc X1=\"55\" Y1=\"15\" X2=\"57\" Y2=\"22\">,</Punc>\r\n"
        "    <CR/>\r\n"
        "    <Word X1=\"60\" Y1=\"30\" X2=\"100\" Y2=\"42\">a\tb</Word>\r\n"
        "  </Page>\r\n";
    const std::string emptyPage = "  <Page PageNum=\"1\">\r\n  </Page>\r\n";
    const std::string declaration = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n";
    const std::string doctype = "<!DOCTYPE OCRDocument SYSTEM \"ocr2002_11_07.dtd\" >\r\n";
    const std::string root = "<OCRDocument GUID=\"6F9619FF-8B86-D011-B42D-00C04FC964FF\">\r\n";
    const std::string end = "</OCRDocument>\r\n";

    struct Case {
        const char* name;
        bool toFolder;
        bool withoutDoctype;
        double scale;
        std::string expected;
    };
    const Case cases[] = {
        {"folder with DOCTYPE", true, false, 1.0, declaration + doctype + root + pageLines1 + emptyPage + end},
        {"folder without DOCTYPE", true, true, 1.0, declaration + root + pageLines1 + emptyPage + end},
        {"file, half size", false, false, 0.5, declaration + root + pageLinesHalf + emptyPage + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir("ocrxml-");
        COCRData data("6F9619FF-8B86-D011-B42D-00C04FC964FF");
        FillPages(data);
        std::string path;
        if (c.toFolder) {
            // A folder given with a trailing backslash names the same file.
            ASSERT_TRUE(data.SaveToFolder(dir.Path() + "/out\\", c.withoutDoctype, c.scale));
            path = dir.Path() + "/out/6F9619FF-8B86-D011-B42D-00C04FC964FF.xml";
            EXPECT_TRUE(qvtest::Exists(dir.Path() + "/out/ocr2002_11_07.dtd"));
        } else {
            path = dir.Path() + "/page.xml";
            ASSERT_TRUE(data.SaveToFile(path, c.scale));
        }
        EXPECT_EQ(ReadAll(path), c.expected);
    }
}

// The written file is valid under the layout's definition, and so under the
// one the program carries (xml/, found through the catalog) and copies
// beside it; the word index reads the same words, pages by their order, and
// the reader gets back every item.
TEST(OcrXmlDoc, ValidAndReadByTheWordIndex)
{
    qvtest::TempDir dir("ocrxml-");
    qvtest::WriteText(dir.Path() + "/layout.dtd", kLayoutDtd);
    COCRData data("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    TwoPages(data);
    ASSERT_TRUE(data.StartPage(3));
    EXPECT_TRUE(data.AddPunctuation(".", {1, 1, 2, 2}));
    EXPECT_TRUE(data.AddLineBreak());
    ASSERT_TRUE(data.SaveToFolder(dir.Path(), false, 1.0));
    const std::string path = dir.Path() + "/6F9619FF-8B86-D011-B42D-00C04FC964FF.xml";
    EXPECT_EQ(XmllintValid(path, dir.Path() + "/layout.dtd"), 0);
    EXPECT_EQ(XmllintValid(path, std::string(QV_XML_DIR) + "/ocr2002_11_07.dtd"), 0);
    const std::string lint = "xmllint --noout --valid " + path + " 2>&1";
    EXPECT_EQ(std::system(lint.c_str()), 0) << lint;

    COcrFileIndexer indexer;
    ASSERT_TRUE(indexer.Open(path));
    EXPECT_EQ(indexer.GetNumPages(), 4u);
    struct Row {
        std::string text;
        uint16_t page, x1, y1, x2, y2;
    };
    const Row expected[] = {{"Shipper:", 1, 10, 20, 110, 45}, {"Caf\xE9 <&>", 1, 120, 20, 200, 45}, {"third", 3, 1, 2, 3, 4}};
    for (const Row& row : expected) {
        SCOPED_TRACE(row.text);
        const char* text = nullptr;
        uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(page, row.page);
        EXPECT_EQ(std::vector<uint16_t>({x1, y1, x2, y2}), std::vector<uint16_t>({row.x1, row.y1, row.x2, row.y2}));
    }
    const char* text = nullptr;
    uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_FALSE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));

    COCRXMLDoc back;
    ASSERT_TRUE(back.LoadOCRFile(path));
    EXPECT_TRUE(back.IsOCRDocument());
    EXPECT_EQ(back.guid, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ASSERT_EQ(back.pages.size(), 4u);
    EXPECT_EQ(back.pages[0].words[1].text, "Caf\xE9 <&>");
    EXPECT_EQ(back.pages[2].number, 2u);
    ASSERT_EQ(back.pages[3].words.size(), 2u);
    EXPECT_EQ(back.pages[3].words[0].kind, kOcrItemPunctuation);
    EXPECT_EQ(back.pages[3].words[1].kind, kOcrItemLineBreak);
}

// Both layouts read: this one, and the older one that bundles already hold
// (root OCR, pages numbered from 1, its own definition). Unknown elements
// of a page are skipped, any child element of the root is a page, and a
// page without a number is page 0.
TEST(OcrXmlDoc, ReadsBothLayouts)
{
    struct Case {
        const char* name;
        std::string xml;
        bool ocrDocument;
        std::vector<uint16_t> numbers;
    };
    const Case cases[] = {
        {"this layout",
         "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<!DOCTYPE OCRDocument SYSTEM \"ocr2002_11_07.dtd\" >\r\n"
         "<OCRDocument GUID=\"G-1\">\r\n  <Page PageNum=\"4\">\r\n    <Word X1=\"1\" Y1=\"2\" X2=\"3\" Y2=\"4\">one</Word>\r\n"
         "    <Line>skipped</Line>\r\n    <CR/>\r\n  </Page>\r\n  <Leaf/>\r\n</OCRDocument>\r\n",
         true,
         {4, 0}},
        {"older layout",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE OCR SYSTEM \"ocr.dtd\">\n<OCR GUID=\"G-1\">\n"
         " <Page Number=\"5\">\n  <Word X1=\"1\" Y1=\"2\" X2=\"3\" Y2=\"4\">one</Word>\n  <CR/>\n </Page>\n"
         " <Page Number=\"1\">\n </Page>\n</OCR>\n",
         false,
         {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir("ocrxml-");
        qvtest::WriteText(dir.Path() + "/in.xml", c.xml);
        COCRXMLDoc doc;
        ASSERT_TRUE(doc.LoadOCRFile(dir.Path() + "/in.xml"));
        EXPECT_EQ(doc.IsOCRDocument(), c.ocrDocument);
        EXPECT_EQ(doc.guid, "G-1");
        std::vector<uint16_t> numbers;
        for (const COCRPage& page : doc.pages)
            numbers.push_back(page.number);
        EXPECT_EQ(numbers, c.numbers);
        ASSERT_EQ(doc.pages[0].words.size(), 2u);
        EXPECT_EQ(doc.pages[0].words[0].text, "one");
        EXPECT_EQ(doc.pages[0].words[0].y2, 4);
        EXPECT_EQ(doc.pages[0].words[1].kind, kOcrItemLineBreak);
    }
}

// A DOCTYPE whose definition the catalog finds but cannot parse fails the
// load; the document is then read through a copy naming this layout's
// definition, and the copy is gone afterwards.
TEST(OcrXmlDoc, BrokenDefinitionIsReadThroughOurs)
{
    qvtest::TempDir dir("ocrxml-");
    qvtest::TempDir tmp("ocrxml-tmp-");
    qvtest::ScopedEnv xmlDir("QUOVELLA_XML_DIR", QV_XML_DIR);
    qvtest::ScopedEnv dataHome("XDG_DATA_HOME", dir.Path() + "/data");
    qvtest::ScopedEnv tmpDir("TMPDIR", tmp.Path());
    ASSERT_EQ(std::system(("mkdir -p " + dir.Path() + "/data/quovella/xml").c_str()), 0);
    qvtest::WriteText(dir.Path() + "/data/quovella/xml/ocrbroken.dtd", "<!ELEMENT OCRDocument (Page*>\n");
    const std::string path = dir.Path() + "/in.xml";
    qvtest::WriteText(path, "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n"
                            "<!DOCTYPE OCRDocument SYSTEM \"ocrbroken.dtd\" >\r\n"
                            "<OCRDocument GUID=\"G-2\">\r\n  <Page PageNum=\"0\">\r\n"
                            "    <Word X1=\"1\" Y1=\"2\" X2=\"3\" Y2=\"4\">kept</Word>\r\n  </Page>\r\n"
                            "</OCRDocument>\r\n");
    const std::string before = ReadAll(path);

    COCRXMLDoc doc;
    ASSERT_TRUE(doc.LoadOCRFile(path)) << doc.GetLastParseReason();
    EXPECT_TRUE(doc.IsOCRDocument());
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].words.size(), 1u);
    EXPECT_EQ(doc.pages[0].words[0].text, "kept");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(Entries(tmp.Path()).empty());

    // A DOCTYPE that names another document type is not redirected.
    qvtest::WriteText(path, "<!DOCTYPE Other SYSTEM \"ocrbroken.dtd\">\n<Other><Page/></Other>\n");
    COCRXMLDoc other;
    EXPECT_FALSE(other.LoadOCRFile(path));
    EXPECT_TRUE(Entries(tmp.Path()).empty());
}

// A loaded document saved into a folder at scale 1 is written as it was
// read (unknown elements kept, its root's GUID the object's); at another
// scale its pages are written afresh.
TEST(OcrXmlDoc, LoadedDocumentIsRewrittenAsRead)
{
    qvtest::TempDir dir("ocrxml-");
    qvtest::WriteText(dir.Path() + "/FILE-GUID.xml",
                      "<?xml version=\"1.0\"?>\n<OCRDocument GUID=\"FILE-GUID\"><Page PageNum=\"0\">"
                      "<Word X1=\"10\" Y1=\"20\" X2=\"31\" Y2=\"-3\">w</Word><Note>kept</Note></Page></OCRDocument>\n");
    COCRData fromFolder(dir.Path(), "FILE-GUID");
    ASSERT_TRUE(fromFolder.LoadFromSource(false));
    EXPECT_TRUE(fromFolder.LoadFromSource(false));  // loaded once
    ASSERT_EQ(fromFolder.pages.size(), 1u);

    COCRData data(dir.Path() + "/FILE-GUID.xml", "OTHER-GUID");
    ASSERT_TRUE(data.LoadFromSource(true));
    ASSERT_TRUE(data.SaveToFolder(dir.Path() + "/same", false, 1.0));
    const std::string same = ReadAll(dir.Path() + "/same/OTHER-GUID.xml");
    EXPECT_NE(same.find("<Note>kept</Note>"), std::string::npos);
    EXPECT_NE(same.find("GUID=\"OTHER-GUID\""), std::string::npos);
    EXPECT_EQ(same.find("DOCTYPE"), std::string::npos);

    ASSERT_TRUE(data.SaveToFolder(dir.Path() + "/half", false, 0.5));
    const std::string half = ReadAll(dir.Path() + "/half/OTHER-GUID.xml");
    EXPECT_EQ(half.find("Note"), std::string::npos);
    EXPECT_NE(half.find("<Word X1=\"5\" Y1=\"10\" X2=\"15\" Y2=\"-1\">w</Word>"), std::string::npos);
    EXPECT_FALSE(COCRData(dir.Path() + "/none.xml", "g").LoadFromSource(true));
}

// A failed write keeps the old file and is reported; a failed save into a
// folder leaves nothing of its own: no definition copy, no folder it made.
TEST(OcrXmlDoc, FailedWritesLeaveNothingBehind)
{
    qvtest::TempDir dir("ocrxml-");
    COCRData data("FAIL-GUID");
    TwoPages(data);
    data.guid = "FAIL-GUID";
    const std::string out = dir.Path() + "/kept.xml";
    ASSERT_TRUE(data.SaveToFile(out, 1.0));
    const std::string before = ReadAll(out);
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.find(".xml") != std::string::npos ? ENOSPC : 0;
        });
        EXPECT_FALSE(data.SaveToFile(out, 1.0));
        EXPECT_EQ(data.GetLastError(), ENOSPC);
        EXPECT_FALSE(data.SaveToFolder(dir.Path() + "/made", false, 1.0));
        EXPECT_FALSE(data.SaveToFolder(dir.Path(), false, 1.0));
    }
    EXPECT_EQ(ReadAll(out), before);
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/made"));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/ocr2002_11_07.dtd"));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/FAIL-GUID.xml"));
    // A definition that was there before a failed save stays.
    qvtest::WriteText(dir.Path() + "/ocr2002_11_07.dtd", "theirs");
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.find(".xml") != std::string::npos ? ENOSPC : 0;
        });
        EXPECT_FALSE(data.SaveToFolder(dir.Path(), false, 1.0));
    }
    EXPECT_EQ(ReadAll(dir.Path() + "/ocr2002_11_07.dtd"), "theirs");
    // A file where the folder should be.
    qvtest::WriteText(dir.Path() + "/plain", "x");
    EXPECT_FALSE(data.SaveToFolder(dir.Path() + "/plain", false, 1.0));
}

// Pages are filled one at a time: items only into an open page, one page
// open at a time.
TEST(OcrXmlDoc, FilledPageByPage)
{
    COCRData data("g");
    EXPECT_FALSE(data.AddWord("early", {1, 2, 3, 4}));
    EXPECT_FALSE(data.AddPunctuation(".", {1, 2, 3, 4}));
    EXPECT_FALSE(data.AddLineBreak());
    EXPECT_FALSE(data.EndPage());
    ASSERT_TRUE(data.StartPage(7));
    EXPECT_FALSE(data.StartPage(8));
    EXPECT_TRUE(data.AddWord("w", {1, 2, 3, 4}));
    ASSERT_TRUE(data.EndPage());
    ASSERT_EQ(data.pages.size(), 1u);
    EXPECT_EQ(data.pages[0].number, 7u);
    data.Reset();
    EXPECT_TRUE(data.pages.empty());
    EXPECT_TRUE(data.guid.empty());
}

// ---------------------------------------------------------------- the fixer

class OcrFixer : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // A package of one page file named `page`, with OCR or without.
    std::string MakeExhibit(const std::string& page, bool withOcr, uint32_t pages = 1)
    {
        qvtest::WriteText(P(page), "%PDF-1.4 not drawn here");
        std::string ocr;
        if (withOcr) {
            COCRXMLDoc doc;
            doc.pages.push_back({0, {{"Lading", 10, 20, 110, 45}}});
            ocr = P("ocr-in.xml");
            EXPECT_TRUE(doc.Write(ocr));
        }
        CPexAuxData aux;
        aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
        aux.Name = "Bill of lading";
        const std::vector<std::string> images{P(page)};
        const std::string pex = P("source-" + page + ".pex");
        EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &images, &aux, pages, ocr), kPexBuildOk);
        return pex;
    }

    qvtest::TempDir m_dir{"ocrfixer-"};
};

// Each way the fixer refuses leaves the destination unwritten.
TEST_F(OcrFixer, RefusesWhatItCannotFix)
{
    struct Case {
        const char* name;
        std::string source;
        const char* logged;
    };
    const Case cases[] = {
        {"missing source", P("none.pex"), nullptr},
        {"tiff pages", MakeExhibit("scan.tif", true), "COCRfixer; exhibit is not a pdf."},
        {"png pages", MakeExhibit("scan.png", true), "COCRfixer; exhibit is not a pdf."},
        {"pdf without OCR", MakeExhibit("bare.pdf", false), "Cannot index this file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::LogWatch log(0);
        COCRfixer fixer(c.source);
        EXPECT_FALSE(fixer.FixPex(true, P("out.pex")));
        EXPECT_FALSE(qvtest::Exists(P("out.pex")));
        if (c.logged) {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos);
        }
    }
}

// Boxes are doubled up and halved down (truncated); upper-case ".PDF"
// counts; the page count of the single PDF entry goes with it.
TEST_F(OcrFixer, ScalesTheBoxesAndKeepsThePages)
{
    struct Case {
        const char* page;
        bool up;
        std::vector<int32_t> box;
    };
    const Case cases[] = {
        {"scan.pdf", true, {20, 40, 220, 90}},
        {"scan2.pdf", false, {5, 10, 55, 22}},
        {"SCAN3.PDF", true, {20, 40, 220, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string out = P(std::string("fixed-") + c.page + ".pex");
        COCRfixer fixer(MakeExhibit(c.page, true, 7));
        ASSERT_TRUE(fixer.FixPex(c.up, out));
        auto pex = CPEXFileFactory::OpenPEXFile(out);
        CPexAuxData aux;
        ASSERT_TRUE(pex->ReadAuxData(&aux, 0xFFFFFFFFu));
        EXPECT_EQ(aux.GUID, "0A1B2C3D-0000-1111-2222-333344445555");
        EXPECT_EQ(aux.Name, "Bill of lading");
        ASSERT_EQ(aux.Pages.size(), 1u);
        EXPECT_EQ(aux.Pages[0]->Pages, 7u);
        EXPECT_TRUE(aux.HasOcr);
        std::string ocr;
        ASSERT_TRUE(pex->GetOcrFile(ocr));
        COCRXMLDoc doc;
        ASSERT_TRUE(doc.LoadOCRFile(ocr));
        ASSERT_EQ(doc.pages.size(), 1u);
        const COCRWord& w = doc.pages[0].words[0];
        EXPECT_EQ(std::vector<int32_t>({w.x1, w.y1, w.x2, w.y2}), c.box);
        EXPECT_EQ(w.text, "Lading");
    }
    // A file already at the destination is kept.
    qvtest::WriteText(P("taken.pex"), "keep");
    COCRfixer fixer(MakeExhibit("again.pdf", true));
    EXPECT_FALSE(fixer.FixPex(true, P("taken.pex")));
    EXPECT_EQ(ReadAll(P("taken.pex")), "keep");
}
