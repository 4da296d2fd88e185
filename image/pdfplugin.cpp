// FreeImage plug-in "PDF": each page of a PDF file rendered through the PDF
// kit as a 24-bit bitmap, at 300 dpi, or at screen resolution (96 dpi) for
// loads made for display, where the registry's PIXEL_LIMIT may shrink it.
// The file is read only through the I/O functions FreeImage gives; nothing
// is ever written.
#include "image/imagedefaults.h"
#include "image/imagemanager.h"
#include "image/pdfpages.h"
#include "image/plugins.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "adapters/pdf/pdfkit.h"
#include "platform/registry/registry.h"
#include "util/imagekind.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// FreeImage's own plug-ins make header-only bitmaps with this; the library
// exports it without declaring it in its public header.
extern "C" FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeader(BOOL header_only, int width, int height, int bpp,
                                                          unsigned red_mask, unsigned green_mask,
                                                          unsigned blue_mask);

namespace {

namespace reg = platform::registry;

constexpr const char* kFailDamaged = "<OpenContentErr>eOpenFailContentDamaged</OpenContentErr>";
constexpr const char* kFailResource = "<OpenContentErr>eOpenFailResource</OpenContentErr>";
constexpr int kLoadForDisplay = 0x1;
constexpr float kPrintScale = 300.0f / 72.0f;
constexpr float kDisplayScale = 96.0f / 72.0f;
constexpr uint32_t kSmallestPixelLimit = 53856;

std::string g_extensions;  // "pdf", the image-file table's list with ',' for '|'
double g_pixelLimit = 0;   // square points at display scale; 0: none
// FreeImage goes on after an Open that failed: PageCount, Load and Close
// come without data. The open's reason must stay the last message, so they
// complain of missing data only when no Open failed before them.
bool g_openFailed = false;

struct FIPDF {
    FreeImageIO* io = nullptr;
    fi_handle handle = nullptr;
    uint64_t length = 0;
    uint64_t fingerprint = 0;
    std::unique_ptr<platform::pdf::Document> doc;
};

// FreeImage opens and closes a multi-page file's plug-in data around every
// page it locks. The document last closed is kept, and taken again by the
// next Open of the same bytes (told by the file's length and its first and
// last 64 KiB: the header, the last cross-reference section and trailer),
// so that turning a page neither parses the file again nor loads its fonts
// and draws its glyphs anew. A plain pointer: freed by
// ShutdownImageLibrary, never by a static destructor.
FIPDF* g_kept = nullptr;

void Keep(FIPDF* data) {
    delete g_kept;
    g_kept = data;
}

uint64_t Fingerprint(FreeImageIO* io, fi_handle handle, long length) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    mix(reinterpret_cast<const unsigned char*>(&length), sizeof length);
    constexpr long kSpan = 64 * 1024;
    std::vector<unsigned char> bytes(static_cast<size_t>(std::min(length, kSpan)));
    for (long at : {0L, std::max(0L, length - kSpan)}) {
        if (bytes.empty() || io->seek_proc(handle, at, SEEK_SET) != 0) continue;
        mix(bytes.data(), io->read_proc(bytes.data(), 1, static_cast<unsigned>(bytes.size()), handle));
    }
    return hash;
}

void Report(const std::string& text) { QvImage::ReportPluginMessage(QvImage::g_pdfFormat, text); }

// Reports a missing-data complaint unless it only follows a failed Open.
void ReportMissingData(const std::string& text) {
    if (g_openFailed)
        SDLogPPDebugF("PluginPDF: no data after a failed Open (%s)", text.c_str());
    else
        Report(text);
}

// What the application exception says, or the entry point's own text for
// anything else; nothing is let through to FreeImage.
template <typename Result, typename Body>
Result Guarded(const char* unknownText, Result failed, Body body) {
    try {
        return body();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e->GetError());
    } catch (...) {
        Report(unknownText);
    }
    return failed;
}

const char* DLL_CALLCONV Format() { return "PDF"; }
const char* DLL_CALLCONV Description() { return "Portable Document Format"; }
const char* DLL_CALLCONV Extension() { return g_extensions.c_str(); }
BOOL DLL_CALLCONV SupportsNoPixels() { return TRUE; }

