/*
 * Loads image files through FreeImage, libtiff or the PDF reader and holds the bitmap of the
 * current page. Load resets the old state, unpacks a PDF from its package if needed, detects the
 * format, opens the matching reader and then calls SetNewPage, which does the decoding. Which of
 * m_tiff, m_pdf and m_multi is set decides how a page is fetched; with none set the file is read
 * as a single image. m_bitmap is either owned or lent by m_multi, and m_bitmapLocked records
 * which, so it is let go through ReleaseBitmap or with the same care. Failures leave their reason
 * in one message text shared by all images.
 */
#include "image/qvimagefi.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "base/lascii.h"
#include "image/plugins.h"
#include "platform/fs/fs.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace QvImage;

namespace {

constexpr const char* kFISource = "QvImageFIImpl";

// A static inside a function is built on first use, so the text exists even if a message arrives
// during start-up. LastImageMessage hands out a reference to it, whose content changes with the
// next message.
std::string& MessageStore()
{
    static std::string text;
    return text;
}

// Replaces the first "%s" and copies the rest as it stands. The inserted text is not scanned, so a
// percent sign in a file name stays a plain character. A format without "%s" comes back unchanged.
std::string Format(const char* format, const std::string& a)
{
    std::string out;
    const char* p = std::strstr(format, "%s");
    if (!p)
        return format;
    out.assign(format, p);
    out += a;
    out += p + 2;
    return out;
}

}  // namespace

namespace QvImage {

const std::string& LastImageMessage() { return MessageStore(); }
void SetLastImageMessage(std::string text) { MessageStore() = std::move(text); }

}  // namespace QvImage

CQvImageFIImpl::CQvImageFIImpl(bool display) : CQvImage(display)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    Init(0);
}

CQvImageFIImpl::~CQvImageFIImpl()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    // Runs before the base destructor, while the readers and the file handle still exist, so that
    // the bitmap and the multi-page handle can be closed in order.
    Init(1);
}

// With close set, the bitmap and multi-page handle are released before the members are reset; the
// constructor passes 0 because nothing has been opened yet. Load passes 1 to drop the file before.
void CQvImageFIImpl::Init(int close)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (close) {
        // The bitmap goes first: a locked page can only be handed back while its multi-page handle
        // is open.
        ReleaseBitmap();
        if (m_multi)
            FreeImage_CloseMultiBitmap(m_multi, 0);
    }
    // The copy that CachePDF extracted belongs to this image and lasts until the next load or the
    // destructor.
    if (!m_tempCopy.empty()) {
        platform::fs::Current().Remove(m_tempCopy.c_str());
        m_tempCopy.clear();
    }
    CQvImage::Init();
    m_imageType = 0;
    m_format = FIF_UNKNOWN;
    m_multi = nullptr;
    m_bitmap = nullptr;
    m_bitmapLocked = false;
    m_pixels.reset();
    m_tiff.reset();
    m_pdf.reset();
    // Reset after the multi-page handle is closed and the TIFF and PDF readers are gone, since all
    // of them were opened on this file object.
    m_file.reset();
    m_pages.Clear();
}

void CQvImageFIImpl::ReleaseBitmap()
{
    // A locked page belongs to m_multi and must be unlocked, not unloaded; FALSE says that it was
    // not changed. Any other bitmap is owned here and is freed.
    if (m_bitmap && m_bitmapLocked && m_multi)
        FreeImage_UnlockPage(m_multi, m_bitmap, FALSE);
    else if (m_bitmap)
        FreeImage_Unload(m_bitmap);
    m_pixels.reset();  // only once the header over them is gone
    m_bitmap = nullptr;
    m_bitmapLocked = false;
}

int CQvImageFIImpl::IsMultiPage(int format)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (format == FIF_TIFF || format == FIF_ICO || format == FIF_GIF)
        return 1;
    for (int id : {g_jbig2Format, g_pdfFormat, g_pexFormat}) {
        if (id == FIF_UNKNOWN)
            break;
        if (format == id)
            return 1;
    }
    return 0;
}

