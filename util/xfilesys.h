// File-system operations that need no open file (XFileSys): copies with or
// without the source's times and attributes, file status, temporary file
// names, starting a program; free path helpers; and the well-known folders,
// which go to the XDG places of this system.
//
// Stored paths are converted with NativePath at the system calls. Every
// failure is recorded in the error state and the call returns false (or 0);
// only XFileSys::CopyFile throws (the application exception, CSDException
// of type 2). Temporary files are made with mkstemp (mode 0600) and belong
// to the caller, who removes them. One thread at a time per object; the
// well-known folders are filled once at start-up, before other threads.
#pragma once

#include "util/xdirectory.h"
#include "util/xfile.h"
#include "util/pathfs.h"

#include <cstdint>
#include <cstdio>
#include <string>

class XFileSys : public XFileErrObj {
public:
    XFileSys() = default;
    ~XFileSys() override = default;

    // Replaces target (an existing one, read-only or not, or a link) with a
    // copy of source, its permissions and modification time. The copy is
    // made beside the target and renamed over it, so a failed copy leaves
    // no partial target and an existing one as it was. True; any failure throws
    // CSDException type 2 "File Copy Error" with the details
    // "Unable to copy <source> to <target>: <system text>".
    bool CopyFile(const std::string& source, const std::string& target);
    // CopyFile without the exception: 0 or the errno of the failure; reports
    // nothing.
    [[nodiscard]] static int ReplaceWithCopy(const std::string& source, const std::string& target);
    [[nodiscard]] static int ReplaceWithCopy(const pathfs::FilePath& source, const pathfs::FilePath& target);
    // Puts the bytes of source (a finished temporary) in place of the user's
    // file at target, as a save does: target keeps its mode and owner, a
    // link to it stays a link, and a read-only target is replaced as
    // ReplaceWithCopy replaces it. 0 or the errno of the failure; reports
    // nothing.
    [[nodiscard]] static int ReplaceContents(const std::string& source, const std::string& target);
    // Copies source to target (permissions and times too) unless target
    // exists; made beside the target and linked into place, so no partial
    // target is ever seen. 0 or the errno of the failure; reports nothing.
    static int CopyFileExclusive(const std::string& source, const std::string& target);
    // The status of a file or folder; false when it cannot be found.
    bool GetFileStatus(const std::string& path, XFileStatus& record);
    // Applies the attributes and the times of the record: modification and
    // access time (0 keeps the file's own). The creation time cannot be
    // set on this system and is left alone. False after a report
    // (XERR_FILENOTFOUND for a missing file).
    bool SetFileStatus(const std::string& path, const XFileStatus& record);
    // Copies source to target with the source's status (read-only bit
    // dropped when clearReadOnly); createFolder makes the target's folder
    // with its parents. A failed copy deletes its partial target (an
    // existing target is only replaced by a complete copy).
    bool CopyFileWithStatus(const std::string& source, const std::string& target,
                            bool clearReadOnly, bool createFolder);
    // Appends the content of path to an open file in blocks of 16384
    // bytes; false when anything fails (a read failure is reported here,
    // a write failure by the target).
    bool CopyFileTo(const std::string& path, XFile& target);
    // A new empty file "<prefix><unique>.tmp" (prefix cut to three
    // characters, "~sfx" when null; folder: the temporary folder when
    // null); false after XERR_DEVICETEMPLIMIT.
    bool MakeTempFileNameIn(const char* prefix, const char* folder, std::string& name);
    bool MakeTempFileName(const char* prefix, std::string& name);
    // A new empty file <folder>\<prefix 4 chars><4 upper-case hex>.<ext>
    // (extension "tmp" when null; without folder relative to the current
    // one), made with O_EXCL so that it is ours; 128 attempts, then
    // XERR_DEVICETEMPLIMIT.
    bool MakeUniqueTempFile(const char* prefix, const char* folder, std::string& path,
                            const char* extension = nullptr);
    bool MakeUniqueTempFile(const char* prefix, std::string& path, const char* extension = nullptr);
    // What Execute answers once the program started.
    static constexpr int kExecuteStarted = 32;
    // Starts "\"program\" arguments" (split with SplitCommandLine, started
    // with posix_spawnp, never a shell). kExecuteStarted on success, 0 after
    // ReportExecError. showState has no counterpart; waitUntilIdle cannot
    // be observed here and does not wait. The child is reaped in the
    // background.
    int Execute(const std::string& program, const std::string& arguments, int showState = 1,
                bool waitUntilIdle = false);
    // Tries to delete every entry of folder\* ("." and ".." and folders
    // included, as before: their failures stay in the error state).
    void DeleteFilesIn(const std::string& folder);

