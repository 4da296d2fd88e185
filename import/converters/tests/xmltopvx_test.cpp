// The converter from the program's own transcript XML and transcript
// information XML: pages and lines read back through the transcript
// library's reader, the head, structure entries, issues, annotations,
// summaries and video; refusals, Cancel and a refused page; the fixtures
// checked with xmllint against the definitions.
#include "import/converters/converters.h"
#include "import/converters/tests/xmlfixture.h"
#include "import/converters/xmltopvx.h"

#include "base/sdexception.h"
#include "base/lascii.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txxml.h"
#include "util/xfile.h"
#include "util/guid.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

namespace {

struct XRow {
    XRow(std::string n, std::string t, int i = 0, std::string b = {})
        : number(std::move(n)), text(std::move(t)), indent(i), begin(std::move(b))
    {
    }
    std::string number;  // empty: a continuation segment
    std::string text;
    int indent = 0;
    std::string begin;
};
struct XPage {
    std::string number;
    std::vector<XRow> rows;
};

std::string Esc(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The Transcript element, as the definitions have it.
std::string TranscriptElement(const std::vector<XPage>& pages, const std::string& head)
{
    std::string layout, spans;
    int span = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        layout += "<Page ID=\"Page" + std::to_string(p) + "\" Number=\"" + pages[p].number + "\">\n";
        for (size_t r = 0; r < pages[p].rows.size(); ++r) {
            const XRow& row = pages[p].rows[r];
            layout += "<Line ID=\"" + CTXToXML::LineId(uint32_t(p), int32_t(r)) + "\"";
            if (!row.number.empty())
                layout += " Number=\"" + row.number + "\"";
            if (row.indent != 0)
                layout += " Indent=\"" + std::to_string(row.indent) + "\"";
            layout += "><SpanRef IDREF=\"Span" + std::to_string(++span) + "\"/></Line>\n";
            spans += "<Span ID=\"Span" + std::to_string(span) + "\"";
            if (!row.begin.empty())
                spans += " Begin=\"" + Esc(row.begin) + "\"";
            spans += ">" + Esc(row.text) + "</Span>\n";
        }
        layout += "</Page>\n";
    }
    return "<Transcript>\n" + head + "<Body>\n<Layout>\n" + layout + "</Layout>\n<Text>\n" + spans +
           "</Text>\n</Body>\n</Transcript>\n";
}

const char kHead[] =
    "<Head><Title>Deposition of A &amp; B</Title><Date>2010-5-21 10:30</Date>"
    "<Flags IsDraft=\"yes\" IsSealed=\"Yes\" IsSigned=\"Yes\"/>"
    "<GUID>0f8fad5b-d9cb-469f-a165-70867728950e</GUID></Head>\n";

std::string TranscriptDoc(const std::vector<XPage>& pages, const std::string& head = kHead)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">\n" +
           TranscriptElement(pages, head);
}

std::string InfoDoc(const std::string& parts, const std::vector<XPage>& pages, const std::string& video = {})
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\">\n"
           "<BinderTranscriptInfo>\n" +
           parts + TranscriptElement(pages, kHead) + video + "</BinderTranscriptInfo>\n";
}

// Two pages: numbered 5 and 6; the first line of two segments, the second
// two elements with the same number, an indented line.
std::vector<XPage> SamplePages()
{
    return {
        {"5",
         {{"1", "Q. Where were you?", 0, "10:00:01"},
          {"", "at home", 2, ""},
          {"2", "A. There.", 0, "10:00:05"},
          {"2", "Really.", 0, ""},
          {"3", "  spaced  ", 4, ""}}},
        {"6", {{"1", "MR. X: Objection.", 0, ""}}},
    };
}

class XmlConverterTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir.Path() + "/" + name;
        qvtest::WriteText(path, text);
        return path;
    }
    bool Convert(CXMLToPvxConverter& converter, const std::string& source)
    {
        converter.SetSourceFile(source);
        converter.SetOutputFile(Output());
        return converter.Convert();
    }
    std::string Output() const { return dir.Path() + "/out.lumps"; }
    std::vector<xmlfix::Page> Pages() { return xmlfix::ReadLumps(Output(), dir.Path()); }

    qvtest::TempDir dir{"qvconvxml-"};
    qvtest::ScopedEnv xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CTXAuxData aux;
    CTXAnnotationList notes;
};

