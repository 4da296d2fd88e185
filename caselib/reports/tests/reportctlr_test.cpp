// The report controller of a local case, found through the registry under
// IReportManager: the host's views and their staleness on the case's change
// events, the periodic refresh, reports over one content item, printed
// reports handed to the host by the report event, and saved report files.
// The case is made from the template with its rows put in by sqlite3; the
// rows a report writes are read back with sqlite3 and the files with
// xmllint and Python's MIME parser.
#include "caselib/reports/qvreportctlr.h"
#include "caselib/reports/characterdatahandler.h"
#include "testsupport/logwatch.h"
#include "platform/fs/faultfs.h"
#include "search/lookuptable.h"
#include "binderdb/datagroup.h"

#include <cerrno>
#include "caselib/reports/tests/reportenginerows.h"
#include "caselib/reports/tests/reportfixture.h"

#include "binderdb/binderdbevent.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/binderuserinfo.h"
#include "caselib/framework/options.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/reports/quillmarkreport.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportevent.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/reports/wordindexevent.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The style sheet the tests transform with: one table row per result item.
const char kResultXsl[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/><xsl:param name=\"g_szReportTitle\"/><xsl:param name=\"g_szUser\"/>"
    "<xsl:template match=\"/\"><html><body><h1><xsl:value-of select=\"$g_szReportTitle\"/></h1>"
    "<p><xsl:value-of select=\"$g_szUser\"/></p>"
    "<table><xsl:for-each select=\"//ResultItem\"><tr><td><xsl:value-of select=\"@ContentType\"/>"
    "</td></tr></xsl:for-each></table></body></html></xsl:template></xsl:stylesheet>";
const char kCsvXsl[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:for-each select=\"//ResultItem\">"
    "<xsl:value-of select=\"@ContentType\"/><xsl:text>&#10;</xsl:text></xsl:for-each></xsl:template>"
    "</xsl:stylesheet>";

class User : public IBinderUserInfo {
public:
    int32_t GetUserId() const override { return 1; }
    QVFC::LIdent GetUserIdent() const override { return {}; }
    std::string GetUserName() const override { return "jdoe"; }
    int32_t GetUserType() const override { return 5; }
    int32_t GetAccessLevel() const override { return 5; }
    bool HasRolePermission(const std::string&) const override { return true; }
};

// A report view of the host.
class View : public IReportView {
public:
    View(EReportType kind, std::string guid, bool open = true) : kind(kind), guid(std::move(guid)), open(open)
    {
        filters.bAllIssuesSelected = true;
        filters.bAllAuthorsSelected = true;
        filters.bIncludeQuickHits = true;
        filters.bIncludeAnnotsWithNoIssues = true;
    }
    void SetCurrentItemIndex(int32_t index) override { selected.push_back(index); }
    EReportType GetReportType() override { return kind; }
    CReportOptionsEx* GetOptions() override { return &options; }
    CReportFilters* GetFilters() override { return &filters; }
    void SetViewValue(uintptr_t v) override { value = v; }
    std::string GetReportGuid(std::string& out) override { return out = guid; }
    bool IsOpen() override { return open; }
    void Refresh() override { ++refreshes; }
    SReportViewItem GetCurrentItem(SReportViewItem& out) override { return out = current; }

    EReportType kind;
    std::string guid;
    bool open;
    CReportOptionsEx options{eReportQuickMarks};
    CReportFilters filters;
    SReportViewItem current;
    std::vector<int32_t> selected;
    uintptr_t value = 0;
    int refreshes = 0;
};

// The report events, with the HTML each announced file held when it came.
class ReportEvents : public CEventConsumer {
public:
    struct Seen {
        int32_t action;
        int32_t kind;
        std::string guid;
        std::string output;
        std::string title;
        std::string html;
        uintptr_t value;
        bool flag;
    };
    ReportEvents() { Subscribe(CReportEvent::kType, CReportEvent::kCode); }
    std::string ConsumerName() const override { return "ReportCtlrTest"; }
    void Consume(CDrxEvent* event) override
    {
        auto* report = dynamic_cast<CReportEvent*>(event);
        if (!report)
            return;
        Seen s{report->m_nAction, report->m_nReportKind, report->m_strReportText, report->m_strOutputText,
               report->m_strTitle, {}, report->m_payload[3], report->m_bFlag};
        if (!s.output.empty() && fs::exists(s.output))
            s.html = qvtest::ReadText(s.output);
        seen.push_back(s);
    }
    std::vector<int32_t> Actions() const
    {
        std::vector<int32_t> actions;
        for (const Seen& s : seen)
            actions.push_back(s.action);
        return actions;
    }
    std::vector<Seen> seen;
};

class Sender : public CEventProducer {
public:
    std::string ProducerName() const override { return "ReportCtlrTestSender"; }
    void Send(int32_t type, int32_t code) { FireSimple(type, code); }
    void Send(CDrxEvent& event) { Fire(&event); }
};

int64_t g_now = 1000;
int64_t TestClock() { return g_now; }

std::string HtmlQuery(const std::string& html, const std::string& expression)
{
    auto out = qvtest::RunToolText({"xmllint", "--html", "--nonet", "--xpath", expression, "-"},
                                   qvtest::Bytes(html.begin(), html.end()));
    if (out && !out->empty() && out->back() == '\n')
        out->pop_back();
    return out.value_or("?");
}

class ReportCtlrTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override
    {
        ReportCaseTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::registry::CloseStores();
        m_registryEnv = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/reg").c_str());
        m_tmpEnv = std::make_unique<qvtest::ScopedEnv>("TMPDIR", (m_dir.Path() + "/tmp").c_str());
        fs::create_directories(m_dir.Path() + "/tmp");
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath("SOFTWARE\\Quovella\\Harl Quovella");
        const std::string xml = m_dir.Path() + "/xml/";
        fs::create_directories(xml + "Images");
        qvtest::WriteText(xml + CReportEngineEx::kReportDtdName, "<!ELEMENT ReportResult ANY>");
        qvtest::WriteText(xml + "result.xsl", kResultXsl);
        qvtest::WriteText(xml + "result-CSV.xsl", kCsvXsl);
        CReportEngineEx::SetProgramXmlFolder(xml);
        Sqlite(reptest::ReportEngineRows());
        Open();
        if (HasFatalFailure())
            return;
        auto registry = ::GetObjectRegistry();
        ASSERT_TRUE(registry->Register(std::make_shared<CBinderDBShell>(&Db()), false));
        ASSERT_TRUE(registry->Register(std::make_shared<User>(), false));
        ASSERT_TRUE(registry->Register(bnd::MakeReportController(false), false));
        m_ctlr = bnd::GetReportController();
        ASSERT_TRUE(m_ctlr);
        g_now = 1000;
        bnd::CReportCtlr::SetClock(&TestClock);
    }
    void TearDown() override
    {
        m_ctlr.reset();
        bnd::CReportCtlr::SetClock(nullptr);
        ReleaseObjectRegistry();
        CReportEngineEx::SetProgramXmlFolder("");
        if (m_oldRoot)
            SetSettingsRootKeyPath(*m_oldRoot);
        platform::registry::CloseStores();
        ReportCaseTest::TearDown();
    }
    std::string Rows(const std::string& guid)
    {
        return Sqlite("SELECT ItemType || ':' || ItemID FROM QVReportResultItems WHERE ReportGUID = '" + guid +
                      "' ORDER BY ReportItemIndex;");
    }
    // The files below the temporary folder's report folders.
    std::vector<std::string> ReportFiles()
    {
        std::vector<std::string> files;
        const fs::path base = m_dir.Path() + "/tmp/qvreports-" + std::to_string(::geteuid()) + "/QVNGReports";
        if (!fs::exists(base))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(base))
            if (entry.is_regular_file() && entry.path().filename() != CReportEngineEx::kReportDtdName)
                files.push_back(entry.path().filename().string());
        return files;
    }

    std::unique_ptr<qvtest::ScopedEnv> m_registryEnv;
    std::unique_ptr<qvtest::ScopedEnv> m_tmpEnv;
    std::optional<std::string> m_oldRoot;
    std::shared_ptr<bnd::CReportCtlr> m_ctlr;
    Sender m_sender;
};

