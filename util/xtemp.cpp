#include "util/xtemp.h"

#include "platform/fs/fs.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lfiletest.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"
#include "util/xfilesys.h"
#include "base/lextension.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

char SeparatorOf(const std::string& root) {
    return !root.empty() && root.back() == '/' ? '/' : '\\';
}

std::string WithoutLast(const std::string& folder) {
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

void MakeFolderQuietly(const std::string& stored) {
    if (!stored.empty() && !pathfs::FolderExists(StoredPath(stored))) {
        XDirectory dir;
        dir.Open(stored, 0x01);
    }
}

// Deletes a file, writable first; false when it stays.
bool DeleteFile(const std::string& stored) {
    XFile::SetAttributes(stored, 0);
    if (pathfs::Remove(StoredPath(stored)) == 0) {
        return true;
    }
    XFileErrObj::ReportSystemError(errno, stored.c_str());
    return false;
}

// SkipFile's argument: a listing name's extension (from its last dot), or
// null without one.
const char* ExtensionOrNull(const std::string& name) {
    const std::string_view extension = QVFC::ExtensionWithDot(name, "");
    return extension.empty() ? nullptr : extension.data();
}

}  // namespace

// ---- CTempFile -------------------------------------------------------------

CTempFile::CTempFile(bool create) {
    if (create) {
        Create();
    }
}

CTempFile::CTempFile(const std::string& source, bool copy, Copy kind) {
    if (!copy) {
        m_fileName = source;
        return;
    }
    Create();
    if (m_failed) {
        return;
    }
    if (kind == Copy::Scratch) {
        // Not flushed, and written at the name made above (which only held
        // it): a file renamed over another is pushed to the disk at once by
        // ext4, and removing it afterwards then cost milliseconds apiece. A
        // name taken by someone else meanwhile fails the exclusive open.
        platform::fs::FileReplacement::Options options;
        options.scratch = true;
        options.exclusive = true;
        options.inPlace = true;
        // Made anew, not over the private name: the mode is set as that
        // name's was, the owner's alone.
        options.haveMode = true;
        options.mode = 0600;
        // A name still taken fails the exclusive copy below, which says so.
        (void)pathfs::Remove(StoredPath(m_fileName));
        if (const int e = pathfs::ReplaceWithCopy(StoredPath(source), StoredPath(m_fileName), options);
            e != 0) {
            SDLogPPErrorF("Unable to open temporary file: %s (%s)", source.c_str(), GetSystemErrorText(e).c_str());
            m_failed = true;
        }
        return;
    }
    try {
        XFileSys fs;
        fs.CopyFile(source, m_fileName);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPErrorF("Unable to open temporary file: %s", source.c_str());
        m_failed = true;
    }
}

void CTempFile::Create() {
    XFileSys fs;
    if (!fs.MakeTempFileName("~tt", m_fileName)) {
        m_fileName.clear();
        m_failed = true;
    }
}

CTempFile::~CTempFile() {
    if (!m_fileName.empty()) {
        pathfs::Remove(StoredPath(m_fileName));
    }
}

bool CTempFile::Rename(const std::string& newName) {
    if (m_fileName.empty()) {
        return false;
    }
    // The temporary folder is often on another file system than the
    // documents: there the move is a complete copy, put in place only once
    // whole, and the temporary goes afterwards.
    if (const int e = pathfs::MoveFile(StoredPath(m_fileName), StoredPath(newName)); e != 0) {
        XFileErrObj::ReportSystemError(e, m_fileName.c_str());
        return false;
    }
    m_fileName = newName;
    return true;
}

// ---- CTempFolder -----------------------------------------------------------

CTempFolder::CTempFolder() {
    std::string tmpl = GetTempFolderPath() + "sdtmpXXXXXX";
    if (platform::fs::Current().MakeTempFolder(tmpl) == 0) {
        m_path = tmpl;
    }
}

CTempFolder::~CTempFolder() {
    if (m_path.empty()) {
        return;
    }
    XErrHandler saved;
    saved.Assign(*XErrGetHandler());
    XDirectory dir;
    if (dir.Open(m_path, 0)) {
        dir.Remove(true);
    }
    XErrGetHandler()->Assign(saved);
}

// ---- CStdFolderCopy --------------------------------------------------------

CStdFolderCopy::CStdFolderCopy(bool overwrite, bool onlyIfNewer, bool move, FolderCopyProgress progress,
                               uint32_t context)
    : m_context(context), m_progress(progress), m_overwrite(overwrite), m_onlyIfNewer(onlyIfNewer), m_move(move) {}

CStdFolderCopy::~CStdFolderCopy() = default;

bool CStdFolderCopy::SkipFolder(const std::string& name) {
    return name == "." || name == "..";
}

bool CStdFolderCopy::SkipFile(const char* /*extension*/) {
    return false;
}

