// The online case's report controller and index build against the remote
// access server stand-in (rasstandin.py, fixture ras_standin): the requests
// they send, their answers, and that a case that is not online asks nothing.
// The online case database itself is served by the tests' fake server.
#include "caselib/reports/qvrasreportctlr.h"

#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "binderdb/rasbinderdb.h"
#include "binderdb/schemaddl.h"
#include "caselib/framework/appmanager.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportevent.h"
#include "caselib/reports/qvraswordindexmanager.h"
#include "caselib/reports/rasreportfiles.h"
#include "repository/manager/rasbinderclient.h"
#include "repository/manager/rasclient.h"
#include "platform/registry/registry_testing.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/tests/rastest.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using rastest::Xml;

// Records the events sent while it lives, as short strings a test can compare. A report event
// becomes "report", its action and its kind; any other event subscribed to here becomes "search"
// and its code.
class Events : public CEventConsumer {
public:
    Events()
    {
        Subscribe(CReportEvent::kType, CReportEvent::kCode);
        Subscribe(10100, 19);
        Subscribe(10100, 20);
    }
    std::string ConsumerName() const override { return "RASReportCtlrTest"; }
    void Consume(CDrxEvent* event) override
    {
        // The cast tells the two kinds apart, since Consume receives both through the base class.
        if (auto* report = dynamic_cast<CReportEvent*>(event))
            seen.push_back("report " + std::to_string(report->m_nAction) + " " +
                           std::to_string(report->m_nReportKind));
        else
            seen.push_back("search " + std::to_string(event->GetCode()));
    }
    std::vector<std::string> seen;
};

// The scheme is matched without regard to case and sets only the secure flag. A port given apart
// from the address wins over the one inside it: "host:8080" with 9000 gives 9000, and with 0 the
// address's own port counts. A port that is not a number gives 0. Colons within brackets belong to
// the IPv6 host, so only what follows the closing bracket can be a port.
TEST(RASClientSettings, TheServerAddressIsTakenApart)
{
    struct Case {
        const char* address;
        int32_t port;
        bool secure;
        const char* host;
        const char* path;
        uint16_t expectedPort;
    };
    const Case cases[] = {
        {"https://ras.example.org/Quovella/RAS", 0, true, "ras.example.org", "Quovella/RAS", 0},
        {"HTTP://host:8080/base", 0, false, "host", "base", 8080},
        {"host:8080", 9000, false, "host", "", 9000},
        {"plainhost", 0, false, "plainhost", "", 0},
        {"host:notaport/x", 0, false, "host", "x", 0},
        {"https://[::1]:8443/ras", 0, true, "[::1]", "ras", 8443},
        {"[2001:db8::7]", 0, false, "[2001:db8::7]", "", 0},
    };
    for (const Case& c : cases) {
        CRASConnectionInfo info;
        info.strServerAddress = c.address;
        info.nPort = c.port;
        info.strSessionId = "SID";
        const SRASConnectionInfo settings = bnd::RASClientSettingsOf(info);
        EXPECT_EQ(settings.secure, c.secure) << c.address;
        EXPECT_EQ(settings.host, c.host) << c.address;
        EXPECT_EQ(settings.path, c.path) << c.address;
        EXPECT_EQ(settings.port, c.expectedPort) << c.address;
        EXPECT_EQ(settings.sessionId, "SID");
        // No timeout is set on the connection info, so 300 is what the settings hold by default.
        EXPECT_EQ(settings.timeout, 300);
    }
}

class RASReportCtlrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("rc_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
        // Open registry stores are closed before the variable names a new folder, so this test
        // does not go on with stores from an earlier one.
        platform::registry::CloseStores();
        m_registryEnv = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/reg").c_str());
        m_tmpEnv = std::make_unique<qvtest::ScopedEnv>("TMPDIR", (m_dir.Path() + "/tmp").c_str());
        fs::create_directories(m_dir.Path() + "/tmp");
        const std::string xml = m_dir.Path() + "/xml/";
        fs::create_directories(xml);
        // A small DTD and stylesheet, enough for the report engine to turn a result into HTML
        // here. The page shows only the number of ResultItem elements.
        qvtest::WriteText(xml + CReportEngineEx::kReportDtdName, "<!ELEMENT ReportResult ANY>");
        qvtest::WriteText(xml + "result.xsl",
                          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                          "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"count(//ResultItem)\"/>"
                          "</body></html></xsl:template></xsl:stylesheet>");
        CReportEngineEx::SetProgramXmlFolder(xml);

        const std::string connection = "Provider=SQLite;Data Source=" + m_dir.Path() + "/server.mdf;Create=True";
        {
            CSandorianDB db;
            std::string error;
            ASSERT_TRUE(db.OpenGeneric(connection.c_str(), &error)) << error;
            ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
            ASSERT_TRUE(db.RunStatement(
                "UPDATE \"CaseInfo\" SET \"CaseId\" = 7, \"GUID\" = '0f8fad5b-d9cb-469f-a165-70867728950e'", &error))
                << error;
            ASSERT_TRUE(db.Close());
        }
        m_server = std::make_unique<qvtest::CFakeRASServer>(connection, m_dir.Path() + "/files", 7);
        ASSERT_TRUE(m_server->IsConnected());
        m_server->Install();
        const std::string project = m_dir.Path() + "/project";
        ASSERT_EQ(::mkdir(project.c_str(), 0700), 0);
        CRASConnectionInfo info;
        // The test's own path goes into the address while the port is given separately, so the
        // request paths in the log begin with m_ns.
        info.strServerAddress = "http://" + std::string(rastest::Host()) + "/" + m_ns;
        info.nPort = rastest::Port();
        info.strSessionId = "SID-1";
        m_online = std::make_unique<CRASBinderDB>(info, project, CBinderDBConstruct{});
        std::string error;
        ASSERT_TRUE(m_online->OpenRemote(7, error)) << error;

        // The cast reaches the members of the concrete controller, such as GetLastReportGuid and
        // RegisterReportView.
        m_ctlr = std::dynamic_pointer_cast<bnd::CReportCtlr>(bnd::MakeReportController(true));
        ASSERT_TRUE(m_ctlr);
    }
    void TearDown() override
    {
        // The order matters: first the controller, then the registry with its pointer to the case,
        // then the case itself. The case is closed while the fake server still exists, because
        // closing may need it. GoogleTest calls TearDown even after a fatal failure in SetUp, so
        // m_online can be null.
        m_ctlr.reset();
        ReleaseObjectRegistry();
        if (m_online) {
            EXPECT_TRUE(m_online->Close());
        }
        m_online.reset();
        m_server.reset();
        // The folder is set for the whole process, so it is cleared for the tests that follow.
        CReportEngineEx::SetProgramXmlFolder("");
        platform::registry::CloseStores();
    }
    // Puts db in the registry as the current case, replacing the one before. The caller keeps
    // ownership and must keep db alive while the controller uses it: one test passes an object on
    // its stack, the others the fixture's m_online.
    void UseCase(CBinderDB* db)
    {
        auto registry = ::GetObjectRegistry();
        registry->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
        ASSERT_TRUE(registry->Register(std::make_shared<CBinderDBShell>(db), false));
    }
    std::vector<rastest::Seen> Seen() { return rastest::Log(m_ns); }

    qvtest::TempDir m_dir{"qvrasreports-"};
    std::string m_ns;
    std::unique_ptr<qvtest::ScopedEnv> m_registryEnv;
    std::unique_ptr<qvtest::ScopedEnv> m_tmpEnv;
    std::unique_ptr<qvtest::CFakeRASServer> m_server;
    std::unique_ptr<CRASBinderDB> m_online;
    std::shared_ptr<bnd::CReportCtlr> m_ctlr;
};

// A plain CBinderDB is not an online case, so each call fails or counts 0 before it sends a
// request or fires an event. The refresh interval does not depend on the case and is 15 here as
// well.
TEST_F(RASReportCtlrTest, ALocalCaseAsksTheServerNothing)
{
    CBinderDB local;
    UseCase(&local);
    Events events;
    CReportOptionsEx options(eReportIssues);
    CReportFilters filters;
    std::string url;
    EXPECT_FALSE(m_ctlr->RunReport(eReportIssues, "{L}", &options, &filters));
    EXPECT_FALSE(m_ctlr->GenerateFullTextSearch("{L}", &filters));
    EXPECT_EQ(m_ctlr->GetSearchResultCount(&filters), 0u);
    EXPECT_FALSE(m_ctlr->GenerateReportForDisplay(eReportIssues, "{L}", 0, 9, 10, 50, nullptr, &options, url,
                                                  nullptr));
    EXPECT_FALSE(m_ctlr->GenerateReportFile(eReportIssues, eSaveXml, "{L}", nullptr, &options,
                                            m_dir.Path() + "/r.xml", nullptr, false, false, nullptr));
    EXPECT_FALSE(m_ctlr->PrintTranscriptSummary(1, 0, false));
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(m_ctlr->GetRefreshInterval(), 15);
}

