// Objects that own something on disk, and two folder-tree walkers:
// - CTempFile: a temporary file deleted when the object ends;
// - CTempFolder: a uniquely named temporary folder (mkdtemp, mode 0700)
//   removed with its contents when the object ends, but only when this
//   object made it;
// - CStdFolderCopy: a recursive copy (or move) job with overridable
//   filters, base of the bundle, backup and transcript-file copy jobs;
// - CStdFolderFileList: a recursive collector of file paths.
//
// Walker paths are stored byte texts: folder arguments end with a
// separator (backslash or slash) and relative paths are empty or end with
// one; new levels get the separator the source root ends with.
//
// Failures: nothing here throws. A temporary whose creation failed shows it
// (IsFailed, or an empty GetPath); the walkers go on past a failed file,
// record it in the error state and answer false at the end. One thread at
// a time per object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTempFile {
public:
    // With create, a new empty file "~tt....tmp" is made in the temporary
    // folder at once (failure: IsFailed, error state XERR_DEVICETEMPLIMIT).
    explicit CTempFile(bool create = true);
    // copy: a new temporary file with the content of source (failure is
    // logged as "Unable to open temporary file: <source>" and sets the
    // failed flag). Without copy the object adopts source: it will delete it.
    // A copy is flushed to the disk unless the caller says it is scratch:
    // read back by this run alone and gone with the object (Rename still
    // flushes it before it takes a lasting name). A scratch copy is written
    // at its own temporary name, not renamed over one: ext4 pushes a file
    // renamed over another to the disk, and it is then slow to remove.
    enum class Copy { Durable, Scratch };
    CTempFile(const std::string& source, bool copy, Copy kind = Copy::Durable);
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    // Deletes the file; a failure is ignored.
    virtual ~CTempFile();

    // Renames the file; on success the object owns the new name.
    bool Rename(const std::string& newName);

    const std::string& GetFileName() const { return m_fileName; }
    bool IsFailed() const { return m_failed; }

private:
    void Create();

    std::string m_fileName;
    bool m_failed = false;
};

class CTempFolder {
public:
    // Makes <temporary folder>/sdtmpXXXXXX with mkdtemp (mode 0700). On
    // failure the path is empty.
    CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    // Removes the folder with its contents when this object made it; the
    // error state is left as it was.
    virtual ~CTempFolder();

    // Without a trailing separator; empty when creation failed.
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

// The progress callback: (source path, percent 0 or 100, context).
using FolderCopyProgress = void (*)(const char* sourcePath, int percent, uint32_t context);

class CStdFolderCopy {
public:
    CStdFolderCopy(bool overwrite, bool onlyIfNewer, bool move, FolderCopyProgress progress = nullptr,
                   uint32_t context = 0);
    virtual ~CStdFolderCopy();

    // "." and ".." are skipped.
    virtual bool SkipFolder(const std::string& name);
    // extension: from the last dot of the name, null without a dot. False.
    virtual bool SkipFile(const char* extension);
    // True forces the copy over an existing target. False.
    virtual bool MustCopy(const std::string& fileName);
    // Copies one file; an existing target (read-only or a link too) is
    // replaced only by the whole copy. Reports into the error state.
    virtual bool CopyOneFile(const std::string& source, const std::string& target);

    // Copies sourceRoot+relative into targetRoot+relative, folders made as
    // needed. An existing target is replaced when overwrite is set, or
    // (onlyIfNewer) when its modification time is not later than its
    // creation time and earlier than the source's, or when MustCopy says so;
    // the old target is kept aside and put back when the copy fails. With
    // move a source file is deleted after it was copied, or when its target
    // was kept on purpose; never after a failed copy. Empty files are copied
    // like any other. True when every file went as it should.
    bool CopyFolder(const std::string& sourceRoot, const std::string& relative, const std::string& targetRoot);
    // Deletes the files and the folders (not skipped by SkipFolder) under
    // folder, depth first, then folder itself; a failure there is logged as
    // "Failed to delete folder <path>" and answered false.
    bool DeleteFolderTree(const std::string& folder);

protected:
    uint32_t m_context;
    FolderCopyProgress m_progress;
    bool m_overwrite;
    bool m_onlyIfNewer;
    bool m_move;
};

class CStdFolderFileList {
public:
    CStdFolderFileList() = default;
    virtual ~CStdFolderFileList();

    virtual bool SkipFolder(const std::string& name);
    virtual bool SkipFile(const char* extension);

    // Appends root+relative+name for every file matching pattern that
    // SkipFile keeps (empty files too, as CopyFolder copies them), and walks the subfolders whose names match the
    // pattern too (so "*.*" enters every one). Nothing when the root folder
    // does not exist.
    void Collect(const std::string& root, const std::string& relative, const std::string& pattern);

    const std::vector<std::string>& GetFiles() const { return m_files; }
    std::vector<std::string>& Files() { return m_files; }

private:
    std::vector<std::string> m_files;
};
