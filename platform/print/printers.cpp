/*
 * Looks printers up by name and builds contexts for them, either from the queues Qt reports or
 * from a fixed table of PDF printers. A request for the file printer's name goes to the table;
 * other names are looked up in Qt anew on each call. Both routes set up a QPrinter, apply the
 * device mode and hand the printer to a CPrinterDC, which runs the job: StartDoc, then StartPage
 * and EndPage per page, then EndDoc or AbortDoc. The base context draws through a painter only
 * between StartDoc and the end of the document. Output to a file goes to a temporary that EndDoc
 * commits.
 */
#include "platform/print/printers.h"

#include "platform/fs/fs.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cstdio>

namespace qvprint {

namespace {

// Applies just the settings whose bit is set in mode.fields; the others stay as the QPrinter has
// them. A default SDevMode, with fields 0, therefore changes nothing.
void ApplyDevMode(QPrinter& printer, const SDevMode& mode)
{
    if (mode.fields & kDmDuplex) {
        switch (mode.duplex) {
        case kDmDupVertical: printer.setDuplex(QPrinter::DuplexLongSide); break;
        case kDmDupHorizontal: printer.setDuplex(QPrinter::DuplexShortSide); break;
        default: printer.setDuplex(QPrinter::DuplexNone); break;
        }
    }
    // A count below one is raised to one: 0 and -3 both give a single copy.
    if (mode.fields & kDmCopies)
        printer.setCopyCount(std::max<int>(mode.copies, 1));
    if (mode.fields & kDmCollate)
        printer.setCollateCopies(mode.collate != 0);
}

// The printers CUPS offers through Qt, and the PDF file printer after them.
class CSystemPrinters : public IPrinterSystem {
public:
    // The table holds one entry. Each method tests for its name before asking Qt, so a queue with
    // the same name would be hidden by it.
    CSystemPrinters() : m_pdf({PdfFilePrinter()}, kPdfFilePrinterName) {}

    std::string DefaultPrinter() override
    {
        const std::string queue = QPrinterInfo::defaultPrinterName().toStdString();
        return queue.empty() ? std::string(kPdfFilePrinterName) : queue;
    }

    std::vector<std::string> PrinterNames() override
    {
        std::vector<std::string> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        names.push_back(kPdfFilePrinterName);
        return names;
    }

    bool PrintsToFileOnly(const std::string& name) override { return name == kPdfFilePrinterName; }

    // An unknown name leaves caps untouched; a known one overwrites it whole.
    bool GetCaps(const std::string& name, SPrinterCaps& caps) override
    {
        if (PrintsToFileOnly(name))
            return m_pdf.GetCaps(name, caps);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull())
            return false;
        caps = {};
        caps.fields = kDmCopies | kDmCollate | kDmDuplex | kDmTTOption;
        const auto modes = info.supportedDuplexModes();
        caps.duplex = modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide) ||
                      modes.contains(QPrinter::DuplexAuto);
        // CUPS makes copies and collates them for every queue.
        caps.maxCopies = 9999;
        caps.collate = true;
        QPrinter printer(info, QPrinter::HighResolution);
        caps.device = CPrinterDC::CapsOf(printer);
        return true;
    }

    // The mode flags copies and collation too, so applying it unchanged sets one copy, uncollated,
    // whatever the queue's own defaults are. A default duplex mode of DuplexAuto is reported as
    // simplex.
    bool GetDefaultDevMode(const std::string& name, SDevMode& mode) override
    {
        if (PrintsToFileOnly(name))
            return m_pdf.GetDefaultDevMode(name, mode);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull())
            return false;
        mode = {};
        mode.deviceName = name;
        mode.fields = kDmCopies | kDmCollate | kDmDuplex | kDmTTOption;
        switch (info.defaultDuplexMode()) {
        case QPrinter::DuplexLongSide: mode.duplex = kDmDupVertical; break;
        case QPrinter::DuplexShortSide: mode.duplex = kDmDupHorizontal; break;
        default: mode.duplex = kDmDupSimplex; break;
        }
        return true;
    }

    std::unique_ptr<CDC> CreateDC(const std::string& name, const SDevMode& mode) override
    {
        if (PrintsToFileOnly(name))
            return m_pdf.CreateDC(name, mode);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        ApplyDevMode(*printer, mode);
        return std::make_unique<CPrinterDC>(std::move(printer));
    }

    std::unique_ptr<CDC> CreateIC(const std::string& name) override
    {
        if (PrintsToFileOnly(name))
            return m_pdf.CreateIC(name);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull())
            return nullptr;
        // The QPrinter is needed just to read its resolution and page layout; the context keeps
        // the resulting numbers, so the printer may go at the end of the call.
        QPrinter printer(info, QPrinter::HighResolution);
        return CDC::ForInformation(CPrinterDC::CapsOf(printer));
    }

