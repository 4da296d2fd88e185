// The remote access client against a whole case that the server stand-in
// serves (rasstandin.py's /__ctl/case, made with testsupport's
// RASServedCase): the case opened and read, its files and a package's
// members downloaded, uploads and removals, an index task followed to its
// end. The bytes served are checked against the files on disk, the case's
// values against the case database as the sqlite3 tool reads it.
#include "repository/manager/rasclient.h"
#include "repository/manager/tests/rastest.h"

#include "testsupport/files.h"
#include "testsupport/rascase.h"
#include "testsupport/tool.h"
#include "util/ripemd160.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCaseId = 4711;
constexpr char kCaseGuid[] = "{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}";
constexpr char kTranscript[] = "{11111111-2222-4333-8444-555555555555}";
constexpr char kExhibit[] = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";

// A binary member: every byte value, so that no text handling passes it.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 512; ++i)
        bytes += char(i * 7 & 255);
    return bytes;
}

class RASCaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("k_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(qvtest::RASStandinReset(rastest::Port(), m_ns));
        ASSERT_FALSE(m_dir.Path().empty());
        std::string error;
        ASSERT_TRUE(m_case.Create(m_dir.Path() + "/served", QV_CASE_TEMPLATE, kCaseGuid, error)) << error;
        ASSERT_TRUE(m_case.AddTranscript(kTranscript, "Day 1", "Q. Where were you?\r\nA. At home.\r\n", error))
            << error;
        ASSERT_TRUE(m_case.AddExhibit(kExhibit, "Contract",
                                      {{"AuxData.xml", "<AuxData Pages=\"1\"/>"}, {"Pages/0001.bin", AllBytes()}},
                                      error))
            << error;
        ASSERT_TRUE(m_case.Serve(rastest::Port(), m_ns, kCaseId, error)) << error;
        m_client = std::make_unique<CRASClient>(rastest::Host(), m_ns, false, rastest::Port());
        ASSERT_TRUE(m_client->Login("clerk", "secret", "rascase_test", "", "desk")) << m_client->m_strError;
    }
    void TearDown() override
    {
        if (!m_ns.empty())
            (void)qvtest::RASStandinReset(rastest::Port(), m_ns);
    }

    std::vector<qvtest::RASStandinRequest> Seen() const { return qvtest::RASStandinLog(rastest::Port(), m_ns); }

    std::string m_ns;
    qvtest::TempDir m_dir{"qvrascase-"};
    qvtest::RASServedCase m_case;
    std::unique_ptr<CRASClient> m_client;
};

