// The case exporters' common ground: CPubCaseExportBase (the calling
// protocol, progress and cancellation, the working-folder helpers, the
// linked exhibits of a transcript and the archive helper), the export
// error CCaseExportException and the exhibit and link records.
//
// Calling order: construct an exporter, SetProgressCallback, then one
// ExportFromBundle (or ExportTranscript); destroy it. Every failure leaves
// the export as a CCaseExportException* thrown by pointer (the caller
// frees it with Delete()); a cancel asked through the progress callback
// ends it with code kCancelled. A target is written through the one file
// replacement: a failed or cancelled export leaves no partial target and an
// existing one as it was.
//
// Paths: stored text with "\" or "/" as separators; NativePath turns them
// into file names at the file system.
//
// Threads: the user-interface thread; one export at a time per object.
#pragma once

#include "base/sdexception.h"
#include "bundle/pexauxdata.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/oledate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CContentId;
class CPubBundle;
class CPubBundleTranscript;
class CTXAuxData;
class CTXFile;
class OpenTranscriptForReading;
class CZipTempDir;
class CCaseVideoData;

// ---------------------------------------------------------------- the error

class CCaseExportException : public CException {
public:
    enum Code : int32_t {
        kInvalidData = 0,
        kFileIO = 1,
        kDatabase = 2,
        kMemory = 3,
        kUnsupported = 4,
        kUndetermined = 5,
        kCancelled = 6,
        kPathTooLong = 7,
    };

    // The message is the code's text (MessageOf); details may be empty.
    CCaseExportException(int32_t code, std::string details, const char* fileName, int32_t line);
    ~CCaseExportException() override;

    // The message, cut to fit.
    bool GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext = nullptr) const override;

    virtual std::string GetMessage() const { return m_strMessage; }
    virtual std::string GetDetails() const { return m_strDetails; }
    virtual int32_t GetCode() const { return m_nCode; }

    const std::string& GetFileName() const { return m_strFileName; }
    int32_t GetLine() const { return m_nLine; }
    // The message, then a blank line and the details when there are any.
    std::string GetUserString() const;

    // The fixed message of a code; the undetermined one outside the table.
    static const char* MessageOf(int32_t code);

private:
    int32_t m_nCode;
    std::string m_strFileName;
    int32_t m_nLine;
    std::string m_strMessage;
    std::string m_strDetails;
    std::string m_strSpare;
};

// Throws new CCaseExportException(code, details, file, line) after logging
// it as a located warning line.
[[noreturn]] void ThrowCaseExportException(int32_t code, const std::string& details, const char* fileName,
                                           int32_t line);
#define THROW_CASE_EXPORT(code, details) ThrowCaseExportException((code), (details), __FILE__, __LINE__)

// Turns whatever an export operation let out into its CCaseExportException,
// for an exporter's boundary: call it only from inside a catch (...). An
// export exception passes unchanged; a cancel (CSDException of type
// kSDErrorCancelled) becomes kCancelled; a file CSDException kFileIO;
// std::bad_alloc kMemory; anything else kUndetermined. The caught
// application exception is freed.
[[noreturn]] void RethrowAsCaseExportException(const char* fileName, int32_t line);
#define RETHROW_AS_CASE_EXPORT() RethrowAsCaseExportException(__FILE__, __LINE__)

// ---------------------------------------------------------------- records

// One transcript link (positions as the link document gives them).
struct CCaseLink {
    int32_t nStartPage = 0;
    int32_t nStartLine = 0;
    int32_t nStartCol = 0;
    int32_t nEndPage = 0;
    int32_t nEndLine = 0;
    int32_t nEndCol = 0;
    std::string strTitle;
};

// One exhibit that transcripts link to.
struct CCaseExhibit {
    std::string strPexPath;  // "<bundle folder>/Exhibits/<id>.pex"; empty for an id that names no file
    CPexAuxData auxData;     // read from the package; default when unreadable
    bool bAuxDataRead = false;
    std::vector<CCaseLink> links;
    std::string strId;
    // The first attached native file is a PDF document.
    bool bNativeIsPDF = false;
};

using CCaseExhibitList = std::vector<std::unique_ptr<CCaseExhibit>>;

// ---------------------------------------------------------------- the base

// Progress: title, status, percent (0 to 100) and the caller's value; a
// non-zero answer asks to cancel.
using ExportProgressCallback = int (*)(const char* title, const char* text, int32_t percent, void* context);

class CPubCaseExportBase {
public:
    CPubCaseExportBase();
    CPubCaseExportBase(const CPubCaseExportBase&) = delete;
    CPubCaseExportBase& operator=(const CPubCaseExportBase&) = delete;
    // Removes the working folder when one was made.
    virtual ~CPubCaseExportBase();

