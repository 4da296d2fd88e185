// cui::CTxImportUI: the main program's host of the transcript import
// wizard, and the engine that puts a new version of a bundle transcript in
// the old one's place.
//
// Updating from a file (UpdateTranscript): the transcript is guarded by a
// lock file beside it (CTxUpdateLock), the update is announced (8600/28),
// the main window is disabled and the import library's wizard is started in
// update mode. The wizard then calls back on the user-interface thread:
// ValidateUpdate compares the old and the new version (cu::CSyncTran),
// UpdateTranscripts replaces the transcript, notification 24 enables the
// main window again and 130 frees the wizard and the lock. Updating from the
// transcript manager (AddTranscriptsToItem) runs the add-transcript dialog
// instead and replaces the transcript with UpdateTranscriptFromFile.
//
// A replacement copies the new file into the bundle's Transcripts folder,
// carries the old transcript's links and video line ids over to the new
// one through the comparer, adds the new record and removes the old one
// (through cui::CTxCtlr). Before it starts, the old transcript's files are
// copied aside (CTxUpdateBackup); a replacement that fails before the old
// record is gone puts them back and removes what it had written, so the
// bundle keeps its old transcript with its links and video.
//
// Windows come from the program (SetServices): the main window and its
// enabling, the add-transcript dialog. Messages go through the base kit's
// report hook. No Qt here.
//
// Threads: the user-interface thread only. Failures are results and
// messages to the user; an application exception raised inside a
// replacement is shown and ends it.
#pragma once

#include "bundle/bundleevents.h"
#include "import/tximpexports.h"
#include "adapters/ui/cmdids.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBundleManager;
class CTXAuxData;
class CZipTempDir;

namespace cu {
class CSyncTran;
}

namespace cui {

// ---------------------------------------------------------------- callbacks

// A caller's callback; this program never calls it.
class ITxImportCallback {
public:
    virtual ~ITxImportCallback();
    virtual int32_t Call(int32_t a, int32_t b, void* c, void* d) = 0;
};

// The default callback: logs that it is not implemented and answers 1.
class CDummyImportCallback : public ITxImportCallback {
public:
    int32_t Call(int32_t a, int32_t b, void* c, void* d) override;
};

// ---------------------------------------------------------------- lock

// The lock file of a bundle transcript being updated: its path with ".ptx"
// made ".lck", made empty when the lock is taken and deleted when it goes.
// The file is made exclusively, so two programs never both hold it.
class CTxUpdateLock {
public:
    // Throws CSDException* "Transcript Locked" (the id as details) when the
    // lock file exists already, kSDErrorFile when the bundle has no such
    // transcript or the file cannot be made.
    explicit CTxUpdateLock(const CContentId& id);
    ~CTxUpdateLock();
    CTxUpdateLock(const CTxUpdateLock&) = delete;
    CTxUpdateLock& operator=(const CTxUpdateLock&) = delete;

    const CContentId& GetContentId() const { return m_id; }
    const std::string& GetPath() const { return m_strLockPath; }

    // The lock path of a transcript path.
    static std::string LockPathFor(const std::string& transcriptPath);

private:
    CContentId m_id;
    std::string m_strLockPath;
};

// ---------------------------------------------------------------- backup

// Copies of a bundle transcript's files, made before it is replaced: the
// transcript file, bundle.xml, the link document and the video XML (each
// only when it exists), in a private temporary folder removed with the
// object.
class CTxUpdateBackup {
public:
    CTxUpdateBackup(CBundleManager& manager, const CContentId& target);
    ~CTxUpdateBackup();
    CTxUpdateBackup(const CTxUpdateBackup&) = delete;
    CTxUpdateBackup& operator=(const CTxUpdateBackup&) = delete;

    // Every existing file was copied.
    bool IsValid() const { return m_bValid; }
    // The private folder (ending with a separator), for other scratch files.
    std::string GetFolder() const;

    // Deletes the target's transcript file, link document and video XML.
    void DeleteOriginals();
    // Puts the copies of the transcript file, the link document and the
    // video XML back where they were (bundle.xml is the bundle's own and
    // is put right through the controller). False when a copy could not
    // be put back.
    bool Restore();
    // The link document alone put back (or removed when there was none).
    bool RestoreLinkDocument();

