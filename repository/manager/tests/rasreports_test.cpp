// The report fragments (options, filters, data groups) read back with an
// XML parser, and the search, report and excerpt requests against the
// server stand-in.
#include "repository/manager/rasclient.h"
#include "repository/manager/rasreportxml.h"
#include "repository/manager/tests/rastest.h"

#include "binderdb/binderdb.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using rastest::Reply;
using rastest::Xml;

// A member set is written in one of two ways. A set with everything selected has bAll and lists
// its exceptions as Off, an explicit set lists its members as On. Sets that were not touched
// appear as empty elements.
TEST(RASReportXml, DataGroupMemberSets)
{
    CBinderDB db;
    CDataGroup group(12, "Smith & \"Jones\"", nullptr);
    // The returned pointer refers to the group's own set, so changes made through tx show up in
    // the XML without being stored back.
    auto* tx = group.GetContentSet(EGroupCategory::eTranscripts, &db, false);
    tx->SelectAll();
    // The exceptions are taken out as 9 and then 4 but written as 4 and then 9. The explicit
    // documents 5 and 3 likewise come out in ascending order.
    tx->SetSelected(9, false);
    tx->SetSelected(4, false);
    group.GetContentSet(EGroupCategory::eDocuments, &db, false)->SetExplicit({5, 3});
    // Selecting all characters shows twice: as bAll on the Characters element and as
    // bAllChSelected on the group itself. SetAllNotes shows as bAllANSelected.
    group.GetContentSet(EGroupCategory::eCharacters, &db, false)->SelectAll();
    group.SetAllNotes(true);
    const std::string xml = rasxml::DataGroupXml(&db, group);
    EXPECT_EQ(xml, "<DataGroup ID=\"12\" bAllChSelected=\"1\" bAllANSelected=\"1\" ><Name>Smith &amp; &quot;Jones&quot;"
                   "</Name><Transcripts bAll=\"1\" ><Off>4</Off><Off>9</Off></Transcripts><Documents ><On>3</On><On>5</On>"
                   "</Documents><Pleadings ></Pleadings><Research ></Research><KeyFacts ></KeyFacts>"
                   "<Characters bAll=\"1\" ></Characters><AnnotNotes></AnnotNotes></DataGroup>");
    XMLDoc doc;
    // Reading the text back with a parser checks the escaping from the other side: the name must
    // return with its plain ampersand and quotes.
    ASSERT_TRUE(doc.LoadXML(xml));
    EXPECT_EQ(doc.GetNodeText(doc.FindRootChild("Name")), "Smith & \"Jones\"");
    // Without a database the result is an empty string, not a group with empty sets.
    EXPECT_EQ(rasxml::DataGroupXml(nullptr, group), "");
}

