// Operations on whole image files that need no displayed image: saving a
// portable exhibit's pages as image files or one multi-page TIFF, one PDF
// page as a JPEG or TIFF for readers of the older bundle format, the
// original-resolution tag, and the TIFF inversion rule: the bilevel pages
// shown with black and white swapped against their photometric tag.
// FreeImage and libtiff both decode such pages as the tag says; the swap is
// the program's own, applied after decoding.
//
// Every file is written through XFile or the file replacement primitive: a
// failed write leaves an old file as it was and the operation answers 0.
// Threads: the user-interface thread.
#pragma once

#include "util/pathfs.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

class XFile;

namespace pub4compat {
class CPdfExportOptions;
}

namespace QvImage {

// What a multi-page file's headers say of each page, read once per open
// file: TIFF directories (with the inversion rule) and GIF image
// descriptors. FreeImage is handed a page of these formats only when the
// table holds its size and the size is within the page ceiling.
struct PageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    bool needsInvert = false;
};

class PageTable {
public:
    // Reads every page header of the file open in `file` (its position is
    // left anywhere). False, and an empty table, when the file is not of
    // the format or the format has no table.
    bool Read(XFile& file, int format);
    // Whether pages of the format are checked through a table.
    static bool Checks(int format) { return format == FIF_TIFF || format == FIF_GIF; }
    void Clear() { m_pages.clear(); }
    size_t Count() const { return m_pages.size(); }
    // None for an index outside the table.
    const PageInfo* Page(int index) const;
    int NeedsInvert(int index) const;

private:
    bool ReadTiff(XFile& file);
    bool ReadGif(XFile& file);
    std::vector<PageInfo> m_pages;
};

using PageSavedCallback = void (*)(short page, void* context);

class CImageManager {
public:
    [[nodiscard]] static int SavePEXAs(const std::string& source, const std::string& folder, const std::string& name,
                         const std::string& extension, PageSavedCallback callback, void* context);
    // The same on typed paths (a stored one is converted here).
    [[nodiscard]] static int SavePEXAs(const pathfs::FilePath& source, const pathfs::FilePath& folder,
                                       const std::string& name, const std::string& extension,
                                       PageSavedCallback callback, void* context);
    [[nodiscard]] static int SavePdfPageBackwardsCompatability(const std::string& pdfPath, const std::string& folder,
                                                 std::string& outputPath, int page,
                                                 pub4compat::CPdfExportOptions& options);
    static void SetOriginalRes(FIBITMAP* bitmap, double resolution);
    // 1 when the bilevel page at directory index is shown inverted against
    // its tags: Group 3 or 4 and min-is-black, or PackBits and min-is-white
    // (BitsPerSample and Compression taking their defaults when absent).
    // 0 for anything it cannot open or read.
    static int TiffPageNeedsInvert(const std::string& path, int index);
};

}  // namespace QvImage
