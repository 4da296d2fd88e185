// The local case's project file (".dir", XML) and its SQL Server data
// source: where the case's data directory is, its descriptive properties,
// its repository and case identifiers when it is a secure copy of a network
// case, and how to reach its database.
//
// The document: root "QuovellaProject" holding "Version", "Files" (the
// data directory), "Properties" (name, client matter, comments, creation
// date), "SecureProperties" (a secure copy's repository and case ids) and
// "DataBase" with its "SqlServer" element.
//
// Paths: every path is a stored path (util/storedpath.h: backslashes, drives
// or native "/" paths) and reaches the file system through NativePath. A
// relative path read from a file is taken below the project file's folder
// and may not leave it: a ".." name, or a drive without a separator
// ("C:name"), is refused. An absolute path is kept as it stands. A path
// written is relative (".\name") when it lies below the project file's
// folder, else absolute, so that what is written always reads back.
//
// Writing: Save puts the whole file in place through the file layer's one
// replacement primitive (platform/fs): a failed save leaves the file that
// was there before untouched, also when overwriting.
//
// Failures: Load and Save throw CSDException* of type kSDErrorFile with the
// texts below (the caller deletes it); DetachDatabase reports what it
// catches (ReportSDException and friends) and answers 1.
//
// The case database's layer knows a project file only through its own
// interface and record (binderdb/casecreation.h, global names of the same
// spelling); CCaseProjectFile (caseprojectfile.h) is the bridge.
//
// Threads: one object per thread; no lock is taken.
#pragma once

#include "binderdb/binderdb.h"
// Declares the global names of the same spelling first, so that a later
// "using namespace NGRepos" cannot turn that header ambiguous.
#include "binderdb/casecreation.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>

struct _xmlNode;
class XMLDoc;

namespace NGRepos {

// Base of the data sources a project file names.
class CQVProjectDataSource {
public:
    virtual ~CQVProjectDataSource() = default;
};

// A case database on SQL Server (or the local instance), as the project
// file's "SqlServer" element names it.
class CQVDataSqlServer : public CQVProjectDataSource {
public:
    using UpgradeCallbackPtr = CBinderDB::UpgradeCallbackPtr;

    CQVDataSqlServer() = default;
    ~CQVDataSqlServer() override = default;

    // Opens the case database with the server's stored login (util/db's
    // CSqlServerPasswordReader): user, password, catalog, server, local
    // flag, the project path and case name handed through, the version
    // check on and the callback. False without a database or when it is
    // connected already.
    virtual bool Open(CBinderDB* database, const std::string& projectPath, const std::string& caseName,
                      UpgradeCallbackPtr callback);
    // Detaches the catalog from the server with the stored login
    // (CSandorianDBCreator::DetachSqlDb: server, catalog, user, password,
    // project path, local flag, flag).
    virtual bool Detach(const std::string& projectPath, bool flag);
    // "SqlServer User:" with one asterisk per character of the stored login
    // name, " Cat:" and the catalog, " Server:" and the server; made on
    // first use and kept. No password in any form.
    virtual std::string GetDescription();
    // Reads "Catalog", "Local" ("yes" in any case) and "Server". A local
    // source of a version other than 1 names its database file relative to
    // the project file's folder: the file (with ".mdf") is resolved and the
    // catalog becomes CSandorianDBCreator::EnsuredSQLCatalog of it; a path
    // that leaves the folder leaves the catalog empty. A local source
    // without a catalog in a version 1 file has its database beside the
    // project file (the project path with ".mdf"). IsValid afterwards.
    virtual bool ReadXml(const XMLDoc& doc, _xmlNode* element, const std::string& projectPath, int32_t version);
    // A new "SqlServer" element appended below parent: "Catalog" (not
    // local: the catalog; local of version 1: none; local otherwise: the
    // database file relative to the project file, or as it stands when it
    // is not below the project's folder), then "Local" ("Yes"/"No") and
    // "Server". Null when parent is null.
    virtual _xmlNode* WriteXml(XMLDoc& doc, _xmlNode* parent, const std::string& projectPath, int32_t version);
    // Catalog and server both not empty.
    virtual bool IsValid() const;

    const std::string& GetCatalog() const { return m_catalog; }
    // The catalog, and for a local source also its database file (a
    // stored path; empty: the catalog is taken as the file's path).
    void SetCatalog(const std::string& catalog, const std::string& databaseFile = {});
    const std::string& GetServer() const { return m_server; }
    void SetServer(const std::string& server) {
        m_server = server;
        m_description.clear();
    }
    bool IsLocal() const { return m_bLocal; }
    void SetLocal(bool local) { m_bLocal = local; }
    // The database file a local source names (empty when not known).
    const std::string& GetDatabaseFile() const { return m_databaseFile; }

private:
    std::string m_catalog;
    std::string m_server;
    bool m_bLocal = false;
    std::string m_description;
    // The resolved database file of a local source, so that a catalog name
    // shortened from a long path still writes the path back.
    std::string m_databaseFile;
};

class CQVProjectFile {
public:
    // Results of DetachDatabase.
    enum EDetachResult : int32_t { kDetached = 0, kDetachFailed = 1, kNoSuchFile = 2, kNotLoaded = 3 };
    static constexpr int32_t kCurrentVersion = 2;

