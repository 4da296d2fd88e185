// The transcript-information writer: the document read back with xmllint
// (valid against the definitions, Line IDs and offsets as the lines and
// their times say), nested structure entries, escaped titles, segments in
// name order; read back by the XML converter; failing writes.
#include "import/converters/converters.h"
#include "import/converters/tests/xmlfixture.h"

#include "testsupport/env.h"
#include "testsupport/writerconformance.h"
#include "transcript/stream/auxdata.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

namespace {

std::string XPath(const std::string& path, const std::string& expr)
{
    std::string out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", expr, path}).value_or("?");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class PtsExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Page 0: line 1 holds two line feeds; page 1 starts segment b.
        std::vector<std::vector<xmlfix::Line>> pages = {
            {{1, "one\ntwo\nthree", "10:00:00"}, {2, "four", ""}, {3, "five", "10:00:03"}},
            {{1, "six", "11:00:00"}, {2, "seven", "11:00:01"}},
        };
        ASSERT_TRUE(xmlfix::WriteTranscript(Transcript(), pages, txAux));
        AddEntry(0, 3, 1, 0, "Smith & Jones <Exh. 1> \x01 Caf\xE9", "");
        AddEntry(1, 2, 2, 1, "By Mr. X", "text");
        AddEntry(0, 1, 6, 0, "Other", "");
        AddSource("b.mpg", "/v/b.mpg", "11:00:00");
        AddSource("a.mpg", "/v/a & b.mpg", "10:00:00");
    }
    void AddEntry(uint16_t page, uint16_t line, uint16_t kind, uint16_t level, const char* title, const char* text)
    {
        auto e = std::make_unique<CTXIndexEntry>();
        e->wValue1 = page;
        e->wValue2 = line;
        e->wValue3 = kind;
        e->wValue4 = level;
        e->szText1 = title;
        e->szText2 = text;
        aux.IndexEntries.push_back(std::move(e));
    }
    void AddSource(const std::string& name, const std::string& label, const std::string& time)
    {
        STXVideoSourceEntry& e = sources[name];
        e.strName = name;
        e.strLabel = label;
        e.strTime = time;
    }
    std::string Transcript() const { return dir.Path() + "/t.ptx"; }
    std::string Xml() const { return dir.Path() + "/t.xml"; }

    qvtest::TempDir dir{"qvptsxml-"};
    qvtest::ScopedEnv xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CTXAuxData txAux;
    CTXAuxData aux;
    CTXVideoSourceMap sources;
};

TEST_F(PtsExporterTest, DocumentAsXmllintReadsIt)
{
    CPtsXMLExporter exporter;
    ASSERT_TRUE(exporter.Export(aux, sources, Transcript(), Xml())) << XErrGetCode();
    if (!qvtest::ToolOrSkip("xmllint"))
        return;
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--valid", "--noout", "--nonet", "--path", QV_XML_DIR, Xml()},
                                std::nullopt, qvtest::ToolStderr::Inherit));
    // Structure: the examination nests in the witness; line 3 of page 0
    // stands at element 4 (line 1 has three rows).
    EXPECT_EQ("Line004", XPath(Xml(), "string(/BinderTranscriptInfo/StructureEntries/StructureEntry[1]"
                                      "/TranscriptRange/StartPoint/@LineID)"));
    EXPECT_EQ("Examiner", XPath(Xml(), "string(//StructureEntry[1]/StructureEntry/@Type)"));
    EXPECT_EQ("Other", XPath(Xml(), "string(/BinderTranscriptInfo/StructureEntries/StructureEntry[2]/@Type)"));
    EXPECT_EQ("Smith & Jones <Exh. 1>   Caf\xC3\xA9", XPath(Xml(), "string(//StructureEntry[1]/EntryTitle)"));
    // Segments by name: a.mpg first from page 0 element 0 to the line before
    // b's start; b to the end of the transcript.
    EXPECT_EQ("a.mpg", XPath(Xml(), "string(//VideoSource[@ID='vs000']/@Source)"));
    EXPECT_EQ("/v/a & b.mpg", XPath(Xml(), "string(//VideoSource[1]/MediaLabel)"));
    EXPECT_EQ("Off-Line000-0", XPath(Xml(), "string(//VideoSource[1]/Offsets/@StartID)"));
    EXPECT_EQ("Off-Line004-end", XPath(Xml(), "string(//VideoSource[1]/Offsets/@EndID)"));
    EXPECT_EQ("3", XPath(Xml(), "count(//VideoSource[1]/Offsets/Offset)"));
    EXPECT_EQ("3000", XPath(Xml(), "string(//VideoSource[1]/Offsets/Offset[3]/@Off)"));
    EXPECT_EQ("0", XPath(Xml(), "string(//VideoSource[1]/Offsets/Offset[2]/@Off)"));
    EXPECT_EQ("Off-Line100-0", XPath(Xml(), "string(//VideoSource[2]/Offsets/@StartID)"));
    EXPECT_EQ("Off-Line102-end", XPath(Xml(), "string(//VideoSource[2]/Offsets/@EndID)"));
    EXPECT_EQ("1000", XPath(Xml(), "string(//VideoSource[2]/Offsets/Offset[@ID='Off-Line101-0']/@Off)"));
    // One Offset per numbered line, each naming a Line element of the
    // transcript.
    EXPECT_EQ(XPath(Xml(), "count(//Layout//Line[@Number])"), XPath(Xml(), "count(//Offset)"));
    EXPECT_EQ(XPath(Xml(), "count(//Offset)"),
              XPath(Xml(), "count(//Offset[substring(@ID, 5, string-length(@ID) - 6) = //Layout//Line/@ID])"));
}

