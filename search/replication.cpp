// Replication: another engine's index made a copy of this engine's current
// build. The build lock is held from the reading of the statuses to the
// end, so no build of ours can mix into the copy; the folders are copied
// into staging folders beside the target's and exchanged in whole, so a
// failure removes only what this copy made and leaves the target's own
// index as it was.
#include "search/searchclient.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "search/indexfolder.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <strings.h>

namespace {

namespace fs = platform::fs;

bool EndsWithMtx(const std::string& name)
{
    return QVFC::AsciiEndsWithNoCase(name, ".mtx");
}

// staged takes the place of target in one step; what was there (hadTarget)
// is left under the staging name until both swaps are done.
bool SwapIn(const std::string& staged, const std::string& target, bool& hadTarget)
{
    hadTarget = IsDirectory(target);
    if (!hadTarget)
        return pathfs::Rename(StoredPath(staged), StoredPath(target)) == 0;
    return pathfs::Exchange(StoredPath(staged), StoredPath(target)) == 0;
}

// Undoes SwapIn: the target's own folder back in its place, the copy back
// under the staging name.
bool SwapBack(const std::string& staged, const std::string& target, bool hadTarget)
{
    if (!hadTarget)
        return pathfs::Rename(StoredPath(target), StoredPath(staged)) == 0;
    return pathfs::Exchange(StoredPath(staged), StoredPath(target)) == 0;
}

}  // namespace

bool CopyAllFilesFromDirectoryToDirectory(const std::string& source, const std::string& destination,
                                          ISDCloneProgress* progress)
{
    SDLOG_DEBUG("CopyAllFilesFromDirectoryToDirectory");
    if (!IsDirectory(destination) && pathfs::MakeFolder(StoredPath(destination), 0777) != 0) {
        SDLogPPErrorF("Could not create directory '%s'. Replication aborted. LastErr:(%d)", destination.c_str(),
                      errno);
        return false;
    }
    std::vector<std::string> names;
    if (pathfs::ListFolder(StoredPath(source), names) != 0)
        return errno == ENOENT;
    for (const std::string& name : names) {
        if (name == "." || name == "..")
            continue;
        const std::string from = source + name;
        const std::string to = destination + name;
        if (IsDirectory(from)) {
            // A subfolder that fails fails the whole copy.
            if (!CopyAllFilesFromDirectoryToDirectory(from + "\\", to + "\\", nullptr))
                return false;
            continue;
        }
        if (EndsWithMtx(name)) {
            // Lock files are the copy's own, never the source's.
            const int fd = pathfs::Open(StoredPath(to), O_WRONLY | O_CREAT, 0666);
            if (fd < 0) {
                SDLogPPErrorF("Could not create file '%s'. Replication aborted.", to.c_str());
                THROW_SD_EXCEPTION(2, ("Could not create file '" + to + "'. Replication aborted.").c_str(), nullptr);
            }
            (void)fs::Current().Close(fd);  // nothing was written through it
            continue;
        }
        SDLogPPDebugF("Copying file '%s' to '%s'.", from.c_str(), to.c_str());
        if (progress)
            progress->SetCurrentItem(name);
        if (int e = pathfs::ReplaceWithCopy(StoredPath(from), StoredPath(to), fs::FileReplacement::Options{})) {
            SDLogPPErrorF("CopyFile(\"%s\", \"%s\") failed. GetLastError() = %d", from.c_str(), to.c_str(), e);
            THROW_SD_EXCEPTION(2,
                               ("Could not copy file '" + from + "' to '" + to + "'. Replication aborted.").c_str(),
                               nullptr);
        }
        if (progress)
            progress->Step(1);
    }
    return true;
}