    const std::string& GetTranscriptPath() const { return m_strTranscript; }
    const std::string& GetLinkPath() const { return m_strLinks; }
    const std::string& GetVideoPath() const { return m_strVideo; }

private:
    struct SItem {
        std::string saved;
        std::string original;
        bool present = false;
    };
    [[nodiscard]] bool Save(SItem& item);
    static bool PutBack(const SItem& item);

    std::unique_ptr<CZipTempDir> m_folder;
    std::string m_strTranscript;
    std::string m_strLinks;
    std::string m_strVideo;
    SItem m_items[4];  // transcript, bundle.xml, links, video
    bool m_bValid = true;
};

// ---------------------------------------------------------------- picks

// One transcript picked in the add-transcript dialog.
struct CAddTranscriptPick {
    std::string strPath;
    std::string strPassword;
    bool bSigned = false;
};

// ---------------------------------------------------------------- front end

class CTxImportUI : public CEventProducer {
public:
    static constexpr int32_t kUpdateFromManagerCommand = ID_UPDATE_TX_FROM_MANAGER;
    static constexpr int32_t kUpdateFromFileCommand = ID_UPDATE_TX_FROM_FILE;

    static constexpr const char* kUpdateInProgress = "A transcript update is already in progress.";
    static constexpr const char* kSelectTranscript = "Please select a transcript to update.";
    static constexpr const char* kLockedByOther =
        "The transcript is currently open by another user and cannot be updated.";
    static constexpr const char* kDeletedByOther =
        "The transcript has been deleted by another user and cannot be updated.";
    static constexpr const char* kCannotOpen =
        "The transcript cannot be updated;\n it is currently open by another user or\n you do not have the required "
        "file permissions.";
    static constexpr const char* kWizardMissing = "The transcript import wizard is not available in this version.";
    static constexpr const char* kFileGone = "The transcript file no longer exists and cannot be updated.";

    // What the program gives the front end.
    struct SServices {
        // The wizard's parent (opaque; none allowed).
        std::function<void*()> mainWindow;
        // Disables or enables the main window.
        std::function<void(bool)> enableMainWindow;
        // The application's help file, for the wizard.
        std::function<std::string()> helpPath;
        // Shows an importer's errors (title, message, the texts); none:
        // they go to the log only.
        std::function<void(const std::string&, const std::string&, const std::vector<std::string>&)> showErrors;
        // Runs the add-transcript dialog modally (update mode or add
        // mode); true after OK with the picks and the replace-text value.
        // None: the dialog is not in this build.
        std::function<bool(bool update, std::vector<CAddTranscriptPick>& picks, bool& replaceText)> addTranscriptDialog;
    };
    // Kept across instances; the program installs them at start-up.
    static void SetServices(SServices services);

    // The singleton, made and initialised on first use; null when the
    // initialisation failed.
    static CTxImportUI* GetInstance();
    static void DestroyInstance();

    CTxImportUI(const CTxImportUI&) = delete;
    CTxImportUI& operator=(const CTxImportUI&) = delete;
    ~CTxImportUI() override;

    bool Initialize();
    std::string ProducerName() const override { return "TxImportUI"; }

    // "Update Transcript (from file)...": takes the lock and starts the
    // wizard in update mode. False when refused (the user was told why).
    bool UpdateTranscript(ITxImportCallback* callback, const CContentId& target);
    bool StartWizard(bool update, bool flag, void* drop, const char* sourcePath);
    // "Update Transcript (from Parvex Manager)...": the add-transcript
    // dialog in update mode for target. False.
    bool AddTranscriptsToItem(int32_t ignored, const CContentId& target);
    // The dialog run; only update is used.
    void AddFromTranscriptManager(void* a, bool update, void* c, void* d, void* e);

    // The wizard's callbacks, as members.
    int32_t AuxDataReader(void* window, const std::string& path, const std::string& password, CTXAuxData& aux,
                          int32_t flag);
    // Below the comparer's low match percentage the user is asked whether
    // the new file really is a version of the old transcript.
    bool ValidateUpdate(void* window, const std::string& newPath, CTXAuxData* aux);
    // A record the wizard marked (a status and no output path: its
    // transcript was not written) keeps its status and adds nothing; one
    // with neither is refused as "XERR_FILEGENERIC". Updates alike.
    int32_t AddTranscripts(void* window, CTxImportDataList& records);
    int32_t UpdateTranscripts(void* window, CTxImportDataList& records);
    int32_t NotifyCallback(int32_t code);