// Each message replaces the one before, so only the last text of an operation survives. A null
// message is stored as an empty text.
void CQvImageFIImpl::OutputMessage(FREE_IMAGE_FORMAT format, const char* message)
{
    (void)format;
    SDLogPPDebug(__PRETTY_FUNCTION__);
    SetLastImageMessage(message ? message : "");
    QV_IMAGE_TRACE(LastImageMessage() + "\n", kFISource);
}

int CQvImageFIImpl::Load(std::string path, int page, ViewPropertiesPtr viewProperties, HilitesPtr hilites)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    SDLogPPDebugF("Loading file %s and page %d", path.c_str(), page);
    // Emptied before anything else, because the end of Load takes an empty text to mean that no
    // step gave a reason and then supplies a general one.
    SetLastImageMessage({});
    // Must come before m_fileName is set, as Init clears the name.
    Init(1);
    m_fileName = path;
    try {
        // May point m_fileName at an extracted PDF. From here on the file is opened by m_fileName,
        // while the messages in this method go on naming the path the caller gave.
        if (!CachePDF(path))
            return 0;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        // The package did not open; the reason is the message.
        SetLastImageMessage(Format("Unable to load file \"%s\". ", path) + e->GetError());
        return 0;
    }

    m_file = std::make_unique<XFile>();
    if (!m_file->Open(m_fileName, kXFileModeRead)) {
        m_file.reset();
        SetLastImageMessage(Format("Unable to load file \"%s\". It cannot be opened.", path));
        QV_IMAGE_TRACE(LastImageMessage(), kFISource);
        return 0;
    }
    const int f = FreeImage_GetFileTypeFromHandle(XFileIO(), m_file.get(), 0);
    // Detecting the type reads from the handle, so it is put back to the start for the reader that
    // follows.
    m_file->Seek(0, 0);
    SDLogPPDebugF("Loading file %s and page %d and format %d", path.c_str(), page, f);
    m_format = f;
    // The check stands before any reader is opened, so that a format outside the accepted list
    // gets no further than its signature.
    if (!IsImageTableFormat(f)) {
        m_file.reset();
        SetLastImageMessage(Format("Unable to load file \"%s\". It is not in the required format.", path));
        QV_IMAGE_TRACE(LastImageMessage(), kFISource);
        return 0;
    }
    m_multiPage = IsMultiPage(f);
    // The qualified call runs the base step, which installs the providers. It has to come before
    // SetNewPage, whose page-changed signal may lead listeners to ask for them.
    if (!CQvImage::Load(path, page, std::move(viewProperties), std::move(hilites)))
        return 0;

    if (f == FIF_TIFF) {
        // Read with libtiff: FreeImage sees only the directories it reads
        // soundly, one at a time.
        m_tiff = std::make_unique<TiffPageReader>();
        if (!m_tiff->Open(*m_file)) {
            SetLastImageMessage(Format("Unable to load file \"%s\". Its TIFF directories cannot be read.", path));
            QV_IMAGE_TRACE(LastImageMessage(), kFISource);
            return 0;
        }
        m_pageCount = m_tiff->Count();
    } else if (f == g_pdfFormat && g_pdfFormat != FIF_UNKNOWN) {
        m_pdf = PdfPages::Open(XFileIO(), m_file.get());
        if (m_pdf)
            m_pageCount = m_pdf->PageCount();
    } else if (m_multiPage) {
        if (PageTable::Checks(f)) {
            // The page sizes are scanned through a second file object, so the position of m_file,
            // which is handed to FreeImage next, is not disturbed. If this open fails, m_pages
            // stays empty and the pages of such a format are refused in SetNewPage.
            XFile scan;
            if (scan.Open(m_fileName, kXFileModeRead))
                m_pages.Read(scan, f);
        }
        m_multi = FreeImage_OpenMultiBitmapFromHandle(FREE_IMAGE_FORMAT(f), XFileIO(), m_file.get(),
                                                      IsDisplay() ? 1 : 0);
        if (m_multi) {
            m_pageCount = FreeImage_GetPageCount(m_multi);
            SDLogPPDebugF("FreeImage_OpenMultiBitmap opened successfully page count %d", m_pageCount);
        }
    } else {
        m_pageCount = 1;
    }
    // Init left m_page at -1, so page 0 counts as a change and is decoded. Asking for page -1
    // changes nothing and gives status 0.
    const int status = SetNewPage(page);
    if (!status && LastImageMessage().empty())
        SetLastImageMessage(Format("Unable to load file \"%s\". The page cannot be loaded.", path));
    return status;
}

