// cui::CTxOpsUI: the process-wide controller of the operations on whole
// transcripts and on the bundle as a file: transcript properties, Save As of
// a transcript (eight formats) and of the bundle (seven), the disk bundle
// with the viewer's program files, the rewriting of a transcript file with
// changed auxiliary data, and the removal of a deleted document's links.
//
// Writing: every file the controller writes (a saved copy, a text or XML
// export, a rewritten transcript, the disk bundle's files) goes through the
// one file-replacement primitive (platform/fs): an existing file the user
// agreed to replace stays as it was until the new one is complete, so a
// failed write leaves it intact and answers false with a message.
//
// What bundle building does not carry yet (the rich-text and binder-XML
// writers, the case exporters, the older bundle layout) raises the
// application exception "<what> is not available in this version."; the
// export runs show it in a message box and answer false, the other paths
// let it reach the caller, whose command dispatch shows it. Nothing that
// failed answers true.
//
// Dialogs and message boxes run through adapters/ui's modal hook. The
// properties and cover-page dialogs, the export progress and the selected
// transcript of the main frame come through the hooks below, so the program
// installs its dialogs and tests script them.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "shell/txformats.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTXAuxData;
class CTXFile;
class QWidget;

namespace cui {

class CPubTranscriptInfo;

// What reading a transcript's auxiliary data gave.
enum class TxAuxRead {
    NotOpened,  // the file cannot be opened
    NoData,     // opened, but it has no auxiliary data to read
    Read,
};
// Opens a transcript through the program's session manager (no password)
// and reads its auxiliary data. The properties and the opening of a
// transcript tab both read the transcript's electronic signatures this way
// and judge them by CTXAuxData::GetSignatures, so they cannot disagree.
TxAuxRead ReadTranscriptAuxData(const std::string& path, CTXAuxData& aux);

// The messages the controller shows.
inline constexpr char kTxAccessDeniedText[] =
    "The transcript cannot be accessed;\n it is currently open by another user or\n you do not have the required "
    "file permissions.";
inline constexpr char kTxNotFoundText[] = "Unable to find specified transcript.";
inline constexpr char kTxSaveFailedText[] = "Unable to save file.";
inline constexpr char kTxCreateFailedText[] = "Unable to create save file.";
inline constexpr char kTxOpenFailedText[] = "Unable to open transcript file.";
inline constexpr char kTxQefSelectText[] = "To save a bundle in the QEF format, please select one transcript first.";
inline constexpr char kTxQefNeedsTranscriptText[] = "A transcript must be selected for saving as Quovella QEF";
inline constexpr char kTxExportFailedFormat[] = "An undetermined error occurred while exporting transcript to\n%s";
inline constexpr char kTxBundleSaveFailedText[] = "Unable to save the bundle.";

// The default file name of a record: each of < > : " / \ | * ? becomes "_".
std::string SafeDefaultFileName(std::string name);

// Whether a transcript file may be rewritten: true for a path that does not
// exist; otherwise the file is made writable for its owner (as clearing a
// read-only attribute) and opened for writing. When that fails the access
// message is shown (owner parent) and the answer is false.
bool CheckTranscriptAccess(const std::string& path, QWidget* parent = nullptr);

// Progress of a long save (the export progress window). A cancel is asked
// for with IsCancelled after each step.
class ITxOpsProgress {
public:
    virtual ~ITxOpsProgress() = default;
    virtual void SetProgress(const std::string& title, const std::string& text, int32_t percent) = 0;
    virtual bool IsCancelled() = 0;
};

// A transcript save-as choice: the format chosen in the type list and the
// path.
struct TxSaveChoice {
    TxSaveFormat format{};
    std::string path;
};
// A bundle save-as choice: format, path and the file title (the name
// without folder and extension).
struct BundleSaveChoice {
    BundleSaveFormat format{};
    std::string path;
    std::string title;
};

// What the properties dialog edits: the transcript's summary (changed in
// place on OK) over its auxiliary data.
struct TxPropertiesRequest {
    CContentId contentId;
    std::string transcriptPath;
    CPubTranscriptInfo* info = nullptr;
    CTXAuxData* aux = nullptr;
    bool readOnly = false;
    QWidget* parent = nullptr;
};

class CTxOpsUI : public CEventProducer, public CEventConsumer {
public:
    // The instance, made and initialised on first use; null when the
    // initialisation failed.
    static CTxOpsUI* GetInstance();
    static CTxOpsUI* ExistingInstance();
    // De-initialises and deletes the instance (application exit).
    static void DestroyInstance();

