/*
 * Exercises CReportResultsCleanupINI, a list of report GUIDs whose result rows are due for
 * deletion, against a test case database and a registry kept in a temporary directory. While a
 * list object lives, it holds the entries and their registry key is gone; its destructor writes
 * back what remains. Tests therefore end a list's scope before they read the registry. Deleting
 * clears an entry's rows from QVReportResultItems and drops the entry only if connection, folder
 * and case id all match.
 */
#include "caselib/reports/reportcleanup.h"

#include "caselib/reports/tests/reportfixture.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

namespace reg = platform::registry;

namespace {

// kList must stay kRoot plus the list's own subkey, because SetUp installs kRoot while the helpers
// open kList directly.
constexpr const char* kRoot = "SOFTWARE\\Quovella\\Report Cleanup Test";
constexpr const char* kList = "SOFTWARE\\Quovella\\Report Cleanup Test\\ReportResultsCleanup";
// Both GUIDs are repeated as literals in SetUp's INSERT, and the first one in capitals in the
// RemoveReport test, so they change together.
constexpr const char* kGuid1 = "a0000000-0000-0000-0000-000000000001";
constexpr const char* kGuid2 = "a0000000-0000-0000-0000-000000000002";

class ReportCleanupTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override
    {
        ReportCaseTest::SetUp();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_regDir.Path().c_str());
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string(kRoot));
        // Two rows for kGuid1 and one for kGuid2, so a count tells which report's rows were
        // deleted.
        Sqlite("INSERT INTO QVReportResultItems VALUES"
               " (1, 'a0000000-0000-0000-0000-000000000001', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0, NULL),"
               " (2, 'a0000000-0000-0000-0000-000000000001', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0, NULL),"
               " (1, 'a0000000-0000-0000-0000-000000000002', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0, NULL);");
        Open();
    }
    void TearDown() override
    {
        // The stores are closed while the root and the variable still have this test's values; the
        // rest is undone in the reverse order of SetUp.
        reg::CloseStores();
        SetSettingsRootKeyPath(m_oldRoot);
        m_env.reset();
        ReportCaseTest::TearDown();
    }
    std::string Rows(const std::string& guid)
    {
        // The count comes back as the tool's text with its newline, such as "2\n".
        return Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + guid + "';");
    }
    // A value of an entry read straight from the registry.
    static std::optional<std::string> Text(const std::string& guid, const std::string& name)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, std::string(kList) + "\\" + guid, reg::KEY_READ, &key) != 0)
            return std::nullopt;
        std::vector<uint8_t> data;
        uint32_t type = 0;
        const auto status = reg::QueryValue(key, name, &type, &data);
        reg::CloseKey(key);
        if (status != 0)
            return std::nullopt;
        // A DWORD is put together from little-endian bytes and returned in decimal: 07 00 00 00
        // gives "7".
        if (type == reg::REG_DWORD && data.size() == 4)
            return std::to_string(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
        // Drops the terminating null of a stored string. Empty data has none, so nothing is cut
        // and the result is "", which differs from the nullopt of a missing value.
        return std::string(data.begin(), data.end() - (data.empty() ? 0 : 1));
    }
    static bool ListExists()
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, kList, reg::KEY_READ, &key) != 0)
            return false;
        reg::CloseKey(key);
        return true;
    }
    static void AddFor(CBinderDB* db, const char* guid)
    {
        // AddReport alone stores nothing; the entry reaches the registry when this local list is
        // destroyed on return.
        CReportResultsCleanupINI list(db);
        list.AddReport(guid);
    }

    // Declared before m_env, so the directory outlives the variable that names it.
    qvtest::TempDir m_regDir{"qvreg-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::optional<std::string> m_oldRoot;
};

TEST_F(ReportCleanupTest, EntriesAreStoredWithTheirCaseAndRemovedWhileTheListLives)
{
    AddFor(&Db(), kGuid1);
    const std::string connection = CReportResultsCleanupINI::ConnectionText(Db());
    ASSERT_FALSE(connection.empty());
    EXPECT_EQ(Text(kGuid1, "CaseID"), std::to_string(Db().GetCaseId()));
    EXPECT_EQ(Text(kGuid1, "CaseFolder"), Db().GetProjectFolder());
    EXPECT_EQ(Text(kGuid1, "CaseDBConnection"), connection);
    {
        CReportResultsCleanupINI list(&Db());
        ASSERT_EQ(list.Reports().size(), 1u);
        EXPECT_EQ(list.Reports()[0]->ReportGUID, kGuid1);
        // The key is absent while the list is alive, and the check after this scope finds the
        // entry written back.
        EXPECT_FALSE(ListExists());
    }
    EXPECT_TRUE(Text(kGuid1, "CaseID"));
}

TEST_F(ReportCleanupTest, OpeningTheCaseDeletesItsRowsAndDropsItsEntries)
{
    AddFor(&Db(), kGuid1);
    {
        CReportResultsCleanupINI list(&Db());
        list.DeleteReportsFromDB(CReportResultsCleanupINI::ConnectionText(Db()), Db().GetProjectFolder(),
                                 Db().GetCaseId());
        EXPECT_TRUE(list.Reports().empty());
    }
    EXPECT_EQ(Rows(kGuid1), "0\n");
    // The other report has rows but no entry in the list, so its row stays.
    EXPECT_EQ(Rows(kGuid2), "1\n");
    EXPECT_FALSE(Text(kGuid1, "CaseID"));
}