TEST_F(RASReportCtlrTest, ReportsAreBuiltByTheServer)
{
    UseCase(m_online.get());
    // The three GenerateReport replies serve the three RunReport calls in turn, and the last makes
    // its call fail. The URL request needs two replies: one that starts a task and names its
    // result, and one that reports the task as finished.
    rastest::Script(m_ns, {Xml("GenerateReport.aspx", "<GenerateReportOK/>"),
                           Xml("GenerateReport.aspx", "<GenerateReportOK/>"),
                           Xml("GenerateReport.aspx", "<Failed/>"),
                           Xml("GetSearchCount.aspx",
                               "<GetSearchCountOK><SearchCount>17</SearchCount></GetSearchCountOK>"),
                           Xml("StartGetReportURL.aspx",
                               "<StartGetReportURLOK><TaskID>T1</TaskID><URL>/r.aspx?id=4</URL></StartGetReportURLOK>"),
                           Xml("CheckQvWebTaskProgress.aspx",
                               "<TaskProgressOK><ProgressPercent>100</ProgressPercent>"
                               "<ProgressString>done</ProgressString></TaskProgressOK>")});
    Events events;
    CReportOptionsEx options(eReportFullTextSearch);
    CReportFilters filters;
    filters.strSearchText = "\"exact\"";
    ASSERT_TRUE(m_ctlr->RunReport(eReportFullTextSearch, "{R4}", &options, &filters));
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), "{R4}");
    ASSERT_TRUE(m_ctlr->RunReport(eReportFullTextHits, "{R7}", &options, &filters));
    // A report of hits belongs to the search before it, so it does not replace the last report
    // guid, {R4}.
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), "{R4}");
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(m_ctlr->RunReport(eReportIssues, "{R3}", &options, &filters));
        EXPECT_NE(log.Text().find("CQVRASReportCtlr::RunReport - oRASClient.RunReport failed"), std::string::npos);
    }
    EXPECT_EQ(m_ctlr->GetSearchResultCount(&filters), 17u);
    std::string url;
    ASSERT_TRUE(m_ctlr->GenerateReportForDisplay(eReportIssues, "{R5}", 1, 9, 50, 100, nullptr, &options, url,
                                                 nullptr));
    // The server answers with a path alone. The client puts the scheme, host, port and base path
    // of the connection in front of it.
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(rastest::Port()) + "/" + m_ns + "/r.aspx?id=4");
    // A report made for display does become the last report, unlike the hits report above.
    EXPECT_EQ(m_ctlr->GetLastReportGuid(), "{R5}");
    // Only the full-text search announces itself. The hits report, the failed report and the
    // report for display add no event that this consumer takes.
    EXPECT_EQ(events.seen, std::vector<std::string>{"search 19"});

    // The log keeps the order of the calls: 0 to 2 are the three reports, 3 the count and 4 the
    // start of the URL task. The failed report was sent as well, so it takes up place 2.
    const auto seen = Seen();
    ASSERT_GE(seen.size(), 5u);
    // A quoted search conflates; the session travels in each request.
    EXPECT_NE(seen[0].body.find("<ReportType>4</ReportType><ReportGuid>{R4}</ReportGuid>"), std::string::npos)
        << seen[0].body;
    EXPECT_NE(seen[0].body.find("<ReportOptions bConflate=\"1\" >"), std::string::npos);
    EXPECT_NE(seen[0].body.find("<SessionID>SID-1</SessionID>"), std::string::npos);
    EXPECT_NE(seen[1].body.find("<ReportType>7</ReportType>"), std::string::npos);
    EXPECT_EQ(seen[3].path, "/" + m_ns + "/GetSearchCount.aspx");
    EXPECT_NE(seen[4].body.find("<StartId>1</StartId><EndId>9</EndId><ItemsPerPage>50</ItemsPerPage>"),
              std::string::npos);
}

