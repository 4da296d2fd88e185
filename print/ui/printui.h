// The print front end (cui::CPrintUI) with its settings checker and date
// word, the cover-page preview and the toolkit popup bar.
//
// Threads: the user-interface thread.
#pragma once

#include "base/caughtexception.h"
#include "bundle/bundleevents.h"
#include "picture/printlayout.h"
#include "picture/sigbmp.h"
#include "print/ui/baseprinthandler.h"
#include "print/ui/coverpagepreview.h"
#include "print/ui/txprinthandler.h"
#include "util/oledate.h"
#include "util/settings.h"
#include "util/eventbus.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CTXFile;
class CTXAuxData;
class CBasePS;
class CTxPS;
class CThemeSD;
class CPubBundleTranscript;
class CQvPreviewUI;
class CRTFPrintHandler;
class CSearchSD;
class CSimpleWordList;
class OpenTranscriptForReading;
class CSDException;
class IWIWordList;
struct GUID;

namespace cui {

// A calendar date in one word: year in the high 16 bits, month in bits 8 to
// 15, day in bits 0 to 7; all ones when the date is not valid.
class CDate {
public:
    static constexpr uint32_t kInvalid = 0xFFFFFFFF;
    CDate() = default;
    explicit CDate(const COleDateTime& date);
    uint32_t GetWord() const { return m_nWord; }

private:
    uint32_t m_nWord = kInvalid;
};

// Notices that the user prints another transcript than last time: in the
// viewer edition the reporter-settings display option is handed on for the
// next reading of a transcript, and the id is kept as "LastGUID" below
// "LastTranscript". Constructing it is the whole operation.
class CPrintSettingsChecker : public CDrxSettings {
public:
    static constexpr size_t kMaxGuidChars = 255;
    explicit CPrintSettingsChecker(const CContentId& id);
    std::string GetKeyName() const override { return "LastTranscript"; }
};

// What the front end needs of a page-setup sheet: shown modeless for a
// parent, visible or not.
class IPageSetupSheet {
public:
    virtual ~IPageSetupSheet() = default;
    // True when the sheet is on display. A sheet whose window exists is only
    // shown again and activated.
    virtual bool Show(QWidget* parent, bool isSigned, bool alternateForm) = 0;
    virtual bool IsVisible() const = 0;
};

// What a sheet is made for.
struct SPageSetupSheetRequest {
    enum class Kind { Transcript, Image, NativeDocument };
    Kind kind = Kind::Transcript;
    QWidget* parent = nullptr;
    CThemeSD* theme = nullptr;
    int printType = 1;
    bool fromPreview = false;
    CBasePS* setup = nullptr;  // null: the theme's
    int dataType = 0;
};

// The print front end: the one door through which the program prints,
// previews and sets up pages of transcripts, word indexes, cover pages,
// errata sheets and exhibits, by content id or by path. It builds the print
// handler, runs the modal preview or the print job (the print dialog first),
// and opens the page-setup sheets; it hears the sheets' and previews' page
// setup events.
//
// A job works on a private copy of the transcript (in a folder of its own,
// with the word index built for the print) and releases everything when it
// ends. A protected transcript is printed from an unprotected copy in that
// folder; the file itself is never changed by printing.
//
// Services from above come in as hooks the program installs at start-up.
// Failures are answers (false), after the user was told where one is due.
// Threads: the user-interface thread.
class CPrintUI : public CEventProducer, public CEventConsumer {
public:
    static constexpr char kNoDefaultPrinterText[] =
        "There is no default printer.\r\nPlease select a default printer and try again.";
    static constexpr char kCloseSheetText[] = "Please close the page setup that is already on display.";

    struct SServices {
        // The main window: parent of sheets and owner of previews (none: the
        // first top-level main window).
        std::function<QWidget*()> mainWindow;
        // The viewer edition (none: yes, as the program starts).
        std::function<bool()> isViewerEdition;
        // The publisher's re-save of a transcript file with the theme it
        // carries, after a page setup was applied (none: nothing written).
        std::function<bool(const std::string& path)> updateTranscriptTheme;
        // The display option "UseReporterSettings", and where the settings
        // checker hands it on (none: not handed on).
        std::function<bool()> useReporterSettings;
        std::function<void(bool)> applyReporterSettings;
        // The program icon of the preview dialogs.
        std::function<QIcon()> programIcon;
    };
    // Installs the services (the program, at start-up); answers those before.
    static SServices SetServices(SServices services);
    using SheetFactory = std::function<std::unique_ptr<IPageSetupSheet>(const SPageSetupSheetRequest&)>;
    // The page-setup sheets' maker (tests); none: the program's sheets.
    static SheetFactory SetSheetFactory(SheetFactory factory);
    using VTHandlerFactory =
        std::function<std::unique_ptr<CPreviewHandler>(int dataType, const std::string& path, CBasePS* setup)>;
    // The native-document handler's maker (tests); none: the program's.
    static VTHandlerFactory SetVTHandlerFactory(VTHandlerFactory factory);