// Flags appear when they are true and are left out when false, while numbers and titles are
// written even when zero or empty. The texts contain characters that need escaping, so the parser
// check also covers that.
TEST(RASReportXml, OptionsAndFilters)
{
    CReportOptionsEx options;
    options.display.strTitle = "Q&A \"one\"";
    options.display.bPrintCoverPage = true;
    options.display.nIssueColor = 255;
    options.display.transcripts.bType = true;
    options.display.keyFacts.bCharacters = true;
    // This header is set for both calls below but appears in the second alone: report type 10
    // writes the Summaries element, type 0 leaves it out.
    options.display.summaries.strHeader = "<h>";
    options.context.transcripts.bIncludeQAPairs = true;
    options.context.transcripts.numLines = 4;
    options.context.imageDocs.numWidth = 640;

    const std::string plain = rasxml::ReportOptionsXml(options, 0, false);
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 means that the text begins with this fragment. The same form is used for the
    // other prefix checks.
    EXPECT_EQ(plain.rfind("<ReportOptions ><ReportDisplayOptions strTitle=\"Q&amp;A &quot;one&quot;\" strUserName=\"\" "
                          "strProjectName=\"\" strClientMatter=\"\" bPrintCoverPage=\"1\" IssueColor=\"255\" "
                          "AutoTagColor=\"0\" QuickMarkColor=\"0\" ><Transcripts bType=\"1\" />",
                          0),
              0u)
        << plain;
    EXPECT_NE(plain.find("<KeyFacts bCharacters=\"1\"/>"), std::string::npos);
    EXPECT_EQ(plain.find("<Summaries"), std::string::npos);
    // TextDocs carries the question and answer flag although the test sets it for transcripts
    // alone, and the sizes that were not set are written as 0.
    EXPECT_NE(plain.find("<ReportContextOptions><Transcripts bIncludeQAPairs=\"1\" numQAPairs=\"0\" numLines=\"4\"  />"
                         "<TextDocs bIncludeQAPairs=\"1\" numLines=\"0\"  /><ImageDocs numWidth=\"640\" numHeight=\"0\"  />"
                         "</ReportContextOptions></ReportOptions>"),
              std::string::npos)
        << plain;
    // The third argument adds bConflate to the opening tag; without it the tag has no attributes,
    // as in the first call.
    const std::string summaries = rasxml::ReportOptionsXml(options, 10, true);
    EXPECT_EQ(summaries.rfind("<ReportOptions bConflate=\"1\" >", 0), 0u);
    EXPECT_NE(summaries.find("<Summaries numWhichLink=\"0\" strHeader=\"&lt;h&gt;\" />"), std::string::npos);
    for (const std::string& text : {plain, summaries}) {
        XMLDoc doc;
        EXPECT_TRUE(doc.LoadXML(text)) << text;
    }

    CBinderDB db;
    CReportFilters filters;
    filters.bIncludeDisputed = true;
    // The ids keep the order given here, 3 before 1, unlike the members of a data group, which are
    // sorted.
    filters.issues = {3, 1};
    filters.authors = {8};
    filters.strSearchText = "a < b";
    const std::string xml = rasxml::ReportFiltersXml(filters, &db);
    // The data group that closes the prefix comes from the filters themselves. It was not set
    // here, so it has the id -1 and starts with all transcripts selected.
    EXPECT_EQ(xml.rfind("<ReportFilters bIncludeDisputed=\"1\"  strSearchText=\"a &lt; b\" strSortKFBy=\"\"><Issues><ID>3"
                        "</ID><ID>1</ID></Issues><Authors><ID>8</ID></Authors><DataGroup ID=\"-1\" bAllTxSelected=\"1\" ",
                        0),
              0u)
        << xml;
    EXPECT_EQ(rasxml::ReportFiltersXml(filters, nullptr), "");
}

// Replaces the pause between two progress polls with a note of its length. A test can then check
// the whole series of pauses without waiting for them.
class TestReports : public CRASClient {
public:
    using CRASClient::CRASClient;
    // The pauses in milliseconds, in the order in which the client asked for them.
    std::vector<uint32_t> sleeps;

protected:
    void PollSleep(uint32_t ms) override { sleeps.push_back(ms); }
};

// As in the file tests, a path built from the test name separates the tests. This client is given
// no session id, so the expected bodies below contain an empty SessionID element.
class RASReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("r_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
        m_client = std::make_unique<TestReports>(rastest::Host(), m_ns, false, rastest::Port());
    }
    std::vector<rastest::Seen> Seen() { return rastest::Log(m_ns); }
    std::string m_ns;
    std::unique_ptr<TestReports> m_client;
    // Passed by address where a call needs a case database. Tests pass a null pointer instead to
    // reach the branch without one.
    CBinderDB m_db;
};

TEST_F(RASReportsTest, ReportUrlPollsTheTaskWithGrowingPauses)
{
    // The URL in the reply starts with a slash and names no server. The client must put scheme,
    // host, port and its own base path in front of it.
    std::vector<Reply> replies{Xml("StartGetReportURL.aspx", "<StartGetReportURLOK><TaskID>T9</TaskID>"
                                                             "<URL>/Reports/r.aspx?id=1</URL></StartGetReportURLOK>")};
    // Twelve unfinished replies, from 0 to 55 percent in steps of 5, are followed by one with 100.
    // That makes thirteen polls with a pause after each but the last.
    for (int i = 0; i < 12; ++i)
        replies.push_back(Xml("CheckQvWebTaskProgress.aspx",
                              "<TaskProgressOK><ProgressPercent>" + std::to_string(i * 5) +
                                  "</ProgressPercent><ProgressString>working</ProgressString></TaskProgressOK>"));
    replies.push_back(Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>100</ProgressPercent>"
                                                         "<ProgressString>done</ProgressString></TaskProgressOK>"));
    rastest::Script(m_ns, replies);
    std::string url;
    ASSERT_TRUE(m_client->StartGetReportURL("{G}", 3, &m_db, CReportOptionsEx(), 1, 9, 50, 100, false, url));
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(rastest::Port()) + "/" + m_ns + "/Reports/r.aspx?id=1");
    // The pause grows by 50 ms for each poll and stops at 500: the tenth is 10 times 50, and the
    // eleventh and twelfth stay there. No pause follows the reply with 100 percent.
    EXPECT_EQ(m_client->sleeps,
              (std::vector<uint32_t>{50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 500, 500}));
    const auto seen = Seen();
    // One start request and thirteen polls.
    ASSERT_EQ(seen.size(), 14u);
    // The options travel as XML text inside a CDATA section, so their own tags are not escaped a
    // second time.
    EXPECT_NE(seen[0].body.find("<ReportGuid>{G}</ReportGuid><StartId>1</StartId><EndId>9</EndId>"
                                "<ItemsPerPage>50</ItemsPerPage><ZoomFactor>100</ZoomFactor><OptionsFiltersXML>"
                                "<![CDATA[<OptionsFilters><ReportOptions >"),
              std::string::npos);

    // No case database: nothing is asked.
    EXPECT_TRUE(m_client->StartGetReportURL("{G}", 3, nullptr, CReportOptionsEx(), 1, 9, 50, 100, false, url));
    // Both calls report success although they did no work, so a caller cannot tell this case by
    // the result. The count of 14 requests is unchanged.
    EXPECT_TRUE(m_client->GenerateReport(3, nullptr, "{G}", CReportOptionsEx(), CReportFilters(), false));
    EXPECT_EQ(Seen().size(), 14u);
}

