// The copy of a shared case that this client upgrades instead of the case:
// the case database is backed up on its server, the backup restored there
// under the copy's name, a placeholder project file written for the copy
// and the case pointed at it. Destroying the cloner drops the copy and
// deletes the backup, so no copy outlives the wizard run that made it.
//
// On this system a server is PostgreSQL (pg_dump and pg_restore through the
// server's master connection, util/db); a case of the local instance is a
// SQLite file (the backup API), which is copied but never switched to (its
// placeholder project file is refused). Every operation records a failure
// in the error text and answers false; none throws.
//
// Threads: the user-interface thread of the case-open path.
#pragma once

#include "binderdb/masterdb.h"
#include "binderdb/versionupgrade.h"

#include "util/db/sandoriandb.h"

#include <memory>
#include <string>

class QWidget;

namespace IVersionUpgrade {

// The cloner as the upgrade step and the upgrade context know it.
class ISecureCaseDBCloner : public ICaseUpgradeCloner {
public:
    ~ISecureCaseDBCloner() override = default;
    virtual bool CreateBackup() = 0;
    virtual bool RestoreCopy() = 0;
    virtual bool CreateNewProjectFile() = 0;
    virtual std::string GetErrorText() const = 0;
    virtual bool GetDataAndLogFolders(std::string& folders) = 0;
    virtual bool Cleanup() = 0;

    // The upgrade step's names.
    bool Backup() override { return CreateBackup(); }
    bool Restore() override { return RestoreCopy(); }
    bool CreateProjectFile() override { return CreateNewProjectFile(); }
    std::string GetLastErrorText() const override { return GetErrorText(); }
};

}  // namespace IVersionUpgrade

class CSecureCaseDBCloner : public IVersionUpgrade::ISecureCaseDBCloner, public CMasterDB, public CSQLServerUtils {
public:
    // The local case instance's server text.
    static constexpr const char* kLocalInstance = ".\\HARLQUOVELLA";

    // Reads the server and catalog from the project file of the context's
    // case and connects to the server's master database.
    CSecureCaseDBCloner(std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent);
    // Runs Cleanup.
    ~CSecureCaseDBCloner() override;
    CSecureCaseDBCloner(const CSecureCaseDBCloner&) = delete;
    CSecureCaseDBCloner& operator=(const CSecureCaseDBCloner&) = delete;

    bool CreateBackup() override;
    bool RestoreCopy() override;
    bool CreateNewProjectFile() override;
    std::string GetErrorText() const override { return m_strErrorText; }
    // folders: the data and the log folder, joined by "|".
    bool GetDataAndLogFolders(std::string& folders) override;
    // Drops the copy, then deletes the backup; a failed drop keeps the
    // backup so the copy can still be restored by hand.
    bool Cleanup() override;

    void SetCopyName(const std::string& name) { m_strCopyName = name; }
    const std::string& GetBackupPath() const { return m_strBackupPath; }
    const std::string& GetDataFile() const { return m_strDataFile; }
    const std::string& GetLogFile() const { return m_strLogFile; }
    const std::string& GetNewProjectFile() const { return m_strNewProjectFile; }
    const std::string& GetCatalog() const { return m_strCatalog; }
    const std::string& GetServer() const { return m_strServer; }

    // The server statements of the SQL Server form, names and literals
    // escaped (kept beside this system's own forms, which run instead).
    static std::string BackupStatement(const std::string& catalog, const std::string& backupPath);
    static std::string RestoreStatement(const std::string& copyName, const std::string& backupPath,
                                        const std::string& catalog, const std::string& dataFile,
                                        const std::string& logFile);

private:
    // The cloner's copy name, else the context's; empty when neither has one.
    std::string CopyName() const;
    bool IsLocalInstance() const;
    bool Fail(const std::string& text);
    // The server's master connection, or for the local instance the case
    // file's own.
    CSandorianDB* Master() const;

    // Not owning: the context holds the cloner.
    std::weak_ptr<IVersionUpgrade::CDBUpgradeContext> m_pContext;
    std::string m_strCopyName;
    std::string m_strBackupPath;
    std::string m_strDataFolder;
    std::string m_strLogFolder;
    std::string m_strErrorText;
    std::string m_strDataFile;
    std::string m_strLogFile;
    std::string m_strNewProjectFile;
    std::string m_strCatalog;
    std::string m_strServer;
    QWidget* m_pParent;
    // The local instance's case file, opened as its "master".
    std::unique_ptr<CSandorianDB> m_pCaseFileDB;
    // Only what this cloner made is ever dropped or deleted.
    bool m_bBackedUp = false;
    bool m_bRestored = false;
};