    static CPrintUI* GetInstance();
    static void DestroyInstance();
    static bool HasInstance();
    // The commands that only reach the front end are enabled.
    static bool IsAvailable() { return true; }

    CPrintUI();
    ~CPrintUI() override;
    CPrintUI(const CPrintUI&) = delete;
    CPrintUI& operator=(const CPrintUI&) = delete;

    bool Initialize();
    bool DeInitialize();
    std::string ProducerName() const override { return "CPrintUI"; }
    std::string ConsumerName() const override { return "CPrintUI"; }
    void Consume(CDrxEvent* event) override;

    // --- by content id (a bundle transcript or exhibit GUID) ---
    // dataType: a CPubDataTypes::DataType. Any layout but Full prints
    // condensed here (the word index has calls of its own).
    bool Print(const std::string& contentId, int32_t dataType, TxPrintLayout layout, bool isImage, QWidget* parent);
    bool PrintPreview(const std::string& contentId, int32_t dataType, TxPrintLayout layout, bool isImage,
                      QWidget* parent);
    bool PageSetup(const std::string& contentId, int32_t dataType, TxPrintLayout layout, QWidget* parent);
    // A transcript's word index; the second argument is 0.
    bool PageSetupWordIndexForContent(const std::string& contentId, int reserved);
    bool PreviewWordIndexForContent(const std::string& contentId, int reserved);
    bool PrintWordIndexForContent(const std::string& contentId, int reserved);

    // --- by path ---
    bool PrintPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent);
    bool PrintPreviewPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent);
    bool PageSetupPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent);
    bool PrintTxFullsized(const std::string& path, QWidget* parent);
    bool PrintTxCondensed(const std::string& path, QWidget* parent);
    bool PrintWordIndex(const std::string& path, QWidget* parent);
    bool PreviewTxFullsized(const std::string& path, QWidget* parent);
    bool PreviewTxCondensed(const std::string& path, QWidget* parent);
    bool PreviewWordIndex(const std::string& path, QWidget* parent);
    bool PageSetupTxFullsized(const std::string& path, QWidget* parent);
    bool PageSetupTxCondensed(const std::string& path, QWidget* parent);
    bool PageSetupWordIndex(const std::string& path, QWidget* parent);
    bool PrintImage(const std::string& path, int dataType, bool condensed);
    bool PreviewImage(const std::string& path, int dataType, bool condensed);
    bool PrintVT(const std::string& path, int dataType, bool condensed);
    bool PreviewVT(const std::string& path, int dataType, bool condensed);
    bool PageSetupImage(const std::string& path, int dataType, bool condensed, bool fromPreview);
    bool PageSetupVT(const std::string& path, int dataType, bool condensed, bool fromPreview);

    // --- a transcript's cover page and errata sheet ---
    bool PageSetupCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PreviewCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PrintCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PageSetupErrataSheet(CTXAuxData& aux, const std::string& contentId);
    bool PreviewErrataSheet(CTXAuxData& aux, const std::string& contentId);
    bool PrintErrataSheet(CTXAuxData& aux, const std::string& contentId);

    // --- queries ---
    // The "[No Theme]" theme's setup of type 1/2 (transcripts) or 10/11
    // (exhibits); null for other data types. Owned by the theme.
    CTxPS* GetPrintSettings(int dataType, bool condensed);
    static int GetPrintType(int dataType, bool condensed, bool isImage);
    // The bundle's exhibit record says it is an image.
    bool IsImage(const CContentId& id, int dataType);
    // Reads the signed flag of the transcript's header (false when it does
    // not open) and keeps it for the transcript sheet.
    bool IsTranscriptSigned(const std::string& path);

    // A transcript's handlers for a job: the caller gives them back through
    // ReleasePrintJob. Null when the transcript cannot be copied or opened.
    virtual std::unique_ptr<CPreviewHandler> GetPreviewHandler(const std::string& path, bool condensed);
    std::unique_ptr<CPreviewHandler> GetCondensedPreviewHandler(const std::string& path)
    {
        return GetPreviewHandler(path, true);
    }
    virtual std::unique_ptr<CPreviewHandler> GetWordIndexHandler(const std::string& path);
    void ReleasePrintJob(std::unique_ptr<CPreviewHandler> handler);

    // --- state, for the program's checks and the tests ---
    int GetPageSetupType() const { return m_pageSetupType; }
    const CContentId& GetLastContent() const { return m_lastContent; }
    int GetPrintDepth() const { return m_printDepth; }
    // The preview dialog on display (null when none).
    CQvPreviewUI* GetPreviewDialog() const { return m_preview; }
    IPageSetupSheet* GetTranscriptSheet() const { return m_txSheet.get(); }
    IPageSetupSheet* GetImageSheet() const { return m_imageSheet.get(); }
    IPageSetupSheet* GetVTSheet() const { return m_vtSheet.get(); }
    const std::string& GetTempCopyPath() const { return m_tempCopyPath; }

