// The print engine: the one door to a printer. It chooses the printer (the
// last one of this run, else the default printer), shows the print dialog
// with its "Manual duplexing" group, prepares the device mode for duplex,
// copies and collation, makes the printer's context and drives a page range
// through the page operations of a subclass: copies the driver does not
// make, blank backs for duplex, manual duplex in two passes with a prompt
// between them, a cancellable progress window, and every printer failure as
// one of eight error states with its message.
//
// The duplex settings are kept per printer below
// "GlobalPrintSettings\<printer>\FullSized".
//
// Threads: the user-interface thread. Pending window messages are let run
// at most every 100 ms after each page.
#pragma once

#include "platform/print/printers.h"
#include "util/settings.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QProgressDialog;
class QRadioButton;
class QSpinBox;
class QWidget;

// Error states of the engine.
enum class PrintError {
    kNone = 0,
    kNoDefaultPrinter = 1,
    kCannotOpen = 2,
    kCannotLock = 3,
    kNoPrinterInfo = 4,
    kDevModeRejected = 5,
    kNoContext = 6,
    kCannotDuplex = 7,
};

inline constexpr char kNoPrinterAvailableMessage[] =
    "ERROR: There is no default printer available.\r\n\r\n"
    "At least one printer must be installed for printer selection to be displayed.";
inline constexpr char kManualDuplexPrompt[] =
    "Please remove all the printed pages from the printer's output tray, and return them to the top of the "
    "paper tray.";
inline constexpr char kManualDuplexCaption[] = "Manual Duplex Printing";
inline constexpr char kPrintJobFailedMessage[] =
    "Insufficient disk space or memory to complete the print job, or the printer is not available.";

// Print dialog flags.
inline constexpr uint32_t kPdPageNums = 0x2;
inline constexpr uint32_t kPdNoSelection = 0x4;
inline constexpr uint32_t kPdCollate = 0x10;
inline constexpr uint32_t kPdPrintToFile = 0x20;
inline constexpr uint32_t kPdReturnDC = 0x100;
inline constexpr uint32_t kPdEnableHook = 0x1000 | 0x20000;
inline constexpr uint32_t kPdEnableTemplate = 0x4000;

// The print dialog record.
struct SPrintDlg {
    uint32_t size = 0;
    QWidget* owner = nullptr;
    std::optional<qvprint::SDevMode> devMode;
    std::optional<std::string> deviceName;  // the device names
    std::unique_ptr<qvprint::CDC> dc;
    uint32_t flags = 0;
    int fromPage = 0;
    int toPage = 0;
    int minPage = 1;
    int maxPage = 1;
    int copies = 1;
    void* hookData = nullptr;
};

class CPrintEngine : public CDrxSettings {
public:
    CPrintEngine();
    ~CPrintEngine() override;

    // --- virtual operations, in slot order ---
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override;
    virtual std::string GetKeySuffix() const { return {}; }
    virtual int GetAutoDuplex() { return m_nAutoDuplex; }
    // With print to file, asks for the file first; a cancel or a failure
    // sets stop and answers false (a failure also keeps its message for
    // the job).
    virtual bool StartDoc(qvprint::CDC* dc, const std::string& title, bool& stop);
    // False (its message kept for the job) when the printer or the file
    // did not take the end of the document.
    virtual bool EndDoc(qvprint::CDC* dc);
    virtual void PreparePage(qvprint::CDC* dc, int page, void* job);
    // Draws page (0-based) on side 0 (front) or 1 (back); false on failure.
    virtual bool DrawPage(qvprint::CDC* dc, int page, int side, void* job) = 0;
    virtual bool Reserved() { return false; }

