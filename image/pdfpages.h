// A PDF's pages for the image core, rendered as the PDF plug-in renders
// them (300 dpi, or screen resolution for display loads) but into pixels
// the caller owns rather than FreeImage's. FreeImage zero-fills every
// bitmap it allocates, and the renderer then paints the page white over
// it; pixels of our own are written once, by the renderer.
//
// The bitmap a page comes as is a FreeImage header over those pixels:
// FreeImage_Unload frees the header only, so the pixels go with the
// PdfPixels the load filled, after the bitmap (never before it). Pixels
// whose header is gone may be handed to the next load, which draws over
// them rather than faulting in fresh memory for every page.
//
// Failures are reported as the plug-in reports them, through FreeImage's
// message callback. Threads: the user-interface thread, as the plug-in.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QvImage {

// Memory under a page: its bytes and their number.
struct PdfPixels {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    void reset()
    {
        bytes.reset();
        size = 0;
    }
};

class PdfPages {
public:
    // Opens the PDF read through io and handle, which must outlive this.
    // Null when it does not open, the reason reported.
    static std::unique_ptr<PdfPages> Open(FreeImageIO* io, fi_handle handle);
    // The document is kept for the next open of the same bytes, as the
    // plug-in keeps the one FreeImage closes.
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    int PageCount() const;
    // Page n (from 0) as a 24-bit bitmap, flags as the plug-in's load takes
    // them (1: for display). *pixels receives the memory under it; memory
    // it holds already (no header over it any more) is drawn over when it
    // is large enough, else freed. Null on failure, the reason reported;
    // *pixels is then empty.
    FIBITMAP* Load(int page, int flags, PdfPixels* pixels);

private:
    explicit PdfPages(void* data) : m_data(data) {}
    void* m_data;  // the plug-in's document
};

}  // namespace QvImage