void* DLL_CALLCONV Open(FreeImageIO* io, fi_handle handle, BOOL) {
    SDLOG_DEBUG("PluginPDF Open");
    g_openFailed = true;  // until the document is open
    return Guarded("FreeImage Open() PDF plugin ecountered an unknown exception.", static_cast<void*>(nullptr),
                   [&]() -> void* {
                       long length = -1;
                       if (io->seek_proc(handle, 0, SEEK_END) == 0) length = io->tell_proc(handle);
                       const uint64_t fingerprint = length > 0 ? Fingerprint(io, handle, length) : 0;
                       if (g_kept && length > 0 && g_kept->length == static_cast<uint64_t>(length) &&
                           g_kept->fingerprint == fingerprint) {
                           // The same document again: it reads through this call's handle.
                           g_kept->io = io;
                           g_kept->handle = handle;
                           g_openFailed = false;
                           return std::exchange(g_kept, nullptr);
                       }
                       auto data = std::make_unique<FIPDF>();
                       data->io = io;
                       data->handle = handle;
                       data->fingerprint = fingerprint;
                       std::string why;
                       if (length > 0) {
                           data->length = static_cast<uint64_t>(length);
                           FIPDF* raw = data.get();
                           data->doc = platform::pdf::Document::Open(
                               data->length,
                               [raw](uint64_t position, void* buffer, size_t size) -> int64_t {
                                   if (position > static_cast<uint64_t>(LONG_MAX) ||
                                       raw->io->seek_proc(raw->handle, static_cast<long>(position), SEEK_SET) != 0)
                                       return -1;
                                   return raw->io->read_proc(buffer, 1, static_cast<unsigned>(size), raw->handle);
                               },
                               &why);
                       }
                       if (!data->doc) {
                           SDLogPPWarnF("PluginPDF: cannot open the document: %s", why.c_str());
                           Report(std::string(kFailDamaged) + "FreeImage Open() unable to open PDF document.");
                           return nullptr;
                       }
                       g_openFailed = false;
                       return data.release();
                   });
}

void DLL_CALLCONV Close(FreeImageIO*, fi_handle, void* data) {
    SDLOG_DEBUG("PluginPDF Close");
    std::unique_ptr<FIPDF> owned(static_cast<FIPDF*>(data));
    Guarded("FreeImage Close() PDF plugin ecountered an unknown exception.", 0, [&] {
        if (!owned) {
            ReportMissingData("FreeImage Close() PDF plugin data is invalid");
            return 0;
        }
        // Kept for the next page's Open; the one kept before is closed.
        SDLogPPDebug("PluginPDF: Calling FPDF_CloseDocument");
        Keep(owned.release());
        return 0;
    });
}

int DLL_CALLCONV PageCount(FreeImageIO*, fi_handle, void* data) {
    SDLOG_DEBUG("PluginPDF PageCount");
    auto* pdf = static_cast<FIPDF*>(data);
    if (!pdf) {
        ReportMissingData("FreeImage PageCount() PDF plugin data is invalid");
        return 0;
    }
    if (!pdf->doc) {
        Report("FreeImage PageCount() PDF plugin doc handle is invalid");
        return 0;
    }
    return std::max(pdf->doc->PageCount(), 0);
}

BOOL DLL_CALLCONV Validate(FreeImageIO* io, fi_handle handle) {
    SDLOG_DEBUG("PluginPDF Validate");
    return Guarded("FreeImage Validate() PDF plugin encountered an unknown exception.", FALSE, [&]() -> BOOL {
        SDLogPPDebug("Validate PDF seeking to start of file");
        if (io->seek_proc(handle, 0, SEEK_SET) != 0) return FALSE;
        SDLogPPDebug("Validate PDF reading PDF header");
        char header[4];
        if (io->read_proc(header, 1, 4, handle) != 4) return FALSE;
        SDLogPPDebug("Validate PDF comparing PDF header");
        BOOL valid = std::memcmp(header, "%PDF", 4) == 0;
        SDLogPPDebugF("Returning PDF Validate value of %d", valid);
        return valid;
    });
}


