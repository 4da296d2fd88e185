// The report engine's search reports over a case made from the template,
// with a search engine of the test's own that records what it is asked and
// answers rows; and a whole report (rows, result XML, transform) read back
// with xmllint.
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/reports/tests/reportfixture.h"

#include "binderdb/binderdbmanager.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/caseinterfaces.h"
#include "caselib/reports/percasemakers.h"
#include "caselib/reports/qvsearchclientmgr.h"
#include "caselib/reports/reportctlr.h"
#include "transcript/tests/ptxfixture.h"

#include "binderdb/datagroup.h"
#include "caselib/framework/options.h"
#include "caselib/reports/reportmanager.h"
#include "search/searchsd.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "util/settings.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Serves both as the engine's own GUID and as the report GUID passed to its calls, so queries on
// QVReportResultItems can select a test's rows by it.
const char kSearchGuid[] = "{d0000000-0000-0000-0000-000000000004}";

// Records the scope and context it is given; answers its rows.
class CFakeSearch : public CSearchSD {
public:
    // Appends the rows before it returns the preset result, so a test can pair real rows with a
    // failing code. A row the set refuses ends the call with ESCR_RESULT_SET_FAILED, whatever
    // result holds.
    int32_t Search(const std::string& query, CSearchResultSet& results, int32_t scopeGroup,
                   int32_t scopeFlags) override {
        lastQuery = query;
        lastGroup = scopeGroup;
        lastFlags = scopeFlags;
        // Read from the set at the time of the call, which shows whether the engine switched
        // conflation before it searched and not afterwards.
        lastConflated = results.IsConflated();
        for (const SResultSetRow& row : rows)
            if (!results.Append(row))
                return ESCR_RESULT_SET_FAILED;
        return result;
    }
    // Sets the count even when result is a failure, so a caller that ignores the code would pass
    // on a plausible number. ContentMask uses this in its last check.
    int32_t SearchCount(const std::string& query, uint32_t& count, int32_t scopeGroup, int32_t scopeFlags) override {
        lastQuery = query;
        lastGroup = scopeGroup;
        lastFlags = scopeFlags;
        count = static_cast<uint32_t>(rows.size());
        return result;
    }
    void SetContextOptions(uint32_t lines, uint32_t pairs, bool page, uint32_t width, uint32_t height,
                           uint32_t textLines, bool textPage, bool align) override {
        // Positional, in the member order of SSearchContext; the expected contexts in the tests
        // below are written in the same order.
        context = {lines, pairs, page, width, height, textLines, textPage, align};
        contextSet = true;
    }

    // What the next search answers, in this order. The set is not cleared between calls, so
    // repeated searches give the same rows.
    std::vector<SResultSetRow> rows;
    int32_t result = ESCR_OK;
    std::string lastQuery;
    // Starts at -1 so that "not asked yet" differs from a stored group, which the tests recognise
    // by an id above 0.
    int32_t lastGroup = -1;
    int32_t lastFlags = -1;
    bool lastConflated = false;
    SSearchContext context;
    // Tells a context that was given from one left at its defaults, which the values alone could
    // not show.
    bool contextSet = false;
};

// Builds a hit whose l1 to l4 come out as Location1 to Location4 of the report table. Hit(1, 1,
// 256, 260, 250, 300), for example, is later read back as "1|1|256|260|250|300" behind its item
// index.
SResultSetRow Hit(uint16_t kind, uint32_t item, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
    SResultSetRow row;
    row.score = 0;
    row.localId = item;
    row.docType = kind;
    row.page = 1;
    row.position = l1;
    row.position2 = l2;
    row.contextStart = l3;
    row.contextEnd = l4;
    return row;
}

// The four switches together. ContentMask takes eTranscripts out with & ~ to see what the mask
// loses.
const uint32_t kAllSwitches = ESearchTypeSwitch::eTranscripts | ESearchTypeSwitch::eResearch |
                              ESearchTypeSwitch::eDocuments | ESearchTypeSwitch::ePleadings;

