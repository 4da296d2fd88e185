// The style sheets, report DTD and pictures the library ships, checked
// with outside readers against result XML the report writer wrote
// (tests/data/resultxml, saved from the writer tests' reports).
#include "caselib/reports/reportengineex.h"

#include "binderdb/binderdb.h"
#include "testsupport/env.h"
#include "util/process.h"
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

// Both paths come from macros the build defines. This one has no slash at its end and its users
// add one; the fixture path ends in a slash, so a file name is appended directly.
const std::string kShippedXmlSource = QV_REPORT_XML_SOURCE;
const std::string kResultXmlFixtures = QV_REPORT_TEST_DATA "/resultxml/";

// Reads in binary, so line ends and encodings stay as they are on disk and two files compare byte
// by byte. A file that cannot be opened reads as an empty string.
std::string ReadFixtureText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lists names without their folder. They are sorted because a directory iterator gives its entries
// in no defined order, and a stable order makes failures easier to compare between runs.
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
    // The flag is taken out just when it stands before the first "?>", that is in the XML
    // declaration, so the same words further down in a text stay untouched.
    const size_t at = xml.find(flag);
    if (at != std::string::npos && at < xml.find("?>"))
        xml.erase(at, flag.size());
    return xml;
}

// True when xmllint accepts the document. A temporary file that cannot be written also gives
// false. Callers that expect a refusal pass showErrors as false, so the parser's messages do not
// clutter the log.
bool ValidatesAgainstDtd(const std::string& xml, const std::string& dtd, bool showErrors = true)
{
    // The file has to exist until xmllint has finished; it belongs to this function and goes when
    // the function returns.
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
    // The program XML folder ends in a slash, so the DTD's name is appended without one.
    const std::string dtd = CReportEngineEx::GetProgramXmlFolder() + CReportEngineEx::kReportDtdName;
    const std::vector<std::string> fixtures = ResultXmlFixtureNames();
    // Without a lower bound, an empty or half-copied fixture folder would let the loop below pass
    // with little or nothing checked.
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
    const std::string dtd = CReportEngineEx::GetProgramXmlFolder() + CReportEngineEx::kReportDtdName;
    // The unchanged document is shown to be valid first, so each refusal below comes from the one
    // change made to it.
    const std::string good = WithoutStandalone(ReadFixtureText(kResultXmlFixtures + "transcriptannotations.xml"));
    ASSERT_TRUE(ValidatesAgainstDtd(good, dtd));
    // Each case is a single text replacement: from is looked up in the good document and its first
    // occurrence becomes to.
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
        // If the fixture no longer holds the text, the case stops here; otherwise replace would be
        // called with npos and throw.
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(ValidatesAgainstDtd(bad, dtd, false));
    }
}

// ---------------------------------------------------------------- HTML

const char kSheetReportGuid[] = "{d0000000-0000-0000-0000-000000000005}";