// One transcript's summary: the group goes to the server inside the
// filters, named after the report; nothing is stored in the case; the
// HTML is made here and announced.
TEST_F(RASReportCtlrTest, TranscriptSummarySendsItsGroup)
{
    UseCase(m_online.get());
    Events events;
    // Drops the requests that opening the case made, so the count of INSERT statements below
    // covers the summary alone.
    m_server->ClearRequests();
    ASSERT_TRUE(m_ctlr->PrintTranscriptSummary(3, 0, false));
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    const std::string& body = seen[0].body;
    const size_t name = body.find("<Name>RASFilePrintSummary - ");
    ASSERT_NE(name, std::string::npos) << body;
    EXPECT_NE(body.find("<Transcripts ><On>3</On></Transcripts>"), std::string::npos) << body;
    EXPECT_EQ(events.seen, std::vector<std::string>{"report 5 10"});
    EXPECT_EQ(m_server->CountRequests("SqlCmd INSERT"), 0u);
    // Reads the server's database file directly, which shows that no group row was stored by any
    // route.
    auto groups = qvtest::RunToolText({"sqlite3", m_dir.Path() + "/server.mdf", "SELECT COUNT(*) FROM QvGroup;"});
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups, "0\n");
}

}  // namespace

namespace {

// A saved file is made by the server and downloaded to the path.
TEST_F(RASReportCtlrTest, ReportFilesComeFromTheServer)
{
    UseCase(m_online.get());
    // A file takes three requests: start the task, ask for its progress, fetch the result. The
    // fourth reply refuses the second call at its start, so no progress or download is asked for.
    rastest::Script(m_ns, {Xml("StartGetReportFile.aspx", "<StartGetReportFileOK><TaskID>K1</TaskID></StartGetReportFileOK>"),
                           Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>100</ProgressPercent>"
                                                              "<ProgressString>done</ProgressString></TaskProgressOK>"),
                           rastest::Reply{"GetReportFile.aspx", 200, {}, "<ReportResult/>", {}},
                           Xml("StartGetReportFile.aspx", "<Failed/>")});
    CReportOptionsEx options(eReportIssues);
    const std::string path = m_dir.Path() + "/saved.xml";
    // Of the two flags after the delimiters, the first appends to an existing file and the second
    // asks for outline images, which the request carries as UseOutlineImagesFlag 1.
    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportIssues, eSaveXml, "{F}", nullptr, &options, path, nullptr, false,
                                           true, nullptr));
    EXPECT_EQ(qvtest::ReadText(path), "<ReportResult/>");
    qvtest::LogWatch log;
    EXPECT_FALSE(m_ctlr->GenerateReportFile(eReportIssues, eSaveXml, "{F}", nullptr, &options, path, nullptr, false,
                                            true, nullptr));
    EXPECT_NE(log.Text().find("CQVRASReportCtlr::GenerateReportFile - oRASClient.GetReportFile failed"),
              std::string::npos);
    const auto seen = Seen();
    ASSERT_GE(seen.size(), 3u);
    // Request 0 starts the task and carries the file type; request 2 is the download, which states
    // that the content is XML.
    EXPECT_NE(seen[0].body.find("<FileType>6</FileType><UseOutlineImagesFlag>1</UseOutlineImagesFlag>"),
              std::string::npos)
        << seen[0].body;
    EXPECT_NE(seen[2].body.find("<IsXML>1</IsXML>"), std::string::npos);
}