// The converter reads the document back: pages, structure entries at
// their lines and levels, and the source as the video file.
TEST_F(PtsExporterTest, ConverterReadsItBack)
{
    CPtsXMLExporter exporter;
    ASSERT_TRUE(exporter.Export(aux, sources, Transcript(), Xml()));
    CTXAuxData back;
    CTXAnnotationList notes;
    CXMLToPvxConverter converter(&back, &notes);
    converter.SetSourceFile(Xml());
    converter.SetOutputFile(dir.Path() + "/back.lumps");
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    EXPECT_EQ(2, converter.GetPageCount());
    EXPECT_EQ(Xml(), converter.GetVideoFile());
    ASSERT_EQ(3u, back.IndexEntries.size());
    EXPECT_EQ(3, back.IndexEntries[0]->wValue2);
    EXPECT_EQ(1, back.IndexEntries[1]->wValue1);
    EXPECT_EQ(2, back.IndexEntries[1]->wValue2);
    EXPECT_EQ(1, back.IndexEntries[1]->wValue4);
    EXPECT_EQ(6, back.IndexEntries[2]->wValue3);
    EXPECT_EQ('S', back.IndexEntries[0]->szText1.c_str()[0]);
    const std::vector<xmlfix::Page> pages = xmlfix::ReadLumps(dir.Path() + "/back.lumps", dir.Path());
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ("one\ntwo\nthree", pages[0].lines[0].text);
}

// From the hundredth line element of a page on, names take the separated
// form, which the converter reads back on the right page and line.
TEST_F(PtsExporterTest, LineNamesFrom100)
{
    std::vector<xmlfix::Line> lines;
    for (int l = 1; l <= 60; ++l)
        lines.push_back({l, "row\nrow", ""});
    const std::string path = dir.Path() + "/long.ptx";
    CTXAuxData longAux;
    ASSERT_TRUE(xmlfix::WriteTranscript(path, {lines, {{1, "next", ""}}}, longAux));
    CTXAuxData entries;
    auto e = std::make_unique<CTXIndexEntry>();
    e->wValue1 = 0;
    e->wValue2 = 51;
    e->wValue3 = 3;
    entries.IndexEntries.push_back(std::move(e));
    CPtsXMLExporter exporter;
    ASSERT_TRUE(exporter.Export(entries, {}, path, Xml()));
    const std::string doc = qvtest::ReadText(Xml());
    EXPECT_NE(std::string::npos, doc.find("<StartPoint LineID=\"Line0-100\" Pos=\"0\"/>"));
    CTXAuxData back;
    CTXAnnotationList notes;
    CXMLToPvxConverter converter(&back, &notes);
    converter.SetSourceFile(Xml());
    converter.SetOutputFile(dir.Path() + "/back.lumps");
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    ASSERT_EQ(1u, back.IndexEntries.size());
    EXPECT_EQ(0, back.IndexEntries[0]->wValue1);
    EXPECT_EQ(51, back.IndexEntries[0]->wValue2);
}

// A transcript that does not open writes nothing; without segments the
// document holds an empty VideoSources.
TEST_F(PtsExporterTest, NoTranscriptNoSegments)
{
    CPtsXMLExporter exporter;
    EXPECT_FALSE(exporter.Export(aux, sources, dir.Path() + "/none.ptx", Xml()));
    EXPECT_FALSE(qvtest::Exists(Xml()));
    ASSERT_TRUE(exporter.Export(aux, {}, Transcript(), Xml()));
    const std::string doc = qvtest::ReadText(Xml());
    EXPECT_NE(std::string::npos, doc.find("  <Issues></Issues>\r\n  <Annotations></Annotations>\r\n"));
    EXPECT_NE(std::string::npos, doc.find("    <VideoSources>\r\n    </VideoSources>\r\n"));
}

// Every failing step of the write keeps the old document and is reported.
TEST_F(PtsExporterTest, FailingWrites)
{
    qvtest::RunWriterConformance({
        "transcript information",
        [&](const std::string& folder) {
            const std::string path = folder + "/info.xml";
            CPtsXMLExporter exporter;
            EXPECT_TRUE(exporter.Export(aux, {}, Transcript(), path));
            return path;
        },
        [&](const std::string& path) {
            CPtsXMLExporter exporter;
            return exporter.Export(aux, sources, Transcript(), path);
        },
    });
}

}  // namespace