TEST_F(RASReportsTest, ReportUrlWithoutBasePathOrWithAPort)
{
    // The empty path belongs to no single test, so whatever was scripted or logged there before is
    // cleared first.
    rastest::Reset("");
    // The poll gets a reply that is no progress at all. The URL is already known from the first
    // reply, so the call still succeeds, and polling ends without a pause.
    rastest::Script("", {Xml("StartGetReportURL.aspx",
                             "<StartGetReportURLOK><TaskID>T</TaskID><URL>/r.aspx</URL></StartGetReportURLOK>"),
                         Xml("CheckQvWebTaskProgress.aspx", "<Failed/>")});
    TestReports client(rastest::Host(), "", false, rastest::Port());
    std::string url;
    ASSERT_TRUE(client.StartGetReportURL("{G}", 3, &m_db, CReportOptionsEx(), 0, 0, 0, 0, true, url));
    // With an empty base path a single slash follows the port; joining an empty part with its own
    // slash would give two.
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(rastest::Port()) + "/r.aspx");
    EXPECT_TRUE(client.sleeps.empty());
}

TEST_F(RASReportsTest, GenerateAndNavigate)
{
    // GenerateReport gets the server's default answer, as just the second page is scripted. The
    // root name in that reply is arbitrary: the client takes the tree without checking what its
    // root is called.
    rastest::Script(m_ns, {Xml("GetReportNavPane.aspx", "<AnyRoot><Pane/></AnyRoot>")});
    CReportFilters filters;
    filters.strSearchText = "x";
    ASSERT_TRUE(m_client->GenerateReport(4, &m_db, "{R}", CReportOptionsEx(4), filters, true));
    XMLDoc pane;
    // The numbers 1 to 9 are all different, so two arguments in the wrong order would change the
    // body. The first three become the colours, 4 the ReportNavType, 5 and 6 the document type and
    // id, 7 the issue, 8 the group and 9 the annotation type.
    ASSERT_TRUE(m_client->GetReportNavPane(pane, "{R}", 1, 2, 3, 4, true, 5, 6, 7, 8, 9, false));
    EXPECT_NE(pane.FindRootChild("Pane"), nullptr);
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].body.find("<ReportType>4</ReportType><ReportGuid>{R}</ReportGuid><OptionsFiltersXML><![CDATA["
                                "<OptionsFilters><ReportOptions bConflate=\"1\" >"),
              std::string::npos);
    EXPECT_NE(seen[0].body.find("strSearchText=\"x\""), std::string::npos);
    EXPECT_EQ(seen[1].body, "<GetReportNavPane><SessionID></SessionID><ReportGuid>{R}</ReportGuid><IssueId>7</IssueId>"
                            "<ReportNavType>4</ReportNavType><DocumentType>5</DocumentType><DocID>6</DocID>"
                            "<GroupIndex>8</GroupIndex><AnnotType>9</AnnotType><Colors Issue=\"1\" AutoTag=\"2\" "
                            "QuickMark=\"3\"></Colors><ConflateFlag>1</ConflateFlag><ShowIssueNumbering>0"
                            "</ShowIssueNumbering></GetReportNavPane>");
}