// The page as a 24-bit bitmap. With pixels, the bitmap is a header over
// memory of ours that is not cleared first (FreeImage_Allocate zero-fills,
// and the renderer paints the page white anyway): the memory *pixels holds
// when it fits, else new; without, FreeImage's own.
FIBITMAP* RenderPage(FIPDF* pdf, int page, int flags, QvImage::PdfPixels* pixels = nullptr) {
    QvImage::PdfPixels own;
    if (pixels) own = std::exchange(*pixels, {});
    float scale = (flags & kLoadForDisplay) ? kDisplayScale : kPrintScale;
    SDLogPPDebugF("PluginPDF: fPDFScale = %f", scale);
    if (!pdf) {
        ReportMissingData(std::string(kFailResource) +
                          "FreeImage Load() PDF plugin failed to create bitmap. Input data parameter NULL.");
        return nullptr;
    }
    if (!pdf->doc) {
        Report(std::string(kFailResource) + "FreeImage Load() PDF plugin failed to create bitmap. No FDF Doc handle.");
        return nullptr;
    }
    // FreeImage asks for page -1 when it loads a single-page image: the first.
    if (page < 0) page = 0;
    double w = 0, h = 0;
    if (!pdf->doc->PageSize(page, &w, &h)) {
        SDLogPPErrorF("FPDF_LoadPage(pFIPDF->hFPDFDoc, %d) failed: %s", page, pdf->doc->LastError().c_str());
        Report(std::string(kFailResource) +
               "FreeImage Load() PDF plugin failed to load PDF page. FPDF_LoadPage failed.");
        return nullptr;
    }
    if (scale != kPrintScale && g_pixelLimit > 0 && w * h > g_pixelLimit && w > 0 && h > 0)
        scale = static_cast<float>(scale * std::sqrt(g_pixelLimit * h / w) / h);
    int width = 0, height = 0;
    platform::pdf::PixelSize(w, h, scale, &width, &height);
    SDLogPPDebugF("PluginPDF: Bitmap dimensions %d x %d", width, height);
    // Sizes alone may be asked of any page; pixels only within the ceiling.
    bool headerOnly = (flags & FIF_LOAD_NOPIXELS) != 0;
    if (width <= 0 || height <= 0 ||
        (!headerOnly && !QvImage::PagePixelsAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))) {
        Report(std::string(kFailResource) + "FreeImage Load() PDF plugin failed to create bitmap. The page (" +
               std::to_string(width) + " x " + std::to_string(height) + " pixels) is too large.");
        return nullptr;
    }

    FIBITMAP* dib = nullptr;
    if (headerOnly) {
        own.reset();
        dib = FreeImage_AllocateHeader(TRUE, width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                       FI_RGBA_BLUE_MASK);
    } else if (pixels) {
        // FreeImage's own row length, as every reader of a page's DIB expects.
        const size_t pitch = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
        const size_t size = pitch * static_cast<size_t>(height);
        // A page much smaller than the one before does not keep its memory.
        if (own.size < size || own.size / 2 > size) {
            own.reset();
            own.bytes.reset(new (std::nothrow) uint8_t[size]);  // left uncleared
            own.size = own.bytes ? size : 0;
        }
        if (own.bytes)
            dib = FreeImage_ConvertFromRawBitsEx(FALSE, own.bytes.get(), FIT_BITMAP, width, height,
                                                 static_cast<int>(pitch), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                 FI_RGBA_BLUE_MASK, FALSE);
    } else {
        dib = FreeImage_Allocate(width, height, 24);
    }
    if (!dib) {
        SDLogPPErrorF("FreeImage_Allocate( %d, %d, 24) failed.", width, height);
        Report(std::string(kFailResource) + "FreeImage Load() PDF plugin failed to create bitmap. FreeImage_Allocate failed.");
        return nullptr;
    }
    if (!headerOnly) {
        // Drawn straight into the bitmap's rows: its top row is its last in
        // memory, and its channel order is the platform's (B G R here).
        BYTE* top = FreeImage_GetScanLine(dib, height - 1);
        const ptrdiff_t upward = -static_cast<ptrdiff_t>(FreeImage_GetPitch(dib));
        const auto order = FI_RGBA_RED == 2 ? platform::pdf::PixelOrder::BGR : platform::pdf::PixelOrder::RGB;
        if (!pdf->doc->Render(page, width, height, top, upward, order)) {
            SDLogPPErrorF("PluginPDF: rendering page %d failed: %s", page, pdf->doc->LastError().c_str());
            FreeImage_Unload(dib);
            Report(std::string(kFailResource) +
                   "FreeImage Load() PDF plugin failed to create bitmap. The page could not be rendered.");
            return nullptr;
        }
    }
    FreeImage_SetDotsPerMeterX(dib, static_cast<unsigned>(FreeImage_GetDotsPerMeterX(dib) * scale));
    FreeImage_SetDotsPerMeterY(dib, static_cast<unsigned>(FreeImage_GetDotsPerMeterY(dib) * scale));
    QvImage::CImageManager::SetOriginalRes(dib, 300.0);
    SDLogPPDebug("PluginPDF: Calling FPDF_ClosePage");
    if (pixels) *pixels = std::move(own);
    return dib;
}