TEST_F(ReportCtlrTest, ViewsAreListedOnceInTheirPlace)
{
    View a(eReportCase, "A"), b(eReportIssues, "B"), c(eReportNone, "C", false);
    m_ctlr->RegisterReportView(&a, bnd::CReportCtlr::kAppend);
    m_ctlr->RegisterReportView(&a, bnd::CReportCtlr::kFront);
    m_ctlr->RegisterReportView(&b, 1);
    m_ctlr->RegisterReportView(&c, bnd::CReportCtlr::kAppend);
    EXPECT_EQ(m_ctlr->FindOpenReportView(eReportIssues), nullptr);
    m_ctlr->RegisterReportView(&b, bnd::CReportCtlr::kFront);
    EXPECT_EQ(m_ctlr->FindOpenReportView(eReportIssues), &b);
    EXPECT_EQ(m_ctlr->FindOpenReportView(eReportCase), &a);
    EXPECT_TRUE(m_ctlr->HasOpenReports());
    m_ctlr->UpdateReportView("A", 42);
    EXPECT_EQ(a.value, 42u);
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 0);
    m_ctlr->UnregisterReportView(&a);
    m_ctlr->UnregisterReportView(&b);
    EXPECT_FALSE(m_ctlr->HasOpenReports());
    EXPECT_EQ(m_ctlr->FindOpenReportView(eReportCase), nullptr);
    EXPECT_FALSE(m_ctlr->DeleteReport(""));
}

