// FreeImage plug-in "PDF": each page of a PDF file rendered through the PDF
// kit as a 24-bit bitmap, at 300 dpi, or at screen resolution (96 dpi) for
// loads made for display, where the registry's PIXEL_LIMIT may shrink it.
// The file is read only through the I/O functions FreeImage gives; nothing
// is ever written.
#include "image/imagemanager.h"
#include "image/plugins.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "platform/pdf/pdfkit.h"
#include "platform/registry/registry.h"
#include "util/imagekind.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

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

struct FIPDF {
    FreeImageIO* io = nullptr;
    fi_handle handle = nullptr;
    uint64_t length = 0;
    std::unique_ptr<platform::pdf::Document> doc;
};

void Report(const std::string& text) { QvImage::ReportPluginMessage(QvImage::g_pdfFormat, text); }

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
    return Guarded("FreeImage Open() PDF plugin ecountered an unknown exception.", static_cast<void*>(nullptr),
                   [&]() -> void* {
                       auto data = std::make_unique<FIPDF>();
                       data->io = io;
                       data->handle = handle;
                       long length = -1;
                       if (io->seek_proc(handle, 0, SEEK_END) == 0) length = io->tell_proc(handle);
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
                       return data.release();
                   });
}

void DLL_CALLCONV Close(FreeImageIO*, fi_handle, void* data) {
    SDLOG_DEBUG("PluginPDF Close");
    std::unique_ptr<FIPDF> owned(static_cast<FIPDF*>(data));
    Guarded("FreeImage Close() PDF plugin ecountered an unknown exception.", 0, [&] {
        if (!owned) {
            Report("FreeImage Close() PDF plugin data is invalid");
            return 0;
        }
        SDLogPPDebug("PluginPDF: Calling FPDF_CloseDocument");
        owned->doc.reset();
        return 0;
    });
}

int DLL_CALLCONV PageCount(FreeImageIO*, fi_handle, void* data) {
    SDLOG_DEBUG("PluginPDF PageCount");
    auto* pdf = static_cast<FIPDF*>(data);
    if (!pdf) {
        Report("FreeImage PageCount() PDF plugin data is invalid");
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


// The kit draws R G B rows from the top; FreeImage keeps its rows from the
// bottom in its own channel order. One pass does both (the kit's RGB
// drawing and this pass cost less than its drawing in BGR).
void ToFreeImageLayout(FIBITMAP* dib) {
    const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    auto swapChannels = [width](BYTE* row) {
        if (FI_RGBA_RED == 0) return;
        for (unsigned x = 0; x < width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    };
    for (unsigned top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        BYTE* a = FreeImage_GetScanLine(dib, static_cast<int>(top));
        BYTE* b = FreeImage_GetScanLine(dib, static_cast<int>(bottom));
        std::swap_ranges(a, a + width * 3, b);
        swapChannels(a);
        swapChannels(b);
    }
    if (height % 2) swapChannels(FreeImage_GetScanLine(dib, static_cast<int>(height / 2)));
}

FIBITMAP* RenderPage(FIPDF* pdf, int page, int flags) {
    float scale = (flags & kLoadForDisplay) ? kDisplayScale : kPrintScale;
    SDLogPPDebugF("PluginPDF: fPDFScale = %f", scale);
    if (!pdf) {
        Report(std::string(kFailResource) +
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

    FIBITMAP* dib = headerOnly ? FreeImage_AllocateHeader(TRUE, width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK)
                               : FreeImage_Allocate(width, height, 24);
    if (!dib) {
        SDLogPPErrorF("FreeImage_Allocate( %d, %d, 24) failed.", width, height);
        Report(std::string(kFailResource) + "FreeImage Load() PDF plugin failed to create bitmap. FreeImage_Allocate failed.");
        return nullptr;
    }
    if (!headerOnly) {
        if (!pdf->doc->Render(page, width, height, FreeImage_GetBits(dib), FreeImage_GetPitch(dib))) {
            SDLogPPErrorF("PluginPDF: rendering page %d failed: %s", page, pdf->doc->LastError().c_str());
            FreeImage_Unload(dib);
            Report(std::string(kFailResource) +
                   "FreeImage Load() PDF plugin failed to create bitmap. The page could not be rendered.");
            return nullptr;
        }
        ToFreeImageLayout(dib);
    }
    FreeImage_SetDotsPerMeterX(dib, static_cast<unsigned>(FreeImage_GetDotsPerMeterX(dib) * scale));
    FreeImage_SetDotsPerMeterY(dib, static_cast<unsigned>(FreeImage_GetDotsPerMeterY(dib) * scale));
    QvImage::CImageManager::SetOriginalRes(dib, 300.0);
    SDLogPPDebug("PluginPDF: Calling FPDF_ClosePage");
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