    // One open transcript with its aux data. Exporters that take only a
    // bundle raise kUnsupported.
    virtual void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) = 0;
    // From the open bundle: the transcript of the id, or (for the formats
    // that take a whole bundle) every transcript, the id unused.
    virtual void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) = 0;

    virtual void SetProgressCallback(ExportProgressCallback callback, void* context);
    // Shows title, status and percent. When the callback asks to cancel:
    // soft, the texts change to the cancelling ones and the step goes on;
    // otherwise raises the application exception of type kSDErrorCancelled.
    virtual void ReportProgress(bool soft);

    // The nine characters no file name may hold (< > : " / \ | * ?)
    // replaced by the replacement.
    static std::string SanitizeFileName(const std::string& name, char replacement);
    // Raises kPathTooLong for a path of 261 characters or more.
    static void CheckPathLength(const std::string& path);
    // The date of the aux data's deposition with its hour and minute, 0
    // seconds; null when the aux data has no valid date.
    static COleDateTime GetAuxDateTime(const CTXAuxData& auxData);

    // The folder of the bundle's description file (no trailing separator).
    std::string GetBundleFolder() const;
    // The transcript's file: a "Relative" path (any case) below the bundle
    // folder, else the record's path.
    std::string GetTranscriptPath(const CPubBundleTranscript& record) const;
    // "<parent>/<sanitised name>", made when missing (out path). True when
    // it exists afterwards; a name the system finds too long raises
    // kPathTooLong.
    bool CreateSubfolder(const std::string& parent, const std::string& name, std::string& path);
    // The working folder (made on first use, removed with the exporter or
    // DeleteTempFolder), ending without a separator. Raises kFileIO when it
    // cannot be made.
    std::string CreateTempFolder();
    void DeleteTempFolder();
    // Removes the files below folder (subfolders too) whose extension (any
    // case) is one of the "|"-separated ones.
    static void DeleteFilesByExtension(const std::string& folder, const std::string& extensions);
    // Every file below folder into a new zip archive at archivePath, through
    // the one file replacement. Entry names: the file name, or with a prefix
    // "<prefix>\<holding folder's name>\<file name>", in UTF-8 with the
    // archive's UTF-8 flag, or in Windows-1252 for an exporter that set
    // m_bAnsiMemberNames (its names must fit that page; see
    // CaseExportAnsiName). The count goes to m_nFilesZipped. False when
    // nothing could be written (no file, a source unreadable, the write
    // failed).
    bool ZipFolder(const std::string& folder, const std::string& extensions, const pathfs::FilePath& archivePath,
                   const std::string& prefix);
    // The exhibits the transcript's link document names, each once, in the
    // order first named, with their links in document order. Empty without
    // a readable link document; a link without its exhibit id raises
    // kInvalidData.
    CCaseExhibitList CollectLinkedExhibits(const CPubBundleTranscript& record);
    // Every exhibit of the bundle whose package exists, without links.
    CCaseExhibitList CollectBundleExhibits();
    // The transcript's video synchronisation (casevideo.h); true when it
    // holds at least one video.
    bool ReadVideoData(const CPubBundleTranscript& record, CCaseVideoData& data);

    int32_t GetFilesZipped() const { return m_nFilesZipped; }
    int32_t GetPercent() const { return m_nPercent; }

protected:
    CPubBundle* m_pBundle = nullptr;
    // Folders an exporter made and removes again.
    std::vector<std::string> m_folders;
    ExportProgressCallback m_pfnProgress = nullptr;
    void* m_pProgressContext = nullptr;
    std::string m_strProgressTitle;
    std::string m_strProgressStatus;
    int32_t m_nPercent = 0;
    int32_t m_nFilesZipped = 0;
    // The archive's member names are Windows-1252 (a format whose lists
    // name its members in that page), not UTF-8.
    bool m_bAnsiMemberNames = false;
    std::unique_ptr<CZipTempDir> m_pTempFolder;
};

// A stored path without its root: a drive ("C:") or a share
// ("\\server\share"; a share alone gives an empty text).
std::string CaseExportWithoutRoot(const std::string& path);
// Whether a file name ends in ".pdf", in any case.
bool CaseExportIsPdfName(const std::string& name);
// A name in the system's text form (Windows-1252, or UTF-8 where the page
// lacks a character) as the UTF-8 that files and UTF-8 formats carry.
std::string CaseExportUtf8Name(const std::string& name);
// A UTF-8 name in Windows-1252 for the formats fixed to that page: each
// character the page lacks becomes "_".
std::string CaseExportAnsiName(const std::string& utf8);
// Tells the user something at the end of an export that still succeeded,
// through the save-as prompts (the log without them).
void CaseExportTellUser(const std::string& text);
// An exhibit's native file, the one its package stores, copied out to the
// path that destination gives for the stored file's own path (called only
// once the package has opened and given its file), through the one file
// replacement with those options. What a package that does not open answers
// is the exporter's: openFailure. False when the package holds no file or
// the copy fails (*copyError, when given, then the copy's errno; 0 for the
// rest).
bool CaseExportNativeFile(const std::string& pexPath,
                          const std::function<std::string(const std::string& stored)>& destination,
                          const platform::fs::FileReplacement::Options& options, bool openFailure,
                          int* copyError = nullptr);
// printf into a text as long as it needs to be.
std::string CaseExportFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A transcript opened by a session manager of the export's own, after its
// stored checksum was found right; either failing raises kInvalidData.
// path is a stored path.
class CCaseExportSession {
public:
    explicit CCaseExportSession(const std::string& path);
    ~CCaseExportSession();
    CCaseExportSession(const CCaseExportSession&) = delete;
    CCaseExportSession& operator=(const CCaseExportSession&) = delete;
    CTXFile& File() const;

private:
    std::unique_ptr<OpenTranscriptForReading> m_reader;
};

// The document save-as of one package file instead of a bundle content id;
// kind 1 writes its native PDF document at a chosen path.
class CPubPEXSaveAs {
public:
    CPubPEXSaveAs(const std::string& pexPath, int32_t kind);
    // Writes the package's native PDF at path through the one file
    // replacement; true when written.
    [[nodiscard]] bool SaveNativePdf(const std::string& path);

private:
    std::string m_strPexPath;
    int32_t m_nKind;
};
