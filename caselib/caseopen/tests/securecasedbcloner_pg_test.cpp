// The cloner against the tests' PostgreSQL server: a case database backed
// up (pg_dump), restored under the copy's name (pg_restore), the case
// pointed at the copy, the copy dropped and the backup deleted when the
// cloner goes; a failed detach keeps the backup. Read back with psql.
#include "caselib/caseopen/securecasedbcloner.h"

#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/sqlsvrpasswordmgmt.h"
#include "platform/registry/registry.h"
#include "repository/manager/caseprojectfile.h"
#include "repository/manager/reposcase.h"
#include "testsupport/env.h"
#include "testsupport/pgtool.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace reg = platform::registry;

std::string Server() { return qvtest::PgServerText(); }

bool Listed(const std::string& name)
{
    // Asked from the postgres database, so the question also works when the named one is gone. The
    // row count comes back as text with its newline; a query that failed gives no text and counts
    // as not listed.
    const auto out = qvtest::Psql("postgres", "SELECT count(*) FROM pg_database WHERE datname = '" + name + "';");
    return out && *out == "1\n";
}

// Each test gets a database of its own on the server, a project file that names it and an upgrade
// context pointing at the case. The registry is redirected to a temporary folder, where the login
// is stored under the server's name.
class SecureClonerServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest runs TearDown even after a skip in SetUp, which is why TearDown asks the same
        // question again.
        if (!std::getenv("QV_TEST_PGHOST"))
            GTEST_SKIP() << "no test server";
        // Stores still open from an earlier folder are closed before the variable points to the
        // new one, and the login is written after that, so it lands in this test's folder.
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        StoreLogin("postgres");
        // The process id keeps runs that share a server apart: process 4242 works with
        // qvclone_4242 and qvclone_4242_copy. The two drops below clear what an earlier run with
        // the same id may have left, and usually find nothing, so their results are ignored.
        m_catalog = "qvclone_" + std::to_string(getpid());
        m_copy = m_catalog + "_copy";
        (void)CSandorianDBCreator::DetachSqlDb(Server(), m_copy, "postgres", "", "", false, true);
        (void)CSandorianDBCreator::DetachSqlDb(Server(), m_catalog, "postgres", "", "", false, true);
        // PostgreSQL refuses to create a database whose name exists, so this depends on the drops
        // above.
        ASSERT_TRUE(qvtest::Psql("postgres", "CREATE DATABASE " + m_catalog + ";"));
        std::ifstream in(std::string(QV_BINDERDB_TEST_DATA) + "/case17_1.pg.sql");
        std::stringstream script;
        script << in.rdbuf();
        ASSERT_TRUE(qvtest::Psql(m_catalog, script.str()));
        // A mark to recognise the data by: the copy must show the same 9 later, and the original
        // must still have it at the end.
        ASSERT_TRUE(qvtest::Psql(m_catalog, "UPDATE \"CaseInfo\" SET \"Flags\" = 9;"));

        // The case's project file names the server database.
        m_project = m_dir.Path() + "/Smith.qvp";
        std::filesystem::create_directories(m_dir.Path() + "/Smith.dir");
        NGRepos::CCaseProjectFile file;
        file.SetContentRoot(m_dir.Path() + "/Smith.dir");
        file.SetTitle("Smith");
        auto source = std::make_unique<CQVDataSqlServer>();
        source->m_strServer = Server();
        source->m_bAttach = false;
        source->m_strDatabaseName = m_catalog;
        file.SetDataSource(std::move(source));
        ASSERT_TRUE(file.Save(m_project));

        std::filesystem::create_directories(m_dir.Path() + "/server");
        // A setting for the whole process, taken back in TearDown.
        SDDB_SQL_PROC::SetCaseBackupFolder(m_dir.Path() + "/server");
        m_case = std::make_unique<NGRepos::CCase>(nullptr, m_project);
        m_case->m_strCatalog = m_catalog;
        m_context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
        m_context->m_pCase = m_case.get();
    }
    void TearDown() override
    {
        if (!std::getenv("QV_TEST_PGHOST"))
            return;
        // Stored again in case a test stopped while the other login was in place.
        StoreLogin("postgres");
        (void)CSandorianDBCreator::DetachSqlDb(Server(), m_copy, "postgres", "", "", false, true);
        (void)CSandorianDBCreator::DetachSqlDb(Server(), m_catalog, "postgres", "", "", false, true);
        SDDB_SQL_PROC::SetCaseBackupFolder({});
        // Closed while m_env still redirects the registry and its folder still exists; both go
        // later, with the fixture's members.
        reg::CloseStores();
    }
    // The server's login as the login store keeps it.
    void StoreLogin(const std::string& user)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        qv_password_management_writer::CPasswordManagementWriter writer(0);
        std::string storedUser, storedPassword;
        // User and password are both stored encrypted, each under a value name made from the
        // server's name.
        ASSERT_TRUE(writer.Encrypt(user, storedUser));
        ASSERT_TRUE(writer.Encrypt("unused", storedPassword));
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", Server()),
                                 storedUser),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", Server()),
                                 storedPassword),
                  reg::ERROR_SUCCESS);
    }

    // Declared first and so destroyed last, because the registry, the project file and the backups
    // lie in this folder.
    qvtest::TempDir m_dir{"qvcloner-pg-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::string m_catalog;
    std::string m_copy;
    std::string m_project;
    // Declared before m_context, whose m_pCase points to it, so the context is destroyed first.
    std::unique_ptr<NGRepos::CCase> m_case;
    std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> m_context;
};