// The reports library's own services make the HTML and CSV files of a
// report the server made: the zipped page unpacked at the chosen path with
// its pictures below, the CSV text appended to the file there, and the
// delimiters' XML sent with the request.
TEST_F(RASReportCtlrTest, HtmlAndCsvReportFilesAreMadeByTheReportsLibrary)
{
    // Installs the services that make the HTML and CSV files. It must come before the
    // GenerateReportFile calls, which depend on them.
    bnd::InstallRASReportFiles();
    UseCase(m_online.get());
    const std::string zip = m_dir.Path() + "/report.zip";
    // The archive is built with Python's zipfile, independent of the code that unpacks it. Its
    // page is called Report.html, while the caller asks for Issues.html, so the page must be
    // renamed on unpacking; the picture keeps its relative path, which the page refers to.
    ASSERT_TRUE(qvtest::RunToolText(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
         "    z.writestr('Report.html', '<html><img src=\"./Images/pic.bmp\"/></html>')\n"
         "    z.writestr('Images/pic.bmp', 'BM-picture')\n",
         zip}));
    // Gives the two replies that come before each download: the task's start and its completion.
    // The download replies are added separately because their bodies differ.
    const auto task = [](const std::string& id) {
        return std::vector<rastest::Reply>{
            Xml("StartGetReportFile.aspx", "<StartGetReportFileOK><TaskID>" + id + "</TaskID></StartGetReportFileOK>"),
            Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>100</ProgressPercent>"
                                               "<ProgressString>done</ProgressString></TaskProgressOK>")};
    };
    std::vector<rastest::Reply> replies = task("H1");
    // The zip file's bytes are the body of the reply, held in a string that may contain zeros.
    replies.push_back(rastest::Reply{"GetReportFile.aspx", 200, {}, qvtest::ReadText(zip), {}});
    for (rastest::Reply& r : task("C1"))
        replies.push_back(r);
    replies.push_back(rastest::Reply{"GetReportFile.aspx", 200, {}, "b,2\r\n", {}});
    rastest::Script(m_ns, replies);

    CReportOptionsEx options(eReportIssues);
    const std::string page = m_dir.Path() + "/out/Issues.html";
    fs::create_directories(m_dir.Path() + "/out");
    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportIssues, eSaveHtml, "{H}", nullptr, &options, page, nullptr, false,
                                           false, nullptr));
    EXPECT_EQ(qvtest::ReadText(page), "<html><img src=\"./Images/pic.bmp\"/></html>");
    EXPECT_EQ(qvtest::ReadText(m_dir.Path() + "/out/Images/pic.bmp"), "BM-picture");

    const std::string csv = m_dir.Path() + "/out/Issues.csv";
    // The file has a line already, so the result shows whether the new text was appended or
    // replaced it.
    qvtest::WriteText(csv, "a,1\r\n");
    CReportDelimiters delimiters;
    delimiters.SetFieldDelimiter(';');
    ASSERT_TRUE(m_ctlr->GenerateReportFile(eReportIssues, eSaveCsv, "{C}", nullptr, &options, csv, &delimiters, true,
                                           false, nullptr));
    EXPECT_EQ(qvtest::ReadText(csv), "a,1\r\nb,2\r\n");

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 6u);
    // Each file takes three requests, so number 3 is the start of the CSV task. The semicolon set
    // above travels in its delimiters' XML.
    EXPECT_NE(seen[3].body.find("<ReportDelimitersXML><![CDATA[" + delimiters.GetXML() + "]]>"), std::string::npos)
        << seen[3].body;
    // The HTML call passed no delimiters, and the request carries the XML of a default set instead
    // of leaving the element out.
    EXPECT_NE(seen[0].body.find("<ReportDelimitersXML><![CDATA[" + CReportDelimiters().GetXML() + "]]>"),
              std::string::npos)
        << seen[0].body;
}

}  // namespace