private:
    static CPdfPrinters::SPrinter PdfFilePrinter()
    {
        CPdfPrinters::SPrinter printer;
        printer.name = kPdfFilePrinterName;
        // Without kDmDuplex here, the default mode made from these fields lacks the bit as well,
        // and ApplyDevMode then leaves the duplex setting alone.
        printer.caps.fields = kDmCopies | kDmCollate | kDmTTOption;
        printer.caps.maxCopies = 1;
        printer.dpi = 600;
        return printer;
    }

    CPdfPrinters m_pdf;
};

std::shared_ptr<IPrinterSystem>& Installed()
{
    static std::shared_ptr<IPrinterSystem> installed;
    return installed;
}

}  // namespace

// The reference is borrowed: an installed system lives only as long as some shared_ptr holds it,
// so don't keep the reference across a call to SetPrinterSystem.
IPrinterSystem& Printers()
{
    static CSystemPrinters system;
    if (Installed())
        return *Installed();
    return system;
}

// The caller receives the previous owner pointer and can pass it back later to restore it.
// Dropping it may destroy that system.
std::shared_ptr<IPrinterSystem> SetPrinterSystem(std::shared_ptr<IPrinterSystem> printers)
{
    return std::exchange(Installed(), std::move(printers));
}

// The base is initialised before m_printer, so CapsOf reads the printer while the parameter still
// owns it. With a null painter the context answers as an information context until StartDoc.
CPrinterDC::CPrinterDC(std::unique_ptr<QPrinter> printer) : CDC(nullptr, CapsOf(*printer)), m_printer(std::move(printer))
{
}

CPrinterDC::~CPrinterDC()
{
    if (m_bInDoc)
        (void)AbortDoc();  // a document left open has nobody to tell
}

// Both axes share one resolution, and sizes are pixels at it. A Letter sheet at 300 dpi with
// quarter-inch margins gives 2550 x 3300 physical, 2400 x 3150 printable and offsets of 75.
SDeviceCaps CPrinterDC::CapsOf(QPrinter& printer)
{
    SDeviceCaps caps;
    const int dpi = printer.resolution();
    caps.dpiX = dpi;
    caps.dpiY = dpi;
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    caps.physicalWidth = full.width();
    caps.physicalHeight = full.height();
    caps.horzRes = paint.width();
    caps.vertRes = paint.height();
    caps.offsetX = paint.left();
    caps.offsetY = paint.top();
    return caps;
}

bool CPrinterDC::StartDoc(const std::string& title, const std::string& outputFile)
{
    if (m_bInDoc)
        return false;
    m_printer->setDocName(QString::fromStdString(title));
    std::string file = outputFile;
    // A PDF printer's own file stands in when the document names none, and takes the same route
    // through a temporary.
    if (file.empty() && m_printer->outputFormat() == QPrinter::PdfFormat)
        file = m_printer->outputFileName().toStdString();
    if (!file.empty()) {
        auto output = std::make_unique<platform::fs::FileReplacement>();
        if (const int e = output->Begin(file); e != 0) {
            errno = e;
            return false;
        }
        m_output = std::move(output);
        // Set outright because Qt infers PDF from a .pdf suffix, which the temporary's name need
        // not have.
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(QString::fromStdString(m_output->TempPath()));
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        // Nothing was attached yet, so dropping the painter and the temporary returns the context
        // to its state between documents.
        if (m_output) {
            m_output->Abandon();
            m_output.reset();
        }
        return false;
    }
    m_bInDoc = true;
    m_nPages = 0;
    AttachPainter(m_painter.get());
    return true;
}

