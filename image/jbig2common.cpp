/*
 * Decodes one JBIG2 page into a FreeImage bitmap and encodes one two-colour bitmap as JBIG2. The
 * kit calls plain functions here, whose context pointer is a source or destination object that
 * does the file or bitmap access. Decoding runs in a fixed order: start the document, select the
 * page, BeginPage, then one WriteLine per row. Encoding validates the source, starts compression,
 * sets properties, feeds lines, turns the result into a document and exports it. The kit's handles
 * are members, so when a step raises, the destructors close what is still open.
 */
#include "image/jbig2common.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "image/plugins.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace JBIG2 {
namespace {

constexpr const char* kDecompress = "Decompress";
constexpr const char* kCompress = "Compress";

void* Allocate(size_t size, void*) { return std::malloc(size); }

// Unlike std::free, a null block is answered with an error code.
JB2_Error Release(void* block, void*) {
    if (!block)
        return JB2_Error_Missing_Block;
    std::free(block);
    return JB2_OK;
}

// The context is the source passed to JB2_Document_Start; a null one counts as zero bytes read.
size_t ReadCallback(unsigned char* buffer, size_t offset, size_t size, void* source) {
    return source ? static_cast<CDecompressorSource*>(source)->Read(buffer, offset, size) : 0;
}

// WriteLine returns nothing, so a row the destination drops does not stop the decoding; only a
// missing destination does.
JB2_Error RowCallback(const unsigned char* row, size_t rowIndex, size_t width, int32_t unused, void* destination) {
    if (!destination)
        return JB2_Error_Row_Callback;
    static_cast<CDecompressorDestination*>(destination)->WriteLine(row, rowIndex, width, unused);
    return JB2_OK;
}

// The number of bytes written is the only result the kit gets, so a failed write shows as a short
// count or 0.
size_t WriteCallback(const unsigned char* buffer, size_t offset, size_t size, void* destination) {
    if (!buffer || !destination)
        return 0;
    return static_cast<CCompressorDestination*>(destination)->Write(buffer, offset, size);
}

// The decoder's messages go to the log: warnings and errors at warning
// level, the rest at debug level.
void MessageCallback(const char* text, int kind, void*) {
    if (!text || !*text)
        return;
    const char* prefix = kind == JB2_Message_Info      ? "Info    "
                         : kind == JB2_Message_Warning ? "Warning "
                         : kind == JB2_Message_Error   ? "Error   "
                                                       : "Message ";
    const int level = kind == JB2_Message_Warning || kind == JB2_Message_Error ? 2 : 0;
    // The level is tested first, so the text is put together only when it will be logged.
    if (SDLoggingAtLevel(level))
        SDLogPP(level, std::string("JBIG2 ") + prefix + ": " + text);
}

// The step and detail texts begin with their own space or full stop, because RaiseError joins the
// parts without separators.
void Check(JB2_Error code, const char* operation, const char* step, const char* detail = "") {
    if (code != JB2_OK)
        RaiseError(operation, code, step, detail);
}

}  // namespace

// Code 5 with " setting property" and " 'Page Width'" gives "JBIG2 Compress error 5 setting
// property 'Page Width'." Code 0 marks a failure found by this code and not by the kit, and no
// number is printed. Callers go on without a return after this call, so it must never come back to
// them.
void RaiseError(const char* operation, JB2_Error code, const char* step, const char* detail) {
    std::string text = std::string("JBIG2 ") + operation + " error";
    if (code != 0)
        text += " " + std::to_string(code);
    text += step;
    text += detail;
    text += ".";
    ThrowSDExceptionFn(kSDErrorGeneral, text.c_str(), nullptr, "JB2Common", __LINE__);
}

// Closes the document that stays open when Decompress raises halfway. It also runs after a normal
// end, so the handle may already be closed here.
CDecompressor::~CDecompressor() { JB2_Document_End(&m_document); }

