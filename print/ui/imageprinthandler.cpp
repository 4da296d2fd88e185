/*
 * Loads a picture file into an image document at construction and then answers the base handler:
 * how many sheets the pages need, which header texts they have and how one page is drawn into a
 * cell. The zoom lives both as a factor in the handler and as a percentage with a best-fit flag in
 * the setup; the zoom methods write the setup, and DoDrawPage reads it back for each page. Drawing
 * runs in a fixed order: DoDrawPage sets the view rectangle, ComputeScaledSize derives the picture
 * size from it, and DrawPicture uses both.
 */
#include "print/ui/imageprinthandler.h"

#include "image/ui/imagedocview.h"
#include "print/ui/printstate.h"
#include "transcript/themes/themesd.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Null when the setup is null or of another kind, so callers need a fallback for setups without a
// grid.
CTxPS* AsTranscriptSetup(CBasePS* setup) { return dynamic_cast<CTxPS*>(setup); }

}  // namespace

CQvImagePrintHandler::CQvImagePrintHandler(int dataType, const std::string& path, CBasePS* setup)
    : CBasePrintHandler(1, setup), m_nDataType(dataType), m_strPath(path),
      m_pDoc(std::make_unique<CQvImageDoc>())
{
    // Must come before the zoom step is set: a failed load replaces the document, and a step set
    // earlier would be lost with the old image.
    Open();
    m_pDoc->Image()->SetZoomFactor(0.1f);
}

CQvImagePrintHandler::CQvImagePrintHandler(int dataType, const pathfs::FilePath& path, CBasePS* setup)
    : CQvImagePrintHandler(dataType, path.Native().native(), setup)
{
}

CQvImagePrintHandler::~CQvImagePrintHandler() = default;