bool CQvImageFIImpl::PageTooLarge(uint64_t width, uint64_t height, int page)
{
    // The ceiling itself is allowed: 20,000 x 7,000 is exactly 140,000,000 pixels and passes,
    // while 20,000 x 7,001 is refused. The page argument counts from 0 and the message from 1.
    if (PagePixelsAllowed(width, height))
        return false;
    SetLastImageMessage("Unable to load page " + std::to_string(page + 1) + " of file \"" + m_fileName +
                        "\". The page is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels).");
    QV_IMAGE_TRACE(LastImageMessage(), kFISource);
    return true;
}

FIBITMAP* CQvImageFIImpl::LoadSinglePage(int flags)
{
    // The handle from Load is reused when there is one; otherwise the file is opened again by
    // name.
    if (!m_file) {
        m_file = std::make_unique<XFile>();
        if (!m_file->Open(m_fileName, kXFileModeRead)) {
            m_file.reset();
            return nullptr;
        }
    }
    PageSize refused;
    FIBITMAP* b = LoadWithinCeiling(FREE_IMAGE_FORMAT(m_format), XFileIO(), m_file.get(), flags, &refused);
    // A width other than 0 marks a page that was refused for its size. PageTooLarge is called for
    // the message it stores, so its result is not used.
    if (refused.width)
        PageTooLarge(refused.width, refused.height, m_page);
    return b;
}

FIBITMAP* CQvImageFIImpl::LoadTiffPage(int n)
{
    // The size comes from the directory already read, so an oversized page is refused before its
    // pixels are decoded.
    const TiffDirectory* d = m_tiff->Directory(n);
    if (!d || PageTooLarge(d->width, d->height, n))
        return nullptr;
    std::string why;
    FIBITMAP* b = m_tiff->Load(n, why);
    if (!b) {
        SetLastImageMessage("Unable to load page " + std::to_string(n + 1) + " of file \"" + m_fileName + "\". " + why);
        QV_IMAGE_TRACE(LastImageMessage(), kFISource);
    }
    return b;
}