class ReportSearchTest : public reptest::ReportCaseTest {
protected:
    // Adds one transcript, two documents, one key fact and one annotation on the transcript. A
    // case report counts the first three kinds, 1 + 2 + 1 = 4 items, and WholeCaseReportToHtml
    // depends on that total. The & and < in the names make the XML writer escape them.
    void SetUp() override {
        ReportCaseTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // inserts would run on a case that was not made.
        if (HasFatalFailure())
            return;
        Sqlite("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent,"
               " DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES"
               " (1, 'g1', 0, 0, 'Beta', '', '', '', '', '', '', '', '');"
               "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags,"
               " NumImages) VALUES (1, 'd1', 'Doc & B', 'Letter', '', '', '', '', 0, 1),"
               " (2, 'd2', 'Doc A', '', '', '', '', '', 0, 1);"
               "INSERT INTO KeyFact (KeyFactId, Title, Description, IsUndisputed, UserId) VALUES"
               " (1, 'KF <Zeta>', '', 1, 1);"
               "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1,"
               " RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache,"
               " RepresentativeTextCache, IsQuickMark) VALUES (3, 1, 1, 'deposition', '', 0, 0, 0, 0, 0, 0, '', 0);");
        // Comes after the inserts, so the rows are already in the database when the fixture opens
        // it.
        Open();
    }
    // Makes an engine on the fixture's database with its report folder under the test's temporary
    // directory. No style sheet folder is given, since the tests that use this helper transform
    // nothing.
    CReportEngineEx Engine(bool excludeRealtime = false) {
        return CReportEngineEx(&Db(), kSearchGuid, (m_dir.Path() + "/rep").c_str(), nullptr, nullptr,
                               excludeRealtime);
    }
    // Filters that narrow nothing, with the notes switched on explicitly. Tests start from these
    // and take away the part they examine. The search text is the one expected back in lastQuery.
    static CReportFilters Everything() {
        CReportFilters f;
        f.dataGroup.SetAllNotes(true);
        f.strSearchText = "deposition";
        return f;
    }
};

// The mask of the content to search, and when the group is stored for it.
TEST_F(ReportSearchTest, ContentMask) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*adjust)(CReportFilters&);
        uint32_t switches;
        bool excludeRealtime;
        uint32_t mask;
        // Whether the engine should have stored the data group and passed its id along with the
        // mask.
        bool stored;
    };
    // A selection that narrows nothing gives 0xFFFF, with or without realtime transcripts, and not
    // the sum of the single bits. Narrowed ones give just their bits: without the transcript
    // switch 0x3E, without notes 0x6F, with one chosen document 0x3D, and with the research switch
    // but no key facts 0x14.
    const Case cases[] = {
        {"everything", [](CReportFilters&) {}, kAllSwitches, false, 0xFFFF, false},
        {"everything without realtime", [](CReportFilters&) {}, kAllSwitches, true, 0xFFFF, false},
        {"no transcript switch", [](CReportFilters&) {}, kAllSwitches & ~ESearchTypeSwitch::eTranscripts, false,
         0x2 | 0x4 | 0x8 | 0x10 | 0x20, true},
        {"no notes", [](CReportFilters& f) { f.dataGroup.SetAllNotes(false); }, kAllSwitches, true,
         0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x40, false},
        {"some documents",
         [](CReportFilters& f) { f.dataGroup.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({2}); },
         kAllSwitches, false, 0x1 | 0x4 | 0x8 | 0x10 | 0x20, true},
        {"no key facts", [](CReportFilters& f) { f.dataGroup.SelectAll(EGroupCategory::eKeyFacts, false); },
         ESearchTypeSwitch::eResearch, false, 0x4 | 0x10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Engine, filters and search are made anew for each case, so that neither a group nor a
        // recorded value carries over.
        CReportEngineEx engine = Engine(c.excludeRealtime);
        CReportFilters filters = Everything();
        c.adjust(filters);
        CFakeSearch search;
        search.rows = {Hit(1, 1, 0, 0, 0, 0), Hit(1, 1, 5, 5, 0, 0)};
        EXPECT_EQ(engine.CountSearchHits(filters, &search, c.switches, nullptr), 2u);
        // The fake keeps the flags signed, as the interface passes them; the cast avoids a
        // comparison of signed with unsigned.
        EXPECT_EQ(static_cast<uint32_t>(search.lastFlags), c.mask);
        // A positive group id reached the search exactly when the case expects one. The next check
        // then finds the table empty, so the group lived no longer than the call.
        EXPECT_EQ(search.lastGroup > 0, c.stored);
        EXPECT_EQ(search.lastQuery, "deposition");
        // The stored group is gone again, and the caller's never stored.
        EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QvGroup;"), "0\n");
        EXPECT_EQ(filters.dataGroup.GetId(), CDataGroup::kNewGroupId);
    }
    // The fake sets the count to 1 here and still reports a syntax error. The engine has to go by
    // the code and answer 0.
    CReportEngineEx engine = Engine();
    CReportFilters filters = Everything();
    CFakeSearch failing;
    failing.rows = {Hit(1, 1, 0, 0, 0, 0)};
    failing.result = ESCR_QUERY_SYNTAX;
    EXPECT_EQ(engine.CountSearchHits(filters, &failing, kAllSwitches, nullptr), 0u);
}