TEST_F(RASReportsTest, SearchAndItsCount)
{
    // One good count, a reply without the SearchCount element and a reply that is not XML. The
    // last two must fail instead of being read as a count of 0.
    rastest::Script(m_ns, {Xml("GetSearchCount.aspx", "<GetSearchCountOK><SearchCount>17</SearchCount></GetSearchCountOK>"),
                           Xml("GetSearchCount.aspx", "<GetSearchCountOK/>"),
                           Xml("GetSearchCount.aspx", "no xml")});
    CReportFilters filters;
    filters.strSearchText = "fraud & <theft>";
    uint32_t count = 0;
    ASSERT_TRUE(m_client->GetSearchResultCount(filters, &m_db, count));
    EXPECT_EQ(count, 17u);
    EXPECT_FALSE(m_client->GetSearchResultCount(filters, &m_db, count));
    EXPECT_FALSE(m_client->GetSearchResultCount(filters, &m_db, count));
    // Without a database the search returns a null recordset and sends nothing: the four requests
    // counted below are three counts and one search.
    EXPECT_FALSE(m_client->Search(filters, nullptr));
    // The stand-in answers searches as it does SQL statements: select rows.
    rastest::Script(m_ns, {Reply{"Search.aspx", 200, {{"Content-Type", "application/octet-stream"}},
                                 std::string("QVRS\1\0\0\0\0\0\0\0\0\0\0\0", 16), {}}});
    ado::RecordsetPtr rs = m_client->Search(filters, &m_db);
    ASSERT_TRUE(rs);
    // A result without fields is still a recordset. Callers can tell it from a failed search,
    // which returns null.
    EXPECT_EQ(rs->FieldCount(), 0);
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/GetSearchCount.aspx");
    EXPECT_NE(seen[0].body.find("<SearchCount><SessionID></SessionID><OptionsFiltersXML><![CDATA[<OptionsFilters>"
                                "<ReportOptions >"),
              std::string::npos);
    // Unlike the count request, which packs options and filters into CDATA, the search sends its
    // terms as an escaped element with the data group beside it.
    EXPECT_EQ(seen[3].body.rfind("<Search><SessionID></SessionID><Terms>fraud &amp; &lt;theft&gt;</Terms><DataGroup ID=\"-1\"",
                                 0),
              0u);
}

