/*
 * Saves pages of exhibits and PDF files as image files, and reads page sizes and the inversion
 * flag straight from TIFF and GIF headers. SavePEXAs loads the exhibit once and either gathers its
 * pages in a scratch TIFF that replaces the destination at the end, or saves one numbered file per
 * page. SavePdfPageBackwardsCompatability decodes one page, converts it to the colour form asked
 * for, stamps the resolution and saves it. PageTable lets that path check a page's size before
 * FreeImage decodes it. The operations that save answer 1 or 0 and put their details in the debug
 * log.
 */
#include "image/imagemanager.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "image/bitmapio.h"
#include "image/pdfexportoptions.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tiffpages.h"
#include "platform/fs/fs.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <memory>

using namespace QvImage;

namespace {

constexpr const char* kManagerSource = "QvImageManager";

// Judges by the file's content, not its name; a file that cannot be opened counts as FIF_UNKNOWN.
int FileTypeOf(const std::string& path)
{
    XFile file;
    if (!file.Open(path, kXFileModeRead))
        return FIF_UNKNOWN;
    return FreeImage_GetFileTypeFromHandle(XFileIO(), &file, 0);
}

// Bytes of an open file through a buffer of its own.
class GifReader {
public:
    // Starts from the beginning of the file wherever it stood. From then on the file's own
    // position runs ahead of the bytes handed out, so nothing else may read or seek it meanwhile.
    explicit GifReader(XFile& file) : m_file(file) { m_file.Seek(0, 0); }
    // Gives 0 to 255, or -1 at the end of the data or on a failed read.
    int Byte()
    {
        if (m_at == m_end && !Fill())
            return -1;
        return m_buffer[m_at++];
    }
    // On false, out may already hold the bytes that were read before the data ran out.
    bool Bytes(uint8_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const int b = Byte();
            if (b < 0)
                return false;
            out[i] = uint8_t(b);
        }
        return true;
    }
    // Moves on by using up the buffer and refilling it, so buffer and file position stay in step.
    // A count of 0 succeeds even at the end of the data.
    bool Skip(uint32_t count)
    {
        while (count) {
            if (m_at == m_end && !Fill())
                return false;
            const size_t n = std::min<size_t>(count, m_end - m_at);
            m_at += n;
            count -= uint32_t(n);
        }
        return true;
    }

private:
    bool Fill()
    {
        const int32_t got = m_file.Read(m_buffer, sizeof m_buffer);
        m_at = 0;
        m_end = got > 0 ? size_t(got) : 0;
        return m_end > 0;
    }
    XFile& m_file;
    uint8_t m_buffer[65536];
    size_t m_at = 0, m_end = 0;
};

// A private folder for a file FreeImage makes only by name: a short name
// of ours, never the user's.
class ScratchFolder {
public:
    // m_path is set only when the folder was made, so an empty path means there is nothing to use
    // or to remove.
    ScratchFolder()
    {
        std::string t = GetTempFolderPath();
        if (!t.empty() && t.back() != '/')
            t += '/';
        t += "qvimgXXXXXX";
        if (platform::fs::Current().MakeTempFolder(t) == 0)
            m_path = t;
    }
    // Runs on every way out of the owner's scope. The page file goes first, so that the folder is
    // empty when its turn comes.
    ~ScratchFolder()
    {
        if (m_path.empty())
            return;
        platform::fs::Current().Remove(File().c_str());
        platform::fs::Current().RemoveFolder(m_path.c_str());
    }
    bool Ok() const { return !m_path.empty(); }
    std::string File() const { return m_path + "/page.tif"; }

private:
    std::string m_path;
};

}  // namespace

