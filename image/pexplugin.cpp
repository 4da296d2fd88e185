// The portable exhibit plug-in: FreeImage opens a .pex package as a
// multi-page image whose pages are the pages of its image members. The
// package is read only through the I/O functions FreeImage gives (a C
// stream over them); members are extracted into the package reader's own
// folder and read by handle. Per open package the aux data and the open
// multi-page member are kept, so a page flip costs one page.
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "image/imagemanager.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tiffpages.h"
#include "platform/registry/registry.h"
#include "util/xfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <strings.h>

namespace reg = platform::registry;
using namespace QvImage;

namespace {

constexpr const char* kDamaged = "<OpenContentErr>eOpenFailContentDamaged</OpenContentErr>";
constexpr const char* kResource = "<OpenContentErr>eOpenFailResource</OpenContentErr>";
// A limit below this floor is raised to it, so PIXEL_LIMIT = 1000 acts as 53856. The floor applies
// only to a limit that is set: 0 or a missing value still means no limit.
constexpr uint32_t kMinPixelLimit = 53856;
constexpr uint32_t kMinDpiLimit = 32;

uint32_t g_pixelLimit = 0;
// Dots per metre, the unit FreeImage bitmaps carry, though the registry value is in DPI. As with
// g_pixelLimit, 0 means no limit, and PEXInit sets both.
uint32_t g_dpmLimit = 0;

void Report(const std::string& text)
{
    ReportPluginMessage(g_pexFormat, text);
}

// A C stream over FreeImage's I/O functions.
struct IoCookie {
    FreeImageIO* io;
    fi_handle handle;
};

ssize_t CookieRead(void* c, char* buffer, size_t size)
{
    auto* k = static_cast<IoCookie*>(c);
    // read_proc takes a 32-bit count. Without the cap a request of 4 GiB would be cut to 0 bytes,
    // and the C library would take the 0 returned for the end of the file. A capped read is just a
    // short one, and the library asks again for the rest.
    if (size > 0x7FFFFFFF)
        size = 0x7FFFFFFF;
    return ssize_t(k->io->read_proc(buffer, 1, unsigned(size), k->handle));
}

int CookieSeek(void* c, off64_t* offset, int whence)
{
    auto* k = static_cast<IoCookie*>(c);
    // seek_proc tells only success or failure, while the stream needs the position reached, so
    // tell_proc supplies it through offset.
    if (k->io->seek_proc(k->handle, long(*offset), whence) != 0)
        return -1;
    *offset = k->io->tell_proc(k->handle);
    return 0;
}

// The handle belongs to FreeImage, so closing the stream must leave it open.
int CookieClose(void*) { return 0; }

// The stream keeps the cookie's address, not a copy. The IoCookie must therefore stay where it is
// for as long as the stream is open, and a change made to it in place redirects all later reads.
FILE* StreamOver(IoCookie* cookie)
{
    cookie_io_functions_t f{};
    f.read = CookieRead;
    f.seek = CookieSeek;
    f.close = CookieClose;
    return fopencookie(cookie, "rb", f);
}


// The member open for paging.
struct OpenMember {
    // -1 while no member is open. Of tiff and multi at most one is in use; with neither, file
    // holds a single-page image that LoadPage decodes directly.
    int entry = -1;
    int format = FIF_UNKNOWN;
    std::unique_ptr<XFile> file;
    FIMULTIBITMAP* multi = nullptr;
    // Page sizes of a multi-page member, read only for the formats PageTable::Checks names and
    // consulted before a page is decoded.
    PageTable pages;
    // A TIFF member's pages, read with libtiff.
    TiffPageReader tiff;