void CDecompressor::Decompress(CDecompressorSource& source, int page, CDecompressorDestination& destination) {
    // A document left by an earlier call that raised is closed before its handle is overwritten,
    // so one object can decode again.
    JB2_Document_End(&m_document);
    const JB2_Error started = JB2_Document_Start(&m_document, Allocate, nullptr, Release, nullptr, ReadCallback,
                                                 &source, MessageCallback, nullptr);
    // A success code with a null handle is also treated as failure, since the calls below need the
    // document.
    if (started != JB2_OK || !m_document)
        RaiseError(kDecompress, started, " starting document");
    // The page must be selected before BeginPage, which asks the document for that page's size and
    // resolution.
    Check(JB2_Document_Set_Page(m_document, page), kDecompress, " setting document page");
    // The bitmap has to exist before decoding starts: WriteLine ignores rows that arrive without
    // one.
    destination.BeginPage(m_document);
    Check(JB2_Document_Decompress_Page(m_document, 1, 1, 0, 0, 0, 0, RowCallback, &destination), kDecompress,
          " decompressing page");
    // The document holds a pointer to the source, so it is closed before the caller can let the
    // source go.
    JB2_Document_End(&m_document);
}

void CCompressorSource::Validate() {
    if (GetBPP() != 1)
        RaiseError(kCompress, 0, ". Only bitonal images are supported");
    // The colour type matters besides the depth: a 1-bit image with a red and white palette has
    // two colours, but FreeImage reports it as FIC_PALETTE and it is refused.
    const int type = GetColorType();
    if (GetColorsUsed() > 2 || (type != FIC_MINISWHITE && type != FIC_MINISBLACK))
        RaiseError(kCompress, 0, " unsupported colourspace");
}

// After a failed Compress either handle may be open. The compression is ended with a null second
// argument because no resulting document is wanted.
CCompressor::~CCompressor() {
    JB2_Compress_End(&m_compression, nullptr);
    JB2_Document_End(&m_document);
}

void CCompressor::Compress(CCompressorSource& source, CCompressorDestination& destination) {
    // Validation comes first, so an unsuitable image is refused before anything of the kit is
    // opened.
    source.Validate();
    const JB2_Error started =
        JB2_Compress_Start(&m_compression, Allocate, nullptr, Release, nullptr, MessageCallback, nullptr);
    if (started != JB2_OK || !m_compression)
        RaiseError(kCompress, started, " starting compression");
    // Properties are set between the start of compression and the first line, so they apply to the
    // whole page.
    SetProperties(source);
    CompressLines(source);
    // Ending the compression fills m_document, which is what the export below writes.
    Check(JB2_Compress_End(&m_compression, &m_document), kCompress, " ending compression");
    // The destination is first used here, so a failure in an earlier step leaves the output
    // untouched.
    Check(JB2_Document_Export_Document(m_document, WriteCallback, &destination, m_exportFormat), kCompress,
          " exporting document");
    JB2_Document_End(&m_document);
}

// Raises on the first property the kit refuses, with its name in the message. The public option
// fields are read here, so they must be set before Compress is called.
void CCompressor::SetProperties(CCompressorSource& source) {
    auto set = [&](int32_t property, int32_t value, const char* detail) {
        Check(JB2_Compress_Set_Property(m_compression, property, value), kCompress, " setting property", detail);
    };
    set(JB2_Property_Page_Width, source.GetWidth(), " 'Page Width'");
    set(JB2_Property_Page_Height, source.GetHeight(), " 'Page Height'");
    set(JB2_Property_Generic_Coder, m_genericCoder, " 'Generic Decoder'");
    set(JB2_Property_Encoding_Mode, m_encodingMode, " 'Encoding Mode'");
    set(JB2_Property_Symbol_Matching, m_symbolMatching, " 'Symbol Matching'");
    // A resolution of 0 means the bitmap carries none, and the property is then left alone. X and
    // Y are handled separately.
    if (int x = source.GetDotsPerMeterX())
        set(JB2_Property_Page_X_Resolution, x, " 'Page X Resolution'");
    if (int y = source.GetDotsPerMeterY())
        set(JB2_Property_Page_Y_Resolution, y, " 'Page Y Resolution'");
    // The remaining options are set only when the chosen mode uses them. With the default fields
    // (arithmetic coder, matching 1) all three are set; with matching 0 neither the symbol
    // template nor the quality is.
    if (m_genericCoder == JB2_Generic_Coder_Arithmetic)
        set(JB2_Property_Generic_Template, m_genericTemplate, " 'Generic Template'");
    if (m_symbolMatching != 0)
        set(JB2_Property_Symbol_Template, m_symbolTemplate, " 'Symbol Template'");
    if (m_symbolMatching == 1)
        set(JB2_Property_Symbol_Matching_Quality, m_symbolMatchingQuality, " 'Symbol Matching Quality'");
}