bool CPrinterDC::StartPage()
{
    if (!m_bInDoc)
        return false;
    // The painter's first page is open from the start.
    if (m_nPages > 0 && !m_printer->newPage())
        return false;
    // Counted once the page is open. For three pages newPage() runs twice, before the second and
    // the third.
    ++m_nPages;
    ApplyState();
    return true;
}

// The page break waits for the next StartPage, so the last page is not followed by a blank one.
bool CPrinterDC::EndPage()
{
    return m_bInDoc;
}

bool CPrinterDC::EndDoc()
{
    if (!m_bInDoc)
        return false;
    // Cleared first: the document is over whether or not the steps below succeed, and the
    // destructor must not abort it again.
    m_bInDoc = false;
    // The base holds a plain pointer to the painter, so it is detached before the painter is
    // destroyed.
    AttachPainter(nullptr);
    // Ending the painter finishes writing the temporary, so it must come before Commit().
    const bool ended = m_painter->end();
    m_painter.reset();
    if (!m_output)
        return ended;
    const std::unique_ptr<platform::fs::FileReplacement> output = std::move(m_output);
    if (!ended) {
        output->Abandon();
        errno = EIO;
        return false;
    }
    if (const int e = output->Commit(); e != 0) {
        errno = e;
        return false;
    }
    return true;
}

bool CPrinterDC::AbortDoc()
{
    if (!m_bInDoc)
        return false;
    m_bInDoc = false;
    AttachPainter(nullptr);
    m_printer->abort();
    m_painter->end();
    m_painter.reset();
    if (m_output) {
        // Abandoned after the painter has ended, since the painter writes to the temporary until
        // then.
        m_output->Abandon();
        m_output.reset();
    }
    return true;
}

CPdfPrinters::CPdfPrinters(std::vector<SPrinter> printers, std::string defaultPrinter)
    : m_printers(std::move(printers)), m_default(std::move(defaultPrinter))
{
}

std::vector<std::string> CPdfPrinters::PrinterNames()
{
    std::vector<std::string> names;
    for (const SPrinter& printer : m_printers)
        names.push_back(printer.name);
    return names;
}

// The match is exact and the first of duplicate names wins. The pointer stays valid because
// m_printers does not change after construction.
const CPdfPrinters::SPrinter* CPdfPrinters::Find(const std::string& name) const
{
    for (const SPrinter& printer : m_printers) {
        if (printer.name == name)
            return &printer;
    }
    return nullptr;
}

namespace {
// Builds a fresh QPrinter per call, so a mode applied for one context does not reach the next.
std::unique_ptr<QPrinter> PdfPrinter(const CPdfPrinters::SPrinter& entry)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(entry.dpi);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    printer->setOutputFileName(QString::fromStdString(entry.file));
    return printer;
}
}  // namespace

bool CPdfPrinters::GetCaps(const std::string& name, SPrinterCaps& caps)
{
    const SPrinter* printer = Find(name);
    if (!printer)
        return false;
    caps = printer->caps;
    // The device part given in the entry is replaced by values computed from the Letter page and
    // the entry's dpi. The temporary QPrinter lives until the end of the statement.
    caps.device = CPrinterDC::CapsOf(*PdfPrinter(*printer));
    return true;
}

bool CPdfPrinters::GetDefaultDevMode(const std::string& name, SDevMode& mode)
{
    if (!Find(name))
        return false;
    mode = {};
    mode.deviceName = name;
    mode.fields = Find(name)->caps.fields;
    return true;
}

std::unique_ptr<CDC> CPdfPrinters::CreateDC(const std::string& name, const SDevMode& mode)
{
    const SPrinter* printer = Find(name);
    if (!printer)
        return nullptr;
    // Recorded as passed, before ApplyDevMode clamps the copies; a request for an unknown printer
    // leaves the earlier record in place.
    m_lastMode = mode;
    auto qprinter = PdfPrinter(*printer);
    ApplyDevMode(*qprinter, mode);
    return std::make_unique<CPrinterDC>(std::move(qprinter));
}

std::unique_ptr<CDC> CPdfPrinters::CreateIC(const std::string& name)
{
    const SPrinter* printer = Find(name);
    if (!printer)
        return nullptr;
    return CDC::ForInformation(CPrinterDC::CapsOf(*PdfPrinter(*printer)));
}

}  // namespace qvprint