    // Both multi and tiff read through file, so they are closed before it is reset. Everything
    // returns to its initial state, so a second call does nothing; ~PexData relies on this, as the
    // member's own destructor calls Close again.
    void Close()
    {
        if (multi)
            FreeImage_CloseMultiBitmap(multi, 0);
        multi = nullptr;
        tiff.Close();
        file.reset();
        pages.Clear();
        entry = -1;
        format = FIF_UNKNOWN;
    }
    ~OpenMember() { Close(); }
};

// All that is held for one open package. FreeImage carries it as the plug-in's data pointer
// between Open and Close, and g_kept owns it between a Close and the next Open. It lives on the
// heap and is not moved, because stream points at cookie inside it.
struct PexData {
    uint64_t fingerprint = 0;
    IoCookie cookie;
    FILE* stream = nullptr;
    std::unique_ptr<CPEXFile> pex;
    CPexAuxData aux;
    bool auxRead = false;
    OpenMember member;

    // The order follows who reads from whom: the member's file was extracted by pex, and pex reads
    // through stream. The cookie is a plain field, so it is still there while fclose runs.
    ~PexData()
    {
        member.Close();
        pex.reset();
        if (stream)
            std::fclose(stream);
    }
    // Reads the aux data on first need and remembers only success, so a failed read is tried again
    // at the next call. PageCount and LoadPage both come through here and do not depend on which
    // of them runs first.
    bool ReadAux()
    {
        if (!auxRead)
            auxRead = pex->ReadAuxData(&aux, 5);
        return auxRead;
    }
};

// FreeImage opens and closes a multi-page file's plug-in data around every
// page it locks. The package last closed is kept, and taken again by the
// next Open of the same bytes, so a page flip does not extract the member
// and read its directories again. The bytes are told by the file's length
// and its last 64 KiB (the archive's directory, with every member's CRC).
// A plain pointer: freed by ShutdownImageLibrary, never by a static
// destructor, which could run after the file layer's own are gone.
PexData* g_kept = nullptr;

// Takes ownership of data and frees the package kept before, so at most one is held. The two are
// never the same object, since Open empties g_kept when it hands a package out. Null just releases
// the kept one.
void Keep(PexData* data)
{
    delete g_kept;
    g_kept = data;
}

uint64_t Fingerprint(FreeImageIO* io, fi_handle handle)
{
    const long at = io->tell_proc(handle);
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    if (io->seek_proc(handle, 0, SEEK_END) == 0) {
        const long length = io->tell_proc(handle);
        mix(reinterpret_cast<const unsigned char*>(&length), sizeof length);
        // A file of up to 64 KiB is hashed whole. One of 200 KiB is hashed from offset 136 KiB to
        // its end, after its length.
        const long tail = std::min<long>(length, 64 * 1024);
        std::vector<unsigned char> bytes(size_t(tail > 0 ? tail : 0));
        if (tail > 0 && io->seek_proc(handle, length - tail, SEEK_SET) == 0)
            mix(bytes.data(), io->read_proc(bytes.data(), 1, unsigned(tail), handle));
    }
    // Puts the position back where the caller had it, since the same handle is then used to open
    // the package.
    io->seek_proc(handle, at, SEEK_SET);
    return hash;
}

// Builds a package over the handle, or gives null when the stream or the reader cannot be made;
// whatever was built by then is freed with data. It reports nothing itself and lets exceptions
// through, so Open can complain where Validate stays quiet.
std::unique_ptr<PexData> OpenPackage(FreeImageIO* io, fi_handle handle)
{
    auto data = std::make_unique<PexData>();
    data->cookie = {io, handle};
    data->stream = StreamOver(&data->cookie);
    if (!data->stream)
        return nullptr;
    data->pex = CPEXFileFactory::OpenImagePEXFileFromStream(data->stream);
    if (!data->pex)
        return nullptr;
    return data;
}

// Tests for the signature of a ZIP member's header at the current position and then restores that
// position. An archive without members begins with another signature and is turned down, as is a
// file shorter than four bytes.
bool LooksLikeZip(FreeImageIO* io, fi_handle handle)
{
    unsigned char sig[4] = {};
    const long at = io->tell_proc(handle);
    const unsigned got = io->read_proc(sig, 1, 4, handle);
    io->seek_proc(handle, at, SEEK_SET);
    return got == 4 && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4;
}

const char* DLL_CALLCONV Format() { return "PEX"; }
const char* DLL_CALLCONV Description() { return "Portable Exhibit Format"; }
const char* DLL_CALLCONV Extension() { return "pex"; }

// Returns the kept package when the fingerprint matches, else opens a new one. Either way
// FreeImage holds the result until Close. No exception may pass into FreeImage, so each is turned
// into a message and a null result.
void* DLL_CALLCONV Open(FreeImageIO* io, fi_handle handle, BOOL)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    try {
        const uint64_t fingerprint = Fingerprint(io, handle);
        if (g_kept && g_kept->fingerprint == fingerprint) {
            // The same package again: it reads through this call's handle.
            g_kept->cookie = {io, handle};
            std::fseek(g_kept->stream, 0, SEEK_SET);
            // Emptying g_kept passes ownership to FreeImage. Another Open before this one's Close
            // then builds its own package, and two opens never share one.
            return std::exchange(g_kept, nullptr);
        }
        if (auto data = OpenPackage(io, handle)) {
            data->fingerprint = fingerprint;
            return data.release();
        }
        Report(std::string(kDamaged) + "FreeImage Open() unable to open PEX file.");
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e->GetError());
    } catch (...) {
        Report("FreeImage Open() PEX plugin ecountered an unknown exception.");
    }
    return nullptr;
}

