// The edition transcript XML converter and the edition annotation reader:
// pages, joined lines, headers and footers, front matter in both forms,
// the line map, videos, exhibits and the text copy; line numbers out of
// range, Cancel and a refused page; the annotation forms.
#include "import/converters/converters.h"
#include "import/converters/tests/xmlfixture.h"
#include "import/converters/xmltopvx.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "transcript/stream/auxdata.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace {

std::string Edition(const std::string& front, const std::string& speech, const std::string& info = {},
                    const std::string& rootAttrs = " Name=\"Smith v. Jones\" Date=\"2010/12/31T09:30\"")
{
    return "<?xml version=\"1.0\"?>\n<Transcript TotalPages=\"3\"" + rootAttrs + ">\n" + info +
           "<TranscriptBody><FrontMatter>" + front + "</FrontMatter><Proceedings><Speech>" + speech +
           "</Speech><Speech><Line Number=\"1\">never</Line><pbreak Number=\"99\"/></Speech></Proceedings>"
           "</TranscriptBody></Transcript>\n";
}

class EditionTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir.Path() + "/" + name;
        qvtest::WriteText(path, text);
        return path;
    }
    bool Convert(CQvXMLToPvxConverter& converter, const std::string& source)
    {
        converter.SetMaps(&lineMap, &videos, &exhibits);
        converter.SetSourceFile(source);
        converter.SetOutputFile(Output());
        return converter.Convert();
    }
    std::string Output() const { return dir.Path() + "/out.lumps"; }
    std::vector<xmlfix::Page> Pages() { return xmlfix::ReadLumps(Output(), dir.Path()); }

    qvtest::TempDir dir{"qvconvqv-"};
    CTXAuxData aux;
    CTXAnnotationList notes;
    CTXLineMap lineMap;
    CTXVideoRefList videos;
    CTXExhibitMap exhibits;
};

// Proceedings: continuations joined, a pbreak with a Number ends a page, one
// without (or 0) ends none but still sets the texts; headers and footers
// carry on; only the first Speech is read; the line map keys absolute lines.
TEST_F(EditionTest, ProceedingsPages)
{
    const std::string speech =
        "<Line Number=\"1\" AbsNum=\"10\" TimeStamp=\"9:00:01\">A</Line>"
        "<Line AbsNum=\"11\">B</Line>"
        "<Line AbsNum=\"12\" Empty=\"\"></Line>"
        "<Line Number=\"2\" AbsNum=\"13\" TimeStamp=\"x\">C</Line>"
        "<pbreak Number=\"0\"><footer>F1</footer></pbreak>"
        "<Line Number=\"3\" AbsNum=\"14\"></Line>"
        "<pbreak Number=\"7\"><header>H2</header></pbreak>"
        "<Para><Line Number=\"12\" AbsNum=\"15\">D</Line><Line Number=\"13\" AbsNum=\"15\"></Line>"
        "<pbreak Number=\"8\"/></Para>"
        "<Line Number=\"1\" AbsNum=\"16\">lost</Line>";
    CQvXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("e.xml", Edition("", speech)))) << XErrGetCode();
    EXPECT_EQ(25, converter.GetLinesPerPage());
    EXPECT_EQ(1, converter.GetFirstPage());
    EXPECT_EQ(2, converter.GetPageCount());
    const std::vector<xmlfix::Page> pages = Pages();
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ(7u, pages[0].number);
    const std::vector<xmlfix::Line> first = {{1, "A\nB", "9:00:01"}, {2, "C", ""}, {3, " ", ""}};
    EXPECT_EQ(first, pages[0].lines);
    EXPECT_EQ("F1", pages[0].footer);
    EXPECT_EQ("", pages[0].header);
    EXPECT_EQ(8u, pages[1].number);
    // A pbreak inside a Para leaves an empty line, not a blank.
    const std::vector<xmlfix::Line> second = {{12, "D", ""}, {13, "", ""}};
    EXPECT_EQ(second, pages[1].lines);
    EXPECT_EQ("H2", pages[1].header);
    EXPECT_EQ("F1", pages[1].footer);
    EXPECT_EQ(1, lineMap.at(10));
    EXPECT_EQ(1, lineMap.at(11));
    EXPECT_EQ(2, lineMap.at(13));
    EXPECT_EQ(256 + 12, lineMap.at(15));  // the first line of an absolute number wins
    EXPECT_STREQ("Smith v. Jones", aux.szTitle.c_str());
    EXPECT_EQ(2010u << 16 | 12u << 8 | 31u, aux.TxDate.ToU32());
}

