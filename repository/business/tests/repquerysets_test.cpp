// The query sets of permissions, sessions and options on the repository
// tables, read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/repquerysets.h"

#include <algorithm>

namespace ngdbtest {
namespace {

const char* kSession = "{11111111-2222-3333-4444-555555555555}";

// Users 1 ann (Lee, Ann) and 2 bob (Ray, Bob); sessions last updated the
// given number of seconds ago.
void SeedSessions(RepoEngineTest& t)
{
    t.Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_STATE\", "
          "\"U_LOGGEDIN\") VALUES ('Lee', 'Ann', 'a@x', 'ann', 'A', 1), ('Ray', 'Bob', 'b@x', 'bob', 'A', 0)");
    struct Row {
        const char* id;
        int user;
        const char* token;  // nullptr: NULL
        int age;
        const char* app;
    };
    const Row rows[] = {
        {"{00000000-0000-0000-0000-000000000001}", 1, "", 590, "a1"},
        {"{00000000-0000-0000-0000-000000000002}", 1, nullptr, 600, "a2"},
        {"{00000000-0000-0000-0000-000000000003}", 1, "T", 10, "a3"},
        {"{00000000-0000-0000-0000-000000000004}", 2, "U", 10, "a4"},
        {"{00000000-0000-0000-0000-000000000005}", 2, nullptr, 5, "a5"},
    };
    for (const Row& r : rows)
        t.Run(std::string("INSERT INTO \"QVWEBSESSION\" (\"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", "
                          "\"WS_LASTUPDATED\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\", \"WS_EXPIRYID\", "
                          "\"WS_ACCESSTOKEN\", \"WS_CLIENTAPPLICATION\", \"WS_FLAGS\", \"WS_CLIENTMACHINE\") VALUES ('") +
              r.id + "', " + std::to_string(r.user) + ", 7, " + Ago(r.age) + ", '', '', '', " + (r.token ? "'" + std::string(r.token) + "'" : std::string("NULL")) +
              ", '" + r.app + "', 0, 'm" + r.app + "')");
}

std::vector<std::string> Users(const std::vector<CRepWebSessionAccessQuerySet::SAccessListItem>& list)
{
    std::vector<std::string> out;
    for (const auto& i : list)
        out.push_back(i.m_strUser + "/" + i.m_strClientApplication + "/" + i.m_strClientMachine);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_P(RepoEngineTest, LiveSessionsByTimeOutTokenUserAndCase)
{
    SeedSessions(*this);
    CRepWebSessionAccessQuerySet set(m_db.get());
    // Well inside the default 600 seconds is live; 600 seconds old is not.
    EXPECT_EQ(set.CountSessions("", 1u, 7u), 1u);
    EXPECT_EQ(set.CountSessions("", std::nullopt, std::nullopt), 2u);
    EXPECT_EQ(set.CountSessions("T", 1u, 7u), 1u);
    EXPECT_EQ(set.CountSessions("T", 1u, 8u), 0u);
    EXPECT_EQ(set.CountSessions("T", 2u, std::nullopt), 0u);
    // A token that tries to widen the statement is only compared.
    EXPECT_EQ(set.CountSessions("T' OR '1'='1", std::nullopt, std::nullopt), 0u);

    std::vector<CRepWebSessionAccessQuerySet::SAccessListItem> list;
    EXPECT_EQ(set.ListOtherClientSessions(std::nullopt, "T", list), 1u);
    EXPECT_EQ(Users(list), std::vector<std::string>{"bob (Ray, Bob)/a4/ma4"});
    // Items already held are counted too.
    EXPECT_EQ(set.ListOtherClientSessions(std::nullopt, "", list), 3u);
    list.clear();
    EXPECT_EQ(set.ListOtherClientSessions(1u, "", list), 1u);
    EXPECT_EQ(Users(list), std::vector<std::string>{"ann (Lee, Ann)/a3/ma3"});

    // A longer time-out brings the older session back; a non-number is 0.
    Run("INSERT INTO \"QVREPOPTIONS\" (\"RO_KEY\", \"RO_VALUE\") VALUES ('SessionTimeoutInSeconds', '3600')");
    EXPECT_EQ(set.CountSessions("", 1u, 7u), 2u);
    Run("UPDATE \"QVREPOPTIONS\" SET \"RO_VALUE\" = 'abc'");
    EXPECT_EQ(set.CountSessions("", std::nullopt, std::nullopt), 0u);
    list.clear();
    EXPECT_EQ(set.ListOtherClientSessions(std::nullopt, "", list), 0u);
}

TEST_P(RepoEngineTest, SessionTimeoutOptionAddedThenUpdated)
{
    EXPECT_EQ(CSessionTimeoutOptionQuerySet::ReadTimeout(m_db.get()), 600);
    CSessionTimeoutOptionQuerySet set(m_db.get());
    ASSERT_TRUE(set.SetTimeout(900));
    EXPECT_EQ(Outside("SELECT \"RO_KEY\", \"RO_VALUE\" FROM \"QVREPOPTIONS\""), "SessionTimeoutInSeconds|900\n");
    CSessionTimeoutOptionQuerySet again(m_db.get());
    ASSERT_TRUE(again.SetTimeout(-5));
    EXPECT_EQ(Outside("SELECT \"RO_KEY\", \"RO_VALUE\" FROM \"QVREPOPTIONS\""), "SessionTimeoutInSeconds|-5\n");
    EXPECT_EQ(CSessionTimeoutOptionQuerySet::ReadTimeout(m_db.get()), -5);
    Run("UPDATE \"QVREPOPTIONS\" SET \"RO_VALUE\" = 'abc'");
    EXPECT_EQ(CSessionTimeoutOptionQuerySet::ReadTimeout(m_db.get()), 0);
}

TEST_P(RepoEngineTest, ActiveDirectoryOptionsSetAndCleared)
{
    CActiveDirectoryOptionQuerySet set(m_db.get());
    EXPECT_TRUE(set.ClearActiveDirectoryOptions());
    Run("INSERT INTO \"QVREPOPTIONS\" (\"RO_KEY\", \"RO_VALUE\") VALUES ('auth_mode', 'kerberos')");
    ASSERT_TRUE(set.SetActiveDirectoryDomain("corp'example"));
    ASSERT_TRUE(set.SetActiveDirectoryDomainSid("S-1-5-21-1"));
    const auto value = [&](const char* key) {
        return Outside(std::string("SELECT \"RO_VALUE\" FROM \"QVREPOPTIONS\" WHERE \"RO_KEY\" = '") + key + "'");
    };
    EXPECT_EQ(value("8CE1AC49-F607-4fee-8E5C-047D522FE163"), "S-1-5-21-1\n");
    EXPECT_EQ(value("AuthDomain"), "corp'example\n");
    EXPECT_TRUE(set.ClearActiveDirectoryOptions());
    EXPECT_EQ(Outside("SELECT \"RO_KEY\", \"RO_VALUE\" FROM \"QVREPOPTIONS\""), "auth_mode|kerberos\n");
}

TEST_P(RepoEngineTest, WebSessionAddedWithServerClockAndNulls)
{
    Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_STATE\", "
        "\"U_LOGGEDIN\") VALUES ('Lee', 'Ann', 'a@x', 'ann', 'A', 1)");
    CRepWebSessionQuerySet set(m_db.get());
    set.m_strSessionID = kSession;
    set.m_nUserID = 1;
    set.m_nCaseID = 2000000000u;
    set.m_strCaseDBConn = "conn";
    set.m_strCaseFolder = "C:\\Cases\\O'Brien";
    set.m_strExpiryID = "exp";
    set.m_nFlags = 6;
    set.m_strClientApplication = "app";
    ASSERT_TRUE(set.AddNewRecord());
    const std::string age = OnPostgres()
                                ? "abs(extract(epoch from ((now() AT TIME ZONE 'UTC') - \"WS_LASTUPDATED\")))"
                                : "abs(strftime('%s', 'now') - strftime('%s', \"WS_LASTUPDATED\"))";
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\", "
                      "\"WS_EXPIRYID\", CASE WHEN \"WS_ACCESSTOKEN\" IS NULL THEN 1 ELSE 0 END, "
                      "\"WS_CLIENTAPPLICATION\", \"WS_FLAGS\", CASE WHEN \"WS_CLIENTMACHINE\" IS NULL THEN 1 ELSE 0 END, "
                      "CASE WHEN " + age + " < 120 THEN 1 ELSE 0 END FROM \"QVWEBSESSION\""),
              std::string(kSession) + "|1|2000000000|conn|C:\\Cases\\O'Brien|exp|1|app|6|1|1\n");

    // Read back through the table set.
    CRepWebSessionQuerySet read(m_db.get());
    ASSERT_TRUE(read.Open());
    ASSERT_TRUE(read.MoveFirst());
    EXPECT_EQ(read.m_strCaseFolder, "C:\\Cases\\O'Brien");
    EXPECT_EQ(read.m_nCaseID, 2000000000u);
    EXPECT_EQ(read.m_strAccessToken, "");
    EXPECT_EQ(read.m_nFlags, 6u);
    (void)read.Close();

    // A second row with the same key is refused, and says so.
    EXPECT_FALSE(set.AddNewRecord());
}