void DLL_CALLCONV Close(FreeImageIO*, fi_handle, void* data)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!data) {
        Report("FreeImage Close() PEX plugin data is invalid");
        return;
    }
    Keep(static_cast<PexData*>(data));
}

int DLL_CALLCONV PageCount(FreeImageIO*, fi_handle, void* data)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!data) {
        Report("FreeImage PageCount() PEX plugin data is invalid");
        return 0;
    }
    int count = 0;
    try {
        auto* d = static_cast<PexData*>(data);
        if (!d->ReadAux()) {
            Report(std::string(kDamaged) + "FreeImage PageCount() PEX plugin unable to read PEX AuxData");
        } else {
            // The sum of the entries' counts, which Load can reach.
            uint64_t total = 0;
            // A null entry counts as no pages, just as in MapPage, so the two agree on which page
            // numbers exist. The 64-bit sum does not wrap: two entries of 3,000,000,000 pages give
            // 6,000,000,000, returned as 2147483647.
            for (const auto& p : d->aux.Pages)
                total += p ? p->Pages : 0;
            count = int(std::min<uint64_t>(total, 0x7FFFFFFF));
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e->GetError());
    } catch (...) {
        Report("FreeImage PageCount() PEX plugin ecountered an unknown exception.");
    }
    SDLogPPDebugF("Returning page count of %d", count);
    return count;
}

BOOL DLL_CALLCONV Validate(FreeImageIO* io, fi_handle handle)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    BOOL result = FALSE;
    // The cheap signature test comes first, so that files of other kinds are turned away without
    // setting up a stream and a package reader.
    if (!LooksLikeZip(io, handle))
        return FALSE;
    try {
        SDLogPPDebug("Opening CPEXFileFactory::OpenImagePEXFileWithHandle");
        // The package opened here is only a trial: it is destroyed as soon as the condition is
        // evaluated and does not go to g_kept.
        if (OpenPackage(io, handle)) {
            SDLogPPDebug("Validate PEX returning TRUE");
            result = TRUE;
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);  // not ours to open: no report while FreeImage asks every plug-in
    } catch (...) {
        Report("FreeImage Validate() PEX plugin ecountered an unknown exception.");
    }
    SDLogPPDebugF("Returning PEX Validate value of %d", int(result));
    return result;
}