// Which views each change makes stale.
TEST_F(ReportCtlrTest, ChangesMarkTheViewsThatDependOnThem)
{
    // No view: nothing is marked.
    m_sender.Send(1100, 11);
    EXPECT_TRUE(m_ctlr->GetStaleReports().empty());

    View caseView(eReportCase, "case"), quick(eReportQuickMarks, "quick"), summary(eReportTxSummary, "summary"),
        search(eReportFullTextSearch, "search"), tags(eReportAutoTag, "tags"), closed(eReportIssues, "closed", false);
    for (View* v : {&caseView, &quick, &summary, &search, &tags, &closed})
        m_ctlr->RegisterReportView(v, bnd::CReportCtlr::kAppend);
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<std::string> stale;
    };
    CWordIndexEvent built(CWordIndexEvent::eBuildFinished);
    CWordIndexEvent silent(CWordIndexEvent::eBuildFinished);
    silent.m_bSilent = true;
    bnd::CKeyFactCtlrEvent noKeyFact(13, -1, nullptr, 0, 0);
    CBinderDBEvent transcriptRow(BinderDBEvent::kAfterUpdate, bndSchema::kTranscript, 1, 0);
    const std::vector<Case> cases = {
        {"annotation", [&] { m_sender.Send(1100, 16); }, {"quick", "search", "tags"}},
        {"transcript", [&] { m_sender.Send(8100, 9); }, {"case", "quick", "search", "summary"}},
        {"transcript row", [&] { m_sender.Send(transcriptRow); }, {"case", "quick", "search", "summary"}},
        {"document", [&] { m_sender.Send(8200, 13); }, {"case", "quick", "search"}},
        {"key fact -1", [&] { m_sender.Send(noKeyFact); }, {}},
        {"character", [&] { CCharacterCtlrEvent e(11, 4); m_sender.Send(e); }, {"case", "quick", "search"}},
        {"smart tag", [&] { m_sender.Send(10900, 41); }, {"case", "quick", "search"}},
        {"summary", [&] { m_sender.Send(10500, 11); }, {"summary"}},
        {"issue order", [&] { m_sender.Send(17200, 4); }, {"quick"}},
        {"auto tag", [&] { m_sender.Send(17400, 20); }, {"tags"}},
        {"options unchanged", [&] { m_sender.Send(9400, 37); }, {}},
        {"issue numbering switched on",
         [&] {
             CGeneralOptionsCore general;
             general.Load();
             general.IssueNumbering = 1;
             ASSERT_TRUE(general.SaveAndNotify(false));
             m_sender.Send(9400, 37);
         },
         {"quick"}},
        // The refreshes above ran the search report without a search
        // object: its search never ended, so the host ends it here.
        {"word index",
         [&] {
             m_sender.Send(10100, 20);
             m_sender.Send(built);
         },
         {"search", "tags"}},
        {"silent word index", [&] { m_sender.Send(silent); }, {}},
        {"word index while searching",
         [&] {
             m_sender.Send(10100, 19);
             m_sender.Send(built);
             m_sender.Send(10100, 20);
         },
         {}},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(m_ctlr->GetStaleReports(), c.stale) << c.what;
        // The tick empties the set.
        g_now += 100;
        m_sender.Send(20100, 0);
        EXPECT_TRUE(m_ctlr->GetStaleReports().empty()) << c.what;
    }
}

// Two changes between ticks refresh a report once; a tick sooner than the
// interval after a refresh does nothing.
TEST_F(ReportCtlrTest, TheTickRefreshesEachStaleReportOnce)
{
    View caseView(eReportCase, "{00000000-0000-0000-0000-0000000000c1}");
    m_ctlr->RegisterReportView(&caseView, bnd::CReportCtlr::kAppend);
    m_sender.Send(20100, 1);  // the first tick refreshes (nothing stale yet)
    m_sender.Send(8200, 11);
    m_sender.Send(9900, 11);
    g_now += 3;
    m_sender.Send(20100, 1);
    EXPECT_EQ(caseView.refreshes, 0);
    g_now += 2;
    m_sender.Send(20100, 1);
    EXPECT_EQ(caseView.refreshes, 1);
    EXPECT_EQ(caseView.selected, std::vector<int32_t>{-1});
    // The refresh ran the report: the case's rows are there.
    EXPECT_NE(Rows(caseView.guid).find("18:1"), std::string::npos);
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), caseView.guid);
}