// The context options' tables: which values the search engine is given,
// and when it is not told at all.
TEST_F(ReportSearchTest, ContextFromOptions) {
    // The same options object is built up step by step, and each check relies on the switches set
    // before it, so the order of the blocks matters.
    CReportContextOptions c;
    // Neither transcript switch: all zero, but set.
    SSearchContextChoice choice = SearchContextFromOptions(c);
    EXPECT_TRUE(choice.set);
    EXPECT_EQ(choice.context, SSearchContext{});
    // Additional context without showing the text: not set.
    c.transcripts.bAddlContext = true;
    EXPECT_FALSE(SearchContextFromOptions(c).set);
    // ... and with it but no way chosen: not set either.
    c.transcripts.bShowAnnotText = true;
    EXPECT_FALSE(SearchContextFromOptions(c).set);
    // The first way of choosing context that completes the transcript options: the 3 pairs now
    // arrive as txQAPairs.
    c.transcripts.bUseQAPairs = true;
    c.transcripts.numQAPairs = 3;
    choice = SearchContextFromOptions(c);
    EXPECT_TRUE(choice.set);
    EXPECT_EQ(choice.context.txQAPairs, 3u);
    // Lines win over pairs. bUseQAPairs is still on with 3 pairs, yet txQAPairs drops to 0 and the
    // pairs survive as the includeQAPairs flag alone.
    c.transcripts.bUseLines = true;
    c.transcripts.numLines = 7;
    c.transcripts.bIncludeQAPairs = true;
    choice = SearchContextFromOptions(c);
    EXPECT_EQ(choice.context.txLines, 7u);
    EXPECT_EQ(choice.context.txQAPairs, 0u);
    EXPECT_TRUE(choice.context.includeQAPairs);
    // The entire page outranks both other ways: the 7 lines and the include flag are dropped
    // although their switches stay on.
    c.transcripts.bEntirePage = true;
    choice = SearchContextFromOptions(c);
    EXPECT_TRUE(choice.context.txWholePage);
    EXPECT_EQ(choice.context.txLines, 0u);
    EXPECT_FALSE(choice.context.includeQAPairs);

    // Images and texts.
    c.imageDocs.bAddlContext = c.imageDocs.bShowAnnot = true;
    c.imageDocs.numWidth = 30;
    c.imageDocs.numHeight = 20;
    c.textDocs.bAddlContext = c.textDocs.bShowAnnotText = true;
    c.textDocs.numLines = 4;
    choice = SearchContextFromOptions(c);
    EXPECT_EQ(choice.context.imageWidth, 30u);
    EXPECT_EQ(choice.context.imageHeight, 20u);
    EXPECT_EQ(choice.context.textLines, 4u);
    EXPECT_FALSE(choice.imageWholePage);
    // The two whole-page switches travel differently. For texts the flag is in the context itself;
    // for images it is in the choice beside it, and the context's width falls from 30 to 0.
    c.imageDocs.bEntirePage = c.textDocs.bEntirePage = true;
    choice = SearchContextFromOptions(c);
    EXPECT_EQ(choice.context.imageWidth, 0u);
    EXPECT_TRUE(choice.imageWholePage);
    EXPECT_TRUE(choice.context.textWholePage);
    EXPECT_EQ(choice.context.textLines, 0u);
    // The whole image page also depends on the image being shown: bEntirePage and bAddlContext are
    // still on here, and the flag goes off nevertheless.
    c.imageDocs.bShowAnnot = false;
    EXPECT_FALSE(SearchContextFromOptions(c).imageWholePage);
}

