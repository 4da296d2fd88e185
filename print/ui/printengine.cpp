/*
 * Takes a print job from choosing the printer to its last page. SetupPrinter finds a printer,
 * loads the settings kept under its name, runs CPrintDialog unless the call is silent, and leaves
 * a device context in the record. PrintRange then opens a document on a context, sends each page
 * through PrintPage to the PreparePage and DrawPage of the derived class, and ends or aborts the
 * document. Copies and duplex are shared out between driver and engine in CreatePrinterDC, which
 * changes the members PrintRange reads, so the context has to be made first. The last dialog's
 * choices and the error state are process-wide, shared by all engines.
 */
#include "print/ui/printengine.h"

#include "adapters/ui/modal.h"
#include "util/dialogfolders.h"
#include "util/ui/filedialogstart.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <chrono>

using qvprint::CDC;
using qvprint::SDevMode;

namespace {

constexpr int kPumpIntervalMs = 100;

// What the last successful choice of a printer left behind, used as the start of the next one. An
// empty deviceName means that nothing was chosen yet, and SetupPrinter then turns to the default
// printer.
struct SLastDialog {
    std::optional<SDevMode> devMode;
    std::optional<std::string> deviceName;
    bool printToFile = false;
};

SLastDialog& LastDialog()
{
    static SLastDialog last;
    return last;
}

// One error state serves every engine, so a later call on another engine overwrites it. Read it
// right after the call that failed.
PrintError& ErrorState()
{
    static PrintError state = PrintError::kNone;
    return state;
}

// The steady clock does not jump when the system time is set, so intervals measured with it stay
// true.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns the answer as a button id such as kIdOk. An empty caption leaves the title the box was
// made with.
int ShowBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, owner);
    if (!caption.empty())
        box->setWindowTitle(ToQString(caption));
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

// Sets the bits in fields along with the values, because a device mode's members count only when
// their bit is set. Duplex 0 is simplex, 1 is vertical and any other value horizontal. The former
// ttOption is handed back before it is overwritten.
void ApplyDevMode(SDevMode& mode, int duplex, int copies, bool collate, int16_t& savedTTOption)
{
    mode.fields |= qvprint::kDmDuplex | qvprint::kDmCopies | qvprint::kDmCollate | qvprint::kDmTTOption;
    mode.duplex = duplex == 0 ? qvprint::kDmDupSimplex : duplex == 1 ? qvprint::kDmDupVertical
                                                                      : qvprint::kDmDupHorizontal;
    // The member has 16 bits: 0 copies become 1, and 40000 become 32767 instead of wrapping to a
    // negative number.
    mode.copies = static_cast<int16_t>(std::clamp(copies, 1, 32767));
    mode.collate = collate ? 1 : 0;
    savedTTOption = mode.ttOption;
    mode.ttOption = qvprint::kDmTTBitmap;
}

}  // namespace

CPrintEngine::CPrintEngine() = default;
CPrintEngine::~CPrintEngine() = default;

PrintError CPrintEngine::GetErrorState() { return ErrorState(); }
void CPrintEngine::SetErrorState(PrintError state) { ErrorState() = state; }

// After this the next SetupPrinter starts from the default printer, without a remembered device
// mode or print-to-file choice.
void CPrintEngine::ResetLastDialog()
{
    LastDialog() = {};
}

// ---- settings ----------------------------------------------------------------

std::string CPrintEngine::GetKeyName() const
{
    // The printer's name is part of the key, so m_strPrinterName must be set before Load or Save;
    // otherwise the settings of another printer are read or overwritten.
    return "GlobalPrintSettings\\" + m_strPrinterName + "\\FullSized";
}

bool CPrintEngine::Load(const char* location)
{
    CDrxSettings::Load(location);
    // The current value is also the default, so a printer without stored settings keeps what the
    // engine holds now. AutoDuplex is the exception and falls back to 0.
    GetInt("ForceDuplex", m_bForceDuplex, m_bForceDuplex);
    GetInt("ManualDuplex", m_bManualDuplex, m_bManualDuplex);
    GetInt("ManualDuplexToRealDuplex", m_bManualDuplexToRealDuplex, m_bManualDuplexToRealDuplex);
    GetInt("ManualDuplexReverse", m_bManualDuplexReverse, m_bManualDuplexReverse);
    GetInt("AutoDuplex", m_nAutoDuplex, 0);
    GetInt("ForceMultiSend", m_bForceMultiSend, m_bForceMultiSend);
    GetInt("ForceSingleSend", m_bForceSingleSend, m_bForceSingleSend);
    return true;
}