// Writes the number with its highest byte first, whatever the byte order of the machine: 10
// becomes 00 00 00 0A. The braces build a string of exactly four characters, zeros included.
std::string Be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An excerpt reply consists of a four-byte length, that many bytes of content and then an XML
// description. Image content goes to a temporary file and text content is returned directly; both
// use strText.
TEST_F(RASReportsTest, ContentExcerpts)
{
    const std::string excerptXml = "<GetContentExcerptOK><Title>Page 3</Title><IsImage>%s</IsImage>"
                                   "<Loc Raw1=\"11\" Raw2=\"12\" Raw3=\"13\" Raw4=\"14\" DispLoc=\"99\"/>"
                                   "</GetContentExcerptOK>";
    // Works on a copy of the template, so each reply can have its own IsImage text in place of the
    // marker.
    auto withImage = [&](const char* image) {
        std::string xml = excerptXml;
        xml.replace(xml.find("%s"), 2, image);
        return xml;
    };
    const std::string jpeg("\xff\xd8\xff\xe0jpegdata", 10);
    // The first two replies are an image and a text. The third has no IsImage element, the fourth
    // has one but its Loc lacks most attributes, and the fifth announces 2147483647 bytes where 3
    // follow.
    rastest::Script(m_ns, {
                              Reply{"GetContentExcerpt.aspx", 200, {}, Be32(uint32_t(jpeg.size())) + jpeg + withImage("True"), {}},
                              Reply{"GetContentExcerpt.aspx", 200, {}, Be32(5) + "Q. A." + withImage("false"), {}},
                              Reply{"GetContentExcerpt.aspx", 200, {}, Be32(0) + "<GetContentExcerptOK><Title/></GetContentExcerptOK>", {}},
                              Reply{"GetContentExcerpt.aspx", 200, {}, Be32(0) + "<GetContentExcerptOK><Title/><IsImage/>"
                                                                               "<Loc Raw1=\"1\"/></GetContentExcerptOK>", {}},
                              Reply{"GetContentExcerpt.aspx", 200, {}, Be32(0x7FFFFFFF) + "abc", {}},
                          });
    CONTEXT_EXCERPT_PARAMS image;
    image.nContentId = 77;
    image.nDocType = 2;
    image.location = {1, 2, 3, 4, 5};
    image.bOutline = true;
    ASSERT_TRUE(m_client->GetContentExcerpt(image)) << m_client->m_strError;
    EXPECT_TRUE(image.bImage);
    EXPECT_EQ(image.strTitle, "Page 3");
    // Raw1 to Raw4 are replaced by the values in the reply, but DispLoc keeps the 5 set by the
    // caller although the reply says 99.
    EXPECT_EQ(image.location.Raw1, 11);
    EXPECT_EQ(image.location.Raw4, 14);
    EXPECT_EQ(image.location.DispLoc, 5);
    // For an image strText is the path of the file the client wrote. Only the beginning and the
    // end of its name are fixed, so the part between them is not checked.
    const std::string name = image.strText.substr(image.strText.rfind('/') + 1);
    EXPECT_EQ(name.rfind("qvce", 0), 0u) << image.strText;
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    std::ifstream in(image.strText, std::ios::binary);
    // The file must hold exactly the announced number of bytes, without the length in front or the
    // XML behind.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jpeg);
    // The client leaves the image file in place for its caller, so the test has to delete it.
    std::remove(image.strText.c_str());

    CONTEXT_EXCERPT_PARAMS text;
    text.nDocType = 1;
    CReportOptionsEx options;
    text.pReportOptions = &options;
    ASSERT_TRUE(m_client->GetContentExcerpt(text));
    EXPECT_FALSE(text.bImage);
    EXPECT_EQ(text.strText, "Q. A.");

    CONTEXT_EXCERPT_PARAMS broken;
    // The same structure serves three failures in a row. Each message must belong to its own reply
    // and not be left over from the call before.
    EXPECT_FALSE(m_client->GetContentExcerpt(broken));
    EXPECT_EQ(m_client->m_strError, "'IsImage' node not found.");
    EXPECT_FALSE(m_client->GetContentExcerpt(broken));
    EXPECT_EQ(m_client->m_strError, "XML attribute not found");
    EXPECT_FALSE(m_client->GetContentExcerpt(broken));
    EXPECT_EQ(m_client->m_strError, "Failed to create XML doc from return XML.");

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 5u);
    // Document type 2 is sent under the name DocumentOCR and the flags as 0 or 1. No report
    // options were set for this request, so its CDATA section is empty; the second request shows a
    // filled one.
    EXPECT_EQ(seen[0].body, "<GetContentExcerpt><SessionID></SessionID><File Type=\"DocumentOCR\">77</File>"
                            "<Loc Raw1=\"1\" Raw2=\"2\" Raw3=\"3\" Raw4=\"4\" DispLoc=\"5\" /><AnnotID>0</AnnotID>"
                            "<LineBreaks>0</LineBreaks><Outline>1</Outline><PageLineNumStyle>0</PageLineNumStyle>"
                            "<IncludeSource>0</IncludeSource><IsSmartTag>0</IsSmartTag><ReportOptionsXML><![CDATA["
                            "]]></ReportOptionsXML></GetContentExcerpt>");
    EXPECT_NE(seen[1].body.find("<![CDATA[<ReportOptions><ReportOptions >"), std::string::npos);
}

}  // namespace