// The case a session opens is read from its own database: CaseInfo's GUID
// as the case file holds it, typed values of a content row, and the files
// and package members byte for byte; every request is logged with its body.
TEST_F(RASCaseTest, AnOpenedCaseIsReadWithItsFilesAndMembers)
{
    ASSERT_TRUE(m_client->OpenCase(kCaseId)) << m_client->m_strError;

    ado::RecordsetPtr rs;
    ASSERT_TRUE(m_client->SqlCmd("SELECT \"GUID\", \"CaseId\" FROM \"CaseInfo\"", rs, false)) << m_client->m_strError;
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->GetRecordCount(), 1);
    const auto onDisk =
        qvtest::RunToolText({"sqlite3", m_case.Database(), "SELECT \"GUID\" || '|' || \"CaseId\" FROM \"CaseInfo\""});
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(rs->GetValue("GUID").AsString() + "|" + std::to_string(rs->GetValue("CaseId").AsLong()) + "\n",
              *onDisk);
    EXPECT_EQ(rs->GetValue("GUID").AsString(), kCaseGuid);

    // A date, a flag and a number as the case engine types them.
    ASSERT_EQ(qvtest::RunToolText({"sqlite3", m_case.Database(),
                                   "UPDATE \"Transcript\" SET \"Date\" = '2024-03-05 18:00:00', \"IsSigned\" = 1"}),
              std::optional<std::string>(""));
    ASSERT_TRUE(m_client->SqlCmd("SELECT \"Date\", \"IsSigned\", \"DocumentType\", \"Name\" FROM \"Transcript\" "
                                 "WHERE \"GUID\" = '" + std::string(kTranscript) + "'",
                                 rs, false))
        << m_client->m_strError;
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    using namespace std::chrono;
    const double oleDate = double((sys_days(2024y / 3 / 5) - sys_days(1899y / 12 / 30)).count()) + 0.75;
    EXPECT_EQ(rs->GetFieldInfo(0).type, ado::adDate);
    EXPECT_EQ(rs->GetValue(0).Type(), ado::VT_DATE);
    EXPECT_DOUBLE_EQ(rs->GetValue(0).AsDouble(), oleDate);
    EXPECT_EQ(rs->GetFieldInfo(1).type, ado::adBoolean);
    EXPECT_TRUE(rs->GetValue(1).AsBool());
    EXPECT_EQ(rs->GetFieldInfo(2).type, ado::adInteger);
    EXPECT_EQ(rs->GetValue(2).AsLong(), 1);
    EXPECT_EQ(rs->GetValue(3).AsString(), "Day 1");

    // A statement without rows is not an error (521), and leaves rs alone.
    ado::RecordsetPtr untouched = rs;
    ASSERT_TRUE(m_client->SqlCmd("UPDATE \"CaseInfo\" SET \"Flags\" = 4", untouched, false)) << m_client->m_strError;
    EXPECT_EQ(untouched, rs);
    EXPECT_EQ(qvtest::RunToolText({"sqlite3", m_case.Database(), "SELECT \"Flags\" FROM \"CaseInfo\""}),
              std::optional<std::string>("4\n"));
    // A batch answers its result set; one whose statement fails is undone.
    ASSERT_TRUE(m_client->SqlCmd("UPDATE \"CaseInfo\" SET \"Flags\" = 6;\r\nSELECT \"Flags\" FROM \"CaseInfo\"", rs,
                                 false))
        << m_client->m_strError;
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    EXPECT_EQ(rs->GetValue(0).AsLong(), 6);
    EXPECT_FALSE(m_client->SqlCmd("UPDATE \"CaseInfo\" SET \"Flags\" = 8; SELECT NoSuchColumn FROM \"CaseInfo\"",
                                  rs, false));
    EXPECT_EQ(m_client->m_nError, 500);
    EXPECT_EQ(qvtest::RunToolText({"sqlite3", m_case.Database(), "SELECT \"Flags\" FROM \"CaseInfo\""}),
              std::optional<std::string>("6\n"));

    const std::string transcriptOnDisk =
        qvtest::ReadText(m_case.ContentPath("Transcripts", std::string(kTranscript) + ".ptx"));
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        std::string destination = m_dir.Path() + "/transcript" + (gzip ? ".gz.ptx" : ".ptx");
        ASSERT_TRUE(m_client->GetFile(0, {0, kTranscript}, destination, nullptr, gzip)) << m_client->m_strError;
        EXPECT_EQ(qvtest::ReadText(destination), transcriptOnDisk);
    }
    // The gzipped reply is gzip data: the client's gunzip would pass plain
    // bytes through as well.
    int status = 0;
    std::string raw;
    ASSERT_TRUE(qvtest::RASStandinPost(rastest::Port(), "/" + m_ns + "/GetFile.aspx",
                                       "<GetFile><SessionID>" + m_client->GetSessionId() +
                                           "</SessionID><File Type=\"TX\" GZip=\"True\">" + kTranscript +
                                           "</File></GetFile>",
                                       status, raw));
    EXPECT_EQ(status, 200);
    const auto unzipped = qvtest::RunTool({"gzip", "-dc"}, qvtest::Bytes(raw.begin(), raw.end()));
    ASSERT_TRUE(unzipped) << "the reply is not gzip data";
    EXPECT_EQ(std::string(unzipped->begin(), unzipped->end()), transcriptOnDisk);
    // A copy the server has: 303, the copy stands.
    std::string current = m_dir.Path() + "/elsewhere.ptx";
    const std::string copy = m_dir.Path() + "/transcript.ptx";
    ASSERT_TRUE(m_client->GetFile(0, {0, kTranscript}, current, &copy, false)) << m_client->m_strError;
    EXPECT_EQ(current, copy);

    const std::string member = m_dir.Path() + "/0001.bin";
    ASSERT_TRUE(m_client->GetPexFile(12, {12, kExhibit}, "Pages/0001.bin", member, 0, true)) << m_client->m_strError;
    EXPECT_EQ(qvtest::ReadText(member),
              qvtest::ReadText(m_case.ContentPath("Exhibits", std::string(kExhibit) + "/Pages/0001.bin")));
    EXPECT_EQ(qvtest::ReadText(member), AllBytes());
    const std::string aux = m_dir.Path() + "/AuxData.xml";
    ASSERT_TRUE(m_client->GetPexFile(12, {12, kExhibit}, "AuxData.xml", aux, 0, false)) << m_client->m_strError;
    EXPECT_EQ(qvtest::ReadText(aux), "<AuxData Pages=\"1\"/>");
    // A member that is not there, and one outside the package, fail.
    EXPECT_FALSE(m_client->GetPexFile(12, {12, kExhibit}, "OCR.xml", m_dir.Path() + "/ocr.xml", 0, false));
    EXPECT_EQ(m_client->m_nError, 404);
    EXPECT_FALSE(m_client->GetPexFile(12, {12, kExhibit}, "../" + std::string(kExhibit) + "/AuxData.xml",
                                      m_dir.Path() + "/up.xml", 0, false));
    EXPECT_EQ(m_client->m_nError, 400);
    // The whole package is never handed out.
    std::string whole = m_dir.Path() + "/whole.pex";
    EXPECT_FALSE(m_client->GetFile(12, {12, kExhibit}, whole, nullptr, false));
    ASSERT_TRUE(m_client->CloseCase()) << m_client->m_strError;

    const auto seen = Seen();
    std::vector<std::string> pages;
    for (const auto& s : seen)
        pages.push_back(s.path.substr(s.path.rfind('/') + 1));
    EXPECT_EQ(pages, (std::vector<std::string>{"Login.aspx", "OpenCase.aspx", "SqlCmd.aspx", "SqlCmd.aspx",
                                               "SqlCmd.aspx", "SqlCmd.aspx", "SqlCmd.aspx", "GetFile.aspx",
                                               "GetFile.aspx", "GetFile.aspx", "GetFile.aspx", "GetPexFile.aspx",
                                               "GetPexFile.aspx", "GetPexFile.aspx", "GetPexFile.aspx",
                                               "GetFile.aspx", "CloseCase.aspx"}));
    ASSERT_EQ(seen.size(), 17u);
    const std::string session = "<SessionID>" + m_client->GetSessionId() + "</SessionID>";
    EXPECT_EQ(seen[1].body, "<OpenCase>" + session + "<CaseID>4711</CaseID></OpenCase>");
    EXPECT_EQ(seen[11].body, "<GetPexFile>" + session + "<File Type=\"EX\" GZip=\"True\">" + kExhibit +
                                "</File><Name>Pages/0001.bin</Name></GetPexFile>");
    EXPECT_EQ(seen[16].body, "<CloseCase>" + session + "</CloseCase>");
}

