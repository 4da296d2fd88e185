#include "search/searchclient.h"

#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/memorydelegate.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using qvtest::CMemorySearchDelegate;
using testing::HasSubstr;
using testing::Not;

namespace {

class SearchClientTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base)); }

    std::string Native(const std::string& sub) const { return dir.Path() + "/ix/" + sub; }

    qvtest::TempDir dir{"engine-"};
    const std::string base = dir.Path() + "\\ix\\";
};

// The version check: 2.2 opens; older gives 37, newer 38, and either
// closes the host's database; a host without a version gives 37.
TEST_F(SearchClientTest, OpenChecksTheIndexVersion)
{
    struct Case {
        uint32_t major, minor;
        int32_t result;
    };
    for (const Case& c : {Case{2, 2, ESCR_OK}, Case{2, 1, ESCR_INDEX_TOO_OLD}, Case{1, 9, ESCR_INDEX_TOO_OLD},
                          Case{2, 3, ESCR_INDEX_TOO_NEW}, Case{3, 0, ESCR_INDEX_TOO_NEW}}) {
        CMemorySearchDelegate delegate;
        delegate.AddBuild(0, 1);
        delegate.SetVersion(c.major, c.minor);
        CSearchClient engine(&delegate, false);
        EXPECT_EQ(engine.Open(base, false, nullptr), c.result) << c.major << "." << c.minor;
        EXPECT_EQ(engine.IsOpen(), c.result == ESCR_OK);
        EXPECT_EQ(delegate.CloseDatabaseCalls(), c.result == ESCR_OK ? 0 : 1);
    }
    CMemorySearchDelegate none;
    none.ClearVersion();
    none.AddBuild(0, 1);
    CSearchClient engine(&none, false);
    EXPECT_EQ(engine.Open(base, false, nullptr), ESCR_INDEX_TOO_OLD);
}

// The engine opens the active build folder the host names and logs in to
// it; without its "login.mtx" the open fails with 34 and the engine stays
// closed: queries answer 5 and forwarding answers false without asking.
TEST_F(SearchClientTest, OpenLogsInToTheActiveFolder)
{
    CMemorySearchDelegate delegate;
    delegate.AddDocumentRow(4, 2, kDocStatusIndexed);
    ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(base + "3\\"));
    delegate.AddBuild(3, 1);
    {
        CSearchClient engine(&delegate, false);
        ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
        EXPECT_EQ(engine.GetActiveBuildID(), 3u);
        EXPECT_EQ(engine.GetActiveFolder(), base + "3\\");
        EXPECT_EQ(engine.GetIndexFolder(), base);
        EXPECT_TRUE(engine.HasDocument(4, 2));
        EXPECT_FALSE(RemoveBuildFolderIfUnused(base + "3\\"));  // logged in
        CSearchClient second(&delegate, false);
        EXPECT_EQ(second.Open(base, false, nullptr), ESCR_OK);  // logins share
    }
    EXPECT_TRUE(RemoveBuildFolderIfUnused(base + "3\\"));  // both gone

    ::unlink(Native("0/login.mtx").c_str());
    delegate.AddBuild(4, 2);  // under way: not active
    delegate.ForceActiveBuildID(0, false, 6);
    delegate.ForceActiveBuildID(3, false, 3);
    CSearchClient engine(&delegate, false);
    EXPECT_EQ(engine.Open(base, false, nullptr), ESCR_LOGIN_FAILED);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_FALSE(engine.HasDocument(4, 2));
    CSearchResultSet results;
    EXPECT_EQ(engine.Search("cat", results, 0, 0), ESCR_DB_NOT_OPEN);
    uint32_t count = 7;
    EXPECT_EQ(engine.SearchCount("cat", count, 0, 0), ESCR_DB_NOT_OPEN);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(engine.GetWordWheel(2, 4, nullptr, nullptr), ESCR_DB_NOT_OPEN);
    // Forwarded whatever the state.
    EXPECT_TRUE(engine.ForceActiveBuildID(5, false, 1));
    EXPECT_EQ(delegate.BuildStatus(5), 1u);
    EXPECT_EQ(engine.GetMaxDocumentNumber(), 1u);
}

