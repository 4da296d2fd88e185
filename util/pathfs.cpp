#include "util/pathfs.h"

#include "base/lfiletest.h"
#include "util/nativepath.h"

#include <unistd.h>

#include <cerrno>

namespace pathfs {

namespace fs = platform::fs;

int Stat(const FilePath& path, struct stat* status) { return fs::Current().Stat(path.c_str(), status); }
int LinkStat(const FilePath& path, struct stat* status) { return fs::Current().LinkStat(path.c_str(), status); }
int Remove(const FilePath& path) { return fs::Current().Remove(path.c_str()); }
int Open(const FilePath& path, int flags, mode_t mode) { return fs::Current().Open(path.c_str(), flags, mode); }
int MakeFolder(const FilePath& path, mode_t mode) { return fs::Current().MakeFolder(path.c_str(), mode); }
int RemoveFolder(const FilePath& path) { return fs::Current().RemoveFolder(path.c_str()); }
int SetPathMode(const FilePath& path, mode_t mode) { return fs::Current().SetPathMode(path.c_str(), mode); }
int ListFolder(const FilePath& path, std::vector<std::string>& names) {
    return fs::Current().ListFolder(path.c_str(), names);
}

int MakeFolders(const FilePath& path, mode_t mode) {
    const std::string& folder = path.Native().native();
    if (folder.empty()) {
        return ENOENT;
    }
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, end);
        if (fs::Current().MakeFolder(part.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return QVFC::FolderExists(folder) ? 0 : ENOTDIR;
}

namespace {

int RemoveTreeAt(const std::string& path) {
    struct stat status {};
    if (fs::Current().LinkStat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return fs::Current().Remove(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    }
    int first = 0;
    std::vector<std::string> names;
    if (fs::Current().ListFolder(path.c_str(), names) != 0) {
        first = errno;
    }
    for (const std::string& name : names) {
        const int e = RemoveTreeAt(path + (path.back() == '/' ? "" : "/") + name);
        if (first == 0) {
            first = e;
        }
    }
    if (fs::Current().RemoveFolder(path.c_str()) != 0 && errno != ENOENT && first == 0) {
        first = errno;
    }
    return first;
}

}  // namespace

int RemoveTree(const FilePath& path) {
    return path.Native().empty() ? ENOENT : RemoveTreeAt(path.Native().native());
}

bool PathExists(const FilePath& path) { return QVFC::PathExists(path.Native().native()); }
bool FileExists(const FilePath& path) { return QVFC::FileExists(path.Native().native()); }
bool FolderExists(const FilePath& path) { return QVFC::FolderExists(path.Native().native()); }

bool PathExistsThroughSeam(const FilePath& path) {
    struct stat status {};
    return !path.Native().empty() && Stat(path, &status) == 0;
}

bool FileExistsThroughSeam(const FilePath& path) {
    struct stat status {};
    return !path.Native().empty() && Stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

int Begin(fs::FileReplacement& replacement, const FilePath& target) {
    return replacement.Begin(target.Native().native());
}
int Begin(fs::FileReplacement& replacement, const FilePath& target, const Options& options) {
    return replacement.Begin(target.Native().native(), options);
}
int ReplaceFileContents(const FilePath& path, const void* data, size_t size) {
    return fs::ReplaceFileContents(path.Native().native(), data, size);
}
int ReplaceFileContents(const FilePath& path, const void* data, size_t size, const Options& options) {
    return fs::ReplaceFileContents(path.Native().native(), data, size, options);
}
int ReplaceWithCopy(const FilePath& source, const FilePath& target, const Options& options) {
    return fs::ReplaceWithCopy(source.Native().native(), target.Native().native(), options);
}
int ReplaceContentsWithFile(const FilePath& source, const FilePath& target, const Options& options) {
    return fs::ReplaceContentsWithFile(source.Native().native(), target.Native().native(), options);
}
int MoveFile(const FilePath& source, const FilePath& target) {
    return fs::MoveFile(source.Native().native(), target.Native().native());
}
int Rename(const FilePath& source, const FilePath& target) {
    return fs::Current().Rename(source.c_str(), target.c_str());
}
int Exchange(const FilePath& first, const FilePath& second) {
    return fs::Current().Exchange(first.c_str(), second.c_str());
}
void FlushFolderOf(const FilePath& path) { fs::FlushFolderOf(path.Native().native()); }

std::FILE* OpenStream(const FilePath& path, const char* mode) { return std::fopen(path.c_str(), mode); }
DIR* OpenFolderListing(const FilePath& path) { return ::opendir(path.c_str()); }
int Access(const FilePath& path, int mode) { return ::access(path.c_str(), mode); }
int ChangeMode(const FilePath& path, mode_t mode) { return ::chmod(path.c_str(), mode); }

}  // namespace pathfs