namespace {

// Time in seconds for the refresh test, moved by hand so that nothing has to wait. The controller
// reads it through TestClock once SetClock has been given that function.
int64_t g_now = 5000;
int64_t TestClock() { return g_now; }

// The least a view must offer to be refreshed: it is open, names a report type and guid, and lends
// its options and filters. It counts its refreshes and does nothing else, so the test sees exactly
// when the controller calls it.
class CaseView : public IReportView {
public:
    void SetCurrentItemIndex(int32_t) override {}
    EReportType GetReportType() override { return eReportCase; }
    CReportOptionsEx* GetOptions() override { return &options; }
    CReportFilters* GetFilters() override { return &filters; }
    void SetViewValue(uintptr_t) override {}
    std::string GetReportGuid(std::string& out) override { return out = "{V}"; }
    bool IsOpen() override { return true; }
    void Refresh() override { ++refreshes; }
    SReportViewItem GetCurrentItem(SReportViewItem& out) override { return out; }
    CReportOptionsEx options{eReportCase};
    CReportFilters filters;
    int refreshes = 0;
};

// Lets the test fire plain events as any producer would. The controller receives them through its
// own subscriptions and is not called directly.
class Sender : public CEventProducer {
public:
    std::string ProducerName() const override { return "RASReportCtlrTestSender"; }
    void Send(int32_t type, int32_t code) { FireSimple(type, code); }
};

// A stale report of an online case is re-run by the server at most every
// 15 seconds.
TEST_F(RASReportCtlrTest, StaleReportsRefreshEveryFifteenSeconds)
{
    UseCase(m_online.get());
    bnd::CReportCtlr::SetClock(&TestClock);
    CaseView view;
    m_ctlr->RegisterReportView(&view, bnd::CReportCtlr::kAppend);
    Sender sender;
    // At 5000 this tick starts the interval. The event sent next makes the report stale, the tick
    // at 5010 is too early because only 10 seconds have passed, and the tick at 5015 reaches the
    // 15 seconds and refreshes once.
    sender.Send(20100, 0);  // the first tick refreshes; nothing is stale
    sender.Send(8200, 13);
    g_now += 10;
    sender.Send(20100, 0);
    EXPECT_EQ(view.refreshes, 0);
    g_now += 5;
    sender.Send(20100, 0);
    EXPECT_EQ(view.refreshes, 1);
    const auto seen = Seen();
    // A single request in all, so the ticks that refreshed nothing did not ask the server either.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/GenerateReport.aspx");
    // The view is a local object and the clock is set for all controllers, so both are taken back
    // before the test ends.
    m_ctlr->UnregisterReportView(&view);
    bnd::CReportCtlr::SetClock(nullptr);
}

class NoParentWindow : public bnd::IWordIndexManagerDelegate {
public:
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};

// The index build goes on while the server's task reports less than 100,
// and asks for the task the start request named.
TEST_F(RASReportCtlrTest, TheIndexBuildFollowsTheServersTaskById)
{
    // The start reply names task T-7. Progress is then scripted as 5, 50, 95 and 100, and the
    // build must ask four times and stop at 100.
    std::vector<rastest::Reply> replies{Xml("UpdateSearchIndex.aspx", "<UpdateSearchIndexOK>T-7</UpdateSearchIndexOK>")};
    for (const char* percent : {"5", "50", "95", "100"})
        replies.push_back(Xml("CheckQvWebTaskProgress.aspx", std::string("<TaskProgressOK><ProgressPercent>") + percent +
                                                                 "</ProgressPercent><ProgressString>indexing"
                                                                 "</ProgressString></TaskProgressOK>"));
    rastest::Script(m_ns, replies);
    // The library's own client carries the build's requests to the
    // stand-in: the index task's, and the case statements (SqlCmd) with
    // which the build keeps the case's flags.
    NGRepos::InstallRASBinderClients();
    NoParentWindow owner;
    {
        bnd::CQVRASWordIndexManager manager(m_online.get(), &owner, nullptr, nullptr, nullptr);
        // UpdateIndex returns when the task has finished, so nothing is building any more and the
        // log is complete.
        ASSERT_TRUE(manager.UpdateIndex(false, false, true, false));
        EXPECT_FALSE(manager.IsBuilding());
    }
    // The library's client took the place of the fake server's, so that one is installed again.
    // The case is still open and is closed in TearDown, which needs the fake server to answer.
    m_server->Install();
    std::vector<rastest::Seen> seen;
    for (const rastest::Seen& s : Seen())
        if (s.path.find("/SqlCmd.aspx") == std::string::npos)
            seen.push_back(s);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/UpdateSearchIndex.aspx");
    for (size_t n = 1; n < seen.size(); ++n) {
        EXPECT_EQ(seen[n].path, "/" + m_ns + "/CheckQvWebTaskProgress.aspx") << n;
        // The whole body is compared, so each progress request must carry both the session and the
        // id from the start reply.
        EXPECT_EQ(seen[n].body, "<UpdateTaskProgress><SessionID>SID-1</SessionID><TaskID>T-7</TaskID>"
                                "</UpdateTaskProgress>")
            << n;
    }
}

}  // namespace
