// The online case's client as the case library installs it (CRASBinderClient
// over CRASClient) against the remote access server stand-in: every request
// of the case database reaches the server as its own page with its body
// (the session carried, the excerpt's fields, the task id of a progress
// request), errors come back and are forgotten by the next request; and a
// CRASBinderDB made with the adapter installed opens its case and reads a
// package member by member, never fetching it whole.
#include "repository/manager/rasbinderclient.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/tests/rastest.h"

#include "binderdb/rasbinderdb.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

namespace rasbinderclient_test {

using rastest::Reply;
using rastest::Xml;

// Puts the most significant byte first, so 5 becomes the bytes 00 00 00 05. The excerpt reply
// needs this order for the length in front of its text, while the result-set stream uses the
// opposite one.
std::string BigEndian32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Emits the lowest `bytes` bytes of v, least significant first: 200 in two bytes is C8 00. `bytes`
// must not exceed 4, the width of v; the callers pass 2 or 4.
std::string LittleEndian(uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A result-set stream of the stand-in's binary format, written here from
// the format's description: fields of ints (ADO type 3) and texts (200).
struct Column {
    std::string name;
    // Decides both the declared type and the cell encoding in ResultSet. The default lets a column
    // given by its name alone, such as {"COUNT"}, be an int column.
    bool text = false;
};
// Builds the stream front to back: header, field descriptions, row count, then the cells row by
// row with nothing between the rows. Each row must have one cell for each column, in column order,
// since a cell is encoded by the column at its index.
std::string ResultSet(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows)
{
    std::string out = "QVRS" + LittleEndian(1, 4) + LittleEndian(uint32_t(columns.size()), 4);
    // A field is a two-byte name length, the name, a two-byte type and a four-byte size. The text
    // column GUID gives 04 00, the four letters, C8 00 and FF 00 00 00.
    for (const Column& c : columns)
        out += LittleEndian(uint32_t(c.name.size()), 2) + c.name + LittleEndian(c.text ? 200 : 3, 2) +
               LittleEndian(c.text ? 255 : 4, 4);
    out += LittleEndian(uint32_t(rows.size()), 4);
    // A cell begins with a tag byte that says how to read the rest. The int cell "7" becomes 01 07
    // 00 00 00; a text cell has tag 06, a four-byte length and then its bytes, with no terminator.
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            out += columns[i].text ? "\x06" + LittleEndian(uint32_t(row[i].size()), 4) + row[i]
                                   : "\x01" + LittleEndian(uint32_t(std::atoi(row[i].c_str())), 4);
    return out;
}

// Wraps a result set as a scripted SqlCmd.aspx answer. The content type marks the body as binary,
// as it does for the undecodable stream in the first test.
Reply Rows(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows)
{
    return Reply{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}}, ResultSet(columns, rows), {}};
}

class RASBinderClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        // The test's name keeps its scripted replies and its log apart from those of other tests.
        // The same string is the first path segment of every request URL.
        m_ns = std::string("b_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The tests count requests from zero, so the log must be empty before the first one.
        rastest::Reset(m_ns);
        m_info.strServerAddress = "http://" + std::string(rastest::Host()) + ":" + std::to_string(rastest::Port()) +
                                  "/" + m_ns;
        m_info.strSessionId = "S-9";
    }
    // The client factory is a setting of the whole process, so an empty one is set after each
    // test; otherwise the one installed by the online case test would still be there for the tests
    // after it.
    void TearDown() override { SetRASClientFactory({}); }

    std::string m_ns;
    CRASConnectionInfo m_info;
    qvtest::TempDir m_dir{"qvrasbinder-"};
};