    CTxOpsUI(const CTxOpsUI&) = delete;
    CTxOpsUI& operator=(const CTxOpsUI&) = delete;
    ~CTxOpsUI() override;

    // Subscribes to the document-removed event: its links go with the
    // document (RemoveAllLinksForDoc). True.
    virtual bool Initialize();
    virtual bool DeInitialize();

    std::string ConsumerName() const override { return "TxUIController"; }
    std::string ProducerName() const override { return "TxUIController"; }

    // --- hooks (the program's dialogs; tests script them) ---

    // Runs the properties dialog; answers QDialog::Accepted for OK.
    // GetInstance installs the program's (CTranPropertiesDlg and
    // CTxCoverPageDlg); none set: not available (raises).
    using PropertiesDialog = std::function<int(TxPropertiesRequest& request)>;
    // Runs the cover-page (kind 0) or errata (kind 1) preview over aux;
    // QDialog::Accepted for OK. None set: not available (raises).
    using CoverPageDialog = std::function<int(CTXAuxData& aux, int32_t kind, QWidget* parent)>;
    // The transcript save-as dialog: true with a choice on OK. None set:
    // CTranscriptSaveAsDlg (ChooseTranscriptTarget).
    using TranscriptSaveDialog =
        std::function<bool(TxSaveFormat format, const std::string& defaultName, QWidget* parent, TxSaveChoice& out)>;
    using BundleSaveDialog = std::function<bool(BundleSaveFormat format, const std::string& defaultName,
                                                QWidget* parent, bool offerList, BundleSaveChoice& out)>;
    // A progress window for a long save; none set: a modeless progress
    // dialog.
    using ProgressFactory = std::function<std::unique_ptr<ITxOpsProgress>(QWidget* parent)>;
    // The transcript selected in the main frame; none set: asks the frame
    // of the parent (or the active window) as an ISelectedTranscriptSource.
    using SelectedTranscript = std::function<bool(QWidget* parent, CContentId& out)>;

    void SetPropertiesDialog(PropertiesDialog dialog) { m_propertiesDialog = std::move(dialog); }
    void SetCoverPageDialog(CoverPageDialog dialog) { m_coverPageDialog = std::move(dialog); }
    bool CanShowCoverPages() const { return bool(m_coverPageDialog); }
    void SetTranscriptSaveDialog(TranscriptSaveDialog dialog) { m_txSaveDialog = std::move(dialog); }
    void SetBundleSaveDialog(BundleSaveDialog dialog) { m_bundleSaveDialog = std::move(dialog); }
    void SetProgressFactory(ProgressFactory factory) { m_progressFactory = std::move(factory); }
    void SetSelectedTranscript(SelectedTranscript source) { m_selectedTranscript = std::move(source); }
    // The folder the viewer's program files are copied from (default: the
    // running program's folder).
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
    std::string GetProgramFolder() const;

    // --- operations ---

    // Shows the properties of a bundle transcript and, on OK when not read
    // only and changed, stores them in the bundle record and the file.
    // False when the transcript is missing, cannot be accessed or read, the
    // dialog is cancelled or the rewrite fails.
    bool TranscriptProperties(const CContentId& id, QWidget* parent, bool readOnly);