// InitSearch lets the ten tables of the active folder open; each opens
// read-only when first read, a missing one logged once (but not
// "vtpage.idx") and read as empty; CloseSearch lets them go and the next
// use opens them again.
TEST_F(SearchClientTest, TablesOpenOnFirstUseAndMissingOnesAreEmpty)
{
    qvtest::WriteText(Native("0/lookdoc.idx"), std::string("\x01\x00\x00\x00\x02\x00", 6));
    ::unlink(Native("0/vtpage.idx").c_str());
    ::unlink(Native("0/para.idx").c_str());
    std::shared_ptr<CSearchSD> held;
    ASSERT_EQ(CreateSearchClient(base, held, nullptr, false, false, nullptr), ESCR_OK);
    auto* engine = dynamic_cast<CSearchClient*>(held.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->LookDocTable(), nullptr);
    EXPECT_EQ(engine->SpeechTable(), nullptr);  // nothing opens before InitSearch

    std::string log;
    {
        qvtest::LogWatch watch(1);
        EXPECT_EQ(engine->InitSearch(), ESCR_OK);
        ASSERT_NE(engine->LookDocTable(), nullptr);
        EXPECT_EQ(engine->LookDocTable()->Count(), 1u);
        EXPECT_EQ(engine->NativePageTable()->Count(), 0u);
        EXPECT_EQ(engine->SpeechTable()->Count(), 0u);
        EXPECT_EQ(engine->SpeechTable()->Count(), 0u);
        EXPECT_EQ(engine->TextTable()->Count(), 0u);
        log = watch.Text();
    }
    EXPECT_THAT(log, HasSubstr("CSearchClient::InitSearch( )"));
    EXPECT_THAT(log, HasSubstr("NO TEXT WORD FILE!"));  // empty reads as missing
    EXPECT_EQ(log.find("NO SPEECH FILE!"), log.rfind("NO SPEECH FILE!"));
    EXPECT_NE(log.find("NO SPEECH FILE!"), std::string::npos);
    EXPECT_EQ(log.find("vtpage"), std::string::npos);

    // A table not read yet is read from the file as it is when first read.
    engine->CloseSearch();
    EXPECT_EQ(engine->LookDocTable(), nullptr);
    engine->InitSearch();
    qvtest::WriteText(Native("0/lookdoc.idx"), std::string(12, '\0'));
    EXPECT_EQ(engine->LookDocTable()->Count(), 2u);
}

// An engine opened again reads the tables of the folder it logged in to
// then, those it read before and those it had not read alike.
TEST_F(SearchClientTest, OpeningAgainReadsTheNewActiveFolder)
{
    ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(base + "1\\"));
    qvtest::WriteText(Native("1/lookdoc.idx"), std::string(18, '\0'));
    CMemorySearchDelegate delegate;
    delegate.AddBuild(0, 1);
    CSearchClient engine(&delegate, false);
    ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    engine.InitSearch();
    EXPECT_EQ(engine.LookDocTable()->Count(), 0u);
    delegate.AddBuild(1, 1);
    ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    EXPECT_EQ(engine.GetActiveFolder(), base + "1\\");
    engine.InitSearch();
    EXPECT_EQ(engine.LookDocTable()->Count(), 3u);
    EXPECT_TRUE(RemoveBuildFolderIfUnused(base + "0\\"));  // the old login is gone
}

