// The copy of a shared case made for its upgrade.
#include "caselib/caseopen/securecasedbcloner.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "repository/manager/caseprojectfile.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/reposcase.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

std::string Formatted(const char* pattern, const std::string& a, const std::string& b = {})
{
    const int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, pattern, a.c_str(), b.c_str());
    return text;
}

std::string TitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

CSecureCaseDBCloner::CSecureCaseDBCloner(std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context, QWidget* parent)
    : m_pContext(context), m_pParent(parent)
{
    std::string projectPath;
    if (context && context->m_pCase)
        projectPath = context->m_pCase->m_strPath;
    bool found = false;
    std::string caseFile;
    try {
        NGRepos::CQVProjectFile project(projectPath);
        if (!projectPath.empty() && project.Load(projectPath)) {
            if (auto* source = dynamic_cast<NGRepos::CQVDataSqlServer*>(project.GetDataSource())) {
                m_strServer = source->GetServer();
                m_strCatalog = source->GetCatalog();
                caseFile = source->GetDatabaseFile();
                if (source->IsLocal() && caseFile.empty())
                    caseFile = projectPath.substr(0, projectPath.find_last_of('.')) + ".mdf";
                found = !m_strServer.empty() && !m_strCatalog.empty();
            }
        }
    } catch (CSDException* caught) {
        LOG_SD_EXCEPTION(TakeException(caught).release());  // deletes it
    }
    if (!found) {
        SDLogPPError("Failed to initialize master database for upgrading the case");
        return;
    }
    if (IsLocalInstance()) {
        // The case file is the database: its own connection backs it up.
        m_pCaseFileDB = std::make_unique<CSandorianDB>();
        std::string error;
        if (!m_pCaseFileDB->OpenGeneric(("Provider=SQLite;Data Source=" + caseFile).c_str(), &error)) {
            m_pCaseFileDB.reset();
            m_strErrorText = Formatted("Failed to initialize master database on server %s", m_strServer);
            SDLogPPError(m_strErrorText);
        }
        return;
    }
    std::string error;
    if (!Initialize(m_strServer, error)) {
        m_strErrorText = Formatted("Failed to initialize master database on server %s", m_strServer);
        SDLogPPError(m_strErrorText);
    }
}

CSecureCaseDBCloner::~CSecureCaseDBCloner()
{
    (void)Cleanup();  // a destructor has no one to tell; Cleanup logs what it cannot remove
    if (m_pCaseFileDB)
        (void)m_pCaseFileDB->Close();  // a destructor has no one to tell; each statement committed on its own
}

std::string CSecureCaseDBCloner::CopyName() const
{
    if (!m_strCopyName.empty())
        return m_strCopyName;
    const std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context = m_pContext.lock();
    return context ? context->m_strTargetName : std::string();
}

bool CSecureCaseDBCloner::IsLocalInstance() const
{
    const std::string server = m_strServer.empty() ? std::string(kLocalInstance) : m_strServer;
    return QVFC::AsciiEqualNoCase(server, kLocalInstance);
}

CSandorianDB* CSecureCaseDBCloner::Master() const { return m_pCaseFileDB ? m_pCaseFileDB.get() : GetDB(); }

bool CSecureCaseDBCloner::Fail(const std::string& text)
{
    m_strErrorText = text;
    SDLogPPError(text);
    return false;
}

std::string CSecureCaseDBCloner::BackupStatement(const std::string& catalog, const std::string& backupPath)
{
    return "BACKUP DATABASE [" + QuoteSqlIdentifier(catalog) + "] TO DISK = N'" + QuoteSqlLiteral(backupPath) +
           "' WITH NOFORMAT, INIT, SKIP, NOREWIND, NOUNLOAD,  STATS = 10";
}

std::string CSecureCaseDBCloner::RestoreStatement(const std::string& copyName, const std::string& backupPath,
                                                  const std::string& catalog, const std::string& dataFile,
                                                  const std::string& logFile)
{
    return "RESTORE DATABASE [" + QuoteSqlIdentifier(copyName) + "] FROM  DISK = N'" + QuoteSqlLiteral(backupPath) +
           "' WITH MOVE N'" + QuoteSqlLiteral(catalog) + "' TO N'" + QuoteSqlLiteral(dataFile) + "', MOVE N'" +
           QuoteSqlLiteral(catalog + "_log") + "' TO N'" + QuoteSqlLiteral(logFile) + "', NOUNLOAD,  STATS = 10";
}

bool CSecureCaseDBCloner::CreateBackup()
{
    SDLogPPDebug("bool CSecureCaseDBCloner::CreateBackup()");
    const std::string name = CopyName();
    if (name.empty())
        return Fail("No backup provision was specified.");
    // The name the copy keeps, also when the context goes first.
    m_strCopyName = name;
    CSandorianDB* master = Master();
    std::string folder;
    std::string error;
    if (!FindSQLBackupFolder(master, folder, error)) {
        m_strErrorText = error;
        return false;
    }
    // The server's backup folder is a folder of this client, made on first use.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    m_strBackupPath = WithSlash(folder) + name + ".bak";
    SDLogPPInfoF("Created temporary database backup at %s", m_strBackupPath.c_str());
    SDLogPPDebug(BackupStatement(m_strCatalog, m_strBackupPath));
    // A backup that is there is never taken over: it is not this cloner's.
    if (access(m_strBackupPath.c_str(), F_OK) == 0)
        return Fail("The backup file '" + m_strBackupPath + "' exists already.");
    if (!master->Backup(IsLocalInstance() ? std::string() : m_strCatalog, m_strBackupPath, &error, false))
        return Fail(error);
    m_bBackedUp = true;
    return true;
}