int CQvImageFIImpl::SetNewPage(int n)
{
    SDLogPPDebugF("CQvImageFIImpl::SetNewPage(%d)", n);
    int status = 0;
    // Turning to the current page does nothing: no decoding, no signal, and status 0 even if that
    // page is showing.
    if (n != m_page) {
        // Set before decoding, because LoadSinglePage names the page in its message through
        // m_page. The number is kept even when it is out of range; the bitmap is then null in the
        // branches that check it.
        m_page = n;
        if (m_tiff) {
            ReleaseBitmap();
            m_imageType = 0;
            if (n >= 0 && n < m_pageCount)
                SetBitmap(LoadTiffPage(n));
        } else if (m_pdf) {
            // The page before's pixels are drawn over by the next page
            // rather than freed and faulted in again.
            if (m_bitmap)
                FreeImage_Unload(m_bitmap);
            // ReleaseBitmap is not used here because it would also drop m_pixels, the buffer
            // passed on to the next page. The bitmap header must still go first, since it refers
            // to those pixels.
            m_bitmap = nullptr;
            m_imageType = 0;
            if (n >= 0 && n < m_pageCount)
                SetBitmap(m_pdf->Load(n, IsDisplay() ? 1 : 0, &m_pixels));
            else
                m_pixels.reset();
        } else if (m_multi) {
            if (m_bitmap) {
                QV_IMAGE_TRACE("Unlocking multipage", kFISource);
                ReleaseBitmap();
            }
            m_imageType = 0;
            if (n >= 0 && n < m_pageCount) {
                // A GIF page whose header could not be read has no size to
                // check: it is not handed to FreeImage either.
                const PageInfo* info = m_pages.Page(n);
                // A page with a known size is checked against the ceiling. Without one, it is
                // passed on only if its format is not among those the page table covers.
                const bool checked = info ? !PageTooLarge(info->width, info->height, n) : !PageTable::Checks(m_format);
                if (!info && PageTable::Checks(m_format))
                    SetLastImageMessage("Unable to load page " + std::to_string(n + 1) + " of file \"" + m_fileName +
                                        "\". Its header cannot be read.");
                if (checked) {
                    QV_IMAGE_TRACE("Locking multipage", kFISource);
                    FIBITMAP* locked = FreeImage_LockPage(m_multi, n);
                    if (locked && !IsDrawable(locked)) {
                        // A lent page is not ours to change: a drawable copy.
                        FIBITMAP* copy = MakeDrawable(FreeImage_Clone(locked));
                        // The lock is returned as soon as the copy is made. m_bitmapLocked stays
                        // false, so ReleaseBitmap later frees the copy as an owned bitmap.
                        FreeImage_UnlockPage(m_multi, locked, FALSE);
                        SetBitmap(copy);
                    } else {
                        SetBitmap(locked);
                        // Tells ReleaseBitmap to unlock this page rather than unload it. A failed
                        // lock leaves the flag false and m_bitmap null.
                        m_bitmapLocked = locked != nullptr;
                    }
                }
            }
        } else {
            // Reached for formats with one page, and also when the PDF or multi-page reader did
            // not open.
            QV_IMAGE_TRACE("Unload / Load single page", kFISource);
            ReleaseBitmap();
            // Flag 1 is passed only for an image made for display whose source is a PDF; other
            // loads get 0.
            const int flags = (IsPDFSource(m_fileName) && IsDisplay()) ? 1 : 0;
            SetBitmap(MakeDrawable(LoadSinglePage(flags)));
        }
        if (m_bitmap) {
            m_imageType = FreeImage_GetImageType(m_bitmap);
            status = 1;
        }
        // A page that fails is still the page turned to: views say that it
        // cannot be shown, and the pages around it still turn.
        m_pageChanged(m_page);
    }
    SDLogPPDebugF("CQvImageFIImpl::SetNewPage status %d", status);
    return status;
}

void CQvImageFIImpl::SetBitmap(FIBITMAP* bitmap)
{
    // Only stores the pointer. The caller must have released the previous bitmap, or it would
    // leak.
    m_bitmap = bitmap;
}