void CQvImagePrintHandler::Open()
{
    // An empty path is no error: the new, empty document stays and no message is shown.
    if (m_strPath.empty())
        return;
    const bool cursor = QApplication::instance() != nullptr;
    if (cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const int loaded = m_pDoc->Image()->Load(m_strPath, 0);
    if (cursor)
        QApplication::restoreOverrideCursor();
    if (loaded == 1 && m_pDoc->Image()->GetPageCount() > 0)
        return;
    // The image library gives no text of its own for a failed load.
    const std::string why = "The file could not be read as an image.";
    // The format's own size covers its two "%s" marks and the terminating zero, so path and reason
    // always fit.
    std::vector<char> text(m_strPath.size() + why.size() + sizeof kImageOpenError);
    std::snprintf(text.data(), text.size(), kImageOpenError, m_strPath.c_str(), why.c_str());
    if (m_pMessageUI)
        m_pMessageUI->ShowMessage(nullptr, text.data(), {}, kMbOk | kMbIconExclamation);
    // Nothing of a failed file is printed.
    m_pDoc = std::make_unique<CQvImageDoc>();
    m_pDoc->SetTitle("Untitled");
}

void CQvImagePrintHandler::RefreshLayout() { m_pDoc->Refresh(); }

int CQvImagePrintHandler::GetPrintType() { return m_pSetup->nCondensed ? kPrintTypeImageCondensed : kPrintTypeImage; }

double CQvImagePrintHandler::GetZoomFactor() { return m_pDoc->Image()->GetZoomFactor(); }

int CQvImagePrintHandler::GetSheetCount(QWidget*, CDC*) { return GetSheetCount(nullptr, nullptr, nullptr, false); }

int CQvImagePrintHandler::GetSheetCount(QWidget*, CDC*, CDC*, bool)
{
    const int pages = GetPageCount();
    if (pages <= 0)
        return 0;
    CTxPS* setup = AsTranscriptSetup(m_pSetup);
    if (!setup || !setup->nCondensed)
        return pages;
    const int columns = std::max(0, setup->nTranscriptColumns);
    const int rows = std::max(0, setup->nTranscriptRows);
    int perSheet = columns * rows;
    // One column of the grid goes to notes: 3 columns by 2 rows hold 4 pages instead of 6.
    if (setup->nNotesMode == 2 && columns >= 2)
        perSheet = (columns - 1) * rows;
    else if (setup->nNotesMode == 4 && perSheet > 1)
        perSheet -= 1;
    // An empty grid would divide by nothing: one page a sheet.
    perSheet = std::max(1, perSheet);
    // Negative counts are taken as 0; the condensed setup page stores -1 as the start for its "All
    // unnumbered pages" choice.
    const int start = std::max(0, setup->nStartFullSized);
    const int end = std::max(0, setup->nEndFullSized);
    const int middle = std::max(0, pages - start - end);
    // Full-sized pages take a sheet each and the rest is rounded up to whole grids. With 20 pages,
    // 1 full-sized at the start and 4 a sheet: 1 + (19 + 3) / 4 = 6 sheets.
    return std::min(pages, start + end) + (middle + perSheet - 1) / perSheet;
}

bool CQvImagePrintHandler::UsesDefaultPrintSetup()
{
    // Compares the pointer, not the contents: an equal copy of the theme's setup doesn't count as
    // the default.
    return m_pSetup == printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
}

bool CQvImagePrintHandler::IsBestFit() { return m_pSetup->bIsBestFit; }

void CQvImagePrintHandler::ToggleBestFit()
{
    CQvImage& image = *m_pDoc->Image();
    // The image's current fit decides the direction, not the setup's flag; both are then set
    // together so that the next DoDrawPage keeps the choice.
    if (image.GetFit() != kFitPage) {
        m_pSetup->bIsBestFit = true;
        image.SetFit(kFitPage);
    } else {
        m_pSetup->bIsBestFit = false;
        image.SetFit(kFitNone);
        m_pSetup->nZoomPercent = int(m_fImageZoom * 100);
    }
}

void CQvImagePrintHandler::ZoomIn()
{
    m_fImageZoom += m_pDoc->Image()->GetZoomFactor();
    m_pSetup->nZoomPercent = int(m_fImageZoom * 100);
    m_pSetup->bIsBestFit = false;
    m_pDoc->Image()->SetFit(kFitNone);
}

void CQvImagePrintHandler::ZoomOut()
{
    const float step = m_pDoc->Image()->GetZoomFactor();
    // A step that would bring the zoom to zero or below is not taken, so the factor stays
    // positive.
    if (step < m_fImageZoom)
        m_fImageZoom -= step;
    m_pSetup->nZoomPercent = int(m_fImageZoom * 100);
    m_pSetup->bIsBestFit = false;
    m_pDoc->Image()->SetFit(kFitNone);
}

void CQvImagePrintHandler::SetZoomPercent(int percent)
{
    // The change is relative to the current zoom: 50 turns 1.0 into 1.5, and -50 turns it into
    // 0.5.
    m_fImageZoom = m_fImageZoom * (percent / 100.0f) + m_fImageZoom;
    m_pSetup->nZoomPercent = int(m_fImageZoom * 100);
}

int CQvImagePrintHandler::GetPageCount() { return std::max(0, m_pDoc->Image()->GetPageCount()); }

bool CQvImagePrintHandler::GetPageHeaderTexts(int, std::string& header, std::string& footer)
{
    header.clear();
    footer.clear();
    return true;
}

void CQvImagePrintHandler::DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                                            const std::string& suffix, bool, bool stationery)
{
    CBasePrintHandler::DrawHeaderFooter(page, text, fullSize, sheetNumberShown, number, suffix, false, stationery);
}

