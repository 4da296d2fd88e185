// The style sheets, report DTD and pictures the library ships, checked
// with outside readers against result XML the report writer wrote
// (tests/data/resultxml, saved from the writer tests' reports).
#include "caselib/reports/reportengineex.h"

#include "binderdb/binderdb.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kShippedXmlSource = QV_REPORT_XML_SOURCE;
const std::string kResultXmlFixtures = QV_REPORT_TEST_DATA "/resultxml/";

std::string ReadFixtureText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ResultXmlFixtureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kResultXmlFixtures))
        if (entry.path().extension() == ".xml")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The writer declares its documents standalone: every entity they use is
// in their internal subset. A validator given the external DTD then also
// holds the indenting blanks between elements against that declaration
// (they would be ignorable only through the external declarations), which
// any indented document breaks; the structure is therefore validated with
// the declaration's standalone flag dropped.
std::string WithoutStandalone(std::string xml)
{
    const std::string flag = " standalone=\"yes\"";
    const size_t at = xml.find(flag);
    if (at != std::string::npos && at < xml.find("?>"))
        xml.erase(at, flag.size());
    return xml;
}

bool ValidatesAgainstDtd(const std::string& xml, const std::string& dtd, bool showErrors = true)
{
    qvtest::TempFile file("resultxml-");
    if (!file.Write(xml))
        return false;
    return qvtest::RunTool({"xmllint", "--noout", "--nonet", "--dtdvalid", dtd, file.Path()}, std::nullopt,
                           showErrors ? qvtest::ToolStderr::Inherit : qvtest::ToolStderr::Discard)
        .has_value();
}

// Every result XML fixture, one for each item kind the writer makes,
// validates against the shipped DTD.
TEST(ReportDtd, ValidatesEveryResultXmlFixture)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    const std::string dtd = kShippedXmlSource + "/result2002_10_23.dtd";
    const std::vector<std::string> fixtures = ResultXmlFixtureNames();
    ASSERT_GE(fixtures.size(), 10u);
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ValidatesAgainstDtd(WithoutStandalone(ReadFixtureText(kResultXmlFixtures + name)), dtd));
    }
}

// The DTD holds the writer to its structure: an element out of its order,
// an unknown element and a value outside its list are refused.
TEST(ReportDtd, RefusesAMisshapenDocument)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    const std::string dtd = kShippedXmlSource + "/result2002_10_23.dtd";
    const std::string good = WithoutStandalone(ReadFixtureText(kResultXmlFixtures + "transcriptannotations.xml"));
    ASSERT_TRUE(ValidatesAgainstDtd(good, dtd));
    struct {
        const char* name;
        std::string from, to;
    } const cases[] = {
        {"user name before the primary issue", "<PrimaryIssue", "<UserName>x</UserName><PrimaryIssue"},
        {"unknown element", "<UserName>", "<Owner/><UserName>"},
        {"quick mark flag outside 0 and 1", "QuickMark=\"0\"", "QuickMark=\"no\""},
        {"result item without its ID", "<ResultItem ID=\"RI0\"", "<ResultItem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        const size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(ValidatesAgainstDtd(bad, dtd, false));
    }
}

// ---------------------------------------------------------------- HTML

const char kSheetReportGuid[] = "{d0000000-0000-0000-0000-000000000005}";

// The engine's own arguments of a transform.
struct SSheetRun {
    uint32_t itemsPerPage = 100;
    uint32_t zoom = 100;
    bool coverPage = false;
    bool outlines = false;
};