// The search's rows reach the report table; note and key-fact hits without
// their context locations; a failing search code does not stop the report;
// no search engine fails it; kind 7 always asks for its fixed context.
TEST_F(ReportSearchTest, SearchReportWritesItsRows) {
    CReportEngineEx engine = Engine();
    CReportFilters filters = Everything();
    CFakeSearch search;
    // One hit for each treatment: kinds 1 and 2 keep four locations, kinds 8 and 10 keep the first
    // two and have 0 stored for the others. Hit(8, 3, 1, 2, 3, 4) therefore becomes "8|3|1|2|0|0".
    search.rows = {Hit(1, 1, 256, 260, 250, 300), Hit(8, 3, 1, 2, 3, 4), Hit(10, 1, 5, 6, 7, 8),
                   Hit(2, 1, 11, 12, 13, 14)};
    // The fake has already appended its four rows when it returns this code, so the report must
    // still succeed and hold them.
    search.result = ESCR_NO_PASSAGES;
    CReportOptionsEx options(eReportFullTextSearch);
    ASSERT_TRUE(engine.CreateSearchReport(kSearchGuid, &options, &filters, &search, false, kAllSwitches, nullptr));
    // Ordered by the item index, which starts at 0 and follows the order in which the search gave
    // its hits.
    EXPECT_EQ(Sqlite("SELECT ReportItemIndex, ItemType, ItemID, Location1, Location2, Location3, Location4 FROM"
                     " QVReportResultItems WHERE ReportGUID = '" +
                     std::string(kSearchGuid) + "' ORDER BY ReportItemIndex;"),
              "0|1|1|256|260|250|300\n1|8|3|1|2|0|0\n2|10|1|5|6|0|0\n3|2|1|11|12|13|14\n");
    EXPECT_EQ(static_cast<uint32_t>(search.lastFlags), 0xFFFFu);

    EXPECT_FALSE(engine.CreateSearchReport(kSearchGuid, &options, &filters, nullptr, false, kAllSwitches, nullptr));

    // The hits report is not given the options object, so the 9 lines set next have no way into it
    // and the fixed context below must arrive.
    CFakeSearch hits;
    options.context.transcripts.numLines = 9;
    ASSERT_TRUE(engine.CreateSearchHitsReport(kSearchGuid, &filters, &hits, false, kAllSwitches, nullptr));
    ASSERT_TRUE(hits.contextSet);
    EXPECT_EQ(hits.context, (SSearchContext{2, 0, false, 1024, 40, 2, false, false}));
    // This search has no rows, and the count under the same GUID is 0 although the full-text
    // report above wrote four. A new run replaces the rows of the earlier one.
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + std::string(kSearchGuid) +
                     "';"),
              "0\n");
}

// The quick search's set is the engine's until it is handed to the report
// manager under the result name.
TEST_F(ReportSearchTest, QuickSearchHandsItsSetOn) {
    CReportEngineEx engine = Engine();
    CFakeSearch search;
    search.rows = {Hit(1, 1, 1, 2, 3, 4)};
    CBinderQuickSearchOpt quick;
    // With the line limit off the context has 0 lines and takes the 4 pairs; the expected value
    // below shows both.
    quick.UseLineLimit = false;
    quick.QAPairs = 4;
    quick.ExhibitPixels = true;
    ASSERT_TRUE(engine.RunQuickSearch(quick, "term", "quick-1", &search));
    EXPECT_EQ(search.context, (SSearchContext{0, 4, false, 10, 40, 10, false, false}));
    // The whole case: every content kind, realtime transcripts included.
    EXPECT_EQ(search.lastFlags, 0x3F);
    // The engine gives the set up on the first call. A second call answers null, which is checked
    // below.
    CSearchResultSetFromDB* results = engine.TakeSearchResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Count(), 1u);
    // The same object must be found under the name given to RunQuickSearch, not a copy of it.
    EXPECT_EQ(CReportManager::GetInstance().Find("quick-1"), results);
    EXPECT_EQ(engine.TakeSearchResults(), nullptr);
    // The set is given back through the manager that now knows it, and not deleted directly.
    CReportManager::GetInstance().Release(results);

    // An unreadable query makes the quick search itself fail, unlike ESCR_NO_PASSAGES in the
    // full-text report, which the engine lets pass.
    search.result = ESCR_QUERY_SYNTAX;
    EXPECT_FALSE(engine.RunQuickSearch(quick, "(", "quick-2", &search));
}

