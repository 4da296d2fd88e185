// What is at a native path: anything at all (PathExists), a regular file
// (FileExists) or a folder (FolderExists). Both look the path up with stat, so a link counts as what it
// points to and a dangling link as nothing. An empty path, or one that
// cannot be looked up (missing, no permission on a folder on the way),
// counts as nothing.
//
// These take native paths: for a stored path (backslashes, drives,
// Windows-1252) use the typed forms of util/pathfs.h, which convert it.
//
// Header-only and built on the C library alone, so that the platform layers
// below the foundation may include it without linking the foundation. Safe
// from any thread; nothing throws; errno may change.
#pragma once

#include <string>
#include <sys/stat.h>

namespace QVFC {

inline bool PathExists(const std::string& nativePath)
{
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0;
}

inline bool FileExists(const std::string& nativePath)
{
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline bool FolderExists(const std::string& nativePath)
{
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace QVFC