bool CPrintEngine::Save(const char* location)
{
    if (!CDrxSettings::Save(location))
        return false;
    // The results are joined with &=, which does not short-circuit: after one failed write the
    // remaining values are still written, and the result is false.
    bool saved = true;
    saved &= WriteDword("ForceDuplex", static_cast<uint32_t>(m_bForceDuplex));
    saved &= WriteDword("ManualDuplex", static_cast<uint32_t>(m_bManualDuplex));
    saved &= WriteDword("ManualDuplexToRealDuplex", static_cast<uint32_t>(m_bManualDuplexToRealDuplex));
    saved &= WriteDword("ManualDuplexReverse", static_cast<uint32_t>(m_bManualDuplexReverse));
    saved &= WriteDword("AutoDuplex", static_cast<uint32_t>(m_nAutoDuplex));
    saved &= WriteDword("ForceMultiSend", static_cast<uint32_t>(m_bForceMultiSend));
    saved &= WriteDword("ForceSingleSend", static_cast<uint32_t>(m_bForceSingleSend));
    return saved;
}

// ---- errors ------------------------------------------------------------------

PrintError CPrintEngine::GetErrorText(std::string& text) const
{
    const std::string code = std::to_string(m_nLastSystemError);
    // The wording follows the shared error state, while the printer name comes from this engine.
    // With kNone a general text is given, so the caller has something to show in that case too.
    switch (ErrorState()) {
    case PrintError::kNone:
        text = "An unknown problem was encountered while printing.\r\nPlease check your printer configuration "
               "before trying again.";
        break;
    case PrintError::kNoDefaultPrinter:
        text = "There is no default printer.\r\nPlease select a default printer before trying again.";
        break;
    case PrintError::kCannotOpen:
        text = "Could not access the selected printer: " + m_strPrinterName + "\r\nWindows error code: " + code;
        break;
    case PrintError::kCannotLock:
        text = "Could not lock the properties of the selected printer: " + m_strPrinterName;
        break;
    case PrintError::kNoPrinterInfo:
        text = "Could not get information for the selected printer: " + m_strPrinterName +
               "\r\nWindows error code: " + code;
        break;
    case PrintError::kDevModeRejected:
        text = "Could not retrieve properties for the selected printer: " + m_strPrinterName +
               "\r\nWindows error code: " + code;
        break;
    case PrintError::kNoContext:
        text = "Could not create device context for the selected printer: " + m_strPrinterName +
               "\r\nWindows error code: " + code;
        break;
    case PrintError::kCannotDuplex:
        text = "Printer cannot fulfill request for duplexing. Check printer settings through Control Panel: \"" +
               m_strPrinterName + "\"";
        break;
    }
    return ErrorState();
}

void CPrintEngine::ShowError(QWidget* owner)
{
    std::string text;
    GetErrorText(text);
    if (text.size() > 1023)
        text.resize(1023);
    ShowBox(owner, text, {}, kMbOk | kMbIconExclamation);
}

// ---- printers ----------------------------------------------------------------

std::unique_ptr<CDC> CPrintEngine::CreateICForDefaultPrinter(std::string* name, std::string* driver,
                                                            std::string* port, CPrintEngine* engine)
{
    // The name, driver, port and engine pointers may each be null. Only a call with an engine
    // clears an earlier error and changes that engine's printer; other callers should judge by the
    // returned pointer, since an old error state survives a success.
    qvprint::IPrinterSystem& printers = qvprint::Printers();
    const std::string printer = printers.DefaultPrinter();
    if (printer.empty()) {
        ErrorState() = PrintError::kNoDefaultPrinter;
        return nullptr;
    }
    if (name)
        *name = printer;
    // CUPS queues have no driver or port names of their own.
    if (driver)
        driver->clear();
    if (port)
        port->clear();
    if (engine) {
        ErrorState() = PrintError::kNone;
        engine->m_strPrinterName = printer;
    }
    auto ic = printers.CreateIC(printer);
    if (!ic)
        ErrorState() = PrintError::kNoContext;
    return ic;
}

// A feature counts when the driver both reports the field and has the ability. The mode is
// optional, and is filled with the printer's defaults only while its deviceName is empty, so a
// mode remembered from an earlier dialog is kept.
bool CPrintEngine::GetPrinterCaps(const std::string& printer, SDriverCaps& caps, SDevMode* mode)
{
    ErrorState() = PrintError::kNone;
    m_strPrinterName = printer;
    qvprint::SPrinterCaps driver;
    if (!qvprint::Printers().GetCaps(printer, driver)) {
        ErrorState() = PrintError::kNoPrinterInfo;
        return false;
    }
    caps.canDuplex = (driver.fields & qvprint::kDmDuplex) && driver.duplex;
    // A driver that takes 10 copies or fewer is treated as taking none, and PrintRange repeats the
    // pages itself; from 11 on the driver may get the number.
    caps.driverCopies = (driver.fields & qvprint::kDmCopies) && driver.maxCopies >= 11;
    caps.driverCollate = (driver.fields & qvprint::kDmCollate) && driver.collate;
    if (mode && mode->deviceName.empty() && !qvprint::Printers().GetDefaultDevMode(printer, *mode)) {
        ErrorState() = PrintError::kDevModeRejected;
        return false;
    }
    // The forced settings come after the driver's answers so that they override them. If both send
    // settings are on, ForceMultiSend wins.
    if (m_bForceMultiSend) {
        caps.driverCopies = false;
    } else if (m_bForceSingleSend) {
        caps.driverCopies = true;
        caps.driverCollate = true;
    }
    if (m_bForceDuplex)
        caps.canDuplex = true;
    return true;
}