// A transform of a fixture through the engine into HTML, read back with
// xmllint's HTML parser.
class ReportHtml : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("xmllint"))
            GTEST_SKIP() << "xmllint not installed";
    }

    // Every display switch on, so that each test turns off what it checks.
    static CReportOptionsEx AllShown(EReportType kind)
    {
        CReportOptionsEx options(kind);
        CReportDisplayOptions& o = options.display;
        o.strTitle = "Witness <Review>";
        o.strProjectName = "Smith v. Jones";
        o.strClientMatter = "CM-7";
        o.strUserName = "jdoe";
        o.transcripts = {true, true, true, true, true, true};
        o.documents = {true, true, true, true, true};
        o.annotations = {true, true, true, true, true};
        auto& k = o.keyFacts;
        k.bIssues = k.bAuthor = k.bDate = k.bDescription = k.bSources = k.bCharacters = k.bUndisputed = true;
        auto& c = o.characters;
        c.bRole = c.bAddress = c.bPhone = c.bOrganization = c.bCell = c.bEmail = c.bComment = true;
        auto& s = o.summaries;
        s.bTitle = s.bDeponentName = s.bDepositionDate = s.bCaseName = s.bCaseNum = s.bExhibits = true;
        s.bExhibitPageNum = s.bBody = s.bPageLine = s.bSubject = s.bSummary = true;
        options.context.transcripts.bShowAnnotText = true;
        return options;
    }

    // The HTML path, or empty when the transform failed.
    std::string Transform(const std::string& fixture, EReportType kind, CReportOptionsEx& options,
                          const SSheetRun& run = SSheetRun())
    {
        const std::string folder = m_dir.Path() + "/" + std::to_string(m_runs++) + "/";
        fs::create_directories(folder);
        CReportEngineEx engine(&m_db, kSheetReportGuid, folder.c_str(), kShippedXmlSource.c_str(), nullptr, false);
        const std::string out = folder + "report.html";
        if (!engine.GenerateFinalReport(0, run.itemsPerPage, 9, kind, "result.xsl", kResultXmlFixtures + fixture, out, options,
                                        run.zoom, false, run.coverPage, nullptr, run.outlines, false, nullptr))
            return {};
        return out;
    }

    static std::string XPath(const std::string& html, const std::string& expression)
    {
        auto text = qvtest::RunToolText({"xmllint", "--html", "--nonet", "--xpath", expression, html});
        if (!text)
            return "<failed>";
        while (!text->empty() && text->back() == '\n')
            text->pop_back();
        return *text;
    }

    // The second class word of each element directly inside an item, in
    // document order ("field user" gives "user").
    static std::vector<std::string> FieldOrder(const std::string& html, const std::string& itemId)
    {
        const std::string found = XPath(html, "//div[@id='" + itemId + "']/*/@class");
        std::vector<std::string> fields;
        static const std::regex kClass("class=\"([a-z]+)(?: ([a-z]+))?\"");
        for (auto it = std::sregex_iterator(found.begin(), found.end(), kClass); it != std::sregex_iterator(); ++it)
            fields.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[1].str());
        return fields;
    }

    qvtest::TempDir m_dir{"qvreporthtml-"};
    CBinderDB m_db;
    int m_runs = 0;
};

// Each report kind's items come out with their fields in the sheet's
// order, and the page parses as HTML.
TEST_F(ReportHtml, EachKindShowsItsFieldsInOrder)
{
    struct {
        const char* fixture;
        EReportType kind;
        const char* item;
        std::vector<std::string> fields;
    } const cases[] = {
        {"transcriptannotations.xml", eReportAllAnnotations, "RI0",
         {"title", "type", "draft", "signed", "pageline", "date", "issues", "user", "comment", "attachment", "text"}},
        {"transcripthits.xml", eReportFullTextSearch, "RI0",
         {"title", "type", "draft", "signed", "pageline", "hits", "text"}},
        {"video.xml", eReportFullTextSearch, "RI0",
         {"title", "type", "draft", "signed", "video", "pageline", "hits", "text"}},
        {"keyfacts.xml", eReportKeyFacts2, "RI1",
         {"hits", "title", "date", "description", "author", "undisputed", "issues", "characters", "sources"}},
        {"transcriptsummaries.xml", eReportTxSummary, "",
         {"title", "deponent", "date", "case", "clientmatter", "exhibits", "summaries"}},
        {"annotationnotes.xml", eReportFullTextSearch, "RI0", {"title", "hits", "comment"}},
        {"casereport.xml", eReportCase, "RI1", {"title", "type", "author", "category", "comments"}},
        {"nativehits.xml", eReportFullTextSearch, "RI0", {"title", "hits", "text"}},
        {"imagehits.xml", eReportFullTextSearch, "RI0", {"title", "page", "hits", "slice"}},
        {"imageannotations.xml", eReportAllAnnotations, "RI0", {"title", "page", "date", "issues", "user", "comment", "slice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        CReportOptionsEx options = AllShown(c.kind);
        const std::string html = Transform(c.fixture, c.kind, options);
        ASSERT_FALSE(html.empty());
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--html", "--noout", "--nonet", html}, std::nullopt,
                                    qvtest::ToolStderr::Inherit));
        // The header: case name, report title and kind, date.
        EXPECT_EQ(XPath(html, "string(//h1[@id='casename'])"), "Smith v. Jones");
        EXPECT_NE(XPath(html, "string(//p[@id='reporttitle'])").find("Witness <Review>"), std::string::npos);
        EXPECT_NE(XPath(html, "string(//p[@id='creationdate'])"), "");
        if (*c.item) {
            EXPECT_EQ(FieldOrder(html, c.item), c.fields);
        }
    }
}

}  // namespace