// The engine's own settings and answers; the main program's default
// delegate takes the document type; a caller's delegate outlives an engine
// that does not own it.
TEST_F(SearchClientTest, SettingsAndDelegateOwnership)
{
    CSearchClient engine;
    ASSERT_EQ(engine.Open(base, false, "/x/noise.txt"), ESCR_OK);
    EXPECT_EQ(engine.GetNoiseWords().GetFileName(), "/x/noise.txt");
    EXPECT_EQ(engine.GetMaxResults(), 100000u);
    EXPECT_EQ(engine.SetMaxResults(50), 50u);
    EXPECT_EQ(engine.SetSearchParameters(3, 4), 3u);
    EXPECT_EQ(engine.GetSearchParameter2(), 4u);
    engine.SetContextOptions(1, 2, true, 3, 4, 6, true, true);
    const CSearchClient::SContextOptions& context = engine.GetContextOptions();
    EXPECT_EQ(context.lineContext, 1u);
    EXPECT_EQ(context.passageContext, 2u);
    EXPECT_TRUE(context.pageContext);
    EXPECT_EQ(context.imageContextWidth, 3u);
    EXPECT_EQ(context.imageContextHeight, 4u);
    EXPECT_EQ(context.nativeLineContext, 6u);
    EXPECT_TRUE(context.nativePageContext && context.alignToSpeeches);
    engine.SetDocumentType(5);
    EXPECT_TRUE(engine.HasDocument(1, 5));
    EXPECT_FALSE(engine.HasDocument(1, 1));
    EXPECT_TRUE(engine.HasQueryOperators("car*"));
    EXPECT_FALSE(engine.HasQueryOperators("red car"));
    EXPECT_FALSE(engine.HasQueryOperators(""));
    for (const char* op : {"\"a\"", "a&b", "50%", "a/3", "a+2", "[a]", "!a"})
        EXPECT_TRUE(engine.HasQueryOperators(op)) << op;
    for (uint32_t word : {0u, 255u, 256u, 511u, 512u})
        EXPECT_EQ(engine.GetFileId(word), word / 256 + 1);

    auto* delegate = new CMemorySearchDelegate;
    delegate->AddBuild(0, 1);
    {
        CSearchClient borrowing(delegate, false);
        ASSERT_EQ(borrowing.Open(base, false, nullptr), ESCR_OK);
    }
    EXPECT_EQ(delegate->GetMaxDocumentNumber(), 0u);  // still alive
    std::shared_ptr<CSearchSD> owner;
    delegate->SetDatabaseOpen(false);
    EXPECT_EQ(CreateSearchClient(base, owner, delegate, true, false, nullptr), ESCR_DATABASE_FAILED);
    EXPECT_EQ(owner, nullptr);  // the engine and the delegate it owned are gone
}

// Moving to a new build takes the new login before the old one goes: a new
// folder that can't be logged in to leaves the engine where it was.
TEST_F(SearchClientTest, SwitchingBuildsKeepsTheOldLoginOnFailure)
{
    CMemorySearchDelegate delegate;
    delegate.AddBuild(0, 1);
    CSearchClient engine(&delegate, false);
    ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    engine.InitSearch();
    EXPECT_FALSE(engine.SwitchActiveBuild(1));  // no folder 1
    EXPECT_EQ(engine.GetActiveFolder(), base + "0\\");
    EXPECT_NE(engine.LookDocTable(), nullptr);
    EXPECT_FALSE(RemoveBuildFolderIfUnused(base + "0\\"));

    ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(base + "1\\"));
    ASSERT_TRUE(engine.SwitchActiveBuild(1));
    EXPECT_EQ(engine.GetActiveBuildID(), 1u);
    EXPECT_EQ(engine.LookDocTable(), nullptr);  // closed, reopened from the new folder
    EXPECT_TRUE(RemoveBuildFolderIfUnused(base + "0\\"));
    EXPECT_FALSE(RemoveBuildFolderIfUnused(base + "1\\"));
}

TEST(ESCResult, EveryCodeHasItsName)
{
    EXPECT_STREQ(ESCResultName(ESCR_OK), "ESCR_OK");
    EXPECT_STREQ(ESCResultName(34), "ESCR_LOGIN_FAILED");
    EXPECT_STREQ(ESCResultName(38), "ESCR_INDEX_TOO_NEW");
    EXPECT_STREQ(ESCResultName(8), "ESCR_UNKNOWN");
    EXPECT_STREQ(ESCResultName(15), "ESCR_UNKNOWN");
    int named = 0;
    for (int32_t code = 0; code <= 40; ++code)
        named += std::string(ESCResultName(code)) != "ESCR_UNKNOWN";
    EXPECT_EQ(named, 36);
}

}  // namespace