// Each request of the case database's table through the adapter: the page
// the stand-in saw, the body it got, and what came back.
TEST_F(RASBinderClientTest, EveryRequestReachesTheServerAsItsOwn)
{
    std::unique_ptr<IRASClient> client = NGRepos::MakeRASBinderClient(m_info);
    EXPECT_EQ(client->GetSessionId(), "S-9");
    const std::string local = m_dir.Path() + "/up.ptx";
    qvtest::WriteText(local, "uploaded bytes");
    const std::string fetched = m_dir.Path() + "/tx1.ptx";
    // These results are captured by reference and shared by the rows below, so a row can see what
    // an earlier one left in them. They must outlive the table.
    ado::RecordsetPtr rs;
    XMLDoc doc;
    std::string task;
    int32_t percent = -1;
    std::string progress;
    SRASReportNavRequest nav;
    // The ampersand shows that the value is escaped on its way into the XML: the body expected
    // below has R&amp;1.
    nav.strReportGuid = "R&1";
    nav.nReportNavType = 2;
    nav.nDocumentType = 12;
    nav.nDocId = 77;
    nav.nIssueId = 4;
    nav.nGroupIndex = 5;
    nav.nAnnotType = 16;
    nav.nConflateFlag = 1;
    nav.nShowIssueNumbering = 1;
    // The colours travel as decimal numbers: 0xFFFF00 is expected as 16776960, 0xFF as 255 and
    // 0xFFFF as 65535.
    nav.nIssueColor = 0xFFFF00;
    nav.nAutoTagColor = 0xFF;
    nav.nQuickMarkColor = 0xFFFF;
    CONTEXT_EXCERPT_PARAMS excerpt;
    excerpt.nContentId = 77;
    excerpt.nDocType = 2;
    // In order Raw1 to Raw4 and DispLoc. The same structure takes the answer, whose values 11 to
    // 14 differ from these so that an unread reply would show.
    excerpt.location = {1, 2, 3, 4, 5};
    excerpt.nAnnotId = 9;
    excerpt.bLineBreaks = true;
    excerpt.bSmartTag = true;
    excerpt.nPageLineNumStyle = 2;
    excerpt.bIncludeSource = true;
    const std::string excerptReply = "<GetContentExcerptOK><Title>Page 3</Title><IsImage>false</IsImage>"
                                     "<Loc Raw1=\"11\" Raw2=\"12\" Raw3=\"13\" Raw4=\"14\" DispLoc=\"99\"/>"
                                     "</GetContentExcerptOK>";
    const std::string session = "<SessionID>S-9</SessionID>";

    struct Row {
        const char* name;
        std::vector<Reply> replies;
        std::function<bool()> call;
        bool ok;
        std::string page;  // with its query, when it has one
        std::string body;  // exact; empty: checked by `check`
        // Runs after the call and gets the logged body, so it can look at the request as well as
        // at the results the call filled in.
        std::function<void(const std::string& body)> check;
    };
    // The rows run in this order on one client, and some depend on it: CloseCase follows the
    // refused OpenCase to show the error cleared, and the last progress row expects the percent
    // read by the row before it.
    const Row rows[] = {
        {"OpenCase", {}, [&] { return client->OpenCase(7); }, true, "OpenCase.aspx",
         "<OpenCase>" + session + "<CaseID>7</CaseID></OpenCase>", {}},
        {"OpenCase refused", {Xml("OpenCase.aspx", "<DEVERROR Number=\"519\">Upgrade the case first</DEVERROR>", 299)},
         [&] { return client->OpenCase(8); }, false, "OpenCase.aspx",
         "<OpenCase>" + session + "<CaseID>8</CaseID></OpenCase>",
         [&](const std::string&) {
             // The number comes from the reply's Number attribute and the text from the element's
             // content, although the HTTP status is 299 and not 519.
             EXPECT_EQ(client->GetLastErrorNumber(), 519);
             EXPECT_EQ(client->GetLastErrorText(), "Upgrade the case first");
         }},
        {"CloseCase", {}, [&] { return client->CloseCase(); }, true, "CloseCase.aspx",
         "<CloseCase>" + session + "</CloseCase>",
         [&](const std::string&) {
             EXPECT_EQ(client->GetLastErrorNumber(), 0) << "the last request's error only";
             EXPECT_EQ(client->GetLastErrorText(), "");
         }},
        {"SqlCmd with rows", {}, [&] { return client->SqlCmd("SELECT 'it''s'", rs); }, true, "SqlCmd.aspx", {},
         [&](const std::string& body) {
             // rfind with position 0 tests for a prefix. The statement's hash follows it and is
             // not pinned here, which is why the SqlCmd rows leave the exact body empty. The
             // doubled SQL quote stays doubled, each one escaped as &apos;.
             EXPECT_EQ(body.rfind("<SqlCmd>" + session + "<Sql>SELECT &apos;it&apos;&apos;s&apos;</Sql><Hash>", 0), 0u)
                 << body;
             EXPECT_EQ(body.find("<AdminDB/>"), std::string::npos) << "the case's database, not the repository's";
             ASSERT_TRUE(rs);
             EXPECT_EQ(rs->FieldCount(), 2);
             EXPECT_EQ(rs->GetRecordCount(), 2);
         }},
        {"SqlCmd without rows", {}, [&] { return client->SqlCmd("UPDATE t SET a = 1", rs); }, true, "SqlCmd.aspx",
         {},
         [&](const std::string& body) {
             EXPECT_EQ(body.rfind("<SqlCmd>" + session + "<Sql>UPDATE t SET a = 1</Sql>", 0), 0u) << body;
             ASSERT_TRUE(rs) << "a statement without rows answers an empty recordset";
             // The previous SqlCmd row left two fields in rs, so zero shows that the recordset was
             // replaced. CRASClient called directly leaves the caller's recordset alone for such a
             // statement; this is where the adapter differs.
             EXPECT_EQ(rs->FieldCount(), 0);
         }},
        {"SqlCmd undecodable", {Reply{"SqlCmd.aspx", 200, {{"Content-Type", "application/octet-stream"}}, "QVRX", {}}},
         [&] { return client->SqlCmd("SELECT 2", rs); }, false, "SqlCmd.aspx", {},
         [&](const std::string&) { EXPECT_NE(client->GetLastErrorText(), ""); }},
        {"GetFile", {Reply{"GetFile.aspx", 200, {}, "transcript bytes", {}}},
         [&] { return client->GetFile(0, "tx1", fetched); }, true, "GetFile.aspx",
         "<GetFile>" + session + "<File Type=\"TX\" GZip=\"False\">tx1</File></GetFile>",
         [&](const std::string&) { EXPECT_EQ(qvtest::ReadText(fetched), "transcript bytes"); }},
        {"PutFile", {}, [&] { return client->PutFile(0, local, "tx 3", "ABC123"); }, true,
         "PutFile.aspx?SessionID=S-9&FileType=TX&GZip=False&FileName=tx%203&Hash=ABC123", "uploaded bytes", {}},
        {"RemoveFile", {}, [&] { return client->RemoveFile(23, "doc1"); }, true, "RemoveFile.aspx",
         "<RemoveFile>" + session + "<File Type=\"SA\">doc1</File></RemoveFile>", {}},
        {"FileExists", {Xml("FileExists.aspx", "<FileExistsOK>true</FileExistsOK>")},
         [&] { return client->FileExists(31, "ocr1"); }, true, "FileExists.aspx",
         "<FileExists>" + session + "<File Type=\"OCR\">ocr1</File></FileExists>", {}},
        {"GetKeyFacts", {}, [&] { return client->GetKeyFacts(0, doc); }, true, "GetKeyFacts.aspx",
         "<GetKeyFacts>" + session + "<KeyFactID>0</KeyFactID></GetKeyFacts>",
         [&](const std::string&) { EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "GetKeyFactsOK"); }},
        {"GetFileAnnotationNav", {}, [&] { return client->GetFileAnnotationNav(0, "tx1", doc); }, true,
         "GetFileAnnotationNav.aspx",
         "<GetFileAnnotationNav>" + session + "<File Type=\"TX\" ID=\"0\">tx1</File></GetFileAnnotationNav>", {}},
        {"GetFileTxExhibitNav", {}, [&] { return client->GetFileTxExhibitNav(0, "tx1", doc); }, true,
         "GetFileTxExhibitNav.aspx",
         "<GetFileTxExhibitNav>" + session + "<File Type=\"TX\" ID=\"0\">tx1</File></GetFileTxExhibitNav>", {}},
        {"GetReportNavPane", {}, [&] { return client->GetReportNavPane(nav, doc); }, true, "GetReportNavPane.aspx",
         "<GetReportNavPane>" + session +
             "<ReportGuid>R&amp;1</ReportGuid><IssueId>4</IssueId><ReportNavType>2</ReportNavType>"
             "<DocumentType>12</DocumentType><DocID>77</DocID><GroupIndex>5</GroupIndex><AnnotType>16</AnnotType>"
             "<Colors Issue=\"16776960\" AutoTag=\"255\" QuickMark=\"65535\"></Colors><ConflateFlag>1</ConflateFlag>"
             "<ShowIssueNumbering>1</ShowIssueNumbering></GetReportNavPane>",
         {}},
        {"GetContentExcerpt",
         {Reply{"GetContentExcerpt.aspx", 200, {}, BigEndian32(5) + "Q. A." + excerptReply, {}}},
         [&] { return client->GetContentExcerpt(excerpt); }, true, "GetContentExcerpt.aspx",
         "<GetContentExcerpt>" + session +
             "<File Type=\"DocumentOCR\">77</File><Loc Raw1=\"1\" Raw2=\"2\" Raw3=\"3\" Raw4=\"4\" DispLoc=\"5\" />"
             "<AnnotID>9</AnnotID><LineBreaks>1</LineBreaks><Outline>0</Outline>"
             "<PageLineNumStyle>2</PageLineNumStyle><IncludeSource>1</IncludeSource><IsSmartTag>1</IsSmartTag>"
             "<ReportOptionsXML><![CDATA[]]></ReportOptionsXML></GetContentExcerpt>",
         [&](const std::string&) {
             // The reply starts with the length 5 in four bytes, then these five characters; the
             // XML with the title and location begins right after them.
             EXPECT_EQ(excerpt.strText, "Q. A.");
             EXPECT_EQ(excerpt.strTitle, "Page 3");
             EXPECT_FALSE(excerpt.bImage);
             EXPECT_EQ(excerpt.location.Raw1, 11);
             EXPECT_EQ(excerpt.location.Raw4, 14);
         }},
        {"BuildSearchIndex", {Xml("BuildSearchIndex.aspx", "<UpdateSearchIndexOK>T-42</UpdateSearchIndexOK>")},
         [&] { return client->UpdateSearchIndex("BuildSearchIndex", task); }, true, "BuildSearchIndex.aspx",
         "<UpdateSearchIndex>" + session + "</UpdateSearchIndex>",
         [&](const std::string&) { EXPECT_EQ(task, "T-42") << "the server's task id"; }},
        {"UpdateSearchIndex", {Xml("UpdateSearchIndex.aspx", "<UpdateSearchIndexOK>T-43</UpdateSearchIndexOK>")},
         [&] { return client->UpdateSearchIndex("UpdateSearchIndex", task); }, true, "UpdateSearchIndex.aspx",
         "<UpdateSearchIndex>" + session + "</UpdateSearchIndex>",
         [&](const std::string&) { EXPECT_EQ(task, "T-43"); }},
        {"ReadTaskProgress",
         {Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>60</ProgressPercent>"
                                             "<ProgressString>indexing</ProgressString></TaskProgressOK>")},
         [&] { return client->ReadTaskProgress("T-42", percent, progress); }, true, "CheckQvWebTaskProgress.aspx",
         "<UpdateTaskProgress>" + session + "<TaskID>T-42</TaskID></UpdateTaskProgress>",
         [&](const std::string&) {
             EXPECT_EQ(percent, 60);
             EXPECT_EQ(progress, "indexing");
         }},
        // The stand-in's own answer carries no progress.
        {"ReadTaskProgress without progress", {}, [&] { return client->ReadTaskProgress("T-42", percent, progress); },
         false, "CheckQvWebTaskProgress.aspx",
         "<UpdateTaskProgress>" + session + "<TaskID>T-42</TaskID></UpdateTaskProgress>",
         [&](const std::string&) {
             EXPECT_EQ(client->GetLastErrorText(), "The task progress reply lacks the progress.");
             // Still the value of the row before: a failed read does not touch the caller's
             // percent.
             EXPECT_EQ(percent, 60);
         }},
    };
    // The log holds every request since the reset, so each row is checked against the count before
    // it.
    size_t logged = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.replies.empty())
            rastest::Script(m_ns, row.replies);
        EXPECT_EQ(row.call(), row.ok) << client->GetLastErrorText();
        const std::vector<rastest::Seen> seen = rastest::Log(m_ns);
        // Must stop the test on a mismatch: with no new entry, seen.back() would be an earlier
        // row's request and the checks below would compare the wrong one.
        ASSERT_EQ(seen.size(), logged + 1) << "one request each";
        logged = seen.size();
        // The logged path includes the query, which is where PutFile carries its session, file
        // name and hash; the space in "tx 3" arrives as %20.
        EXPECT_EQ(seen.back().path, "/" + m_ns + "/" + row.page);
        if (!row.body.empty()) {
            EXPECT_EQ(seen.back().body, row.body);
        }
        if (row.check)
            row.check(seen.back().body);
    }

    // A key fact by its id cannot be asked: refused, nothing sent.
    EXPECT_FALSE(client->GetKeyFacts(3, doc));
    EXPECT_NE(client->GetLastErrorText(), "");
    EXPECT_EQ(rastest::Log(m_ns).size(), logged);
}

