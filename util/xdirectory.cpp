#include "util/xdirectory.h"

#include "platform/fs/fs.h"

#include "platform/codepage/codepage.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

std::string Fold(std::string_view text) {
    return codepage::AnsiUpper(text);
}

bool MatchFolded(std::string_view p, std::string_view n) {
    // Iterative '*' matching with one back-track point.
    size_t pi = 0;
    size_t ni = 0;
    size_t star = std::string_view::npos;
    size_t mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') {
        ++pi;
    }
    return pi == p.size();
}

}  // namespace

bool XMatchWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") {
        return true;
    }
    const std::string p = Fold(pattern);
    const std::string n = Fold(name);
    if (MatchFolded(p, n)) {
        return true;
    }
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0 && n.find('.') == std::string::npos) {
        return MatchFolded(std::string_view(p).substr(0, p.size() - 2), n);
    }
    return false;
}

bool XStatNative(const std::string& nativePath, XFileStatus* status) {
    struct stat st;
    if (lstat(nativePath.c_str(), &st) != 0) {
        return false;
    }
    if (status != nullptr) {
        status->modificationTime = static_cast<int32_t>(st.st_mtime);
        status->accessTime = static_cast<int32_t>(st.st_atime);
        // Where the file system keeps no birth time, the status change time
        // stands in: like a creation time it is never earlier than a
        // modification time set back by a copy.
        status->creationTime = static_cast<int32_t>(st.st_ctime);
        struct statx sx;
        if (statx(AT_FDCWD, nativePath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
            (sx.stx_mask & STATX_BTIME) != 0) {
            status->creationTime = static_cast<int32_t>(sx.stx_btime.tv_sec);
        }
        status->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
        uint8_t a = 0;
        if (S_ISDIR(st.st_mode)) {
            a |= kXAttrFolder;
        }
        if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
            a |= kXAttrReadOnly;
        }
        size_t slash = nativePath.find_last_of('/');
        std::string_view base = slash == std::string::npos ? std::string_view(nativePath)
                                                           : std::string_view(nativePath).substr(slash + 1);
        if (!base.empty() && base[0] == '.' && base != "." && base != "..") {
            a |= kXAttrHidden;
        }
        status->attributes = a;
    }
    return true;
}

// ---- XFindHandle -----------------------------------------------------------

bool XFindHandle::First(const std::string& patternPath, XFindData* data) {
    Close();
    const std::string native = NativePath(StoredPath(patternPath)).native();
    size_t slash = native.rfind('/');
    std::string pattern;
    if (slash == std::string::npos) {
        m_folderNative = ".";
        pattern = native;
    } else {
        m_folderNative = slash == 0 ? "/" : native.substr(0, slash);
        pattern = native.substr(slash + 1);
    }
    if (pattern.empty()) {
        pattern = "*";
    }
    m_pattern = StoredNameFromNative(pattern);
    m_dir = opendir(m_folderNative.c_str());
    if (m_dir == nullptr) {
        return false;
    }
    if (!Next(data)) {
        Close();
        errno = ENOENT;
        return false;
    }
    return true;
}

bool XFindHandle::Next(XFindData* data) {
    if (m_dir == nullptr) {
        return false;
    }
    while (dirent* entry = readdir(m_dir)) {
        std::string stored = StoredNameFromNative(entry->d_name);
        if (!XMatchWildcard(m_pattern, stored) && !XMatchWildcard(m_pattern, entry->d_name)) {
            continue;
        }
        if (data != nullptr) {
            data->name = stored;
            data->status = XFileStatus{};
            std::string full = m_folderNative == "/" ? "/" + std::string(entry->d_name)
                                                     : m_folderNative + "/" + entry->d_name;
            XStatNative(full, &data->status);
        }
        return true;
    }
    return false;
}

void XFindHandle::Close() {
    if (m_dir != nullptr) {
        closedir(m_dir);
        m_dir = nullptr;
    }
}

// ---- XDirectory ------------------------------------------------------------

