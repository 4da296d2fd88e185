/*
 * Writes OCR page data to files and reads it back by several routes: the document's own loader,
 * the word index and xmllint all have to accept the same file. The first tests work on COCRXMLDoc
 * and on COCRData, which is filled page by page or loaded from a file; most of them share one
 * sample document. The later tests build exhibit packages in a temporary folder and have COCRfixer
 * copy them with scaled word boxes. Failing disk writes are simulated inside inner blocks, so the
 * checks after a block run against the real file system again.
 */
#include "bundlebuild/ocrfixer.h"
#include "bundlebuild/ocrxmldoc.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "platform/fs/faultfs.h"
#include "search/ocrfileindexer.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string ReadAll(const std::string& path)
{
    return qvtest::ReadText(path);
}

// Returns three pages: two words on page 1, none on page 2, one on page 3. The empty page in the
// middle shows that it is still counted and does not shift the number of the page after it.
COCRXMLDoc TwoPages()
{
    COCRXMLDoc doc;
    doc.guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    // The byte E9 lies outside ASCII, and the characters <, & and > have a meaning in XML, so this
    // one word covers both encoding and escaping. The space after \xE9 also ends the hex escape; a
    // hex digit there would be read as part of it.
    doc.pages.push_back({1, {{"Shipper:", 10, 20, 110, 45}, {"Caf\xE9 <&>", 120, 20, 200, 45}}});
    doc.pages.push_back({2, {}});
    doc.pages.push_back({3, {{"third", 1, 2, 3, 4}}});
    return doc;
}

}  // namespace

// What OCR runs write is what the word index reads: the same words, pages
// and boxes, Windows-1252 texts included.
TEST(OcrXmlDoc, TheWordIndexReadsWhatIsWritten)
{
    qvtest::TempDir dir("ocrxml-");
    const std::string path = dir.Path() + "/ocr.xml";
    ASSERT_TRUE(TwoPages().Write(path));

    COcrFileIndexer indexer;
    ASSERT_TRUE(indexer.Open(path));
    EXPECT_EQ(indexer.GetNumPages(), 3u);
    struct Row {
        std::string text;
        uint16_t page, x1, y1, x2, y2;
    };
    // Page 2 has no row because it has no words, so the index must go straight from page 1 to page
    // 3.
    const Row expected[] = {{"Shipper:", 1, 10, 20, 110, 45}, {"Caf\xE9 <&>", 1, 120, 20, 200, 45}, {"third", 3, 1, 2, 3, 4}};
    for (const Row& row : expected) {
        SCOPED_TRACE(row.text);
        const char* text = nullptr;
        uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // ASSERT rather than EXPECT: after a failed call the pointer may still be null, and the
        // comparison below reads through it.
        ASSERT_TRUE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(page, row.page);
        EXPECT_EQ(x1, row.x1);
        EXPECT_EQ(y1, row.y1);
        EXPECT_EQ(x2, row.x2);
        EXPECT_EQ(y2, row.y2);
    }
    const char* text = nullptr;
    uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // One call past the last word must report the end instead of repeating a word.
    EXPECT_FALSE(indexer.GetNextOcrWord(text, page, x1, y1, x2, y2));

    // And it loads back whole.
    COCRXMLDoc back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.guid, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ASSERT_EQ(back.pages.size(), 3u);
    EXPECT_EQ(back.pages[0].words[1].text, "Caf\xE9 <&>");
    // Pages are found by position but carry their own number: position 2 holds page 3.
    EXPECT_EQ(back.pages[2].number, 3u);
}

// The file is valid under its definition, which xml/ holds for the catalog.
TEST(OcrXmlDoc, ValidUnderItsDefinition)
{
    qvtest::TempDir dir("ocrxml-");
    ASSERT_TRUE(TwoPages().Write(dir.Path() + "/ocr.xml"));
    // The document names its definition by a relative path, so xmllint finds it only when ocr.dtd
    // lies in the same folder as ocr.xml.
    qvtest::WriteText(dir.Path() + "/ocr.dtd", COCRXMLDoc::Dtd());
    // Ties the copy in the xml folder to the text built into the program; changing one without the
    // other fails here.
    EXPECT_EQ(ReadAll(std::string(QV_XML_DIR) + "/ocr.dtd"), COCRXMLDoc::Dtd());
    const std::string command = "xmllint --noout --valid " + dir.Path() + "/ocr.xml 2>&1";
    // The shell passes on the exit status of xmllint, so a machine without the tool fails this
    // check as well.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Scaled boxes are truncated toward zero; a failed write keeps the old file.
TEST(OcrXmlDoc, ScaledWriteAndFailedWrite)
{
    qvtest::TempDir dir("ocrxml-");
    const std::string path = dir.Path() + "/ocr.xml";
    COCRXMLDoc doc = TwoPages();
    ASSERT_TRUE(doc.Write(path, 0.5));
    COCRXMLDoc half;
    ASSERT_TRUE(half.Load(path));
    const COCRWord& word = half.pages[0].words[0];
    // The box 10, 20, 110, 45 is halved; 45 x 0.5 is 22.5 and becomes 22.
    EXPECT_EQ(std::vector<int32_t>({word.x1, word.y1, word.x2, word.y2}), std::vector<int32_t>({5, 10, 55, 22}));

    // The file holds the halved boxes at this point, while the failing write below is unscaled.
    // Had it got through, the contents would differ.
    const std::string before = ReadAll(path);
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            // A nonzero result makes the operation fail with that errno; 0 lets it through. Only
            // writes fail here.
            return op == platform::fs::Op::Write ? ENOSPC : 0;
        });
        EXPECT_FALSE(doc.Write(path));
        EXPECT_EQ(doc.GetLastError(), ENOSPC);
    }
    EXPECT_EQ(ReadAll(path), before);
}