// The engine's own arguments of a transform.
struct SSheetRun {
    // An aggregate with defaults: {} is a plain run, and the case tables write the four values in
    // this order, as in {1, 100, false, false} for one item per page.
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
        // A skip in SetUp also keeps the body of the test from running, so the tests need no check
        // of their own.
        if (!qvtest::ToolAvailable("xmllint"))
            GTEST_SKIP() << "xmllint not installed";
    }

    // Every display switch on (but the two that add text), so that each
    // test turns off what it checks.
    static CReportOptionsEx AllShown(EReportType kind)
    {
        // Answers a fresh object on each call. EachOptionChangesThePage relies on this to alter
        // one copy and leave the other as it was.
        CReportOptionsEx options(kind);
        CReportDisplayOptions& o = options.display;
        // The angle brackets must reach the page as text; a title put in unescaped would be read
        // back as a tag.
        o.strTitle = "Witness <Review>";
        o.strProjectName = "Smith v. Jones";
        o.strClientMatter = "CM-7";
        o.strUserName = "jdoe";
        o.bPrintCoverPage = true;
        // Filled by position in member order, so a switch inserted into one of these structures
        // shifts the meaning of the values after it.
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
        // Off by default, so that turning them on shows.
        o.bShowIssueNumbering = false;
        // The header is one of the two switches that start off; its case below turns it on and
        // supplies the text as well.
        s.bHeader = false;
        options.context.transcripts.bShowAnnotText = true;
        return options;
    }

    // The HTML path, or empty when the transform failed.
    std::string Transform(const std::string& fixture, EReportType kind, CReportOptionsEx& options,
                          const SSheetRun& run = SSheetRun())
    {
        // A folder of its own for each run, so that the pages before and after a change exist side
        // by side and can both be queried.
        const std::string folder = m_dir.Path() + "/" + std::to_string(m_runs++) + "/";
        fs::create_directories(folder);
        // No style sheet folder: the case database finds the shipped one.
        CReportEngineEx engine(&m_db, kSheetReportGuid, folder.c_str(), nullptr, nullptr, false);
        const std::string out = folder + "report.html";
        // The total stays at 9 for each fixture, whatever number of items it holds; the transcript
        // annotations, for one, hold three.
        if (!engine.GenerateFinalReport({.firstItem = 0,
                                         .itemsPerPage = run.itemsPerPage,
                                         .totalItems = 9,
                                         .reportType = kind,
                                         .xslFile = "result.xsl",
                                         .xmlPath = kResultXmlFixtures + fixture,
                                         .outputPath = out,
                                         .zoomPercent = run.zoom,
                                         .coverPage = run.coverPage,
                                         .highlightOutlines = run.outlines},
                                        options))
            return {};
        // The page stays on disk until the fixture object goes, so the returned path can be
        // queried several times.
        return out;
    }

    // Runs one expression against a page. count() and string() give a value even when nothing
    // matches, so for those "<failed>" means that the tool itself did not succeed. It equals none
    // of the values the tables expect.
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
        // Asks for the class attributes of the item's direct children, so classes deeper inside a
        // field do not mix into the order.
        const std::string found = XPath(html, "//div[@id='" + itemId + "']/*/@class");
        std::vector<std::string> fields;
        // One lower-case word, or two separated by a blank; the second group is optional.
        // class="field user" gives "user", while a class of one word such as "title" stands for
        // itself. A class of another shape is passed over.
        static const std::regex kClass("class=\"([a-z]+)(?: ([a-z]+))?\"");
        for (auto it = std::sregex_iterator(found.begin(), found.end(), kClass); it != std::sregex_iterator(); ++it)
            fields.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[1].str());
        return fields;
    }

    // Holds the folders of the runs and is removed together with the test.
    qvtest::TempDir m_dir{"qvreporthtml-"};
    // Used without a case being opened, since the items come from the fixture and the engine just
    // needs a database object to be made.
    CBinderDB m_db;
    int m_runs = 0;
};

// Each report kind's items come out with their fields in the sheet's
// order, and the page parses as HTML.
TEST_F(ReportHtml, EachKindShowsItsFieldsInOrder)
{
    // The fixtures differ in which fields their items carry, and the order shows where an extra
    // one belongs: a video hit has "video" between "signed" and "pageline", and an annotation on
    // an image has "page" where one on a transcript has "pageline".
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
        // Everything is shown, so a field missing from the list was lost by the sheet and not
        // switched off.
        CReportOptionsEx options = AllShown(c.kind);
        const std::string html = Transform(c.fixture, c.kind, options);
        // An empty path means the engine refused the transform; the queries below would then have
        // no page to read.
        ASSERT_FALSE(html.empty());
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--html", "--noout", "--nonet", html}, std::nullopt,
                                    qvtest::ToolStderr::Inherit));
        // The header: case name, report title and kind, date.
        EXPECT_EQ(XPath(html, "string(//h1[@id='casename'])"), "Smith v. Jones");
        // string() gives the text after entities are decoded, so finding "<Review>" means that the
        // brackets were escaped in the page. The paragraph also names the report kind, hence find
        // and not a comparison of the whole.
        EXPECT_NE(XPath(html, "string(//p[@id='reporttitle'])").find("Witness <Review>"), std::string::npos);
        EXPECT_NE(XPath(html, "string(//p[@id='creationdate'])"), "");
        if (*c.item) {
            EXPECT_EQ(FieldOrder(html, c.item), c.fields);
        }
    }
}