// Makes the context and settles who does copies and duplex. The mode is passed by value, so the
// caller's record keeps its own, but m_nCopies, m_bCollate, m_nAutoDuplex and m_bManualDuplex may
// change here, and PrintRange relies on the new values.
std::unique_ptr<CDC> CPrintEngine::CreatePrinterDC(const std::string& printer, SDevMode mode)
{
    ErrorState() = PrintError::kNone;
    m_strPrinterName = printer;
    SDriverCaps caps;
    qvprint::SPrinterCaps probe;
    // Asked here first so that a printer that does not answer is reported as kCannotOpen;
    // GetPrinterCaps would call the same failure kNoPrinterInfo.
    if (!qvprint::Printers().GetCaps(printer, probe)) {
        ErrorState() = PrintError::kCannotOpen;
        return nullptr;
    }
    if (!GetPrinterCaps(printer, caps, nullptr))
        return nullptr;
    // Manual duplex gives way to the printer's own when the setting asks for it and the printer
    // can. Clearing m_bManualDuplex keeps PrintRange from splitting backs and fronts into two
    // documents.
    if (m_bManualDuplex && m_bManualDuplexToRealDuplex && caps.canDuplex) {
        m_nAutoDuplex = 1;
        m_bManualDuplex = 0;
    }
    if (m_nAutoDuplex && !caps.canDuplex) {
        ErrorState() = PrintError::kCannotDuplex;
        return nullptr;
    }
    int driverCopies = 1;
    bool driverCollate = false;
    // Collated copies go to the driver only if it can collate. Example: 3 collated copies on a
    // driver that does both give driverCopies 3 and m_nCopies 1, so PrintRange sends the pages
    // once. Without resetting m_nCopies the printer would deliver 9 sets.
    if (m_nCopies > 1 && caps.driverCopies && (caps.driverCollate || !m_bCollate)) {
        driverCopies = m_nCopies;
        driverCollate = m_bCollate != 0;
        m_nCopies = 1;
        m_bCollate = 0;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    mode.deviceName = printer;
    ApplyDevMode(mode, m_nAutoDuplex, driverCopies, driverCollate, m_nSavedTTOption);
    auto dc = qvprint::Printers().CreateDC(printer, mode);
    QGuiApplication::restoreOverrideCursor();
    if (!dc)
        ErrorState() = PrintError::kNoContext;
    return dc;
}

// Fills the record with the starting values for SetupPrinter. 0xFFFF in fromPage and toPage stands
// for "not set"; the dialog then shows the record's smallest and largest page.
void CPrintEngine::InitPrintDlg(SPrintDlg& pd)
{
    pd.size = 66;
    pd.fromPage = 0xFFFF;
    pd.toPage = 0xFFFF;
    pd.flags = kPdNoSelection | kPdCollate | kPdReturnDC | kPdEnableHook | kPdEnableTemplate;
    if (LastDialog().printToFile)
        pd.flags |= kPdPrintToFile;
    pd.hookData = this;
    pd.devMode = LastDialog().devMode;
    pd.deviceName = LastDialog().deviceName;
}

// Leaves pd ready for a job: true means that pd.dc holds a context, and that page range, duplex
// and print to file are settled. False means a failure, which was shown in a message, or a
// cancelled dialog, which shows none and leaves the remembered choices as they were.
bool CPrintEngine::SetupPrinter(QWidget* owner, SPrintDlg& pd, bool silent)
{
    m_strPrinterName.clear();
    ErrorState() = PrintError::kNone;
    std::unique_ptr<CDC> ic;
    // The information context only tests that the printer can be reached; it is dropped again
    // before the dialog.
    if (LastDialog().deviceName) {
        m_strPrinterName = *LastDialog().deviceName;
        ic = qvprint::Printers().CreateIC(m_strPrinterName);
        if (!ic)
            ErrorState() = PrintError::kNoContext;
    } else {
        ic = CreateICForDefaultPrinter(nullptr, nullptr, nullptr, this);
    }
    // Has to follow the choice of the name, since the settings are read from that printer's key.
    Load();
    if (!ic) {
        ShowBox(owner, kNoPrinterAvailableMessage, {}, kMbOk | kMbIconHand);
        return false;
    }
    ic.reset();

    // Shows the error and takes out of pd what this call put there; values equal to the remembered
    // ones stay. Once the new choices are remembered further down, they match and stay in pd as
    // well.
    auto fail = [&] {
        ShowError(owner);
        pd.dc.reset();
        if (pd.devMode != LastDialog().devMode)
            pd.devMode.reset();
        if (pd.deviceName != LastDialog().deviceName)
            pd.deviceName.reset();
        return false;
    };
    SDriverCaps caps;
    qvprint::SPrinterCaps probe;
    if (!qvprint::Printers().GetCaps(m_strPrinterName, probe)) {
        ErrorState() = PrintError::kCannotOpen;
        return fail();
    }
    // Without a mode in the record an empty one is used, which GetPrinterCaps then fills with the
    // printer's defaults.
    SDevMode mode = pd.devMode.value_or(SDevMode{});
    if (!GetPrinterCaps(m_strPrinterName, caps, &mode))
        return fail();
    // The driver starts with one copy, as the dialog's number goes to m_nCopies and is handed over
    // in CreatePrinterDC. Collating is switched on only when the document has more than one page.
    ApplyDevMode(mode, caps.canDuplex ? m_nAutoDuplex : 0, 1, pd.minPage != pd.maxPage, m_nSavedTTOption);
    pd.devMode = mode;
    pd.owner = owner;
    if (!silent) {
        if (!pd.deviceName)
            pd.deviceName = m_strPrinterName;
        CPrintDialog dialog(*this, pd, owner);
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
    } else if (!pd.deviceName) {
        // A silent call without a remembered printer takes the printer's plain defaults in place
        // of the mode prepared above, so the duplex read below is the printer's own.
        SDevMode defaults;
        if (!qvprint::Printers().GetDefaultDevMode(m_strPrinterName, defaults))
            return fail();
        pd.devMode = defaults;
        pd.deviceName = m_strPrinterName;
    }
    LastDialog().devMode = pd.devMode;
    LastDialog().deviceName = pd.deviceName;
    // A printer that only writes files always asks for the file.
    if (qvprint::Printers().PrintsToFileOnly(*pd.deviceName))
        pd.flags |= kPdPrintToFile;
    m_bPrintToFile = (pd.flags & kPdPrintToFile) != 0;
    LastDialog().printToFile = m_bPrintToFile;
    // Unless single pages were asked for, the range is the whole document, whatever the record
    // held before, 0xFFFF included.
    if (!(pd.flags & kPdPageNums)) {
        pd.fromPage = 1;
        pd.toPage = pd.maxPage;
    }
    // The duplex the chosen device mode carries.
    int duplex = m_bForceDuplex ? 2 : 0;
    // A mode set to simplex leaves the starting value: with ForceDuplex on, duplex stays 2, and
    // only a vertical mode makes it 1.
    if (pd.devMode->fields & qvprint::kDmDuplex) {
        if (pd.devMode->duplex == qvprint::kDmDupVertical)
            duplex = 1;
        else if (pd.devMode->duplex == qvprint::kDmDupHorizontal)
            duplex = 2;
    }
    // Must be set before CreatePrinterDC, which refuses duplex on a printer that cannot do it and
    // writes the value into the device mode.
    m_nAutoDuplex = duplex;
    pd.dc = CreatePrinterDC(*pd.deviceName, *pd.devMode);
    if (!pd.dc)
        return fail();
    // Settings that cannot be stored do not stop the job, because the context is already there.
    if (!Save())
        std::fprintf(stderr, "The print settings of %s could not be saved.\n", m_strPrinterName.c_str());
    return true;
}

// ---- documents and pages ---------------------------------------------------------

bool CPrintEngine::StartDoc(CDC* dc, const std::string& title, bool& stop)
{
    m_pDC = dc;
    std::string output;
    // The file is asked for before the document starts. A cancel sets stop but no failure text, so
    // PrintRange ends quietly; a context that refuses the document leaves a text in
    // m_strDocFailure, which PrintRange shows.
    if (m_bPrintToFile) {
        QFileDialog dialog(nullptr, QStringLiteral("Print to file"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The output is PDF; a queue's print to file keeps the printer files' name.
        const bool pdf = qvprint::Printers().PrintsToFileOnly(m_strPrinterName);
        dialog.setNameFilter(pdf ? QStringLiteral("PDF Files (*.pdf)") : QStringLiteral("Printer Files (*.prn)"));
        dialog.setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("prn"));
        dialog.setFileMode(QFileDialog::AnyFile);
        // Where the last print to file went, named after the document.
        const std::string kind = pdf ? "pdf" : "prn";
        // The ending is added only where it is missing, in any case of letters: "Report" becomes
        // "Report.pdf", "Report.PDF" stays. An empty name stays empty rather than turning into a
        // bare ".pdf".
        QString name = ToQString(SafeFileNameOf(title));
        if (!name.isEmpty() && !name.endsWith(QString::fromStdString("." + kind), Qt::CaseInsensitive))
            name += QString::fromStdString("." + kind);
        StartFileDialogAt(dialog, kind, name);
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            stop = true;
            return false;
        }
        RememberFileDialogChoice(kind, dialog.selectedFiles().front());
        output = dialog.selectedFiles().front().toStdString();
    }
    if (!dc || !dc->StartDoc(title, output)) {
        // Not a cancel: the job is told why nothing came out.
        m_strDocFailure = DocFailedText(true, output);
        stop = true;
        return false;
    }
    // Kept for EndDoc, whose failure text names the file. It is empty for a job that goes to the
    // printer.
    m_strOutputFile = output;
    return true;
}

// A null context counts as success. A failure is only noted here; PrintRange shows the text after
// it has closed the progress window.
bool CPrintEngine::EndDoc(CDC* dc)
{
    if (dc && !dc->EndDoc()) {
        m_strDocFailure = DocFailedText(false, m_strOutputFile);
        return false;
    }
    return true;
}

std::string CPrintEngine::DocFailedText(bool starting, const std::string& file)
{
    std::string text = kPrintJobFailedMessage;
    if (!file.empty())
        text += "\r\n\r\nThe file " + file + (starting ? " could not be written." : " could not be finished.");
    else
        text += starting ? "\r\n\r\nThe printer did not take the print job."
                         : "\r\n\r\nThe printer did not take the end of the print job.";
    return text;
}

// Does nothing by itself. PrintPage calls it ahead of StartPage, so an override can set up the
// context before the page is open.
void CPrintEngine::PreparePage(CDC*, int, void*) {}

// Lets the progress window repaint and take a click on Cancel during the job, at most once in 100
// ms: after a run at 1000, a call at 1060 returns at once and one at 1100 runs.
void CPrintEngine::PumpMessages()
{
    const int64_t now = NowMs();
    if (now - m_nLastPump < kPumpIntervalMs)
        return;
    m_nLastPump = now;
    QCoreApplication::processEvents();
}

// number counts from 1, while PreparePage and DrawPage get it from 0. False at any step leaves the
// page unfinished, and PrintRange then aborts the document; done counts completed pages only.
bool CPrintEngine::PrintPage(int number, int side, int total, int& done, void* job)
{
    CDC* dc = m_pDC;
    PreparePage(dc, number - 1, job);
    if (!dc->StartPage())
        return false;
    dc->SetBkMode(qvprint::kTransparent);
    if (!DrawPage(dc, number - 1, side, job))
        return false;
    // A mark no one sees, so that no driver drops a page that drew nothing.
    const QColor old = dc->SetTextColor(Qt::white);
    // Saving and restoring the context brings back the pen; the text colour was changed before the
    // save and is therefore put back by hand.
    dc->SaveDC();
    dc->SetPen(Qt::white);
    dc->MoveTo(512, 512);
    dc->LineTo(513, 513);
    dc->RestoreDC(-1);
    dc->SetTextColor(old);
    // A cancel that arrives here does not cut this page short. It sets stop in PrintRange, which
    // is looked at before the next page.
    PumpMessages();
    if (!dc->EndPage())
        return false;
    ++done;
    if (m_pProgress) {
        // The maximum stays at least 1, as a range of 0 to 0 makes Qt show a busy indicator, and
        // the value is kept from passing the total.
        m_pProgress->setMaximum(std::max(total, 1));
        m_pProgress->setValue(std::min(done, total));
    }
    return true;
}

// Gives a sheet an empty side. DrawPage is not called and the progress count does not move.
bool CPrintEngine::PrintBlankPage()
{
    CDC* dc = m_pDC;
    if (!dc->StartPage())
        return false;
    const QColor old = dc->SetBkColor(Qt::white);
    dc->SetBkColor(old);
    dc->MoveTo(512, 512);
    return dc->EndPage();
}

// Prints pages first to last, both included and counted from 1. With startDoc false the caller has
// already opened the document, and with endDoc false it stays open after a success, so several
// ranges can share one. job is handed through to the page operations untouched. Returns false
// after a failure or a cancel; a failure noted on the way is shown here.
bool CPrintEngine::PrintRange(QWidget* owner, const std::string& title, CDC* dc, int first, int last, bool startDoc,
                              bool endDoc, void* job)
{
    m_pDC = dc;
    m_nFirstPage = first;
    m_nLastPage = last;
    // Cleared so that the failure of an earlier job is not shown for this one.
    m_strDocFailure.clear();
    bool stop = false;
    bool failed = false;
    // Says whether there is a document to end or abort when the work is over.
    bool docOpen = !startDoc;
    if (startDoc) {
        if (StartDoc(dc, title, stop))
            docOpen = true;
        else
            failed = true;
    }
    std::unique_ptr<QProgressDialog> progress;
    if (owner && !stop) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, 1,
                                                     owner);
        progress->setWindowTitle(QStringLiteral("Printing Progress"));
        progress->setMinimumDuration(0);
        QObject::connect(progress.get(), &QProgressDialog::canceled, [&stop] { stop = true; });
        // PumpMessages handles events in the middle of the job; with the owner disabled, the user
        // cannot start something else in it meanwhile.
        owner->setEnabled(false);
        progress->show();
        m_pProgress = progress.get();
    }
    // Copies are made either by repeating each page or by repeating the whole range. Two copies of
    // pages 1 to 3 come out as 1 1 2 2 3 3 uncollated (repeat 2), and as 1 2 3 1 2 3 collated
    // (passes 2).
    const int repeat = m_bCollate ? 1 : m_nCopies;
    const int passes = m_bCollate ? m_nCopies : 1;
    // Pages 1 to 4 in three copies give 12. A range starting after page 1, or page 1 alone, counts
    // one more: pages 3 to 5 once give 4. Blank pages are not part of the sum.
    const int total = (last - first + 1) * repeat * passes + ((first > 1 || (first == 1 && last == 1)) ? 1 : 0);
    int done = 0;
    // An even difference means an odd number of pages: 1 to 3 differ by 2 and are three pages, so
    // the last sheet has no back of its own.
    const bool oddCount = (last - first) % 2 == 0;
    // What the printer refused, for the message: a page, or the blank
    // after the page last printed.
    int failedPage = 0;
    bool failedBlank = false;
    int lastPrinted = 0;
    // Does nothing once stop is set, so the repeat loops below need no check of their own. A
    // refused page sets both flags, which ends the loops and aborts the document.
    auto print = [&](int page, int side) {
        if (stop)
            return;
        if (PrintPage(page, side, total, done, job)) {
            lastPrinted = page;
            return;
        }
        failed = stop = true;
        failedPage = page;
    };
    // lastPrinted is still 0 when the blank comes before any page, as in reversed manual duplex;
    // the message then names no page.
    auto blankFailed = [&] {
        failedBlank = true;
        failedPage = lastPrinted;
    };
    auto blank = [&] {
        if (!stop && !PrintBlankPage()) {
            failed = stop = true;
            blankFailed();
        }
    };

    if (!stop) {
        // Uncollated duplex goes sheet by sheet, since repeating single pages would put the same
        // page on both sides. Two copies of pages 1 to 3 are sent as 1 2, 1 2, 3 blank, 3 blank.
        if (!m_bCollate && m_nAutoDuplex) {
            for (int page = first; page <= last && !stop; page += 2) {
                for (int copy = 0; copy < m_nCopies && !stop; ++copy) {
                    // A blank back that failed before ends the job here.
                    if (failed) {
                        stop = true;
                        break;
                    }
                    print(page, 0);
                    if (page + 1 <= last)
                        print(page + 1, 1);
                    else if (!stop && !PrintBlankPage()) {
                        // Only failed is set. If another copy is due, the check at the top of the
                        // loop stops the job; after the last copy the document is still ended in
                        // the normal way and the result is false.
                        failed = true;
                        blankFailed();
                    }
                }
            }
        } else {
            for (int pass = 0; pass < passes && !stop; ++pass) {
                // In manual duplex this part prints the backs alone; the fronts follow after the
                // prompt. Reversed, pages 1 to 5 give blank, 4, 2: the empty back of page 5 has to
                // come first. A single page has no back to print.
                if (m_bManualDuplex && m_bManualDuplexReverse) {
                    if (oddCount && first < last)
                        for (int r = 0; r < repeat; ++r)
                            blank();
                    for (int page = last; page >= first && !stop; --page) {
                        if ((page - first) % 2 == 0)
                            continue;
                        for (int r = 0; r < repeat; ++r)
                            print(page, 1);
                    }
                } else {
                    for (int page = first; page <= last && !stop; ++page) {
                        // Front and back are counted from the first page of the range, not by page
                        // number: in a range from 2 to 5, page 2 is a front and page 3 its back.
                        const bool odd = (page - first) % 2 == 1;
                        if (m_bManualDuplex && !odd)
                            continue;
                        for (int r = 0; r < repeat; ++r)
                            print(page, IsDuplexJob() && odd ? 1 : 0);
                    }
                    if (m_bManualDuplex) {
                        if (oddCount && first < last)
                            for (int r = 0; r < repeat; ++r)
                                blank();
                    } else if (IsDuplexJob() && oddCount) {
                        // Fills the back of the last page in every pass, so that the next copy
                        // starts on a new sheet.
                        blank();
                    }
                }
            }
            if (m_bManualDuplex && !stop) {
                // Backs and fronts are two documents, because the paper is turned over between
                // them. A single page has no backs: its document stays open and takes the front
                // directly.
                if (first < last) {
                    // Cleared before EndDoc, so that a failure or a cancel at the prompt does not
                    // abort a document that is already over.
                    docOpen = false;
                    // Backs that could not be finished get no fronts.
                    if (!EndDoc(dc)) {
                        failed = stop = true;
                    } else {
                        if (m_pProgress)
                            m_pProgress->hide();
                        const int answer = ShowBox(owner, kManualDuplexPrompt, kManualDuplexCaption,
                                                   kMbOkCancel | kMbIconAsterisk);
                        if (m_pProgress)
                            m_pProgress->show();
                        if (answer != kIdOk) {
                            // The backs are already with the printer; a cancel only keeps the
                            // fronts from being sent.
                            stop = true;
                        } else if (StartDoc(dc, title, stop)) {
                            // StartDoc runs a second time here, so a print to file asks for a file
                            // again for the fronts.
                            docOpen = true;
                        } else {
                            failed = stop = true;
                        }
                    }
                }
                for (int pass = 0; pass < passes && !stop; ++pass) {
                    for (int page = first; page <= last && !stop; ++page) {
                        if ((page - first) % 2 != 0)
                            continue;
                        for (int r = 0; r < repeat; ++r)
                            print(page, 0);
                    }
                }
            }
        }
    }

    // A stopped job is aborted only if a document is open. Otherwise it is ended when endDoc asks
    // for it, and a failure there still makes the result false.
    if (stop) {
        if (docOpen && dc)
            dc->AbortDoc();
    } else if (endDoc && docOpen && !EndDoc(dc)) {
        failed = true;
    }
    if (progress) {
        // Cleared before the window is destroyed, so that PrintPage has no stale pointer to use in
        // a later job.
        m_pProgress = nullptr;
        // Closing the window is no cancellation.
        QObject::disconnect(progress.get(), &QProgressDialog::canceled, nullptr, nullptr);
        progress->close();
        progress.reset();
        // The owner must take input again before the messages below are shown on it.
        owner->setEnabled(true);
    }
    // A sheet the printer refused is said, with or without a progress
    // window: the job would otherwise read as printed.
    if (failedPage != 0 || failedBlank)
        ShowBox(owner, PrintFailedText(failedPage, failedBlank), {}, kMbOk | kMbIconHand);
    else if (!m_strDocFailure.empty())
        ShowBox(owner, m_strDocFailure, {}, kMbOk | kMbIconHand);
    if (failed && !stop)
        return false;
    return !stop;
}