// Pages are filled one at a time; marks and line breaks are written as
// Punc and CR, read back in order, valid under the definition, and left out
// by the word index.
TEST(OcrXmlDoc, FilledPageByPageWithMarksAndBreaks)
{
    COCRData data("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // Words, line breaks and EndPage are refused while no page is open.
    EXPECT_FALSE(data.AddWord("early", {1, 2, 3, 4}));
    EXPECT_FALSE(data.AddLineBreak());
    EXPECT_FALSE(data.EndPage());
    // StartPage counts from 0 and the file from 1, so StartPage(1) further down is written as page
    // number 2. A second page cannot be started while one is open.
    ASSERT_TRUE(data.StartPage(0));
    EXPECT_FALSE(data.StartPage(1));
    EXPECT_TRUE(data.AddWord("Shipper", {10, 20, 110, 45}));
    EXPECT_TRUE(data.AddPunctuation(",", {111, 30, 115, 45}));
    EXPECT_TRUE(data.AddLineBreak());
    EXPECT_TRUE(data.AddWord("a\tb", {120, 60, 200, 85}));
    ASSERT_TRUE(data.EndPage());
    ASSERT_TRUE(data.StartPage(1));  // an empty page, ended by the save

    qvtest::TempDir dir("ocrxml-");
    // The folder given with a trailing separator names the same file.
    ASSERT_TRUE(data.SaveToFolder(dir.Path() + "/out\\", false, 1.0));
    // The test never creates the "out" folder, so the save has to. The file takes its name from
    // the GUID.
    const std::string path = dir.Path() + "/out/6F9619FF-8B86-D011-B42D-00C04FC964FF.xml";
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("<!DOCTYPE OCR SYSTEM \"ocr.dtd\">"), std::string::npos);
    EXPECT_NE(text.find("<Punc X1=\"111\" Y1=\"30\" X2=\"115\" Y2=\"45\">,</Punc>\n  <CR/>\n"), std::string::npos);
    EXPECT_NE(text.find(">a\tb</Word>"), std::string::npos);
    EXPECT_NE(text.find("<Page Number=\"2\">\n </Page>"), std::string::npos);
    EXPECT_EQ(ReadAll(dir.Path() + "/out/ocr.dtd"), COCRXMLDoc::Dtd());
    const std::string command = "xmllint --noout --valid " + path + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;

    COCRXMLDoc back;
    ASSERT_TRUE(back.Load(path));
    ASSERT_EQ(back.pages.size(), 2u);
    // Marks and line breaks sit in the same list as the words, which keeps the reading order:
    // word, mark, break, word.
    ASSERT_EQ(back.pages[0].words.size(), 4u);
    EXPECT_EQ(back.pages[0].words[1].kind, kOcrItemPunctuation);
    EXPECT_EQ(back.pages[0].words[1].x1, 111);
    EXPECT_EQ(back.pages[0].words[2].kind, kOcrItemLineBreak);
    EXPECT_EQ(back.pages[0].words[3].text, "a\tb");
    EXPECT_EQ(back.pages[1].number, 2u);

    COcrFileIndexer indexer;
    ASSERT_TRUE(indexer.Open(path));
    std::vector<std::string> words;
    const char* word = nullptr;
    uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    while (indexer.GetNextOcrWord(word, page, x1, y1, x2, y2))
        words.push_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"Shipper", "a\tb"}));
}

