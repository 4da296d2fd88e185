// The exhibit aux data document: the exact text the writer makes, its
// escaping, a full round trip through libxml2 (and xmllint), the reader's
// tolerance and failures, and the file writer under a failing disk.
#include "bundle/pexauxdoc.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string Crlf(const std::string& lines)
{
    std::string out;
    for (char c : lines) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Loads a document the way the package reader does: from a file, with the
// white space between elements dropped.
class AuxDoc : public ::testing::Test {
protected:
    bool Load(XMLDoc& doc, const std::string& text)
    {
        const std::string path = m_dir.Path() + "/auxdata.xml";
        WriteAll(path, text);
        return doc.Load(path, false);
    }
    // Parses the text into aux with the groups.
    bool Parse(const std::string& text, uint32_t groups, CPexAuxData& aux)
    {
        XMLDoc doc(3);
        if (!Load(doc, text)) {
            ADD_FAILURE() << "does not load:\n" << text;
            return false;
        }
        CPEXAuxDataParserXML parser;
        return parser.ParseAuxData(doc, groups, aux);
    }
    // A minimal document around the children of Document.
    static std::string Doc(const std::string& children)
    {
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE AuxData [<!ENTITY nbsp \"&#32;\">]>\n<AuxData><Document GUID=\"G\">" +
               children + "</Document></AuxData>\n";
    }

    qvtest::TempDir m_dir{"qvpexdoc-"};
};

std::string Escaped(const std::string& text)
{
    CXmlStringStream stream;
    CWriterExXml writer;
    (void)writer.WriteEscaped(stream, text.c_str(), -1);  // a text in memory takes every write
    return stream.GetText();
}

// A model with something in every group.
CPexAuxData MakeFull()
{
    CPexAuxData aux;
    aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
    aux.Name = "Deposition  exhibit \xE9 & <more>";
    aux.Description = "two\r\nlines";
    aux.ExhibitPrefix = "PX";
    aux.ExhibitNumber = "12\"a";
    aux.BatesStart = "ABC0001";
    aux.BatesEnd = "ABC0009";
    aux.Type = "Letter";
    aux.Author = "J. O'Neil";
    aux.Recipient = "Counsel";
    aux.Category = "Cat";
    aux.Comments = "none";
    const COleDateTime date(2019, 7, 14, 13, 5, 9);
    aux.SetDateTime(&date);
    aux.IsHarlScope = true;
    aux.HSQuillmarkId = 77;
    aux.HSResearchEvent = "ev";
    aux.HSDatabase = "db";
    aux.HSResultType = "rt";
    aux.HSXMLVersion = "1.0";
    aux.HSMatterNumber = "M-1";
    aux.HSCopyWithReferenceTitle = "t";
    aux.HSCopyWithReferenceData = "d";
    aux.HSQuillmarkUpdateString = "u";
    aux.HSPersistentURL = "http://example.invalid/a?b=1&c=2";
    aux.HSQuillmarkURL = "http://example.invalid/q";
    const COleDateTime request(2018, 1, 2, 3, 4, 5);
    aux.SetHSRequestDate(&request);
    aux.SetHSQuillmarkUpdateDate(&request);
    aux.AuxDataVersion = 3;
    aux.DataType = kPexDataTypeResearch;
    for (uint32_t i = 0; i < 2; ++i) {
        auto page = std::make_unique<CPexAuxDataPage>();
        page->Number = i + 1;
        page->Type = "TIF";
        page->Original = "scan" + std::to_string(i) + ".tif";
        page->File = CPexAuxDataFile("F" + std::to_string(i), "p" + std::to_string(i) + ".tif");
        page->Pages = i + 2;
        page->NativeDPI = 300;
        aux.Pages.push_back(std::move(page));
    }
    const CPexAuxDataFile ocr("OCRID", "OCR.xml");
    aux.SetOcrFile(&ocr);
    aux.Attachments.push_back(std::make_unique<CPexAuxDataFile>("AT1", "notes one.txt"));
    auto link = std::make_unique<CPexAuxDataTxLink>();
    link->ID = "LINK1";
    link->Action = "Open";
    link->Title = "Smith depo";
    link->Text = "Q. And then?";
    link->StartPoint.Page = 12;
    link->StartPoint.Line = 3;
    link->EndPoint.Page = 13;
    link->EndPoint.Line = 25;
    link->EndPoint.Pos = 7;
    aux.Links.push_back(std::move(link));
    for (uint32_t n : {1u, 1000u}) {
        auto issue = std::make_unique<CPexAuxDataIssue>();
        issue->Number = n;
        issue->Color = "#FF0000";
        issue->Text = "Issue " + std::to_string(n);
        aux.Issues.push_back(std::move(issue));
    }
    auto annotation = std::make_unique<CPexAuxDataAnnotation>();
    annotation->Page = 3;
    annotation->X1 = 10;
    annotation->Y1 = 20;
    annotation->X2 = 30;
    annotation->Y2 = 40;
    annotation->HasDateTime = true;
    annotation->DateTime = COleDateTime(2020, 5, 6, 7, 8, 9);
    annotation->IssueRefs = {aux.Issues[1].get(), aux.Issues[0].get()};
    annotation->FollowUp = true;
    annotation->Importance = 2;
    annotation->Weight = 65535;
    annotation->Comment = "check  this";
    annotation->Locator = "loc-1";
    aux.Annotations.push_back(std::move(annotation));
    return aux;
}

}  // namespace

// An empty model: every property element empty, the three groups that are
// always there, nothing else; CR LF throughout.
TEST_F(AuxDoc, EmptyModelExactText)
{
    const CPexAuxData aux;
    EXPECT_EQ(CWriterExXml::ToText(aux), Crlf(R"(<?xml version="1.0"?>
<!DOCTYPE AuxData [<!ENTITY nbsp "&#32;">]>
<AuxData>
<Document GUID="">

  <Name></Name>
  <Description></Description>

  <DataFormat>Image</DataFormat>
  <DataType>Document</DataType>
  <AuxDataVersion>0</AuxDataVersion>
  <Exhibit Prefix="" Number="" />

  <Bates Start="" End="" />
  <Type></Type>
  <Author></Author>
  <Recipient></Recipient>
  <Category></Category>
  <Comments></Comments>
  <IsHarlScope>0</IsHarlScope>

  <Pages Number="0">
  </Pages>

  <Issues>
  </Issues>

  <Annotations>
  </Annotations>

</Document>
</AuxData>
)"));
}

// The group lines of a full model, as they stand in the document.
TEST_F(AuxDoc, GroupLines)
{
    const std::string text = CWriterExXml::ToText(MakeFull());
    for (const char* line : {
             "  <DateTime Year=\"2019\" Month=\"7\" Day=\"14\" Hour=\"13\" Minute=\"5\" Second=\"9\" />\r\n",
             "  <HSQuillmarkId>77</HSQuillmarkId>\r\n",
             "  <HSRequestDate Year=\"2018\" Month=\"1\" Day=\"2\" Hour=\"3\" Minute=\"4\" Second=\"5\" />\r\n",
             "  <Pages Number=\"2\">\r\n   <Page ID=\"p0\" Number=\"1\" Type=\"TIF\" Pages=\"2\">\r\n"
             "    <Original>scan0.tif</Original>\r\n    <File ID=\"F0\">p0.tif</File>\r\n"
             "    <NativeDPI>300</NativeDPI>\r\n   </Page>\r\n",
             "  </Pages>\r\n\r\n  <Ocr>\r\n   <File ID=\"OCRID\">OCR.xml</File>\r\n  </Ocr>\r\n\r\n"
             "  <Attachments>\r\n   <File ID=\"AT1\">notes one.txt</File>\r\n  </Attachments>\r\n\r\n  <Links>\r\n",
             "   <TranscriptLink ID=\"LINK1\" Action=\"Open\">\r\n"
             "    <StartPoint Page=\"12\" Line=\"3\" Pos=\"0\"/>\r\n"
             "    <EndPoint Page=\"13\" Line=\"25\" Pos=\"7\"/>\r\n",
             "   <Issue ID=\"Iss001\" Color=\"#FF0000\">Issue 1</Issue>\r\n",
             "   <Issue ID=\"Iss1000\" Color=\"#FF0000\">Issue 1000</Issue>\r\n",
             "   <Annotation ID=\"Ann000\" Page=\"p3\" X1=\"10\" Y1=\"20\" X2=\"30\" Y2=\"40\">\r\n",
             "     <IssueID IDREF=\"Iss1000\"/>\r\n     <IssueID IDREF=\"Iss001\"/>\r\n    </IssueList>\r\n"
             "    <Flags FollowUp=\"Yes\" Importance=\"2\" Weight=\"65535\" />\r\n"
             "    <Comment>check &nbsp;this</Comment>\r\n"
             "    <Attachment><Locator>loc-1</Locator></Attachment>\r\n   </Annotation>\r\n",
             "  <DataType>Research</DataType>\r\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Issues come before annotations, PageML is absent.
    EXPECT_LT(text.find("<Issues>"), text.find("<Annotations>"));
    EXPECT_EQ(text.find("PageML"), std::string::npos);
}

// The escaping rules, byte by byte.
TEST_F(AuxDoc, Escaping)
{
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"space run", "a  b", "a &nbsp;b"},
        {"three spaces", "a   b", "a &nbsp;&nbsp;b"},
        {"ampersand", "a & b", "a &amp; b"},
        {"markup", "\"'<>", "&quot;&apos;&lt;&gt;"},
        {"tab lf cr", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"control", "a\x01z", "a&nbsp;z"},
        {"del stays", "a\x7F", "a\x7F"},
        {"e acute", "\xE9", "&#xE9;"},
        {"euro", "\x80", "&#x20AC;"},
        {"undefined 0x81", "\x81", "&#x81;"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Escaped(row.in), row.out) << row.name;

    CXmlStringStream stream;
    CWriterExXml writer;
    EXPECT_FALSE(writer.WriteEscaped(stream, "", -1));
    EXPECT_FALSE(writer.WriteEscaped(stream, "abc", 0));
    EXPECT_TRUE(writer.WriteEscaped(stream, "abc", 2));
    EXPECT_EQ(stream.GetText(), "ab");
}

// Everything written reads back (all groups), through libxml2.
TEST_F(AuxDoc, RoundTrip)
{
    const CPexAuxData full = MakeFull();
    CPexAuxData aux;
    ASSERT_TRUE(Parse(CWriterExXml::ToText(full), kPexGroupAll, aux));
    EXPECT_EQ(aux.GUID, full.GUID);
    EXPECT_EQ(aux.Name, full.Name);
    EXPECT_EQ(aux.Description, "two\nlines");  // XML reads a CR LF as one line feed
    EXPECT_EQ(aux.ExhibitNumber, full.ExhibitNumber);
    EXPECT_EQ(aux.BatesEnd, "ABC0009");
    EXPECT_EQ(aux.Author, "J. O'Neil");
    EXPECT_TRUE(aux.HasDateTime);
    EXPECT_EQ(aux.DateTime, full.DateTime);
    EXPECT_TRUE(aux.IsHarlScope);
    EXPECT_EQ(aux.HSQuillmarkId, 77u);
    EXPECT_EQ(aux.HSPersistentURL, full.HSPersistentURL);
    EXPECT_TRUE(aux.HasHSRequestDate);
    EXPECT_TRUE(aux.HasHSQuillmarkUpdateDate);
    EXPECT_EQ(aux.AuxDataVersion, 3u);
    EXPECT_EQ(aux.DataType, kPexDataTypeResearch);
    EXPECT_TRUE(aux.IsImage);

    ASSERT_EQ(aux.Pages.size(), 2u);
    EXPECT_EQ(aux.Pages[1]->Number, 2u);
    EXPECT_EQ(aux.Pages[1]->Pages, 3u);
    EXPECT_EQ(aux.Pages[1]->File.ID, "F1");
    EXPECT_EQ(aux.Pages[1]->File.FileName, "p1.tif");
    EXPECT_EQ(aux.Pages[1]->Original, "scan1.tif");
    EXPECT_EQ(aux.Pages[1]->NativeDPI, 300u);
    EXPECT_EQ(aux.TotalPages, 5u);
    EXPECT_TRUE(aux.HasOcr);
    EXPECT_EQ(aux.OcrFile.ID, "OCRID");
    EXPECT_FALSE(aux.HasPageML);
    ASSERT_EQ(aux.Attachments.size(), 1u);
    EXPECT_EQ(aux.Attachments[0]->FileName, "notes one.txt");
    ASSERT_EQ(aux.Links.size(), 1u);
    EXPECT_EQ(aux.Links[0]->Text, "Q. And then?");
    EXPECT_EQ(aux.Links[0]->EndPoint.Pos, 7);
    EXPECT_EQ(aux.Links[0]->EndPoint.Line, 25);
    ASSERT_EQ(aux.Issues.size(), 2u);
    EXPECT_EQ(aux.Issues[1]->Number, 1000u);
    EXPECT_EQ(aux.Issues[1]->Text, "Issue 1000");
    ASSERT_EQ(aux.Annotations.size(), 1u);
    const CPexAuxDataAnnotation& a = *aux.Annotations[0];
    EXPECT_EQ(a.Page, 3u);
    EXPECT_EQ(a.Y2, 40u);
    EXPECT_TRUE(a.HasDateTime);
    EXPECT_EQ(a.DateTime, COleDateTime(2020, 5, 6, 7, 8, 9));
    ASSERT_EQ(a.IssueRefs.size(), 2u);
    EXPECT_EQ(a.IssueRefs[0], aux.Issues[1].get());
    EXPECT_EQ(a.IssueRefs[1], aux.Issues[0].get());
    EXPECT_TRUE(a.FollowUp);
    EXPECT_EQ(a.Weight, 65535);
    EXPECT_EQ(a.Comment, "check  this");
    EXPECT_EQ(a.Locator, "loc-1");

    // The empty model's groups, written across two lines, hold no records.
    CPexAuxData empty;
    ASSERT_TRUE(Parse(CWriterExXml::ToText(CPexAuxData()), kPexGroupAll, empty));
    EXPECT_TRUE(empty.Pages.empty());
    EXPECT_TRUE(empty.Issues.empty());
    EXPECT_TRUE(empty.Annotations.empty());
}

// xmllint agrees that the document is well-formed and that the nbsp entity
// stands for a space.
TEST_F(AuxDoc, XmllintReadsTheDocument)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    const std::string path = m_dir.Path() + "/auxdata.xml";
    ASSERT_TRUE(CWriterExXml::WriteFile(MakeFull(), path));
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", path}));
    const auto expanded = qvtest::RunToolText({"xmllint", "--noent", "--nonet", "--xpath",
                                               "string(//Comment)", path});
    ASSERT_TRUE(expanded);
    EXPECT_EQ(*expanded, "check  this\n");
}

// Outline is written by name and read back as Document; a page number
// never set goes out as 4294967295 and comes back as such.
TEST_F(AuxDoc, OutlineAndUnsetPageNumber)
{
    CPexAuxData model;
    model.DataType = kPexDataTypeOutline;
    model.IsImage = false;
    model.Pages.push_back(std::make_unique<CPexAuxDataPage>());
    const std::string text = CWriterExXml::ToText(model);
    EXPECT_NE(text.find("<DataType>Outline</DataType>"), std::string::npos);
    EXPECT_NE(text.find("<DataFormat>Text</DataFormat>"), std::string::npos);
    EXPECT_NE(text.find("Number=\"4294967295\""), std::string::npos);
    CPexAuxData aux;
    ASSERT_TRUE(Parse(text, kPexGroupProperties | kPexGroupPages, aux));
    EXPECT_EQ(aux.DataType, kPexDataTypeDocument);
    EXPECT_FALSE(aux.IsImage);
    ASSERT_EQ(aux.Pages.size(), 1u);
    EXPECT_EQ(aux.Pages[0]->Number, 0xFFFFFFFFu);
}

// Image pages: Pages 2, none and 3 give 0-1, 2 and 3-5, a total of 6.
TEST_F(AuxDoc, PageIndexFromPageCounts)
{
    CPexAuxData aux;
    ASSERT_TRUE(Parse(Doc("<Pages><Page Pages=\"2\"/><Page/><Page Pages=\"3\"/></Pages>"), kPexGroupPages, aux));
    ASSERT_EQ(aux.Pages.size(), 3u);
    EXPECT_EQ(aux.TotalPages, 6u);
    const int expected[] = {0, 0, 1, 2, 2, 2};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(aux.FindPageOfIndex(i), aux.Pages[expected[i]].get()) << i;
    EXPECT_EQ(aux.Pages[1]->Pages, 1u);
}

// Page counts come from the file: an absurd one fails the page group at
// once instead of building an index of billions of entries.
TEST_F(AuxDoc, AbsurdPageCountsRefused)
{
    for (const char* pages : {"-1", "4294967295", "100001"}) {
        CPexAuxData aux;
        EXPECT_FALSE(Parse(Doc(std::string("<Pages><Page Pages=\"") + pages + "\"/></Pages>"), kPexGroupPages, aux))
            << pages;
    }
    CPexAuxData aux;
    EXPECT_FALSE(Parse(Doc("<Pages><Page Pages=\"60000\"/><Page Pages=\"50000\"/></Pages>"), kPexGroupPages, aux));
    CPexAuxData fits;
    EXPECT_TRUE(Parse(Doc("<Pages><Page Pages=\"60000\"/><Page Pages=\"40000\"/></Pages>"), kPexGroupPages, fits));
    EXPECT_EQ(fits.TotalPages, kPexMaxImagePages);
}

// The reader's cut numbers, prefixes and references.
TEST_F(AuxDoc, ReaderNumbersAndReferences)
{
    CPexAuxData aux;
    ASSERT_TRUE(Parse(Doc(R"(<Links><TranscriptLink ID="L"><StartPoint Page="70000" Line="300" Pos="2x"/></TranscriptLink>
<TranscriptLink/></Links>
<Issues><Issue ID="Iss1000">a</Issue><Issue ID="Iss">b</Issue><Issue ID="XYZ7">c</Issue></Issues>
<Annotations><Annotation Page="12"><IssueList><IssueID IDREF="Iss999"/><IssueID IDREF="Iss007"/><IssueID IDREF="Iss1000"/></IssueList>
<Comment>  x &nbsp;y  </Comment></Annotation><Annotation Page="p"/></Annotations>)"),
                      kPexGroupAll & ~kPexGroupPages, aux));
    ASSERT_EQ(aux.Links.size(), 2u);
    EXPECT_EQ(aux.Links[0]->StartPoint.Page, 4464);
    EXPECT_EQ(aux.Links[0]->StartPoint.Line, 44);
    EXPECT_EQ(aux.Links[0]->StartPoint.Pos, 2);
    EXPECT_EQ(aux.Links[1]->StartPoint.Line, 1);  // a missing point stays unset
    ASSERT_EQ(aux.Issues.size(), 3u);
    EXPECT_EQ(aux.Issues[0]->Number, 1000u);
    EXPECT_EQ(aux.Issues[1]->Number, 0u);
    EXPECT_EQ(aux.Issues[2]->Number, 7u);
    ASSERT_EQ(aux.Annotations.size(), 2u);
    EXPECT_EQ(aux.Annotations[0]->Page, 2u);  // "12" without its p
    ASSERT_EQ(aux.Annotations[0]->IssueRefs.size(), 2u);
    EXPECT_EQ(aux.Annotations[0]->IssueRefs[0], aux.Issues[2].get());
    EXPECT_EQ(aux.Annotations[0]->IssueRefs[1], aux.Issues[0].get());
    EXPECT_EQ(aux.Annotations[0]->Comment, "x  y");
    EXPECT_EQ(aux.Annotations[1]->Page, 0u);
    EXPECT_TRUE(aux.Annotations[1]->IssueRefs.empty());

    EXPECT_EQ(PexAuxReadNumber("  -12abc"), static_cast<uint32_t>(-12));
    EXPECT_EQ(PexAuxReadNumber("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(PexAuxReadNumber("99999999999999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(PexAuxReadNumber("-99999999999"), 0x80000000u);
    EXPECT_EQ(PexAuxReadNumber("x1"), 0u);
}

// Dates: Day 0 sets none; 30 February is no document date but still marks
// an annotation dated, and goes back out with every part 4294967295.
TEST_F(AuxDoc, Dates)
{
    const std::string feb30 = R"(Year="2021" Month="2" Day="30" Hour="1" Minute="2" Second="3")";
    CPexAuxData noDay;
    ASSERT_TRUE(Parse(Doc(R"(<DateTime Year="2021" Month="2" Day="0"/>)"), kPexGroupProperties, noDay));
    EXPECT_FALSE(noDay.HasDateTime);

    CPexAuxData aux;
    ASSERT_TRUE(Parse(Doc("<DateTime " + feb30 + "/><Issues/><Annotations><Annotation Page=\"p0\"><DateTime " +
                          feb30 + "/></Annotation></Annotations>"),
                      kPexGroupProperties | kPexGroupIssuesAnnotations, aux));
    EXPECT_FALSE(aux.HasDateTime);
    ASSERT_EQ(aux.Annotations.size(), 1u);
    EXPECT_TRUE(aux.Annotations[0]->HasDateTime);
    const std::string text = CWriterExXml::ToText(aux);
    EXPECT_NE(text.find("    <DateTime Year=\"4294967295\" Month=\"4294967295\" Day=\"4294967295\" "
                        "Hour=\"4294967295\" Minute=\"4294967295\" Second=\"4294967295\" />"),
              std::string::npos);
    EXPECT_EQ(text.find("\n  <DateTime"), std::string::npos);
}

// Which groups a mask needs, and what a failing group leaves behind.
TEST_F(AuxDoc, MasksAndFailures)
{
    const std::string bare = Doc("<Name>N</Name><Ocr><File ID=\"O\">OCR.xml</File></Ocr>");
    CPexAuxData props;
    EXPECT_TRUE(Parse(bare, kPexGroupProperties, props));
    EXPECT_EQ(props.Name, "N");
    EXPECT_FALSE(props.HasOcr);  // not asked for
    CPexAuxData all;
    EXPECT_FALSE(Parse(bare, kPexGroupAll, all));

    // A model that already holds pages fails at the pages group, keeping
    // the properties and the OCR member read before it.
    CPexAuxData filled;
    filled.Pages.push_back(std::make_unique<CPexAuxDataPage>());
    EXPECT_FALSE(Parse(Doc("<Name>N</Name><Ocr><File ID=\"O\">OCR.xml</File></Ocr><Pages><Page/></Pages>"
                           "<Issues/><Annotations/>"),
                       kPexGroupAll, filled));
    EXPECT_EQ(filled.Name, "N");
    EXPECT_TRUE(filled.HasOcr);
    EXPECT_EQ(filled.Pages.size(), 1u);

    // An OCR File without an ID marks no OCR member.
    CPexAuxData noId;
    EXPECT_TRUE(Parse(Doc("<Ocr><File>OCR.xml</File></Ocr>"), kPexGroupOcr, noId));
    EXPECT_FALSE(noId.HasOcr);

    // The root's name does not matter; a Document does.
    CPexAuxData other;
    EXPECT_TRUE(Parse("<Other><Document GUID=\"X\"><Name>n</Name></Document></Other>", kPexGroupProperties, other));
    EXPECT_EQ(other.GUID, "X");
    CPexAuxData none;
    EXPECT_FALSE(Parse("<AuxData><Doc/></AuxData>", kPexGroupProperties, none));
}

// An ID read from a package may hold markup characters; writing it back
// keeps the document well-formed and the ID as it was (a GUID text is not
// changed by the escaping).
TEST_F(AuxDoc, IdsWithMarkupStayInside)
{
    CPexAuxData model;
    model.GUID = "G\" evil=\"1";
    model.Pages.push_back(std::make_unique<CPexAuxDataPage>());
    model.Pages[0]->File = CPexAuxDataFile("a<b>&c", "p0.tif");
    CPexAuxData aux;
    ASSERT_TRUE(Parse(CWriterExXml::ToText(model), kPexGroupAll, aux));
    EXPECT_EQ(aux.GUID, model.GUID);
    ASSERT_EQ(aux.Pages.size(), 1u);
    EXPECT_EQ(aux.Pages[0]->File.ID, "a<b>&c");
}

// A stream that fails on the way makes the writer answer false.
TEST_F(AuxDoc, StreamFailureReported)
{
    class FailingStream : public CXmlStream {
    public:
        bool Write(const char*) override { return Fail(); }
        bool Put(char) override { return Fail(); }

    private:
        bool Fail()
        {
            if (++m_count > 20)
                m_failed = true;
            return !m_failed;
        }
        int m_count = 0;
    } stream;
    CWriterExXml writer;
    const CPexAuxData aux;
    EXPECT_FALSE(writer.Write(&aux, &stream));
    EXPECT_FALSE(writer.Write(nullptr, &stream));
    EXPECT_FALSE(writer.Write(&aux, nullptr));
}

// A write that fails midway leaves the existing auxdata.xml as it was and
// is reported; without the fault the file is replaced.
TEST_F(AuxDoc, FailedFileWriteKeepsOldFile)
{
    const std::string path = m_dir.Path() + "/auxdata.xml";
    WriteAll(path, "old content");
    // Big enough to go out in several writes; the disk fills after the
    // first.
    CPexAuxData full = MakeFull();
    for (uint32_t n = 0; n < 3000; ++n) {
        auto issue = std::make_unique<CPexAuxDataIssue>();
        issue->Number = n;
        issue->Text = "an issue with some words in it";
        full.Issues.push_back(std::move(issue));
    }
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
            return op == platform::fs::Op::Write && position > 0 ? ENOSPC : 0;
        });
        XErrClear();
        EXPECT_FALSE(CWriterExXml::WriteFile(full, path));
        EXPECT_FALSE(XErrGetCode().empty());
    }
    EXPECT_EQ(qvtest::ReadText(path), "old content");
    ASSERT_GT(CWriterExXml::ToText(full).size(), 2u * 65536u);
    ASSERT_TRUE(CWriterExXml::WriteFile(full, path));
    EXPECT_EQ(qvtest::ReadText(path), CWriterExXml::ToText(full));
}