FIBITMAP* DLL_CALLCONV Load(FreeImageIO*, fi_handle, int page, int flags, void* data) {
    SDLOG_DEBUG("PluginPDF Load");
    return Guarded("FreeImage Load() PDF plugin encountered an unknown exception.", static_cast<FIBITMAP*>(nullptr),
                   [&] { return RenderPage(static_cast<FIPDF*>(data), page, flags); });
}

BOOL DLL_CALLCONV Save(FreeImageIO*, FIBITMAP*, fi_handle, int, int, void*) {
    SDLOG_DEBUG("PluginPDF Save");
    return FALSE;  // a reader only
}

// PIXEL_LIMIT (a number, square points at 72 dpi) bounds display renderings.
void ReadPixelLimit() {
    g_pixelLimit = 0;
    reg::HKEY key = nullptr;
    reg::Status status = reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Quovella", reg::KEY_READ, &key);
    if (status != 0) {
        SDLogPPWarnF("Failed to open HKEY_CURRENT_USER\\Software\\Quovella, CRegKey::Open() returned %d", status);
        return;
    }
    reg::UniqueKey closer(key);
    uint32_t type = 0, value = 0, size = sizeof value;
    uint8_t bytes[4];
    if (reg::QueryValue(key, "PIXEL_LIMIT", &type, bytes, &size) == 0 && type == reg::REG_DWORD && size == 4)
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (value == 0) {
        SDLogPPInfo("PDF pixel limit not found. PDF bitmaps will not be limited.");
        return;
    }
    value = std::max(value, kSmallestPixelLimit);
    SDLogPPInfo("PDF pixel limit found. PDF bitmaps will be limited to " + std::to_string(value) +
                " pixels (@ 72 DPI).");
    g_pixelLimit = value * 0.75;
}

}  // namespace

void QvImage::ReleaseKeptPdfDocument() { Keep(nullptr); }

// The core's pages go through the plug-in's own entry points, so that the
// open, the kept document and every message are the plug-in's.
std::unique_ptr<QvImage::PdfPages> QvImage::PdfPages::Open(FreeImageIO* io, fi_handle handle) {
    void* data = ::Open(io, handle, TRUE);
    if (!data) return nullptr;
    return std::unique_ptr<PdfPages>(new PdfPages(data));
}

QvImage::PdfPages::~PdfPages() { Close(nullptr, nullptr, m_data); }

int QvImage::PdfPages::PageCount() const { return ::PageCount(nullptr, nullptr, m_data); }

FIBITMAP* QvImage::PdfPages::Load(int page, int flags, PdfPixels* pixels) {
    SDLOG_DEBUG("PluginPDF Load (own pixels)");
    return Guarded("FreeImage Load() PDF plugin encountered an unknown exception.", static_cast<FIBITMAP*>(nullptr),
                   [&] { return RenderPage(static_cast<FIPDF*>(m_data), page, flags, pixels); });
}

void PDFInit(Plugin* plugin, int format_id) {
    SDLOG_DEBUG("PDFInit");
    QvImage::g_pdfFormat = format_id;
    plugin->format_proc = Format;
    plugin->description_proc = Description;
    plugin->extension_proc = Extension;
    plugin->open_proc = Open;
    plugin->close_proc = Close;
    plugin->pagecount_proc = PageCount;
    plugin->load_proc = Load;
    plugin->save_proc = Save;
    plugin->validate_proc = Validate;
    plugin->supports_no_pixels_proc = SupportsNoPixels;
    g_extensions = QvImage::PluginExtensionList(kImageKindPdf);
    ReadPixelLimit();
}