namespace {

// Takes the place of the reports library. Its methods leave a trace of the content and paths they
// were given, so a test can see which way a downloaded report went.
class ReportFiles : public IRASReportFiles {
public:
    // Shows in the request whether the caller passed delimiters or a null pointer.
    std::string DelimitersXml(const CReportDelimiters* d) override { return d ? "<Given/>" : "<Default/>"; }
    bool ExtractZipToClientHTMLPath(const std::string& zip, const std::string& destination) override
    {
        // The archive is read during the call, so the record stays valid whatever happens to that
        // file afterwards. Nothing is written to the destination.
        unzipped = ReadAll(zip) + " -> " + destination;
        return unzipOk;
    }
    bool SaveCSVReport(const std::string& destination, const std::string& source) override
    {
        // The prefix marks content that came through this method; a file saved directly would lack
        // it.
        std::ofstream(destination) << "csv:" << ReadAll(source);
        return true;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string unzipped;
    // Set to false by a test to make the extraction fail after the download has succeeded.
    bool unzipOk = true;
};

// Registers the object for the length of a scope. The destructor sets the global pointer back to
// null even when a failed ASSERT leaves the test early, so the pointer does not outlive the
// object.
struct Installed {
    explicit Installed(IRASReportFiles* f) { SetRASReportFiles(f); }
    ~Installed() { SetRASReportFiles(nullptr); }
};

TEST_F(RASReportsTest, ReportFiles)
{
    // A report file takes three requests: start the task, poll it and fetch the result. The single
    // poll already says 100 percent, so no pause is needed.
    const auto started = Xml("StartGetReportFile.aspx", "<StartGetReportFileOK><TaskID>K1</TaskID></StartGetReportFileOK>");
    const auto done = Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>100</ProgressPercent>"
                                                          "<ProgressString>done</ProgressString></TaskProgressOK>");
    rastest::Script(m_ns, {started, done, Reply{"GetReportFile.aspx", 200, {}, "<Report/>", {}},
                           started, done, Reply{"GetReportFile.aspx", 200, {}, "zipbytes", {}},
                           started, done, Reply{"GetReportFile.aspx", 200, {}, "a,b", {}},
                           started, done, Reply{"GetReportFile.aspx", 200, {}, "zipbytes", {}},
                           started, done, Reply{"GetReportFile.aspx", 200, {}, "zipbytes", {}}});
    char name[] = "/tmp/qvreportXXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name;
    // Declared outside the inner block, so it is still alive when Installed takes the registration
    // back.
    ReportFiles files;
    {
        Installed installed(&files);
        // File type 6 is stored as it was received, without a call to the reports library.
        ASSERT_TRUE(m_client->StartGetReportFile("{F}", 2, &m_db, 6, CReportOptionsEx(), dir + "/r.xml", nullptr,
                                                 false, false, true));
        EXPECT_EQ(ReportFiles::ReadAll(dir + "/r.xml"), "<Report/>");
        // For file type 1 the downloaded archive goes to the library together with the final path,
        // which did not exist before.
        ASSERT_TRUE(m_client->StartGetReportFile("{F}", 2, &m_db, 1, CReportOptionsEx(), dir + "/html", nullptr,
                                                 false, false, false));
        EXPECT_EQ(files.unzipped, "zipbytes -> " + dir + "/html");
        // The content reaches the destination through SaveCSVReport, as the csv prefix shows.
        ASSERT_TRUE(m_client->StartGetReportFile("{F}", 2, &m_db, 3, CReportOptionsEx(), dir + "/r.csv", nullptr,
                                                 false, true, false));
        EXPECT_EQ(ReportFiles::ReadAll(dir + "/r.csv"), "csv:a,b");
        // A page that cannot be extracted leaves the old one where it was.
        std::ofstream(dir + "/html") << "old page";
        // The old page can be a plain file, since the extraction above created nothing under that
        // name. A client that cleared the destination before extracting would lose it.
        files.unzipOk = false;
        EXPECT_FALSE(m_client->StartGetReportFile("{F}", 2, &m_db, 1, CReportOptionsEx(), dir + "/html", nullptr,
                                                  false, false, false));
        EXPECT_EQ(m_client->m_nError, 5);
        EXPECT_EQ(ReportFiles::ReadAll(dir + "/html"), "old page");
    }
    // Without the reports library a zipped HTML report cannot be placed.
    EXPECT_FALSE(m_client->StartGetReportFile("{F}", 2, &m_db, 1, CReportOptionsEx(), dir + "/html", nullptr, false,
                                              false, false));
    // The failure comes after the download: this run also made its three requests, which is why
    // five runs add up to 15.
    EXPECT_EQ(m_client->m_nError, 1220);
    std::system(("rm -rf '" + dir + "'").c_str());

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_NE(seen[0].body.find("<ReportDelimitersXML><![CDATA[<Default/>]]></ReportDelimitersXML><FileType>6"
                                "</FileType><UseOutlineImagesFlag>1</UseOutlineImagesFlag></StartGetReportFile>"),
              std::string::npos)
        << seen[0].body;
    // Index 2 is the fetch of the first run and carries the task id from the start reply. The
    // fetch of the second run is at index 5, and its file type 1 gives IsXML 0.
    EXPECT_EQ(seen[2].body, "<GetReportFile><SessionID></SessionID><ReportGuid>{F}</ReportGuid><TaskID>K1</TaskID>"
                            "<IsXML>1</IsXML></GetReportFile>");
    EXPECT_NE(seen[5].body.find("<IsXML>0</IsXML>"), std::string::npos);
}

}  // namespace