int32_t CSearchClient::Replicate(CSearchSD* target, bool lockRequired, bool second, bool third,
                                 ISDCloneProgress* progress)
{
    SDLogPPInfo("_SearchClient_: Begin Word Index Replication.");
    if (!third && progress) {
        progress->SetTitle("SearchClient: Word Index Replication.");
        progress->Begin(1);
    }
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    if (target == nullptr)
        return ESCR_INVALID_ARGUMENT;

    // Held to the end: a build of ours meanwhile would mix into the copy.
    CBuildIndexLock buildLock;
    if (!buildLock.Lock(m_strActiveFolder + indexfiles::kBuildLock)) {
        SDLOG_WARN("Unable to obtain word index build lock in order to ensure the replication is valid.");
        if (lockRequired)
            return ESCR_BUILD_LOCKED;
    }
    std::unique_ptr<IDocumentsTableSet> documents(m_pDelegate->CreateDocumentsTableSet());
    if (!third && (!documents || m_pDelegate->GetAllDocuments(*documents) != ESCR_OK)) {
        SDLOG_ERROR("Unable to obtain status for word index documents.");
        return ESCR_FILE_ERROR;
    }
    target->PrepareReplicationTarget(second, third);

    std::string targetBase = target->GetIndexFolder();
    if (targetBase.empty() || targetBase.back() != '\\')
        targetBase += '\\';
    if (!IsDirectory(targetBase)) {
        XDirectory folder;
        if (!folder.Open(targetBase, 0x01 | 0x02)) {
            SDLogPPErrorF("Could not create directory '%s'. Replication aborted. LastErr:(%d)", targetBase.c_str(),
                          errno);
            return ESCR_FILE_ERROR;
        }
    }

    const std::string buildName = indexfiles::BuildFolder(m_nActiveBuildId);
    const std::string stagedWheel = targetBase + "replica.wheel\\";
    const std::string stagedBuild = targetBase + "replica." + buildName;
    auto fail = [&](const char* message) {
        SDLOG_ERROR(message);
        RemoveFolderTree(stagedWheel);
        RemoveFolderTree(stagedBuild);
        return ESCR_FILE_ERROR;
    };
    if (!second && !third) {
        if (!RemoveFolderTree(stagedWheel) || !RemoveFolderTree(stagedBuild))
            return fail("Failure to copy word wheel directory.");
        try {
            if (!CopyAllFilesFromDirectoryToDirectory(m_strBaseFolder + indexfiles::kWheelFolder, stagedWheel,
                                                      progress))
                return fail("Failure to copy word wheel directory.");
            if (!CopyAllFilesFromDirectoryToDirectory(m_strActiveFolder, stagedBuild, progress))
                return fail("Failure to copy index directory.");
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLOG_ERROR(e->GetError());
            return fail("Failure to copy index directory.");
        }
        pathfs::FlushFolderOf(StoredPath(stagedWheel + "x"));
        pathfs::FlushFolderOf(StoredPath(stagedBuild + "x"));
        bool hadBuild = false;
        bool hadWheel = false;
        if (!SwapIn(stagedBuild, targetBase + buildName, hadBuild))
            return fail("Failure to copy index directory.");
        if (!SwapIn(stagedWheel, targetBase + indexfiles::kWheelFolder, hadWheel)) {
            // The copied build goes back out, so the target keeps its own
            // build and wheel together.
            if (!SwapBack(stagedBuild, targetBase + buildName, hadBuild)) {
                SDLogPPErrorF("Could not put back the word index folder '%s'; the replaced one is kept as '%s'.",
                              (targetBase + buildName).c_str(), stagedBuild.c_str());
                RemoveFolderTree(stagedWheel);
                return ESCR_FILE_ERROR;
            }
            return fail("Failure to copy word wheel directory.");
        }
        // Both in place: the target's old folders, now under the staging
        // names, go. A reader's mappings keep their bytes, and a removal
        // failing costs only disk space.
        for (const std::string& old : {stagedBuild, stagedWheel})
            if (!RemoveFolderTree(old))
                SDLogPPErrorF("Could not remove the replaced word index folder '%s'.", old.c_str());
    }
    if (!target->ForceActiveBuildID(m_nActiveBuildId, second || third, 4)) {
        SDLOG_ERROR("Failure to set active build id.");
        return ESCR_FILE_ERROR;
    }
    if (!third && !target->UpdateDocumentsStatus(*documents)) {
        SDLOG_ERROR("Failure to set update documents status.");
        return ESCR_FILE_ERROR;
    }
    if (documents)
        (void)documents->Close();  // the documents were only read
    SDLogPPInfo("_SearchClient_: Replicate Word Index Complete.");
    return ESCR_OK;
}
