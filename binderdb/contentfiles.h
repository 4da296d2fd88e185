// A case's content files: the folder tree beside its project file (the
// project path with ".dir"), the path of every kind of content in it, and
// putting, deleting and laying out those files.
//
// Names from the data (content ids, report names) become file names here:
// one holding a separator, "..", a NUL or nothing at all answers the empty
// path, and every operation given the empty path refuses.
//
// Threads: the caller's; nothing is locked. Failures: answers false and
// logs; nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/binderdb_export.h"

#include <cstdint>
#include <string>

// The case's own copy of the project path it was constructed with.
class CProjectIdManager {
public:
    explicit CProjectIdManager(std::string path) : m_strPath(std::move(path)) {}
    virtual ~CProjectIdManager() = default;
    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

// Exported: a host cross-casts the case it receives (a CBinderDB) to its
// content files and asks for their paths.
class BINDERDB_EXPORT CBinderContentFiles {
public:
    CBinderContentFiles() = default;
    explicit CBinderContentFiles(std::string projectPath) : m_strContentProjectPath(std::move(projectPath)) {}
    virtual ~CBinderContentFiles() = default;

    // The project path with its extension replaced by ".dir" (appended when
    // it has none).
    static std::string ContentRootOf(const std::string& projectPath);
    // The path with its extension replaced by ext (".mdf", ".dir").
    static std::string ReplaceExtension(const std::string& path, const std::string& ext);
    // A name that may be one file name in a case folder: not empty, ".",
    // or "..", and holding no "/", "\" or NUL (dots inside are allowed).
    static bool IsSafeContentName(const std::string& name);

    // The content root, without a trailing separator.
    std::string GetProjectFolder() const { return ContentRootOf(m_strContentProjectPath); }

    // Folders below the root, with a trailing separator.
    std::string GetTranscriptFolder() const { return SubFolder("Transcripts"); }
    std::string GetExhibitFolder() const { return SubFolder("Exhibits"); }
    std::string GetOCRFolder() const { return SubFolder("OCR"); }
    std::string GetResearchFolder() const { return SubFolder("Research"); }
    std::string GetPleadingFolder() const { return SubFolder("Pleadings"); }
    std::string GetOutlineFolder() const { return SubFolder("Outlines"); }

    // Content paths by id text; the empty text for an unsafe id. None checks
    // that the file exists. The remote form keeps them in its cache.
    virtual std::string GetTranscriptPath(const std::string& id, bool realtime);
    virtual std::string GetVideoPath(const std::string& id);
    virtual std::string GetExhibitPath(const std::string& id);
    virtual std::string GetOCRPath(const std::string& id);
    virtual std::string GetResearchPath(const std::string& id);
    virtual std::string GetPleadingPath(const std::string& id);
    virtual std::string GetOutlinePath(const std::string& id);
    virtual std::string GetStarAnnotationPath(const std::string& id);
    // The path a package reader opens. Here the package in the content
    // folder, as the one-argument forms; flag and named are the remote
    // form's: its package fetched whole into the cache (named not 0), or a
    // marker file standing for the package on the server (named 0), which
    // the process-wide package reader it installs reads member by member.
    virtual std::string GetExhibitPath(const std::string& id, bool flag, int32_t named);
    virtual std::string GetResearchPath(const std::string& id, bool flag, int32_t named);
    virtual std::string GetPleadingPath(const std::string& id, bool flag, int32_t named);
    // Report results by report name.
    std::string GetResultsXMLPath(const std::string& report) const;
    std::string GetReportResultsFile(const std::string& report) const;
    // The results folder without, the word-index folder with a trailing
    // separator; the case settings file.
    std::string GetResultsFolder() const;
    std::string GetWordIndexFolder() const;
    std::string GetCaseIniPath() const;

    // The path of a content item by data type (0, 12, 19, 20, 23, 25, 30,
    // 31); any other type logs and answers the empty text.
    std::string GetContentPath(int dataType, const std::string& id);
    bool ContentFileExists(int dataType, const std::string& id);

    // Puts a complete copy of source at the item's path (the file there
    // stays as it was until the copy is whole); a file held elsewhere is
    // retried, ten attempts in all. Types 23 and 30 make their folder.
    virtual bool PutFile(int dataType, const std::string& source, const std::string& id);
    // Deletes the item's file and its star annotations; a missing
    // transcript is no failure.
    virtual bool DeleteContentFile(int dataType, const std::string& id);

    // Lays out the content tree of a project path and copies the two
    // definition files in; true whatever happens (failures are logged).
    static bool CreateContentFolders(const std::string& projectPath);
    // Where the definition files are copied from: the "XML" folder beside
    // the program unless set.
    static void SetDefinitionFolder(const std::string& folder);
    static std::string GetDefinitionFolder();

    // The pause between two copy attempts of PutFile, in milliseconds.
    void SetPutFileRetryWait(int milliseconds) { m_nRetryWaitMs = milliseconds; }

protected:
    void SetContentProjectPath(const std::string& projectPath) { m_strContentProjectPath = projectPath; }

private:
    std::string SubFolder(const char* name) const;
    std::string ContentFile(const char* folder, const std::string& name, const char* ext) const;

    std::string m_strContentProjectPath;
    int m_nRetryWaitMs = 500;
};
