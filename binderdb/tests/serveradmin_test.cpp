// Server administration without a server: the catalog shortening, the
// look-ups over the case backup folder (confined to it), the attach text's
// quoting, the local instance, a local database made with the tables of the
// case schema (read back with sqlite3), and the SQL Server log file beside a
// local data file.
#include "binderdb/masterdb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandb.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace fs = platform::fs;

namespace serveradmin_unit {

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The backup folder of a test, put back afterwards.
class BackupFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDDB_SQL_PROC::SetCaseBackupFolder(m_dir.Path());
        ASSERT_TRUE(m_db.OpenGeneric("Provider=SQLite;Data Source=:memory:"));
    }
    void TearDown() override { SDDB_SQL_PROC::SetCaseBackupFolder(""); }

    qvtest::TempDir m_dir{"qvcasebackup-"};
    qvtest::TempDir m_outside{"qvoutside-"};
    CSandorianDB m_db;
    CSQLServerUtils m_utils;
};


TEST(CSandorianDBCreatorCatalog, FitsPostgresNamesStablyAndDistinctly) {
    const std::string exact(63, 'a');
    EXPECT_EQ(CSandorianDBCreator::EnsuredSQLCatalog("Smith"), "Smith");
    EXPECT_EQ(CSandorianDBCreator::EnsuredSQLCatalog(exact), exact);

    const std::string base = "/home/user/Cases/" + std::string(200, 'x');
    const std::string a = CSandorianDBCreator::EnsuredSQLCatalog(base + "/one.mdf");
    const std::string b = CSandorianDBCreator::EnsuredSQLCatalog(base + "/two.mdf");
    EXPECT_EQ(a.size(), 63u);
    EXPECT_EQ(b.size(), 63u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, CSandorianDBCreator::EnsuredSQLCatalog(base + "/one.mdf"));
    EXPECT_EQ(a.compare(0, 20, base, 0, 20), 0) << "the name's beginning stays readable";
    EXPECT_EQ(CSandorianDBCreator::EnsuredSQLCatalog(exact + "b").size(), 63u);

    // A cut never splits a character: 'é' is two bytes, the cut falls in one.
    std::string accented = "x";
    for (int i = 0; i < 40; ++i)
        accented += "\xC3\xA9";
    const std::string cut = CSandorianDBCreator::EnsuredSQLCatalog(accented);
    EXPECT_LE(cut.size(), 63u);
    const std::string head = cut.substr(0, cut.size() - 17);
    EXPECT_EQ((head.size() - 1) % 2, 0u) << head.size();
    EXPECT_EQ(cut[cut.size() - 17], '_');
}

TEST(CSQLServerUtils, AttachTextQuotesNamesAndPaths) {
    EXPECT_EQ(CSQLServerUtils::BuildAttachSql("O'Brien]x", "C:\\Cases\\O'Brien.mdf"),
              "IF NOT EXISTS (SELECT name FROM sys.databases WHERE name = 'O''Brien]x') CREATE DATABASE "
              "[O'Brien]]x] ON (FILENAME = 'C:\\Cases\\O''Brien.mdf') FOR ATTACH");
}

TEST(CSQLServerUtils, TheLocalCaseInstanceIsAlwaysThere) {
    EXPECT_TRUE(IsInstanceInstalled(".\\HARLQUOVELLA"));
    EXPECT_TRUE(IsInstanceInstalled("\\harlquovella"));
    EXPECT_TRUE(IsInstanceInstalled("HARLQUOVELLA"));
    EXPECT_FALSE(IsInstanceInstalled("SERVER\\HARLQUOVELLA"));
    EXPECT_FALSE(IsInstanceInstalled(".\\qv_no_such_cluster"));
}