// A refresh keeping the position selects the row of the item still there,
// and no row once the item has gone.
TEST_F(ReportCtlrTest, RefreshKeepsThePositionOfTheSelectedItem)
{
    View quick(eReportQuickMarks, "{00000000-0000-0000-0000-0000000000a2}");
    quick.current = {3, 2, 12, 0};  // transcript 3, its quick mark 2
    m_ctlr->RegisterReportView(&quick, bnd::CReportCtlr::kAppend);
    m_ctlr->RefreshReport(quick.guid, true);
    EXPECT_EQ(Rows(quick.guid), "12:3\n");
    EXPECT_EQ(quick.selected, std::vector<int32_t>{0});
    Sqlite("DELETE FROM Annotation WHERE AnnotationId = 2;");
    m_ctlr->RefreshReport(quick.guid, true);
    EXPECT_EQ(Rows(quick.guid), "");
    EXPECT_EQ(quick.selected, (std::vector<int32_t>{0, -1}));
    m_ctlr->RefreshReport(quick.guid, false);
    EXPECT_EQ(quick.refreshes, 3);
}

TEST_F(ReportCtlrTest, QuotedSearchTextAlwaysConflates)
{
    EXPECT_TRUE(m_ctlr->ShouldConflateHits("\"exact phrase\"", false));
    EXPECT_FALSE(m_ctlr->ShouldConflateHits("word", false));  // the search pane's default
    EXPECT_TRUE(m_ctlr->ShouldConflateHits("word", true));    // the report's default
}

// A report over one document: announced before and after, the rows of that
// document alone, and no data group left in the case.
TEST_F(ReportCtlrTest, ContentReportCoversTheOneItem)
{
    ReportEvents events;
    const std::string groups = Sqlite("SELECT COUNT(*) FROM QvGroup;");
    bnd::SContentReportRequest request;
    request.eReportType = eReportCase;
    request.nDataType = 12;
    request.nContentId = 2;
    ASSERT_TRUE(m_ctlr->RunContentReport(request));
    ASSERT_EQ(events.Actions(), (std::vector<int32_t>{7, 1, 3}));
    const std::string guid = events.seen[0].guid;
    EXPECT_EQ(events.seen[2].guid, guid);
    EXPECT_EQ(events.seen[1].kind, eReportCase);
    const std::string rows = Rows(guid);
    EXPECT_NE(rows.find("19:2"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("19:1"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("18:"), std::string::npos) << rows;
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QvGroup;"), groups);
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), guid);
    // The clean-up list has it; deleting the report takes it off with its rows.
    EXPECT_TRUE(m_ctlr->DeleteReport(guid));
    EXPECT_EQ(Rows(guid), "");
}

// A GUID names the report's folder, so only a GUID text reaches a path: a
// hostile one leaves a planted folder (and every folder near it) in place
// and the rows as they were; a real GUID's folder goes, braces or not.
TEST_F(ReportCtlrTest, DeleteReportRefusesWhatIsNotAGuid)
{
    const std::string planted = m_dir.Path() + "/home/u";
    qvtest::WriteText((fs::create_directories(planted), planted + "/keep.txt"), "mine");
    Sqlite("INSERT INTO QVReportResultItems VALUES (0, '../../home/u', 99, 1, 0, 0, 0, 0, 0, 0, 1, 0, NULL);");
    const std::string user = "tmp/qvreports-" + std::to_string(::geteuid());
    const std::string hostile[] = {
        "../../home/u",
        "../../../home/u",
        "/" + m_dir.Path().substr(1) + "/home/u",
        "..",
        ".",
        "",
        "a0000000-0000-0000-0000-00000000000/",
        "a0000000-0000-0000-0000-0000000000..",
        "{a0000000-0000-0000-0000-000000000001",
        "a0000000-0000-0000-0000-000000000001}",
        "{a0000000/0000-0000-0000-000000000001}",
        "a0000000-0000-0000-0000-000000000001/../../../../home/u",
        "g0000000-0000-0000-0000-000000000001",
    };
    // With the reports' folders already made, ../.. from a report folder
    // lands on the test folder.
    fs::create_directories(m_dir.Path() + "/" + user + "/QVNGReports");
    for (const std::string& guid : hostile) {
        SCOPED_TRACE(guid);
        EXPECT_FALSE(m_ctlr->DeleteReport(guid));
        EXPECT_EQ(qvtest::ReadText(planted + "/keep.txt"), "mine");
        EXPECT_TRUE(fs::is_directory(m_dir.Path() + "/" + user + "/QVNGReports"));
    }
    EXPECT_EQ(Rows("../../home/u"), "99:1\n");

    for (const std::string& guid : {CBinderDB::CreateNewGuidString(), "{" + CBinderDB::CreateNewGuidString() + "}",
                                    std::string("a0000000-0000-0000-0000-00000000abcd")}) {
        SCOPED_TRACE(guid);
        CReportEngineEx engine(&Db(), guid, nullptr, nullptr, nullptr, false);
        ASSERT_TRUE(engine.SetupReportDirectories());
        const std::string folder = engine.GetReportFolder();
        ASSERT_EQ(folder, m_dir.Path() + "/" + user + "/QVNGReports/" + guid + "/");
        ASSERT_TRUE(fs::is_directory(folder + "Images"));
        EXPECT_TRUE(m_ctlr->DeleteReport(guid));
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_EQ(qvtest::ReadText(planted + "/keep.txt"), "mine");
}

TEST_F(ReportCtlrTest, KindsWithoutABuilderBuildNoRows)
{
    for (EReportType kind : {eReportQuillmarkUpdate, eReportKeyFactsPrint, eReportCaseTimeline,
                             eReportCharactersPrint}) {
        const std::string guid = CBinderDB::CreateNewGuidString();
        CReportOptionsEx options(kind);
        CReportFilters filters;
        EXPECT_TRUE(m_ctlr->RunReport(kind, guid, &options, &filters)) << kind;
        EXPECT_EQ(Rows(guid), "") << kind;
    }
    // The hit list leaves the last report as it was (no search object here:
    // it fails, after announcing the search).
    const std::string last = m_ctlr->GetLastReportGuid();
    CReportFilters filters;
    EXPECT_FALSE(m_ctlr->RunReport(eReportFullTextHits, "{hits}", nullptr, &filters));
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), last);
    EXPECT_TRUE(m_ctlr->IsSearchInProgress());
}

