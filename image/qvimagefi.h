// The multi-page image over FreeImage. One page is in memory at a time: a
// multi-page file stays open through a FreeImage multi-page handle that
// lends the current page; a single-page file is loaded as one bitmap.
//
// FreeImage never sees a user's file name: it aborts on a message of 512
// characters and makes one from an unopenable long path. Files are opened
// with XFile and handed over through the I/O functions of XFileIO(); saves
// write through XFile's replacement, so a failed save leaves an old file
// as it was and answers 0.
//
// Pages larger than QvImage::PagePixelsAllowed are refused from their sizes
// (TIFF directories, header-only loads) before their pixels are made.
// TIFF pages are read through QvImage::TiffPageReader, PDF pages through
// QvImage::PdfPages. Every page is made
// drawable (QvImage::MakeDrawable): 1, 8 or 24 bits, or 32 without alpha.
//
// A failed load or save leaves the process-wide last image message saying
// why (LastImageMessage). Threads: the user-interface thread.
#pragma once

#include "image/bitmapio.h"
#include "image/imagemanager.h"
#include "image/pdfpages.h"
#include "image/qvimage.h"
#include "image/tiffpages.h"
#include "util/xfile.h"

#include <FreeImage.h>

#include <memory>
#include <string>
#include <vector>

namespace QvImage {

// The last image message; OutputMessage and the failures of loads and saves
// replace it.
const std::string& LastImageMessage();
void SetLastImageMessage(std::string text);

}  // namespace QvImage

class CQvImageFIImpl : public CQvImage {
public:
    explicit CQvImageFIImpl(bool display);
    ~CQvImageFIImpl() override;

    using CQvImage::Load;
    using CQvImage::Save;

    int LoadFromBitmap(const void* packedDib, size_t size) override;
    int Load(std::string path, int page, ViewPropertiesPtr viewProperties, HilitesPtr hilites) override;
    [[nodiscard]] int Save(std::string path, bool prepareForJpeg) override;
    int AppendPage(void* multiBitmap) override;
    bool IsLoaded() override { return m_bitmap != nullptr; }
    bool IsPDFSource(const std::string& path) override;
    QvImage::SizeF GetSize() override;
    QvImage::SizeF GetRes() override;
    QvImage::SizeF GetOriginalRes() override;
    const BITMAPINFOHEADER* GetBitmapInfoHeader() override;
    const BITMAPINFO* GetBitmapInfo() override;
    const uint8_t* GetBitmapBits() override;
    int SetNewPage(int page) override;
    void PerformRotation(double angle) override;

    void Init(int close);
    static int IsMultiPage(int format);
    using CQvImage::IsMultiPage;
    // Both consume their input and answer a new bitmap or the input itself;
    // none on failure.
    static FIBITMAP* LimitTo24BitColor(FIBITMAP* bitmap);
    static FIBITMAP* MakeAcceptableForJPEG(FIBITMAP* bitmap);
    int CachePDF(const std::string& path);
    FIBITMAP* GetFIBITMAP() const;
    int GetFormat() const { return m_format; }
    // The FreeImage message callback.
    static void DLL_CALLCONV OutputMessage(FREE_IMAGE_FORMAT format, const char* message);

private:
    void SetBitmap(FIBITMAP* bitmap);
    // Gives back the page bitmap: a page lent by the multi-page handle is
    // unlocked, one of our own freed.
    void ReleaseBitmap();
    FIBITMAP* LoadSinglePage(int flags);
    FIBITMAP* LoadTiffPage(int page);
    bool PageTooLarge(uint64_t width, uint64_t height, int page);

    int32_t m_imageType = 0;
    int32_t m_format = FIF_UNKNOWN;
    FIMULTIBITMAP* m_multi = nullptr;
    FIBITMAP* m_bitmap = nullptr;
    // Whether m_bitmap is lent by m_multi (else it is ours to free).
    bool m_bitmapLocked = false;
    // The pixels under m_bitmap when it is a header over memory of ours (a
    // PDF page): freed after it.
    QvImage::PdfPixels m_pixels;
    std::string m_pdfQuestion;
    std::string m_tempCopy;
    bool m_pdfAnswer = false;
    // The open file FreeImage reads through, a GIF's page table, a TIFF's
    // pages (read with libtiff, never through a multi-page handle) and a
    // PDF's (rendered into pixels of ours, not through one either).
    std::unique_ptr<XFile> m_file;
    QvImage::PageTable m_pages;
    std::unique_ptr<QvImage::TiffPageReader> m_tiff;
    std::unique_ptr<QvImage::PdfPages> m_pdf;
};