// Replaces the current bitmap with a copy of a DIB held in memory. The new bitmap is completed
// before the old one is released, so a refused DIB leaves the page as it was. File name, page
// number and page count are not changed, and no page signal is sent.
int CQvImageFIImpl::LoadFromBitmap(const void* packedDib, size_t size)
{
    SetLastImageMessage({});
    if (!packedDib || size < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER h;
    // Copied out because the caller's buffer need not be aligned for the structure.
    std::memcpy(&h, packedDib, sizeof h);
    const int64_t width = h.biWidth;
    // A negative height marks rows stored top-down. Widening before the negation keeps the
    // smallest 32-bit value from overflowing.
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    const unsigned bpp = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || width <= 0 || height <= 0 ||
        h.biCompression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) ||
        !PagePixelsAllowed(uint64_t(width), uint64_t(height)))
        return 0;
    // A colour count of 0 means a full table at 8 bits or less: 256 entries for 8 bits. Deeper
    // bitmaps have a table only if they state one, and it is skipped, not used.
    uint64_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : h.biClrUsed;
    if (bpp <= 8 && colours > (1u << bpp))
        return 0;
    if (colours > 256)
        return 0;
    // DIB rows are padded to 4 bytes: 101 pixels at 24 bits are 2,424 bits, which makes 76 words
    // or 304 bytes.
    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    const uint64_t bitsAt = uint64_t(h.biSize) + colours * 4;
    // The first test must come first: it keeps size - bitsAt from wrapping below zero. With a
    // 40-byte header and 256 colours the rows start at 40 + 1,024 = 1,064.
    if (bitsAt > size || stride * uint64_t(height) > size - bitsAt)
        return 0;
    FIBITMAP* b = FreeImage_Allocate(int(width), int(height), int(bpp));
    if (!b)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(packedDib);
    if (bpp <= 8) {
        RGBQUAD* pal = FreeImage_GetPalette(b);
        // The table may hold fewer colours than the depth allows, so the remaining entries are
        // made black rather than left to chance.
        std::memset(pal, 0, sizeof(RGBQUAD) * (1u << bpp));
        std::memcpy(pal, bytes + h.biSize, size_t(colours) * 4);
    }
    const unsigned pitch = FreeImage_GetPitch(b);
    for (int64_t y = 0; y < height; ++y) {
        // FreeImage rows run bottom-up, as a DIB with a positive height.
        const int64_t src = h.biHeight < 0 ? height - 1 - y : y;
        std::memcpy(FreeImage_GetScanLine(b, int(y)), bytes + bitsAt + uint64_t(src) * stride,
                    std::min<uint64_t>(pitch, stride));
    }
    // A negative resolution would become a huge unsigned number, so it is stored as 0, which
    // GetRes reports as 96 dpi.
    FreeImage_SetDotsPerMeterX(b, unsigned(std::max<int32_t>(0, h.biXPelsPerMeter)));
    FreeImage_SetDotsPerMeterY(b, unsigned(std::max<int32_t>(0, h.biYPelsPerMeter)));
    // Before the multi-page handle is closed, since a locked page has to be returned to it. The
    // readers are dropped afterwards because the bitmap no longer comes from them.
    ReleaseBitmap();
    if (m_multi) {
        FreeImage_CloseMultiBitmap(m_multi, 0);
        m_multi = nullptr;
    }
    m_tiff.reset();
    m_pdf.reset();
    SetBitmap(b);
    m_imageType = FreeImage_GetImageType(b);
    return 1;
}

// Remembers the answer for the last path asked, compared without case, so that repeated questions
// do not open the package again. An empty remembered path counts as no answer. For a package, the
// original name of its first page decides.
bool CQvImageFIImpl::IsPDFSource(const std::string& path)
{
    if (QVFC::AsciiEqualNoCase(path, m_pdfQuestion) && !m_pdfQuestion.empty())
        return m_pdfAnswer;
    m_pdfQuestion = path;
    m_pdfAnswer = false;
    if (QVFC::AsciiEndsWithNoCase(path, ".pdf"))
        m_pdfAnswer = true;
    if (QVFC::AsciiEndsWithNoCase(path, ".pex")) {
        try {
            auto pex = CPEXFileFactory::OpenImagePEXFile(path);
            CPexAuxData aux;
            if (pex && pex->ReadAuxData(&aux, 5) && aux.IsImage && !aux.Pages.empty()) {
                const CPexAuxDataPage* first = aux.Pages[0].get();
                if (first && QVFC::AsciiEndsWithNoCase(first->Original, ".pdf"))
                    m_pdfAnswer = true;
            }
        } catch (CSDException* caught) {
            // A package that does not open is not an error here: the exception is taken over and
            // the answer stays false.
            const auto e = TakeException(caught);
        }
    }
    return m_pdfAnswer;
}