// Printed reports reach the host as an HTML file while the event is
// handled; the file is gone afterwards.
TEST_F(ReportCtlrTest, PrintedReportsAreHandedToTheHost)
{
    ReportEvents events;
    ASSERT_TRUE(m_ctlr->PrintKeyFacts(true, 77, true));
    ASSERT_EQ(events.Actions(), std::vector<int32_t>{6});
    const auto& printed = events.seen[0];
    EXPECT_EQ(printed.kind, eReportKeyFactsPrint);
    EXPECT_EQ(printed.value, 77u);
    EXPECT_TRUE(printed.flag);
    EXPECT_EQ(HtmlQuery(printed.html, "count(//tr)"), "3");  // every key fact
    EXPECT_EQ(HtmlQuery(printed.html, "string(//p)"), "jdoe");
    EXPECT_FALSE(fs::exists(printed.output));

    events.seen.clear();
    ASSERT_TRUE(m_ctlr->PrintCharacters(false, 0, nullptr, false));
    const std::vector<int32_t> none;
    ASSERT_TRUE(m_ctlr->PrintCharacters(false, 0, &none, false));
    ASSERT_EQ(events.Actions(), (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(events.seen[0].kind, eReportCharactersPrint);
    const std::string all = HtmlQuery(events.seen[0].html, "count(//tr[td='Character'])");
    EXPECT_NE(all, "0");
    EXPECT_EQ(HtmlQuery(events.seen[1].html, "count(//tr[td='Character'])"), "0");
    EXPECT_TRUE(ReportFiles().empty());
}

// Summaries of every transcript, then of one; a second print of one
// transcript works as the first did (the hidden group is taken again).
TEST_F(ReportCtlrTest, TranscriptSummariesPrintForAllOrOne)
{
    ReportEvents events;
    ASSERT_TRUE(m_ctlr->PrintTranscriptSummary(-1, 9, false));
    ASSERT_TRUE(m_ctlr->PrintTranscriptSummary(1, 9, false));
    ASSERT_TRUE(m_ctlr->PrintTranscriptSummary(3, 9, false));
    ASSERT_EQ(events.Actions(), (std::vector<int32_t>{5, 5, 5}));
    for (const auto& s : events.seen) {
        EXPECT_EQ(s.kind, eReportTranscriptSummary);
        EXPECT_EQ(s.value, 9u);
        EXPECT_FALSE(fs::exists(s.output));
    }
    EXPECT_EQ(Sqlite("SELECT IsVisible FROM QvGroup WHERE Name = 'FilePrintSummary';"), "0\n");
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM GroupMembers gm JOIN QvGroup g ON gm.GroupId = g.GroupId"
                     " WHERE g.Name = 'FilePrintSummary';"),
              "1\n");
}