// Pages from the Page numbers; segments joined by line feeds, each with its
// own indent; the Begin text of a line's first span; empty pages dropped.
TEST_F(XmlConverterTest, TranscriptPagesAndHead)
{
    std::vector<XPage> pages = SamplePages();
    pages.push_back({"9", {}});
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("t.xml", TranscriptDoc(pages)))) << XErrGetCode();
    EXPECT_EQ(5, converter.GetFirstPage());
    EXPECT_EQ(5, converter.GetLinesPerPage());
    EXPECT_EQ(2, converter.GetPageCount());
    EXPECT_TRUE(converter.HasNoStructure());
    EXPECT_TRUE(converter.GetVideoFile().empty());

    const std::vector<xmlfix::Page> read = Pages();
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(5u, read[0].number);
    EXPECT_EQ(6u, read[1].number);
    const std::vector<xmlfix::Line> expected = {
        {1, "Q. Where were you?\n  at home", "10:00:01"},
        {2, "A. There.\nReally.", "10:00:05"},
        // The Begin of a line's first segment, none when it has none.
        {3, "    spaced", ""},
    };
    EXPECT_EQ(expected, read[0].lines);
    ASSERT_EQ(1u, read[1].lines.size());
    EXPECT_EQ("MR. X: Objection.", read[1].lines[0].text);

    EXPECT_STREQ("Deposition of A & B", aux.szTitle.c_str());
    EXPECT_EQ(2010u << 16 | 5u << 8 | 21u, aux.TxDate.ToU32());
    // "yes" is not "Yes".
    EXPECT_EQ(kTXFlagSealed | kTXFlagSigned, aux.dwFlags);
    EXPECT_TRUE(QVFC::AsciiEqualNoCase("0f8fad5b-d9cb-469f-a165-70867728950e", FormatGuid(aux.TxGuid)));
}

// No Head: empty title (not the default), today's date, no flags, no GUID.
TEST_F(XmlConverterTest, MissingHead)
{
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("t.xml", TranscriptDoc(SamplePages(), ""))));
    EXPECT_STREQ("", aux.szTitle.c_str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(uint32_t(local.tm_year + 1900), aux.TxDate.ToU32() >> 16);
    EXPECT_EQ(0u, aux.dwFlags);
    EXPECT_EQ(kNullGuid, aux.TxGuid);
}

const char kInfoParts[] =
    "<StructureEntries>\n"
    " <StructureEntry Type=\"Witness\"><TranscriptRange><StartPoint LineID=\"Line001\" Pos=\"0\"/>"
    "<EndPoint LineID=\"Line001\" Pos=\"255\"/></TranscriptRange><EntryTitle>JONES</EntryTitle>"
    "<EntryText>Direct &amp; cross</EntryText>\n"
    "  <StructureEntry Type=\"Examiner\"><TranscriptRange><StartPoint LineID=\"Line100\" Pos=\"0\"/>"
    "<EndPoint LineID=\"Line100\" Pos=\"255\"/></TranscriptRange><EntryTitle>By Mr. X</EntryTitle>\n"
    "   <StructureEntry Type=\"witness\"><EntryTitle>deep</EntryTitle></StructureEntry>\n"
    "  </StructureEntry>\n"
    " </StructureEntry>\n"
    " <StructureEntry Type=\"Other\"><EntryTitle>O</EntryTitle></StructureEntry>\n"
    "</StructureEntries>\n"
    "<Issues><Issue ID=\"Iss12\" Color=\"255\" Number=\"2.1\">Damages</Issue><Issue ID=\"Iss3\">Liability</Issue>"
    "</Issues>\n"
    "<Annotations>\n"
    " <Annotation FollowUpFlag=\"YES\"><QuickMark Line=\"57\"/><DateTime Year=\"2004\" Month=\"2\" Day=\"30\"/>"
    "<TranscriptRange><StartPoint LineID=\"Line001\" Pos=\"3\"/><EndPoint LineID=\"Line003\" Pos=\"9\"/>"
    "</TranscriptRange><IssueList><IssueID IDREF=\"Iss3\"/><IssueID IDREF=\"Iss3\"/><IssueID IDREF=\"Iss8\"/>"
    "</IssueList><Comment>one&lt;BR/&gt;two</Comment><Attachment><Locator>C:\\a.pdf</Locator></Attachment>"
    "</Annotation>\n"
    " <Annotation><DateTime Year=\"2004\" Month=\"2\" Day=\"28\"/></Annotation>\n"
    "</Annotations>\n"
    "<Summaries><Summary><Subject>   </Subject><SummaryText> Text </SummaryText><SummaryRange>"
    "<StartLocation LineID=\"Line000\"/><EndLocation LineID=\"Line004\"/></SummaryRange></Summary></Summaries>\n";