// Entry and page inside it of package page n, through the entries' counts.
bool MapPage(const CPexAuxData& aux, int n, int& entry, int& inner)
{
    if (n < 0)
        return false;
    uint64_t first = 0;
    for (size_t i = 0; i < aux.Pages.size(); ++i) {
        const uint32_t pages = aux.Pages[i] ? aux.Pages[i]->Pages : 0;
        // With counts 3, 0 and 2, page 3 is past entry 0 (3 < 3 fails) and past the empty entry 1,
        // and falls in entry 2 (3 < 5) as inner page 0. An entry without pages, null ones
        // included, can never be chosen.
        if (uint64_t(n) < first + pages) {
            entry = int(i);
            inner = int(uint64_t(n) - first);
            return true;
        }
        first += pages;
    }
    return false;
}

FIBITMAP* LimitForDisplay(FIBITMAP* b, uint32_t nativeDpi)
{
    float scale = 1.0f;
    const unsigned dpm = FreeImage_GetDotsPerMeterX(b);
    const unsigned w = FreeImage_GetWidth(b), h = FreeImage_GetHeight(b);
    if (g_dpmLimit && dpm > g_dpmLimit)
        scale = float(g_dpmLimit) / float(dpm);
    unsigned rw = w, rh = h;
    if (scale != 1.0f) {
        rw = unsigned(w * scale);
        rh = unsigned(h * scale);
    }
    // Scaling the height to sqrt(limit * rh / rw) keeps the proportions and brings the area to the
    // limit. For 2000 x 1000 and a limit of 500000 that is sqrt(250000) = 500, a factor of 0.5,
    // giving 1000 x 500. It multiplies the resolution factor, as rw and rh are already reduced by
    // that.
    if (g_pixelLimit && rw && rh && uint64_t(rw) * rh > g_pixelLimit)
        scale *= float(std::sqrt(double(g_pixelLimit) * rh / rw) / rh);
    if (scale == 1.0f) {
        if (nativeDpi)
            CImageManager::SetOriginalRes(b, nativeDpi);
        return b;
    }
    const int nw = std::max(1, int(w * scale)), nh = std::max(1, int(h * scale));
    FIBITMAP* r = FreeImage_Rescale(b, nw, nh, FILTER_BOX);
    if (!r) {
        SDLogPPErrorF("FreeImage_Rescale(pDib, %d, %d, FILTERBOX) failed.", nw, nh);
        Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to rescale bitmap.");
        return b;
    }
    FreeImage_SetDotsPerMeterX(r, unsigned(dpm * scale));
    FreeImage_SetDotsPerMeterY(r, unsigned(FreeImage_GetDotsPerMeterY(b) * scale));
    // The resolution from before the shrinking is recorded: the aux data's if given, else the
    // bitmap's own, turned from dots per metre into DPI (11811 * 0.0254 is about 300).
    CImageManager::SetOriginalRes(r, nativeDpi ? double(nativeDpi) : dpm * 0.0254);
    FreeImage_Unload(b);
    return r;
}

