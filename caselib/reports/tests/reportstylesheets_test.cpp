// The style sheets, report DTD and pictures the library ships, checked
// with outside readers against result XML the report writer wrote
// (tests/data/resultxml, saved from the writer tests' reports).
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kSourceXml = QV_REPORT_XML_SOURCE;
const std::string kFixtures = QV_REPORT_TEST_DATA "/resultxml/";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Fixtures()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kFixtures))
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
    const std::string dtd = kSourceXml + "/result2002_10_23.dtd";
    const std::vector<std::string> fixtures = Fixtures();
    ASSERT_GE(fixtures.size(), 10u);
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ValidatesAgainstDtd(WithoutStandalone(ReadText(kFixtures + name)), dtd));
    }
}

// The DTD holds the writer to its structure: an element out of its order,
// an unknown element and a value outside its list are refused.
TEST(ReportDtd, RefusesAMisshapenDocument)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    const std::string dtd = kSourceXml + "/result2002_10_23.dtd";
    const std::string good = WithoutStandalone(ReadText(kFixtures + "transcriptannotations.xml"));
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

}  // namespace