// The index task the start request names reports its progress rising over
// the polls until 100; a task never started is refused.
TEST_F(RASCaseTest, TheIndexTaskRisesToItsEnd)
{
    ASSERT_TRUE(m_client->OpenCase(kCaseId)) << m_client->m_strError;
    for (bool build : {false, true}) {
        SCOPED_TRACE(build ? "build" : "update");
        ASSERT_TRUE(m_client->UpdateSearchIndex(build)) << m_client->m_strError;
        const std::string task = m_client->GetIndexUpdateText();
        ASSERT_FALSE(task.empty());
        std::vector<int32_t> percents;
        for (int polls = 0; polls < 10 && (percents.empty() || percents.back() < 100); ++polls) {
            int32_t percent = -1;
            std::string text;
            ASSERT_TRUE(m_client->ReadTaskProgress(task, percent, text)) << m_client->m_strError;
            EXPECT_FALSE(text.empty());
            percents.push_back(percent);
        }
        EXPECT_EQ(percents, (std::vector<int32_t>{0, 40, 100})) << "the task did not reach 100 within 10 polls";
    }
    int32_t percent = -1;
    std::string text;
    EXPECT_FALSE(m_client->ReadTaskProgress("TASK-none", percent, text));
    EXPECT_EQ(m_client->m_nError, 404);

    const auto seen = Seen();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2].path, "/" + m_ns + "/UpdateSearchIndex.aspx");
    EXPECT_EQ(seen[2].body, "<UpdateSearchIndex><SessionID>" + m_client->GetSessionId() +
                                "</SessionID></UpdateSearchIndex>");
    EXPECT_EQ(seen[3].path, "/" + m_ns + "/CheckQvWebTaskProgress.aspx");
}