// Returns 1 when loading can go on, also for files that are not packages and packages whose first
// page is not a PDF; both keep their name. For a PDF it extracts the file, copies it to a
// temporary file and makes that the file to load. On 0 the message is already set.
int CQvImageFIImpl::CachePDF(const std::string& p)
{
    if (!QVFC::AsciiEndsWithNoCase(p, ".pex"))
        return 1;
    auto pex = CPEXFileFactory::OpenImagePEXFile(p);  // throws CSDException*; Load catches it
    if (!pex) {
        SDLogPPError("Failed to open PEX file " + p);
        SetLastImageMessage(Format("Unable to load file \"%s\". It cannot be opened.", p));
        return 0;
    }
    CPexAuxData aux;
    if (!pex->ReadAuxData(&aux, 5)) {
        SDLogPPError("IPEXFile.ReadAuxData() failed.");
        SetLastImageMessage(Format("Unable to load file \"%s\". Its aux data cannot be read.", p));
        return 0;
    }
    if (aux.IsImage && !aux.Pages.empty()) {
        const CPexAuxDataPage* first = aux.Pages[0].get();
        if (!first) {
            SDLogPPError("CPexAuxData.GetPage(0) returned NULL, but CPexAuxData.GetPageCount() > 0");
            SetLastImageMessage(Format("Unable to load file \"%s\". Its page list is damaged.", p));
            return 0;
        }
        if (QVFC::AsciiEndsWithNoCase(first->Original, ".pdf")) {
            std::string x;
            if (!pex->GetFile(0, x)) {
                SDLogPPError("Failed to extract PDF file from PEX file " + p);
                SetLastImageMessage(Format("Unable to load file \"%s\". Its PDF cannot be extracted.", p));
                return 0;
            }
            std::string t = GetTempFolderPath();
            if (!t.empty() && t.back() != '/')
                t += '/';
            // The 4 passed to MakeTemp is the length of ".PDF", the part that follows the X
            // characters. Keeping that ending also lets IsPDFSource recognise the copy by its
            // name.
            t += "CachePDFXXXXXX.PDF";
            const int fd = platform::fs::Current().MakeTemp(t, 4);
            if (fd < 0) {
                SDLogPPError("Failed to copy PDF file for caching " + t);
                SetLastImageMessage(Format("Unable to load file \"%s\". No temporary copy can be made.", p));
                return 0;
            }
            (void)platform::fs::Current().Close(fd);  // nothing was written through it
            platform::fs::FileReplacement::Options options;
            if (platform::fs::ReplaceWithCopy(x, t, options) != 0) {
                // The temporary file already exists at this point and m_tempCopy does not know it
                // yet, so Init would not remove it.
                platform::fs::Current().Remove(t.c_str());
                SDLogPPError("Failed to copy PDF file for caching " + t);
                SetLastImageMessage(Format("Unable to load file \"%s\". No temporary copy can be made.", p));
                return 0;
            }
            m_fileName = t;
            // Marks the file for removal in Init. It is set only after the copy succeeded.
            m_tempCopy = t;
        }
    }
    return 1;
}

SizeF CQvImageFIImpl::GetSize()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    SizeF s;
    if (m_bitmap)
        s = {float(FreeImage_GetWidth(m_bitmap)), float(FreeImage_GetHeight(m_bitmap))};
    SDLogPPDebugF("Returning GetSize SizeF(%f, %f)", double(s.Width), double(s.Height));
    return s;
}

SizeF CQvImageFIImpl::GetRes()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    // 300 dpi is the answer with no bitmap; a bitmap that states no resolution counts as 96. The
    // metre values are turned into inches: 11,811 dots per metre times 0.0254 is about 300.
    SizeF s{300, 300};
    if (m_bitmap) {
        s.Width = float(FreeImage_GetDotsPerMeterX(m_bitmap) * 0.0254);
        s.Height = float(FreeImage_GetDotsPerMeterY(m_bitmap) * 0.0254);
        if (s.Width == 0)
            s.Width = 96;
        if (s.Height == 0)
            s.Height = 96;
    }
    SDLogPPDebugF("Returning GetRes SizeF(%f, %f)", double(s.Width), double(s.Height));
    return s;
}

