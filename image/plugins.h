#pragma once
// The image library's own FreeImage plug-ins and the few things they share.

#include <FreeImage.h>

#include <cstdint>
#include <string>

namespace QvImage {

// Format ids FreeImage gave our plug-ins at start-up; -1 until registered
// (or when registration failed).
extern int g_jbig2Format;
extern int g_pdfFormat;
extern int g_pexFormat;

// The largest page any reader decodes, in pixels: above A0 at 300 dpi
// (9,933 x 14,043). Larger pages are refused before their pixels are made.
constexpr uint64_t kMaxPagePixels = 140'000'000;

// The most a page's pixels may take once decoded: a page at the ceiling
// in 32 bits. Deep pages (16 bits a sample, CMYK) reach it before the
// pixel ceiling, and FreeImage holds them whole, then converted.
constexpr uint64_t kMaxDecodedBytes = kMaxPagePixels * 4;

inline bool PagePixelsAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPagePixels / height;
}

// Whether a FreeImage format is one of the image-file table's kinds (JPEG,
// TIFF, PDF, BMP, GIF, JBIG2, PNG) or the portable exhibit. FreeImage's
// other readers (icons, Photoshop, camera raw ...) are never handed a file.
bool IsImageTableFormat(int format);

// FreeImage formats its messages into a fixed 512-byte buffer and aborts on
// longer ones: every text a plug-in reports goes through here, cut to 511
// bytes and passed as data, never as a format.
void ReportPluginMessage(int format, const std::string& text);

// The extension list a plug-in gives FreeImage: the image-file table's
// extensions of that kind, separated by commas.
std::string PluginExtensionList(int imageKind);

}  // namespace QvImage

// Init functions handed to FreeImage_RegisterLocalPlugin, in this order.
// The display limits below the user's "Software\Quovella" (PIXEL_LIMIT, at
// least 53,856; DPI_LIMIT for exhibits, at least 32) shrink only loads made
// for display, and are read once, at registration.
void JBig2Init(Plugin* plugin, int format_id);
void PDFInit(Plugin* plugin, int format_id);
void PEXInit(Plugin* plugin, int format_id);
