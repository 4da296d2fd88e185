/*
 * Prints an exhibit by having the viewer kit draw each document page into an off-screen raster,
 * which is then stretched onto the output context. Construction runs Create, which makes the
 * hidden window, opens the package and begins page drawing; after that DoDrawPage serves one cell
 * at a time and OnPrintPage does the scaling. The record of drawn pages ties these together: Open
 * sizes it from the page table, and real and dummy drawing both mark it. Whether the setup is
 * condensed and whether the package holds two versions decide which document is loaded and how
 * sheets map to pages.
 */
#include "print/ui/vtprinthandler.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "docviewer/ui/viewermessages.h"
#include "docviewer/vterrors.h"
#include "adapters/docview/docviewkit.h"
#include "print/ui/printstate.h"
#include "transcript/themes/themesd.h"

#include <QApplication>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using qvprint::DeviceCap;

namespace {

constexpr char kSecondPageXmlName[] = "PAGEML1.xml";
constexpr double kLetterRatio = 11.0 / 8.5;

// The wait cursor for a scope, when there is an application to show it.
class CWaitCursor {
public:
    CWaitCursor() : m_bShown(QApplication::instance() != nullptr)
    {
        if (m_bShown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (m_bShown)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time; Qt keeps override cursors on a stack, so each
    // set needs exactly one restore.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    // Settled once in the constructor, so the destructor pops a cursor only if one was pushed.
    bool m_bShown;
};

// A file that cannot be examined counts as not empty, so only a file that exists with 0 bytes
// makes Open fall back to the first version.
bool IsEmptyFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size == 0;
}

// "/a/b/doc.rtf" gives "/a/b" and a bare name gives ".". "/doc.rtf" gives an empty string, which
// still works for Open because it appends "/" and a name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

CVTPrintHandler::CVTPrintHandler(int dataType, const std::string& path, CBasePS* setup)
    : CViewerTechWnd(nullptr), CBasePrintHandler(1, setup), m_nDataType(dataType), m_strPath(path),
      m_pPageInfo(std::make_unique<CViewerTechPages>())
{
    Create();
}

CVTPrintHandler::~CVTPrintHandler()
{
    // Page drawing is ended only if Create got as far as beginning it.
    if (m_bCreated)
        (void)ViewerMsg::EndPageDraw(GetViewerWindow());  // a destructor has no one to tell
    // The document lies in the exhibit's extraction folder: the kit lets go
    // of it before the exhibit goes.
    if (GetViewerWindow() != nullptr)
        CloseFile();
    m_pExhibit.reset();
}

bool CVTPrintHandler::Create()
{
    // No main window is reachable from here; a hidden window needs none.
    try {
        if (!CViewerTechWnd::Create(kViewerWindowClass, "", 0, QRect(0, 0, kWindowSize, kWindowSize), nullptr,
                                    kControlId))
            return false;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPErrorF("CVTPrintHandler::Create() - %s", e->GetError().c_str());
        return false;
    }
    // The result is not needed here: an exhibit that fails to open leaves the page table empty,
    // and Create still succeeds because the window exists.
    Open(m_strPath);
    // The kit's reply says nothing of use; each page's DrawPage answers for itself.
    (void)ViewerMsg::BeginPageDraw(GetViewerWindow());
    m_bCreated = true;
    return true;
}

// Without a setup the answer is full size.
bool CVTPrintHandler::IsCondensedSetup() const
{
    return m_pSetup && m_pSetup->nCondensed != 0;
}

bool CVTPrintHandler::Open(const std::string& path)
{
    // Replaced before anything can fail, so an early return below leaves no pages of an earlier
    // document behind.
    m_pPageInfo = std::make_unique<CViewerTechPages>();
    m_pageDrawn.clear();
    if (path.empty())
        return false;
    CWaitCursor wait;
    // The same order as in the destructor: the kit closes the old document before its package is
    // released.
    if (GetViewerWindow() != nullptr && !GetFilePath().empty())
        CloseFile();
    m_pExhibit.reset();
    m_bTwoVersions = false;
    // A package that raises an exception and one that comes back null end alike, with m_pExhibit
    // null and no pages.
    try {
        m_pExhibit = CPEXFileFactory::OpenTextPEXFile(path);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("CVTPrintHandler::Open() - %s", e->GetError().c_str());
    }
    if (!m_pExhibit)
        return false;

    // The count here is of document files in the package, not of printed pages. With more than
    // one, file 0 is the full-size version and file 1 the condensed one.
    const uint32_t files = m_pExhibit->GetPageCount();
    uint32_t chosen = 0;
    if (files > 1) {
        m_bTwoVersions = true;
        chosen = IsCondensedSetup() ? 1 : 0;
    }
    std::string document;
    if (!m_pExhibit->GetFile(chosen, document)) {
        SDLogPPWarnF("CVTPrintHandler::Open() - no document in %s", path.c_str());
        return false;
    }
    // An empty second version is replaced by the first. Clearing m_bTwoVersions matters as much as
    // the file: it sends GetSheetCount and SheetToFirstPage back to the base handler's condensed
    // layout instead of one page a sheet.
    if (chosen == 1 && IsEmptyFile(document)) {
        SDLogPPWarnF("CVTPrintHandler::Open() - Defective research file (%s) contains 0-byte second rtf",
                     path.c_str());
        m_bTwoVersions = false;
        chosen = 0;
        if (!m_pExhibit->GetFile(chosen, document))
            return false;
    }

    try {
        ViewFile(document);
        WaitUntilDocumentLoaded();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("CVTPrintHandler::Open() - %s: %s", path.c_str(), e->GetError().c_str());
        return false;
    }

    // The second version has no page XML of its own: the kit writes one.
    std::string pageXml;
    // Both flags together mean that file 1 was loaded, since the fallback above clears
    // m_bTwoVersions. The package is then not asked for its page XML, which belongs to the other
    // version.
    const bool ownXml = !(m_bTwoVersions && IsCondensedSetup()) && m_pExhibit->GetPageMLFile(pageXml);
    if (!ownXml) {
        // Also when the package lacks its page XML: its pages would not
        // print at all otherwise.
        pageXml = FolderOf(document) + "/" + kSecondPageXmlName;
        // The XML is written beside the document and read back by LoadPageXml below.
        m_pPageInfo->Open(document, pageXml);
    }
    try {
        // A failure here is only logged; the page count at the end decides whether the document
        // can be printed.
        m_pPageInfo->LoadPageXml(pageXml);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPWarnF("CVTPrintHandler::Open() - page XML of %s: %s", path.c_str(), e->GetError().c_str());
    }
    // One flag a page, none set: a newly opened document has to be drawn from page 0 again.
    m_pageDrawn.assign(m_pPageInfo->GetPageCount(), 0);
    return m_pPageInfo->GetPageCount() > 0;
}

int CVTPrintHandler::GetPrintType() { return IsCondensedSetup() ? kPrintTypeVTCondensed : kPrintTypeVT; }

void CVTPrintHandler::SetPageOrigin(QPoint origin)
{
    // The kit draws into a raster that the output context places; the
    // context's own transform already carries a preview's page origin.
    CBasePrintHandler::SetPageOrigin(origin);
}

int CVTPrintHandler::GetSheetCount(QWidget*, CDC*) { return GetSheetCount(nullptr, nullptr, nullptr, false); }

// Full size and the second version print one page a sheet, so 7 pages give 7 sheets and
// padForDuplex plays no part. Only a condensed setup with a single version uses the base handler's
// layout, whose count is kept from going below 0.
int CVTPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex)
{
    const int pages = GetPageCount();
    if (pages <= 0)
        return 0;
    if (!IsCondensedSetup() || m_bTwoVersions)
        return pages;
    return std::max(0, CBasePrintHandler::GetSheetCount(owner, output, attribute, padForDuplex));
}

// Must agree with GetSheetCount: with the second version, sheet and page numbers are the same.
int CVTPrintHandler::SheetToFirstPage(int sheet, bool& fullSize)
{
    if (IsCondensedSetup() && m_bTwoVersions) {
        fullSize = true;
        return sheet;
    }
    return CBasePrintHandler::SheetToFirstPage(sheet, fullSize);
}

// Compares addresses, not contents: a copy of the theme's setup with equal values is not the
// default one.
bool CVTPrintHandler::UsesDefaultPrintSetup()
{
    return m_pSetup == printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
}

// A stored percent of 0 means best fit. ZoomIn and ZoomOut leave best fit by storing a real
// percent.
bool CVTPrintHandler::IsBestFit() { return m_pSetup->nZoomPercent == 0; }

void CVTPrintHandler::ToggleBestFit() { m_pSetup->nZoomPercent = 0; }

// From best fit the first step starts at m_fVTZoom, initially 1.0, so 0 is taken as 100 and stored
// as 110. Near the top, 1995 becomes 2000, not 2005.
void CVTPrintHandler::ZoomIn()
{
    int percent = m_pSetup->nZoomPercent;
    if (percent == 0)
        percent = static_cast<int>(m_fVTZoom * 100);
    m_pSetup->nZoomPercent = std::min(percent + kZoomStep, kZoomMax);
}

void CVTPrintHandler::ZoomOut()
{
    int percent = m_pSetup->nZoomPercent;
    if (percent == 0)
        percent = static_cast<int>(m_fVTZoom * 100);
    percent -= kZoomStep;
    // The lower limit also keeps 0, which would mean best fit, from being stored: 15 less 10 is 5
    // and becomes 10.
    m_pSetup->nZoomPercent = percent < kZoomMin + 1 ? kZoomMin : percent;
}

int CVTPrintHandler::GetPageCount() { return static_cast<int>(m_pPageInfo->GetPageCount()); }

bool CVTPrintHandler::GetPageHeaderTexts(int, std::string& header, std::string& footer)
{
    header.clear();
    footer.clear();
    return true;
}

// The base handler gets false for the header-texts flag, whatever the caller passed.
void CVTPrintHandler::DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                                       const std::string& suffix, bool, bool stationery)
{
    CBasePrintHandler::DrawHeaderFooter(page, text, fullSize, sheetNumberShown, number, suffix, false, stationery);
}

