// The FreeImage plug-in for JBIG2 files: reads pages through the JBIG2 kit,
// writes one-page files with its encoder. It reads and writes only through
// the FreeImage I/O functions it is given, reports every failure through
// ReportPluginMessage and lets nothing escape into FreeImage.
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "image/jbig2common.h"
#include "image/plugins.h"
#include "platform/jbig2/jb2index.h"
#include "util/imagekind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Extension returns a pointer into this string, so it must live as long as the plug-in and stay
// unchanged once JBig2Init has filled it.
std::string g_extensions;

void Report(const CSDException* e) { QvImage::ReportPluginMessage(QvImage::g_jbig2Format, e->GetError()); }

// Used by the catch-all handlers, where no exception object is at hand; the entry's name is all
// the message can tell.
void ReportUnknown(const char* entry) {
    QvImage::ReportPluginMessage(QvImage::g_jbig2Format, std::string("FreeImage ") + entry +
                                                             "() JBIG2 plugin ecountered an unknown exception.");
}

const char* DLL_CALLCONV Format() {
    SDLOG_DEBUG("PluginJBIG2::Format");
    return "JBIG2";
}

const char* DLL_CALLCONV Description() {
    SDLOG_DEBUG("PluginJBIG2::Description");
    return "Joint Bi-level Image Group 2";
}

const char* DLL_CALLCONV Extension() {
    SDLOG_DEBUG("PluginJBIG2::Extension");
    return g_extensions.c_str();
}

// The FreeImageIO pointer itself serves as the plug-in's data. Nothing is allocated, so Close has
// nothing to free, and the other entries ignore the data argument.
void* DLL_CALLCONV Open(FreeImageIO* io, fi_handle, BOOL) {
    SDLOG_DEBUG("PluginJBIG2::Open");
    return io;
}

void DLL_CALLCONV Close(FreeImageIO*, fi_handle, void*) { SDLOG_DEBUG("PluginJBIG2::Close"); }

// Opens a document of its own just to read the page count. Every failure is reported and answered
// with 0 pages.
int DLL_CALLCONV PageCount(FreeImageIO* io, fi_handle handle, void*) {
    SDLOG_DEBUG("PluginJBIG2::PageCount");
    // Declared outside the try block so that the one JB2_Document_End below serves both success
    // and failure.
    JB2_Handle_Document document = nullptr;
    int32_t count = 0;
    try {
        CFIJB2DecompressorSource source(io, handle);
        // Counting pages passes neither an allocator nor a message callback, unlike Decompress, so
        // the kit's messages are not logged from here.
        const JB2_Error started = JB2_Document_Start(
            &document, nullptr, nullptr, nullptr, nullptr,
            [](unsigned char* b, size_t o, size_t n, void* s) {
                return s ? static_cast<JBIG2::CDecompressorSource*>(s)->Read(b, o, n) : size_t(0);
            },
            &source, nullptr, nullptr);
        if (started != JB2_OK || !document)
            JBIG2::RaiseError("Decompress", started, " starting document");
        if (JB2_Error e = JB2_Document_Get_Property(document, JB2_Property_Number_Of_Pages, &count))
            JBIG2::RaiseError("Decompress", e, " retrieving property", " 'Number Of Pages'");
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer; e holds it while Report reads its text.
        const auto e = TakeException(caught);
        Report(e.get());
        // Reset because the property call may have stored something before it failed.
        count = 0;
    } catch (...) {
        ReportUnknown("PageCount");
        count = 0;
    }
    JB2_Document_End(&document);
    SDLogPPDebugF("Returning page count %d", count);
    return count;
}

// Looks only at the first 8 bytes, which must equal the JBIG2 file id. A failed seek or a file
// shorter than 8 bytes is simply not valid and is not reported.
BOOL DLL_CALLCONV Validate(FreeImageIO* io, fi_handle handle) {
    SDLOG_DEBUG("PluginJBIG2::Validate");
    int valid = 0;
    try {
        uint8_t id[8];
        if (io && io->seek_proc(handle, 0, SEEK_SET) == 0 && io->read_proc(id, 1, 8, handle) == 8)
            valid = std::memcmp(id, qvjb2::kFileId, 8) == 0;
    } catch (...) {
        ReportUnknown("Validate");
        valid = 0;
    }
    SDLogPPDebugF("Returning Validate value of %d", valid);
    return valid;
}

// Returns a bitmap the caller must unload, or null after the failure has been reported. A page
// that was only partly decoded is freed by the destination's destructor.
FIBITMAP* DLL_CALLCONV Load(FreeImageIO* io, fi_handle handle, int page, int, void*) {
    SDLOG_DEBUG("PluginJBIG2::Load");
    try {
        CFIJB2DecompressorSource source(io, handle);
        CFIBitmapJB2DecompressorDestination destination;
        // Declared last so that it is destroyed first: its document refers to the source, which
        // must still exist when it is closed.
        JBIG2::CDecompressor decompressor;
        // FreeImage passes -1 when the caller names no page; that becomes page 0, the first.
        decompressor.Decompress(source, page == -1 ? 0 : page, destination);
        return destination.TakeBitmap();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e.get());
    } catch (...) {
        ReportUnknown("Load");
    }
    return nullptr;
}

// The page and flags arguments are ignored: one page is written with the default options of
// CCompressor.
BOOL DLL_CALLCONV Save(FreeImageIO* io, FIBITMAP* bitmap, fi_handle handle, int, int, void*) {
    SDLOG_DEBUG("PluginJBIG2::Save");
    try {
        // A null bitmap is refused here, before the source's getters would pass it to FreeImage.
        // The exception is caught below, so it is reported like any other failure.
        if (!bitmap)
            JBIG2::RaiseError("Compress", 0, " unsupported colourspace");
        CFIBitmapJB2CompressorSource source(bitmap);
        CFIJB2CompressorDestination destination(io, handle);
        JBIG2::CCompressor compressor;
        compressor.Compress(source, destination);
        return TRUE;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e.get());
    } catch (...) {
        ReportUnknown("Save");
    }
    return FALSE;
}

}  // namespace

// FreeImage calls this once at registration.
void JBig2Init(Plugin* plugin, int format_id) {
    // The number is kept because error reports, SaveBitmapToFile and IsJbig2Format all need it.
    QvImage::g_jbig2Format = format_id;
    plugin->format_proc = Format;
    plugin->description_proc = Description;
    plugin->extension_proc = Extension;
    // FreeImage takes a null entry as a feature the plug-in does not offer.
    plugin->regexpr_proc = nullptr;
    plugin->open_proc = Open;
    plugin->close_proc = Close;
    plugin->pagecount_proc = PageCount;
    plugin->pagecapability_proc = nullptr;
    plugin->load_proc = Load;
    plugin->save_proc = Save;
    plugin->validate_proc = Validate;
    plugin->mime_proc = nullptr;
    plugin->supports_export_bpp_proc = nullptr;
    plugin->supports_export_type_proc = nullptr;
    plugin->supports_icc_profiles_proc = nullptr;
    plugin->supports_no_pixels_proc = nullptr;
    g_extensions = QvImage::PluginExtensionList(kImageKindJbig2);
}