void CCompressor::CompressLines(CCompressorSource& source) {
    const int type = source.GetColorType();
    // Checked here as well because this public method can be called without Validate, and the
    // choice to invert below is right only for these two types.
    if (type != FIC_MINISWHITE && type != FIC_MINISBLACK)
        RaiseError(kCompress, 0, " unsupported colourspace");
    const size_t lineSize = source.GetLineSize();
    std::vector<unsigned char> line(lineSize);
    const int height = source.GetHeight();
    for (int y = 0; y < height; ++y) {
        // Clearing the buffer keeps bytes of the previous row out of this one if the source fills
        // less than lineSize.
        std::fill(line.begin(), line.end(), 0);
        source.GetLine(line.data(), lineSize, y);
        // JBIG2 codes black as 1, while in a FIC_MINISBLACK image 0 is black, so the bits are
        // flipped: 0xF0 becomes 0x0F. FIC_MINISWHITE rows already fit.
        if (type == FIC_MINISBLACK)
            for (auto& b : line)
                b = uint8_t(255 - b);
        Check(JB2_Compress_Line(m_compression, line.data()), kCompress, " compressing line with API");
    }
}

}  // namespace JBIG2

// Offsets are absolute, so each call seeks first and does not depend on where the last one
// stopped. The limit is there because seek_proc takes a long, which has 32 bits on some platforms.
// A failed seek gives 0, and the end of the file gives a short count.
size_t CFIJB2DecompressorSource::Read(unsigned char* buffer, size_t offset, size_t size) {
    if (!m_io || !buffer || offset > size_t(LONG_MAX) || m_io->seek_proc(m_handle, long(offset), SEEK_SET) != 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        // read_proc counts in unsigned, so large requests are split: 2.5 GiB is read as 1, 1 and
        // 0.5 GiB.
        const unsigned chunk = unsigned(std::min<size_t>(size - done, 1u << 30));
        const unsigned got = m_io->read_proc(buffer + done, 1, chunk, m_handle);
        done += got;
        if (got < chunk)
            break;
    }
    return done;
}

// Frees a page nobody took, such as one left half filled when decoding raised.
CFIBitmapJB2DecompressorDestination::~CFIBitmapJB2DecompressorDestination() {
    if (m_bitmap)
        FreeImage_Unload(m_bitmap);
}

void CFIBitmapJB2DecompressorDestination::BeginPage(JB2_Handle_Document document) {
    // A second page replaces the first, which is freed here unless TakeBitmap has handed it out.
    if (m_bitmap) {
        FreeImage_Unload(m_bitmap);
        m_bitmap = nullptr;
    }
    int32_t height = 0, width = 0, xRes = 0, yRes = 0;
    if (JB2_Error e = JB2_Document_Get_Property(document, JB2_Property_Page_Height, &height))
        JBIG2::RaiseError("Decompress", e, " retrieving property", " 'Page Height'");
    if (JB2_Error e = JB2_Document_Get_Property(document, JB2_Property_Page_Width, &width))
        JBIG2::RaiseError("Decompress", e, " retrieving property", " 'Page Width'");
    // The page's size is known before its pixels are made: refuse a page
    // larger than any reader decodes.
    if (!QvImage::PagePixelsAllowed(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)))) {
        // The message shows the sizes as the kit gave them, while the check counts a negative one
        // as 0.
        const std::string detail = " (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        JBIG2::RaiseError("Decompress", 0, " page size not allowed", detail.c_str());
    }
    m_bitmap = FreeImage_Allocate(width, height, 1);
    if (!m_bitmap)
        JBIG2::RaiseError("Decompress", 0, " Unable to allocate FreeImage bitmap");
    // Index 0 is white and 1 is black, as in JBIG2, so WriteLine can copy rows without inverting
    // them.
    RGBQUAD* palette = FreeImage_GetPalette(m_bitmap);
    palette[0].rgbRed = palette[0].rgbGreen = palette[0].rgbBlue = 255;
    palette[1].rgbRed = palette[1].rgbGreen = palette[1].rgbBlue = 0;
    if (JB2_Error e = JB2_Document_Get_Property(document, JB2_Property_Page_X_Resolution, &xRes))
        JBIG2::RaiseError("Decompress", e, " retrieving property", " Page X resolution'");
    if (JB2_Error e = JB2_Document_Get_Property(document, JB2_Property_Page_Y_Resolution, &yRes))
        JBIG2::RaiseError("Decompress", e, " retrieving property", " Page Y resolution'");
    // The values are passed on unchanged as dots per metre, matching SetProperties, which hands
    // the kit dots per metre when encoding.
    FreeImage_SetDotsPerMeterX(m_bitmap, unsigned(xRes));
    FreeImage_SetDotsPerMeterY(m_bitmap, unsigned(yRes));
}