TEST(CSQLServerUtils, NoDatabaseIsRefusedAtOnce) {
    CSQLServerUtils utils;
    std::string out, error;
    EXPECT_FALSE(utils.FindSQLRootDataFolder(nullptr, out, error));
    EXPECT_EQ(error, "The master database object was not specified");
    error.clear();
    EXPECT_FALSE(utils.CheckDBExists(nullptr, "x", error));
    EXPECT_EQ(error, "The master database object was not specified");
}

TEST(CSQLServerUtils, TheConsoleToolIsPsql) {
    if (!qvtest::ToolAvailable("psql"))
        GTEST_SKIP() << "psql not installed";
    CSQLServerUtils utils;
    std::string path, error;
    ASSERT_TRUE(utils.FindSQLCmdPath(path, error)) << error;
    EXPECT_EQ(path.substr(path.size() - 4), "psql");
    EXPECT_FALSE(utils.FindSQLCmdPathAt("SOFTWARE\\qv\\no such key", path, error));
    EXPECT_EQ(error.rfind("Failed to open registry key 'SOFTWARE\\qv\\no such key'. Error = ", 0), 0u) << error;
}

TEST_F(BackupFolderTest, FoldersAreTheCaseBackupFolder) {
    std::string data, log, backup, root, error;
    ASSERT_TRUE(m_utils.GetDataAndLogFolders(&m_db, data, log, error)) << error;
    EXPECT_EQ(data, m_dir.Path());
    EXPECT_EQ(log, m_dir.Path());
    ASSERT_TRUE(m_utils.FindSQLRootDataFolder(&m_db, root, error));
    EXPECT_EQ(root, m_dir.Path());
    ASSERT_TRUE(m_utils.FindSQLBackupFolder(&m_db, backup, error));
    EXPECT_EQ(backup, WithoutTrailingSlash(m_dir.Path()) + "/Backup");

    SDDB_SQL_PROC::SetCaseBackupFolder(m_dir.Path() + "/MSSQL/Backup");
    ASSERT_TRUE(m_utils.FindSQLBackupFolder(&m_db, backup, error));
    EXPECT_EQ(backup, m_dir.Path() + "/MSSQL/Backup");
}

TEST_F(BackupFolderTest, FilesAreListedAndRemovedInsideTheFolderOnly) {
    qvtest::WriteText(m_dir.Path() + "/a.bak", "a");
    qvtest::WriteText(m_dir.Path() + "/b.bak", "b");
    qvtest::WriteText(m_outside.Path() + "/keep.bak", "k");
    std::string list, error;
    ASSERT_TRUE(m_utils.GetListOfFileNames(&m_db, m_dir.Path(), list, error)) << error;
    std::set<std::string> names;
    for (size_t start = 0, bar; (bar = list.find('|', start)) != std::string::npos; start = bar + 1)
        names.insert(list.substr(start, bar - start));
    EXPECT_EQ(names, (std::set<std::string>{"a.bak", "b.bak"}));

    EXPECT_FALSE(m_utils.GetListOfFileNames(&m_db, m_outside.Path(), list, error));
    EXPECT_EQ(error, "Failed to get list of files from source directory '" + m_outside.Path() + "'");

    ASSERT_TRUE(m_utils.RemoveFile(&m_db, m_dir.Path() + "/a.bak", error)) << error;
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/a.bak"));
    EXPECT_TRUE(m_utils.RemoveFile(&m_db, m_dir.Path() + "/gone.bak", error)) << "a missing file is no failure";
    for (const std::string& outside :
         {m_outside.Path() + "/keep.bak", m_dir.Path() + "/../" + m_outside.Path().substr(m_outside.Path().rfind('/') + 1) + "/keep.bak"}) {
        error.clear();
        EXPECT_FALSE(m_utils.RemoveFile(&m_db, outside, error)) << outside;
        EXPECT_EQ(error, "Failed to delete file '" + outside + "'");
    }
    EXPECT_TRUE(qvtest::Exists(m_outside.Path() + "/keep.bak"));
}