// Structure entries nested three deep with their levels, kinds and points
// (a point on a continuation moves to its numbered line); issues,
// annotations and summaries; VideoEx makes the source the video file.
TEST_F(XmlConverterTest, TranscriptInformation)
{
    const std::string video =
        "<VideoEx><VideoSources><VideoSource ID=\"vs000\" Type=\"file\" Format=\"Mpeg2\" Source=\"a.mpg\">"
        "<MediaLabel>a</MediaLabel></VideoSource></VideoSources></VideoEx>\n";
    const std::string source = Write("i.xml", InfoDoc(kInfoParts, SamplePages(), video));
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, source)) << XErrGetCode();
    EXPECT_FALSE(converter.HasNoStructure());
    EXPECT_EQ(source, converter.GetVideoFile());
    EXPECT_EQ(2, converter.GetPageCount());

    ASSERT_EQ(4u, aux.IndexEntries.size());
    struct Want {
        uint16_t page, line, kind, level;
        const char* title;
    };
    const Want want[] = {{0, 1, 1, 0, "JONES"}, {1, 1, 2, 1, "By Mr. X"}, {0, 0, 3, 2, "deep"}, {0, 0, 6, 0, "O"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CTXIndexEntry& e = *aux.IndexEntries[i];
        EXPECT_EQ(want[i].page, e.wValue1);
        EXPECT_EQ(want[i].line, e.wValue2);
        EXPECT_EQ(want[i].kind, e.wValue3);
        EXPECT_EQ(want[i].level, e.wValue4);
        EXPECT_STREQ(want[i].title, e.szText1.c_str());
    }
    EXPECT_STREQ("Direct & cross", aux.IndexEntries[0]->szText2.c_str());

    const CXmlImportResults& r = converter.GetResults();
    ASSERT_EQ(2u, r.issues.size());
    EXPECT_EQ(12, r.issues[0].nNumber);
    EXPECT_EQ("255", r.issues[0].strColour);
    EXPECT_EQ("2.1", r.issues[0].numbering.value_or(""));
    EXPECT_EQ("Damages", r.issues[0].strName);
    EXPECT_FALSE(r.issues[1].numbering.has_value());
    EXPECT_EQ("", r.issues[1].strColour);

    ASSERT_EQ(2u, r.annotations.size());
    const SXmlAnnotation& a = r.annotations[0];
    EXPECT_TRUE(a.bFollowUp);
    EXPECT_TRUE(a.bQuickMark);
    EXPECT_EQ(57, a.nAbsStartLine);
    EXPECT_EQ(57, a.nAbsEndLine);
    EXPECT_FALSE(a.bDateValid);  // 30 February
    EXPECT_TRUE(r.annotations[1].bDateValid);
    // Start on the continuation of line 1; the end on line 2's second element.
    EXPECT_EQ(0, a.nStartPage);
    EXPECT_EQ(1, a.nStartLine);
    EXPECT_EQ(3, a.nStartColumn);
    EXPECT_EQ(0, a.nEndPage);
    EXPECT_EQ(2, a.nEndLine);
    EXPECT_EQ(9, a.nEndColumn);
    EXPECT_EQ((std::vector<int32_t>{3, 3, 8}), a.issueIds);
    EXPECT_EQ("one\r\ntwo", a.text.value_or(""));
    EXPECT_EQ("C:\\a.pdf", a.attachment.value_or(""));
    // The record the wizard keeps has all of it.
    ASSERT_EQ(2u, notes.Annotations().size());
    const _annotationElement& kept = *notes.Annotations()[0];
    EXPECT_STREQ("one\r\ntwo", kept.text);
    EXPECT_STREQ("C:\\a.pdf", kept.attachment);
    EXPECT_EQ(57, kept.absStartLine);
    EXPECT_EQ(3, kept.startColumn);
    EXPECT_EQ(9, kept.endColumn);
    EXPECT_TRUE(kept.followUp);
    EXPECT_TRUE(kept.quickMark);
    EXPECT_NE(COleDateTime::valid, kept.dateTime.GetStatus());
    EXPECT_EQ((std::vector<uint32_t>{3, 3, 8}), kept.issueIds);
    ASSERT_EQ(2u, notes.Issues().size());
    EXPECT_EQ(12, notes.Issues()[0].nNumber);
    EXPECT_STREQ("255", notes.Issues()[0].pszText2);
    EXPECT_STREQ("2.1", notes.Issues()[0].pszText3);
    EXPECT_EQ(nullptr, notes.Issues()[1].pszText3);
    ASSERT_EQ(1u, notes.Summaries().size());
    EXPECT_STREQ("Text", notes.Summaries()[0]->pszText);

    ASSERT_EQ(1u, r.summaries.size());
    EXPECT_FALSE(r.summaries[0].subject.has_value());
    EXPECT_EQ("Text", r.summaries[0].text.value_or(""));
    EXPECT_EQ(3, r.summaries[0].nEndLine);
}