// Hands over the failed pages, counted from 1, and starts a new list. A page that failed twice is
// reported once: 5, 2, 5 comes back as 2, 5.
std::vector<int> CVTPrintHandler::TakePagesNotDrawn()
{
    std::vector<int> pages = std::move(m_pagesNotDrawn);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_pagesNotDrawn.clear();
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

bool CVTPrintHandler::IsPageDrawn(int page) const
{
    return page >= 0 && static_cast<size_t>(page) < m_pageDrawn.size() && m_pageDrawn[page] != 0;
}

// A rectangle 850 wide and 1000 high would need a height of 1100, so both sides shrink by
// 1000/1100: the target is 772 wide, about 1000 high and starts 38 units in from the left.
SRect CVTPrintHandler::LetterTarget(const SRect& rect)
{
    double width = rect.Width();
    double height = width * kLetterRatio;
    int left = rect.left;
    // The test for height above 0 keeps a zero width out of the division.
    if (height > rect.Height() && height > 0) {
        const double ratio = rect.Height() / height;
        width *= ratio;
        height *= ratio;
        left += static_cast<int>((rect.Width() - width) / 2);
    }
    return SRect{left, rect.top, left + static_cast<int>(width), rect.top + static_cast<int>(height)};
}

bool CVTPrintHandler::DoDrawPage(const SRect& cell, int page, const SPageStyle& style)
{
    SDLogPPDebugF("CVTPrintHandler::DoDrawPage page %d rBounds: %d, %d, %d, %d", page, cell.left, cell.top,
                  cell.right, cell.bottom);
    // The number goes into a copy of the cell and before the clip is set; the document still gets
    // the whole cell.
    if (style.drawsOwnNumber) {
        double points = 10;
        if (style.fullSize) {
            if (style.pageNumberPitch > 0)
                points = style.pageNumberPitch;
        } else {
            // The condensed size shrinks with the rows on a sheet: 2 rows give 10 points, 4 rows
            // give 5. A single row counts as 2, so 10 points is the most.
            points = 10.0 * 2 / std::max(2, Layout().nTranscriptRows);
        }
        SRect numberRect = cell;
        PlacePageNumber(style.fullSize ? m_pSetup->nPageNumPos : m_pSetup->nCondensedPagePos,
                        PageNumberText(page + 1, {}), false, numberRect, points, true);
    }
    m_rcView = cell;
    SRect clip = cell;
    ToOutputRect(m_pOutputDC, m_pAttributeDC, clip, m_fZoom);
    int saved = 0;
    if (m_pOutputDC) {
        // Saved because the clip can only be narrowed: without the restore below, the next cell
        // would be cut to this one as well.
        saved = m_pOutputDC->SaveDC();
        m_pOutputDC->IntersectClipRect(clip);
    }
    SDLogPPDebugF("OnPrintPage(%d) clip rect %d, %d, %d, %d", page, clip.left, clip.top, clip.right, clip.bottom);
    // The kit renders a document's pages in order.
    for (int earlier = 0; earlier < page; ++earlier) {
        // After page 0, a jump to page 4 first draws 1, 2 and 3; pages printed in order need no
        // dummies.
        if (IsPageDrawn(earlier))
            continue;
        SDLogPPDebugF("Printing VT dummy page %d", earlier);
        DrawDummyPage(earlier);
    }
    OnPrintPage(page, m_pOutputDC, m_pAttributeDC, cell);
    // Marked whatever the kit answered, so a failing page is not repeated as a dummy before every
    // later page. The failure itself is kept in m_pagesNotDrawn.
    if (page >= 0 && static_cast<size_t>(page) < m_pageDrawn.size())
        m_pageDrawn[page] = 1;
    if (m_pOutputDC)
        m_pOutputDC->RestoreDC(saved);
    return true;
}

uint32_t CVTPrintHandler::DrawIntoRaster(int page, int width, int height, std::vector<uint8_t>& bits, int& stride)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
    stride = (width * 3 + 3) & ~3;
    // Filled with white, which stays wherever the kit paints nothing.
    bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0xFF);
    SViewerDrawTarget target{};
    target.width = width;
    target.height = height;
    target.stride = stride;
    target.bits = bits.data();
    SViewerDrawPage record;
    // Fields not set below must reach the kit as zero.
    std::memset(&record, 0, sizeof record);
    record.page = static_cast<uint32_t>(page);
    record.format = kDrawFormat;
    record.unitsPerInch = kTwipsPerInch;
    record.pageWidth = kLetterWidthTwips;
    record.pageHeight = kLetterHeightTwips;
    record.outputHeight = height;
    record.outputWidth = width;
    record.target = &target;
    return ViewerMsg::DrawPage(GetViewerWindow(), record);
}