namespace QvImage {

// Starts from an empty table, so a second Read never mixes the pages of two files.
bool PageTable::Read(XFile& file, int format)
{
    m_pages.clear();
    const bool ok = format == FIF_TIFF ? ReadTiff(file) : format == FIF_GIF ? ReadGif(file) : false;
    if (!ok)
        m_pages.clear();
    return ok;
}

bool PageTable::ReadTiff(XFile& file)
{
    TIFF* tif = OpenTiffOver(file);
    if (!tif)
        return false;
    // Opening has already read the first directory, so the loop records it before moving on.
    // TIFFReadDirectory gives 0 at the end and on a damaged directory alike; the pages found up to
    // then are kept. A size tag that is absent leaves 0.
    do {
        PageInfo info;
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        info.width = w;
        info.height = h;
        info.needsInvert = TiffDirectoryNeedsInvert(tif);
        m_pages.push_back(info);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return true;
}

// The frames of a GIF as FreeImage counts them: one per image descriptor,
// extensions and their sub-blocks skipped, until the trailer, an unknown
// block or the end of the data. A frame cut short still counts, with the
// size its descriptor gives.
bool PageTable::ReadGif(XFile& file)
{
    GifReader in(file);
    uint8_t header[13];
    if (!in.Bytes(header, sizeof header) || std::memcmp(header, "GIF", 3) != 0)
        return false;
    // The top bit says a colour table follows and the low three bits give its size: a value of 7
    // means 3 << 8 = 768 bytes, 256 colours of three bytes.
    auto skipColourTable = [&in](uint8_t flags) { return !(flags & 0x80) || in.Skip(3u << ((flags & 7) + 1)); };
    auto skipSubBlocks = [&in] {
        // A zero length closes the chain. The end of the data (-1) also leaves the loop with true;
        // the main loop then meets -1 itself and stops.
        for (int length; (length = in.Byte()) > 0;)
            if (!in.Skip(uint32_t(length)))
                return false;
        return true;
    };
    // A file that ends inside its global colour table is still a GIF, but one with no pages.
    if (!skipColourTable(header[10]))
        return true;
    for (;;) {
        const int block = in.Byte();
        if (block == 0x21) {
            // The byte read first is the extension's label, which stands before the sub-blocks.
            if (in.Byte() < 0 || !skipSubBlocks())
                break;
        } else if (block == 0x2C) {
            uint8_t d[9];
            if (!in.Bytes(d, sizeof d))
                break;
            // The size is stored low byte first: 0x40, 0x01 gives a width of 320. The page is
            // added before its data are skipped, which is why a frame cut short counts.
            m_pages.push_back({uint32_t(d[4] | d[5] << 8), uint32_t(d[6] | d[7] << 8), false});
            // The single byte between colour table and sub-blocks is the LZW code size.
            if (!skipColourTable(d[8]) || in.Byte() < 0 || !skipSubBlocks())
                break;
        } else {
            break;
        }
    }
    return true;
}

// The pointer leads into the table itself and holds only until the next Read or Clear.
const PageInfo* PageTable::Page(int index) const
{
    if (index < 0 || size_t(index) >= m_pages.size())
        return nullptr;
    return &m_pages[size_t(index)];
}

int PageTable::NeedsInvert(int index) const
{
    const PageInfo* p = Page(index);
    return p && p->needsInvert ? 1 : 0;
}

// Opens the file anew and walks the directory chain, so the cost grows with index; PageTable
// answers the same question from a single pass.
int CImageManager::TiffPageNeedsInvert(const std::string& path, int index)
{
    XFile file;
    if (index < 0 || !file.Open(path, kXFileModeRead))
        return 0;
    TIFF* tif = OpenTiffOver(file);
    if (!tif)
        return 0;
    bool ok = true;
    // Directory 0 is current after opening, so index 2 takes two steps. A chain that ends sooner
    // gives 0.
    for (int i = 0; i < index && ok; ++i)
        ok = TIFFReadDirectory(tif) == 1;
    const int result = ok && TiffDirectoryNeedsInvert(tif) ? 1 : 0;
    TIFFClose(tif);
    return result;
}

void CImageManager::SetOriginalRes(FIBITMAP* bitmap, double resolution)
{
    FITAG* tag = FreeImage_CreateTag();
    if (!tag) {
        SDLogPPError("Failed to create FreeImage metadata tag. Original resolution could not be stored.");
        return;
    }
    FreeImage_SetTagKey(tag, "OriginalRes");
    FreeImage_SetTagType(tag, FIDT_DOUBLE);
    // Type, length and count come before the value: FreeImage checks that the length equals count
    // times the type's size, here 1 * 8, and copies that many bytes.
    FreeImage_SetTagLength(tag, 8);
    FreeImage_SetTagCount(tag, 1);
    FreeImage_SetTagValue(tag, &resolution);
    FreeImage_SetMetadata(FIMD_CUSTOM, bitmap, FreeImage_GetTagKey(tag), tag);
    // FreeImage_SetMetadata stores a copy of the tag, so this one must still be freed here.
    FreeImage_DeleteTag(tag);
}

int CImageManager::SavePEXAs(const pathfs::FilePath& source, const pathfs::FilePath& folder, const std::string& name,
                             const std::string& extension, PageSavedCallback callback, void* context)
{
    return SavePEXAs(source.Native().native(), folder.Native().native(), name, extension, callback, context);
}

// A failure goes to the debug log and gives 0. The source is accepted by its name's ending, while
// the detected format is only logged.
int CImageManager::SavePEXAs(const std::string& source, const std::string& folder, const std::string& name,
                             const std::string& extension, PageSavedCallback callback, void* context)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    std::string e = extension, n = name, d = folder;
    // Drops leading dots, so ".tif" and "tif" mean the same; an extension of dots alone becomes
    // empty.
    e.erase(0, e.find_first_not_of('.') == std::string::npos ? e.size() : e.find_first_not_of('.'));
    while (!n.empty() && n.back() == '.')
        n.pop_back();
    // The separator is put back when the path is built, so the folder "/" becomes empty here and
    // still gives "/name".
    while (!d.empty() && (d.back() == '\\' || d.back() == '/'))
        d.pop_back();
    const int in = FileTypeOf(source);
    // FreeImage looks only at the extension, so any stem will do.
    const FREE_IMAGE_FORMAT out = FreeImage_GetFIFFromFilename(("x." + e).c_str());
    SDLogPPDebugF("Source PEX %s, In format %d, Destination ext %s, destination format %d", source.c_str(), in,
                  e.c_str(), int(out));

    auto fail = [&](const std::string& text) {
        SDLogPPDebugF("%s", text.c_str());
        return 0;
    };
    const std::string head = "File \"" + source + "\" cannot be saved. ";
    if (!QVFC::AsciiEndsWithNoCase(source, ".pex"))
        return fail(head + "It is not in the required format.");
    if (out == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(out)) {
        const std::string upper = QVFC::ToAsciiUpper(extension);
        return fail(head + "Format for \"" + upper + " Save As\" is not supported.");
    }
    std::unique_ptr<CQvImage> image(CreateQvImage(false));
    if (!image)
        return fail(head + "Unable to create it in the required format.");
    if (!image->Load(source, 0))
        return fail(head + "Unable to load it in the required format.");

    const std::string sep = d.find('\\') != std::string::npos ? "\\" : "/";
    if (out == FIF_TIFF) {
        const std::string t = d + sep + n + "." + e;
        // The pages are gathered in the scratch file, so the destination stays untouched until the
        // TIFF is complete. The folder must outlive the multi-page handle, which is closed before
        // each return that follows its opening.
        ScratchFolder scratch;
        if (!scratch.Ok())
            return fail(head + "No working folder can be made.");
        SDLogPPDebugF("FreeImage_OpenMultiBitmap %s", t.c_str());
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, scratch.File().c_str(), TRUE, FALSE, TRUE, 0);
        if (!multi)
            return fail(head + "Unable to create destination file \"" + t + "\".");
        bool ok = true;
        std::string why;
        for (int i = 0; i < image->GetPageCount() && ok; ++i) {
            image->SetPage(i);
            if (!image->IsLoaded() || !image->AppendPage(multi)) {
                ok = false;
                why = "Unable to append page " + std::to_string(i) + " to destination file \"" + t + "\".";
                // Leaves the loop rather than the function, because the multi-page handle must be
                // closed first.
                break;
            }
            // The callback gets the page number counted from 0. At this point the page is appended
            // but the destination is not yet written.
            if (callback)
                callback(short(i), context);
        }
        // FreeImage writes the pages out only now.
        const BOOL closed = FreeImage_CloseMultiBitmap(multi, 0);
        SDLogPPDebugF("FreeImage_CloseMultiBitmap = %d", closed);
        if (!ok)
            return fail(head + why);
        if (!closed)
            return fail(head + "Unable to write destination file \"" + t + "\".");
        platform::fs::FileReplacement::Options options;
        if (platform::fs::ReplaceContentsWithFile(scratch.File(), t, options) != 0)
            return fail(head + "Unable to write destination file \"" + t + "\".");
        return 1;
    }
    for (int i = 0; i < image->GetPageCount(); ++i) {
        image->SetPage(i);
        // File names count from 1: page 0 of "name" becomes "name-1". If a later page fails, the
        // files already saved stay in place.
        const std::string p = d + sep + n + "-" + std::to_string(i + 1) + "." + e;
        if (!image->IsLoaded() || !image->Save(p, true))
            return fail(head + "Unable to save page " + std::to_string(i) + " to destination file \"" + p + "\".");
        if (callback)
            callback(short(i), context);
    }
    return 1;
}