// The shape read follows the root element, whatever the DOCTYPE says: a
// transcript-information document without one keeps its structure and
// work product, and one naming the information type over a transcript root
// is read as a transcript.
TEST_F(XmlConverterTest, TheRootElementDecidesTheShape)
{
    std::string info = InfoDoc(kInfoParts, SamplePages());
    info.erase(info.find("<!DOCTYPE"), info.find("<BinderTranscriptInfo>") - info.find("<!DOCTYPE"));
    CXMLToPvxConverter fromInfo(&aux, &notes);
    ASSERT_TRUE(Convert(fromInfo, Write("nodoctype.xml", info))) << XErrGetCode();
    EXPECT_FALSE(fromInfo.HasNoStructure());
    EXPECT_EQ(2u, fromInfo.GetResults().issues.size());
    EXPECT_EQ(2, fromInfo.GetPageCount());

    std::string transcript = TranscriptDoc(SamplePages());
    transcript.replace(transcript.find("<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">"),
                       std::string("<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">").size(),
                       "<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\">");
    CXMLToPvxConverter fromTranscript(&aux, &notes);
    ASSERT_TRUE(Convert(fromTranscript, Write("mislabelled.xml", transcript))) << XErrGetCode();
    EXPECT_TRUE(fromTranscript.HasNoStructure());
    EXPECT_EQ(2, fromTranscript.GetPageCount());
}

// What a transcript-information document must hold, and what it may lack.
TEST_F(XmlConverterTest, RequiredParts)
{
    struct Row {
        const char* name;
        std::string parts;
        bool converts;
    };
    const Row rows[] = {
        {"no summaries", "<StructureEntries/><Issues/><Annotations/>", true},
        {"no structure entries", "<Issues/><Annotations/>", false},
        {"no annotations", "<StructureEntries/><Issues/>", false},
        {"no issues", "<StructureEntries/><Annotations/>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CXMLToPvxConverter converter(&aux, &notes);
        const bool converted = Convert(converter, Write("r.xml", InfoDoc(row.parts, SamplePages())));
        EXPECT_EQ(row.converts, converted);
        if (converted) {
            EXPECT_TRUE(converter.HasNoStructure());  // an empty StructureEntries
        } else {
            EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
        }
    }
    CXMLToPvxConverter converter(&aux, &notes);
    EXPECT_FALSE(Convert(converter, Write("d.xml", "<?xml version=\"1.0\"?>\n<Deprecated/>")));
    EXPECT_FALSE(Convert(converter, Write("bad.xml", "<Transcript><Body>")));
}

// A line number that the page record cannot hold fails the conversion
// (300 would read as 44); 255 is kept.
TEST_F(XmlConverterTest, LineNumberAbove255Fails)
{
    for (const char* number : {"255", "300", "-1"}) {
        SCOPED_TRACE(number);
        CXMLToPvxConverter converter(&aux, &notes);
        const bool converted = Convert(converter, Write("n.xml", TranscriptDoc({{"1", {{number, "x"}}}})));
        EXPECT_EQ(std::string(number) == "255", converted);
        if (converted) {
            EXPECT_EQ(255, Pages().at(0).lines.at(0).number);
        }
    }
}

// A line is no longer than a stored line can be: the check comes before
// the indent is appended (any 32-bit number, repeated before every span
// of the line), so a hostile Indent is refused, not allocated. The rows
// go through the wizard's factory; a refused source leaves no output.
TEST_F(XmlConverterTest, LineLongerThanATranscriptLineIsRefused)
{
    const std::string limit(kTXMaxLineText, 'a');
    // The shape of the reported file: no definitions, one span referred
    // to by every SpanRef of one line.
    const auto spans = [](const char* indent, int refs) {
        std::string line = "<Line ID=\"Line000\" Number=\"1\" Indent=\"" + std::string(indent) + "\">";
        for (int i = 0; i < refs; ++i)
            line += "<SpanRef IDREF=\"s\"/>";
        return "<?xml version=\"1.0\"?>\n<Transcript><Body><Layout><Page Number=\"1\">" + line +
               "</Line></Page></Layout><Text><Span ID=\"s\">x</Span></Text></Body></Transcript>\n";
    };
    // A span of references to one entity of a thousand characters: each
    // brings the whole text again.
    const auto entities = [](int refs) {
        std::string text;
        for (int i = 0; i < refs; ++i)
            text += "&e;";
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript [<!ENTITY e \"" + std::string(1000, 'e') +
               "\">]>\n<Transcript><Body><Layout><Page Number=\"1\"><Line Number=\"1\"><SpanRef IDREF=\"s\"/>"
               "</Line></Page></Layout><Text><Span ID=\"s\">" +
               text + "</Span></Text></Body></Transcript>\n";
    };
    struct Row {
        const char* name;
        std::string source;
        size_t stored;  // the line's length when it converts, else 0
    };
    const std::vector<Row> rows = {
        {"an indent of 2000000000 before four spans", spans("2000000000", 4), 0},
        {"an indent of 2000000000 before one span", spans("2000000000", 1), 0},
        {"the largest indent before one span", spans("2147483647", 1), 0},
        {"a span as long as a line", TranscriptDoc({{"1", {{"1", limit}}}}), kTXMaxLineText},
        {"a span one longer", TranscriptDoc({{"1", {{"1", limit + "a"}}}}), 0},
        {"an indent and a span as long as a line", TranscriptDoc({{"1", {{"1", limit.substr(1), 1}}}}),
         kTXMaxLineText},
        {"an indent and a span one longer", TranscriptDoc({{"1", {{"1", limit.substr(1), 2}}}}), 0},
        {"segments joined past a line", TranscriptDoc({{"1", {{"1", limit.substr(2)}, {"", "bb"}}}}), 0},
        {"a few entity references", entities(3), 3000},
        // Within what a document's entities may bring (1 MiB here), past a line.
        {"entity references far past a line", entities(200), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XErrClear();
        std::filesystem::remove(Output());
        std::unique_ptr<CXMLToPvxConverter> converter = GetConverterFactory().MakeXmlConverter(&aux, &notes);
        const bool converted = Convert(*converter, Write("long.xml", row.source));
        EXPECT_EQ(row.stored != 0, converted) << XErrGetHandler()->GetMessage();
        if (converted) {
            const std::vector<xmlfix::Page> read = Pages();
            ASSERT_EQ(1u, read.size());
            ASSERT_EQ(1u, read[0].lines.size());
            EXPECT_EQ(row.stored, read[0].lines[0].text.size());
            continue;
        }
        EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
        EXPECT_EQ("Line 1 on page 1 is longer than a transcript line can be.", XErrGetHandler()->GetMessage());
        EXPECT_FALSE(qvtest::Exists(Output()));
    }
}

// A span of references to one long entity that passes what a document's
// entities may bring (100 MB from 300 KB) is refused as the document loads,
// before any span is read; the writer's runs of blanks, &nbsp; from the
// definitions in xml/, read as blanks in a line as long as a stored line.
TEST_F(XmlConverterTest, EntityReferencesPastTheDocumentBoundAreRefused)
{
    std::string refs;
    for (int i = 0; i < 100000; ++i)
        refs += "&e;";
    const std::string hostile =
        Write("entities.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript [<!ENTITY e \"" + std::string(1000, 'e') +
                                  "\">]>\n<Transcript><Body><Layout><Page Number=\"1\"><Line Number=\"1\">"
                                  "<SpanRef IDREF=\"s\"/></Line></Page></Layout><Text><Span ID=\"s\">" +
                                  refs + "</Span></Text></Body></Transcript>\n");
    XErrClear();
    std::unique_ptr<CXMLToPvxConverter> converter = GetConverterFactory().MakeXmlConverter(&aux, &notes);
    EXPECT_FALSE(Convert(*converter, hostile));
    EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
    EXPECT_EQ("The XML file " + hostile + " could not be read.", XErrGetHandler()->GetMessage());
    EXPECT_FALSE(qvtest::Exists(Output()));

    std::string blanks;
    for (size_t i = 0; i + 2 < kTXMaxLineText; ++i)
        blanks += "&nbsp;";
    std::string own = TranscriptDoc({{"1", {{"1", "a@b"}}}});
    own.replace(own.find('@'), 1, blanks);
    converter = GetConverterFactory().MakeXmlConverter(&aux, &notes);
    ASSERT_TRUE(Convert(*converter, Write("blanks.xml", own))) << XErrGetHandler()->GetMessage();
    const std::vector<xmlfix::Page> read = Pages();
    ASSERT_EQ(1u, read.size());
    ASSERT_EQ(1u, read[0].lines.size());
    EXPECT_EQ("a" + std::string(kTXMaxLineText - 2, ' ') + "b", read[0].lines[0].text);
}

// What the lines come to is bounded by the source's size: many lines that
// all refer to one long span (a few bytes of markup each for a thousand
// characters) are refused once they pass it, and nothing is kept; the same
// text, each line with a span of its own, converts.
TEST_F(XmlConverterTest, ConversionFarLargerThanItsSourceIsRefused)
{
    const std::string text(1000, 'w');
    std::string layout;
    for (int p = 0; p < 80; ++p) {
        layout += "<Page Number=\"" + std::to_string(p + 1) + "\">";
        for (int l = 1; l <= 25; ++l)
            layout += "<Line Number=\"" + std::to_string(l) + "\"><SpanRef IDREF=\"s\"/></Line>";
        layout += "</Page>\n";
    }
    const std::string shared = "<?xml version=\"1.0\"?>\n<Transcript><Body><Layout>" + layout +
                               "</Layout><Text><Span ID=\"s\">" + text + "</Span></Text></Body></Transcript>\n";
    std::unique_ptr<CXMLToPvxConverter> converter = GetConverterFactory().MakeXmlConverter(&aux, &notes);
    XErrClear();
    const std::string source = Write("shared.xml", shared);
    EXPECT_FALSE(Convert(*converter, source));
    EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
    EXPECT_EQ("The XML file " + source + " converts to more than 4 times its own size.",
              XErrGetHandler()->GetMessage());
    EXPECT_FALSE(qvtest::Exists(Output()));

    std::vector<XPage> pages(80);
    for (int p = 0; p < 80; ++p) {
        pages[p].number = std::to_string(p + 1);
        for (int l = 1; l <= 25; ++l)
            pages[p].rows.push_back({std::to_string(l), text});
    }
    converter = GetConverterFactory().MakeXmlConverter(&aux, &notes);
    ASSERT_TRUE(Convert(*converter, Write("own.xml", TranscriptDoc(pages)))) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(80, converter->GetPageCount());
}

// A page of more than 100 line elements: "Line<page>-<row>" from row 100
// names page 0's row 100, never page 10's row 0; both forms are read.
TEST_F(XmlConverterTest, LineIdsFrom100)
{
    XPage big{"1", {}};
    for (int i = 0; i < 101; ++i)
        big.rows.push_back({i % 2 == 0 ? std::to_string(i / 2 + 1) : std::string(), "r" + std::to_string(i)});
    std::vector<XPage> pages = {big};
    for (int p = 1; p <= 10; ++p)
        pages.push_back({std::to_string(p + 1), {{"7", "page"}}});
    const std::string parts =
        "<StructureEntries>"
        "<StructureEntry><TranscriptRange><StartPoint LineID=\"Line0-100\" Pos=\"0\"/>"
        "<EndPoint LineID=\"Line0-100\" Pos=\"255\"/></TranscriptRange></StructureEntry>"
        "<StructureEntry><TranscriptRange><StartPoint LineID=\"Line1000\" Pos=\"0\"/>"
        "<EndPoint LineID=\"Line1000\" Pos=\"255\"/></TranscriptRange></StructureEntry>"
        "</StructureEntries><Issues/><Annotations/>";
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("l.xml", InfoDoc(parts, pages)))) << XErrGetCode();
    ASSERT_EQ(2u, aux.IndexEntries.size());
    EXPECT_EQ(0, aux.IndexEntries[0]->wValue1);
    EXPECT_EQ(51, aux.IndexEntries[0]->wValue2);
    EXPECT_EQ(10, aux.IndexEntries[1]->wValue1);
    EXPECT_EQ(7, aux.IndexEntries[1]->wValue2);
}

class CountingProgress : public IXmlConversionProgress {
public:
    explicit CountingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    bool Begin(void*, const std::string&, int32_t, int32_t, int32_t pages) override
    {
        total = pages;
        shown = true;
        return true;
    }
    bool Update(int32_t, int32_t, int32_t, int32_t) override { return ++updates != m_cancelAt; }
    void End() override { shown = false; }
    int updates = 0;
    int total = 0;
    bool shown = false;

private:
    int m_cancelAt;
};

// Cancel ends the conversion as cancelled; a page the writer refuses ends it
// as a failure; the output stays as it was in both.
TEST_F(XmlConverterTest, CancelAndRefusedPage)
{
    const std::string source = Write("c.xml", TranscriptDoc(SamplePages()));
    {
        CountingProgress progress(3);
        CXMLToPvxConverter converter(&aux, &notes);
        converter.SetProgress(&progress);
        EXPECT_FALSE(Convert(converter, source));
        EXPECT_TRUE(converter.WasCancelled());
        EXPECT_FALSE(progress.shown);
        EXPECT_EQ(2, progress.total);
    }
    {
        CountingProgress progress(0);
        CXMLToPvxConverter converter(&aux, &notes);
        converter.SetProgress(&progress);
        ASSERT_TRUE(Convert(converter, source));
        EXPECT_FALSE(progress.shown);
        EXPECT_GT(progress.updates, 6);
    }
    qvtest::WriteText(Output(), "before");
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 2, ENOSPC, "pages.lump");
        CXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, source));
        EXPECT_FALSE(converter.WasCancelled());
        EXPECT_FALSE(XErrGetCode().empty());
    }
    EXPECT_EQ("before", qvtest::ReadText(Output()));
}