bool XDirectory::Open(const std::string& path, uint32_t mode) {
    CloseSearch();
    std::string stored = path;
    while (stored.size() > 1 && IsSep(stored.back())) {
        stored.pop_back();
    }
    // "C:\" keeps its separator: without it the drive would be relative.
    if (stored.size() == 2 && stored[1] == ':' && path.size() > 2) {
        stored += path[2];
    }
    m_name = stored;
    if (stored.empty()) {
        XErrReport("XERR_FILEBADPATH", path.c_str());
        return false;
    }
    if (Exists()) {
        return true;
    }
    if ((mode & 0x01) != 0) {
        return Create((mode & 0x02) != 0);
    }
    XErrReport("XERR_FILEBADPATH", path.c_str());
    return false;
}

bool XDirectory::Exists(XFileStatus* record) const {
    if (m_name.empty()) {
        return false;
    }
    const std::string native = NativePath(StoredPath(m_name)).native();
    struct stat st;
    if (stat(native.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            return false;
        }
        if (record != nullptr) {
            XStatNative(native, record);
            record->attributes |= kXAttrFolder;
        }
        return true;
    }
    XFileName name(m_name);
    const bool driveRoot = m_name.size() <= 3 && m_name.size() >= 2 && m_name[1] == ':';
    if (driveRoot || name.IsUNCShareRoot()) {
        if (record != nullptr) {
            *record = XFileStatus{};
            record->attributes = kXAttrFolder;
        }
        return true;
    }
    return false;
}

bool XDirectory::GetFirst(const char* pattern, bool& found, XFileStatus* record, std::string* name,
                          bool /*includeFolders*/) {
    found = false;
    CloseSearch();
    if (!Exists()) {
        XErrReport("XERR_FILEBADPATH", m_name.c_str());
        return false;
    }
    const std::string patternPath =
        StoredPathJoin(m_name, pattern != nullptr && *pattern != '\0' ? pattern : "*.*");
    XFindData data;
    if (!m_search.First(patternPath, &data)) {
        if (errno == ENOENT) {
            return true;  // nothing matches: an empty enumeration
        }
        XFileErrObj::ReportSystemError(errno, m_name.c_str());
        return false;
    }
    m_searching = true;
    while (data.name == "." || data.name == "..") {
        if (!m_search.Next(&data)) {
            CloseSearch();
            return true;
        }
    }
    found = true;
    if (record != nullptr) {
        *record = data.status;
    }
    if (name != nullptr) {
        *name = data.name;
    }
    return true;
}

bool XDirectory::GetNext(bool& found, XFileStatus* record, std::string* name) {
    found = false;
    if (!m_searching) {
        XErrReport("XERR_FILEMUSTGETFIRST", m_name.c_str());
        return false;
    }
    XFindData data;
    do {
        if (!m_search.Next(&data)) {
            CloseSearch();
            return true;
        }
    } while (data.name == "." || data.name == "..");
    found = true;
    if (record != nullptr) {
        *record = data.status;
    }
    if (name != nullptr) {
        *name = data.name;
    }
    return true;
}

void XDirectory::CloseSearch() {
    m_search.Close();
    m_searching = false;
}

bool XDirectory::IsEmpty() {
    bool found = false;
    if (!GetFirst(nullptr, found, nullptr, nullptr)) {
        return false;
    }
    CloseSearch();
    return !found;
}

bool XDirectory::IsCurrent(bool& flag) const {
    flag = false;
    char buffer[PATH_MAX + 1];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    // The file system tells names apart by case: compare the resolved
    // folder exactly, not the texts without case.
    const std::string native = NativePath(StoredPath(m_name)).native();
    char resolved[PATH_MAX + 1];
    flag = std::strcmp(realpath(native.c_str(), resolved) != nullptr ? resolved : native.c_str(), buffer) == 0;
    return true;
}