TEST_F(ReportCtlrTest, CitationUpdateFromTheHost)
{
    ReportEvents events;
    CQuillmarkUpdateEvent update;
    update.m_events = {{1, 0, 2, 0}};
    m_sender.Send(update);
    ASSERT_EQ(events.Actions(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(events.seen[0].kind, eReportQuillmarkUpdate);
    EXPECT_EQ(events.seen[1].title, "Update Quillmark Report");
    EXPECT_EQ(Rows(events.seen[0].guid), "21:1\n");
}

// Saved files: the XML straight at the path, HTML, a CSV appended to an
// existing file, and a web archive; no temporary file stays behind.
TEST_F(ReportCtlrTest, ReportFilesInEachFormat)
{
    const std::string guid = "{00000000-0000-0000-0000-0000000000f1}";
    CReportOptionsEx options(eReportCase);
    options.display.strTitle = "Smith & Jones";
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    CSearchResultSetFromDB rows(&Db(), guid, ReportContentFilter::kNoContentFilter, false, false);
    const uint32_t count = rows.Count();
    ASSERT_GT(count, 3u);
    const std::string out = m_dir.Path() + "/out/";
    fs::create_directories(out);

    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportCase, eSaveXml, guid, &rows, &options, out + "r.xml", nullptr,
                                           false, false, nullptr));
    const std::string xml = qvtest::ReadText(out + "r.xml");
    ASSERT_TRUE(reptest::WellFormed(xml));
    EXPECT_EQ(reptest::XPath(xml, "count(//ResultItem)").value_or("?"), std::to_string(count));

    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportCase, eSaveHtml, guid, &rows, &options, out + "r.html", nullptr,
                                           false, false, nullptr));
    const std::string html = qvtest::ReadText(out + "r.html");
    EXPECT_EQ(HtmlQuery(html, "count(//tr)"), std::to_string(count));
    EXPECT_EQ(HtmlQuery(html, "string(//h1)"), "Smith & Jones");
    EXPECT_TRUE(m_ctlr->GetSaveAsImageFolder().empty());

    qvtest::WriteText(out + "r.csv", "earlier\n");
    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportCase, eSaveCsv, guid, &rows, &options, out + "r.csv", nullptr,
                                           true, false, nullptr));
    const std::string csv = qvtest::ReadText(out + "r.csv");
    EXPECT_EQ(csv.rfind("earlier\nTranscript\n", 0), 0u) << csv;

    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportCase, eSaveWebArchive, guid, &rows, &options, out + "r.mht",
                                           nullptr, false, false, nullptr));
    const std::string script =
        "import email,sys\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
        "print(m.get_content_type())\n"
        "print(m.get_payload()[0].get_payload(decode=True).decode('latin-1').count('<tr>'))\n";
    auto parsed = qvtest::RunToolText({"python3", "-c", script, out + "r.mht"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, "multipart/related\n" + std::to_string(count) + "\n");
    EXPECT_EQ(ReportFiles(), std::vector<std::string>{});
}

}  // namespace

namespace {

// A character loaded by id; an unknown id after a known one keeps the
// known character's information.
TEST_F(ReportCtlrTest, CharacterHandlerKeepsTheLastLoadedCharacter)
{
    Sqlite("UPDATE \"Character\" SET \"FirstName\" = 'Ann', \"LastName\" = 'Lee', \"Role\" = 'Witness'"
           " WHERE \"CharacterId\" = 2;");
    CCharacterDataHandler handler(&Db());
    EXPECT_EQ(handler.GetInfo().CharacterId, 0xFFFFFFFFu);
    ASSERT_TRUE(handler.SetCharacter(2));
    EXPECT_EQ(handler.GetInfo().FirstName, "Ann");
    EXPECT_EQ(handler.GetInfo().Role, "Witness");
    qvtest::LogWatch log;
    EXPECT_FALSE(handler.SetCharacter(99));
    EXPECT_NE(log.Text().find("Error in opening Character QS in CCharacterDataHandler::SetCharacter"),
              std::string::npos);
    const CCharacterBasicInfo info = handler.GetCharacterInfo(99);
    EXPECT_EQ(info.CharacterId, 2u);
    EXPECT_EQ(info.LastName, "Lee");
    EXPECT_EQ(handler.GetCharacterInfo(1).CharacterId, 1u);
}

}  // namespace

namespace {

// A saved HTML report whose write fails midway answers false and leaves
// the earlier file as it was; the temporary XML goes all the same.
TEST_F(ReportCtlrTest, AFailedSaveKeepsTheEarlierFile)
{
    const std::string guid = "{00000000-0000-0000-0000-0000000000f2}";
    CReportOptionsEx options(eReportCase);
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    CSearchResultSetFromDB rows(&Db(), guid, ReportContentFilter::kNoContentFilter, false, false);
    const std::string path = m_dir.Path() + "/saved.html";
    qvtest::WriteText(path, "earlier");
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC, "saved.html");
        EXPECT_FALSE(m_ctlr->GenerateReportFile(eReportCase, eSaveHtml, guid, &rows, &options, path, nullptr, false,
                                                false, nullptr));
    }
    EXPECT_EQ(qvtest::ReadText(path), "earlier");
    EXPECT_EQ(ReportFiles(), std::vector<std::string>{});
    EXPECT_TRUE(m_ctlr->GetSaveAsImageTarget().empty());
}

}  // namespace

