// The import engine shared by the importers that merge foreign content into
// the open bundle (another bundle, an exchange package): one run drives the
// phases transcripts, exhibits, video synchronisation and exhibit links,
// shows one progress dialog, asks before an item of the open bundle is
// overwritten, remembers the transcripts the user chose to keep and hands
// every added or changed item to the transcript and document controllers,
// whose events tell the rest of the program.
//
// A concrete importer says how its source is opened and how the n-th
// transcript and exhibit are read (the virtual operations below), and what
// its own phases do. One object serves one run: constructed, one entry
// operation (ImportBundle or UpdateBundle), errors read, destroyed.
//
// Problems are collected, not thrown: each failed item adds a text and the
// run goes on; only a cancellation makes a phase answer false. A failed item
// leaves the open bundle as it was: files are assembled apart and put in
// place only by the one file replacement, and a file the controllers then
// refuse is put back.
//
// Windows: the progress dialog and the replace confirmation come through
// IBundleImportPrompts, installed by the program at start-up; without
// prompts no progress is shown and every replace confirmation answers
// Cancel, so nothing is overwritten unasked.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "bundlebuild/dataprogress.h"
#include "import/txisource.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CPubBundleExhibit;
class CPubBundleTranscript;

// What an import run reads of the first record's flags (the wizard's option
// bits): transcripts, exhibits, and whether the importers apply those two
// to their counts.
inline constexpr uint32_t kImportRunTranscripts = 0x01;
inline constexpr uint32_t kImportRunExhibits = 0x02;
inline constexpr uint32_t kImportRunApplyOptions = 0x10;
// The first record's status after the user cancelled.
inline constexpr char kImportCanceledText[] = "Operation canceled";
// Records of an exchange package beside its transcript: one per exhibit,
// and one when the package has video.
inline constexpr int32_t kTxSourcePackageExhibit = 11;
inline constexpr int32_t kTxSourcePackageVideo = 13;
class CZipTempDir;
class QWidget;

// The messages of an import run, in the order they came.
class CErrorStringArrayHelper {
public:
    virtual ~CErrorStringArrayHelper();
    virtual bool HasErrors() const { return m_hasErrors; }
    // The messages; null while there are none.
    virtual const std::vector<std::string>* GetErrors() const { return m_hasErrors ? &m_errors : nullptr; }
    virtual void ClearErrors();
    virtual void AddError(const std::string& text);

protected:
    std::vector<std::string> m_errors;
    bool m_hasErrors = false;
};

// ---------------------------------------------------------------- windows

// The progress dialog of a run: modeless, a caption, two lines and a bar
// with a Cancel button.
class IImportProgressWindow {
public:
    virtual ~IImportProgressWindow() = default;
    virtual void Start(const std::string& caption, int32_t range) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetDetail(const std::string& text) = 0;
    // Advances the bar by units; keeps the window alive.
    virtual void Step(int32_t units) = 0;
    // Whether the user pressed Cancel.
    virtual bool IsCancelled() const = 0;
};

// Answers of a replace confirmation.
inline constexpr int kReplaceYes = 6;
inline constexpr int kReplaceNo = 7;
inline constexpr int kReplaceYesToAll = 2020;
inline constexpr int kReplaceCancel = 2;

class IBundleImportPrompts {
public:
    virtual ~IBundleImportPrompts() = default;
    // A new progress dialog over parent (may be null), centred on it.
    virtual std::unique_ptr<IImportProgressWindow> CreateProgress(QWidget* parent) = 0;
    // Whether existingPath is to be replaced by incomingPath: one of the
    // answers above.
    virtual int ConfirmReplace(const std::string& name, const std::string& existingPath,
                               const std::string& incomingPath, QWidget* parent) = 0;
};

// Installs the prompts (not owned; null: none). Answers the ones before.
IBundleImportPrompts* SetBundleImportPrompts(IBundleImportPrompts* prompts);
IBundleImportPrompts* GetBundleImportPrompts();

// ---------------------------------------------------------------- services

// Re-saves an imported transcript file in place with its own header and
// auxiliary data, the draft flag cleared when asked; false when it cannot
// be read or written (the file then as it was). The default is the
// transcript library's rewrite; the program installs its transcript
// operations controller's, which also stores the transcript's theme.
using TranscriptResaver = std::function<bool(const std::string& path, bool clearDraft)>;
TranscriptResaver SetTranscriptResaver(TranscriptResaver resaver);
bool ResaveImportedTranscript(const std::string& path, bool clearDraft);

// Carries the video synchronisation data of the bundle transcript oldId
// over to the newly imported transcript newId (whose file is
// transcriptPath), working in tempFolder. The default copies the old video
// document to the new transcript's when the two differ and answers whether
// the new one has a video document; the transcript import front end
// installs its own.
using VideoSyncCarrier = std::function<bool(const std::string& transcriptPath, const CContentId& oldId,
                                            const CContentId& newId, const std::string& tempFolder)>;