    // A search kept in the object.
    bool FindFirst(const std::string& pattern, XFindData& data);
    bool FindNext(XFindData& data);
    void FindClose();

private:
    XFindHandle m_find;
};

// Letter and colon, two backslashes, or a native "/" in front.
bool IsAbsolutePath(std::string_view text);
// The running program's file.
std::string GetModulePath();
// $TMPDIR or /tmp, with a trailing "/".
std::string GetTempFolderPath();
// The size of an existing file, 0 when there is none.
uint64_t GetFileSizeByName(const std::string& path);
// Whether a file (a stored path) can be opened for reading, asked through
// the file layer: 0, or the errno that says why not (ENOENT, EACCES, EISDIR
// for a folder, ...). Reports nothing.
int FileReadError(const std::string& path);
// The message for a file that FileReadError refused: "Unable to open <path>:
// <the system's text>."
std::string FileReadErrorText(const std::string& path, int error);
// The length of an open stream; the position is put back at the start.
int64_t GetStreamLength(FILE* stream);
// Back to normal attributes (writable by the owner).
bool ClearFileAttributes(const std::string& path);

// An XDG base folder: the variable's value when it is an absolute path,
// else the home folder followed by fallbackUnderHome (".local/share" for
// XDG_DATA_HOME); empty when there is no home folder either.
std::string XdgUserFolder(const char* variable, const char* fallbackUnderHome);

// The well-known folders, native paths. Where they go:
//   shared templates  XDG_TEMPLATES_DIR (user-dirs.dirs) or ~/Templates
//   shared documents  XDG_DOCUMENTS_DIR or ~/Documents, plus app subfolders
//   shared start menu, shared programs  $XDG_DATA_HOME/applications
//   shared start-up   $XDG_CONFIG_HOME/autostart
//   shared desktop    XDG_DESKTOP_DIR or ~/Desktop
//   shared favourites $XDG_DATA_HOME/favorites
//   shared app data   $XDG_DATA_HOME, plus app subfolders
//   personal documents XDG_DOCUMENTS_DIR or ~/Documents (never created)
//   program files     the folder above the program's folder
//   per-user app data $XDG_CONFIG_HOME
//   module folder     the program's folder
// The folders under $XDG_DATA_HOME and $XDG_CONFIG_HOME, the templates and
// the desktop are created when missing; personal documents is not (shared
// documents only gets the application subfolders made below it).
struct XCommonFolders {
    std::string sharedTemplates;
    std::string sharedDocuments;
    std::string sharedStartMenu;
    std::string sharedPrograms;
    std::string sharedStartup;
    std::string sharedDesktop;
    std::string sharedFavourites;
    std::string sharedAppData;
    std::string personalDocuments;
    std::string programFiles;
    std::string userAppData;
    std::string moduleFolder;
    bool initialised = false;
    bool subfolderCreated = false;
    std::string companyName;  // empty unless a program sets it
    std::string productName;
};

// The program's record (one per process).
XCommonFolders& GetCommonFolders();
// Folder texts end with a separator ("/") while this is on (the default).
extern bool g_xFoldersWithTrailingSeparator;
// Fills the record (see above); sets initialised.
void InitCommonFolders();
// out := base, then "/company" and "/product" as asked (nothing when both
// are asked and either name is missing), each folder made when missing,
// then the trailing separator when the flag asks for it.
void AppendAppSubfolders(std::string& out, bool withCompany, bool withProduct, const std::string& base);
void GetAppDataFolder(std::string& out, bool withSubfolders, const std::string& base);