namespace {

// The reports of an earlier session are on the user's clean-up list; the
// next opening of the case deletes their rows.
TEST_F(ReportCtlrTest, ReportsOfAnEarlierSessionAreCleanedUpAtTheNextOpen)
{
    const std::string guid = "{00000000-0000-0000-0000-0000000000e1}";
    CReportOptionsEx options(eReportCase);
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    ASSERT_NE(Rows(guid), "");
    m_ctlr->CleanupReportResults(Db().GetCaseName(), m_project, false);
    EXPECT_EQ(Rows(guid), "");
}

}  // namespace

namespace {

// The saved result list of the case's key facts, read back from the
// Results folder by Python's struct module; a case without key facts
// writes no file.
TEST_F(ReportCtlrTest, SavedKeyFactResults)
{
    TLookupTable<SResultSetRow> table;
    ASSERT_TRUE(m_ctlr->WriteKeyFactResults(&table, "facts"));
    EXPECT_EQ(table.GetRowCount(), 3u);
    const std::string path = Db().GetReportResultsFile("facts");
    const std::string script =
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "print(' '.join('%d:%d' % struct.unpack_from('<4xIH', b, i) for i in range(0, len(b), 28)))\n";
    auto rows = qvtest::RunToolText({"python3", "-c", script, path});
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "1:22 2:22 3:22\n");

    CDataGroup group;
    ASSERT_TRUE(m_ctlr->WriteGroupKeyFactResults(nullptr, "groupfacts", group));
    EXPECT_TRUE(fs::exists(Db().GetReportResultsFile("groupfacts")));

    // A write failing midway is reported and keeps the earlier file.
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC, "facts");
        EXPECT_FALSE(m_ctlr->WriteKeyFactResults(nullptr, "facts"));
    }
    auto again = qvtest::RunToolText({"python3", "-c", script, path});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "1:22 2:22 3:22\n");

    Sqlite("DELETE FROM KeyFactsAnnotation; DELETE FROM IssueKeyFacts; DELETE FROM KeyFact;");
    ASSERT_TRUE(m_ctlr->WriteKeyFactResults(nullptr, "none"));
    EXPECT_FALSE(fs::exists(Db().GetReportResultsFile("none")));
}

}  // namespace

namespace {

// A page of a report for the view: its HTML stays in the report's folder.
TEST_F(ReportCtlrTest, DisplayPageStaysForTheView)
{
    const std::string guid = "{00000000-0000-0000-0000-0000000000d1}";
    CReportOptionsEx options(eReportCase);
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    CSearchResultSetFromDB rows(&Db(), guid, ReportContentFilter::kNoContentFilter, false, false);
    std::string html;
    ASSERT_TRUE(m_ctlr->GenerateReportForDisplay(eReportCase, guid, 0, 2, 3, 100, &rows, &options, html, nullptr));
    EXPECT_NE(html.find(guid), std::string::npos) << html;
    EXPECT_EQ(HtmlQuery(qvtest::ReadText(html), "count(//tr)"), "3");
}

// The view's page, through the program's own style sheet, breaks before
// every itemsPerPage-th item of it; how far the report runs (lastRow) is no
// page size.
TEST_F(ReportCtlrTest, DisplayPageBreaksByItemsPerPage)
{
    fs::copy_file(std::string(QV_REPORT_XML_SOURCE) + "/result.xsl",
                  CReportEngineEx::GetProgramXmlFolder() + "result.xsl", fs::copy_options::overwrite_existing);
    const std::string guid = "{00000000-0000-0000-0000-0000000000d2}";
    CReportOptionsEx options(eReportCase);
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    CSearchResultSetFromDB rows(&Db(), guid, ReportContentFilter::kNoContentFilter, false, false);
    struct {
        uint32_t lastRow, itemsPerPage;
        const char* breaks;
    } const cases[] = {{2, 100, "0"}, {3, 2, "1"}, {3, 1, "2"}};
    for (const auto& c : cases) {
        std::string html;
        ASSERT_TRUE(m_ctlr->GenerateReportForDisplay(eReportCase, guid, 0, 2, c.lastRow, c.itemsPerPage, &rows,
                                                     &options, html, nullptr));
        const std::string page = qvtest::ReadText(html);
        EXPECT_EQ(HtmlQuery(page, "count(//div[contains(concat(' ', @class, ' '), ' item ')])"), "3");
        EXPECT_EQ(HtmlQuery(page, "count(//div[contains(concat(' ', @class, ' '), ' pagebreak ')])"), c.breaks)
            << "last row " << c.lastRow << ", items per page " << c.itemsPerPage;
    }
}

}  // namespace

