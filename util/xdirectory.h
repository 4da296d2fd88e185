// Folders: the folder object XDirectory (open or create, enumerate, remove
// with contents) and XFindHandle, the search over one folder that it and
// XFileSys use.
//
// Paths are stored paths, converted with NativePath at the system calls;
// the names found are given back in the library's text form
// (StoredNameFromNative). Failures are recorded in the error state and the
// call returns false; nothing throws. Symbolic links are never followed
// when contents are removed: a link is deleted, not what it points to.
// One thread at a time per object.
#pragma once

#include "util/xfile.h"

#include <dirent.h>

#include <string>

// One entry found by a search.
struct XFindData {
    std::string name;     // stored text form
    XFileStatus status;
};

// Whether name matches the Windows wildcard pattern ('*', '?'; without
// regard to case; "*.*" matches every name, and a pattern ending in ".*"
// also matches the name without an extension).
bool XMatchWildcard(std::string_view pattern, std::string_view name);

// The status of a native path (lstat; a link counts as a file); false when
// it cannot be looked up.
bool XStatNative(const std::string& nativePath, XFileStatus* status);

// A search of folder\pattern. Every entry is returned, "." and ".."
// included, folders and files alike.
class XFindHandle {
public:
    XFindHandle() = default;
    XFindHandle(const XFindHandle&) = delete;
    XFindHandle& operator=(const XFindHandle&) = delete;
    ~XFindHandle() { Close(); }

    // Starts the search of a stored pattern path ("C:\dir\*.*"; a path
    // without wildcards finds that one name) and gives the first entry.
    // False (errno set) when the folder cannot be read or nothing matches.
    bool First(const std::string& patternPath, XFindData* data);
    // The next entry; false at the end.
    bool Next(XFindData* data);
    void Close();
    bool IsOpen() const { return m_dir != nullptr; }

private:
    DIR* m_dir = nullptr;
    std::string m_folderNative;
    std::string m_pattern;
};

class XDirectory : public XFileErrObj {
public:
    XDirectory() = default;
    XDirectory(const XDirectory&) = delete;
    XDirectory& operator=(const XDirectory&) = delete;
    ~XDirectory() override = default;

    // Stores the path without trailing separators; true when it names a
    // folder. Otherwise mode bit 0x01 creates it (0x02: with its missing
    // parents); otherwise (or for an empty path) XERR_FILEBADPATH.
    bool Open(const std::string& path, uint32_t mode);
    // The path is an existing folder (a drive or share root that cannot be
    // looked up counts as one); record filled when given.
    bool Exists(XFileStatus* record = nullptr) const;
    // Starts an enumeration of path\pattern ("*.*" when null), "." and ".."
    // skipped, files and folders both returned (includeFolders does not
    // filter). A missing folder reports XERR_FILEBADPATH.
    bool GetFirst(const char* pattern, bool& found, XFileStatus* record, std::string* name,
                  bool includeFolders = true);
    // Continues; XERR_FILEMUSTGETFIRST without an enumeration; at the end
    // true with found false.
    bool GetNext(bool& found, XFileStatus* record, std::string* name);
    bool IsEmpty();
    // flag: the path is the current working folder (without regard to
    // case). False after XERR_OUTOFMEMORY when the working folder cannot be
    // read.
    bool IsCurrent(bool& flag) const;
    void CloseSearch();
    // Makes the folder (with its parents when asked).
    bool Create(bool withParents);
    // Removes the folder; a non-empty one only withContents.
    bool Remove(bool withContents);
    // Deletes the entries (files, and with recurse folders with theirs).
    bool RemoveContents(bool recurse);

    const std::string& GetPath() const { return m_name; }

private:
    XFindHandle m_search;
    bool m_searching = false;
};

// Whether path (a stored path) names an existing folder, tried as it stands
// and with a trailing backslash.
bool IsDirectory(const std::string& path);
