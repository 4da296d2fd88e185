// How a case comes into being.
#include "binderdb/casecreation.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/contentfiles.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/sandorianqueryset.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "platform/fs/fs.h"
#include "search/searchsd.h"
#include "util/db/dbconnparams.h"
#include "util/db/sandoriandb.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include <cerrno>
#include <mutex>
#include <vector>

namespace fs = platform::fs;

namespace {

// Made on first use: a shared library's entry installs the factory while the
// library loads, possibly before this unit's own globals are constructed,
// which would then wipe what it installed.
std::mutex& FactoryMutex() {
    static std::mutex mutex;
    return mutex;
}
CBinderCaseCreator::ProjectFileFactory& Factory() {
    static CBinderCaseCreator::ProjectFileFactory factory;
    return factory;
}

bool CreationPathTaken(const std::string& path) {
    struct stat st {};
    return fs::Current().LinkStat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void CreationStep(ISDCloneProgress* progress, const char* step) {
    if (progress)
        progress->SetCurrentItem(step);
}

// The file title: the name without folder and extension.
std::string CreationFileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Takes back a server database made by a creation that then failed.
void DropServerDatabase(const std::string& server, const std::string& database) {
    CSqlServerPasswordReader reader;
    ISQLServerDBConnParams params;
    params.SetMasterLogin(server, reader.GetUserName(server), reader.GetPassword(server));
    CSandorianDB master;
    std::string error;
    if (!master.Connect(&params, &error) ||
        !master.RunStatement("DROP DATABASE IF EXISTS " + master.GetDialect().QuoteIdentifier(database), &error))
        SDLogPPError("The half-made case database could not be removed: " + error);
    (void)master.Close();  // the drop's own failure is logged above; closing sends nothing more
}

// Removes a folder tree this creation made.
void RemoveCreatedTree(const std::string& path) {
    std::vector<std::string> names;
    if (fs::Current().ListFolder(path.c_str(), names) == 0) {
        for (const std::string& name : names) {
            const std::string child = path + "/" + name;
            struct stat st {};
            if (fs::Current().LinkStat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveCreatedTree(child);
            else
                (void)fs::Current().Remove(child.c_str());  // clean-up; the creation already failed and says so
        }
    }
    if (fs::Current().RemoveFolder(path.c_str()) != 0 && errno != ENOENT)
        SDLogPPError("The half-made content folder could not be removed: " + path);
}

bool IsCreatedFolder(const std::string& path) {
    struct stat st {};
    return fs::Current().Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void CBinderCaseCreator::SetProjectFileFactory(ProjectFileFactory factory) {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factory() = std::move(factory);
}

std::unique_ptr<CQVProjectFile> CBinderCaseCreator::MakeProjectFile() {
    ProjectFileFactory factory;
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        factory = Factory();
    }
    return factory ? factory() : nullptr;
}

bool CBinderCaseCreator::PrepProjFileForQuovellaProject(CQVProjectFile* file, const std::string& projectPath) {
    if (!file) {
        SDLogPPError("PrepProjFileForQuovellaProject no pProjFile");
        return false;
    }
    const size_t slash = projectPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : projectPath.substr(0, slash);
    file->SetContentRoot(folder + "/" + CreationFileTitle(projectPath) + ".dir");
    file->SetTitle(CreationFileTitle(projectPath));
    return true;
}

bool CBinderCaseCreator::PrepDataSourceForQuovellaProject(CQVDataSqlServer* source, const char* server) {
    if (!source) {
        SDLogPPError("PrepDataSourceForQuovellaProject no pDataSource");
        return false;
    }
    if (server && !CLocalBinderDB::IsLocalServer(server)) {
        source->m_strServer = server;
        source->m_bAttach = false;
    } else {
        source->m_strServer = kLocalCaseServer;
        source->m_bAttach = true;
    }
    source->m_strExtra.clear();
    return true;
}

bool CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(const std::string& projectPath,
                                                          const std::string& templateBackup,
                                                          const std::string& logicalDataName,
                                                          const std::string& logicalLogName, const char* server,
                                                          std::string& error, ISDCloneProgress* progress) {
    SDLogPPDebug("CBinderDB::CreateNewQuovellaProjectUsingBAK");
    if (progress)
        progress->SetTitle("Creating new project ...");
    CreationStep(progress, "Preparing for creation");

    std::unique_ptr<CQVProjectFile> file = MakeProjectFile();
    if (projectPath.empty() || !PrepProjFileForQuovellaProject(file.get(), projectPath)) {
        error = "Invalid project file";
        return false;
    }
    CreationStep(progress, "Preparing new project data source");
    file->SetDataSource(std::make_unique<CQVDataSqlServer>());
    CQVDataSqlServer* source = file->GetDataSource();
    if (!PrepDataSourceForQuovellaProject(source, server)) {
        error = "Invalid data source";
        return false;
    }
    const bool local = source->m_bAttach;
    const std::string mdf = LocalCaseFileOf(projectPath);
    const std::string root = CBinderContentFiles::ContentRootOf(projectPath);
    // A case is never made over another (nor over its leftovers).
    for (const std::string& taken : {projectPath, root, mdf, mdf + "-journal", mdf + "-wal"}) {
        if ((local || taken != mdf) && CreationPathTaken(taken)) {
            error = "A case exists already at " + taken + "; it is not replaced.";
            SDLogPPError(error);
            return false;
        }
    }
    // A server names its databases in at most 63 bytes: a longer path is
    // shortened, the same path always to the same name.
    const std::string catalog = local ? mdf : CSandorianDBCreator::EnsuredSQLCatalog(mdf);

    CreationStep(progress, "Install new project data source");
    bool created = false;
    if (local) {
        auto connection = ado::Connection::Create();
        std::string restoreError;
        created = ado::SqliteDialect().RestoreAsNewDatabase(*connection, catalog, templateBackup, logicalDataName,
                                                           mdf, logicalLogName, {}, &restoreError);
        if (!created)
            error = restoreError;
    } else {
        CSandorianDB db;
        try {
            created = db.CreateFromBackup(source->m_strServer.c_str(), catalog, templateBackup, logicalDataName,
                                          logicalLogName, mdf, error);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            error = e->GetDetails();
            created = false;
        }
    }
    if (!created)
        return false;
    auto takeBack = [&](const char* why) {
        error = why;
        if (local) {
            if (fs::Current().Remove(mdf.c_str()) != 0 && errno != ENOENT)
                SDLogPPError("The half-made case file could not be removed: " + mdf);
        } else {
            DropServerDatabase(source->m_strServer, catalog);
        }
        return false;
    };
    source->m_strDatabaseName = catalog;
    source->m_strExtra.clear();

    CreationStep(progress, "Write project file to disk");
    if (!file->Save(projectPath))
        return takeBack("Failed to write project file");

    CreationStep(progress, "Initialize project structure");
    CBinderContentFiles::CreateContentFolders(projectPath);
    bool whole = IsCreatedFolder(root);
    for (const char* name : {"Exhibits", "OCR", "Results", "Transcripts", "Research", "Pleadings", "Outlines",
                             "users.tbl", "StarAnnotations", "Video"})
        whole = whole && IsCreatedFolder(root + "/" + name);
    if (!whole) {
        RemoveCreatedTree(root);
        (void)fs::Current().Remove(projectPath.c_str());  // clean-up; the creation fails below and says so
        return takeBack("Failed to create the project's content folders");
    }
    return true;
}

bool CBinderCaseCreator::OpenThroughDataSource(CLocalBinderDB& target, const CQVDataSqlServer& source,
                                               const std::string& projectPath) {
    if (target.GetConnected() == 1)
        return false;
    std::string user;
    std::string password;
    if (!source.m_bAttach && !CLocalBinderDB::IsLocalServer(source.m_strServer)) {
        CSqlServerPasswordReader reader;
        user = reader.GetUserName(source.m_strServer);
        password = reader.GetPassword(source.m_strServer);
    }
    return target.Connect(user, password, source.m_strDatabaseName, source.m_strServer, source.m_bAttach,
                          projectPath);
}

namespace {

// Removes the clone's temporary backup however the clone ends.
class CCloneBackupFile {
public:
    explicit CCloneBackupFile(std::string path) : m_path(std::move(path)) {}
    ~CCloneBackupFile() {
        if (fs::Current().Remove(m_path.c_str()) != 0 && errno != ENOENT)
            SDLogPPError("The temporary backup could not be removed: " + m_path);
    }
    CCloneBackupFile(const CCloneBackupFile&) = delete;
    CCloneBackupFile& operator=(const CCloneBackupFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

[[noreturn]] void ThrowCloneFailure(const std::string& details, int type = kSDErrorDatabase,
                                    const char* title = "Project creation failure.") {
    THROW_SD_EXCEPTION(type, title, details.c_str());
}

}  // namespace

bool CBinderCaseCreator::CreateNewQuovellaProjectFromThisUsingBAK(CLocalBinderDB& source,
                                                                  const std::string& targetProjectPath,
                                                                  CLocalBinderDB* target, const char* targetServer,
                                                                  bool keepOpen, bool newGuid,
                                                                  ISDCloneProgress* progress, bool skipOpen) {
    SDLogPPDebug("CBinderDB::CreateNewQuovellaProjectFromThisUsingBAK");
    if (!target)
        ThrowCloneFailure("Destination database not specified.");
    if (progress)
        progress->SetTitle("Replicating project ...");
    CreationStep(progress, "Prepare to extract data source");
    std::string guid;
    bnd::MakeGuidText(guid);
    CCloneBackupFile backup(source.GetProjectFolder() + "/" + guid + ".bak");
    const std::string catalog = LocalCaseFileOf(source.GetProjectPath());

    CreationStep(progress, "Extracting data source");
    std::string error;
    if (!source.Backup(catalog, backup.Path(), &error, true))
        ThrowCloneFailure("Failed to create data source - " + error);

    CreationStep(progress, "Prepare to install data source");
    std::string dataName;
    std::string logName;
    if (!source.GetLogicalMdfAndLogFileNames(dataName, logName))
        ThrowCloneFailure("Unable to obtain replication data from source db.");

    CreationStep(progress, "Installing data source");
    if (!CreateNewQuovellaProjectUsingBAK(targetProjectPath, backup.Path(), dataName, logName, targetServer, error,
                                          progress))
        ThrowCloneFailure("Failed to install destination data source - " + error);

    std::unique_ptr<CQVProjectFile> file = MakeProjectFile();
    if (!file || !file->Load(targetProjectPath) || !file->GetDataSource())
        ThrowCloneFailure(targetProjectPath, kSDErrorDatabase, "Project file does not appear to be valid.");

    CreationStep(progress, "Validating final data source");
    struct stat st {};
    if (fs::Current().Stat(CBinderContentFiles::ContentRootOf(targetProjectPath).c_str(), &st) != 0)
        ThrowCloneFailure({}, kSDErrorFile, "Unable to access project files.");
    SDLogPPInfo("Project file read.");

    if (!skipOpen) {
        CreationStep(progress, "Opening destination data source");
        if (!OpenThroughDataSource(*target, *file->GetDataSource(), targetProjectPath))
            ThrowCloneFailure({}, kSDErrorFile, "Database could not be opened.");
        SDLogPPInfo("Database opened.");
        if (newGuid) {
            CreationStep(progress, "Reconfiguring destination data source");
            std::string newCaseGuid;
            bnd::MakeGuidText(newCaseGuid);
            const ado::Dialect& dialect = target->GetDialect();
            if (!target->RunBoundStatement("UPDATE " + dialect.QuoteIdentifier("CaseInfo") + " SET " +
                                               dialect.QuoteIdentifier("GUID") + " = " + dialect.Placeholder(1),
                                           {ado::Variant(newCaseGuid)})) {
                (void)target->Close();  // the copy is abandoned; the throw below reports the failure
                ThrowCloneFailure("The new case could not be given its own GUID.");
            }
            SDLogPPInfo("Guid updated");
        }
        if (!keepOpen && !target->Close())
            SDLogPPError("The new case did not close cleanly.");
    }
    if (progress) {
        progress->SetTitle({});
        progress->SetCurrentItem({});
    }
    return true;
}