TEST_P(RepoEngineTest, SessionReportKeyReadBackAndPermissionRow)
{
    Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_STATE\", "
        "\"U_LOGGEDIN\") VALUES ('Lee', 'Ann', 'a@x', 'ann', 'A', 1)");
    CRepWebSessionQuerySet session(m_db.get());
    session.m_strSessionID = kSession;
    session.m_nUserID = 1;
    ASSERT_TRUE(session.AddNewRecord());

    CRepWebSessionReportQuerySet report(m_db.get());
    report.m_strSessionID = kSession;
    report.m_strReportGUID = "r1";
    report.m_nReportType = 3;
    ASSERT_TRUE(report.AddNewRecord());
    report.m_strReportGUID = "r2";
    ASSERT_TRUE(report.AddNewRecord());
    EXPECT_EQ(Outside("SELECT max(\"WSR_ID\") FROM \"QVWEBSESSIONREPORT\""), std::to_string(report.m_nID) + "\n");
    EXPECT_EQ(Outside("SELECT \"WSR_SESSIONID\", \"WSR_REPORTGUID\", \"WSR_REPORTTYPE\" FROM \"QVWEBSESSIONREPORT\" ORDER BY \"WSR_ID\""),
              std::string(kSession) + "|r1|3\n" + kSession + "|r2|3\n");

    CRepPermissionQuerySet perm(m_db.get());
    perm.m_strSUID = "S1";
    perm.m_strUID = "P1";
    perm.m_strName = "Read";
    perm.m_nState = 0x40000001u;
    ASSERT_TRUE(perm.AddNewRecord());
    EXPECT_EQ(Outside("SELECT \"PM_SUID\", \"PM_UID\", \"PM_NAME\", \"PM_STATE\" FROM \"QVPERMISSION\""), "S1|P1|Read|1073741825\n");
    CRepPermissionQuerySet read(m_db.get());
    ASSERT_TRUE(read.Open());
    ASSERT_TRUE(read.MoveFirst());
    EXPECT_EQ(read.m_strName, "Read");
    EXPECT_EQ(read.m_nState, 0x40000001u);
    (void)read.Close();
}

}  // namespace
}  // namespace ngdbtest
