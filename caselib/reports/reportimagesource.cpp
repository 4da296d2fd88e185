// The page images of report slices through the image library: a page is
// loaded as the image views load it, the slice copied out of it, made fit
// for JPEG and written through the file replacement of the bitmap writer.
#include "caselib/reports/reportcontexthandler.h"

#include "image/cropping.h"

#include <memory>

namespace {

class CImageLibraryPages : public IReportImageSource {
public:
    bool PageSize(const std::string& path, int page, double& width, double& height) override {
        return m_slicer.PageSize(path, page, width, height);
    }

    bool CropToJpeg(const std::string& path, int page, double x, double y, double width, double height,
                    const std::string& target, float& scale) override {
        if (!m_slicer.CropToJpeg(path, page, x, y, width, height, target))
            return false;
        // The slice keeps the page's pixels.
        scale = 1.0f;
        return true;
    }

private:
    QvImage::CPageSlicer m_slicer;
};

}  // namespace

std::unique_ptr<IReportImageSource> CreateImageLibraryPageSource() { return std::make_unique<CImageLibraryPages>(); }