TEST(CSandorianDBCreatorLocal, MakesTheCaseTablesAndNeverOverwrites) {
    qvtest::TempDir dir("qvcreatesql-");
    CSandorianDBCreator creator;
    std::string catalog;
    creator.CreateSqlDb(".\\HARLQUOVELLA", catalog, "", "", dir.Path() + "/New Case.pxl", true,
                        bndSchema::CaseTablesSchema(), dir.Path());
    const std::string file = dir.Path() + "/New Case.mdf";
    EXPECT_EQ(catalog, CSandorianDBCreator::EnsuredSQLCatalog(file));
    if (qvtest::ToolOrSkip("sqlite3")) {
        const auto tables = qvtest::RunToolText({"sqlite3", file, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'; PRAGMA integrity_check;"});
        ASSERT_TRUE(tables);
        EXPECT_EQ(*tables, "37\nok\n");
        const auto index = qvtest::RunToolText({"sqlite3", file, "SELECT sql FROM sqlite_master WHERE name = 'CaseInfoIndex'"});
        ASSERT_TRUE(index);
        EXPECT_NE(index->find("\"CaseId\""), std::string::npos) << *index;
    }

    // A long path keeps its file where asked; only the catalog is shortened.
    const std::string longFolder = dir.Path() + "/" + std::string(120, 'F');
    ASSERT_EQ(::mkdir(longFolder.c_str(), 0700), 0);
    std::string longCatalog;
    creator.CreateSqlDb(".\\HARLQUOVELLA", longCatalog, "", "", longFolder + "/" + std::string(100, 'c') + ".pxl", true,
                        DB_SCHEMA{}, dir.Path());
    EXPECT_EQ(longCatalog.size(), 63u);
    EXPECT_TRUE(qvtest::Exists(longFolder + "/" + std::string(100, 'c') + ".mdf"));

    qvtest::WriteText(dir.Path() + "/Old.mdf", "not to be lost");
    try {
        creator.CreateSqlDb(".\\HARLQUOVELLA", catalog, "", "", dir.Path() + "/Old.pxl", true,
                            bndSchema::CaseTablesSchema(), dir.Path());
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "Failed to create database.");
    }
    EXPECT_EQ(qvtest::ReadText(dir.Path() + "/Old.mdf"), "not to be lost");
}

TEST(CSandorianDBCreatorLocal, RenamesOnlyAServerLogFileBesideTheData) {
    qvtest::TempDir dir("qvldf-");
    const std::string data = dir.Path() + "/Case.mdf";
    qvtest::WriteText(data, "");
    qvtest::WriteText(data + "-wal", "wal");
    qvtest::WriteText(data + "-journal", "journal");
    EXPECT_TRUE(CSandorianDBCreator::EnsureLdfIsAttachedOrAbsent("", data, "", ""));  // nothing to rename
    EXPECT_EQ(qvtest::FolderNames(dir.Path()).size(), 3u);

    qvtest::WriteText(dir.Path() + "/Case_log.ldf", "log");
    {
        fs::FaultyFileSystem failing([](const fs::Call& c) {
            return c.op == fs::Op::Rename ? fs::Fault::Error(EIO) : fs::Fault::None();
        });
        EXPECT_FALSE(CSandorianDBCreator::EnsureLdfIsAttachedOrAbsent("", data, "", ""));
        EXPECT_EQ(qvtest::ReadText(dir.Path() + "/Case_log.ldf"), "log");
    }
    EXPECT_TRUE(CSandorianDBCreator::EnsureLdfIsAttachedOrAbsent("", data, "", ""));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/Case_log.ldf"));
    bool renamed = false;
    for (const std::string& name : qvtest::FolderNames(dir.Path()))
        renamed = renamed || name.rfind("Case_log.ldf_", 0) == 0;
    EXPECT_TRUE(renamed);
    EXPECT_EQ(qvtest::ReadText(data + "-wal"), "wal");
    EXPECT_EQ(qvtest::ReadText(data + "-journal"), "journal");
}

}  // namespace serveradmin_unit