// Front matter: up to 25 unnumbered lines one by one, 30 as five joined
// pairs and twenty more; once a line is numbered, the numbered form.
TEST_F(EditionTest, FrontMatterForms)
{
    std::string front;
    for (int i = 1; i <= 30; ++i)
        front += "<Line AbsNum=\"" + std::to_string(i) + "\">f" + std::to_string(i) + "</Line>";
    front += "<pbreak Number=\"1\"/><Para><Line Number=\"4\" AbsNum=\"40\">n4</Line><Line AbsNum=\"41\">more</Line>"
             "<Line Number=\"5\" AbsNum=\"42\"></Line><pbreak Number=\"2\"/></Para>";
    CQvXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("f.xml", Edition(front, "<Line Number=\"1\">p</Line><pbreak Number=\"3\"/>"))));
    const std::vector<xmlfix::Page> pages = Pages();
    ASSERT_EQ(3u, pages.size());
    ASSERT_EQ(25u, pages[0].lines.size());
    EXPECT_EQ((xmlfix::Line{1, "f1\nf2", ""}), pages[0].lines[0]);
    EXPECT_EQ((xmlfix::Line{5, "f9\nf10", ""}), pages[0].lines[4]);
    EXPECT_EQ((xmlfix::Line{6, "f11", ""}), pages[0].lines[5]);
    EXPECT_EQ((xmlfix::Line{25, "f30", ""}), pages[0].lines[24]);
    EXPECT_EQ(1, lineMap.at(2));
    EXPECT_EQ(6, lineMap.at(11));
    const std::vector<xmlfix::Line> numbered = {{4, "n4\nmore", ""}, {5, "", ""}};
    EXPECT_EQ(numbered, pages[1].lines);
    EXPECT_EQ(256 + 4, lineMap.at(41));
    EXPECT_EQ(3u, pages[2].number);
}

// Videos in any case; exhibits by lower-cased title, with their link names.
TEST_F(EditionTest, VideosAndExhibits)
{
    exhibits["ex 12"].strPath = "/pkg/Ex 12.PDF";
    const std::string info =
        "<TranscriptInformation><CaseInfo Name=\"Case A\"/>"
        "<Videos><VIDEO Filename=\"a.mpg\" startLineNum=\"1\" endLineNum=\"40\" startMs=\"0\" endMs=\"9000\"/>"
        "<video Filename=\"b.mpg\" startLineNum=\"41\"/><Other/></Videos>"
        "<Exhibits><Exhibit Filename=\"Ex 12.PDF\" Name=\"EX-12\"><Name>Second NAME</Name></Exhibit>"
        "<Exhibit Filename=\"missing.pdf\" Name=\"M\"/><exhibit Filename=\"Ex 12.PDF\" Name=\"no\"/></Exhibits>"
        "</TranscriptInformation>";
    CQvXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, Write("v.xml", Edition("", "<Line Number=\"1\">x</Line><pbreak Number=\"1\"/>", info))));
    ASSERT_EQ(2u, videos.size());
    EXPECT_EQ("a.mpg", videos[0].strName);
    EXPECT_EQ(40, videos[0].n2);
    EXPECT_EQ(9000, videos[0].n4);
    EXPECT_EQ(41, videos[1].nAbsLine);
    EXPECT_EQ((std::vector<std::string>{"ex-12", "second name"}), exhibits["ex 12"].names);
    EXPECT_EQ(1u, exhibits.size());
    EXPECT_STREQ("Case A", aux.szCaseName.c_str());
}

// The text copy: one row per line (a line feed gives two), named as the
// wizard asks (its case kept), written whole only when the conversion
// succeeds; a copy that cannot be written leaves the conversion on.
TEST_F(EditionTest, TextCopy)
{
    const std::string source = Write("Dep.XML", Edition("", "<Line Number=\"1\">A</Line><Line>B</Line>"
                                                            "<Line Number=\"2\">C</Line><pbreak Number=\"1\"/>"));
    const std::string copy = dir.Path() + "/Dep.txt";
    {
        CQvXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(converter.OpenLog(""));
        EXPECT_TRUE(converter.OpenLog(copy));
        ASSERT_TRUE(Convert(converter, source));
    }
    EXPECT_EQ("A\nB\r\nC\r\n", qvtest::ReadText(copy));
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC, "Dep.txt");
        CQvXMLToPvxConverter converter(&aux, &notes);
        ASSERT_TRUE(converter.OpenLog(copy));
        qvtest::WriteText(copy, "old");
        EXPECT_TRUE(Convert(converter, source));
        EXPECT_EQ(1, converter.GetPageCount());
    }
    EXPECT_EQ("old", qvtest::ReadText(copy));
}