// Each engine parameter that means something in HTML changes the page:
// the value with everything shown, then with the option turned off (or
// the run's argument changed). The parameters the sheet ignores are listed
// with their reasons at its head.
TEST_F(ReportHtml, EachOptionChangesThePage)
{
    using Options = CReportDisplayOptions;
    // Each case compares two pages of one fixture. One item per page turns the three annotations'
    // 0 page breaks into 2, since breaks stand between items, and a zoom of 200 doubles the
    // picture's width from 50 to 100.
    struct {
        const char* name;
        const char* fixture;
        EReportType kind;
        // Changes the display options of the second page. It does nothing in the cases where the
        // run's arguments make the difference.
        std::function<void(Options&)> change;
        // The run's arguments for the two pages. The cover page case asks for a cover in both,
        // because the option it turns off matters only when the run wants one.
        SSheetRun before, after;
        // One expression is put to both pages, with the answer expected from the first and from
        // the second.
        std::string expression, shown, changed;
    } const cases[] = {
        {"author", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.annotations.bAuthor = false; },
         {}, {}, "count(//p[contains(@class,'user')])", "3", "0"},
        {"issues", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.annotations.bIssues = false; },
         {}, {}, "count(//p[contains(@class,'issues')])", "1", "0"},
        {"notes", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.annotations.bNotes = false; },
         {}, {}, "count(//p[contains(@class,'comment')])", "1", "0"},
        {"attachments", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.annotations.bAttachments = false; }, {}, {}, "count(//p[contains(@class,'attachment')])", "1",
         "0"},
        {"highlight", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.annotations.bHighlight = false; }, {}, {}, "string(//div[@id='RI0']/@style)",
         "border-left-color:#00FF00", ""},
        {"issue numbering", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.bShowIssueNumbering = true; }, {}, {}, "normalize-space(//p[contains(@class,'issues')])",
         "Issues: Fraud; Breach & Delay", "Issues: 1 Fraud; 2.1 Breach & Delay"},
        {"page and line", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.transcripts.bPageLine = false; }, {}, {}, "count(//p[contains(@class,'pageline')])", "3", "0"},
        {"transcript type", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.transcripts.bType = false; }, {}, {}, "count(//p[contains(@class,'type')])", "3", "0"},
        {"draft", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.transcripts.bStatus = false; },
         {}, {}, "count(//p[contains(@class,'draft')])", "3", "0"},
        {"signed", "transcriptannotations.xml", eReportAllAnnotations,
         [](Options& o) { o.transcripts.bSignature = false; }, {}, {}, "count(//p[contains(@class,'signed')])", "3", "0"},
        {"video", "video.xml", eReportFullTextSearch, [](Options& o) { o.transcripts.bVideo = false; }, {}, {},
         "count(//p[contains(@class,'video')])", "1", "0"},
        {"title", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.strTitle = "Other"; }, {}, {},
         "normalize-space(//p[@id='reporttitle'])", "Witness <Review> (All Annotations Report)",
         "Other (All Annotations Report)"},
        {"client matter", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.strClientMatter = ""; },
         {}, {}, "count(//p[@id='clientmatter'])", "1", "0"},
        {"cover page", "transcriptannotations.xml", eReportAllAnnotations, [](Options& o) { o.bPrintCoverPage = false; },
         {100, 100, true, false}, {100, 100, true, false}, "count(//div[@id='cover'])", "1", "0"},
        {"items per page", "transcriptannotations.xml", eReportAllAnnotations, [](Options&) {}, {}, {1, 100, false, false},
         "count(//div[contains(@class,'pagebreak')])", "0", "2"},
        {"zoom", "imagehits.xml", eReportFullTextSearch, [](Options&) {}, {}, {100, 200, false, false},
         "string(//img[@alt='[Image]']/@width)", "50", "100"},
        {"outlines", "imagehits.xml", eReportFullTextSearch, [](Options&) {}, {}, {100, 100, false, true},
         "count(//div[@class='mark'][contains(@style,'border')])", "0", "3"},
        {"key fact description", "keyfacts.xml", eReportKeyFacts2, [](Options& o) { o.keyFacts.bDescription = false; },
         {}, {}, "count(//p[contains(@class,'description')])", "2", "0"},
        {"key fact sources", "keyfacts.xml", eReportKeyFacts2, [](Options& o) { o.keyFacts.bSources = false; }, {}, {},
         "count(//div[contains(@class,'sources')])", "2", "0"},
        {"key fact characters", "keyfacts.xml", eReportKeyFacts2, [](Options& o) { o.keyFacts.bCharacters = false; },
         {}, {}, "count(//p[contains(@class,'characters')])", "2", "0"},
        {"character role", "charactergroups.xml", eReportCharacters, [](Options& o) { o.characters.bRole = false; }, {}, {},
         "count(//p[contains(@class,'role')])", "1", "0"},
        {"character email", "charactergroups.xml", eReportCharacters, [](Options& o) { o.characters.bEmail = false; },
         {}, {}, "count(//p[contains(@class,'email')])", "1", "0"},
        {"deponent", "transcriptsummaries.xml", eReportTxSummary,
         [](Options& o) { o.summaries.bDeponentName = false; }, {}, {}, "count(//p[contains(@class,'deponent')])", "1",
         "0"},
        {"summary subjects", "transcriptsummaries.xml", eReportTxSummary,
         [](Options& o) { o.summaries.bSubject = false; }, {}, {}, "count(//td[@class='subject'])", "3", "0"},
        {"summary header", "transcriptsummaries.xml", eReportTxSummary,
         [](Options& o) {
             // Needs its switch and its text. With AllShown's setting the paragraph is absent and
             // string() answers an empty text, which is the expected value of the first page.
             o.summaries.bHeader = true;
             o.summaries.strHeader = "Privileged";
         },
         {}, {}, "string(//p[@id='summaryheader'])", "", "Privileged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left as AllShown made it; this page proves that the element is there to begin with.
        CReportOptionsEx shown = AllShown(c.kind);
        const std::string before = Transform(c.fixture, c.kind, shown, c.before);
        ASSERT_FALSE(before.empty());
        // Built anew and not copied from the first, so nothing the first transform may have done
        // to its options reaches the second page.
        CReportOptionsEx changed = AllShown(c.kind);
        c.change(changed.display);
        const std::string after = Transform(c.fixture, c.kind, changed, c.after);
        ASSERT_FALSE(after.empty());
        // Both answers matter: a count of 0 on the second page would mean nothing if the first had
        // not found the element.
        EXPECT_EQ(XPath(before, c.expression), c.shown);
        EXPECT_EQ(XPath(after, c.expression), c.changed);
    }
}