TEST_F(SecureClonerServerTest, TheCaseIsCopiedOnItsServerAndTheCopyGoesWithTheCloner)
{
    // Kept outside the block, since the path is needed after the cloner is gone.
    std::string backup;
    {
        CSecureCaseDBCloner cloner(m_context, nullptr);
        EXPECT_EQ(cloner.GetServer(), Server());
        EXPECT_EQ(cloner.GetCatalog(), m_catalog);
        EXPECT_TRUE(cloner.GetErrorText().empty()) << cloner.GetErrorText();
        // The copy's name has to be set before the first step, as backup and restore both work
        // from it.
        cloner.SetCopyName(m_copy);
        ASSERT_TRUE(cloner.CreateBackup()) << cloner.GetErrorText();
        backup = cloner.GetBackupPath();
        EXPECT_TRUE(std::filesystem::exists(backup));
        ASSERT_TRUE(cloner.RestoreCopy()) << cloner.GetErrorText();
        EXPECT_TRUE(Listed(m_copy));
        // Flags and minor version joined by a bar: the 9 is the mark from SetUp, the 1 comes with
        // the script's data.
        EXPECT_EQ(qvtest::Psql(m_copy, "SELECT \"Flags\" || '|' || \"MinorVersion\" FROM \"CaseInfo\";"), "9|1\n");

        ASSERT_TRUE(cloner.CreateNewProjectFile()) << cloner.GetErrorText();
        EXPECT_FALSE(m_context->m_bLocal);
        EXPECT_EQ(m_context->m_strDatabaseName, m_copy);
        // No second case object is made: the same case becomes the copy case and its catalog
        // changes to the copy's name.
        EXPECT_EQ(m_context->m_pCopyCase, m_case.get());
        EXPECT_EQ(m_case->m_strCatalog, m_copy);
        EXPECT_NE(m_context->m_pProjectFile, nullptr);
        EXPECT_EQ(cloner.GetNewProjectFile(), m_dir.Path() + "/" + m_copy + ".qvp");
    }
    EXPECT_FALSE(Listed(m_copy));
    EXPECT_FALSE(std::filesystem::exists(backup));
    // Only the copy goes. The original database is still listed and still has its mark.
    EXPECT_TRUE(Listed(m_catalog));
    EXPECT_EQ(qvtest::Psql(m_catalog, "SELECT \"Flags\" FROM \"CaseInfo\";"), "9\n");
}

TEST_F(SecureClonerServerTest, AFailedDetachKeepsTheBackup)
{
    CSecureCaseDBCloner cloner(m_context, nullptr);
    cloner.SetCopyName(m_copy);
    ASSERT_TRUE(cloner.CreateBackup()) << cloner.GetErrorText();
    ASSERT_TRUE(cloner.RestoreCopy()) << cloner.GetErrorText();
    // The stored login no longer reaches the server.
    StoreLogin("qv_nobody_here");
    // The copy has to be dropped before the backup is deleted. When the drop fails, the clean-up
    // stops there, so the backup is still on disk and the work can be taken up again.
    EXPECT_FALSE(cloner.Cleanup());
    EXPECT_EQ(cloner.GetErrorText(), "Failed to detach the temporary database " + m_copy);
    EXPECT_TRUE(std::filesystem::exists(cloner.GetBackupPath()));
    EXPECT_TRUE(Listed(m_copy));
    // With the login back, the next clean-up finishes the job.
    StoreLogin("postgres");
    EXPECT_TRUE(cloner.Cleanup()) << cloner.GetErrorText();
    EXPECT_FALSE(Listed(m_copy));
    // The path can still be asked for after the clean-up, although the file is gone.
    EXPECT_FALSE(std::filesystem::exists(cloner.GetBackupPath()));
}

TEST_F(SecureClonerServerTest, ACopyNameThatIsTakenIsNeitherReplacedNorDropped)
{
    ASSERT_TRUE(qvtest::Psql("postgres", "CREATE DATABASE " + m_copy + ";"));
    // A table of its own marks the database as someone else's. A restore over it or a drop would
    // lose the table.
    ASSERT_TRUE(qvtest::Psql(m_copy, "CREATE TABLE \"Mine\" (\"X\" integer);"));
    {
        CSecureCaseDBCloner cloner(m_context, nullptr);
        cloner.SetCopyName(m_copy);
        // The backup still succeeds, since the taken name matters only when the copy is restored.
        ASSERT_TRUE(cloner.CreateBackup()) << cloner.GetErrorText();
        EXPECT_FALSE(cloner.RestoreCopy());
    }
    EXPECT_TRUE(Listed(m_copy));
    // The table is empty but there. Had the database been replaced, the query would fail and not
    // answer 0.
    EXPECT_EQ(qvtest::Psql(m_copy, "SELECT count(*) FROM \"Mine\";"), "0\n");
}

}  // namespace