SizeF CQvImageFIImpl::GetOriginalRes()
{
    if (m_bitmap) {
        FITAG* tag = nullptr;
        // The tag type is checked before its value is read as a double. The single value serves
        // for both directions, and without a usable tag the bitmap's own resolution is the answer.
        if (FreeImage_GetMetadata(FIMD_CUSTOM, m_bitmap, "OriginalRes", &tag) && tag &&
            FreeImage_GetTagType(tag) == FIDT_DOUBLE && FreeImage_GetTagValue(tag)) {
            const double v = *static_cast<const double*>(FreeImage_GetTagValue(tag));
            return {float(v), float(v)};
        }
    }
    return GetRes();
}

const BITMAPINFOHEADER* CQvImageFIImpl::GetBitmapInfoHeader()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    // The pointer leads into m_bitmap, as do those from GetBitmapInfo and GetBitmapBits, and is
    // valid only until the bitmap is released by a page turn, a load or the destructor.
    const BITMAPINFOHEADER* h = m_bitmap ? FreeImage_GetInfoHeader(m_bitmap) : nullptr;
    SDLogPPDebugF("%s", h ? "Success" : "Failure");
    return h;
}

const BITMAPINFO* CQvImageFIImpl::GetBitmapInfo()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    const BITMAPINFO* i = m_bitmap ? FreeImage_GetInfo(m_bitmap) : nullptr;
    SDLogPPDebugF("%s", i ? "Success" : "Failure");
    return i;
}

const uint8_t* CQvImageFIImpl::GetBitmapBits()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    // FreeImage stores rows bottom-up, so the first byte belongs to the lowest row.
    const uint8_t* b = m_bitmap ? FreeImage_GetBits(m_bitmap) : nullptr;
    SDLogPPDebugF("%s", b ? "Success" : "Failure");
    return b;
}

FIBITMAP* CQvImageFIImpl::GetFIBITMAP() const
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    SDLogPPDebugF("%s", m_bitmap ? "Success" : "Failure");
    // The image keeps ownership: a caller must not unload the bitmap and needs a clone to keep or
    // change it.
    return m_bitmap;
}

// The bitmap is not turned; the angle exists only in the page's view properties, where Rotate
// stored it.
void CQvImageFIImpl::PerformRotation(double)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
}

// Takes over the bitmap passed in. The result is that same bitmap or a converted one with the
// original freed; if the conversion fails the original is freed too and the result is null, so the
// caller must go on with the result alone.
FIBITMAP* CQvImageFIImpl::LimitTo24BitColor(FIBITMAP* b)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!b)
        return nullptr;
    SDLogPPDebugF("Imput image type = %d and bpp = %u", int(FreeImage_GetColorType(b)), FreeImage_GetBPP(b));
    if (FreeImage_GetBPP(b) <= 24)
        return b;
    QV_IMAGE_TRACE("Limit image to 24 bit color", kFISource);
    FIBITMAP* r = FreeImage_ConvertTo24Bits(b);
    FreeImage_Unload(b);
    return r;
}

// Has the same ownership rule as LimitTo24BitColor. JPEG takes 8-bit greyscale or 24-bit colour: a
// 1-bit page where 0 is black becomes 8-bit grey, while a palette image becomes 24-bit.
FIBITMAP* CQvImageFIImpl::MakeAcceptableForJPEG(FIBITMAP* b)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!b)
        return nullptr;
    SDLogPPDebugF("Image type = %d and bpp = %u", int(FreeImage_GetColorType(b)), FreeImage_GetBPP(b));
    FIBITMAP* r = nullptr;
    if (FreeImage_GetColorType(b) == FIC_MINISBLACK) {
        SDLogPPDebug("Image appears to be monochrome");
        if (FreeImage_GetBPP(b) == 8)
            return b;
        SDLogPPDebug("Image converting to Greyscale");
        r = FreeImage_ConvertToGreyscale(b);
    } else {
        SDLogPPDebug("Image appears to be color");
        if (FreeImage_GetBPP(b) == 24)
            return b;
        SDLogPPDebug("Image converting to 24Bits");
        r = FreeImage_ConvertTo24Bits(b);
    }
    FreeImage_Unload(b);
    return r;
}