// ---------------------------------------------------------------- shipping

// With no folder set, the engine finds the files the build put beside the
// file holding its code (here the test program; in a host, libdossel.so):
// the set-up copies the DTD and the standard picture into a new report
// folder, the controllers' style sheet folder is that folder, and a report
// written there refers only to pictures that exist.
TEST(ReportShipping, SetUpFindsTheShippedFilesWithoutAnOverride)
{
    // The folder is kept by the class and not by an engine, so a value set earlier in the process
    // would still apply. It is therefore set before the path is asked for.
    CReportEngineEx::SetProgramXmlFolder("");
    const std::string shipped = CReportEngineEx::GetProgramXmlFolder();
    // The address of a function from the reports library identifies the module that holds its
    // code, and the files are expected in the XML folder beside that module.
    EXPECT_EQ(shipped, GetModuleFolderOf(reinterpret_cast<const void*>(&ReportTypeName)) + "/XML/");
    for (const char* name :
         {"result.xsl", "result-RTF.xsl", "result-CSV.xsl", "result-TMPro.xsl", "result2002_10_23.dtd"}) {
        SCOPED_TRACE(name);
        // Compares the built copies byte by byte with their sources, which catches a copy that is
        // missing or out of date.
        EXPECT_EQ(ReadFixtureText(shipped + name), ReadFixtureText(kShippedXmlSource + "/" + name));
    }

    // Declared before the variable that points to it, so that TMPDIR has its old value again
    // before the directory is removed.
    qvtest::TempDir temp("qvreportship-");
    qvtest::ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
    CBinderDB db;
    // No report folder is given, so the engine has to make one itself, and the changed TMPDIR
    // decides where.
    CReportEngineEx engine(&db, kSheetReportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr,
                           false);
    // Must come first: the report, picture and temporary picture folders used below exist only
    // after this call.
    ASSERT_TRUE(engine.SetupReportDirectories());
    const std::string folder = engine.GetReportFolder();
    // rfind with position 0 can match just at the start, so this checks that the folder's path
    // begins with the temporary directory.
    EXPECT_EQ(folder.rfind(temp.Path(), 0), 0u) << folder;
    EXPECT_EQ(ReadFixtureText(folder + CReportEngineEx::kReportDtdName),
              ReadFixtureText(kShippedXmlSource + "/result2002_10_23.dtd"));
    EXPECT_EQ(ReadFixtureText(engine.GetImagesFolder() + "RptTranscript.bmp"),
              ReadFixtureText(kShippedXmlSource + "/Images/RptTranscript.bmp"));

    // A slice picture the writer would have put in the temporary images.
    std::ofstream(engine.GetTempImagesFolder() + "dg1-0.jpg") << "jpeg";
    CReportOptionsEx options(eReportFullTextSearch);
    for (const char* fixture : {"transcriptannotations.xml", "imagehits.xml"}) {
        SCOPED_TRACE(fixture);
        // Named after the fixture, so the two pages lie in the same report folder without
        // overwriting one another.
        const std::string html = engine.GetReportHtmlPath(fixture);
        ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 0,
                                                .itemsPerPage = 100,
                                                .totalItems = 1,
                                                .reportType = eReportFullTextSearch,
                                                .xslFile = "result.xsl",
                                                .xmlPath = kResultXmlFixtures + fixture,
                                                .outputPath = html},
                                               options));
        const std::string text = ReadFixtureText(html);
        // Finds the relative references of the page, in src attributes and in background:url(),
        // and captures the part behind "./". That part is then looked up under the report folder,
        // where a browser would resolve it.
        static const std::regex kReference("(?:src=\"|background:url\\()\\./([^\")]+)");
        int references = 0;
        // The count goes up in the loop's own step, beside the iterator, so it includes references
        // whose file is missing.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kReference); it != std::sregex_iterator();
             ++it, ++references)
            EXPECT_TRUE(fs::is_regular_file(folder + (*it)[1].str())) << (*it)[1].str();
        // Guards the loop above: a page without references, or a pattern that no longer fits the
        // sheet, would otherwise pass unnoticed.
        EXPECT_GE(references, 1);

        // The web archive of the page carries every picture it names, read
        // back with Python's MIME parser.
        if (!qvtest::ToolAvailable("python3"))
            continue;
        const std::string archive = html + ".mht";
        // Made from the finished page, so it has to come after the transform; the pictures must
        // still be in the folders the page refers to.
        ASSERT_TRUE(engine.CreateMHTFromHtml(html, archive));
        // Prints a line for each part that is not itself a container: its Content-Location and the
        // length of its decoded content. Comparing decoded lengths checks the encoding of the
        // pictures as well as their presence.
        const auto parts = qvtest::RunToolText(
            {"python3", "-c",
             "import email,sys\n"
             "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
             "for p in m.walk():\n"
             "  if not p.is_multipart(): print(p['Content-Location'], len(p.get_payload(decode=True)))\n",
             archive},
            std::nullopt, qvtest::ToolStderr::Inherit);
        ASSERT_TRUE(parts.has_value());
        EXPECT_NE(parts->find("about:RptTranscript.bmp 3126\n"), std::string::npos) << *parts;
        if (std::string(fixture) == "imagehits.xml") {
            EXPECT_NE(parts->find("about:dg1-0.jpg 4\n"), std::string::npos) << *parts;
        }
    }
}