namespace {

class ActiveCase : public IActiveCase {
public:
    NGRepos::CCase* GetActiveCase() override { return nullptr; }
    bool GetActiveCaseInfo(NGRepos::CUpdatableCaseInfo* info, bool) override
    {
        info->m_strName = "Smith v. Jones";
        info->m_strMatter = "M-17";
        return true;
    }
};

// The header values every report shares: the user (while the case's open
// flag is clear), the active case's name and client-matter, the case's
// colours and the issue-numbering switch.
TEST_F(ReportCtlrTest, CommonOptionsComeFromTheUserTheCaseAndTheOptions)
{
    ASSERT_TRUE(::GetObjectRegistry()->Register(std::make_shared<ActiveCase>(), false));
    Db().SetAutoTagColor(0x123456);
    CReportOptionsEx options(eReportIssues);
    m_ctlr->FillCommonOptions(&options);
    EXPECT_EQ(options.display.strUserName, "jdoe");
    EXPECT_EQ(options.display.strProjectName, "Smith v. Jones");
    EXPECT_EQ(options.display.strClientMatter, "M-17");
    EXPECT_EQ(options.display.nAutoTagColor, 0x123456);
    EXPECT_EQ(static_cast<uint32_t>(options.display.nIssueColor), Db().GetDefaultIssueColor());
    EXPECT_FALSE(options.display.bShowIssueNumbering);

    Db().SetSecondOpenFlag(true);
    CReportOptionsEx other(eReportIssues);
    m_ctlr->FillCommonOptions(&other);
    EXPECT_EQ(other.display.strUserName, "");
    Db().SetSecondOpenFlag(false);
}

}  // namespace

namespace {

// The saved list of the active characters runs in the order of their sort
// names, not of their ids; inactive characters are left out.
TEST_F(ReportCtlrTest, SavedCharacterResultsFollowTheSortNames)
{
    // Sort names: 1 "b", 2 "a", 3 "c" (inactive); 4 "aa" with no state.
    Sqlite("INSERT INTO \"Character\" (CharacterId, Type, FirstName, LastName, Role, Organization, Phone, Fax, Cell,"
           " Email, StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, SortCache, Active)"
           " VALUES (4, 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', 'aa', NULL);");
    CDataGroup group;
    ASSERT_TRUE(m_ctlr->WriteGroupCharacterResults(nullptr, "people", group));
    const std::string script =
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "print(' '.join('%d:%d' % struct.unpack_from('<4xIH', b, i) for i in range(0, len(b), 28)))\n";
    auto rows = qvtest::RunToolText({"python3", "-c", script, Db().GetReportResultsFile("people")});
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "2:23 4:23 1:23\n");
}

}  // namespace

namespace {

// Every saved format whose write fails at one of its steps answers false
// and leaves the earlier file at the path as it was, with no temporary
// beside it or in the report folders.
TEST_F(ReportCtlrTest, AFailedSaveInAnyFormatKeepsTheEarlierFile)
{
    const std::string guid = "{00000000-0000-0000-0000-0000000000f3}";
    CReportOptionsEx options(eReportCase);
    CReportFilters filters;
    ASSERT_TRUE(m_ctlr->RunReport(eReportCase, guid, &options, &filters));
    CSearchResultSetFromDB rows(&Db(), guid, ReportContentFilter::kNoContentFilter, false, false);
    const std::string out = m_dir.Path() + "/saved/";
    fs::create_directories(out);

    const struct {
        EReportSaveFileType type;
        const char* name;
        bool append;
    } formats[] = {{eSaveXml, "saved.xml", false},
                   {eSaveHtml, "saved.html", false},
                   {eSaveCsv, "saved.csv", true},
                   {eSaveWebArchive, "saved.mht", false}};
    const platform::fs::Op steps[] = {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename};
    for (const auto& format : formats) {
        for (const platform::fs::Op step : steps) {
            SCOPED_TRACE(std::string(format.name) + " step " + std::to_string(static_cast<int>(step)));
            const std::string path = out + format.name;
            qvtest::WriteText(path, "earlier\n");
            {
                platform::fs::FaultyFileSystem faults;
                faults.FailNth(step, 1, ENOSPC, format.name);
                EXPECT_FALSE(m_ctlr->GenerateReportFile(eReportCase, format.type, guid, &rows, &options, path,
                                                        nullptr, format.append, false, nullptr));
            }
            EXPECT_EQ(qvtest::ReadText(path), "earlier\n");
            // The picture folders an HTML report takes along are no temporaries.
            std::vector<std::string> left = qvtest::FolderNames(out);
            left.erase(std::remove_if(left.begin(), left.end(),
                                      [](const std::string& n) { return n == "Images" || n == "TempImages"; }),
                       left.end());
            EXPECT_EQ(left, std::vector<std::string>{format.name});
            EXPECT_EQ(ReportFiles(), std::vector<std::string>{});
            fs::remove(path);
        }
    }
}

}  // namespace