    // Save As of one bundle transcript, the dialog starting at format.
    [[nodiscard]] bool SaveTranscriptAs(TxSaveFormat format, const CContentId& id, QWidget* parent);
    // Save As of the bundle, the dialog starting at format; id may be
    // changed to the bundle's only transcript (QEF).
    [[nodiscard]] bool SaveBundleAs(BundleSaveFormat format, CContentId& id, QWidget* parent, bool offerList);
    // Raises "Cannot save as Quovella 10 QEF." / "No transcript is
    // selected." when the bundle's one transcript has no file.
    [[nodiscard]] bool SaveAsQEF(CContentId& id, const std::string& targetPath, const std::string& name, QWidget* parent);
    // Raises "Cannot save as Sanction MDB." / "No transcript is selected."
    // unless skipCheck, when no transcript can be found.
    [[nodiscard]] bool SaveAsSanctionMDB(CContentId& id, const std::string& targetPath, QWidget* parent, bool skipCheck);
    // Writes the bundle package at targetPath, or as a disk folder beside
    // it: <folder>/<name>/<name>.ptz with autorun.inf, Viewer.exe and the
    // program files in Bin/. False (message shown) when the package could
    // not be written; the old package is then as it was.
    [[nodiscard]] bool SaveBundlePackage(const std::string& targetPath, const std::string& name, bool asDisk, QWidget* parent);
    // Copies the program files into destination (and its XPDF folder);
    // false when cancelled or a file of the three lists was not copied.
    bool CopyViewerFiles(const std::string& destination, ITxOpsProgress* progress);
    // Removes every link of every bundle transcript to the document. True.
    bool RemoveAllLinksForDoc(const CContentId& documentId);
    // Rewrites the transcript at path with aux (old password password, no
    // new one); the file is replaced only by the complete new one. False
    // when the rewrite fails (the file unchanged).
    [[nodiscard]] bool WriteAuxData(CTXAuxData& aux, const std::string& path, const std::string& password);
    // Rewrites the transcript with its own auxiliary data, the draft flag
    // cleared when asked.
    bool RewriteTranscript(const std::string& path, bool clearDraft);
    bool ShowCoverPage(CTXAuxData& aux);
    bool ShowErrataSheet(CTXAuxData& aux);
    // The program's icon (3577 in the viewer edition, 3578 otherwise);
    // empty when the resources carry none.
    QIcon GetAppIcon() const;

    // The type lists those dialogs offer ("description|pattern|..."): every
    // transcript format, and the bundle formats (all, or the one asked).
    static std::string TranscriptSaveFilter();
    static std::string BundleSaveFilter(int32_t format, bool offerList);

    // The controller's own file dialogs (the defaults of the hooks).
    static bool ChooseTranscriptTarget(TxSaveFormat format, const std::string& defaultName, QWidget* parent,
                                       TxSaveChoice& out);
    static bool ChooseBundleTarget(BundleSaveFormat format, const std::string& defaultName, QWidget* parent,
                                   bool offerList, BundleSaveChoice& out);
    // The autorun text of a disk bundle.
    static std::string AutorunText(const std::string& name);

protected:
    CTxOpsUI();

private:
    [[nodiscard]] bool SaveTranscriptCopy(const std::string& source, const std::string& target, QWidget* parent);
    [[nodiscard]] bool SaveTranscriptText(const std::string& source, const std::string& target, QWidget* parent);
    // Puts the definitions ("trnx2001_02_12.dtd", and "bndr2001_02_12.dtd"
    // for the transcript information) beside the file unless files of those
    // names are there, so other readers can check it where it lies; a failed
    // save takes back the ones it brought.
    [[nodiscard]] bool SaveTranscriptXml(const std::string& source, const std::string& target, QWidget* parent);
    [[nodiscard]] bool SaveTranscriptRtf(const std::string& source, const std::string& target, QWidget* parent);
    [[nodiscard]] bool WriteTranscriptForm(const std::string& source, const std::string& target, QWidget* parent,
                             const char* operation, const std::function<bool(CTXFile&, int)>& write);
    // The export run of a case exporter (format: TxSaveFormat or
    // BundleSaveFormat meaning, see the .cpp).
    enum class Exporter { Ptf, Sbf, Mdb, Qef };
    bool RunExport(Exporter kind, const std::string& targetPath, const CContentId& id, QWidget* parent);
    bool FindSelectedTranscript(QWidget* parent, CContentId& out);
    std::unique_ptr<ITxOpsProgress> MakeProgress(QWidget* parent);
    int ShowMessage(const std::string& text, unsigned style, QWidget* parent);

    PropertiesDialog m_propertiesDialog;
    CoverPageDialog m_coverPageDialog;
    TranscriptSaveDialog m_txSaveDialog;
    BundleSaveDialog m_bundleSaveDialog;
    ProgressFactory m_progressFactory;
    SelectedTranscript m_selectedTranscript;
    std::string m_programFolder;
    // Set when the user cancelled CopyViewerFiles' progress.
    bool m_bCopyCancelled = false;
};

}  // namespace cui