void CQvImagePrintHandler::ComputeScaledSize(int dpiX, int dpiY, bool fullSize)
{
    CQvImage& image = *m_pDoc->Image();
    const QvImage::SizeF size = image.GetSize();
    QvImage::SizeF res = image.GetRes();
    // A picture without a resolution is taken to have the device's, so one picture pixel becomes
    // one device pixel at scale 1.
    if (res.Width <= 0)
        res.Width = float(dpiX);
    if (res.Height <= 0)
        res.Height = float(dpiY);
    double scale = 1.0;
    if (image.GetFit() == kFitNone) {
        scale = image.GetZoomScale();
        CTxPS* setup = AsTranscriptSetup(m_pSetup);
        // On a condensed sheet the zoom shrinks with the longer side of the grid: 2 columns by 4
        // rows divide it by 4.
        if (!fullSize && setup)
            scale /= std::max({1, setup->nTranscriptColumns, setup->nTranscriptRows});
    } else if (image.GetFit() == kFitPage && size.Width > 0 && size.Height > 0) {
        // Both sides are compared in inches and the smaller ratio wins, so the whole page fits
        // undistorted. A view 8.5 inches wide and a picture 17 inches wide give 0.5.
        const double sx = (double(m_rcView.Width()) / dpiX) / (size.Width / res.Width);
        const double sy = (double(m_rcView.Height()) / dpiY) / (size.Height / res.Height);
        scale = std::min(sx, sy);
    }
    m_scaledWidth = size.Width / res.Width * scale * dpiX;
    m_scaledHeight = size.Height / res.Height * scale * dpiY;
}

bool CQvImagePrintHandler::DoDrawPage(const SRect& cell, int page, const SPageStyle& style)
{
    CQvImage& image = *m_pDoc->Image();
    m_nImagePage = int16_t(page);
    if (image.GetPage() != page)
        image.SetPage(page);
    if (m_pSetup->bIsBestFit) {
        image.SetFit(kFitPage);
    } else {
        image.SetFit(kFitNone);
        m_fImageZoom = m_pSetup->nZoomPercent / 100.0f;
        image.SetZoomScale(m_fImageZoom);
    }
    // The cell less the page number's band: the picture is opaque.
    SRect picture = cell;
    if (style.drawsOwnNumber) {
        double points = 10;
        if (style.fullSize) {
            if (style.pageNumberPitch > 0)
                points = style.pageNumberPitch;
        } else {
            CTxPS* setup = AsTranscriptSetup(m_pSetup);
            // The number shrinks as rows are added: 10 points up to 2 rows, 5 points at 4 rows.
            points = 10.0 * 2 / std::max(2, setup ? setup->nTranscriptRows : 2);
        }
        PlacePageNumberInside(style.fullSize ? m_pSetup->nPageNumPos : m_pSetup->nCondensedPagePos,
                              PageNumberText(page + 1, {}), picture, points, true);
    }
    m_rcView = picture;
    // From here the view rectangle is in output coordinates; the clipping, the scaling and
    // DrawPicture rely on that.
    ToOutputRect(m_pOutputDC, m_pAttributeDC, m_rcView, m_fZoom);
    if (!m_pOutputDC || !m_pOutputDC->Painter())
        return true;
    // The saved state takes the clip off again, so that it can't cut what is drawn after this
    // cell.
    const int saved = m_pOutputDC->SaveDC();
    m_pOutputDC->IntersectClipRect(m_rcView);
    ComputeScaledSize(m_pOutputDC->GetDeviceCaps(qvprint::DeviceCap::kLogPixelsX), m_pOutputDC->GetDeviceCaps(qvprint::DeviceCap::kLogPixelsY),
                      style.fullSize);
    DrawPicture(m_pOutputDC);
    m_pOutputDC->RestoreDC(saved);
    return true;
}

void CQvImagePrintHandler::DrawPicture(CDC* output)
{
    CQvImage& image = *m_pDoc->Image();
    if (!image.IsLoaded() || m_scaledWidth < 1 || m_scaledHeight < 1)
        return;
    const QImage picture = PageImageFromDib(image.GetBitmapInfo(), image.GetBitmapBits());
    if (picture.isNull())
        return;
    const SRect target{m_rcView.left, m_rcView.top, m_rcView.left + int(std::lround(m_scaledWidth)),
                       m_rcView.top + int(std::lround(m_scaledHeight))};
    output->StretchImage(target, picture, picture.rect());
}