FIBITMAP* LoadPage(PexData& d, int page, int flags)
{
    if (!d.ReadAux()) {
        Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to read PEX AuxData.");
        return nullptr;
    }
    int entry = 0, inner = 0;
    if (!MapPage(d.aux, page, entry, inner)) {
        Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to get PEX image file.");
        return nullptr;
    }
    // Not null, because MapPage only picks entries with at least one page.
    const CPexAuxDataPage* info = d.aux.Pages[size_t(entry)].get();
    const uint32_t nativeDpi = info->NativeDPI;
    OpenMember& m = d.member;
    // Pages of the same entry reuse the open member; another entry closes it first. The new entry
    // number is stored only once its file is open, and later failures call Close, which resets it
    // to -1, so the next load starts over.
    if (m.entry != entry) {
        m.Close();
        std::string path;
        if (!d.pex->GetFile(uint32_t(entry), path)) {
            Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to get PEX image file.");
            return nullptr;
        }
        const FREE_IMAGE_FORMAT f = FreeImage_GetFIFFromFilename(path.c_str());
        if (!IsImageTableFormat(f) || f == g_pexFormat)
            return nullptr;  // not a kind of the table (a package inside a package is refused too)
        m.file = std::make_unique<XFile>();
        if (!m.file->Open(path, kXFileModeRead)) {
            m.Close();
            Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to get PEX image file.");
            return nullptr;
        }
        m.entry = entry;
        m.format = f;
        if (f == FIF_TIFF) {
            if (!m.tiff.Open(*m.file)) {
                Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to read the TIFF directories.");
                m.Close();
                return nullptr;
            }
        } else if (CQvImageFIImpl::IsMultiPage(f)) {
            if (PageTable::Checks(f)) {
                XFile scan;
                if (scan.Open(path, kXFileModeRead))
                    m.pages.Read(scan, f);
            }
            m.file->Seek(0, 0);
            // The flags matter to the PDF plug-in, which chooses its rendering resolution by them;
            // other formats are opened with 0.
            m.multi = FreeImage_OpenMultiBitmapFromHandle(f, XFileIO(), m.file.get(), f == g_pdfFormat ? flags : 0);
            if (!m.multi) {
                SDLogPPError("FreeImage_OpenMultiBitmap failed.");
                Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to load MultiBitmap.");
                m.Close();
                return nullptr;
            }
        }
    }
    FIBITMAP* result = nullptr;
    if (m.tiff.IsOpen()) {
        const TiffDirectory* t = m.tiff.Directory(inner);
        // The size comes from the directory, so an oversized page is refused before it is decoded.
        // The member stays open for its other pages.
        if (!t || !PagePixelsAllowed(t->width, t->height)) {
            Report(std::string(kResource) + "FreeImage Load() PEX plugin page too large.");
            return nullptr;
        }
        std::string why;
        result = m.tiff.Load(inner, why);
        if (!result) {
            Report(std::string(kDamaged) + "FreeImage Load() PEX plugin unable to load the TIFF page. " + why);
            return nullptr;
        }
        if (nativeDpi)
            CImageManager::SetOriginalRes(result, nativeDpi);
    } else if (m.multi) {
        const PageInfo* t = m.pages.Page(inner);
        if (PageTable::Checks(m.format) && (!t || !PagePixelsAllowed(t->width, t->height))) {
            Report(std::string(kResource) + "FreeImage Load() PEX plugin page too large.");
            return nullptr;
        }
        FIBITMAP* locked = FreeImage_LockPage(m.multi, inner);
        if (!locked) {
            SDLogPPErrorF("FreeImage_LockPage(pMbDib, %d) failed.", inner);
            Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to lock MultiBitmap page.");
            return nullptr;
        }
        // The locked bitmap belongs to multi, so the caller gets a copy, made before the unlock.
        // FALSE tells FreeImage the page was not changed.
        result = FreeImage_Clone(locked);
        FreeImage_UnlockPage(m.multi, locked, FALSE);
        if (!result) {
            SDLogPPError("FreeImage_Clone(pDib) failed.");
            Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to clone MultiBitmap page.");
            return nullptr;
        }
        if (nativeDpi)
            CImageManager::SetOriginalRes(result, nativeDpi);
    } else {
        const auto f = FREE_IMAGE_FORMAT(m.format);
        PageSize refused;
        result = LoadWithinCeiling(f, XFileIO(), m.file.get(), 0, &refused);
        // A width here means the page was refused for its size; a null result without one is some
        // other failure, which is also logged.
        if (refused.width) {
            Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to load bitmap.");
            return nullptr;
        }
        if (!result) {
            SDLogPPErrorF("FreeImage_Load(%d, member) failed. The file may be too large to load.", int(f));
            Report(std::string(kResource) + "FreeImage Load() PEX plugin unable to load bitmap.");
            return nullptr;
        }
        // Bit 1 marks a load for display, and only this branch applies the limits. On other loads
        // the bitmap keeps its full size.
        if (flags & 1) {
            result = LimitForDisplay(result, nativeDpi);
        } else if (nativeDpi) {
            CImageManager::SetOriginalRes(result, nativeDpi);
        }
    }
    return result;
}