// ---------------------------------------------------------------- CSV

// The delimited form through the engine with the user's delimiters, read
// back by Python's csv module: a record of column names, then the items'
// fields in their columns; a delimiter inside a field is doubled as the
// embedded delimiter says; the character columns when the output kind is
// CSV.
TEST(ReportCsv, DelimitedRecordsReadBackByPythonsCsvReader)
{
    // Seventeen names, so a plain item's record has sixteen bars. In the annotations' second
    // record the author is the eighth field, and nine bars lead from there to the text in the last
    // column.
    const std::string kItemColumns = "Item|Content Type|Group|Title|Date|Location|Issues|Author|Note|Undisputed|Sources|Characters|Category|Quillmark|Quillmark Updated|Hits|Text";
    if (!qvtest::ToolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    CReportEngineEx::SetProgramXmlFolder("");
    qvtest::TempDir dir("qvreportcsv-");
    CBinderDB db;
    struct {
        const char* name;
        const char* fixture;
        EReportType kind;
        // The quote character is also used as both embedded delimiters, so one that occurs inside
        // a field is written twice.
        char separator, quote;
        // One or two bytes; the second decides whether a second terminator is set at all.
        std::string terminator;
        bool characterColumns;
        // No field of the fixtures holds a bar or a line break, so joining with '|' is unambiguous
        // and a record stays on one line.
        std::vector<std::string> expected;  // the records, fields joined by '|'
    } const cases[] = {
        {"annotations, commas", "transcriptannotations.xml", eReportAllAnnotations, ',', '"', "\r\n", false,
         {kItemColumns, "RI0|Transcript||Smith depo|2/3/2004|1:2|Fraud; Breach & Delay|jdoe|note here||||||||Two w",
          "RI1|Transcript||Smith depo|2/3/2004|1:3||jdoe|||||||||Three",
          "RI2|Transcript||Smith depo|2/3/2004|2:2||jdoe|||||||||A. Beta gamma."}},
        // A key fact's status, sources and characters have columns of their own.
        {"key facts, semicolons and ampersands", "keyfacts.xml", eReportKeyFacts2, ';', '&', "\n", false,
         {kItemColumns,
          "RI0|Key Fact||Meeting at noon|Jul 04, 2001 1:05PM||Breach & Delay|jdoe|They met, briefly; then "
          "left|Undisputed|Feb 03, 2004 Smith depo at 0:0|Widget Corp|||||",
          "RI1|Key Fact||Meeting at noon|Jul 04, 2001 1:05PM||Breach & Delay|jdoe|They met, briefly; then "
          "left|Undisputed|Feb 03, 2004 Smith depo at 0:0|Widget Corp||||at; met|"}},
        {"summaries", "transcriptsummaries.xml", eReportTxSummary, ',', '"', "\r\n", false,
         {"Transcript|Deponent|Deposition Date|Start|End|Subject|Summary",
          "Smith depo|Pat Jones|5/14/2003|1:1|1:1|Alibi|Was home", "Smith depo|Pat Jones|5/14/2003|2:1|2:1|Motive|None",
          "Smith depo|Pat Jones|5/14/2003|3:1|3:1|Later|x < y"}},
        // Every item, its character's columns after its own.
        {"characters", "charactergroups.xml", eReportCharacters, ',', '"', "\r\n", true,
         {kItemColumns + "|Name|Type|Role|Organization|Address|Phone|Cell|Email|Comment",
          "RI0|Transcript|Lee, Ann|Smith depo|5/14/2003|1:1|||||||||||Ann Le|Lee, Ann|Individual|Witness|Acme|"
          "1 High St Floor 2, Springfield|555||a@b|Says <much>",
          "RI1|Transcript|Lee, Ann|Smith depo|5/14/2003|1:2|||||||||||An|Lee, Ann|Individual|Witness|Acme|"
          "1 High St Floor 2, Springfield|555||a@b|Says <much>",
          "RI2|Document|Lee, Ann|Memo <draft>||||Bo||||||||||Lee, Ann|Individual|Witness|Acme|"
          "1 High St Floor 2, Springfield|555||a@b|Says <much>",
          "RI3|Transcript|Widget Corp|Smith depo|5/14/2003|1:1|||||||||||Ann Le|Widget Corp|Organization||Widget "
          "Corp|||||"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReportDelimiters delimiters;
        delimiters.SetFieldDelimiter(uint8_t(c.quote));
        // Together with the next line this doubles a quote inside a field. With & as the quote,
        // the issue "Breach & Delay" is written with && and the reader's doublequote turns that
        // back into one &.
        delimiters.SetEmbeddedDelimiter1(uint8_t(c.quote));
        delimiters.SetEmbeddedDelimiter2(uint8_t(c.quote));
        delimiters.SetFieldSeparator1(uint8_t(c.separator));
        // The two sub-field separators make up the "; " between several values of one field, as in
        // "Fraud; Breach & Delay". With ';' also separating the fields, the quoting has to keep
        // the two uses apart.
        delimiters.SetSubFieldSeparator1(';');
        delimiters.SetSubFieldSeparator2(' ');
        delimiters.SetRecordTerminator1(uint8_t(c.terminator[0]));
        // A zero stands for no second byte, so "\n" ends a record with one character and "\r\n"
        // with two.
        delimiters.SetRecordTerminator2(c.terminator.size() > 1 ? uint8_t(c.terminator[1]) : 0);
        CReportOptionsEx options(c.kind);
        options.display.bShowIssueNumbering = false;
        // The output kind is what adds the nine character columns; the same sheet without it stops
        // after the item columns.
        if (c.characterColumns)
            options.display.eSaveFileType = eReportSaveCsv;
        const std::string folder = dir.Path() + "/" + std::to_string(run++) + "/";
        fs::create_directories(folder);
        CReportEngineEx engine(&db, kSheetReportGuid, folder.c_str(), CReportEngineEx::GetProgramXmlFolder().c_str(),
                               nullptr, false);
        const std::string out = folder + "report.txt";
        // A cover page is asked for, yet the expected records start with the column names: the
        // delimited form has no place for a cover.
        ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 0,
                                                .itemsPerPage = 100,
                                                .totalItems = 9,
                                                .reportType = c.kind,
                                                .xslFile = "result-CSV.xsl",
                                                .xmlPath = kResultXmlFixtures + c.fixture,
                                                .outputPath = out,
                                                .coverPage = true,
                                                .delimiters = &delimiters},
                                               options));
        // Looked for in the raw bytes, because the csv reader accepts several kinds of line end
        // and would hide a wrong one.
        EXPECT_NE(ReadFixtureText(out).find(c.terminator), std::string::npos);
        // newline='' leaves the line ends to the csv module, and strict=True makes it raise on bad
        // quoting instead of guessing, which then shows as a failed tool run.
        const std::string script = std::string("import csv,sys\n"
                                               "rows=csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                                               "delimiter=sys.argv[2],quotechar=sys.argv[3],doublequote=True,"
                                               "strict=True)\n"
                                               "for r in rows: print('|'.join(r))\n");
        // Separator and quote go in as arguments, so one script serves all cases and characters
        // such as & need no escaping inside it.
        const auto read = qvtest::RunToolText({"python3", "-c", script, out, std::string(1, c.separator),
                                               std::string(1, c.quote)},
                                              std::nullopt, qvtest::ToolStderr::Inherit);
        ASSERT_TRUE(read.has_value());
        std::vector<std::string> records;
        std::istringstream lines(*read);
        for (std::string line; std::getline(lines, line);)
            records.push_back(line);
        // Compares whole records, so a surplus or missing record fails as well as a wrong field.
        EXPECT_EQ(records, c.expected);
    }
}