int CQvImageFIImpl::Save(std::string p, bool prepareForJpeg)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    int result = 0;
    // The format follows from the extension of the target name, not from the format the page was
    // loaded from.
    const FREE_IMAGE_FORMAT f = FreeImage_GetFIFFromFilename(p.c_str());
    // Work is done on a clone because the conversions below free their input, and the page on
    // screen must stay as it is.
    FIBITMAP* c = m_bitmap ? FreeImage_Clone(m_bitmap) : nullptr;
    if (!c) {
        SDLogPPDebug(Format("File \"%s\" cannot be saved. Unable to clone bitmap to save.", p));
        SetLastImageMessage(Format("File \"%s\" cannot be saved. Unable to create it in required format.", p));
        return 0;
    }
    c = LimitTo24BitColor(c);
    if (!c) {
        SDLogPPDebug(Format("File \"%s\" cannot be saved. Unable to limit bitmap to 24 bit color for save.", p));
        SetLastImageMessage(Format("File \"%s\" cannot be saved. Unable to convert to the required format.", p));
        return 0;
    }
    SDLogPPDebugF("Save bpp = %u", FreeImage_GetBPP(c));
    // Both conditions are needed: the flag has no effect when the target is not a JPEG.
    if (prepareForJpeg && f == FIF_JPEG) {
        c = MakeAcceptableForJPEG(c);
        if (!c) {
            SetLastImageMessage(Format("File \"%s\" cannot be saved. Unable to convert it to the required format.", p));
            QV_IMAGE_TRACE(LastImageMessage(), kFISource);
            return 0;
        }
    }
    SDLogPPDebugF("Save format = %d", int(f));
    if (f != FIF_UNKNOWN && FreeImage_FIFSupportsWriting(f)) {
        result = SaveBitmapToFile(f, c, p, 0) == 0 ? 1 : 0;
        SDLogPPDebugF("Save status = %d", result);
        // SaveBitmapToFile answers 0 for success. If a message was left, it is kept as the reason
        // behind the file name; otherwise a general one is stored.
        if (!result && LastImageMessage().empty())
            SetLastImageMessage(Format("File \"%s\" cannot be saved. It cannot be written.", p));
        else if (!result)
            SetLastImageMessage(Format("File \"%s\" cannot be saved. ", p) + LastImageMessage());
    } else {
        SetLastImageMessage(Format("File \"%s\" cannot be saved. It is not in the required format.", p));
        QV_IMAGE_TRACE(LastImageMessage(), kFISource);
    }
    FreeImage_Unload(c);
    return result;
}

// The argument must be an open FIMULTIBITMAP, which stays the caller's to close. The current page
// is added at 24 bits or less.
int CQvImageFIImpl::AppendPage(void* multiBitmap)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    const char* kFailed = "A new page cannot be appended to the image. Unable to convert to the required save format.";
    FIBITMAP* c = m_bitmap ? FreeImage_Clone(m_bitmap) : nullptr;
    if (!c) {
        SDLogPPDebug("A new page cannot be appended to the image. Unable to clone bitmap for append.");
        SetLastImageMessage(kFailed);
        return 0;
    }
    c = LimitTo24BitColor(c);
    if (!c) {
        SDLogPPDebug("A new page cannot be appended to the image. Unable to limit bitmap to 24 bit color for save.");
        SetLastImageMessage(kFailed);
        return 0;
    }
    FreeImage_AppendPage(static_cast<FIMULTIBITMAP*>(multiBitmap), c);
    // FreeImage does not take over an appended bitmap, so the clone is freed here.
    FreeImage_Unload(c);
    return 1;
}