std::string CPrintEngine::PrintFailedText(int page, bool blankAfter)
{
    std::string text = kPrintJobFailedMessage;
    // Page 0 with blankAfter means that no page had been printed before the blank, so none is
    // named.
    if (blankAfter)
        text += page > 0 ? "\r\n\r\nThe blank page after page " + std::to_string(page) + " could not be printed."
                         : std::string("\r\n\r\nA blank page could not be printed.");
    else
        text += "\r\n\r\nPage " + std::to_string(page) + " could not be printed.";
    return text;
}

// ---- the print dialog ----------------------------------------------------------

CPrintDialog::CPrintDialog(CPrintEngine& engine, SPrintDlg& pd, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_pd(pd)
{
    setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QVBoxLayout(this);
    auto* printer = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerForm = new QFormLayout(printer);
    m_pName = new QComboBox(printer);
    m_pName->setObjectName(QStringLiteral("printerName"));
    for (const std::string& name : qvprint::Printers().PrinterNames())
        m_pName->addItem(QString::fromStdString(name));
    // A name that is not in the list leaves the box on the entry it already shows.
    if (pd.deviceName)
        m_pName->setCurrentText(QString::fromStdString(*pd.deviceName));
    printerForm->addRow(QStringLiteral("&Name:"), m_pName);
    m_pToFile = new QCheckBox(QStringLiteral("Print to fi&le"), printer);
    m_pToFile->setChecked(pd.flags & kPdPrintToFile);
    printerForm->addRow(m_pToFile);
    layout->addWidget(printer);

    auto* range = new QGroupBox(QStringLiteral("Print range"), this);
    auto* rangeForm = new QFormLayout(range);
    m_pAll = new QRadioButton(QStringLiteral("&All"), range);
    m_pPages = new QRadioButton(QStringLiteral("Pa&ges"), range);
    m_pAll->setChecked(!(pd.flags & kPdPageNums));
    m_pPages->setChecked(pd.flags & kPdPageNums);
    m_pFrom = new QSpinBox(range);
    m_pTo = new QSpinBox(range);
    // Page limits below 1 are raised to 1, and the spin boxes hold the values set next within this
    // range.
    for (QSpinBox* box : {m_pFrom, m_pTo})
        box->setRange(std::max(pd.minPage, 1), std::max(pd.maxPage, 1));
    m_pFrom->setValue(pd.fromPage == 0xFFFF ? pd.minPage : pd.fromPage);
    m_pTo->setValue(pd.toPage == 0xFFFF ? pd.maxPage : pd.toPage);
    rangeForm->addRow(m_pAll);
    rangeForm->addRow(m_pPages);
    rangeForm->addRow(QStringLiteral("&from:"), m_pFrom);
    rangeForm->addRow(QStringLiteral("&to:"), m_pTo);
    layout->addWidget(range);

    auto* copies = new QGroupBox(QStringLiteral("Copies"), this);
    auto* copiesForm = new QFormLayout(copies);
    m_pCopies = new QSpinBox(copies);
    m_pCopies->setRange(1, 9999);
    m_pCopies->setValue(std::max(engine.m_nCopies, 1));
    m_pCollate = new QCheckBox(QStringLiteral("C&ollate"), copies);
    m_pCollate->setChecked(pd.flags & kPdCollate);
    copiesForm->addRow(QStringLiteral("Number of &copies:"), m_pCopies);
    copiesForm->addRow(m_pCollate);
    layout->addWidget(copies);

    auto* duplex = new QGroupBox(QStringLiteral("Manual duplexing"), this);
    auto* duplexLayout = new QVBoxLayout(duplex);
    m_pManual = new QCheckBox(QStringLiteral("Perform &manual duplexing"), duplex);
    m_pManual->setObjectName(QString::number(kIdManualDuplex));
    m_pReverse = new QCheckBox(QStringLiteral("&Reverse order of back pages"), duplex);
    m_pReverse->setObjectName(QString::number(kIdReverseBackPages));
    duplexLayout->addWidget(m_pManual);
    duplexLayout->addWidget(m_pReverse);
    layout->addWidget(duplex);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrintDialog::reject);
    layout->addWidget(buttons);

    // The boxes are filled before the signals are connected; otherwise choosing the initial
    // printer would already run OnPrinterChanged and load its settings again.
    ShowDuplexSettings();
    connect(m_pName, &QComboBox::currentTextChanged, this, [this] { OnPrinterChanged(); });
    connect(m_pManual, &QCheckBox::toggled, this, [this](bool on) { m_pReverse->setEnabled(on); });
}