void CFIBitmapJB2DecompressorDestination::WriteLine(const unsigned char* row, size_t rowIndex, size_t width,
                                                    int32_t) {
    // The decoder's page may differ from the page information's size (a
    // striped page of unknown height): copy only what both hold.
    if (!m_bitmap || !row)
        return;
    const unsigned height = FreeImage_GetHeight(m_bitmap);
    // Rows below the bitmap's last line are dropped; rows that never arrive stay 0, which is
    // white.
    if (rowIndex >= height)
        return;
    // Width is in pixels, eight to a byte and rounded up: a 20-pixel row has 3 bytes, but a
    // 16-pixel bitmap takes only 2 of them.
    const size_t bytes = std::min<size_t>((width + 7) / 8, FreeImage_GetLine(m_bitmap));
    std::memcpy(FreeImage_GetScanLine(m_bitmap, int(height - 1 - rowIndex)), row, bytes);
}

// The member is cleared because the destructor would otherwise unload the bitmap just handed out.
// The result is null when no page was begun.
FIBITMAP* CFIBitmapJB2DecompressorDestination::TakeBitmap() {
    FIBITMAP* b = m_bitmap;
    m_bitmap = nullptr;
    return b;
}

int CFIBitmapJB2CompressorSource::GetWidth() { return int(FreeImage_GetWidth(m_bitmap)); }
int CFIBitmapJB2CompressorSource::GetHeight() { return int(FreeImage_GetHeight(m_bitmap)); }
// Counts the bytes that hold pixels, without FreeImage's padding to four bytes: 2 for a 10-pixel
// line, not 4.
size_t CFIBitmapJB2CompressorSource::GetLineSize() { return FreeImage_GetLine(m_bitmap); }
int CFIBitmapJB2CompressorSource::GetDotsPerMeterX() { return int(FreeImage_GetDotsPerMeterX(m_bitmap)); }
int CFIBitmapJB2CompressorSource::GetDotsPerMeterY() { return int(FreeImage_GetDotsPerMeterY(m_bitmap)); }
int CFIBitmapJB2CompressorSource::GetBPP() { return int(FreeImage_GetBPP(m_bitmap)); }
int CFIBitmapJB2CompressorSource::GetColorsUsed() { return int(FreeImage_GetColorsUsed(m_bitmap)); }
int CFIBitmapJB2CompressorSource::GetColorType() { return int(FreeImage_GetColorType(m_bitmap)); }

// Rows count from the top, so the index is turned round for FreeImage's bottom-up lines. A row
// outside the image gives zero bytes. When byteCount exceeds the line, the rest of the buffer is
// left as the caller set it.
void CFIBitmapJB2CompressorSource::GetLine(unsigned char* buffer, size_t byteCount, int rowIndex) {
    const int height = GetHeight();
    const BYTE* line = rowIndex >= 0 && rowIndex < height ? FreeImage_GetScanLine(m_bitmap, height - 1 - rowIndex)
                                                           : nullptr;
    if (line)
        std::memcpy(buffer, line, std::min<size_t>(byteCount, FreeImage_GetLine(m_bitmap)));
    else
        std::memset(buffer, 0, byteCount);
}

// Seeking to the given offset lets the kit write its pieces in any order. As in Read, a failed
// seek gives 0 and a short write ends the loop with the count so far.
size_t CFIJB2CompressorDestination::Write(const unsigned char* buffer, size_t offset, size_t size) {
    if (!m_io || !buffer || offset > size_t(LONG_MAX) || m_io->seek_proc(m_handle, long(offset), SEEK_SET) != 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        const unsigned chunk = unsigned(std::min<size_t>(size - done, 1u << 30));
        // The cast is needed only because write_proc takes a non-const pointer.
        const unsigned put = m_io->write_proc(const_cast<unsigned char*>(buffer + done), 1, chunk, m_handle);
        done += put;
        if (put < chunk)
            break;
    }
    return done;
}