bool XDirectory::Create(bool withParents) {
    if (!withParents) {
        int e = 0;
        if (pathfs::MakeFolder(StoredPath(m_name), 0777) != 0) {
            e = errno;
        }
        if (e == 0) {
            return true;
        }
        const char* code = (e == ENOENT || e == ENOTDIR) ? "XERR_FILEBADPATH"
                           : (e == EEXIST || e == ENOSPC) ? "XERR_FILEDIRORFILEEXIST"
                                                           : "XERR_FILEGENERIC";
        XErrReport(code, m_name.c_str());
        return false;
    }
    XFileName name(m_name);
    const int depth = name.GetDepth();
    const std::string relative = name.GetRelativePath();
    const char sep = m_name.find('\\') != std::string::npos || name.GetRoot().size() == 2 ? '\\' : '/';
    std::string path = name.GetRoot();
    if (!relative.empty() && IsSep(relative[0])) {
        path += relative[0];
    }
    for (int n = 0; n < depth; ++n) {
        if (n > 0) {
            path += sep;
        }
        path += name.GetComponent(n);
        XDirectory level;
        if (!level.Open(path, 0x01)) {
            return false;
        }
    }
    return depth > 0 || Exists();
}

bool XDirectory::Remove(bool withContents) {
    {
        // A folder named through a link is removed as the link it is, never
        // walked into: what the link points to is not ours to delete.
        const std::string native = NativePath(StoredPath(m_name)).native();
        struct stat info;
        if (lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            CloseSearch();
            if (platform::fs::Current().Remove(native.c_str()) == 0)
                return true;
            XFileErrObj::ReportSystemError(errno, m_name.c_str());
            return false;
        }
    }
    for (;;) {
        CloseSearch();
        if (!Exists()) {
            XErrReport("XERR_FILEBADPATH", m_name.c_str());
            return false;
        }
        if (pathfs::RemoveFolder(StoredPath(m_name)) == 0) {
            return true;
        }
        const int e = errno;
        if (IsEmpty()) {
            bool current = false;
            if (IsCurrent(current) && current) {
                XErrReport("XERR_FILEREMOVECURRENT", m_name.c_str());
            } else {
                XFileErrObj::ReportSystemError(e, m_name.c_str());
            }
            return false;
        }
        if (!withContents) {
            XErrReport("XERR_FILEDIRNOTEMPTY", m_name.c_str());
            return false;
        }
        if (!RemoveContents(true)) {
            return false;
        }
        withContents = false;
    }
}

bool XDirectory::RemoveContents(bool recurse) {
    // The names first: removing while reading a folder skips entries.
    std::vector<std::pair<std::string, XFileStatus>> entries;
    bool found = false;
    XFileStatus record;
    std::string name;
    if (!GetFirst(nullptr, found, &record, &name)) {
        return false;
    }
    while (found) {
        entries.emplace_back(name, record);
        if (!GetNext(found, &record, &name)) {
            return false;
        }
    }
    CloseSearch();

    for (const auto& [entryName, status] : entries) {
        const std::string stored = StoredPathJoin(m_name, entryName);
        const std::string native = NativePath(StoredPath(stored)).native();
        if ((status.attributes & kXAttrFolder) != 0) {
            if (!recurse) {
                continue;
            }
            XDirectory sub;
            if (!sub.Open(stored, 0) || !sub.Remove(true)) {
                return false;
            }
            continue;
        }
        platform::fs::FileSystem& files = platform::fs::Current();
        if (files.Remove(native.c_str()) == 0) {
            continue;
        }
        XFileErrObj::ReportSystemError(errno, stored.c_str());
        XFile::SetAttributes(stored, 0);
        if (files.Remove(native.c_str()) == 0) {
            continue;
        }
        XFileErrObj::ReportSystemError(errno, stored.c_str());
    }
    return true;
}

bool IsDirectory(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    for (const std::string& form : {path, path + "\\"}) {
        struct stat st {};
        if (pathfs::Stat(StoredPath(form), &st) == 0 && S_ISDIR(st.st_mode)) {
            return true;
        }
    }
    return false;
}