void CVTPrintHandler::DrawDummyPage(int page)
{
    std::vector<uint8_t> bits;
    int stride = 0;
    // Only brings the kit to this page in order; the picture is thrown away
    // and the real page's drawing answers for itself.
    (void)DrawIntoRaster(page, kScratchSize, kScratchSize, bits, stride);
    // Needs no test for negative pages, because DoDrawPage counts up from 0.
    if (static_cast<size_t>(page) < m_pageDrawn.size())
        m_pageDrawn[page] = 1;
}

void CVTPrintHandler::OnPrintPage(int page, CDC* output, CDC* attribute, const SRect& rect)
{
    if (output)
        output->SetBkMode(qvprint::kTransparent);
    SRect view = rect;
    ToOutputRect(output, attribute, view, m_fZoom);
    SRect target = LetterTarget(view);
    // Our kit cannot lay a document out again: a page of another size
    // keeps its own proportions inside the letter page.
    const SViewerTechSize twips = GetPageSizeTwips(static_cast<uint32_t>(page));
    if (twips.cx > 0 && twips.cy > 0 && target.Width() > 0) {
        const double pageRatio = double(twips.cy) / twips.cx;
        // Small differences from letter are ignored. In a box of 850 by 1100, a page of 12240 by
        // 20160 twips would be 1400 high, so it is narrowed to 667 and moved 91 in from the left.
        if (std::abs(pageRatio - kLetterRatio) > 0.01) {
            const SRect box = target;
            double width = box.Width();
            double height = width * pageRatio;
            if (height > box.Height()) {
                // The width comes first because it needs the height before it is cut.
                width *= box.Height() / height;
                height = box.Height();
            }
            target.left = box.left + static_cast<int>((box.Width() - width) / 2);
            target.right = target.left + static_cast<int>(width);
            target.bottom = target.top + static_cast<int>(height);
        }
    }
    m_rcLastTarget = target;
    if (target.IsEmpty())
        return;

    // The raster at the device's resolution, at most kMaxRasterDpi.
    const int dpi = output ? std::max(1, output->GetDeviceCaps(DeviceCap::kLogPixelsX)) : kMaxRasterDpi;
    // On a 600 dpi device a letter page of 5100 by 6600 pixels is rastered at about 3400 by 4400.
    double shrink = dpi > kMaxRasterDpi ? double(kMaxRasterDpi) / dpi : 1.0;
    const double pixels = double(target.Width()) * target.Height() * shrink * shrink;
    // The square root spreads the cut over both sides: 96 million pixels are four times the limit,
    // so each side is halved.
    if (pixels > double(kMaxRasterPixels))
        shrink *= std::sqrt(double(kMaxRasterPixels) / pixels);
    const int width = std::max(1, static_cast<int>(target.Width() * shrink));
    const int height = std::max(1, static_cast<int>(target.Height() * shrink));
    std::vector<uint8_t> bits;
    int stride = 0;
    const uint32_t code = DrawIntoRaster(page, width, height, bits, stride);
    // The last-page answer counts as success. After any other answer the page is listed and its
    // cell gets no picture.
    if (code != kKitOk && code != kKitAtLastPage) {
        SDLogPPWarnF("VT rendering error: %s %s", GetViewerTechErrorTitle(code).c_str(),
                     GetViewerTechErrorDescription(code).c_str());
        m_pagesNotDrawn.push_back(page + 1);
        return;
    }
    // Without a painter the kit has still drawn the page, so the page order holds.
    if (!output || !output->Painter())
        return;
    // Rows bottom-up, blue-green-red: the page's top row is the last.
    QImage raster(width, height, QImage::Format_BGR888);
    for (int row = 0; row < height; ++row)
        std::memcpy(raster.scanLine(row), bits.data() + static_cast<size_t>(height - 1 - row) * stride,
                    static_cast<size_t>(width) * 3);
    output->StretchImage(target, raster, raster.rect());
}
