// The printers of the system, as the print engine asks for them: the default
// printer, each printer's capabilities and defaults, information contexts
// and printer contexts for a device mode. The system's own printers come
// from Qt PrintSupport (CUPS); a printer context prints to a file (PDF) when
// its document names an output file. Tests install printers of their own
// (CPdfPrinters) through SetPrinterSystem.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/print/dc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace platform::fs {
class FileReplacement;
}

namespace qvprint {

// Device-mode fields and values.
inline constexpr uint32_t kDmCopies = 0x00000100;
inline constexpr uint32_t kDmDuplex = 0x00001000;
inline constexpr uint32_t kDmTTOption = 0x00004000;
inline constexpr uint32_t kDmCollate = 0x00008000;
inline constexpr int16_t kDmDupSimplex = 1;
inline constexpr int16_t kDmDupVertical = 2;    // long edge
inline constexpr int16_t kDmDupHorizontal = 3;  // short edge
inline constexpr int16_t kDmTTBitmap = 1;       // TrueType fonts printed as graphics
inline constexpr int16_t kDmTTDownload = 2;

struct SDevMode {
    std::string deviceName;
    uint32_t fields = 0;
    int16_t copies = 1;
    int16_t duplex = kDmDupSimplex;
    int16_t collate = 0;
    int16_t ttOption = kDmTTDownload;
    bool operator==(const SDevMode&) const = default;
};

// What a printer's driver can do.
struct SPrinterCaps {
    uint32_t fields = kDmCopies | kDmCollate;  // the device-mode fields it supports
    bool duplex = false;
    int maxCopies = 1;
    bool collate = false;
    SDeviceCaps device;
};

// The printer the system's own list always ends with: it writes a PDF file
// the user names (print to file), so that a machine without a print queue
// still prints. It is the default printer when the system names none.
inline constexpr char kPdfFilePrinterName[] = "Print to PDF";

class IPrinterSystem {
public:
    virtual ~IPrinterSystem() = default;
    // A printer that can only print to a file.
    virtual bool PrintsToFileOnly(const std::string&) { return false; }
    // Empty: no default printer.
    virtual std::string DefaultPrinter() = 0;
    virtual std::vector<std::string> PrinterNames() = 0;
    // False when there is no such printer.
    virtual bool GetCaps(const std::string& name, SPrinterCaps& caps) = 0;
    virtual bool GetDefaultDevMode(const std::string& name, SDevMode& mode) = 0;
    // Null when the printer is unknown or the context cannot be made.
    virtual std::unique_ptr<CDC> CreateDC(const std::string& name, const SDevMode& mode) = 0;
    virtual std::unique_ptr<CDC> CreateIC(const std::string& name) = 0;
};

// The printers in use: those installed last, else the system's own.
IPrinterSystem& Printers();
// Installs printers (null: the system's own again); answers those before.
std::shared_ptr<IPrinterSystem> SetPrinterSystem(std::shared_ptr<IPrinterSystem> printers);

// A printer context over a QPrinter (owned). StartDoc with an output file
// prints to that file as PDF (so does a PDF printer with a file of its
// own): the document is written to a temporary beside the file and put in
// its place through the file layer's replacement when EndDoc has it whole,
// so the file is never seen half written and a failed or aborted print
// leaves the one there before as it was. A new file gets the mode every
// saved file gets (0666 less the umask), an existing one keeps its own.
class CPrinterDC : public CDC {
public:
    explicit CPrinterDC(std::unique_ptr<QPrinter> printer);
    ~CPrinterDC() override;

    // False when the printer cannot start, or the temporary beside the
    // output file cannot be made (errno tells why).
    bool StartDoc(const std::string& title, const std::string& outputFile) override;
    bool StartPage() override;
    bool EndPage() override;
    // False when the document could not be finished or the file not put in
    // place (errno tells why); the output file is then as it was.
    bool EndDoc() override;
    // Ends the document; what was printed to a file is dropped and the file
    // is left as it was.
    bool AbortDoc() override;

    QPrinter& Printer() { return *m_printer; }
    // The capabilities of a printer as set up.
    static SDeviceCaps CapsOf(QPrinter& printer);

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    // The temporary an output file is written to, until EndDoc.
    std::unique_ptr<platform::fs::FileReplacement> m_output;
    bool m_bInDoc = false;
    int m_nPages = 0;
};

// Printers that print to PDF files, with the capabilities given: every
// document goes to its output file, or to the printer's own file when it
// names none.
class CPdfPrinters : public IPrinterSystem {
public:
    struct SPrinter {
        std::string name;
        SPrinterCaps caps;
        std::string file;  // output when a document names none
        int dpi = 300;
    };
    explicit CPdfPrinters(std::vector<SPrinter> printers, std::string defaultPrinter);

    std::string DefaultPrinter() override { return m_default; }
    std::vector<std::string> PrinterNames() override;
    bool GetCaps(const std::string& name, SPrinterCaps& caps) override;
    bool GetDefaultDevMode(const std::string& name, SDevMode& mode) override;
    std::unique_ptr<CDC> CreateDC(const std::string& name, const SDevMode& mode) override;
    std::unique_ptr<CDC> CreateIC(const std::string& name) override;

    // The last device mode a context was made with.
    const SDevMode& LastDevMode() const { return m_lastMode; }

private:
    const SPrinter* Find(const std::string& name) const;
    std::vector<SPrinter> m_printers;
    std::string m_default;
    SDevMode m_lastMode;
};

}  // namespace qvprint
