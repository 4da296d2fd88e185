// How a case comes into being: a new case restored from the template case,
// its project file and data source record prepared and saved, its content
// tree laid out.
//
// A case is never made over another: when the project file, the content
// root or the database exists, creation refuses and touches nothing. A
// creation that fails midway takes back what it made (the database, the
// project file), so nothing half-made is left.
//
// The project file is the repository layer's; here it is an interface,
// made by an installed factory. Threads: the caller's. Failures: answers
// false with the reason in the error text.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CLocalBinderDB;
class ISDCloneProgress;

// The data source of a project file: the server (".\HARLQUOVELLA" for a
// local case), whether the case file is attached, the database name and an
// extra text.
class CQVDataSqlServer {
public:
    std::string m_strServer;
    bool m_bAttach = false;
    std::string m_strDatabaseName;
    std::string m_strExtra;
};

class CQVProjectFile {
public:
    virtual ~CQVProjectFile() = default;
    virtual void SetContentRoot(const std::string& root) = 0;
    virtual std::string GetContentRoot() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string GetTitle() const = 0;
    // The project file owns its data source.
    virtual void SetDataSource(std::unique_ptr<CQVDataSqlServer> source) = 0;
    virtual CQVDataSqlServer* GetDataSource() = 0;
    // Writes the project file whole to path (an earlier file stays as it was
    // on failure); reads one.
    [[nodiscard]] virtual bool Save(const std::string& path) = 0;
    virtual bool Load(const std::string& path) = 0;
};

class CBinderCaseCreator {
public:
    using ProjectFileFactory = std::function<std::unique_ptr<::CQVProjectFile>()>;
    // Installed by the repository layer (tests install their own).
    static void SetProjectFileFactory(ProjectFileFactory factory);
    // A fresh project file from the factory; null without one.
    static std::unique_ptr<::CQVProjectFile> MakeProjectFile();

    // The record's content root (the path's folder, its file title and
    // ".dir") and title (the file title). False without a record.
    static bool PrepProjFileForQuovellaProject(::CQVProjectFile* file, const std::string& projectPath);
    // The given server when there is one other than the local marker
    // (attach cleared); else the local marker with attach set. The extra
    // text is emptied. False without a record.
    static bool PrepDataSourceForQuovellaProject(CQVDataSqlServer* source, const char* server);

    // A new case at projectPath from the template backup: the database (a
    // local case's file is the project path with ".mdf"), the project file,
    // the content tree. The database is not opened.
    static bool CreateNewQuovellaProjectUsingBAK(const std::string& projectPath, const std::string& templateBackup,
                                                 const std::string& logicalDataName,
                                                 const std::string& logicalLogName, const char* server,
                                                 std::string& error, ISDCloneProgress* progress = nullptr);

    // A clone of the open case source at targetProjectPath through a
    // temporary backup in source's content root (gone on every way out),
    // opened in target unless skipOpen, with a new case GUID when asked,
    // and closed again unless keepOpen. Throws CSDException* (type 3
    // "Project creation failure." or type 2) on failure.
    static bool CreateNewQuovellaProjectFromThisUsingBAK(CLocalBinderDB& source, const std::string& targetProjectPath,
                                                         CLocalBinderDB* target, const char* targetServer,
                                                         bool keepOpen, bool newGuid,
                                                         ISDCloneProgress* progress = nullptr, bool skipOpen = false);
    // Opens target through the data source of a project file.
    static bool OpenThroughDataSource(CLocalBinderDB& target, const CQVDataSqlServer& source,
                                      const std::string& projectPath);
};