// The quick search conflates as the search pane does: a quoted text always,
// another as the user's AutoConflateSearchHits says (AutoConflateReportHits
// is the reports' and plays no part). The switch reaches the set the search
// fills and the set handed on.
TEST_F(ReportSearchTest, QuickSearchConflatesAsTheUserChose) {
    // Declared before the environment variable that names it, so at the end of the test the
    // variable is restored first and the directory is removed after it.
    qvtest::TempDir registry{"qvquickreg-"};
    qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", registry.Path().c_str());
    // The root key path is global to the process; it is kept here and put back at the end for the
    // tests that follow.
    const auto oldRoot = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Quick Search Test"));
    struct Case {
        bool searchHits;
        bool reportHits;
        const char* text;
        bool conflated;
    };
    // The first two cases set the two options against each other, so that reading the wrong one
    // fails. The third has both off and still expects conflation, because its text is quoted.
    const Case cases[] = {
        {false, true, "term", false},
        {true, false, "term", true},
        {false, false, "\"exact term\"", true},
        {true, true, "\"exact term\"", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.searchHits ? " with" : " without") + " AutoConflateSearchHits");
        CSearchOptionsCore stored;
        stored.AutoConflateSearchHits = c.searchHits;
        stored.AutoConflateReportHits = c.reportHits;
        // Saved before the engine searches: RunQuickSearch takes no conflation argument, so the
        // stored option is its way to learn the choice.
        ASSERT_TRUE(stored.SaveAndNotify(false));
        CReportEngineEx engine = Engine();
        CFakeSearch search;
        search.rows = {Hit(1, 1, 1, 2, 3, 4)};
        // Starts at the opposite of what is expected, so the check below cannot pass if the search
        // was not called.
        search.lastConflated = !c.conflated;
        // A name for each case, since the report manager finds sets by name.
        const std::string name = "quick-c" + std::to_string(++n);
        ASSERT_TRUE(engine.RunQuickSearch(CBinderQuickSearchOpt(), c.text, name, &search));
        EXPECT_EQ(search.lastConflated, c.conflated);
        CSearchResultSetFromDB* results = engine.TakeSearchResults();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->IsConflated(), c.conflated);
        CReportManager::GetInstance().Release(results);
    }
    // The stores are closed while their directory and the environment variable still exist; both
    // go when the test returns.
    platform::registry::CloseStores();
    SetSettingsRootKeyPath(oldRoot);
}

