// The page images of report slices through the image library: a page is
// loaded as the image views load it, the slice copied out of it, made fit
// for JPEG and written through the file replacement of the bitmap writer.
#include "caselib/reports/reportcontexthandler.h"

#include "base/sdlogger.h"
#include "image/bitmapio.h"
#include "image/qvimagefi.h"

#include <FreeImage.h>

#include <algorithm>
#include <memory>

namespace {

// Keeps the page last loaded: a slice asks for the page's size, then cuts
// from the same page.
class CImageLibraryPages : public IReportImageSource {
public:
    bool PageSize(const std::string& path, int page, double& width, double& height) override {
        FIBITMAP* bitmap = Page(path, page);
        if (!bitmap)
            return false;
        width = double(FreeImage_GetWidth(bitmap));
        height = double(FreeImage_GetHeight(bitmap));
        return width > 0 && height > 0;
    }

    bool CropToJpeg(const std::string& path, int page, double x, double y, double width, double height,
                    const std::string& target, float& scale) override {
        FIBITMAP* bitmap = Page(path, page);
        if (!bitmap)
            return false;
        const int left = int(x), top = int(y);
        const int right = std::min(int(x + width), int(FreeImage_GetWidth(bitmap)));
        const int bottom = std::min(int(y + height), int(FreeImage_GetHeight(bitmap)));
        if (left < 0 || top < 0 || right <= left || bottom <= top)
            return false;
        FIBITMAP* piece = FreeImage_Copy(bitmap, left, top, right, bottom);
        if (piece)
            piece = CQvImageFIImpl::MakeAcceptableForJPEG(piece);
        if (!piece) {
            SDLOG_ERROR("The slice of " + path + " could not be cut");
            return false;
        }
        const int result = QvImage::SaveBitmapToFile(FIF_JPEG, piece, target, JPEG_DEFAULT);
        FreeImage_Unload(piece);
        if (result != 0) {
            SDLOG_ERROR("The slice " + target + " could not be written");
            return false;
        }
        // The slice keeps the page's pixels.
        scale = 1.0f;
        return true;
    }

private:
    FIBITMAP* Page(const std::string& path, int page) {
        if (!m_image || path != m_path || page != m_page) {
            m_image = std::make_unique<CQvImageFIImpl>(false);
            m_path = path;
            m_page = page;
            if (!m_image->Load(path, page)) {
                m_image.reset();
                return nullptr;
            }
        }
        return m_image->GetFIBITMAP();
    }

    std::unique_ptr<CQvImageFIImpl> m_image;
    std::string m_path;
    int m_page = -1;
};

}  // namespace

std::unique_ptr<IReportImageSource> CreateImageLibraryPageSource() { return std::make_unique<CImageLibraryPages>(); }