FIBITMAP* DLL_CALLCONV Load(FreeImageIO*, fi_handle, int page, int flags, void* data)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!data) {
        Report("FreeImage Load() PEX plugin data is invalid.");
        return nullptr;
    }
    FIBITMAP* result = nullptr;
    try {
        // A negative page number stands for the first page; FreeImage passes -1 when it loads the
        // file as a single image.
        result = LoadPage(*static_cast<PexData*>(data), page < 0 ? 0 : page, flags);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        Report(e->GetError());
    } catch (...) {
        Report("FreeImage Load() PEX plugin ecountered an unknown exception.");
    }
    SDLogPPDebugF("Load %s", result ? "success" : "failure");
    return result;
}

// Gives 0 for a value that is missing, of another type or of another size, which the caller treats
// like a stored 0: no limit.
uint32_t ReadLimit(reg::HKEY key, const char* name)
{
    uint32_t type = 0, value = 0, size = 4;
    if (reg::QueryValue(key, name, &type, reinterpret_cast<uint8_t*>(&value), &size) != reg::ERROR_SUCCESS ||
        type != reg::REG_DWORD || size != 4)
        return 0;
    return value;
}

}  // namespace

void PEXInit(Plugin* plugin, int formatId)
{
    g_pexFormat = formatId;
    plugin->format_proc = Format;
    plugin->description_proc = Description;
    plugin->extension_proc = Extension;
    plugin->open_proc = Open;
    plugin->close_proc = Close;
    plugin->pagecount_proc = PageCount;
    plugin->load_proc = Load;
    plugin->validate_proc = Validate;

    // Cleared before the key is opened, so that the early return below leaves no limit in force.
    g_pixelLimit = 0;
    g_dpmLimit = 0;
    reg::HKEY key = nullptr;
    const auto status = reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Quovella", reg::KEY_READ, &key);
    if (status != reg::ERROR_SUCCESS) {
        SDLogPPWarn("Failed to open HKEY_CURRENT_USER\\Software\\Quovella, CRegKey::Open() returned " +
                    std::to_string(int(status)));
        return;
    }
    if (uint32_t pixels = ReadLimit(key, "PIXEL_LIMIT")) {
        g_pixelLimit = std::max(pixels, kMinPixelLimit);
        SDLogPPInfo("Pixel limit found. Bitmaps will be limited to " + std::to_string(g_pixelLimit) + " pixels.");
    } else {
        SDLogPPInfo("Pixel limit not found, bitmaps will not be limited.");
    }
    if (uint32_t dpi = ReadLimit(key, "DPI_LIMIT")) {
        dpi = std::max(dpi, kMinDpiLimit);
        SDLogPPInfo("DPI limit found, bitmaps will be limited to " + std::to_string(dpi) + " DPI.");
        // The added 1 makes up for rounding. At 96 DPI the product is 3779.52, and this gives
        // 3780, the figure a 96 DPI bitmap carries when rounded; plain truncation to 3779 would
        // have such a bitmap rescaled for nothing.
        g_dpmLimit = uint32_t(dpi * 39.37 + 1);
    } else {
        SDLogPPInfo("DPI limit not found, bitmaps will not be limited.");
    }
    reg::CloseKey(key);
}

namespace QvImage {
void ReleaseKeptPexPackage() { Keep(nullptr); }
uint32_t PexPixelLimit() { return g_pixelLimit; }
uint32_t PexDpmLimit() { return g_dpmLimit; }
}  // namespace QvImage