// A whole case report: rows into the table, the result XML into the report
// folder, the XML through a style sheet into HTML; each read back with
// xmllint.
TEST_F(ReportSearchTest, WholeCaseReportToHtml) {
    const std::string folder = m_dir.Path() + "/rep/";
    const std::string xsl = m_dir.Path() + "/xsl/";
    std::filesystem::create_directories(xsl);
    std::filesystem::create_directories(folder);  // a given report folder is the caller's
    // A small sheet of the test's own: the title parameter as heading and one table row for each
    // ResultItem. The checks thus depend on the XML and on the passed parameter, not on the
    // shipped layout.
    qvtest::WriteText(xsl + "result.xsl",
                      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "<xsl:output method=\"html\"/><xsl:param name=\"g_szReportTitle\"/>"
                      "<xsl:template match=\"/\"><html><body><h1><xsl:value-of select=\"$g_szReportTitle\"/></h1>"
                      "<table><xsl:for-each select=\"//ResultItem\"><tr><td><xsl:value-of select=\"@ContentType\"/>"
                      "</td></tr></xsl:for-each></table></body></html></xsl:template></xsl:stylesheet>");
    CReportEngineEx engine(&Db(), kSearchGuid, folder.c_str(), xsl.c_str(), nullptr, false);
    CReportFilters filters;
    CReportOptionsEx options(eReportCase);
    // The ampersand has to pass through the sheet's parameter and the HTML output and be read back
    // as a single &.
    options.display.strTitle = "Smith & Jones";
    ASSERT_TRUE(engine.CreateCaseReport(kSearchGuid, &options, &filters));
    // The next free index equals the number of items written, numbered from 0: one transcript, two
    // documents and one key fact give 4.
    ASSERT_EQ(engine.GetNextItemIndex(), 4u);

    const std::string xmlPath = engine.GetReportXmlPath("result");
    // Both ends of the range belong to it, so 0 to 3 gives four items, as the count below
    // confirms.
    ASSERT_TRUE(engine.GenerateReportXML({.first = 0,
                                          .last = 3,
                                          .xmlPath = xmlPath,
                                          .options = &options,
                                          .reportName = kSearchGuid,
                                          .xmlOutput = true}));
    // Also kept as the reference for the failed write further down.
    const std::string xml = qvtest::ReadText(xmlPath);
    ASSERT_TRUE(reptest::WellFormed(xml));
    EXPECT_EQ(reptest::XPath(xml, "count(//ResultItem)").value_or("?"), "4");
    EXPECT_EQ(reptest::XPath(xml, "string(/ReportResult/@GUID)").value_or("?"), kSearchGuid);

    const std::string html = engine.GetReportHtmlPath("result");
    ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 1,
                                            .itemsPerPage = 50,
                                            .totalItems = 4,
                                            .reportType = eReportCase,
                                            .xslFile = "result.xsl",
                                            .xmlPath = xmlPath,
                                            .outputPath = html},
                                           options));
    // Asks xmllint's HTML parser, takes off the newline it adds to the answer, and gives "?" when
    // the tool fails, which equals none of the expected values.
    auto query = [&](const std::string& expression) {
        auto out = qvtest::RunToolText({"xmllint", "--html", "--nonet", "--xpath", expression, html});
        if (out && !out->empty() && out->back() == '\n')
            out->pop_back();
        return out.value_or("?");
    };
    EXPECT_EQ(query("count(//tr)"), "4");
    EXPECT_EQ(query("string(//h1)"), "Smith & Jones");
    EXPECT_EQ(query("string(//tr[1]/td)"), "Transcript");

    // A write failing midway leaves the earlier XML as it was; one that
    // cannot happen at all fails too.
    {
        // Kept in a block of its own, so that the reading back after it is done without the
        // faults.
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC, "result.xml");
        EXPECT_FALSE(engine.GenerateReportXML({.first = 0,
                                               .last = 3,
                                               .xmlPath = xmlPath,
                                               .options = &options,
                                               .reportName = kSearchGuid,
                                               .xmlOutput = true}));
    }
    EXPECT_EQ(qvtest::ReadText(xmlPath), xml);
    // The folder of this path was not created, so the writer cannot put a file there and has to
    // report it.
    EXPECT_FALSE(engine.GenerateReportXML({.first = 0,
                                           .last = 3,
                                           .xmlPath = m_dir.Path() + "/missing/folder/result.xml",
                                           .options = &options,
                                           .reportName = kSearchGuid,
                                           .xmlOutput = true}));
}

}  // namespace