    // An empty project, version 2.
    CQVProjectFile();
    // Remembers casePath; the project name is its title, the data directory
    // its folder joined with the title and ".dir".
    explicit CQVProjectFile(const std::string& casePath);
    virtual ~CQVProjectFile();
    CQVProjectFile(const CQVProjectFile&) = delete;
    CQVProjectFile& operator=(const CQVProjectFile&) = delete;

    // Reads the project file at path (the remembered path when that is
    // still empty). True; throws on a missing or malformed file, a data
    // directory that is not there or may not be reached, and a data source
    // that is not valid. Logs "QVProjectFile '%s' Read Successfully
    // DataDir:%s" at debug level.
    bool Load(const std::string& path);
    // Writes the project file at path. True; throws without a valid data
    // source or data directory, for an existing file without overwrite,
    // and when the file cannot be written (the old one then stays).
    [[nodiscard]] bool Save(const std::string& path, bool overwrite);
    // Takes ownership; the previous source is deleted unless it is the same.
    void SetDataSource(CQVProjectDataSource* source);
    // Loads the file at path and detaches its database; see EDetachResult.
    int32_t DetachDatabase(const std::string& path, bool flag);

    const std::string& GetProjectFilePath() const { return m_projectFilePath; }
    void SetProjectFilePath(const std::string& path) { m_projectFilePath = path; }
    const std::string& GetDataDirectory() const { return m_dataDirectory; }
    void SetDataDirectory(const std::string& directory) { m_dataDirectory = directory; }
    const std::string& GetProjectName() const { return m_projectName; }
    void SetProjectName(const std::string& name) { m_projectName = name; }
    const std::string& GetCaseName() const { return m_caseName; }
    void SetCaseName(const std::string& name) { m_caseName = name; }
    const std::string& GetClientMatter() const { return m_clientMatter; }
    void SetClientMatter(const std::string& matter) { m_clientMatter = matter; }
    const std::string& GetComments() const { return m_comments; }
    void SetComments(const std::string& comments) { m_comments = comments; }
    const COleDateTime& GetDateCreated() const { return m_dateCreated; }
    void SetDateCreated(const COleDateTime& date) { m_dateCreated = date; }
    bool IsSecure() const { return m_bIsSecure; }
    void SetSecure(bool secure) { m_bIsSecure = secure; }
    const std::string& GetRepositoryUID() const { return m_repositoryUID; }
    void SetRepositoryUID(const std::string& uid) { m_repositoryUID = uid; }
    const std::string& GetCaseUID() const { return m_caseUID; }
    void SetCaseUID(const std::string& uid) { m_caseUID = uid; }
    CQVProjectDataSource* GetDataSource() const { return m_pDataSource.get(); }
    int32_t GetVersion() const { return m_nVersion; }
    void SetVersion(int32_t version) { m_nVersion = version; }

private:
    std::string m_projectFilePath;
    std::string m_dataDirectory;
    std::string m_projectName;
    std::string m_caseName;
    std::string m_clientMatter;
    std::string m_comments;
    COleDateTime m_dateCreated;
    bool m_bIsSecure = false;
    std::string m_repositoryUID;
    std::string m_caseUID;
    std::unique_ptr<CQVProjectDataSource> m_pDataSource;
    int32_t m_nVersion = kCurrentVersion;
};

}  // namespace NGRepos

// Stored-path helpers of the project file, kept here for its callers.
namespace NGRepos::projectpath {

// A backslash or a slash.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// Whether one of the path's names is "..".
bool HasParentName(const std::string& path);

// The folder part of a stored path (a root keeps its separator: "C:\",
// "/"); empty for a bare name.
std::string FolderOf(const std::string& path);
// The file name without folder and extension.
std::string TitleOf(const std::string& path);
// The stored path relative, taken below folder: the path itself when it is
// absolute; empty when it may not be taken (empty, a ".." name, or a drive
// without a separator).
std::string ResolveBelow(const std::string& folder, const std::string& relative);
// ".\" and target's names below folder when target lies below it (names
// compared without Windows-1252 case, either separator); else empty.
std::string RelativeBelow(const std::string& folder, const std::string& target);

}  // namespace NGRepos::projectpath