bool CStdFolderCopy::MustCopy(const std::string& /*fileName*/) {
    return false;
}

bool CStdFolderCopy::CopyOneFile(const std::string& source, const std::string& target) {
    int e = XFileSys::ReplaceWithCopy(source, target);
    if (e != 0) {
        XFileErrObj::ReportSystemError(e, source.c_str());
        return false;
    }
    return true;
}

bool CStdFolderCopy::CopyFolder(const std::string& sourceRoot, const std::string& relative,
                                const std::string& targetRoot) {
    MakeFolderQuietly(WithoutLast(targetRoot));
    if (!relative.empty()) {
        MakeFolderQuietly(WithoutLast(targetRoot + relative));
    }
    const char sep = SeparatorOf(sourceRoot);
    bool allWell = true;

    XFindHandle search;
    XFindData data;
    if (!search.First(sourceRoot + relative + "*.*", &data)) {
        return true;  // an empty or missing folder: nothing to copy
    }
    do {
        const std::string& name = data.name;
        if ((data.status.attributes & kXAttrFolder) != 0) {
            if (!SkipFolder(name) && !CopyFolder(sourceRoot, relative + name + sep, targetRoot)) {
                allWell = false;
            }
            continue;
        }
        if (SkipFile(ExtensionOrNull(name))) {
            continue;
        }
        const std::string source = sourceRoot + relative + name;
        const std::string target = targetRoot + relative + name;
        XFileSys fs;
        XFileStatus targetStatus;
        const bool targetExists = fs.GetFileStatus(target, targetStatus);
        bool copy = !targetExists;
        if (targetExists) {
            XFileStatus sourceStatus;
            copy = m_overwrite ||
                   (m_onlyIfNewer && fs.GetFileStatus(source, sourceStatus) &&
                    targetStatus.modificationTime <= targetStatus.creationTime &&
                    targetStatus.modificationTime < sourceStatus.modificationTime);
        }
        bool copied = false;
        bool failed = false;
        if (copy || MustCopy(name)) {
            // An existing target is replaced only by a whole copy, so a
            // failed copy leaves it as it was.
            if (m_progress != nullptr) {
                m_progress(source.c_str(), 0, m_context);
            }
            copied = CopyOneFile(source, target);
            if (m_progress != nullptr) {
                m_progress(source.c_str(), 100, m_context);
            }
            failed = !copied;
        }
        if (failed) {
            allWell = false;
        } else if (m_move && !DeleteFile(source)) {
            // A source is deleted after a good copy, or when its existing
            // target was kept on purpose; never after a failed copy.
            allWell = false;
        }
    } while (search.Next(&data));
    return allWell;
}

bool CStdFolderCopy::DeleteFolderTree(const std::string& folder) {
    const char sep = SeparatorOf(folder);
    bool allWell = true;
    XFindHandle search;
    XFindData data;
    if (search.First(folder + "*.*", &data)) {
        std::vector<XFindData> entries;
        do {
            entries.push_back(data);
        } while (search.Next(&data));
        search.Close();
        for (const XFindData& entry : entries) {
            if ((entry.status.attributes & kXAttrFolder) != 0) {
                if (!SkipFolder(entry.name) && !DeleteFolderTree(folder + entry.name + sep)) {
                    allWell = false;
                }
            } else if (!DeleteFile(folder + entry.name)) {
                allWell = false;
            }
        }
    }
    const std::string self = WithoutLast(folder);
    if (pathfs::RemoveFolder(StoredPath(self)) != 0) {
        SDLogPPWarnF("Failed to delete folder %s", self.c_str());
        return false;
    }
    return allWell;
}

// ---- CStdFolderFileList ----------------------------------------------------

CStdFolderFileList::~CStdFolderFileList() = default;

bool CStdFolderFileList::SkipFolder(const std::string& name) {
    return name == "." || name == "..";
}

bool CStdFolderFileList::SkipFile(const char* /*extension*/) {
    return false;
}

void CStdFolderFileList::Collect(const std::string& root, const std::string& relative, const std::string& pattern) {
    if (!pathfs::FolderExists(StoredPath(WithoutLast(root)))) {
        return;
    }
    const char sep = SeparatorOf(root);
    XFindHandle search;
    XFindData data;
    if (!search.First(root + relative + pattern, &data)) {
        return;
    }
    std::vector<std::string> folders;
    do {
        if ((data.status.attributes & kXAttrFolder) != 0) {
            if (!SkipFolder(data.name)) {
                folders.push_back(data.name);
            }
        } else if (!SkipFile(ExtensionOrNull(data.name))) {
            // Empty files count like any other, as the copy walker copies
            // them: a list used to copy or check a tree must not lose one.
            m_files.push_back(root + relative + data.name);
        }
    } while (search.Next(&data));
    search.Close();
    for (const std::string& name : folders) {
        Collect(root, relative + name + sep, pattern);
    }
}