// A conversion log that cannot be opened turns logging off, not the
// conversion; one that can is kept as it was (this converter writes none).
TEST_F(XmlConverterTest, LogNeverStopsTheConversion)
{
    const std::string source = Write("t.xml", TranscriptDoc(SamplePages()));
    CXMLToPvxConverter converter(&aux, &notes);
    converter.SetLog(true, dir.Path() + "/missing/folder/log.txt");
    EXPECT_TRUE(Convert(converter, source));
    const std::string log = Write("log.txt", "earlier entries\n");
    converter.SetLog(true, log);
    EXPECT_TRUE(Convert(converter, source));
    EXPECT_EQ("earlier entries\n", qvtest::ReadText(log));
}

// The transcript library's own XML of a transcript converts back to the
// same pages and lines: line feeds, second texts, leading blanks, runs of
// blanks, markup characters, accented letters.
TEST_F(XmlConverterTest, RoundTripThroughTranscriptXml)
{
    const std::vector<std::vector<xmlfix::Line>> pages = {
        {{1, "  Q.  Did you & \"x\" <go>?", "10:00:01"}, {2, "A.  Caf\xE9\n   second  row", "10:00:02"}, {3, "", ""}},
        {{1, "MR. X:    Objection.", ""}},
    };
    const std::string ptx = dir.Path() + "/rt.ptx";
    CTXAuxData written;
    written.szTitle = "Round trip";
    ASSERT_TRUE(xmlfix::WriteTranscript(ptx, pages, written));
    CTXSessionMgr sessions;
    CTXFile* file = sessions.OpenSession(ptx);
    ASSERT_NE(nullptr, file);
    const std::string xml = dir.Path() + "/rt.xml";
    {
        XFile out;
        ASSERT_TRUE(out.Open(xml, kXFileModeWrite));
        CXmlFileStore store(out);
        CTXToXML toXml;
        ASSERT_TRUE(toXml.Convert(store, 0, *file));
        ASSERT_TRUE(store.Flush());
        ASSERT_TRUE(out.Close());
    }
    (void)sessions.CloseSession(file);
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, xml)) << XErrGetCode();
    const std::vector<xmlfix::Page> read = Pages();
    ASSERT_EQ(pages.size(), read.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(p + 1, read[p].number);
        EXPECT_EQ(pages[p], read[p].lines);
    }
    EXPECT_STREQ("Round trip", aux.szTitle.c_str());
}