// Refusals: a line number above 255, a root of another name, a missing
// body; Cancel and a refused page end the conversion, the copy not kept.
TEST_F(EditionTest, Failures)
{
    {
        CQvXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, Write("n.xml", Edition("", "<Line Number=\"300\">x</Line><pbreak Number=\"1\"/>"))));
        EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
        EXPECT_EQ(0, converter.GetPageCount());
    }
    {
        CQvXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, Write("r.xml", "<Other Name=\"x\"/>")));
        EXPECT_STREQ("Transcript", aux.szTitle.c_str());
    }
    {
        CQvXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, Write("b.xml", "<Transcript Name=\"T\"><TranscriptBody/></Transcript>")));
        EXPECT_STREQ("T", aux.szTitle.c_str());
    }
    std::string speech;
    for (int p = 1; p <= 4; ++p)
        speech += "<Line Number=\"1\">x</Line><pbreak Number=\"" + std::to_string(p) + "\"/>";
    const std::string source = Write("c.xml", Edition("", speech));
    const std::string copy = dir.Path() + "/c.txt";
    {
        struct CancelSecond : IXmlConversionProgress {
            bool Begin(void*, const std::string&, int32_t, int32_t, int32_t) override { return true; }
            bool Update(int32_t, int32_t, int32_t, int32_t) override { return ++n < 3; }
            void End() override {}
            int n = 0;
        } progress;
        CQvXMLToPvxConverter converter(&aux, &notes);
        converter.SetProgress(&progress);
        ASSERT_TRUE(converter.OpenLog(copy));
        EXPECT_FALSE(Convert(converter, source));
        EXPECT_TRUE(converter.WasCancelled());
        EXPECT_EQ(4, progress.n);  // the last one closes the bar
        EXPECT_FALSE(qvtest::Exists(copy));
    }
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 3, ENOSPC, "pages.lump");
        CQvXMLToPvxConverter converter(&aux, &notes);
        EXPECT_FALSE(Convert(converter, source));
        EXPECT_FALSE(converter.WasCancelled());
        EXPECT_LT(converter.GetPageCount(), 4);
    }
}

// The reported edition: 80 KB whose Line is tens of thousands of references
// to one entity of 20,000 characters, which read as 400 MB of text (1.18 GB
// and 17.7 s to a "converted" line). Refused as its document loads, quickly
// and within a few megabytes, with no output; a line of a few references,
// &nbsp; among them, still converts to their text. Through the wizard's
// factory.
TEST_F(EditionTest, EntityReferencesPastTheDocumentBoundAreRefused)
{
    const auto withEntities = [](const std::string& lines) {
        const std::string edition = Edition("", lines + "<pbreak Number=\"1\"/>");
        const size_t root = edition.find("<Transcript");
        return edition.substr(0, root) + "<!DOCTYPE Transcript [<!ENTITY nbsp \"&#160;\"><!ENTITY e \"" +
               std::string(20000, 'e') + "\">]>\n" + edition.substr(root);
    };
    std::string refs;
    for (int i = 0; i < 20000; ++i)
        refs += "&e;";
    const std::string hostile = Write("hostile.xml", withEntities("<Line Number=\"1\">" + refs + "</Line>"));
    XErrClear();
    const bool measured = xmlfix::ResetPeak();
    const int64_t before = xmlfix::PeakResident();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CQvXMLToPvxConverter> converter = GetConverterFactory().MakeQvXmlConverter(&aux, &notes);
    EXPECT_FALSE(Convert(*converter, hostile));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    if (measured && before > 0) {
        EXPECT_LT(xmlfix::PeakResident() - before, int64_t{32} << 20);
    }
    EXPECT_EQ(kXmlParseErrorCode, XErrGetCode());
    EXPECT_EQ("The XML file " + hostile + " could not be read.", XErrGetHandler()->GetMessage());
    EXPECT_EQ(0, converter->GetPageCount());
    EXPECT_FALSE(qvtest::Exists(Output()));

    XErrClear();
    converter = GetConverterFactory().MakeQvXmlConverter(&aux, &notes);
    const std::string ordinary = Write("ordinary.xml", withEntities("<Line Number=\"1\">A&nbsp;&nbsp;B &e;</Line>"));
    ASSERT_TRUE(Convert(*converter, ordinary)) << XErrGetHandler()->GetMessage();
    const std::vector<xmlfix::Page> pages = Pages();
    ASSERT_EQ(1u, pages.size());
    const std::vector<xmlfix::Line> lines = {{1, "A\xA0\xA0" "B " + std::string(20000, 'e'), ""}};
    EXPECT_EQ(lines, pages[0].lines);
}