// An upload lands in the content folder, is there for FileExists and is
// downloaded as sent; removed, it is gone for both. A digest that is not
// the bytes' is refused.
TEST_F(RASCaseTest, UploadedFilesExistUntilRemoved)
{
    ASSERT_TRUE(m_client->OpenCase(kCaseId)) << m_client->m_strError;
    const std::string local = m_dir.Path() + "/star.xml";
    const std::string bytes = "<StarAnnotations><Star Page=\"3\"/></StarAnnotations>";
    qvtest::WriteText(local, bytes);
    const std::string name = "{99999999-8888-4777-8666-555555555555}";
    EXPECT_FALSE(m_client->FileExists(23, name));
    EXPECT_FALSE(m_client->PutFile(23, local, name, CCreateHash::CreateHash("other bytes"), false));
    EXPECT_EQ(m_client->m_nError, 518);
    EXPECT_FALSE(qvtest::Exists(m_case.ContentPath("StarAnnotations", name)));

    ASSERT_TRUE(m_client->PutFile(23, local, name, CCreateHash::CreateFileHash(local), false)) << m_client->m_strError;
    EXPECT_EQ(qvtest::ReadText(m_case.ContentPath("StarAnnotations", name)), bytes);
    EXPECT_TRUE(m_client->FileExists(23, name));
    std::string back = m_dir.Path() + "/back.xml";
    ASSERT_TRUE(m_client->GetFile(23, {23, name}, back, nullptr, false)) << m_client->m_strError;
    EXPECT_EQ(qvtest::ReadText(back), bytes);

    ASSERT_TRUE(m_client->RemoveFile(23, name)) << m_client->m_strError;
    EXPECT_FALSE(qvtest::Exists(m_case.ContentPath("StarAnnotations", name)));
    EXPECT_FALSE(m_client->FileExists(23, name));
    // The served transcript is found by its id without its extension.
    EXPECT_TRUE(m_client->FileExists(0, kTranscript));
}

// Another case id is refused with the server's error, as is a case the
// server will not open; the navigation and excerpt pages answer their roots.
TEST_F(RASCaseTest, AnotherCaseIsRefused)
{
    EXPECT_FALSE(m_client->OpenCase(kCaseId + 1));
    EXPECT_EQ(m_client->m_nError, 404);
    EXPECT_NE(m_client->m_strError.find("4712"), std::string::npos) << m_client->m_strError;

    std::string error;
    ASSERT_TRUE(m_case.Serve(rastest::Port(), m_ns, kCaseId, error,
                             "\"open_error\":{\"number\":519,\"text\":\"Upgrade the case first\"}"))
        << error;
    EXPECT_FALSE(m_client->OpenCase(kCaseId));
    EXPECT_EQ(m_client->m_nError, 519);
    EXPECT_EQ(m_client->m_strError, "Upgrade the case first");

    ASSERT_TRUE(m_case.Serve(rastest::Port(), m_ns, kCaseId, error,
                             "\"replies\":{\"GetKeyFacts.aspx\":\"<GetKeyFactsOK><KeyFact ID=\\\"3\\\"/>"
                             "</GetKeyFactsOK>\"}"))
        << error;
    ASSERT_TRUE(m_client->OpenCase(kCaseId)) << m_client->m_strError;
    XMLDoc facts;
    ASSERT_TRUE(m_client->GetKeyFacts(facts)) << m_client->m_strError;
    const XMLNodePtr fact = facts.FindChildElement(facts.GetRootElement(), "KeyFact");
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(facts.GetAttributeValue(fact, "ID"), "3");
    XMLDoc nav;
    EXPECT_TRUE(m_client->GetFileAnnotationNav(0, {0, kTranscript}, nav)) << m_client->m_strError;
    EXPECT_TRUE(m_client->GetFileTxExhibitNav(0, {0, kTranscript}, nav)) << m_client->m_strError;
    CONTEXT_EXCERPT_PARAMS excerpt;
    excerpt.nContentId = 1;
    excerpt.nDocType = 1;
    excerpt.location = {10, 20, 30, 40, 50};
    ASSERT_TRUE(m_client->GetContentExcerpt(excerpt)) << m_client->m_strError;
    EXPECT_FALSE(excerpt.bImage);
    EXPECT_FALSE(excerpt.strText.empty());
    EXPECT_FALSE(excerpt.strTitle.empty());
    EXPECT_EQ(excerpt.location.Raw3, 30);
}

}  // namespace