// ---------------------------------------------------------------- RTF

// The rich-text form through the engine, turned into plain text by
// LibreOffice: the header, then each item's fields in their order, the
// specials of the case's texts escaped and a Windows-1252 letter kept; an
// option turned off takes its field away.
TEST(ReportRtf, ReadBackByLibreOffice)
{
    // The converter is a large program that many machines lack; the test then reports itself as
    // skipped and not as passed.
    if (!qvtest::ToolAvailable("soffice"))
        GTEST_SKIP() << "soffice not installed";
    CReportEngineEx::SetProgramXmlFolder("");
    qvtest::TempDir dir("qvreportrtf-");
    CBinderDB db;
    struct {
        const char* name;
        const char* fixture;
        EReportType kind;
        bool showAuthor;
        std::vector<std::string> lines;  // in this order, each a whole line
        // A line that must not occur; empty when the case has none.
        const char* absent;
    } const cases[] = {
        {"annotations", "transcriptannotations.xml", eReportAllAnnotations, true,
         {"Smith {v} Jones\\2", "Caf\xC3\xA9 notes (All Annotations Report)", "Transcript: Smith depo", "Page:Line: 1:2",
          "Date: 2/3/2004", "Issues: Fraud; Breach & Delay", "Author: jdoe", "Note: note here",
          "Attachment: C:\\a&b.doc", "02\tTwo w", "Transcript: Smith depo", "Page:Line: 1:3"},
         ""},
        {"annotations without authors", "transcriptannotations.xml", eReportAllAnnotations, false,
         {"Transcript: Smith depo", "Issues: Fraud; Breach & Delay", "Note: note here"}, "Author: jdoe"},
        {"key facts", "keyfacts.xml", eReportKeyFacts2, true,
         {"Key Fact: Meeting at noon", "Date: Jul 04, 2001 1:05PM", "Issues: Breach & Delay", "Author: jdoe",
          "Description: They met, briefly; then left", "Status: Undisputed",
          "Source: Feb 03, 2004 Smith depo at 0:0 Q. Where were you that night?", "Characters: Widget Corp"},
         ""},
        {"summaries", "transcriptsummaries.xml", eReportTxSummary, true,
         {"TxSummary: Smith depo", "Deponent: Pat Jones", "Start: 1:1", "End: 1:1", "Subject: Alibi",
          "Summary: Was home", "Start: 2:1", "End: 2:1", "Subject: Motive", "Summary: None", "Start: 3:1",
          "Summary: x < y"},
         ""},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReportOptionsEx options(c.kind);
        // Braces and the backslash are RTF's own control characters. Unescaped they would open
        // groups or start a control word, and the first expected line would not come out as
        // written.
        options.display.strProjectName = "Smith {v} Jones\\2";
        // The options take the byte E9, and the text read back has the UTF-8 pair C3 A9 for the
        // same letter. This covers the way from the code page through the RTF to Unicode.
        options.display.strTitle = "Caf\xE9 notes";  // Windows-1252
        options.display.transcripts.bPageLine = options.display.transcripts.bRange = true;
        // Given by position; the second value is the author's switch, which the case without
        // authors turns off while the other fields stay.
        options.display.annotations = {true, c.showAuthor, true, true, true};
        options.display.bShowIssueNumbering = false;
        options.display.keyFacts.bDescription = options.display.keyFacts.bSources = true;
        const std::string folder = dir.Path() + "/" + std::to_string(run++) + "/";
        fs::create_directories(folder);
        CReportEngineEx engine(&db, kSheetReportGuid, folder.c_str(), CReportEngineEx::GetProgramXmlFolder().c_str(),
                               nullptr, false);
        const std::string out = folder + "report.rtf";
        ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 0,
                                                .itemsPerPage = 100,
                                                .totalItems = 9,
                                                .reportType = c.kind,
                                                .xslFile = "result-RTF.xsl",
                                                .xmlPath = kResultXmlFixtures + c.fixture,
                                                .outputPath = out},
                                               options));
        // The profile lies in the test's own directory, so the user's settings and a LibreOffice
        // already running do not interfere. The converted file keeps the name and takes the new
        // ending, hence report.txt.
        ASSERT_TRUE(qvtest::RunTool({"soffice", "--headless", "-env:UserInstallation=file://" + dir.Path() + "/profile",
                                     "--convert-to", "txt:Text (encoded):UTF8", "--outdir", folder, out}));
        std::string text = ReadFixtureText(folder + "report.txt");
        // The encoded text filter may put a UTF-8 byte order mark in front, which would spoil the
        // comparison of the first line.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // getline splits at the line feed and leaves a carriage return behind, which would
            // make whole-line comparisons fail.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        // The search moves forward through the lines and does not start over. "Transcript: Smith
        // depo" stands twice in the first case, and the second one must be found after the first
        // item's text.
        auto at = lines.begin();
        for (const std::string& expected : c.lines) {
            at = std::find(at, lines.end(), expected);
            EXPECT_NE(at, lines.end()) << "missing or out of order: " << expected << "\n" << text;
            // Leaves before the step below, since advancing an iterator past the end is undefined.
            // The remaining lines could not be found in order anyway.
            if (at == lines.end())
                break;
            ++at;
        }
        if (*c.absent) {
            // Searches the whole text and not just the part behind the last match, so the line may
            // not occur before it either.
            EXPECT_EQ(std::find(lines.begin(), lines.end(), c.absent), lines.end());
        }
    }
}