// The parse message is shown once for a failure with a wizard window set;
// not for Cancel, and not without a wizard.
TEST_F(XmlConverterTest, ParseMessageOnlyWithWizard)
{
    std::vector<std::string> shown;
    const SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    int wizard = 0;
    const std::string bad = Write("bad.xml", TranscriptDoc({{"1", {{"300", "x"}}}}));
    {
        CXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, bad));
        converter.SetWizard(&wizard, 1);
        EXPECT_FALSE(Convert(converter, bad));
    }
    {
        CountingProgress progress(2);
        CXMLToPvxConverter converter(&aux, &notes);
        converter.SetWizard(&wizard, 1);
        converter.SetProgress(&progress);
        EXPECT_FALSE(Convert(converter, Write("c.xml", TranscriptDoc(SamplePages()))));
        EXPECT_TRUE(converter.WasCancelled());
    }
    SetSDReportHook(before);
    EXPECT_EQ(std::vector<std::string>{kXmlParseFailedMessage}, shown);
}

// The fixtures are valid against the definitions, their counts are
// xmllint's, and a reformatted copy converts alike.
TEST_F(XmlConverterTest, OutsideReference)
{
    if (!qvtest::ToolOrSkip("xmllint"))
        return;
    auto valid = [](std::string doc) {
        doc.replace(doc.find("IsDraft=\"yes\""), 13, "IsDraft=\"No\"");
        return doc;
    };
    const std::string source = Write("i.xml", valid(InfoDoc(kInfoParts, SamplePages())));
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--valid", "--noout", "--nonet", "--path", QV_XML_DIR, source}));
    EXPECT_TRUE(qvtest::RunTool(
        {"xmllint", "--valid", "--noout", "--nonet", "--path", QV_XML_DIR, Write("t.xml", valid(TranscriptDoc(SamplePages())))}));
    auto count = [&](const std::string& path, const std::string& xpath) {
        std::string out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", xpath, path}).value_or("?");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    CXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, source));
    EXPECT_EQ(count(source, "count(//Layout/Page[Line])"), std::to_string(converter.GetPageCount()));
    EXPECT_EQ(count(source, "count(//Layout/Page[1]/Line)"), std::to_string(converter.GetLinesPerPage()));
    EXPECT_EQ(count(source, "count(//Layout/Page[1]/Line[@Number and not(@Number = following-sibling::Line[1]/@Number)])"),
              std::to_string(Pages().at(0).lines.size()));
    const std::vector<xmlfix::Page> first = Pages();

    const std::optional<std::string> formatted =
        qvtest::RunToolText({"xmllint", "--nonet", "--format", source});
    ASSERT_TRUE(formatted.has_value());
    CTXAuxData aux2;
    CXMLToPvxConverter again(&aux2, &notes);
    ASSERT_TRUE(Convert(again, Write("f.xml", *formatted)));
    const std::vector<xmlfix::Page> second = Pages();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].lines, second[i].lines);
    EXPECT_EQ(aux.IndexEntries.size(), aux2.IndexEntries.size());
}

}  // namespace