    bool ImportBundle(CTxImportDataList& records, void* parent, bool update);
    bool ImportExchangePackage(CTxImportDataList& records, void* parent, bool update);
    void DeleteUpdateLock();

    // The replacement by one transcript file (newPath with its aux data).
    // True when the target was replaced; the replace-text flag is not used.
    bool UpdateTranscriptFromFile(const std::string& newPath, CTXAuxData& aux, bool replaceText);
    // The old transcript's links mapped onto the new one, written to the
    // Links folder as <outputName or newId>.xml; the old document deleted.
    bool RemapLinks(const std::string& oldId, const std::string& newId, const std::string& outputName);
    int32_t MergeLinkDocuments(const std::string& first, const std::string& second, const std::string& output,
                               const std::string& newId);
    bool SyncVideo(const std::string& newPath, const CContentId& oldId, const CContentId& newId,
                   const std::string& workFolder);
    bool _SyncVideo(const std::string& newPath, const CContentId& oldId, const CContentId& newId,
                    const std::string& outXml);
    // A video line id is "Off-Line<page><line>-<n>"; n tells apart two
    // offsets that land on one line of the new text.
    bool TranslateVideoLineId(std::string& id, int32_t index);

    // State, for the program and its tests.
    bool IsUpdateInProgress() const { return m_pUpdateLock != nullptr; }
    const CContentId& GetTarget() const { return m_target; }
    void SetTarget(const CContentId& target) { m_target = target; }
    TXImportWizardHandle GetWizard() const { return m_hWizard; }
    cu::CSyncTran* GetComparer() const { return m_pComparer.get(); }
    void DeleteComparer();

    // The static callbacks handed to the wizard; user is the instance.
    static int32_t StaticAuxDataReader(void* window, uintptr_t user, const char* path, const char* password,
                                       CTXAuxData* aux, int32_t flag);
    static bool StaticValidate(void* window, const char* path, CTXAuxData* aux, uintptr_t user);
    static int32_t StaticAddTranscripts(void* window, uintptr_t user, std::vector<STXImportSource>* records);
    static int32_t StaticUpdateTranscripts(void* window, uintptr_t user, std::vector<STXImportSource>* records);
    static int32_t StaticNotify(int32_t code, uintptr_t user);

protected:
    CTxImportUI() = default;

private:
    void EnableMainWindow(bool enable);
    void SendEvent(int32_t code, int32_t dataType, int32_t number, const std::string& id, const std::string& path,
                   const std::string& third);
    // Puts the backup back and takes away what the replacement wrote.
    void Undo(CTxUpdateBackup& backup, const std::vector<std::string>& written, const CContentId& added);

    std::unique_ptr<CTxUpdateLock> m_pUpdateLock;
    CContentId m_target{-1, ""};
    ITxImportCallback* m_pCallback = nullptr;
    uint32_t m_lastType = 0xFFFFFFFFu;
    std::string m_lastId;
    std::unique_ptr<cu::CSyncTran> m_pComparer;
    TXImportWizardHandle m_hWizard = 0;
};

// ---------------------------------------------------------------- helpers

// The transcript manager's per-user defaults key (below HKEY_CURRENT_USER).
inline constexpr char kTxManagerDefaultsKey[] = "Software\\Quovella\\Parvex Manager\\Defaults";

// The transcript manager's database: "DbPath" under its defaults key with
// "history.mdb" joined; false when the value is missing or no file is there.
bool GetTranscriptManagerDatabasePath(std::string& path);

// The importers of other bundles and of exchange packages, each behind one
// call: the importer's result, with the error texts it collected.
bool RunBundleImporter(CTxImportDataList& records, void* parent, bool update, const CContentId& target,
                       std::vector<std::string>& errors);
bool RunExchangePackageImporter(CTxImportDataList& records, void* parent, bool update, const CContentId& target,
                                std::vector<std::string>& errors);

}  // namespace cui
