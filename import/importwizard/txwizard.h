// CTXImportWizard: the base of the transcript import wizards. It holds one
// import session (the sources chosen, the layout and repagination choices
// of the pages, the working transcript files, the auxiliary data being
// built, the host callbacks), decides the kind of a source, dispatches each
// source to the conversion of its kind, writes the finished transcript,
// takes dropped files, views a source as text and keeps the summary.
//
// The concrete wizards (case edition, bundle building) build the pages and
// implement the hooks; the bodies of the case edition's source steps are in
// txsources.h, for them to call.
//
// Files: every file the wizard writes (working, repaginated and output
// transcripts, video XML) is recorded, and only recorded files are ever
// deleted by it: the sources are the user's.
//
// Threads: the user-interface thread.
#pragma once

#include "import/converters/converters.h"
#include "import/importwizard/wizard.h"
#include "import/tximpexports.h"
#include "import/txisource.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txkey.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CZipTempDir;
class CReaderPTZ;
class CWizPage;

// The wizard's strings (resource numbers beside them).
inline constexpr const char* kTxiCaption = "Import Wizard";                 // 1
inline constexpr const char* kTxiTranscriptTitle = "Transcript";           // 3
inline constexpr const char* kTxiAgain = "&Again";                         // 138
inline constexpr const char* kTxiUpdateCaption = "Update Transcript";
inline constexpr const char* kTxiNoTempFile =                              // 108
    "Couldn't create a temporary file.  Try removing some files from the temporary directory: %1";
inline constexpr const char* kTxiNoFolder = "The directory %1 does not exist.  Do you want to create it?";  // 109
inline constexpr const char* kTxiNoPageNumber = "No page number found.";   // 3318
inline constexpr const char* kTxiNetworkWrite =
    "Unable to write the transcript. Either the file is in use by another application\n"
    "or user, or you do not have permission to write to the shared network folder.";

// Events of the wizard (source 12900).
inline constexpr int32_t kImpWizEventType = DrxEventType::kImportWizard;
inline constexpr int32_t kImpWizEventDrop = DrxEventCode::kChanged;
inline constexpr int32_t kImpWizEventCancel = DrxEventCode::kCancel;

// The event the wizard sends: three texts, numbers and flags, all empty.
class CImpWizEvent : public CDrxEvent {
public:
    explicit CImpWizEvent(int32_t code = kImpWizEventDrop) : CDrxEvent(kImpWizEventType, code) {}
    std::string strText1, strText2, strText3;
    int32_t n1 = 0, n2 = 0, n3 = 0;
    bool bHandled = false;
};

// A receiver throws this to refuse a drop.
struct CPvxEventException {
    std::string strText;
};

// One imported transcript of the summary.
struct STXImportSummary {
    std::string strTitle;           // file title of the source, lower case
    std::string strConvertedPath;   // the converted transcript
    int32_t nStartPage = 0;
    int32_t nPageCount = 0;
    int32_t nLinesPerPage = 0;

    bool operator==(const STXImportSummary&) const = default;
};

// The repaginate page's record and the repaginator's result.
using STXRepaginateParams = STXRepaginateRecord;

// Process-wide page indices the concrete wizard sets when it builds its
// pages (-1: never set).
struct STXPageIndices {
    int open = -1;
    int layout = -1;
    int advanced1 = -1;
    int advanced2 = -1;
    int confirm = -1;
    int repaginate = -1;
    int confirm2 = -1;
    int properties = -1;
    int summary = -1;
};
STXPageIndices& TxImportPageIndices();

class CTXImportWizard : public CWizard, public CEventProducer {
    Q_OBJECT
public:
    enum Mode : int32_t { kModeImport = 1, kModeUpdate = 2 };

    CTXImportWizard(QWidget* owner, WizardNotifyCallback notify, uintptr_t user, int32_t mode,
                    int32_t spare1 = 0, int32_t spare2 = 0);
    ~CTXImportWizard() override;

    std::string ProducerName() const override { return "CTXImportWizard"; }

    // --- Virtual operations (slot order). "Hook": nothing, false or empty
    // in the base.

