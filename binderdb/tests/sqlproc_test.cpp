// Batch values and results without an engine: the remote form's literals
// and replacement, the result readers, and the server-folder procedures.
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/sqlproc.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// A database that answers the remote form's text (keeps it) and nothing else.
class TextDB : public CSandorianDB {
public:
    bool IsRemoteAccess() override { return true; }
};

TEST(SqlProc, RemoteFormLiteralsAndWholeWordReplacement) {
    RegisterSqlBatch({9201, [](CSqlBatchContext&) { return true; },
                      "SELECT @DocIdList AS L, @DocId AS D, @Name AS N, @Cond AS C, @None AS X, @Raw AS R, @Missing",
                      true});
    TextDB db;
    CSqlProc proc(&db, 9201);
    const std::vector<int32_t> ids{3, 17, 5};
    proc.AddIdList("DocIdList", &ids);
    proc.AddLong("DocId", 9);
    proc.AddLong("DocId", 10);  // the first value stays
    proc.AddText("Name", "it's @DocId\r\nnext");
    proc.AddLongCondition("Cond", nullptr);
    proc.AddIdList("None", nullptr);
    proc.AddText("Raw", "x + 1", false);
    EXPECT_EQ(proc.BuildSql(),
              "SELECT 3,17,5 AS L, 9 AS D, 'it''s @DocId\r\nnext' AS N, IS NULL AS C, -1 AS X, x + 1 AS R, @Missing");
    const int32_t five = 5;
    CSqlProc other(&db, 9201);
    other.AddLongCondition("Cond", &five);
    other.AddDate("DocId", COleDateTime());  // not valid: NULL
    EXPECT_NE(other.BuildSql().find("= 5 AS C"), std::string::npos);
    EXPECT_NE(other.BuildSql().find("NULL AS D"), std::string::npos);
}

// On a remote-access case the batch travels as its remote text; the first
// row the server answers is the procedure's results. A batch without a
// remote form fails there instead of running locally.
class RemoteAnswers : public CSandorianDB {
public:
    bool IsRemoteAccess() override { return true; }
    bool GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) override {
        sent = sql;
        values.emplace("NewId", ado::Variant(int32_t(42)));
        return true;
    }
    std::string sent;
};

TEST(SqlProc, RemoteCasesSendTheRemoteText) {
    bool ranLocally = false;
    static bool* flag = nullptr;
    flag = &ranLocally;
    RegisterSqlBatch({9203, [](CSqlBatchContext&) { return *flag = true; }, "INSERT @Name; SELECT 42 AS NewId", true});
    RegisterSqlBatch({9204, [](CSqlBatchContext&) { return *flag = true; }, nullptr, true});
    RemoteAnswers db;
    CSqlProc proc(&db, 9203);
    proc.AddText("Name", "a'b");
    ASSERT_TRUE(proc.Execute());
    EXPECT_EQ(db.sent, "INSERT 'a''b'; SELECT 42 AS NewId");
    EXPECT_EQ(proc.GetResultLong("NewId"), 42);
    CSqlProc local(&db, 9204);
    EXPECT_FALSE(local.Execute());
    EXPECT_FALSE(ranLocally);
    EXPECT_EQ(db.GetTransactionLevel(), 0);
}

TEST(SqlProc, ResultReaders) {
    RegisterSqlBatch({9202, [](CSqlBatchContext& c) {
                          c.SetResult("List", ado::Variant(" 4, 0,x,-2,,4 ,7"));
                          c.SetResult("Flag", ado::Variant(true));
                          c.SetResult("Flag", ado::Variant(false));  // the first stays
                          return true;
                      },
                      nullptr, false});
    CSandorianDB db;  // not connected: a batch without a transaction runs anyway
    CSqlProc proc(&db, 9202);
    ASSERT_TRUE(proc.Execute());
    EXPECT_EQ(proc.GetResultIdSet("List"), (std::set<int32_t>{-2, 4, 7}));
    EXPECT_TRUE(proc.GetResultBool("Flag"));
    EXPECT_EQ(proc.GetResultLong("Absent"), -1);
    EXPECT_FALSE(proc.GetResultBool("Absent"));
    EXPECT_EQ(proc.GetResultString("Absent"), "");
    EXPECT_TRUE(proc.GetResult("Absent").IsEmpty());
}

TEST(SqlProc, EscapeHelpers) {
    EXPECT_EQ(EscapeSqlQuotes("a'b''c"), "a''b''''c");
    EXPECT_EQ(EscapeSqlBrackets("x]y"), "x]]y");
}

// The server folders are one client folder: listed and emptied inside it,
// never outside.
TEST(SqlProc, ServerFolderProceduresStayInTheBackupFolder) {
    qvtest::TempDir dir("qvbinderdb-backup-");
    const std::string root = dir.Path() + "/backup";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
    std::ofstream(root + "/a.bak") << "a";
    std::ofstream(root + "/sub/b.bak") << "b";
    std::ofstream(dir.Path() + "/outside.bak") << "o";
    SDDB_SQL_PROC::SetCaseBackupFolder(root);
    CSandorianDB db;

    SDDB_SQL_PROC::CGetDataAndLogFoldersSqlProc configured(&db, true);
    ASSERT_TRUE(configured.Execute());
    EXPECT_EQ(configured.GetDataFolder(), "");
    SDDB_SQL_PROC::CGetDataAndLogFoldersSqlProc standard(&db, false);
    ASSERT_TRUE(standard.Execute());
    EXPECT_EQ(standard.GetDataFolder(), root);
    EXPECT_EQ(standard.GetLogFolder(), root);
    SDDB_SQL_PROC::CGetBackupDirectorySqlProc backup(&db);
    ASSERT_TRUE(backup.Execute());
    EXPECT_EQ(backup.GetBackupDirectory(), root);

    SDDB_SQL_PROC::CGetListOfFileNamesSqlProc list(&db, root);
    ASSERT_TRUE(list.Execute());
    const std::string names = list.GetFileNameList();
    EXPECT_NE(names.find("a.bak|"), std::string::npos) << names;
    EXPECT_NE(names.find("b.bak|"), std::string::npos) << names;
    EXPECT_EQ(names.find("outside"), std::string::npos) << names;
    SDDB_SQL_PROC::CGetListOfFileNamesSqlProc escape(&db, root + "/..");
    EXPECT_FALSE(escape.Execute());

    for (const std::string& bad : {root + "/../outside.bak", root + "/sub/../../outside.bak", root + "/sub"}) {
        SCOPED_TRACE(bad);
        SDDB_SQL_PROC::CRemoveFileSqlProc remove(&db, bad);
        EXPECT_FALSE(remove.Execute());
    }
    struct stat st {};
    EXPECT_EQ(stat((dir.Path() + "/outside.bak").c_str(), &st), 0);
    SDDB_SQL_PROC::CRemoveFileSqlProc remove(&db, root + "/sub/b.bak");
    EXPECT_TRUE(remove.Execute());
    EXPECT_NE(stat((root + "/sub/b.bak").c_str(), &st), 0);
    SDDB_SQL_PROC::CRemoveFileSqlProc again(&db, root + "/sub/b.bak");
    EXPECT_TRUE(again.Execute());  // gone already: nothing to do
    SDDB_SQL_PROC::SetCaseBackupFolder({});
}

}  // namespace