private:
    bool PrintTranscript(const std::string& path, TxPrintLayout kind, QWidget* parent);
    bool PreviewTranscript(const std::string& path, TxPrintLayout kind, QWidget* parent);
    bool PrintTranscriptJob(const std::string& path, TxPrintLayout kind, QWidget* parent);
    bool PreviewTranscriptJob(const std::string& path, TxPrintLayout kind, QWidget* parent);
    bool RunPreview(CPreviewHandler& handler, bool image);
    bool RunPrint(CPreviewHandler& handler);
    bool MakeJobCopy(const std::string& path);
    bool OpenJobCopy();
    void LoadWordList(const CPubBundleTranscript& record);
    void EndTranscriptJob();
    bool OneTranscriptSheet();
    bool OpenTranscriptSheet(int printType, bool fromPreview);
    bool OpenExhibitSheet(SPageSetupSheetRequest::Kind kind, const std::string& path, int dataType, bool condensed,
                          bool fromPreview);
    void OnPageSetupApplied();
    QWidget* SheetParent(bool fromPreview) const;
    std::unique_ptr<CRTFPrintHandler> CreateRtfSheetHandler(CTXAuxData& aux, int printType);
    bool PreviewAuxPage(CTXAuxData& aux, const std::string& contentId, int printType);
    bool PrintAuxPage(CTXAuxData& aux, const std::string& contentId, int printType);
    bool PageSetupAuxPage(CTXAuxData& aux, const std::string& contentId, int printType);
    // Logs and shows a job's failure, and ends the job.
    void ReportJobException(CaughtException<CSDException> e);
    // The frame of the dispatches by path: no path answers false, an
    // application exception is reported, a print type that dispatch does not
    // take (nullopt) is logged as unimplemented.
    bool RunForPath(const std::string& path, const std::function<std::optional<bool>()>& dispatch);
    std::shared_ptr<IWIWordList> SharedWordList();
    static bool FindBundleTranscript(const GUID& guid, CPubBundleTranscript& record);

    std::shared_ptr<CSearchSD> m_searchClient;
    std::string m_searchItem;
    std::unique_ptr<CSimpleWordList> m_wordList;
    // The job's transcript: an unprotected copy when it has a password,
    // then the job's own copy, which is what is read.
    std::unique_ptr<OpenTranscriptForReading> m_job;
    std::string m_savedDefaultPrinter;
    std::string m_tempCopyPath;
    CQvPreviewUI* m_preview = nullptr;
    int m_pageSetupType = 0;
    std::unique_ptr<IPageSetupSheet> m_txSheet;
    std::unique_ptr<IPageSetupSheet> m_imageSheet;
    std::unique_ptr<IPageSetupSheet> m_vtSheet;
    bool m_isSigned = false;
    std::unique_ptr<CTXAuxData> m_auxData;
    int m_printDepth = 0;
    CContentId m_lastContent{-1, ""};
    std::string m_lastVTPath;
};

}  // namespace cui


// The program's popup bar: a menu placed by its mode (2: below the button,
// left-aligned).
class CQvXTPPopupBar : public QMenu {
public:
    explicit CQvXTPPopupBar(int placement, QWidget* parent = nullptr) : QMenu(parent), m_nPlacement(placement) {}
    int Placement() const { return m_nPlacement; }
    // Where the bar opens for a button's rectangle (global coordinates).
    QPoint PopupPosition(const QRect& button) const;

private:
    int m_nPlacement;
};
