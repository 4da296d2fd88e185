// The file layer's calls (platform/fs: the seam and the file-replacement
// primitive; the existence tests of base/lfiletest.h) on typed paths:
// a StoredPath is converted here, a NativePath is taken as it is, and a
// plain string is refused, so that no stored path reaches the file system
// unconverted. Results and errno values are those of the calls they wrap.
//
// Threads and failures: those of the wrapped calls.
#pragma once

#include "platform/fs/fs.h"
#include "util/storedpath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pathfs {

// Either form of a path, as these calls take both; a stored one is
// converted once, on the way in.
class FilePath {
public:
    FilePath(const StoredPath& stored) : m_native(stored) {}  // converts, on purpose
    FilePath(const NativePath& native) : m_native(native) {}
    FilePath(NativePath&& native) : m_native(std::move(native)) {}

    const NativePath& Native() const { return m_native; }
    const char* c_str() const { return m_native.c_str(); }
    // An entry of this folder by the name its listing gave (or one this
    // program makes): NativePath::Child.
    FilePath Child(std::string_view nativeName) const { return FilePath(m_native.Child(nativeName)); }

private:
    NativePath m_native;
};

using Options = platform::fs::FileReplacement::Options;

int Stat(const FilePath& path, struct stat* status);
int LinkStat(const FilePath& path, struct stat* status);
int Remove(const FilePath& path);
int Open(const FilePath& path, int flags, mode_t mode);
int MakeFolder(const FilePath& path, mode_t mode);
int RemoveFolder(const FilePath& path);
int ListFolder(const FilePath& path, std::vector<std::string>& names);
int SetPathMode(const FilePath& path, mode_t mode);
// Makes the folder and its missing parents (mode as mkdir(2) takes it):
// 0 when it is a folder afterwards, else the errno of the step that failed
// (ENOTDIR when a file is in the way).
int MakeFolders(const FilePath& path, mode_t mode = 0777);
// Removes what is at path, a folder with everything below it; links are
// removed as links, never followed. 0 (nothing there counts as done) or the
// errno of the first step that failed; the rest is still tried.
int RemoveTree(const FilePath& path);

// By stat on the native path, not through the seam (base/lfiletest.h).
bool PathExists(const FilePath& path);
bool FileExists(const FilePath& path);
bool FolderExists(const FilePath& path);
// The same looked up through the seam's Stat, so a seam a test installs
// answers: anything at all, or a regular file. An empty path is nothing.
bool PathExistsThroughSeam(const FilePath& path);
bool FileExistsThroughSeam(const FilePath& path);

[[nodiscard]] int Begin(platform::fs::FileReplacement& replacement, const FilePath& target);
[[nodiscard]] int Begin(platform::fs::FileReplacement& replacement, const FilePath& target,
                        const Options& options);
[[nodiscard]] int ReplaceFileContents(const FilePath& path, const void* data, size_t size);
[[nodiscard]] int ReplaceFileContents(const FilePath& path, const void* data, size_t size,
                                      const Options& options);
[[nodiscard]] int ReplaceWithCopy(const FilePath& source, const FilePath& target, const Options& options);
[[nodiscard]] int ReplaceContentsWithFile(const FilePath& source, const FilePath& target,
                                          const Options& options);
[[nodiscard]] int MoveFile(const FilePath& source, const FilePath& target);
// The seam's renames (a folder as well as a file; -1 and errno as
// rename(2)): Rename replaces what is at target, Exchange swaps the two
// names in one step (both must exist).
int Rename(const FilePath& source, const FilePath& target);
int Exchange(const FilePath& first, const FilePath& second);
void FlushFolderOf(const FilePath& path);

// The C library's own calls, for readers that take a stream or a listing
// rather than a descriptor: fopen, opendir, access, chmod.
std::FILE* OpenStream(const FilePath& path, const char* mode);
DIR* OpenFolderListing(const FilePath& path);
int Access(const FilePath& path, int mode);
int ChangeMode(const FilePath& path, mode_t mode);

}  // namespace pathfs