    // --- operations ---
    // Chooses the printer and leaves a ready printer context in the record.
    // silent: no dialog; the last printer, else the default one.
    bool SetupPrinter(QWidget* owner, SPrintDlg& pd, bool silent);
    void InitPrintDlg(SPrintDlg& pd);
    // Prints pages first to last (1-based); true when the job was neither
    // cancelled nor failed. A page or blank page the printer refuses ends
    // the job and is told in a message box (PrintFailedText) over the owner,
    // or with no owner at all, as is a document that could not be started
    // or finished (DocFailedText); a cancel is not.
    bool PrintRange(QWidget* owner, const std::string& title, qvprint::CDC* dc, int first, int last, bool startDoc,
                    bool endDoc, void* job);
    // An information context of the default printer; with an engine, its
    // error state is set and the printer name copied into it.
    static std::unique_ptr<qvprint::CDC> CreateICForDefaultPrinter(std::string* name, std::string* driver,
                                                                   std::string* port, CPrintEngine* engine);
    void ShowError(QWidget* owner);
    PrintError GetErrorText(std::string& text) const;
    bool IsDuplexJob() const { return m_bForceDuplex || m_bManualDuplex || m_nAutoDuplex; }
    // The printer context for the printer and device mode (null on failure,
    // the error state set).
    std::unique_ptr<qvprint::CDC> CreatePrinterDC(const std::string& printer, qvprint::SDevMode mode);

    // The failed-job message naming the page that failed, or (blankAfter)
    // the blank page printed after that page (0: no page before it).
    static std::string PrintFailedText(int page, bool blankAfter);
    // The failed-job message for a document that could not be started or
    // finished, naming the file when it printed to one.
    static std::string DocFailedText(bool starting, const std::string& file);

    static PrintError GetErrorState();
    static void SetErrorState(PrintError state);
    // Forgets the device mode and names of the last dialog (tests).
    static void ResetLastDialog();

    // The settings and the job's values, open to the dialog and the tests.
    int32_t m_bManualDuplex = 0;
    int32_t m_bManualDuplexToRealDuplex = 0;
    int32_t m_bManualDuplexReverse = 0;
    int32_t m_nAutoDuplex = 0;
    int32_t m_bForceMultiSend = 0;
    int32_t m_bForceSingleSend = 0;
    int32_t m_bForceDuplex = 0;
    int32_t m_nCopies = 1;
    int32_t m_bCollate = 0;
    bool m_bPrintToFile = false;
    std::string m_strPrinterName;

protected:
    struct SDriverCaps {
        bool canDuplex = false;
        bool driverCopies = false;
        bool driverCollate = false;
    };
    bool GetPrinterCaps(const std::string& printer, SDriverCaps& caps, qvprint::SDevMode* mode);
    bool PrintPage(int number, int side, int total, int& done, void* job);
    bool PrintBlankPage();
    void PumpMessages();

    qvprint::CDC* m_pDC = nullptr;
    QProgressDialog* m_pProgress = nullptr;
    int32_t m_nFirstPage = 0;
    int32_t m_nLastPage = 0;
    int16_t m_nSavedTTOption = 0;
    uint32_t m_nLastSystemError = 0;
    // The running job's file (print to file) and why its document failed.
    std::string m_strOutputFile;
    std::string m_strDocFailure;

private:
    int64_t m_nLastPump = 0;
};

// The print dialog: printer, print to file, range, copies, collation and
// the manual duplexing group (controls 6773 and 6784).
class CPrintDialog : public QDialog {
public:
    static constexpr int kIdManualDuplex = 6773;
    static constexpr int kIdReverseBackPages = 6784;

    CPrintDialog(CPrintEngine& engine, SPrintDlg& pd, QWidget* parent);
    // Stores the dialog's choices into the engine and the record.
    void accept() override;

    QComboBox* PrinterName() const { return m_pName; }
    QCheckBox* PrintToFile() const { return m_pToFile; }
    QRadioButton* RangePages() const { return m_pPages; }
    QSpinBox* FromPage() const { return m_pFrom; }
    QSpinBox* ToPage() const { return m_pTo; }
    QSpinBox* Copies() const { return m_pCopies; }
    QCheckBox* Collate() const { return m_pCollate; }
    QCheckBox* ManualDuplex() const { return m_pManual; }
    QCheckBox* ReverseBackPages() const { return m_pReverse; }

private:
    void OnPrinterChanged();
    void ShowDuplexSettings();

    CPrintEngine& m_engine;
    SPrintDlg& m_pd;
    QComboBox* m_pName;
    QCheckBox* m_pToFile;
    QRadioButton* m_pAll;
    QRadioButton* m_pPages;
    QSpinBox* m_pFrom;
    QSpinBox* m_pTo;
    QSpinBox* m_pCopies;
    QCheckBox* m_pCollate;
    QCheckBox* m_pManual;
    QCheckBox* m_pReverse;
};
