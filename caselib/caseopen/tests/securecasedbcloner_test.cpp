// The cloner over a real local case (a SQLite file: backed up with the
// backup API, restored as a new file, never switched to), without a copy
// name, and the escaping of its server statements.
#include "caselib/caseopen/securecasedbcloner.h"

#include "caselib/caseopen/tests/caseopenfixture.h"

#include "binderdb/getdataandlogfolderssqlproc.h"

namespace {

using namespace caseopentest;

// The base fixture supplies a local case in a temporary folder; this adds a backup folder below it
// and an upgrade context for the case.
class SecureClonerTest : public CaseOpenFixture {
protected:
    void SetUp() override
    {
        CaseOpenFixture::SetUp();
        std::filesystem::create_directories(Backups());
        SDDB_SQL_PROC::SetCaseBackupFolder(Backups());
        m_context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
        m_context->m_pCase = m_case;
    }
    void TearDown() override
    {
        SDDB_SQL_PROC::SetCaseBackupFolder({});
        // Let go before the base tears down, because the context points to the base's case.
        m_context.reset();
        CaseOpenFixture::TearDown();
    }
    std::string Backups() const { return m_dir.Path() + "/server"; }
    // Every file below the server's folder.
    std::vector<std::string> ServerFiles() const
    {
        // Subfolders are searched too, since backups go into a "Backup" folder below this one.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Backups()))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
        return files;
    }

    std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> m_context;
};

TEST_F(SecureClonerTest, ALocalCaseIsCopiedButNeverSwitchedToAndTheCopyGoesWithTheCloner)
{
    // The mark that has to turn up in the backup and in the copy. An UPDATE prints nothing, so an
    // empty answer is what success looks like.
    ASSERT_TRUE(Sqlite(Database(), "UPDATE \"CaseInfo\" SET \"Flags\" = 5;").empty());
    std::string data;
    std::string backup;
    {
        CSecureCaseDBCloner cloner(m_context, nullptr);
        EXPECT_EQ(cloner.GetServer(), CSecureCaseDBCloner::kLocalInstance);
        EXPECT_FALSE(cloner.GetCatalog().empty());
        cloner.SetCopyName("Smith copy");
        ASSERT_TRUE(cloner.CreateBackup()) << cloner.GetErrorText();
        backup = cloner.GetBackupPath();
        // File names are the copy's name plus an ending: "Smith copy" gives "Smith copy.bak", then
        // "Smith copy.mdf", "Smith copy_log.ldf" and "Smith copy.qvp".
        EXPECT_EQ(std::filesystem::path(backup).filename(), "Smith copy.bak");
        // The backup of a local case is itself a SQLite database, so it can be queried directly.
        EXPECT_EQ(Sqlite(backup, "SELECT \"Flags\" FROM \"CaseInfo\";"), "5\n");

        ASSERT_TRUE(cloner.RestoreCopy()) << cloner.GetErrorText();
        data = cloner.GetDataFile();
        EXPECT_EQ(std::filesystem::path(data).filename(), "Smith copy.mdf");
        // Checked by name only; nothing here asks for the log file to exist.
        EXPECT_EQ(std::filesystem::path(cloner.GetLogFile()).filename(), "Smith copy_log.ldf");
        EXPECT_EQ(Sqlite(data, "SELECT \"Flags\" FROM \"CaseInfo\";"), "5\n");
        EXPECT_EQ(Sqlite(data, "PRAGMA integrity_check;"), "ok\n");

        // The local instance is never cloned: the case keeps its database.
        const std::string catalog = m_case->m_strCatalog;
        // The refusal must leave the context and the case as they were. The path of the new
        // project file is still worked out, but no file is written there.
        EXPECT_FALSE(cloner.CreateNewProjectFile());
        EXPECT_EQ(m_context->m_pCopyCase, nullptr);
        EXPECT_TRUE(m_context->m_bLocal);
        EXPECT_EQ(m_case->m_strCatalog, catalog);
        EXPECT_EQ(std::filesystem::path(cloner.GetNewProjectFile()).filename(), "Smith copy.qvp");
        EXPECT_FALSE(std::filesystem::exists(cloner.GetNewProjectFile()));
    }
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(backup));
    // Looks at the whole folder, so a file left over under some other name would show up as well.
    EXPECT_TRUE(ServerFiles().empty());
    EXPECT_EQ(Sqlite(Database(), "SELECT \"Flags\" FROM \"CaseInfo\";"), "5\n");
}

