// The server-folder procedures over the case backup folder.
#include "binderdb/getdataandlogfolderssqlproc.h"

#include "base/sdlogger.h"
#include "binderdb/sqlbatches_p.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace SDDB_SQL_PROC {
namespace {

std::mutex g_folderMutex;
// The folder set by SetCaseBackupFolder; empty means the default from the environment. Read and
// write it only with g_folderMutex held.
std::string g_folder;

// The canonical form of a path that exists; empty when it does not.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath resolves links and ".." parts, so two results can be compared as text. IsInside
    // depends on that.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether canonical lies at or below the canonical folder root.
bool IsInside(const std::string& canonical, const std::string& root) {
    if (canonical.empty() || root.empty())
        return false;
    if (canonical == root)
        return true;
    // The closing slash keeps siblings out: with root /a/CaseBackup, the path /a/CaseBackup2/x
    // does not match /a/CaseBackup/. A root of "/" already ends in one and must not get a second.
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return canonical.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string GetCaseBackupFolder() {
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_folder.empty())
            return g_folder;
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is ignored like an unset one. With HOME=/home/u the base then
    // becomes /home/u/.local/share.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    return base + "/quovella/CaseBackup";
}

// An empty string brings the default back. The path is stored unchecked; the procedures below
// resolve it at each use.
void SetCaseBackupFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folder = folder;
}

void CGetDataAndLogFoldersSqlProc::ProcessResults() {
    // The result names must match those that RunDataFoldersConfigured and RunDataFoldersStandard
    // set.
    m_dataFolder = GetResultString("DataFolder");
    m_logFolder = GetResultString("LogFolder");
    SDLOG_DEBUG(
        "It's OK for these to be empty if checking default (which somehow means user-specified locations; caller "
        "will try again for standard locations");
    SDLogPPDebugF("DataFolder: %s LogFolder: %s", m_dataFolder.c_str(), m_logFolder.c_str());
}

void CGetBackupDirectorySqlProc::ProcessResults() { m_backupDirectory = GetResultString("BackupDirectory"); }

void CGetListOfFileNamesSqlProc::ProcessResults() { m_fileNameList = GetResultString("FileNameList"); }

}  // namespace SDDB_SQL_PROC

namespace binderdb_detail {

bool RunDataFoldersConfigured(CSqlBatchContext& context) {
    // No administrator-configured locations: the caller falls back to 2008.
    context.SetResult("DataFolder", ado::Variant(std::string()));
    context.SetResult("LogFolder", ado::Variant(std::string()));
    return true;
}

bool RunDataFoldersStandard(CSqlBatchContext& context) {
    const std::string folder = SDDB_SQL_PROC::GetCaseBackupFolder();
    context.SetResult("DataFolder", ado::Variant(folder));
    context.SetResult("LogFolder", ado::Variant(folder));
    return true;
}

bool RunBackupDirectory(CSqlBatchContext& context) {
    context.SetResult("BackupDirectory", ado::Variant(SDDB_SQL_PROC::GetCaseBackupFolder()));
    return true;
}

bool RunListOfFileNames(CSqlBatchContext& context) {
    const ado::Variant source = context.Value("SourceDirectory");
    const std::string root = SDDB_SQL_PROC::Canonical(SDDB_SQL_PROC::GetCaseBackupFolder());
    const std::string folder = source.IsEmptyOrNull() ? std::string() : SDDB_SQL_PROC::Canonical(source.AsString());
    // A null source and a folder that does not exist both arrive here as an empty string, which
    // IsInside refuses. A backup folder not yet created is refused the same way.
    if (!SDDB_SQL_PROC::IsInside(folder, root))
        return context.Fail("The folder is not inside the case backup folder.");
    platform::fs::FileSystem& fs = platform::fs::Current();
    std::string list;
    // The folder's files and those of its subfolders (two levels), names only.
    std::vector<std::string> names;
    if (fs.ListFolder(folder.c_str(), names) != 0)
        return context.Fail(std::string("The folder could not be listed: ") + std::strerror(errno));
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // An entry that cannot be examined, for instance one deleted since the listing, is left
        // out and does not fail the whole list.
        if (fs.LinkStat(path.c_str(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            // Each name is followed by a bar, the last one too. A folder holding a.bak and a
            // subfolder with b.bak gives a.bak|b.bak|, in listing order and without the
            // subfolder's name.
            list += name + "|";
        } else if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> inner;
            // An unreadable subfolder is skipped, while an unreadable top folder fails the
            // procedure.
            if (fs.ListFolder(path.c_str(), inner) != 0)
                continue;
            for (const std::string& innerName : inner) {
                struct stat ist {};
                if (fs.LinkStat((path + "/" + innerName).c_str(), &ist) == 0 && S_ISREG(ist.st_mode))
                    list += innerName + "|";
            }
        }
    }
    context.SetResult("FileNameList", ado::Variant(list));
    return true;
}

bool RunRemoveFile(CSqlBatchContext& context) {
    const ado::Variant target = context.Value("FileToBeDeleted");
    if (target.IsEmptyOrNull())
        return context.Fail("No file was named.");
    const std::string path = target.AsString();
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The split gives "a" and "b" for a/b, and "." for a bare name. For /x the slash is at 0, so
    // one character is kept and the parent is "/", not an empty string.
    const std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
    const std::string root = SDDB_SQL_PROC::Canonical(SDDB_SQL_PROC::GetCaseBackupFolder());
    // Only the parent is resolved, because realpath fails for a file that is already gone, and
    // that case should succeed below. The last part therefore needs its own test: ".." would climb
    // out of the checked parent, and a path ending in a slash leaves no name.
    if (name.empty() || name == "." || name == ".." || !SDDB_SQL_PROC::IsInside(SDDB_SQL_PROC::Canonical(parent), root))
        return context.Fail("The file is not inside the case backup folder.");
    platform::fs::FileSystem& fs = platform::fs::Current();
    // Rebuilt from the resolved parent, so the path acted on is the one that was compared with the
    // root.
    const std::string file = SDDB_SQL_PROC::Canonical(parent) + "/" + name;
    struct stat st {};
    if (fs.LinkStat(file.c_str(), &st) != 0)
        return true;  // nothing to remove
    if (S_ISDIR(st.st_mode))
        return context.Fail("The name is a folder, not a file.");
    if (fs.Remove(file.c_str()) != 0)
        return context.Fail(std::string("The file could not be removed: ") + std::strerror(errno));
    return true;
}

}  // namespace binderdb_detail