TEST_F(ReportCleanupTest, AnotherCaseConnectionOrFolderLeavesTheEntry)
{
    AddFor(&Db(), kGuid1);
    const std::string connection = CReportResultsCleanupINI::ConnectionText(Db());
    const std::string folder = Db().GetProjectFolder();
    const int32_t id = Db().GetCaseId();
    const struct {
        // Each set differs from the stored entry in just one of the three values, so each
        // comparison is tested alone.
        std::string connection;
        std::string folder;
        int32_t id;
    } others[] = {{connection, folder, id + 1}, {connection + ";Other", folder, id}, {connection, folder + "x", id}};
    for (const auto& o : others) {
        // A new list per round: the previous one wrote the unmatched entry back when it was
        // destroyed, and this one loads it again.
        CReportResultsCleanupINI list(&Db());
        list.DeleteReportsFromDB(o.connection, o.folder, o.id);
        EXPECT_EQ(list.Reports().size(), 1u);
    }
    EXPECT_EQ(Rows(kGuid1), "2\n");
    // Letter case of the folder does not matter.
    CReportResultsCleanupINI list(&Db());
    std::string upper = folder;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    list.DeleteReportsFromDB(connection, upper, id);
    EXPECT_TRUE(list.Reports().empty());
}

TEST_F(ReportCleanupTest, EntryWithoutAFolderNeverMatchesAndStays)
{
    AddFor(&Db(), kGuid1);
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, std::string(kList) + "\\" + kGuid1, reg::KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(reg::DeleteValue(key, "CaseFolder"), 0);
    reg::CloseKey(key);
    {
        CReportResultsCleanupINI list(&Db());
        ASSERT_EQ(list.Reports().size(), 1u);
        EXPECT_TRUE(list.Reports()[0]->CaseFolder.empty());
        list.DeleteReportsFromDB(CReportResultsCleanupINI::ConnectionText(Db()), Db().GetProjectFolder(),
                                 Db().GetCaseId());
        EXPECT_EQ(list.Reports().size(), 1u);
    }
    EXPECT_EQ(Rows(kGuid1), "2\n");
    // The deleted value is back as an empty string, since saving the entry writes its empty folder
    // too.
    EXPECT_EQ(Text(kGuid1, "CaseFolder"), "");
}

TEST_F(ReportCleanupTest, RemoveIgnoresLetterCaseAndNoCaseAddsNothing)
{
    AddFor(&Db(), kGuid1);
    AddFor(nullptr, kGuid2);
    {
        CReportResultsCleanupINI list(&Db());
        ASSERT_EQ(list.Reports().size(), 1u);
        // False because adding kGuid2 with a null database stored no entry.
        EXPECT_FALSE(list.RemoveReport(kGuid2));
        EXPECT_TRUE(list.RemoveReport("A0000000-0000-0000-0000-000000000001"));
        EXPECT_TRUE(list.Reports().empty());
    }
    EXPECT_FALSE(Text(kGuid1, "CaseID"));
    // Without a case database nothing is deleted and the entry stays.
    AddFor(&Db(), kGuid1);
    // A list without a database still loads the entries, but it can't delete rows and so must keep
    // the entry for later.
    CReportResultsCleanupINI list(nullptr);
    list.DeleteReportsFromDB(CReportResultsCleanupINI::ConnectionText(Db()), Db().GetProjectFolder(),
                             Db().GetCaseId());
    EXPECT_EQ(list.Reports().size(), 1u);
    EXPECT_EQ(Rows(kGuid1), "2\n");
}

TEST_F(ReportCleanupTest, AGuidWithAQuoteIsBoundNotSpliced)
{
    // Spliced into a quoted comparison, this text would make the condition true for every row and
    // empty the table. Bound as a value it matches no row, yet the entry is still dropped as done.
    const std::string guid = "x' OR '1'='1";
    AddFor(&Db(), guid.c_str());
    CReportResultsCleanupINI list(&Db());
    list.DeleteReportsFromDB(CReportResultsCleanupINI::ConnectionText(Db()), Db().GetProjectFolder(),
                             Db().GetCaseId());
    EXPECT_TRUE(list.Reports().empty());
    EXPECT_EQ(Rows(kGuid1), "2\n");
    EXPECT_EQ(Rows(kGuid2), "1\n");
}

TEST_F(ReportCleanupTest, FailedSaveAnswersFalseAndStoresNothing)
{
    CReportResultsCleanupINI list(&Db());
    list.AddReport(kGuid1);
    list.AddReport(kGuid2);
    // The failure strikes partway through saving two entries. Neither may be left in the registry,
    // so a save stores the whole list or nothing.
    reg::testing::FailWriteStatementAfter(4);
    const bool saved = list.SaveReports();
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(Text(kGuid1, "CaseID"));
    EXPECT_FALSE(Text(kGuid2, "CaseID"));
    // The failed save left both entries in memory, so a second call with the fault switched off
    // can store them.
    EXPECT_TRUE(list.SaveReports());
    EXPECT_TRUE(Text(kGuid2, "CaseFolder"));
}

TEST_F(ReportCleanupTest, TheStoredConnectionTextHoldsNoPassword)
{
    EXPECT_EQ(MaskConnectionString("Server=s;User Id=u;Password=secret"),
              "Server=s;User Id=********;Password=********");
    AddFor(&Db(), kGuid1);
    const auto stored = Text(kGuid1, "CaseDBConnection");
    ASSERT_TRUE(stored);
    // Masking already masked text changes nothing, so equality shows that no plain user id or
    // password was stored.
    EXPECT_EQ(*stored, MaskConnectionString(*stored));
}

}  // namespace