// SaveToFile writes no DOCTYPE; a loaded document keeps the object's GUID
// and rewrites scaled (toward zero: -3 x 0.5 is -1); a failed write keeps
// the old file and is reported.
TEST(OcrXmlDoc, SaveToFileAndLoadFromSource)
{
    qvtest::TempDir dir("ocrxml-");
    COCRXMLDoc doc = TwoPages();
    doc.pages[2].words.push_back({"neg", -3, 101, 7, 9});
    ASSERT_TRUE(doc.Write(dir.Path() + "/FILE-GUID.xml"));

    // With false, the source is a folder and the file name is built from the GUID; with true, as
    // below, the source is the file itself.
    COCRData fromFolder(dir.Path(), "FILE-GUID");
    ASSERT_TRUE(fromFolder.LoadFromSource(false));
    EXPECT_TRUE(fromFolder.LoadFromSource(false));  // loaded once
    ASSERT_EQ(fromFolder.pages.size(), 3u);

    COCRData data(dir.Path() + "/FILE-GUID.xml", "OTHER-GUID");
    ASSERT_TRUE(data.LoadFromSource(true));
    const std::string out = dir.Path() + "/half.xml";
    ASSERT_TRUE(data.SaveToFile(out, 0.5));
    const std::string text = ReadAll(out);
    EXPECT_EQ(text.find("DOCTYPE"), std::string::npos);
    EXPECT_NE(text.find("GUID=\"OTHER-GUID\""), std::string::npos);
    // 101 x 0.5 is 50.5 and becomes 50, 7 becomes 3 and 9 becomes 4. Rounding down instead of
    // toward zero would turn -3 into -2.
    EXPECT_NE(text.find("<Word X1=\"-1\" Y1=\"50\" X2=\"3\" Y2=\"4\">neg</Word>"), std::string::npos);

    EXPECT_FALSE(COCRData(dir.Path() + "/none.xml", "g").LoadFromSource(true));
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Write ? ENOSPC : 0;
        });
        EXPECT_FALSE(data.SaveToFile(out, 1.0));
        EXPECT_FALSE(data.SaveToFolder(dir.Path(), false, 1.0));
    }
    EXPECT_EQ(ReadAll(out), text);
    // The failed folder save must not leave a partial file under the final name either.
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/OTHER-GUID.xml"));
    // A file where the folder should be.
    qvtest::WriteText(dir.Path() + "/plain", "x");
    EXPECT_FALSE(data.SaveToFolder(dir.Path() + "/plain", false, 1.0));
}

// ---------------------------------------------------------------- the fixer

class OcrFixer : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // A package of one page file named `page`, with OCR or without.
    std::string MakeExhibit(const std::string& page, bool withOcr, uint32_t pages = 1)
    {
        // Every page file gets this same text, whatever its extension, so the tests tell page
        // types apart by name only.
        qvtest::WriteText(P(page), "%PDF-1.4 not drawn here");
        std::string ocr;
        if (withOcr) {
            COCRXMLDoc doc;
            doc.pages.push_back({1, {{"Lading", 10, 20, 110, 45}}});
            ocr = P("ocr-in.xml");
            // EXPECT, because ASSERT returns without a value and cannot be used in a function that
            // returns a string.
            EXPECT_TRUE(doc.Write(ocr));
        }
        CPexAuxData aux;
        aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
        aux.Name = "Bill of lading";
        const std::vector<std::string> images{P(page)};
        // The page name is part of the package name, so one test can build several exhibits in its
        // folder.
        const std::string pex = P("source-" + page + ".pex");
        EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &images, &aux, pages, ocr), kPexBuildOk);
        return pex;
    }

    qvtest::TempDir m_dir{"ocrfixer-"};
};

// Each way the fixer refuses leaves the destination unwritten.
TEST_F(OcrFixer, RefusesWhatItCannotFix)
{
    // A null "logged" means that no message is checked for that case.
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
        // A new watch for each case keeps a message from an earlier case from satisfying this one.
        // It starts before the fixer is constructed.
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
        // Each case needs its own destination, since the fixer refuses one that already exists.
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
        ASSERT_TRUE(doc.Load(ocr));
        ASSERT_EQ(doc.pages.size(), 1u);
        const COCRWord& w = doc.pages[0].words[0];
        // Up turns 10, 20, 110, 45 into 20, 40, 220, 90; down turns it into 5, 10, 55, 22.
        EXPECT_EQ(std::vector<int32_t>({w.x1, w.y1, w.x2, w.y2}), c.box);
        EXPECT_EQ(w.text, "Lading");
    }
    // A file already at the destination is kept.
    qvtest::WriteText(P("taken.pex"), "keep");
    COCRfixer fixer(MakeExhibit("again.pdf", true));
    EXPECT_FALSE(fixer.FixPex(true, P("taken.pex")));
    EXPECT_EQ(ReadAll(P("taken.pex")), "keep");
}