// The case library's road: with the adapter installed (as the library's
// entry does), an online case opens on the server, reads its case row
// through SqlCmd, and reads a package member by member through the
// process-wide package reader factory it installed.
TEST_F(RASBinderClientTest, AnOnlineCaseOpensAndReadsItsPackagesMemberByMember)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    // A package made here; the stand-in serves its members one by one.
    const std::string package = m_dir.Path() + "/served.pex";
    qvtest::WriteText(m_dir.Path() + "/page.txt", "the page's bytes");
    const std::vector<std::string> images{m_dir.Path() + "/page.txt"};
    CPexAuxData built;
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(package, &images, &built, 1, {}), kPexBuildOk);
    // The -Z1 option prints just the member names, one to a line, which the loop below relies on.
    const std::optional<std::string> members = qvtest::RunToolText({"unzip", "-Z1", package});
    ASSERT_TRUE(members);
    std::string auxName, pageName;
    std::istringstream names(*members);
    // The conditional picks which string is assigned. Any name that is not the auxiliary data
    // counts as the page, so this works for a package of one page; with more, the last name would
    // win.
    for (std::string name; std::getline(names, name);)
        (name == "AuxData.xml" || name == "auxdata.xml" ? auxName : pageName) = name;
    ASSERT_FALSE(auxName.empty()) << *members;
    ASSERT_FALSE(pageName.empty()) << *members;
    // The members are unpacked by an independent tool, to be both the scripted replies and the
    // expected content.
    const std::optional<std::string> auxXml = qvtest::RunToolText({"unzip", "-p", package, auxName});
    const std::optional<std::string> pageBytes = qvtest::RunToolText({"unzip", "-p", package, pageName});
    ASSERT_TRUE(auxXml && pageBytes);

    const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    rastest::Script(m_ns, {Rows({{"COUNT"}}, {{"1"}}),
                           Rows({{"GUID", true}, {"CaseId"}, {"Version"}, {"AutoTagColor"}},
                                {{guid, "7", std::to_string(CBinderDB::GetCurrentMajorVersion()), "255"}}),
                           Reply{"GetPexFile.aspx", 200, {}, *auxXml, {}},
                           Reply{"GetPexFile.aspx", 200, {}, *pageBytes, {}}});
    NGRepos::InstallRASBinderClients();
    // Installing the adapter does not yet set the package reader factory; that happens when the
    // case object is constructed, as the check after it shows.
    ASSERT_EQ(GetPEXReaderFactory(), nullptr);
    {
        // The inner scope matters: the object's end puts the reader factory back, which is checked
        // after the closing brace.
        CRASBinderDB db(m_info, m_dir.Path() + "/project", CBinderDBConstruct{});
        ASSERT_NE(GetPEXReaderFactory(), nullptr) << "the client's package readers";
        std::string error;
        ASSERT_TRUE(db.OpenRemote(7, error)) << error;
        EXPECT_EQ(db.GetGuid(), guid);
        EXPECT_EQ(db.GetAutoTagColor(), 255);

        const std::string path = db.GetExhibitPath("ex9", true, 0);
        ASSERT_NE(path, "");
        // The path leads to the server through the installed factory. The page count comes from
        // the auxiliary data, so no page has to be fetched for it.
        auto file = CPEXFileFactory::OpenPEXFile(path);
        EXPECT_EQ(file->GetPageCount(), 1u);
        void* buffer = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(file->GetFile(0, &buffer, &size));
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), *pageBytes);
        // GetFile hands over a buffer that the caller owns and releases with free, not delete.
        std::free(buffer);
        // The reader goes before the case is closed, so it does not outlive the session it fetches
        // through.
        file.reset();
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(GetPEXReaderFactory(), nullptr) << "put back when the case object goes";

    std::vector<std::string> pages;
    const std::vector<rastest::Seen> seen = rastest::Log(m_ns);
    // Keeps what follows the last slash, so the list compares page names without the test's
    // namespace.
    for (const rastest::Seen& s : seen)
        pages.push_back(s.path.substr(s.path.rfind('/') + 1));
    EXPECT_EQ(pages, (std::vector<std::string>{"OpenCase.aspx", "SqlCmd.aspx", "SqlCmd.aspx", "GetPexFile.aspx",
                                               "GetPexFile.aspx", "CloseCase.aspx"}))
        << "members fetched one by one; no GetFile of the whole package";
    // Guards the indexing below, since a failed EXPECT on the page list does not end the test.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].body, "<OpenCase><SessionID>S-9</SessionID><CaseID>7</CaseID></OpenCase>");
    EXPECT_NE(seen[1].body.find("<Sql>SELECT COUNT(*) FROM &quot;CaseInfo&quot;</Sql>"), std::string::npos)
        << seen[1].body;
    EXPECT_NE(seen[2].body.find("<Sql>SELECT &quot;GUID&quot;, &quot;CaseId&quot;, &quot;Version&quot;, "
                                "&quot;AutoTagColor&quot; FROM &quot;CaseInfo&quot;</Sql>"),
              std::string::npos)
        << seen[2].body;
    EXPECT_NE(seen[3].body.find("<File Type=\"EX\" GZip=\"False\">ex9</File><Name>AuxData.xml</Name>"),
              std::string::npos)
        << seen[3].body;
    // The page's name is taken from the package listing and not written out, so the test does not
    // depend on how the builder names its pages.
    EXPECT_NE(seen[4].body.find("<File Type=\"EX\" GZip=\"False\">ex9</File><Name>" + pageName + "</Name>"),
              std::string::npos)
        << seen[4].body;
    for (const rastest::Seen& s : seen)
        EXPECT_NE(s.body.find("<SessionID>S-9</SessionID>"), std::string::npos) << s.path;
}

}  // namespace rasbinderclient_test
