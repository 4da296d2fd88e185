// The four server procedures of the administration code. A server case's
// data and backup folders are one folder of this client (the setting
// "CaseBackupFolder"): these procedures answer with it, list it and remove
// files from it through the file layer, never outside it.
//
// Threads: the folder setting is guarded; the procedures are CSqlProc's.
#pragma once

#include "binderdb/sqlproc.h"

#include <string>

namespace SDDB_SQL_PROC {

// The case backup folder: the value set last, else
// $XDG_DATA_HOME/quovella/CaseBackup (~/.local/share when unset). Native path.
std::string GetCaseBackupFolder();
void SetCaseBackupFolder(const std::string& folder);

// 2009 (configured locations: none here, so both empty) or 2008 (the standard
// ones: the backup folder for both).
class CGetDataAndLogFoldersSqlProc : public CSqlProc {
public:
    CGetDataAndLogFoldersSqlProc(CSandorianDB* db, bool configured)
        : CSqlProc(db, configured ? 2009 : 2008) {}
    const std::string& GetDataFolder() const { return m_dataFolder; }
    const std::string& GetLogFolder() const { return m_logFolder; }

protected:
    void ProcessResults() override;

private:
    std::string m_dataFolder;
    std::string m_logFolder;
};

// 2003: "BackupDirectory".
class CGetBackupDirectorySqlProc : public CSqlProc {
public:
    explicit CGetBackupDirectorySqlProc(CSandorianDB* db) : CSqlProc(db, 2003) {}
    const std::string& GetBackupDirectory() const { return m_backupDirectory; }

protected:
    void ProcessResults() override;

private:
    std::string m_backupDirectory;
};

// 2006: "FileNameList", the names of the files of a folder inside the backup
// folder and of its subfolders, each followed by "|". A folder outside the
// backup folder fails.
class CGetListOfFileNamesSqlProc : public CSqlProc {
public:
    CGetListOfFileNamesSqlProc(CSandorianDB* db, const std::string& sourceDirectory) : CSqlProc(db, 2006) {
        AddText("SourceDirectory", sourceDirectory);
    }
    const std::string& GetFileNameList() const { return m_fileNameList; }

protected:
    void ProcessResults() override;

private:
    std::string m_fileNameList;
};

// 2007: removes a file inside the backup folder when it exists (a file
// that is not there is no failure; one outside the folder is).
class CRemoveFileSqlProc : public CSqlProc {
public:
    CRemoveFileSqlProc(CSandorianDB* db, const std::string& fileToBeDeleted) : CSqlProc(db, 2007) {
        AddText("FileToBeDeleted", fileToBeDeleted);
    }
};

}  // namespace SDDB_SQL_PROC