// A copy reformatted by xmllint converts to the same pages and line map.
TEST_F(EditionTest, FormattedCopyConvertsAlike)
{
    if (!qvtest::ToolOrSkip("xmllint"))
        return;
    const std::string source = Write("e.xml", Edition("<Line AbsNum=\"1\">CAPTION</Line><pbreak Number=\"1\"><footer>F</footer></pbreak>",
                                                      "<Para><Line Number=\"1\" AbsNum=\"2\">A</Line><Line AbsNum=\"3\">B</Line>"
                                                      "<Line Number=\"2\" AbsNum=\"4\">C</Line></Para><pbreak Number=\"2\"/>"));
    CQvXMLToPvxConverter converter(&aux, &notes);
    ASSERT_TRUE(Convert(converter, source));
    const std::vector<xmlfix::Page> first = Pages();
    const CTXLineMap firstMap = lineMap;
    const std::optional<std::string> formatted = qvtest::RunToolText({"xmllint", "--nonet", "--format", source});
    ASSERT_TRUE(formatted.has_value());
    lineMap.clear();
    CQvXMLToPvxConverter again(&aux, &notes);
    ASSERT_TRUE(Convert(again, Write("f.xml", *formatted)));
    const std::vector<xmlfix::Page> second = Pages();
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].lines, second[i].lines);
        EXPECT_EQ(first[i].footer, second[i].footer);
    }
    EXPECT_EQ(firstMap, lineMap);
}

// The edition annotations: Position in both forms, line ids, issues by
// number (which need the issue list) or by name, and the comment.
TEST(EditionAnnotations, Forms)
{
    qvtest::TempDir dir("qvconvqva-");
    const std::string path = dir.Path() + "/a.xml";
    qvtest::WriteText(path,
                      "<Transcript><Annotations>"
                      "<Anno Position=\"12\"><Comment>one\n\ntwo</Comment></Anno>"
                      "<Anno Position=\"5 3 7 20\" Issues=\" 3  7 7 \"/>"
                      "<Anno Position=\"1\"><Comment></Comment></Anno>"
                      "<Anno iStartLineId=\"40\" iEndLineId=\"42\" iStartCol=\"5\" iEndCol=\"10\" Position=\"9\">"
                      "<Issues><Issue>Damages</Issue></Issues></Anno>"
                      "<Other/></Annotations>"
                      "<TranscriptInformation><Annotations><Anno Position=\"99\"/></Annotations>"
                      "<Issues><Issue ID=\"3\" Text=\"Liability\"/></Issues></TranscriptInformation></Transcript>");
    CParseQvXmlAnnotations reader;
    std::string title = "kept";
    std::unique_ptr<CTXAnnotationList> list = reader.Parse(path, title);
    ASSERT_TRUE(list);
    EXPECT_EQ("kept", title);
    ASSERT_EQ(4u, list->Annotations().size());
    const auto& a = list->Annotations();
    EXPECT_EQ(11, a[0]->absStartLine);
    EXPECT_EQ(11, a[0]->absEndLine);
    EXPECT_EQ(0, a[0]->startColumn);
    EXPECT_EQ(99, a[0]->endColumn);
    EXPECT_STREQ("one\r\ntwo", a[0]->text);
    EXPECT_EQ(4, a[1]->absStartLine);
    EXPECT_EQ(6, a[1]->absEndLine);
    EXPECT_EQ(3, a[1]->startColumn);
    EXPECT_EQ(20, a[1]->endColumn);
    EXPECT_EQ((std::vector<uint32_t>{3, 7, 7}), a[1]->issueIds);
    EXPECT_EQ(nullptr, a[1]->text);  // no Comment
    EXPECT_EQ(0, a[2]->absStartLine);
    EXPECT_STREQ("", a[2]->text);  // an empty Comment is kept
    EXPECT_EQ(40, a[3]->absStartLine);
    EXPECT_EQ(42, a[3]->absEndLine);
    EXPECT_EQ(5, a[3]->startColumn);
    EXPECT_EQ(10, a[3]->endColumn);
    // Issues named by child elements are counted from 0 by name.
    EXPECT_EQ((std::vector<uint32_t>{0}), a[3]->issueIds);
    // The named issue, then the document's list (read for the numbers).
    ASSERT_EQ(2u, list->Issues().size());
    EXPECT_EQ(0, list->Issues()[0].nNumber);
    EXPECT_STREQ("Damages", list->Issues()[0].pszText1);
    EXPECT_EQ(3, list->Issues()[1].nNumber);
    EXPECT_STREQ("Liability", list->Issues()[1].pszText1);

    // Issue numbers without the list, or a file that does not load: throws.
    for (const char* text : {"<Transcript><Annotations><Anno Position=\"1\" Issues=\"3\"/></Annotations></Transcript>",
                             "<Transcript><Annotations>"}) {
        SCOPED_TRACE(text);
        qvtest::WriteText(path, text);
        bool thrown = false;
        try {
            (void)reader.Parse(path, title);
        } catch (CSDException* caught) {
            TakeException(caught);
            thrown = true;
        }
        EXPECT_TRUE(thrown);
    }
    qvtest::WriteText(path, "<Transcript/>");
    EXPECT_TRUE(reader.Parse(path, title)->Annotations().empty());
}

}  // namespace