// ---------------------------------------------------------------- TMPro

// The timeline form through the engine, read by Python's csv module as
// tab-separated records: the column names, then one record per key fact
// with its TMPro dates; a report without key facts has the names only.
TEST(ReportTmpro, KeyFactRecordsReadBackAsTabSeparated)
{
    if (!qvtest::ToolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    CReportEngineEx::SetProgramXmlFolder("");
    qvtest::TempDir dir("qvreporttmpro-");
    CBinderDB db;
    // Ten names, which form the complete output when the fixture holds no key fact.
    const std::string names = "Start Date|Start Time|End Date|End Time|Fact|Description|Sources|Characters|Issues|Status";
    // The fact's date "Jul 04, 2001 1:05PM" is split into "04 Jul 2001" and "1:05PM". It has no
    // end, so the end date and time stay empty and three bars follow the time.
    const std::string fact = "04 Jul 2001|1:05PM|||Meeting at noon|They met, briefly; then left|Feb 03, 2004 Smith depo "
                             "at 0:0|Widget Corp|Breach & Delay|Undisputed";
    struct {
        const char* fixture;
        EReportType kind;
        std::vector<std::string> expected;
    } const cases[] = {
        {"keyfacts.xml", eReportCaseTimeline, {names, fact, fact}},
        {"transcriptannotations.xml", eReportAllAnnotations, {names}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        CReportOptionsEx options(c.kind);
        options.display.bShowIssueNumbering = false;
        const std::string folder = dir.Path() + "/" + std::to_string(run++) + "/";
        fs::create_directories(folder);
        CReportEngineEx engine(&db, kSheetReportGuid, folder.c_str(), CReportEngineEx::GetProgramXmlFolder().c_str(),
                               nullptr, false);
        const std::string out = folder + "report.txt";
        ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 0,
                                                .itemsPerPage = 100,
                                                .totalItems = 9,
                                                .reportType = c.kind,
                                                .xslFile = "result-TMPro.xsl",
                                                .xmlPath = kResultXmlFixtures + c.fixture,
                                                .outputPath = out},
                                               options));
        const std::string text = ReadFixtureText(out);
        // Equal numbers of line feeds and carriage returns are what records ending in CR LF give.
        // It is checked on the raw text, as the csv reader does not show which line end it met.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
        // QUOTE_NONE treats quotation marks as ordinary characters, so tabs and line ends alone
        // divide the text, and a tab left inside a field would show as an extra column.
        const auto read = qvtest::RunToolText({"python3", "-c",
                                               "import csv,sys\n"
                                               "for r in csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                                               "delimiter='\\t',quoting=csv.QUOTE_NONE,strict=True):\n"
                                               "  print('|'.join(r))\n",
                                               out},
                                              std::nullopt, qvtest::ToolStderr::Inherit);
        ASSERT_TRUE(read.has_value());
        std::vector<std::string> records;
        std::istringstream lines(*read);
        for (std::string line; std::getline(lines, line);)
            records.push_back(line);
        EXPECT_EQ(records, c.expected);
    }
}

}  // namespace