TEST_F(SecureClonerTest, TheContextsCopyNameServesWhenTheClonerHasNone)
{
    // Set before the cloner is made, and SetCopyName is not called, so the name can only come from
    // the context.
    m_context->m_strTargetName = "Smith upgrade";
    CSecureCaseDBCloner cloner(m_context, nullptr);
    ASSERT_TRUE(cloner.CreateBackup()) << cloner.GetErrorText();
    EXPECT_EQ(std::filesystem::path(cloner.GetBackupPath()).filename(), "Smith upgrade.bak");
    // The context may go first: the cloner still cleans up after itself.
    m_context.reset();
    EXPECT_TRUE(cloner.Cleanup());
    EXPECT_TRUE(ServerFiles().empty());
}

TEST_F(SecureClonerTest, WithoutACopyNameNothingIsTouched)
{
    CSecureCaseDBCloner cloner(m_context, nullptr);
    EXPECT_FALSE(cloner.CreateBackup());
    // Read straight after the step that failed, because later steps set texts of their own, as the
    // folder request below does.
    EXPECT_EQ(cloner.GetErrorText(), "No backup provision was specified.");
    EXPECT_FALSE(cloner.RestoreCopy());
    EXPECT_FALSE(cloner.CreateNewProjectFile());
    std::string folders;
    EXPECT_FALSE(cloner.GetDataAndLogFolders(folders));
    EXPECT_EQ(cloner.GetErrorText(), "Unable to retrieve data and log folders; no backup name has been specified.");
    // Without a copy name even the clean-up reports failure, though there is nothing to remove.
    EXPECT_FALSE(cloner.Cleanup());
    EXPECT_TRUE(ServerFiles().empty());
    EXPECT_EQ(m_context->m_pProjectFile, nullptr);
}

TEST_F(SecureClonerTest, ABackupThatIsThereIsNotTakenOverNorDeleted)
{
    std::filesystem::create_directories(Backups() + "/Backup");
    // Placed exactly where the cloner would write for the name "Smith copy", so its backup runs
    // into a file it did not make.
    std::ofstream(Backups() + "/Backup/Smith copy.bak") << "someone else's";
    {
        CSecureCaseDBCloner cloner(m_context, nullptr);
        cloner.SetCopyName("Smith copy");
        EXPECT_FALSE(cloner.CreateBackup());
        EXPECT_NE(cloner.GetErrorText().find("exists"), std::string::npos) << cloner.GetErrorText();
    }
    std::ifstream in(Backups() + "/Backup/Smith copy.bak");
    std::string text;
    std::getline(in, text);
    // Read after the cloner is gone, which covers both ways of losing the file: overwriting it in
    // the backup and deleting it in the clean-up.
    EXPECT_EQ(text, "someone else's");
}

TEST_F(SecureClonerTest, AProjectFileThatCannotBeReadLeavesNoServer)
{
    // Declared before the cloner and so destroyed after it, as the context holds only its address.
    NGRepos::CCase missing(nullptr, m_dir.Path() + "/cases/Nobody.qvp");
    m_context->m_pCase = &missing;
    CSecureCaseDBCloner cloner(m_context, nullptr);
    EXPECT_TRUE(cloner.GetServer().empty());
    cloner.SetCopyName("Nobody copy");
    EXPECT_FALSE(cloner.CreateBackup());
    // The missing project file shows up first as an empty server name and then as this refusal,
    // before anything is written.
    EXPECT_EQ(cloner.GetErrorText(), "The master database object was not specified");
    EXPECT_TRUE(ServerFiles().empty());
}

TEST(SecureClonerStatements, NamesAndLiteralsAreEscaped)
{
    // In a bracketed name the closing bracket is doubled, so "Smith]Jones" becomes [Smith]]Jones].
    // In a quoted literal it is the apostrophe that is doubled.
    EXPECT_EQ(CSecureCaseDBCloner::BackupStatement("Smith]Jones", "C:\\Backup\\O'Brien.bak"),
              "BACKUP DATABASE [Smith]]Jones] TO DISK = N'C:\\Backup\\O''Brien.bak' WITH NOFORMAT, INIT, SKIP, "
              "NOREWIND, NOUNLOAD,  STATS = 10");
    // The same catalog name serves twice, the second time with "_log" added for the log file. As a
    // literal, "Cat'a]" has its apostrophe doubled and keeps its single bracket.
    EXPECT_EQ(CSecureCaseDBCloner::RestoreStatement("Copy]1", "C:\\B\\O'Brien.bak", "Cat'a]", "D:\\Data\\x'.mdf",
                                                    "L:\\Log\\x'_log.ldf"),
              "RESTORE DATABASE [Copy]]1] FROM  DISK = N'C:\\B\\O''Brien.bak' WITH MOVE N'Cat''a]' TO "
              "N'D:\\Data\\x''.mdf', MOVE N'Cat''a]_log' TO N'L:\\Log\\x''_log.ldf', NOUNLOAD,  STATS = 10");
}

}  // namespace
