// Operations on whole image files that need no displayed image: saving a
// portable exhibit's pages as image files or one multi-page TIFF, one PDF
// page as a JPEG or TIFF for readers of the older bundle format, the
// original-resolution tag, and the rule that tells which bilevel TIFF pages
// FreeImage hands back with black and white swapped.
//
// Every file is written through XFile or the file replacement primitive: a
// failed write leaves an old file as it was and the operation answers 0.
// Threads: the user-interface thread.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

class XFile;

namespace pub4compat {
class CPdfExportOptions;
}

namespace QvImage {

// What a TIFF's directories say of each page, read once per open file.
struct TiffPageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    bool needsInvert = false;
};

class TiffPageTable {
public:
    // Reads every directory of the file open in `file` (its position is
    // left anywhere). False, and an empty table, when it is not a TIFF.
    bool Read(XFile& file);
    void Clear() { m_pages.clear(); }
    size_t Count() const { return m_pages.size(); }
    // None for an index outside the table.
    const TiffPageInfo* Page(int index) const;
    int NeedsInvert(int index) const;

private:
    std::vector<TiffPageInfo> m_pages;
};

using PageSavedCallback = void (*)(short page, void* context);

class CImageManager {
public:
    static int SavePEXAs(const std::string& source, const std::string& folder, const std::string& name,
                         const std::string& extension, PageSavedCallback callback, void* context);
    static int SavePdfPageBackwardsCompatability(const std::string& pdfPath, const std::string& folder,
                                                 std::string& outputPath, int page,
                                                 pub4compat::CPdfExportOptions& options);
    static void SetOriginalRes(FIBITMAP* bitmap, double resolution);
    // 1 when the bilevel page at directory index must be inverted after
    // FreeImage loaded it: Group 3 or 4 and min-is-black, or PackBits and
    // min-is-white. 0 for anything it cannot open or read.
    static int TiffPageNeedsInvert(const std::string& path, int index);
};

}  // namespace QvImage