void CPrintDialog::ShowDuplexSettings()
{
    m_pManual->setChecked(m_engine.m_bManualDuplex != 0);
    m_pReverse->setChecked(m_engine.m_bManualDuplexReverse != 0);
    m_pReverse->setEnabled(m_pManual->isChecked());
}

// Manual duplex is stored per printer, so another printer brings its own settings. The engine's
// name and settings change at once, not only when the dialog is accepted.
void CPrintDialog::OnPrinterChanged()
{
    m_engine.m_strPrinterName = FromQString(m_pName->currentText().left(260));
    m_engine.Load();
    ShowDuplexSettings();
}

// Writes the choices to both sides: duplex, collation and copies to the engine, where
// CreatePrinterDC and PrintRange read them, and printer, range and flags to the record for
// SetupPrinter.
void CPrintDialog::accept()
{
    m_engine.m_bManualDuplex = m_pManual->isChecked() ? 1 : 0;
    m_engine.m_bManualDuplexReverse = m_pReverse->isChecked() ? 1 : 0;
    m_engine.m_bCollate = m_pCollate->isChecked() ? 1 : 0;
    m_engine.m_nCopies = m_pCopies->value();
    const std::string chosen = FromQString(m_pName->currentText());
    // A device mode belongs to its printer, so another printer gets its own defaults. With the
    // same printer the prepared mode stays.
    if (m_pd.deviceName != chosen) {
        m_pd.deviceName = chosen;
        SDevMode mode;
        if (qvprint::Printers().GetDefaultDevMode(chosen, mode))
            m_pd.devMode = mode;
    }
    // Only the three flags the dialog shows are cleared and set anew; the others in the record
    // stay as they were.
    m_pd.flags &= ~(kPdPrintToFile | kPdPageNums | kPdCollate);
    if (m_pToFile->isChecked())
        m_pd.flags |= kPdPrintToFile;
    if (m_pCollate->isChecked())
        m_pd.flags |= kPdCollate;
    if (m_pPages->isChecked()) {
        m_pd.flags |= kPdPageNums;
        m_pd.fromPage = m_pFrom->value();
        // A range entered backwards shrinks to its first page: from 5 to 3 becomes 5 to 5.
        m_pd.toPage = std::max(m_pTo->value(), m_pFrom->value());
    }
    // The record keeps the number the user entered even when CreatePrinterDC hands the copies to
    // the driver and sets m_nCopies to 1.
    m_pd.copies = m_pCopies->value();
    QDialog::accept();
}