    bool Create(const char* finishText = nullptr) override;
    virtual void CloseProgress() {}                                       // hook
    virtual bool BuildPages() { return true; }                            // hook
    virtual void DeletePages() {}                                         // hook
    // Deletes the output file of every source record, and every video
    // file the wizard wrote; nothing else.
    virtual void CleanUpSources();
    virtual std::string GetFileFilter() { return std::string(); }         // hook
    virtual int32_t DetectSourceKind(const std::string& path);
    virtual bool ImportSource(STXImportSource& record, bool& notify, bool write);
    virtual bool PrepareTrnTranscript(STXImportSource&) { return false; }  // hook
    virtual bool ImportExchangeFile(std::string&, CTxImportDataList&) { return false; }  // hook
    virtual bool OpenBundlePackage(std::string&, CTxImportDataList&) { return false; }   // hook
    virtual bool PreParseText(const std::string&) { return false; }       // hook
    virtual void NotifyPasswordsRemoved() {}                              // hook
    virtual bool ImportTranscriptFile(STXImportSource&, bool&) { return false; }  // hook, kind 1
    virtual bool ImportSanction(CTxImportDataList&) { return false; }     // hook, kind 15
    virtual bool ConvertPtf(STXImportSource&) { return false; }           // hook, kind 4
    virtual bool ConvertBinderXml(STXImportSource&) { return false; }     // hook, kind 6
    virtual bool ConvertTrn(STXImportSource&) { return false; }           // hook, kind 7
    virtual bool ConvertTranscriptXml(STXImportSource&) { return false; }  // hook, kind 9
    // The transcript information XML with the record's video sources (also
    // the record's video path), or empty.
    virtual std::string WriteVideoXml(STXImportSource& record);
    virtual std::string WriteQefVideoInfo(STXImportSource&) { return std::string(); }  // hook
    // Opens path through the session manager and copies its aux data.
    virtual bool ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux, int32_t flag);
    virtual bool ConvertText(STXImportSource&, bool) { return false; }    // hook, kinds 5 and 8
    // Writes the transcript file of a converted source: whole or not at
    // all. On failure the record's output path is empty and its status
    // "XERR_FILEGENERIC"; the reason was shown.
    virtual bool OutputTranscript(STXImportSource& record);
    virtual bool IsSourceOptionOff(const STXImportSource&) { return false; }
    virtual uint16_t GetWriterOption(const STXImportSource&) { return 1; }
    virtual void ViewSourceText() { ViewAscii(); }

    // --- Other operations

    // The repaginated transcript from the converted one (the repaginate
    // page's step).
    bool Repaginate();
    // The Devido video XML copied under a new name in the temporary folder
    // (kept and recorded), or empty (also when the copy failed).
    std::string CopyVideoXml();
    void AddSummaryRecord();
    void RemoveLastSummaryRecord();
    void ClearSummaryRecords() { m_summary.clear(); }
    const std::vector<STXImportSummary>& GetSummary() const { return m_summary; }

    // The open page's two starts: the first dropped file or the given path.
    void UseDroppedFile();
    void UseGivenPath();
    // Keeps the drop (null-terminated UTF-8 paths, copied) and fires the
    // drop event; accepted: UseDroppedFile.
    void OnDropFiles(const std::vector<std::string>& paths);
    void SetDroppedFiles(std::vector<std::string> paths) { m_dropFiles = std::move(paths); }
    bool HasDroppedFiles() const { return !m_dropFiles.empty(); }
    bool FireFileDropEvent();

    // View ASCII (F2, Alt+V): the current source, or the open page's path.
    void ViewAscii();
    // Hands the file to the desktop's text viewer; false after showing why.
    bool ViewTextFile(const std::string& path);
    // Where ViewTextFile goes (default: the desktop opener); tests.
    using TextViewer = std::function<bool(const std::string& path)>;
    void SetTextViewer(TextViewer viewer) { m_textViewer = std::move(viewer); }

    // A working file the wizard made (deleted by the clean-up or at the end).
    void RecordWrittenFile(const std::string& path);
    bool IsWrittenFile(const std::string& path) const;
    // Deletes path only when the wizard wrote it; forgets it.
    void DeleteWrittenFile(const std::string& path);
    const std::set<std::string>& GetWrittenFiles() const { return m_writtenFiles; }

    // A new "~txi" file in the temporary folder (recorded), or false after
    // showing message 108.
    bool MakeWorkingFile(std::string& path);

    // The open page's path box text (the sheet's view of control 1000); the
    // open page installs it.
    using PathBoxAccess = std::function<std::string()>;
    void SetOpenPagePathAccess(PathBoxAccess get, std::function<void(const std::string&)> set)
    {
        m_getOpenPath = std::move(get);
        m_setOpenPath = std::move(set);
    }

    bool IsUpdateMode() const { return m_nMode == kModeUpdate; }
    int32_t GetMode() const { return m_nMode; }

    // --- The session's state (the pages read and write it).

    int32_t m_nMode;
    // Host callbacks and the host's user value.
    TXImportAddTranscriptCallback m_pfnAddTranscript = nullptr;
    TXImportAddSourcesCallback m_pfnAddSources = nullptr;
    TXImportValidateCallback m_pfnValidate = nullptr;
    TXImportAuxDataReader m_pfnAuxReader = nullptr;
    uintptr_t m_hostUser = 0;
    std::string m_strGivenPath;

    // Sources.
    CTxImportDataList m_sources;
    std::string m_strSourcePath;   // lower case
    std::string m_strSourceTitle;
    int32_t m_nRunKind = -1;
    bool m_bMultipleFiles = false;

    // Log.
    bool m_bKeepLog = false;
    std::string m_strLogFile;

    // Layout.
    int32_t m_nStartPage = 1;
    int32_t m_nLinesPerPage = 25;
    bool m_bAdvanced = false;
    int32_t m_nInitialPagesNoLineNums = 0;   // -1: no line numbers at all
    int32_t m_nApplyFromFirstNumbered = 0;
    int32_t m_nLastPageWithLineNums = 2147483647;
    int32_t m_nApplyLineNumsToUnnumbered = 0;
    int32_t m_nPageNumsPresent = 0;
    int32_t m_nExcludeUnnumberedPages = 0;
    int32_t m_nKeepHdrFtr = 1;
    int32_t m_nIncludeFooters = 0;
    // The text being converted is the wizard's own, one whole line a row
    // (a Sanction database's): a row the pre-parser wraps continues its
    // line even after a page's last one, where it would be taken for the
    // footer and lost.
    bool m_bRowsAreWholeLines = false;
    int32_t m_nPageCount = 0;
    int32_t m_nNewYorkHeader = 0;
    int32_t m_nPagesNoLineNums = 0;   // reported by the converter
    int32_t m_nRepaginateCount = 0;   // the further count the repaginate page reads
    bool m_bFindSections = false;

    // Repagination.
    bool m_bRepaginate = false;
    STXRepaginateParams m_repaginate;
    STXRepaginateResult m_repaginateResult;

    // Files.
    std::string m_strConvertedPath;    // working output of the conversion
    std::string m_strSecondWorkPath;   // the second working file
    std::string m_strRepaginatedPath;  // empty when not repaginated
    std::string m_strOutputPath;       // from OutputTranscript

    // Transcript data.
    CTXAuxData m_aux;
    CTXVideoSourceMap m_videoSources;
    CTXLineMap m_lineMap;
    CTXExhibitMap m_exhibitMap;
    CTXVideoRefList m_videoRefs;
    std::vector<STXStructureEntry> m_structure;   // structure entries found
    std::string m_strDevidoVideoXml;
    std::string m_strDevidoVideoXmlCopy;

    // The case edition's package state (its source steps, txsources.h).
    std::unique_ptr<CZipTempDir> m_pTempFolder;
    std::unique_ptr<CReaderPTZ> m_pPackageReader;
    bool m_bReportBesideXml = false;
    bool m_bBundleBuilding = false;
    std::string m_strUpdateGuid;
    std::string m_strUpdateName;

    // The open page's notice for unsigned transcripts (installed by the
    // open page; none: no notice).
    std::function<void(bool& notify)> m_notifyNotSigned;
    // Asks for a transcript's password (none: cancelled); default: the
    // transcript library's password dialog. Tests replace it.
    std::function<std::optional<CTranscriptKey>(const std::string& path)> m_passwordPrompt;

    // Cancel fires (12900, 23) first; 1019 and 40052 view the source;
    // F1, F2, Alt+V, Alt+B and Alt+F/N/P before the frame's keys.
    void OnCancel() override;
    bool OnCommand(int id) override;
    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;

protected:
    // ImportSource after the conversion: the output when write is set, and
    // the summary record.
    bool FinishImport(STXImportSource& record, int32_t kind, bool write);
    void OnInitDialog() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Moves page by page to the open page (Next/Back; stops when refused),
    // puts path in its box and presses Next.
    void StartFromPath(const std::string& path);

    std::vector<STXImportSummary> m_summary;
    std::vector<std::string> m_dropFiles;
    std::set<std::string> m_writtenFiles;
    TextViewer m_textViewer;
    PathBoxAccess m_getOpenPath;
    std::function<void(const std::string&)> m_setOpenPath;
};

// The session manager the wizard works through: the library's (set at its
// start), else one of the wizard's own.
class CTXSessionMgr;
CTXSessionMgr& ImportSessions();

// The sheet's Qt-free helpers of the converters' records.
void CopyIssueInfo(IssueInfo& target, const IssueInfo& source);
void ClearIssueInfo(IssueInfo& info);
void FreeIssueInfoTexts(IssueInfo& info);
void CopySummaryInfo(SummaryInfo& target, const SummaryInfo& source);
void ClearSummaryInfo(SummaryInfo& info);
void FreeSummaryInfoTexts(SummaryInfo& info);