bool CSecureCaseDBCloner::GetDataAndLogFolders(std::string& folders)
{
    const std::string name = CopyName();
    if (name.empty())
        return Fail("Unable to retrieve data and log folders; no backup name has been specified.");
    m_strDataFolder.clear();
    m_strLogFolder.clear();
    m_strDataFile.clear();
    m_strLogFile.clear();
    std::string error;
    if (!CSQLServerUtils::GetDataAndLogFolders(Master(), m_strDataFolder, m_strLogFolder, error))
        return Fail(Formatted("Unable to retrieve data and log folders from server \"%s\"", m_strServer));
    m_strDataFolder = WithSlash(m_strDataFolder);
    m_strLogFolder = WithSlash(m_strLogFolder);
    m_strDataFile = m_strDataFolder + name + ".mdf";
    m_strLogFile = m_strLogFolder + name + "_log" + ".ldf";
    folders = m_strDataFolder + "|" + m_strLogFolder;
    SDLogPPDebugF("Obtained %s as new mdf, and %s as new log", m_strDataFile.c_str(), m_strLogFile.c_str());
    return true;
}

bool CSecureCaseDBCloner::RestoreCopy()
{
    SDLogPPDebug("bool CSecureCaseDBCloner::RestoreCopy()");
    const std::string name = CopyName();
    if (name.empty())
        return false;
    std::string folders;
    if (!GetDataAndLogFolders(folders))
        return false;
    CSandorianDB* master = Master();
    if (!master || !master->GetConnection())
        return Fail("The master database object was not specified");
    SDLogPPDebug(RestoreStatement(name, m_strBackupPath, m_strCatalog, m_strDataFile, m_strLogFile));
    std::string error;
    if (!master->GetDialect().RestoreAsNewDatabase(*master->GetConnection(), name, m_strBackupPath, m_strCatalog,
                                                   m_strDataFile, m_strCatalog + "_log", m_strLogFile, &error))
        return Fail(error);
    m_bRestored = true;
    return true;
}

bool CSecureCaseDBCloner::CreateNewProjectFile()
{
    SDLogPPDebug("bool CSecureCaseDBCloner::CreateNewProjectFile()");
    const std::string name = CopyName();
    const std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context = m_pContext.lock();
    if (name.empty() || !context)
        return false;
    const std::string projectPath = context->m_pCase ? context->m_pCase->m_strPath : std::string();
    const size_t slash = projectPath.find_last_of("/\\");
    const size_t dot = projectPath.find_last_of('.');
    const std::string folder = slash == std::string::npos ? std::string() : projectPath.substr(0, slash + 1);
    const std::string extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? projectPath.substr(dot) : "";
    m_strNewProjectFile = folder + name + extension;
    auto file = std::make_shared<NGRepos::CCaseProjectFile>();
    context->m_pProjectFile = file;
    SDLogPPDebug("Creating new project file at " + m_strNewProjectFile);
    // The local instance is never cloned.
    if (IsLocalInstance())
        return false;
    context->m_bLocal = false;
    context->m_strDatabaseName = TitleOf(m_strDataFile);
    SDLogPPDebug("Writing new project file will throw because it has no valid datasource - not an error, the file "
                 "is just a placeholder");
    if (!file->Save(m_strNewProjectFile))
        SDLogPPDebug("SecureCaseDBCloner: the placeholder project file was not written");
    context->m_pCopyCase = context->m_pCase;
    if (context->m_pCopyCase)
        context->m_pCopyCase->m_strCatalog = context->m_strDatabaseName;
    return context->m_pCopyCase != nullptr;
}

bool CSecureCaseDBCloner::Cleanup()
{
    SDLogPPDebug("bool CSecureCaseDBCloner::Cleanup()");
    const std::string name = CopyName();
    if (name.empty())
        return false;
    const std::string database = m_strDataFile.empty() ? name : TitleOf(m_strDataFile);
    if (m_bRestored) {
        CSqlServerPasswordReader logins;
        const std::string user = logins.GetUserName(m_strServer);
        const std::string password = logins.GetPassword(m_strServer);
        SDLogPPDebugF("Detach temporary database: %s", database.c_str());
        bool detached = false;
        try {
            if (IsLocalInstance()) {
                detached = unlink(m_strDataFile.c_str()) == 0 || errno == ENOENT;
            } else {
                const std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context = m_pContext.lock();
                const bool secure =
                    context && context->m_pCaseProjectFile ? context->m_pCaseProjectFile->IsSecure() : false;
                detached = CSandorianDBCreator::DetachSqlDb(m_strServer, database, user, password, std::string(),
                                                            !secure, true);
            }
        } catch (CSDException* caught) {
            LOG_SD_EXCEPTION(TakeException(caught).release());  // deletes it
            return Fail(Formatted("An unknown occurred while attempting to detach the temporary database %s", name));
        }
        if (!detached)
            return Fail(Formatted("Failed to detach the temporary database %s", name));
        SDLogPPInfoF("Successfully detached and deleted temporary database %s.", database.c_str());
        SDLogPPDebugF("Successfully detached temporary database %s", database.c_str());
        m_bRestored = false;
    }
    if (!m_bBackedUp)
        return true;
    CSandorianDB* master = Master();
    if (!master)
        return Fail("The master database object was not specified");
    std::string error;
    if (!RemoveFile(master, m_strBackupPath, error)) {
        SDLogPPError(error);
        m_strErrorText = error;
        return false;
    }
    SDLogPPInfoF("Temporary database backup (%s) successfully deleted", m_strBackupPath.c_str());
    m_bBackedUp = false;
    return true;
}
