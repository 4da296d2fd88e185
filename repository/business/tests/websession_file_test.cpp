// Sessions and their reports in an embedded repository file made by the
// repository database, whose GUID columns are plain text and whose keys are
// enforced: a report must name its session exactly as the session row does.
#include "repository/business/websession.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "repository/manager/repositorydb.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace ngdbtest {
namespace {

// Creates a repository file, adds a session and a report on it through their factories, then reads
// the file with sqlite3 to see that both rows hold the same session id text. The session must be
// added before its report, because the report's key refers to the session row. The factories work
// on a plain database handle, with no builder.
TEST(WebSessionFileTest, AReportOfASessionIsKeptWithItsSessionInAFileRepository)
{
    ASSERT_TRUE(qvtest::ToolOrSkip("sqlite3"));
    qvtest::TempDir dir("ngdb-sessionfile-");
    const std::string path = dir.Path() + "/repo.mdf";
    QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
    try {
        db->CreateNewRepositoryFile(path);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        const std::string text = e->GetError();
        FAIL() << text;
    }
    std::string error;
    ASSERT_TRUE(db->RunStatement("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_USERNAME\", "
                                 "\"U_PASSWORD\", \"U_GUID\") VALUES ('Lee', 'Ann', 'ann', 'x', 'g')",
                                 &error))
        << error;
    // The handle starts without a connection and is given the open repository, so both factories
    // share the one database.
    QVFC::TPtr<NGDB::IDatabase> handle = new NGDB::IDatabase(nullptr);
    handle->SetDatabase(db);

    NGDB::LWebSessionFactoryImpl sessions(handle);
    QVFC::TPtr<QVDB::IEntity> made = sessions.Create();
    QVFC::TPtr<QVDB::IWebSession> session(dynamic_cast<QVDB::IWebSession*>(made.get()));
    session->userId = 1;
    ASSERT_FALSE(sessions.Add(session).IsEmpty());
    // Taken after Add, when the session's row exists, and passed on unchanged, as the report's key
    // matches only the identical text.
    const QVFC::LString id = session->GetSessionId();

    NGDB::LWebSessionReportFactoryImpl reports(handle);
    made = reports.Create();
    QVFC::TPtr<QVDB::IWebSessionReport> report(dynamic_cast<QVDB::IWebSessionReport*>(made.get()));
    report->sessionId = id;
    report->reportGuid = "r1";
    report->reportType = 7;
    ASSERT_FALSE(reports.Add(report).IsEmpty()) << "the key to the session row takes the report";
    std::vector<QVDB::SWebSessionReportEntry> list;
    reports.FindBySession(list, id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sessionId, id);
    (void)db->Close();

    // The query joins the tables without a condition, so a single output line also proves that
    // each holds one row. In "7|1" the 7 is the report type and the 1 is SQLite's true for equal
    // ids.
    const auto out = qvtest::RunToolText({"sqlite3", "-batch", "-noheader", "-separator", "|", path,
                                          "SELECT r.\"WSR_REPORTTYPE\", r.\"WSR_SESSIONID\" = s.\"WS_SESSIONID\" "
                                          "FROM \"QVWEBSESSIONREPORT\" r, \"QVWEBSESSION\" s"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "7|1\n");
}

}  // namespace
}  // namespace ngdbtest