VideoSyncCarrier SetVideoSyncCarrier(VideoSyncCarrier carrier);

// Whether text is a GUID in its 36-character form (either case): the only
// names the importers give the files they write into the bundle.
bool IsImportGuidText(const std::string& text);

// ---------------------------------------------------------------- engine

class CBundleDataUtil : public CErrorStringArrayHelper, public CEventProducer, public IPubDataUtilityProgressInterface {
public:
    CBundleDataUtil(bool fixExhibitOcr, QWidget* parent);
    ~CBundleDataUtil() override;
    CBundleDataUtil(const CBundleDataUtil&) = delete;
    CBundleDataUtil& operator=(const CBundleDataUtil&) = delete;

    std::string ProducerName() const override { return "CBundleDataUtil"; }

    // The import run: transcripts, exhibits, video, links, stopping at the
    // first phase that answers false. True when all four did. An empty
    // caption is "Importing Bundle". items must hold at least one record and
    // live for the run.
    virtual bool ImportBundle(CTxImportDataList& items, const std::string& caption = {});
    // The update run, refreshing the bundle transcript updateId from a newer
    // source: every selected phase runs, the media flag follows the new
    // source. An empty caption is "Updating Bundle".
    virtual bool UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string& caption = {});

    // The source's side, for the concrete importers.
    virtual bool OpenSource(const std::string& path);
    virtual bool GetTranscript(int32_t index, CPubBundleTranscript& record, std::string& sourcePath);
    virtual bool GetExhibit(int32_t index, CPubBundleExhibit& record, std::string& sourcePath);
    virtual bool AddTranscripts();
    virtual bool CopyTranscriptFolderFiles();
    virtual bool CopyExhibitFolders();
    virtual bool AddExhibits();
    virtual bool OnExhibitAdded(int32_t index);
    virtual bool AddVideo();
    virtual bool AddLinks();
    // Its answer is the answer of the phase that saw the cancellation.
    virtual bool OnCancel();
    // 1 at once after a "Yes to All"; else the prompts' answer (6, 7, 2020
    // or 2), 2020 remembered for the rest of the run.
    virtual int ConfirmReplace(const std::string& name, const std::string& sourcePath, const std::string& targetPath);
    virtual int32_t GetFileStepUnits() { return kProgressUnitsFolderStep; }
    virtual int32_t GetExhibitUnits() { return kProgressUnitsExhibit; }
    virtual int32_t GetTranscriptUnits() { return kProgressUnitsTranscript; }
    virtual int32_t GetTotalUnits() { return 0; }

    // The progress dialog of the run (also handed to the content import).
    void Start(int32_t totalUnits, const std::string& caption, const std::string& message,
               const std::string& detail) override;
    // Nothing without a dialog; false once the user cancelled.
    bool Update(int32_t units, const std::string& detail, const std::string& message) override;
    void End() override;

    bool WasCancelled() const { return m_cancelled; }
    const std::set<std::string>& GetSkippedIds() const { return m_skippedIds; }

protected:
    // The first import record (the run's options and status text).
    CTxImportData& FirstItem() { return m_items->front(); }
    uint32_t Flags() const { return m_items != nullptr && !m_items->empty() ? m_items->front().dwFlags : 0; }
    // Sets the first record's status text to "Operation canceled" and ends
    // the progress.
    void CancelRun();
    // A file an item put into the bundle, until the controllers took it.
    struct CPlacedFile {
        std::string target;
        std::string backup;  // what was at target before; empty: nothing
        ~CPlacedFile();
        void Restore();      // the old file back, or the new one removed
        void Keep();         // the placement stands
    };
    // Puts the bytes of source in place of target through the one file
    // replacement, keeping what was there in placed so that Restore can put
    // it back. Throws CSDException* (type 2) when the copy fails; target is
    // then as it was.
    void PlaceFile(const std::string& source, const std::string& target, CPlacedFile& placed);
    // The run's temporary folder (staged copies, backups, the update run's
    // video work), made on first use and removed when the run ends.
    std::string TempFolder();

    QWidget* m_parent;
    bool m_updating = false;
    bool m_fixExhibitOcr;
    int32_t m_transcriptCount = 0;
    int32_t m_exhibitCount = 0;
    int32_t m_videoCount = 0;
    int32_t m_phaseUnits[4] = {0, 0, 0, 0};
    bool m_replaceAll = false;
    bool m_cancelled = false;
    std::unique_ptr<IImportProgressWindow> m_progress;
    std::set<std::string> m_skippedIds;
    // GUIDs of transcripts whose import failed: their side documents are
    // left alone too, so the bundle keeps the set it had.
    std::set<std::string> m_failedIds;
    CContentId m_updateId;
    CContentId m_currentId;
    CTxImportDataList* m_items = nullptr;

private:
    void MarkNotImported(int32_t index);
    bool AddOneExhibit(int32_t index, bool& stop);
    void MatchUpdatedMedia(bool transcriptsImported);

    std::unique_ptr<CZipTempDir> m_tempDir;
};