// Takes k from 0 and leaves o alone when it gives up before the save; once o is set it keeps the
// path even if the save fails.
int CImageManager::SavePdfPageBackwardsCompatability(const std::string& f, const std::string& d, std::string& o,
                                                     int k, pub4compat::CPdfExportOptions& options)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!QVFC::AsciiEndsWithNoCase(f, ".pdf"))
        return 0;
    XFile file;
    if (!file.Open(f, kXFileModeRead))
        return 0;
    // The name must end in ".pdf", but the content decides how the file is read.
    const FREE_IMAGE_FORMAT in = FreeImage_GetFileTypeFromHandle(XFileIO(), &file, 0);
    file.Seek(0, 0);
    const bool tiff = options.PdfImageType != 0;
    const FREE_IMAGE_FORMAT outFormat = tiff ? FIF_TIFF : FIF_JPEG;
    const char* ext = tiff ? ".tif" : ".jpg";
    SDLogPPDebugF("Image In File %s, in page %d, In format %d, out format %d", f.c_str(), k, int(in), int(outFormat));
    if (!IsImageTableFormat(in) || !FreeImage_FIFSupportsReading(in) || !FreeImage_FIFSupportsWriting(outFormat))
        return 0;
    FIBITMAP* b = nullptr;
    if (in == FIF_TIFF) {
        // TIFF bytes under a PDF's name: read as every TIFF is.
        TiffPageReader tiff;
        const TiffDirectory* page = tiff.Open(file) ? tiff.Directory(k) : nullptr;
        std::string why;
        if (!page || !PagePixelsAllowed(page->width, page->height))
            return 0;
        b = tiff.Load(k, why);
    } else if (CQvImageFIImpl::IsMultiPage(in)) {
        PageTable pages;
        // The header's size is checked before FreeImage decodes the page, so an oversized one is
        // refused without its pixels being allocated.
        if (PageTable::Checks(in)) {
            const PageInfo* page = pages.Read(file, in) ? pages.Page(k) : nullptr;
            if (!page || !PagePixelsAllowed(page->width, page->height))
                return 0;
            // Reading the table moved the file position, and FreeImage starts from where the
            // handle stands.
            file.Seek(0, 0);
        }
        if (FIMULTIBITMAP* m = FreeImage_OpenMultiBitmapFromHandle(in, XFileIO(), &file, 0)) {
            if (k >= 0 && k < FreeImage_GetPageCount(m)) {
                if (FIBITMAP* page = FreeImage_LockPage(m, k)) {
                    // The locked page belongs to the multi-page bitmap and is gone after unlocking
                    // and closing, so a copy is kept.
                    b = FreeImage_Clone(page);
                    FreeImage_UnlockPage(m, page, FALSE);
                }
            }
            FreeImage_CloseMultiBitmap(m, 0);
        }
    } else {
        b = LoadWithinCeiling(in, XFileIO(), &file, 0);
    }
    if (!b)
        return 0;
    int flags = 0;
    if (!tiff) {
        switch (options.PdfJpegQuality) {
        case 25: flags = JPEG_QUALITYAVERAGE; break;
        case 50: flags = JPEG_QUALITYNORMAL; break;
        case 100: flags = JPEG_QUALITYSUPERB; break;
        // Any other value, 75 for example, gets the "good" setting.
        default: flags = JPEG_QUALITYGOOD; break;
        }
    }
    // Sorts the page by depth: 24 bits and more are colour, 4 bits or 8-bit min-is-black are grey,
    // and the rest, such as 1-bit or 8-bit palette pages, are kOther.
    enum { kColour, kGrey, kOther } cls = kOther;
    const unsigned bpp = FreeImage_GetBPP(b);
    const bool deep = bpp > 24;
    if (bpp >= 24)
        cls = kColour;
    else if (bpp == 4 || (bpp == 8 && FreeImage_GetColorType(b) == FIC_MINISBLACK))
        cls = kGrey;
    SDLogPPDebugF("Image type = %d and bpp = %u", int(cls), bpp);
    // The converted bitmap is made while b is still alive, and only then is b freed. A failed
    // conversion leaves b null, which is tested after the last branch.
    auto replace = [&b](FIBITMAP* n) {
        FreeImage_Unload(b);
        b = n;
    };
    // A 32-bit page is colour already but is still converted, to drop its fourth channel; a 24-bit
    // one passes unchanged.
    if (options.PdfColorFormat == 0 && (cls != kColour || deep)) {
        QV_IMAGE_TRACE("Converting image to 24-bit", kManagerSource);
        replace(FreeImage_ConvertTo24Bits(b));
    } else if (options.PdfColorFormat == 1 && cls != kGrey) {
        QV_IMAGE_TRACE("Converting image to greyscale", kManagerSource);
        replace(FreeImage_ConvertToGreyscale(b));
    } else if (options.PdfColorFormat == 2) {
        // Pages in kOther, 1-bit ones among them, skip the threshold and go on with the pixels
        // they have.
        if (cls != kOther) {
            SDLogPPDebugF("Converting image to monochrome; threshold: %d / 255", 64);
            replace(FreeImage_Threshold(b, 64));
            // Under the rule of TiffPageNeedsInvert, a Group 4 min-is-black page is shown with
            // black and white swapped. Flipping the pixels beforehand counters that swap.
            if (b && FreeImage_GetColorType(b) == FIC_MINISBLACK && options.PdfImageFormat == 0 && tiff)
                FreeImage_Invert(b);
        }
        // Compression is chosen only for monochrome TIFFs; in the other colour modes the flags
        // stay 0, the library's default.
        if (tiff)
            flags |= options.PdfImageFormat == 0   ? TIFF_CCITTFAX4
                     : options.PdfImageFormat == 1 ? TIFF_LZW
                     : options.PdfImageFormat == 2 ? TIFF_PACKBITS
                                                   : 0;
    }
    if (!b)
        return 0;
    // Turns dots per inch into dots per metre at 39.37 inches to the metre: 300 becomes 11811.
    const unsigned dpm = unsigned(options.ExportResolution * 3937 / 100);
    FreeImage_SetDotsPerMeterX(b, dpm);
    FreeImage_SetDotsPerMeterY(b, dpm);
    o = d;
    // Adds a separator in the folder's own style when it lacks one: "/out" and page 3 give
    // "/out/p3.tif" for a TIFF.
    if (o.empty() || (o.back() != '\\' && o.back() != '/'))
        o += d.find('\\') != std::string::npos ? '\\' : '/';
    o += "p" + std::to_string(k) + ext;
    // SaveBitmapToFile answers 0 for success, the reverse of this method's 1.
    const int result = SaveBitmapToFile(outFormat, b, o, flags) == 0 ? 1 : 0;
    SDLogPPDebugF("Image save return = %d", result);
    FreeImage_Unload(b);
    return result;
}

}  // namespace QvImage