namespace {

// A search report as the product runs it: the case's word index built by
// the word-index manager the reports library makes for an opened case,
// registered as the project manager registers it, and the report
// controller's full-text report searching through it. The rows are the
// index's hits of the word, one per transcript that holds it, with their
// places; a word the case does not hold gives none.
TEST_F(ReportSearchTest, SearchReportOverTheCaseWordIndex) {
    const std::string noise = m_dir.Path() + "/noise-words.txt";
    ASSERT_TRUE(ptxfixture::WriteFile(noise, {'t', 'h', 'e', '\r', '\n'}));
    // Set on the class and not on an object, so it outlasts this test unless it is reset, which
    // the last line does.
    bnd::CQVSearchClientMgr::SetNoiseWordFile(noise);
    qvtest::ScopedEnv registryEnv("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    // The fixture's documents have no packages for the index to read.
    Sqlite("DELETE FROM Document;"
           "INSERT INTO WIVersion (Version, Minor) VALUES (2, 2);"
           "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent,"
           " DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES"
           " (2, 'g2', 0, 0, 'Gamma', '', '', '', '', '', '', '', ''),"
           " (3, 'g3', 0, 0, 'Delta', '', '', '', '', '', '', '', '');");
    // Page 2 of g1 and page 1 of g3 hold the word; g2 does not.
    const std::string folder = CBinderContentFiles(m_project).GetTranscriptFolder();
    std::filesystem::create_directories(folder);
    // Writes a transcript of two pages with the word on page wordPage. Page numbers start at 1, so
    // 0 matches none and leaves the word out. The assertion inside ends just the lambda.
    auto writeTranscript = [&](const std::string& guid, int wordPage) {
        ptxfixture::Spec spec;
        for (uint32_t n = 1; n <= 2; ++n) {
            ptxfixture::Record record;
            record.lines = {{1, "Q.  Where were you that night?", {}},
                            {2, int(n) == wordPage ? "A.  I saw the zebracorn there." : "A.  At home.", {}}};
            record.classes = {0x1002, 0x1004};
            spec.pages.push_back({n, ptxfixture::EncodeRecord(record), {}, 0});
        }
        ASSERT_TRUE(ptxfixture::WriteFile(folder + guid + ".ptx", ptxfixture::Build(spec, m_dir.Path())));
    };
    writeTranscript("g1", 2);
    writeTranscript("g2", 0);
    writeTranscript("g3", 1);

    // The makers are a process-wide table. They are saved here and put back once the controller
    // has been made with the library's own.
    const bnd::SPerCaseManagerMakers before = bnd::GetPerCaseManagerMakers();
    bnd::InstallReportsPerCaseMakers();
    auto registry = ::GetObjectRegistry();
    bnd::SWordIndexManagerArgs args;
    args.db = &Db();
    args.registry = registry;
    auto made = bnd::GetPerCaseManagerMakers().wordIndexManager(false, args);
    // The maker answers a general pointer, and the index is needed by its own interface for
    // UpdateIndex. Both pointers share one object.
    auto index = std::dynamic_pointer_cast<IWordIndexManager>(made);
    ASSERT_TRUE(index);
    // The database, the index and the controller are registered before GetReportController is
    // asked, since that call gets no arguments that would name them.
    ASSERT_TRUE(registry->Register(std::make_shared<CBinderDBShell>(&Db()), false));
    ASSERT_TRUE(registry->Register(made, false));
    ASSERT_TRUE(registry->Register(bnd::GetPerCaseManagerMakers().reportController(false), false));
    bnd::SetPerCaseManagerMakers(before);
    auto reports = bnd::GetReportController();
    ASSERT_TRUE(reports);
    // Filled after the transcripts are on disk and before the first search; without it the
    // searches below would have no words to look through.
    ASSERT_TRUE(index->UpdateIndex(true, false, true, false));

    CReportOptionsEx options(eReportFullTextSearch);
    CReportFilters filters = Everything();
    filters.strSearchText = "zebracorn";
    EXPECT_EQ(reports->GetSearchResultCount(&filters), 2u);
    ASSERT_TRUE(reports->RunReport(eReportFullTextSearch, kSearchGuid, &options, &filters));
    // The upper 16 bits of Location1 hold the page counted from 0: the word on page 2 of g1 gives
    // "1:1:1", the one on page 1 of g3 gives "1:3:0". Transcript 2 has no row.
    EXPECT_EQ(Sqlite(std::string("SELECT ItemType || ':' || ItemID || ':' || (Location1 >> 16) FROM"
                                 " QVReportResultItems WHERE ReportGUID = '") +
                     kSearchGuid + "' ORDER BY ReportItemIndex;"),
              "1:1:1\n1:3:0\n");

    // Runs under the same GUID as the report before, so the count of 0 also shows that its two
    // rows were removed.
    filters.strSearchText = "okapi";
    ASSERT_TRUE(reports->RunReport(eReportFullTextSearch, kSearchGuid, &options, &filters));
    EXPECT_EQ(Sqlite(std::string("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '") + kSearchGuid +
                     "';"),
              "0\n");

    // The test's own holds on the controller and the index are dropped before the registry that
    // also holds them is released.
    reports.reset();
    index.reset();
    made.reset();
    ReleaseObjectRegistry();
    bnd::CQVSearchClientMgr::SetNoiseWordFile({});
}

}  // namespace
