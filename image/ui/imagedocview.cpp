/*
 * Shows one page of an image document in a scrolling Qt view, with hilites, a selection tracker,
 * zoom, rotation, copying, dragging and printing. The document turns the image's signals into
 * hints and passes them to the views registered with it; a view answers in OnUpdate by measuring
 * the page again, marking its cached picture dirty and asking for a repaint. Painting rebuilds
 * that picture when it is dirty, and printing uses the same cache at the printer's resolution
 * before the screen size is put back. Selections are kept in page pixels and mapped to the window
 * when needed, so they survive scrolling and zooming. The document starts with its signals
 * blocked, so a view needs SetDocument first and then OnInitialUpdate, which unblocks them.
 */
#include "image/ui/imagedocview.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "contentwnd/citation.h"
#include "image/cropping.h"
#include "image/pdfexportoptions.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "adapters/ui/modal.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace QvImage;

namespace {

constexpr char kSource[] = "QvImageView";
// Drawing statuses (the graphics library's numbering).
constexpr int kStatusOk = 0;
// RebuildPicture answers with ok, generic error or out of memory; DrawErrorText adds an
// explanation for four of the codes and plain wording for the rest.
constexpr int kStatusGenericError = 1;
constexpr int kStatusOutOfMemory = 3;
constexpr int kStatusInsufficientBuffer = 5;
constexpr int kStatusFileNotFound = 10;
constexpr int kStatusAccessDenied = 12;
// A zoomed page picture is refused beyond this many pixels (about 1.2 GB
// at four bytes each would be asked for at the largest zoom of a big page).
constexpr qint64 kMaxPicturePixels = 120'000'000;

// A COLORREF holds red in its lowest byte, then green, then blue, so 0x0000FFFF gives red 255,
// green 255, blue 0, which is yellow. The alpha of 175 out of 255 lets the page text show through
// the hilite. The top byte is ignored.
QColor HiliteColour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 175);
}

constexpr char kNoSelection[] = "Copy called without a selection.";

// The attribute makes the compiler check the arguments against the format. Text is cut at 255
// characters, because vsnprintf keeps the last byte of the buffer for the terminator.
std::string TextF(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string TextF(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The wait cursor for the length of a scope.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so this push must be matched by exactly one restore.
    // The destructor gives it on early returns and exceptions too, and nested scopes unwind in
    // order. Copying is deleted because a copy would restore a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The content-window exception: general type, the text, the operation as
// details.
[[noreturn]] void Raise(const char* text, const char* operation)
{
    // The line number recorded is this one whoever calls, so the operation text is what tells the
    // callers apart.
    ThrowSDExceptionFn(kSDErrorGeneral, text, operation, kSource, __LINE__, true);
}

// Text for a rich text body: braces and backslashes escaped, bytes past
// ASCII as hexadecimal escapes (the text is Windows-1252).
std::string RtfEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        // The byte must be unsigned before it is shifted: with a signed char, 0xE9 would be
        // negative and index in front of kHex. Here it gives 14 and 9, written as \'e9. Control
        // characters take the same path, so a line feed becomes \'0a and is not taken for
        // formatting of the RTF source.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (b >= 0x80 || b < 0x20) {
            out += "\\'";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

constexpr char kRtfFormat[] = "text/rtf";

// The rows of a page's DIB that a page rectangle covers, as a picture of
// its own: only those rows are read, never the whole page.
QImage PageRegionFromDib(const BITMAPINFO* info, const uint8_t* bits, const QRect& region)
{
    // The answer is a null image for missing data, an empty rectangle, a rectangle wholly off the
    // page or compressed pixels. A rectangle partly off the page is cut to the page, so the result
    // can be smaller than the region asked for.
    if (info == nullptr || bits == nullptr || region.isEmpty())
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = int(h.biWidth);
    const int height = int(std::abs(h.biHeight));
    const QRect r = region.intersected(QRect(0, 0, w, height));
    if (r.isEmpty() || h.biCompression != 0)
        return {};
    // DIB rows are padded to four bytes. A row of 10 pixels at 24 bits is 240 bits; (240 + 31) /
    // 32 is 8 words, so the stride is 32 bytes for 30 bytes of pixels.
    const qsizetype stride = ((qsizetype(w) * h.biBitCount + 31) / 32) * 4;
    // The rows of r, in the order the DIB stores them.
    const int firstStored = h.biHeight > 0 ? height - (r.top() + r.height()) : r.top();
    // The copied header describes just the strip of rows wanted. Its height keeps the sign of the
    // original, so PageImageFromDib still turns a bottom-up strip over. For a bottom-up page of
    // 100 rows and a region of rows 10 to 29, firstStored is 100 - 30 = 70, and the stored rows 70
    // to 89 are page rows 29 up to 10.
    BITMAPINFOHEADER part = h;
    part.biHeight = h.biHeight > 0 ? r.height() : -r.height();
    const size_t colours =
        h.biBitCount > 8 ? 0 : (h.biClrUsed != 0 ? std::min<size_t>(h.biClrUsed, 256) : size_t(1) << h.biBitCount);
    // The buffer has room for the largest palette, 256 entries, and the count copied is capped at
    // 256, so the copy below cannot run past it. A colour count of zero means the full palette,
    // for example 2 entries at 1 bit and 256 at 8 bits; deeper pages copy none.
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    std::memcpy(header.data(), &part, sizeof part);
    std::memcpy(header.data() + sizeof part, info->bmiColors, colours * sizeof(RGBQUAD));
    const QImage rows = PageImageFromDib(reinterpret_cast<const BITMAPINFO*>(header.data()),
                                         bits + qsizetype(firstStored) * stride);
    // The strip is as wide as the page, so the columns are cut here. The top is 0 because the
    // strip already begins at the region's first row.
    return rows.isNull() ? rows : rows.copy(r.left(), 0, r.width(), r.height());
}

}  // namespace

// ---- hilite kinds ---------------------------------------------------------------

CSearchHitHilite::CSearchHitHilite(COLORREF colour, int32_t page, const RectF& rect) : CPageHilite(page, colour, rect)
{
    // SelectHilite refuses a hilite that is not active, so a search hit is drawn but never gets a
    // tracker and cannot be moved or deleted through the selection.
    m_active = false;
}

bool CSearchHitHilite::IsSameKind(const CPageHilite& other) const
{
    return dynamic_cast<const CSearchHitHilite*>(&other) != nullptr;
}

bool CSearchHitHilite::IsEqual(const CPageHilite& other) const
{
    return IsSameKind(other) && IsEqualFields(other);
}

// Page -1 and the empty rectangle are placeholders. Equality goes by the id alone, so an object
// built from nothing but an id serves as a search key, as in ScrollToAnnotation.
CAnnotationHilite::CAnnotationHilite(int32_t id) : CPageHilite(-1, 0x00A8A8A8, {}), m_nId(id)
{
    m_active = true;
}

bool CAnnotationHilite::IsSameKind(const CPageHilite& other) const
{
    return dynamic_cast<const CAnnotationHilite*>(&other) != nullptr;
}

// Page, colour and rectangle take no part in the comparison: an annotation that has been moved
// still equals a key with its id.
bool CAnnotationHilite::IsEqual(const CPageHilite& other) const
{
    auto* o = dynamic_cast<const CAnnotationHilite*>(&other);
    return o != nullptr && HasSameId(*o);
}

// ---- document -------------------------------------------------------------------

CQvImageDoc::CQvImageDoc() : CQvImageDoc(std::shared_ptr<CQvImage>(CreateQvImage(true))) {}

// Members are initialised in the order the class declares them, whatever the order written here.
// m_pImage must therefore be declared before m_pImageOwner; otherwise the raw pointer would be
// taken from a shared pointer already moved from, and the null check would throw for a good image.
CQvImageDoc::CQvImageDoc(std::shared_ptr<CQvImage> image) : m_pImage(image.get()), m_pImageOwner(std::move(image))
{
    if (m_pImage == nullptr)
        throw std::bad_alloc();
    m_globalChanged = m_pImage->GlobalViewPropertiesChanged().connect(
        [this](CGlobalViewProperties& p) { OnGlobalViewPropertiesChanged(p); });
    m_pageChanged = m_pImage->PageChanged().connect([this](int page) { OnPageChanged(page); });
    // The second argument makes both blocks take hold at once. The document stays silent from its
    // construction until UnblockNotifications, which a view calls in OnInitialUpdate, so loading
    // an image before that sends no hints to half-prepared views.
    m_globalBlock = boost::signals2::shared_connection_block(m_globalChanged, true);
    m_pageBlock = boost::signals2::shared_connection_block(m_pageChanged, true);
}

CQvImageDoc::~CQvImageDoc()
{
    // A holder of the image beyond the document must not reach it.
    m_pageChanged.disconnect();
    m_globalChanged.disconnect();
}

bool CQvImageDoc::OnOpenDocument(const std::string& path)
{
    // Nothing is read here: the path is only recorded, and true says nothing about the file.
    m_strPath = path;
    return true;
}

bool CQvImageDoc::BlockNotifications()
{
    // The value returned by this method and its counterpart is the state reached: true for
    // blocked, false for unblocked. A block object holds its connection once however often block
    // is called, so the calls do not nest and one unblock ends several blocks.
    m_pageBlock.block();
    m_globalBlock.block();
    return true;
}

bool CQvImageDoc::UnblockNotifications()
{
    m_pageBlock.unblock();
    m_globalBlock.unblock();
    return false;
}

void CQvImageDoc::ScrollViewsToHilite(CPageHilite& hilite)
{
    UpdateAllViews(kHintShowHilite, &hilite);
}

bool CQvImageDoc::GetHilitesAt(HiliteList& hits, const PointF& point)
{
    // Just the current page is searched, and the point is in page pixels, which is why the view
    // converts a mouse position first. The result looks at the whole list, so callers pass in an
    // empty one.
    m_pImage->GetPageHilites(m_pImage->GetPage()).HitTest(point, hits, false);
    return !hits.empty();
}

bool CQvImageDoc::AddHilite(HilitePtr hilite)
{
    return m_pImage->AddHilite(hilite);
}

bool CQvImageDoc::SetHiliteRect(CPageHilite& hilite, const RectF& rect)
{
    SDLogPPDebug("virtual BOOL CQvImageDoc::SetHiliteRect(QvImage::CPageHilite&, Gdiplus::RectF&)");
    // The rectangle is stored as given, in the hilite's own unscaled units; OnSelectionHit divides
    // by the scale before it calls. Writing the field tells nobody, so NotifyChanged has to follow
    // for listeners to learn of the new place.
    hilite.m_rect = rect;
    hilite.NotifyChanged();
    return true;
}

bool CQvImageDoc::DeleteHilite(CPageHilite& hilite)
{
    SDLogPPDebug("virtual BOOL CQvImageDoc::DeleteHilite(QvImage::CPageHilite&)");
    // Any answer but yes leaves the hilite in place and returns false, and OnEditClear then keeps
    // the selection. The reference must stay valid throughout the removal, since listeners are
    // handed the hilite while it is being taken out.
    if (SDShowReport("Delete hilite?", kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    // The page's list removes the first equal hilite and signals it.
    return m_pImage->GetPageHilites(hilite.m_page).Remove(hilite);
}

int CQvImageDoc::OnSaveDocument(const std::string& path)
{
    SDLogPPDebug("virtual BOOL CQvImageDoc::OnSaveDocument(LPCTSTR)");
    const int saved = m_pImage->Save(path, true);
    // Zero means the save failed. The user is told here, so a caller that sees zero need not show
    // a second message.
    if (saved == 0)
        SDShowReport(LastImageMessage(), kMbOk);
    return saved;
}

void CQvImageDoc::RemoveEqualHilites(CPageHilite& prototype)
{
    m_pImage->RemoveEqualHilites(prototype);
}

void CQvImageDoc::RemoveHilitesOfKind(CPageHilite& prototype)
{
    m_pImage->RemoveHilitesOfKind(prototype);
}

void CQvImageDoc::SetHiliteScale(float scale)
{
    m_fHiliteScale = scale;
    // The inverse is kept beside the scale, so a scale of 0.5 gives 2. A scale of zero gives an
    // inverse of zero instead of a division by zero.
    m_fInverseHiliteScale = scale == 0.0f ? 0.0f : 1.0f / scale;
}

void CQvImageDoc::OnGlobalViewPropertiesChanged(CGlobalViewProperties&)
{
    UpdateAllViews(kHintViewProperties);
}

void CQvImageDoc::OnPageChanged(int)
{
    UpdateAllViews(kHintPageChanged);
}

void CQvImageDoc::OnPageViewPropertiesChanged(CPageViewProperties&)
{
    UpdateAllViews(kHintViewProperties);
}

void CQvImageDoc::OnHilitesChanged(CPageHilites&, CPageHilite& hilite)
{
    UpdateAllViews(kHintHilitesChanged, &hilite);
}

void CQvImageDoc::OnHiliteAdded(CPageHilites&, CPageHilite& hilite)
{
    UpdateAllViews(kHintHiliteAdded, &hilite);
}

void CQvImageDoc::OnHiliteRemoved(CPageHilites&, CPageHilite& hilite)
{
    UpdateAllViews(kHintHiliteRemoved, &hilite);
}

void CQvImageDoc::Refresh()
{
    // This borrows the page-change hint, so a refresh does more than repaint: each view also goes
    // to the page's stored scroll position and drops its selection.
    UpdateAllViews(kHintPageChanged);
}

void CQvImageDoc::AddView(CQvImageView* view)
{
    // Null and a view already listed are ignored, so a view gets each hint once however often it
    // is added. The list does not own its views; the view's destructor takes itself out.
    if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CQvImageDoc::RemoveView(CQvImageView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CQvImageDoc::UpdateAllViews(int hint, CPageHilite* hilite)
{
    // A view may go while it is updated: walk a copy.
    const std::vector<CQvImageView*> views = m_views;
    for (CQvImageView* view : views)
        view->OnUpdate(hint, hilite);
}

// ---- page pictures --------------------------------------------------------------

QImage PageImageFromDib(const BITMAPINFO* info, const uint8_t* bits)
{
    if (info == nullptr || bits == nullptr)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = int(h.biWidth);
    const int height = int(std::abs(h.biHeight));
    // Width and height are checked before any arithmetic with them, and compressed pixels are
    // refused. A null image is the one sign of failure, and callers have to test for it.
    if (w <= 0 || height <= 0 || h.biCompression != 0)
        return {};
    const qsizetype stride = ((qsizetype(w) * h.biBitCount + 31) / 32) * 4;
    QImage::Format format;
    // DIB pixels are stored blue, green, red, which is why 24 bits maps to BGR888 and not RGB888;
    // the fourth byte at 32 bits is ignored. Other depths, such as 4 or 16 bits, give a null
    // image, so pages have to be made drawable before they come here.
    switch (h.biBitCount) {
    case 1: format = QImage::Format_Mono; break;
    case 8: format = QImage::Format_Indexed8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
    }
    // This image merely points at the caller's memory. Both ways out at the end make a deep copy,
    // so the result stays valid after the page's bitmap is released.
    QImage wrapped(bits, w, height, stride, format);
    if (h.biBitCount <= 8) {
        // A colour count of zero stands for the full palette of the depth: 2 entries at 1 bit, 256
        // at 8 bits. Larger counts are cut to 256.
        const int colours = h.biClrUsed != 0 ? int(std::min<uint32_t>(h.biClrUsed, 256u)) : (1 << h.biBitCount);
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i) {
            const RGBQUAD& q = info->bmiColors[i];
            table.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
        wrapped.setColorTable(table);
    }
    // Rows are stored bottom-up unless the height says otherwise; copy out
    // of the image's memory either way.
    return h.biHeight > 0 ? wrapped.mirrored(false, true) : wrapped.copy();
}

// ---- view -----------------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CQvImageView, CCmdTarget)
    QV_ON_COMMAND(kCmdPrevPage, OnPrevPage)
    QV_ON_COMMAND(kCmdNextPage, OnNextPage)
    QV_ON_COMMAND(kCmdFirstPage, OnFirstPage)
    QV_ON_COMMAND(kCmdLastPage, OnLastPage)
    QV_ON_COMMAND(kCmdZoomIn, OnZoomIn)
    QV_ON_COMMAND(kCmdZoomOut, OnZoomOut)
    QV_ON_COMMAND(kCmdFitWidth, OnFitWidth)
    QV_ON_COMMAND(kCmdFitHeight, OnFitHeight)
    QV_ON_COMMAND(kCmdRotateLeft, OnRotateLeft)
    QV_ON_COMMAND(kCmdRotateRight, OnRotateRight)
    QV_ON_COMMAND(kCmdRotate180, OnRotate180)
    QV_ON_COMMAND(kCmdSelect, OnSelect)
    QV_ON_COMMAND(kCmdSelectZoom, OnSelectZoom)
    QV_ON_COMMAND(kCmdZoomPercent, OnZoomPercent)
    QV_ON_COMMAND(kCmdPageNumber, OnPageNumber)
    QV_ON_COMMAND(kCmdCopy, OnEditCopy)
    QV_ON_COMMAND(kCmdDelete, OnEditClear)
    QV_ON_COMMAND(kCmdPrintSetup, OnFilePrintSetup)
    QV_ON_COMMAND(kCmdPrint, OnFilePrint)
    QV_ON_COMMAND(kCmdPrintDirect, OnFilePrintDirect)
    QV_ON_COMMAND(kCmdPrintPreview, OnFilePrintPreview)
    QV_ON_UPDATE_COMMAND(kCmdPrevPage, OnUpdatePrevPage)
    QV_ON_UPDATE_COMMAND(kCmdNextPage, OnUpdateNextPage)
    QV_ON_UPDATE_COMMAND(kCmdFirstPage, OnUpdateFirstPage)
    QV_ON_UPDATE_COMMAND(kCmdLastPage, OnUpdateLastPage)
    QV_ON_UPDATE_COMMAND(kCmdZoomIn, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdZoomOut, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdFitWidth, OnUpdateFitWidth)
    QV_ON_UPDATE_COMMAND(kCmdFitHeight, OnUpdateFitHeight)
    QV_ON_UPDATE_COMMAND(kCmdRotateLeft, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdRotateRight, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdRotate180, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdSelect, OnUpdateSelect)
    QV_ON_UPDATE_COMMAND(kCmdSelectZoom, OnUpdateSelectZoom)
    QV_ON_UPDATE_COMMAND(kCmdSelectMode, OnUpdateSelectMode)
    QV_ON_UPDATE_COMMAND(kCmdZoomPercent, OnUpdateZoomPercent)
    QV_ON_UPDATE_COMMAND(kCmdPageNumber, OnUpdatePageNumber)
    QV_ON_UPDATE_COMMAND(kCmdCopy, OnUpdateEditCopy)
    QV_ON_UPDATE_COMMAND(kCmdDelete, OnUpdateEditClear)
    QV_ON_UPDATE_COMMAND(kCmdPrintSetup, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdPrint, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdPrintPreview, OnUpdateLoaded)
QV_END_MESSAGE_MAP()

CQvImageView::CQvImageView(QWidget* parent) : TWnd<QAbstractScrollArea>(parent)
{
    SDLogPPDebug("CQvImageView::CQvImageView()");
    setFrameShape(QFrame::NoFrame);
    // Qt does not clear the viewport before painting with this attribute, which avoids flicker.
    // OnDraw therefore has to fill the background itself before it draws the page, or old pixels
    // would stay around a small page.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // Moves without a button: the drag-pending mark and the pointer shape.
    viewport()->setMouseTracking(true);
}

CQvImageView::~CQvImageView()
{
    SDLogPPDebug("CQvImageView::~CQvImageView()");
    // No notification goes out while the view is being destroyed. The view then leaves the
    // document's list, because the document holds plain pointers and would otherwise send its next
    // hint to a dead object.
    ClearSelection(false);
    if (m_pDoc != nullptr)
        m_pDoc->RemoveView(this);
}

void CQvImageView::SetDocument(CQvImageDoc* doc)
{
    // The old document must forget this view before the pointer is replaced. m_image is not
    // touched, so the view goes on using the previous image until OnInitialUpdate fetches the new
    // one.
    if (m_pDoc != nullptr)
        m_pDoc->RemoveView(this);
    m_pDoc = doc;
    if (m_pDoc != nullptr)
        m_pDoc->AddView(this);
}

void CQvImageView::SetToolBarControls(QComboBox* zoomPercent, QLineEdit* pageNumber)
{
    m_zoomBox = zoomPercent;
    m_pageBox = pageNumber;
}

void CQvImageView::OnInitialUpdate()
{
    SDLogPPDebug("virtual void CQvImageView::OnInitialUpdate()");
    // -1 matches no page number or percentage of a loaded page, so both toolbar boxes are written
    // afresh for the new document.
    m_pageShown = -1;
    m_zoomShown = -1;
    if (m_pDoc == nullptr)
        return;
    m_image = m_pDoc->GetImage();
    // The signals are unblocked before SetPage below, so that a page change it announces reaches
    // this view as a hint.
    m_pDoc->UnblockNotifications();
    OnUpdate(CQvImageDoc::kHintPageChanged, nullptr);
    if (m_image->IsLoaded()) {
        m_image->SetPage(0);
        SetScaledImageSize();
    }
    OnUpdate(CQvImageDoc::kHintNone, nullptr);
}

void CQvImageView::OnUpdate(int hint, CPageHilite* hilite)
{
    // Until OnInitialUpdate has fetched the image, a hint can do no more than cause a repaint.
    if (!m_image) {
        viewport()->update();
        return;
    }
    UpdateScrollSizes();
    if (m_image->IsLoaded()) {
        switch (hint) {
        case CQvImageDoc::kHintPageChanged: {
            m_dirty = true;
            const CPageViewProperties& p = m_image->GetPageViewProperties(m_image->GetPage());
            // The size comes before the scrolling: the bars cut a position to their range, and the
            // range still belongs to the previous page until the new one is measured.
            SetScaledImageSize();
            ScrollToPosition(QPoint(int(p.m_scrollX), int(p.m_scrollY)));
            ClearSelection(true);
            break;
        }
        case CQvImageDoc::kHintViewProperties:
        case CQvImageDoc::kHintHiliteAdded:
        case CQvImageDoc::kHintHilitesChanged:
            m_dirty = true;
            break;
        case CQvImageDoc::kHintHiliteRemoved:
            // The comparison is by IsEqual, not by address, so the selection also goes when the
            // hilite removed was a different object with the same identity. Keeping it would leave
            // a tracker around something no longer on the page.
            if (m_selected && hilite != nullptr && m_selected->IsEqual(*hilite))
                ClearSelection(true);
            m_dirty = true;
            break;
        case CQvImageDoc::kHintShowHilite:
            if (hilite != nullptr)
                ScrollToHilite(*hilite);
            break;
        default:
            break;
        }
    }
    SetScaledImageSize();
    UpdateScrollSizes();
    viewport()->update();
}

void CQvImageView::SetScaledImageSize()
{
    // The logical resolution of the viewport is used, or 96 dots per inch where the viewport
    // reports none, because the sizes below are divided by it.
    SetScaledImageSize(float(viewport()->logicalDpiX() > 0 ? viewport()->logicalDpiX() : 96),
                       float(viewport()->logicalDpiY() > 0 ? viewport()->logicalDpiY() : 96));
}

// Works out the zoomed size of the page in device pixels: page pixels over page resolution give
// inches, and those times the zoom and the device resolution give pixels. A page of 1700 x 2200 at
// 200 dpi is 8.5 x 11 inches, so at zoom 1 on a 96 dpi screen it is 816 x 1056. The same
// calculation serves the printer, which passes its own resolution. It also refreshes m_client,
// which the centring and zooming methods rely on.
void CQvImageView::SetScaledImageSize(float dx, float dy)
{
    const float oldW = m_scaledW;
    const float oldH = m_scaledH;
    m_client = viewport()->rect();
    if (!IsLoaded()) {
        m_scaledW = m_scaledH = 0;
    } else {
        const SizeF size = m_image->GetSize();
        const SizeF res = m_image->GetRes();
        float W = size.Width, H = size.Height;
        // A page without a stored resolution takes the device's, so one page pixel becomes one
        // device pixel at zoom 1.
        float rx = res.Width != 0 ? res.Width : dx;
        float ry = res.Height != 0 ? res.Height : dy;
        const int rotation = m_image->GetRotation();
        // From here on width and height are those of the page as seen. The two resolutions are
        // swapped with them, since a scan may have different ones across and down.
        if (rotation == 90 || rotation == 270) {
            std::swap(W, H);
            std::swap(rx, ry);
        }
        const float cw = float(m_client.width());
        const float ch = float(m_client.height());
        const int fit = m_image->GetFit();
        float z = 1.0f;
        if (W > 0 && H > 0) {
            // Each ratio is the zoom that fills one direction. With a client area of 1224 x 800 at
            // 96 dpi and a page of 8.5 x 11 inches, zw is 12.75 / 8.5 = 1.5 and zh is 8.33 / 11,
            // about 0.76. Fit 1 takes zw; fit 2 takes the smaller, so the whole page shows.
            const float zw = (cw / dx) / (W / rx);
            const float zh = (ch / dy) / (H / ry);
            if (fit == 0)
                z = m_image->GetZoomScale();
            else if (fit == 1)
                z = zw;
            else if (fit == 2)
                z = zh < zw ? zh : zw;
        }
        float sw = W / rx * z * dx;
        float sh = H / ry * z * dy;
        if (fit == 1 && W > 0 && H > 0) {
            // Fitting to the width must not flip between the states with and
            // without a vertical bar: near the edge, fit the height instead.
            const float b = float(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
            // t is the client width after the vertical bar changes state. Take a letter page, a
            // 16-pixel bar now hidden and a client of 1000 x 1280: the page would be 1294 high and
            // need the bar, but with the bar the width is 984 and the height 1273, which needs
            // none. The bar would come and go without end, so the zoom is taken from the height:
            // 989 x 1280.
            const bool barShown = verticalScrollBar()->isVisible();
            const float t = barShown ? cw + b : cw - b;
            const float zt = (t / dx) / (W / rx);
            const float ht = (H / ry) * zt * dy;
            const bool correct = barShown ? (sh <= ch && ch <= ht + 2.0f) : (sh > ch && ht <= ch + 2.0f);
            if (correct) {
                QV_IMAGE_TRACE("Updating to next width scale.", kSource);
                z = (ch / dy) / (H / ry);
                sw = W / rx * z * dx;
                sh = H / ry * z * dy;
            }
        }
        if (fit != 0) {
            // The fitted zoom is stored as it is, outside the limits too, and
            // announced to nobody.
            m_image->GlobalViewProperties().m_zoomScale = z;
            m_image->GetPageViewProperties(m_image->GetPage()).m_zoomScale = z;
        }
        m_scaledW = sw;
        m_scaledH = sh;
    }
    // A new size makes the cached picture stale. Changing the scroll ranges can show or hide a
    // bar, which resizes the viewport and comes back here through resizeEvent; this settles once
    // the size stops changing.
    if (oldW != m_scaledW || oldH != m_scaledH) {
        m_dirty = true;
        UpdateScrollSizes();
    }
    // Every change of the zoom (a fit to a new size among them) shows at
    // once, not only at the next idle pass.
    ShowZoomInForce();
}

void CQvImageView::UpdateScrollSizes()
{
    const int totalW = IsLoaded() ? int(m_scaledW) : 0;
    const int totalH = IsLoaded() ? int(m_scaledH) : 0;
    const QSize area = viewport()->size();
    // The range ends where the last part of the page fills the window: a page 1294 high in an area
    // of 800 scrolls from 0 to 494. A page smaller than the area gives 0, and so no bar. The page
    // step is kept at 1 or more for an area with no extent.
    horizontalScrollBar()->setRange(0, std::max(0, totalW - area.width()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    verticalScrollBar()->setRange(0, std::max(0, totalH - area.height()));
    verticalScrollBar()->setPageStep(std::max(1, area.height()));
}

void CQvImageView::SetZoomScale(float scale)
{
    SDLogPPDebugF("virtual void CQvImageView::SetZoomScale(float) %f", double(scale));
    if (!m_image)
        return;
    // The view keeps no zoom of its own: the image holds it, and SetScaledImageSize reads it back
    // from there.
    m_image->SetZoomScale(scale);
    SetScaledImageSize();
}

QPoint CQvImageView::GetScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CQvImageView::ScrollToPosition(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
    if (m_image) {
        // The bars limit what they are given to their range, so the position is read back and the
        // place really reached is stored for the page, not the one asked for.
        const QPoint reached = GetScrollPosition();
        m_image->SetScrollPosition(float(reached.x()), float(reached.y()));
    }
}

void CQvImageView::ScrollToPoint(const PointF& point)
{
    // Adding a half and rounding down takes 10.5 to 11 and 10.4 to 10; a bare cast would drop the
    // fraction and let the page creep up and left over repeated zooms.
    ScrollToPosition(QPoint(int(std::floor(point.X + 0.5f)), int(std::floor(point.Y + 0.5f))));
}

void CQvImageView::CenterOnRect(const RectF& r)
{
    // The rectangle is in zoomed page coordinates, without the scroll offset. m_client must be
    // current, so callers run SetScaledImageSize first. For X 900, width 200 and a client 800
    // wide, the left edge goes to 900 + 100 - 400 = 600; a negative result becomes 0.
    const int cw = m_client.width() / 2;
    const int ch = m_client.height() / 2;
    float x = r.X + r.Width * 0.5f - float(cw);
    float y = r.Y + r.Height * 0.5f - float(ch);
    ScrollToPoint({std::max(x, 0.0f), std::max(y, 0.0f)});
}

// Maps a rectangle in page pixels to the zoomed, turned page; the scroll offset is not taken off,
// which TrackerRectFromPage does itself. For a page of 1000 x 2000 turned by 90, the rectangle at
// 100,200 of size 50 x 80 goes to 1720,100 with size 80 x 50, as 2000 - 280 is 1720. The
// horizontal scale then divides by the page's height, because that is the side now lying across.
RectF CQvImageView::ImageRectToView(const RectF& r) const
{
    if (!IsLoaded())
        return {};
    const SizeF size = m_image->GetSize();
    const float W = size.Width, H = size.Height;
    if (W <= 0 || H <= 0)
        return {};
    RectF t;
    float sx, sy;
    switch (m_image->GetRotation()) {
    case 90: t = {H - (r.Y + r.Height), r.X, r.Height, r.Width}; sx = m_scaledW / H; sy = m_scaledH / W; break;
    case 180: t = {W - (r.X + r.Width), H - (r.Y + r.Height), r.Width, r.Height}; sx = m_scaledW / W; sy = m_scaledH / H; break;
    case 270: t = {r.Y, W - (r.X + r.Width), r.Height, r.Width}; sx = m_scaledW / H; sy = m_scaledH / W; break;
    default: t = r; sx = m_scaledW / W; sy = m_scaledH / H; break;
    }
    return {t.X * sx, t.Y * sy, t.Width * sx, t.Height * sy};
}

// The inverse of ImageRectToView, except that it starts from window coordinates and so adds the
// scroll position. With the page of 1000 x 2000 turned by 90, shown at one to one and not
// scrolled, 1720,100 of size 80 x 50 gives back 100,200 of size 50 x 80. A change to one method's
// rotation cases needs the matching change in the other. The result is not cut to the page.
RectF CQvImageView::ViewRectToImage(const QRect& client) const
{
    if (!IsLoaded() || m_scaledW <= 0 || m_scaledH <= 0)
        return {};
    const SizeF size = m_image->GetSize();
    const float W = size.Width, H = size.Height;
    const QPoint scroll = GetScrollPosition();
    const float x = float(client.left() + scroll.x());
    const float y = float(client.top() + scroll.y());
    // Right and bottom as exclusive edges.
    const float w = float(client.width());
    const float h = float(client.height());
    const float SW = m_scaledW, SH = m_scaledH;
    RectF t;
    float sx, sy;
    switch (m_image->GetRotation()) {
    case 90: t = {y, SW - (x + w), h, w}; sx = H / SW; sy = W / SH; break;
    case 180: t = {SW - (x + w), SH - (y + h), w, h}; sx = W / SW; sy = H / SH; break;
    case 270: t = {SH - (y + h), x, h, w}; sx = H / SW; sy = W / SH; break;
    default: t = {x, y, w, h}; sx = W / SW; sy = H / SH; break;
    }
    return {t.X * sx, t.Y * sy, t.Width * sx, t.Height * sy};
}

PointF CQvImageView::ViewPointToImage(const QPoint& p) const
{
    // An empty rectangle goes through the same rotation cases, so points and rectangles cannot
    // disagree. With no width or height, the mirrored corner is the point itself.
    const RectF r = ViewRectToImage(QRect(p, QSize(0, 0)));
    return {r.X, r.Y};
}

void CQvImageView::ClearSelection(bool notify)
{
    // A drag of the tracker under way ends with it.
    if (m_tracking == Tracking::Tracker)
        m_tracking = Tracking::None;
    // The notification depends on there having been a tracker, so clearing twice tells listeners
    // once. Callers pass false when a new selection follows at once or the view is going away.
    if (m_tracker) {
        m_tracker.reset();
        viewport()->update();
        if (notify)
            NotifySelectionCleared();
    }
    m_selected.reset();
}

QRect CQvImageView::TrackerRectFromPage() const
{
    // The page rectangle is the lasting record of the selection, and the window rectangle is
    // worked out from it anew. That keeps the tracker on the same part of the page after
    // scrolling, zooming or turning.
    const IntRect r = ToIntRect(ImageRectToView(m_trackerPage));
    const QPoint scroll = GetScrollPosition();
    return QRect(r.left - scroll.x(), r.top - scroll.y(), r.right - r.left, r.bottom - r.top);
}

void CQvImageView::SelectHilite(const HilitePtr& hilite)
{
    if (!hilite || !hilite->m_active)
        return;
    // The hilite is recorded before CreateTracker, which notifies listeners, so the selection is
    // complete when they hear of it. An earlier selection is not cleared here; callers do that
    // first.
    m_selected = hilite;
    CreateTracker(hilite->GetScaledRect());
}

void CQvImageView::CreateTracker(const RectF& pageRect)
{
    SDLogPPDebug("void CQvImageView::CreateTracker(Gdiplus::RectF&)");
    m_trackerPage = pageRect;
    m_tracker = std::make_unique<CRectTracker>(TrackerRectFromPage(), kTrackerStyle);
    NotifySelectionMade();
    viewport()->update();
}

bool CQvImageView::HitTestHilites(const QPoint& clientPoint, HilitePtr& hit)
{
    if (m_pDoc == nullptr || !IsLoaded())
        return false;
    HiliteList hits;
    if (!m_pDoc->GetHilitesAt(hits, ViewPointToImage(clientPoint)))
        return false;
    // Where hilites overlap, the last one in the list of hits is taken.
    hit = hits.back();
    return true;
}

void CQvImageView::SelectHiliteAt(const QPoint& clientPoint)
{
    // The old selection goes in any case, so a click on an empty part of the page simply
    // deselects. A hilite is picked up in select mode 0 alone, not with the zoom tool.
    ClearSelection(true);
    HilitePtr hit;
    if (m_image && m_image->GetSelectMode() == 0 && HitTestHilites(clientPoint, hit))
        SelectHilite(hit);
}

void CQvImageView::ScrollToHilite(const CPageHilite& hilite)
{
    if (!m_image)
        return;
    ClearSelection(true);
    // The page has to be changed before anything is measured, since size, rotation and hilites all
    // belong to the current page.
    if (hilite.m_page != m_image->GetPage()) {
        WaitCursor wait;
        m_image->SetPage(hilite.m_page);
    }
    SetScaledImageSize();
    CenterOnRect(ImageRectToView(hilite.GetScaledRect()));
    ClearSelection(true);
    // FindHilite takes a key it could change, hence the cast. The search yields the image's own
    // shared hilite, and that one is selected, so the selection keeps it alive even if the
    // caller's reference is to a temporary key.
    CPageHilite& key = const_cast<CPageHilite&>(hilite);
    HilitePtr found;
    if (m_image->FindHilite(key, found) && m_image->GetSelectMode() == 0)
        SelectHilite(found);
}

std::string CQvImageView::DrawErrorText(int status)
{
    std::string text = "Error encountered drawing image";
    switch (status) {
    case kStatusOutOfMemory:
    case kStatusInsufficientBuffer:
        text += " (memory is becoming full, please close some additional tabs and try again)";
        break;
    case kStatusFileNotFound: text += " (file not found)"; break;
    case kStatusAccessDenied: text += " (you do not have permission)"; break;
    default: break;
    }
    return text + ".";
}

void CQvImageView::ThrowIfDrawError(int status)
{
    if (status == kStatusOk)
        return;
    THROW_SD_EXCEPTION(kSDErrorGeneral, DrawErrorText(status).c_str(), nullptr);
}

QImage CQvImageView::PageImage() const
{
    if (!IsLoaded())
        return {};
    return PageImageFromDib(m_image->GetBitmapInfo(), m_image->GetBitmapBits());
}

// Builds the cached picture: the page is scaled to its unturned size, the hilites are laid over
// it, and the whole is turned last, so hilites need no rotation arithmetic. On failure the status
// is returned and m_dirty stays set, so the next paint tries again.
int CQvImageView::RebuildPicture()
{
    const int rotation = m_image->GetRotation();
    const bool turned = rotation == 90 || rotation == 270;
    const int sw = int(m_scaledW);
    const int sh = int(m_scaledH);
    const int uw = turned ? sh : sw;  // the picture before it is turned
    const int uh = turned ? sw : sh;
    // A page too small to show is not an error: the picture is emptied and counts as up to date,
    // and painting shows the background.
    if (uw <= 0 || uh <= 0) {
        m_picture = QImage();
        m_dirty = false;
        return kStatusOk;
    }
    // The factors are widened before they are multiplied, because 60000 x 60000 already exceeds a
    // 32-bit int. The test comes before the page is copied, so a refused zoom costs no memory.
    if (qint64(uw) * qint64(uh) > kMaxPicturePixels)
        return kStatusOutOfMemory;
    const QImage page = PageImage();
    if (page.isNull())
        return kStatusGenericError;
    QImage picture(uw, uh, QImage::Format_RGB32);
    if (picture.isNull())
        return kStatusOutOfMemory;
    {
        // The inner block ends the painter before the picture is turned and moved; a picture must
        // not be replaced while a painter is still working on it.
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, uw, uh), page);
        const HiliteList& hilites = m_image->GetPageHilites(m_image->GetPage()).GetHilites();
        if (!hilites.empty()) {
            // Hilite rectangles are in page pixels, so the painter is scaled after the page has
            // been drawn in picture pixels. With a page 1700 wide shown 816 wide the factor is
            // 0.48, and a hilite at 100 is painted at 48.
            p.scale(double(uw) / page.width(), double(uh) / page.height());
            for (const HilitePtr& h : hilites) {
                const RectF r = h->GetScaledRect();
                p.fillRect(QRectF(r.X, r.Y, r.Width, r.Height), HiliteColour(h->m_colour));
            }
        }
    }
    if (rotation == 90 || rotation == 180 || rotation == 270)
        picture = picture.transformed(QTransform().rotate(rotation));
    m_picture = std::move(picture);
    m_dirty = false;
    return kStatusOk;
}

void CQvImageView::paintEvent(QPaintEvent*)
{
    GuardedPaint(viewport());
}

void CQvImageView::OnPaint(QPainter& painter)
{
    OnDraw(painter);
}

void CQvImageView::OnDraw(QPainter& painter)
{
    // While OnPrint runs, this pointer sends the drawing to the printer path, which uses neither
    // scroll position nor tracker.
    if (m_pPrintDC != nullptr) {
        DrawOnPrinter(painter, *m_pPrintDC);
        return;
    }
    if (m_paintSuppressed)
        return;
    const QRect client = viewport()->rect();
    if (!IsLoaded()) {
        painter.fillRect(client, QColor::fromRgb(kBackground));
        if (IsPageFailed()) {
            // Said on the page every time, reported once (the paint guard
            // reports again only after a paint that succeeds).
            painter.setPen(Qt::black);
            painter.drawText(client, Qt::AlignCenter, QString::fromUtf8(kPageNotShown));
            THROW_SD_EXCEPTION(kSDErrorGeneral, kPageNotShown, nullptr);
        }
        return;
    }
    // The size is measured before m_dirty is tested, since a changed size sets the flag; in the
    // other order a stale picture could be shown for one paint.
    SetScaledImageSize();
    if (m_dirty) {
        const int status = RebuildPicture();
        if (status != kStatusOk) {
            // The background is filled before the exception leaves, as Qt has not cleared the
            // viewport and the old contents would remain.
            painter.fillRect(client, QColor::fromRgb(kBackground));
            ThrowIfDrawError(status);
        }
    }
    painter.fillRect(client, QColor::fromRgb(kBackground));
    const QPoint scroll = GetScrollPosition();
    if (!m_picture.isNull())
        painter.drawImage(QPoint(-scroll.x(), -scroll.y()), m_picture);
    if (m_tracker) {
        // Placed from the page rectangle, except while the user drags it.
        if (m_tracking != Tracking::Tracker)
            m_tracker->m_rect = TrackerRectFromPage();
        m_tracker->Draw(painter);
    }
}

void CQvImageView::resizeEvent(QResizeEvent* event)
{
    TWnd<QAbstractScrollArea>::resizeEvent(event);
    // A fitted zoom depends on the size of the window, so it is worked out again here. With a free
    // zoom the page keeps its size and just the scroll ranges change.
    SetScaledImageSize();
    UpdateScrollSizes();
}

// Each movement of a bar is recorded in the image, so the page can be shown at the same place
// later. The base class's handling is not needed, because the view repaints wholly from the cached
// picture.
void CQvImageView::scrollContentsBy(int, int)
{
    if (m_image)
        m_image->SetScrollPosition(float(horizontalScrollBar()->value()), float(verticalScrollBar()->value()));
    viewport()->update();
}

void CQvImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_tracking != Tracking::None) {
        TWnd<QAbstractScrollArea>::mousePressEvent(event);
        return;
    }
    SDLogPPDebug("afx_msg void CQvImageView::OnLButtonDown(UINT, CPoint)");
    const QPoint p = event->position().toPoint();
    // A press inside the selection after the pointer moved drags its
    // picture out.
    if (m_tracker && m_dragPending && m_tracker->m_rect.contains(p)) {
        // The picture has to be made while the tracker exists, so the selection is cleared after
        // the drag and not before. If no picture can be made, the selection stays and the reason
        // is shown.
        const QImage picture = GetSelectionBitmap();
        if (picture.isNull()) {
            ReportSelectionFailure();
        } else {
            StartDrag(OpaqueSelection(picture));
            m_dragPending = false;
            ClearSelection(true);
        }
        viewport()->update();
        return;
    }
    if (m_tracker) {
        QV_IMAGE_TRACE("Tracker found", kSource);
        // This is reached when the tracker counts the press as a hit without its rectangle
        // containing the point, or when the pointer has not moved since the selection was made. In
        // both select modes the press then moves or resizes the tracker.
        const int hit = m_tracker->HitTest(p);
        if (hit != CRectTracker::hitNothing) {
            const int mode = m_image ? m_image->GetSelectMode() : -1;
            if (mode == 0 || mode == 1) {
                QV_IMAGE_TRACE(TextF(" and hit at %d begin track", hit), kSource);
                m_tracking = Tracking::Tracker;
                m_trackHit = hit;
                m_pressPoint = p;
                // The starting rectangle and press point are kept because each later position is
                // worked out from them, and OnSelectionHit compares with the start to see whether
                // anything changed.
                m_trackStart = m_tracker->m_rect;
                return;
            }
        } else {
            QV_IMAGE_TRACE(" and not hit so clear tracker and check for hit Hilites", kSource);
            // A press beside the tracker drops the selection and may pick up a hilite, then goes
            // on to the rubber band below, so one gesture can leave the old selection and draw a
            // new one.
            SelectHiliteAt(p);
        }
    }
    QV_IMAGE_TRACE("Was NOT tracking", kSource);
    QV_IMAGE_TRACE(", so begin TrackRubberBand", kSource);
    m_tracking = Tracking::RubberBand;
    m_pressPoint = p;
    // The band is made on first use and then reused; the viewport is its parent and deletes it.
    if (m_rubberBand == nullptr)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->setGeometry(QRect(p, QSize(1, 1)));
    m_rubberBand->show();
}

void CQvImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    switch (m_tracking) {
    case Tracking::Tracker:
        if (m_tracker) {
            // The rectangle comes from the start and the whole distance moved, not from the
            // previous step, so rounding and fast pointer movements do not add up.
            m_tracker->m_rect = CRectTracker::Dragged(m_trackHit, m_trackStart, p - m_pressPoint);
            viewport()->update();
        }
        return;
    case Tracking::RubberBand:
        m_rubberBand->setGeometry(QRect(m_pressPoint, p).normalized());
        return;
    case Tracking::None:
        break;
    }
    // Only a move with no tracking under way arms the drag. A press inside the selection then
    // carries the picture out instead of moving the tracker.
    if (m_tracker)
        m_dragPending = true;
    SetPointer(p);
    TWnd<QAbstractScrollArea>::mouseMoveEvent(event);
}

void CQvImageView::EndTracking(const QPoint& p)
{
    const Tracking was = m_tracking;
    // The state is reset first, because the repaints and hints caused below must find no drag
    // under way. The old value decides which ending applies.
    m_tracking = Tracking::None;
    bool click = false;
    if (was == Tracking::Tracker && m_tracker) {
        m_tracker->m_rect = CRectTracker::Dragged(m_trackHit, m_trackStart, p - m_pressPoint);
        bool changed = false;
        // A tracker released where it was pressed reports no change and is treated as a click,
        // which selects the hilite under the pointer or clears the selection.
        OnSelectionHit(m_trackHit, m_pressPoint, changed);
        if (changed)
            QV_IMAGE_TRACE("Was tracking", kSource);
        else
            click = true;  // let go where it was pressed: a click
    } else if (was == Tracking::RubberBand) {
        if (m_rubberBand != nullptr)
            m_rubberBand->hide();
        // Differences are used because QRect's two-point form counts both end pixels. Pressing at
        // 10,10 and releasing at 40,30 gives 30 x 20, and a release on the press point gives 0 x
        // 0.
        const QRect band(std::min(p.x(), m_pressPoint.x()), std::min(p.y(), m_pressPoint.y()),
                         std::abs(p.x() - m_pressPoint.x()), std::abs(p.y() - m_pressPoint.y()));
        if (band.width() > 0 && band.height() > 0) {
            QV_IMAGE_TRACE(", and end TrackRubberBand", kSource);
            // One side longer than the minimum is enough, so a thin strip along a line of text is
            // accepted. A band with both sides within the minimum does nothing: it is neither a
            // selection nor a click.
            if (band.width() > kMinRubberBand || band.height() > kMinRubberBand) {
                QV_IMAGE_TRACE(", and min size met", kSource);
                OnNewSelection(band);
            } else {
                QV_IMAGE_TRACE(", and min size NOT met", kSource);
            }
        } else {
            click = true;
        }
    }
    if (click) {
        QV_IMAGE_TRACE(", and end with NO TrackRubberBand", kSource);
        SelectHiliteAt(p);
    }
    viewport()->update();
}

void CQvImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_tracking != Tracking::None) {
        EndTracking(event->position().toPoint());
        return;
    }
    if (event->button() == Qt::RightButton)
        OnRightButtonUp(event->position().toPoint());
    TWnd<QAbstractScrollArea>::mouseReleaseEvent(event);
}

void CQvImageView::OnRightButtonUp(const QPoint&) {}

// ---- commands -------------------------------------------------------------------

void CQvImageView::ZoomKeepingCentre(const std::function<void()>& zoom)
{
    // Sizes and centre are taken before the zoom, after a fresh measurement. With a client 800
    // wide, scrolled to 400, the centre is at 800; if the page grows from 1600 to 3200 the factor
    // is 2, and the new position is 1600 - 400 = 1200. A page without a bar in a direction goes to
    // 0 there.
    SetScaledImageSize();
    const float sw0 = m_scaledW, sh0 = m_scaledH;
    const float cw = float(m_client.width()), ch = float(m_client.height());
    const QPoint scroll = GetScrollPosition();
    const float cx = float(scroll.x()) + cw * 0.5f;
    const float cy = float(scroll.y()) + ch * 0.5f;
    zoom();
    SetScaledImageSize();
    // The ranges must match the new size before the scroll, since the bars would cut the new
    // position to the old range.
    UpdateScrollSizes();
    const bool hBar = horizontalScrollBar()->maximum() > 0;
    const bool vBar = verticalScrollBar()->maximum() > 0;
    const float kx = sw0 > 0 ? m_scaledW / sw0 : 1.0f;
    const float ky = sh0 > 0 ? m_scaledH / sh0 : 1.0f;
    float x = kx * cx - cw * 0.5f;
    float y = ky * cy - ch * 0.5f;
    if (x < 0 || !hBar)
        x = 0;
    if (y < 0 || !vBar)
        y = 0;
    ScrollToPoint({x, y});
}

void CQvImageView::OnPrevPage()
{
    // The command quietly does nothing at the first page, whereas PrevPage, meant for callers in
    // code, raises an exception there. OnNextPage and NextPage differ in the same way.
    if (HasPages() && m_image->HasPrevPage())
        PrevPage();
}

void CQvImageView::OnNextPage()
{
    if (HasPages() && m_image->HasNextPage())
        NextPage();
}

void CQvImageView::OnFirstPage()
{
    if (!HasPages())
        return;
    WaitCursor wait;
    m_image->SetPage(0);
}

void CQvImageView::OnLastPage()
{
    if (!HasPages())
        return;
    WaitCursor wait;
    m_image->SetPage(m_image->GetPageCount() - 1);
}

void CQvImageView::OnZoomIn()
{
    if (!IsLoaded())
        return;
    // Painting is held back until both size and scroll position are new; otherwise a frame with
    // the new size at the old position could flash up. The flag has to be cleared before the final
    // update.
    m_paintSuppressed = true;
    ZoomKeepingCentre([this] { m_image->ZoomIn(); });
    m_paintSuppressed = false;
    viewport()->update();
}

void CQvImageView::OnZoomOut()
{
    if (!IsLoaded())
        return;
    m_paintSuppressed = true;
    ZoomKeepingCentre([this] { m_image->ZoomOut(); });
    m_paintSuppressed = false;
    viewport()->update();
}

void CQvImageView::OnFitWidth()
{
    FitToWidth();
}

void CQvImageView::OnFitHeight()
{
    FitToHeight();
}

void CQvImageView::Rotate(void (CQvImage::*turn)())
{
    if (!IsLoaded())
        return;
    m_paintSuppressed = false;
    viewport()->update();
    (m_image.get()->*turn)();
    SetScaledImageSize();
    // Turning the page exchanges or mirrors its sides, so the old position would show an unrelated
    // part; the view goes to the top left corner.
    ScrollToPoint({0, 0});
}

void CQvImageView::OnRotateLeft()
{
    Rotate(&CQvImage::RotateLeft);
}

void CQvImageView::OnRotateRight()
{
    Rotate(&CQvImage::RotateRight);
}

void CQvImageView::OnRotate180()
{
    Rotate(&CQvImage::Rotate180);
}

void CQvImageView::OnSelect()
{
    // Choosing the tool already in force does nothing, so it does not cost the user the selection.
    // A real change of tool drops it.
    if (IsLoaded() && m_image->GetSelectMode() != 0) {
        ClearSelection(true);
        m_image->SetSelectMode(0);
    }
}

void CQvImageView::OnSelectZoom()
{
    if (IsLoaded() && m_image->GetSelectMode() != 1) {
        ClearSelection(true);
        m_image->SetSelectMode(1);
    }
}

int CQvImageView::GetSelectModeIconId() const
{
    return m_image && m_image->GetSelectMode() == 1 ? kCmdSelectZoom : kCmdSelectMode;
}

void CQvImageView::OnEditCopy()
{
    if (m_tracker)
        CopySelectionToClipboard();
}

void CQvImageView::OnEditClear()
{
    if (!m_selected || m_pDoc == nullptr)
        return;
    const HilitePtr keep = m_selected;  // alive through the removal's hints
    // If the user declines, the selection stays. After a deletion the removal hint may already
    // have cleared it, and clearing again then does nothing.
    if (m_pDoc->DeleteHilite(*keep))
        ClearSelection(true);
}

// ---- selection pictures and the clipboard --------------------------------------

QImage CQvImageView::GetSelectionBitmap()
{
    SDLogPPDebug("std::shared_ptr<Gdiplus::Bitmap> CQvImageView::GetSelectionBitmap()");
    // The reason is reset first so that an old one is not shown later. With no tracker or no page
    // the result is null and the reason stays empty, and ReportSelectionFailure then says nothing.
    m_selectionFailure.clear();
    if (!m_tracker || !IsLoaded())
        return {};
    const SizeF size = m_image->GetSize();
    const int W = int(size.Width), H = int(size.Height);
    // The page pixels under the tracker, as the view maps them.
    const IntRect r = ToIntRect(ViewRectToImage(m_tracker->m_rect));
    // The tracker can hang over the edge of the page, so the region is cut to the page's pixels
    // before anything is read.
    const QRect region = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).intersected(QRect(0, 0, W, H));
    if (region.isEmpty() || W <= 0 || H <= 0) {
        m_selectionFailure = "The selection lies outside the page.";
        return {};
    }
    // The view's scale of the unturned page.
    const int rotation = m_image->GetRotation();
    const bool turned = rotation == 90 || rotation == 270;
    // The scaled size is that of the turned page, so the sides are exchanged back. For a page of
    // 1700 x 2200 turned by 90 and shown at 1056 x 816, sx is 816 / 1700 = 0.48, and a region 500
    // wide gives a picture 240 wide.
    const double sx = double(turned ? m_scaledH : m_scaledW) / W;
    const double sy = double(turned ? m_scaledW : m_scaledH) / H;
    // A very small selection at a low zoom could round to nothing, so each side is at least one
    // pixel.
    const int w = std::max(1, int(std::lround(region.width() * sx)));
    const int h = std::max(1, int(std::lround(region.height() * sy)));
    // Both sizes are tested, since either can be the large one: the result when zoomed in, the
    // page region when zoomed out.
    if (!PagePixelsAllowed(uint64_t(w), uint64_t(h)) || !PagePixelsAllowed(uint64_t(region.width()), uint64_t(region.height()))) {
        m_selectionFailure = TextF("The picture of the selection (%d x %d pixels) is too large to be made.", w, h);
        return {};
    }
    // Cut first, then scale and turn: only the selected pixels are touched.
    QImage picture = PageRegionFromDib(m_image->GetBitmapInfo(), m_image->GetBitmapBits(), region);
    // Pages are opaque: scaled as RGB32 (Qt's fast smooth path), made ARGB
    // once small.
    if (!picture.isNull())
        picture = picture.convertToFormat(QImage::Format_RGB32);
    if (!picture.isNull() && (w != picture.width() || h != picture.height()))
        picture = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!picture.isNull() && (rotation == 90 || rotation == 180 || rotation == 270))
        picture = picture.transformed(QTransform().rotate(rotation));
    if (!picture.isNull())
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        m_selectionFailure = "The picture of the selection cannot be made.";
        return {};
    }
    return picture;
}

QImage CQvImageView::OpaqueSelection(const QImage& bitmap) const
{
    QImage out(bitmap.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // The black ground shows wherever the source is transparent. The result has no alpha channel,
    // so the receiving program cannot blend it differently.
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(0, 0, bitmap);
    return out;
}

void CQvImageView::RequireSelection(const char* operation) const
{
    if (!m_tracker)
        Raise(kNoSelection, operation);
}

void CQvImageView::ReportSelectionFailure() const
{
    if (!m_selectionFailure.empty())
        SDShowReport("The selection cannot be copied. " + m_selectionFailure, kMbOk | kMbIconExclamation);
}

std::string CQvImageView::SelectionRtf(const QImage& bitmap, const std::string& citation)
{
    const QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
    // This empty picture group stands if no bitmap can be made, so the text is still well-formed
    // RTF and the citation is kept.
    std::string picture = "{\\pict\\pngblip }";
    if (!argb.isNull()) {
        // FreeImage's 32-bit rows hold the same bytes as Qt's (blue, green,
        // red, alpha), bottom row first.
        SharedFIBitmap fi = ShareFIBitmap(FreeImage_Allocate(argb.width(), argb.height(), 32, FI_RGBA_RED_MASK,
                                                             FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
        if (fi) {
            // The rows are reversed on the way: in a picture of 3 rows, Qt's row 0 goes to
            // FreeImage's row 2. Copying row by row also allows for different padding.
            for (int y = 0; y < argb.height(); ++y)
                std::memcpy(FreeImage_GetScanLine(fi.get(), argb.height() - 1 - y), argb.constScanLine(y),
                            size_t(argb.width()) * 4);
            picture = BitmapToRtfPicture(fi.get());
        }
    }
    return "{\\rtf1 " + picture + "\\par\\par " + RtfEscaped(citation) + "\\par\\par}";
}

void CQvImageView::CopySelectionToClipboard()
{
    SDLogPPDebug("virtual void CQvImageView::CopySelectionToClipboard()");
    RequireSelection("CopySelectionToClipboard()");
    const QImage bitmap = GetSelectionBitmap();
    if (bitmap.isNull()) {
        ReportSelectionFailure();
        return;
    }
    const QImage opaque = OpaqueSelection(bitmap);
    if (opaque.isNull())
        return;
    // The data object is created once every early return is past, because the clipboard takes
    // ownership of it in setMimeData and nothing else would delete it.
    auto* mime = new QMimeData;
    mime->setImageData(opaque);
    QGuiApplication::clipboard()->setMimeData(mime);
    NotifySelectionCopied();
}

void CQvImageView::CopySelectionToClipboardWithCitation()
{
    SDLogPPDebug("virtual void CQvImageView::CopySelectionToClipboardWithCitation()");
    RequireSelection("CopySelectionToClipboardWithCitation()");
    const QImage bitmap = GetSelectionBitmap();
    if (bitmap.isNull()) {
        ReportSelectionFailure();
        return;
    }
    // GetCurrentPage leaves its argument alone when no page is loaded, hence the starting value.
    // The page number it gives counts from 1.
    uint32_t page = 0;
    GetCurrentPage(page);
    const std::string citation = FormatPageCitation(int(page), 0, GetCitationTitle(), false);
    const std::string rtf = SelectionRtf(bitmap, citation);
    const QImage opaque = OpaqueSelection(bitmap);
    if (opaque.isNull())
        return;
    auto* mime = new QMimeData;
    // Picture and RTF go on the clipboard in one object, so the receiving program chooses: an
    // image editor can take the plain picture, a word processor the picture with its citation.
    mime->setImageData(opaque);
    mime->setData(QString::fromLatin1(kRtfFormat), QByteArray(rtf.data(), qsizetype(rtf.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    NotifySelectionCopied();
}

void CQvImageView::StartDrag(const QImage& picture)
{
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setImageData(picture);
    drag->setMimeData(mime);
    // exec returns when the drop is over or given up, so mousePressEvent clears the selection
    // after the drag has ended. The drag object takes over the data and Qt disposes of it.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

void CQvImageView::NotifySelectionMade()
{
    if (const auto& sink = GetNotificationSink())
        sink->OnSelectionMade();
}

void CQvImageView::NotifySelectionCleared()
{
    if (const auto& sink = GetNotificationSink())
        sink->OnSelectionCleared();
}

void CQvImageView::NotifySelectionCopied()
{
    if (const auto& sink = GetNotificationSink())
        sink->OnSelectionCopied();
}

// ---- rubber band and tracker ----------------------------------------------------

bool CQvImageView::OnSelectionHit(int hit, const QPoint&, bool& changed)
{
    changed = false;
    const int mode = m_image ? m_image->GetSelectMode() : -1;
    if (mode != 0 && mode != 1)
        return false;
    // An unmoved tracker leaves changed false, which EndTracking reads as a click. The page
    // rectangle is not recalculated either, so rounding cannot shift a selection that was merely
    // pressed.
    if (!m_tracker || m_tracker->m_rect == m_trackStart)
        return true;
    m_trackerPage = ViewRectToImage(m_tracker->m_rect);
    QV_IMAGE_TRACE(" and end track", kSource);
    (void)hit;
    if (m_selected && m_pDoc != nullptr) {
        // The hilite follows the tracker: its scaled rectangle is the
        // tracker's page rectangle.
        const float scale = m_selected->m_scale != 0 ? m_selected->m_scale : 1.0f;
        const RectF r = m_trackerPage;
        // Dividing undoes the hilite's scale: with a scale of 0.5, a tracker at page position 100
        // stores 200. A scale of zero counts as 1.
        m_pDoc->SetHiliteRect(*m_selected, {r.X / scale, r.Y / scale, r.Width / scale, r.Height / scale});
        NotifySelectionMade();
    }
    changed = true;
    return true;
}

bool CQvImageView::OnNewSelection(const QRect& r)
{
    QV_IMAGE_TRACE(TextF(" rectNew(l=%d,t=%d,w=%d,h=%d)", r.left(), r.top(), r.width(), r.height()), kSource);
    const int mode = m_image ? m_image->GetSelectMode() : -1;
    if (mode == 1) {
        ClearSelection(false);
        QV_IMAGE_TRACE(" -- Zoom Selection)", kSource);
        ZoomToSelection(QRectF(r.left(), r.top(), r.width(), r.height()));
        return true;
    }
    if (mode == 0) {
        QV_IMAGE_TRACE(" -- Create New Selection Tracker", kSource);
        // The old selection goes silently, because NotifySelectionMade follows. It also releases
        // the selected hilite, so moving the new tracker changes no hilite.
        ClearSelection(false);
        m_trackerPage = ViewRectToImage(r);
        m_tracker = std::make_unique<CRectTracker>(r, kTrackerStyle);
        NotifySelectionMade();
        viewport()->update();
        return true;
    }
    return false;
}

// Zooms until the selected window area fills the client, keeping proportions. Take an 800 x 600
// client, no scroll, and a selection at 100,50 of size 200 x 100 on a page shown at half size: at
// zoom 1 it is 400 x 200, so the ratios are 2 and 3. The smaller, 2, is used, and the view scrolls
// to 400,200.
void CQvImageView::ZoomToSelection(const QRectF& s)
{
    if (!IsLoaded() || s.width() <= 0 || s.height() <= 0)
        return;
    m_paintSuppressed = true;
    SetScaledImageSize();
    const QPoint scroll = GetScrollPosition();
    const float fromW = m_scaledW, fromH = m_scaledH;
    SDLogPPDebugF("szFrom=(%f,%f)", double(fromW), double(fromH));
    // Zoom 1 is set for a moment to learn the page's size there; painting is held back, so it does
    // not show. The factors kx and ky then carry the selection from the old zoom to that size.
    SetZoomScale(1.0f);
    SDLogPPDebugF(", szTo=(%f,%f)", double(m_scaledW), double(m_scaledH));
    const float kx = fromW > 0 ? m_scaledW / fromW : 1.0f;
    const float ky = fromH > 0 ? m_scaledH / fromH : 1.0f;
    const float selW = float(s.width()) * kx, selH = float(s.height()) * ky;
    const float zx = float(m_client.width()) / selW;
    const float zy = float(m_client.height()) / selH;
    float z = zy < zx ? zy : zx;
    // The zoom is held between 2 and 6500 percent, so a tiny band does not ask for an enormous
    // page. The scroll target below uses the limited value.
    z = std::clamp(z, 0.02f, 65.0f);
    SDLogPPDebugF(", fZoomX=%f, fZoomY=%f, final fZoomX=%f", double(zx), double(zy), double(z));
    const PointF target{(float(scroll.x()) + float(s.x())) * kx * z, (float(scroll.y()) + float(s.y())) * ky * z};
    SetZoomScale(z);
    UpdateScrollSizes();
    ScrollToPoint(target);
    m_paintSuppressed = false;
    viewport()->update();
}

void CQvImageView::SetPointer(const QPoint& p)
{
    // The tracker comes first, so its move and resize pointers show even while the zoom tool is
    // chosen.
    if (m_tracker) {
        const int hit = m_tracker->HitTest(p);
        if (hit != CRectTracker::hitNothing) {
            viewport()->setCursor(CRectTracker::CursorFor(hit));
            return;
        }
    }
    if (IsLoaded() && m_image->GetSelectMode() == 1) {
        viewport()->setCursor(ZoomCursor());
        return;
    }
    viewport()->unsetCursor();
}

// A magnifying glass with a plus, its hot spot the lens's centre.
const QCursor& CQvImageView::ZoomCursor()
{
    // The cursor is made on the first call and kept, because a pixmap needs the application object
    // to exist; a static at file level would be built too early.
    static const QCursor cursor = [] {
        QPixmap glass(32, 32);
        glass.fill(Qt::transparent);
        QPainter p(&glass);
        p.setRenderHint(QPainter::Antialiasing);
        // The wide white strokes go under the thinner black ones and leave a light rim, so the
        // glass can be seen on dark pages as well as on white paper.
        p.setPen(QPen(Qt::white, 4));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.end();
        return QCursor(glass, 12, 12);
    }();
    return cursor;
}

// ---- the content-window operations ----------------------------------------------

void CQvImageView::ScrollToAnnotation(int32_t annotation)
{
    if (!IsLoaded())
        return;
    CAnnotationHilite key(annotation);
    HilitePtr found;
    if (!m_image->FindHilite(key, found) || !found)
        Raise("The annotation was not found.", "ScrollToAnnotation()");
    ScrollToHilite(*found);
}

void CQvImageView::ScrollToExhibitLink()
{
    RaiseNotImplemented("ScrollToExhibitLink()", kSource);
}

void CQvImageView::ScrollTo(const std::shared_ptr<IContentLocation>& location)
{
    const auto* place = dynamic_cast<const IImageLocation*>(location.get());
    // A location of another kind is ignored without a message. A page index outside the document
    // is ignored too, and the rectangle is then shown on the current page.
    if (place == nullptr || !IsLoaded())
        return;
    const LocationRect r = place->GetRect();
    const int page = place->GetPageIndex();
    if (page != m_image->GetPage() && page >= 0 && page < m_image->GetPageCount()) {
        WaitCursor wait;
        m_image->SetPage(page);
    }
    SetScaledImageSize();
    const RectF pageRect{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
    CenterOnRect(ImageRectToView(pageRect));
    // Any selected hilite is released first, so the new tracker marks a place on the page and is
    // not tied to a hilite.
    ClearSelection(true);
    CreateTracker(pageRect);
}

void CQvImageView::PrevPage()
{
    if (!HasPages())
        return;
    if (!m_image->HasPrevPage())
        Raise("PrevPage called when already at the beginning.", "PrevPage()");
    WaitCursor wait;
    m_image->SetPrevPage();
}

void CQvImageView::NextPage()
{
    if (!HasPages())
        return;
    if (!m_image->HasNextPage())
        Raise("NextPage called when already at the end.", "NextPage()");
    WaitCursor wait;
    m_image->SetNextPage();
}

void CQvImageView::PrevReportItem()
{
    RaiseNotImplemented("PrevReportItem()", kSource);
}

void CQvImageView::NextReportItem()
{
    RaiseNotImplemented("NextReportItem()", kSource);
}

void CQvImageView::FitToWidth()
{
    if (!IsLoaded())
        return;
    m_image->SetFit(1);
    SetScaledImageSize();
}

void CQvImageView::FitToHeight()
{
    if (!IsLoaded())
        return;
    // Despite the method's name, fit 2 takes the smaller of the two zooms, so a wide page is
    // fitted to the width and the whole page stays visible.
    m_image->SetFit(2);
    SetScaledImageSize();
}

void CQvImageView::ActualSize()
{
    Zoom(1.0f);
}

void CQvImageView::Zoom(float factor)
{
    if (!IsLoaded())
        return;
    ZoomKeepingCentre([&] { SetZoomScale(factor); });
}

void CQvImageView::GetZoom(float& factor)
{
    // With no image the argument keeps its value, so callers should set a default first.
    // GetPageCount and GetCurrentPage work the same way.
    if (m_image)
        factor = m_image->GetZoomFactor();
}

void CQvImageView::CopyActiveReportItemToClipboardWithCitation()
{
    RaiseNotImplemented("CopyActiveReportItemToClipboardWithCitation()", kSource);
}

void CQvImageView::CopyFullReportToClipboardWithCitation()
{
    RaiseNotImplemented("CopyFullReportToClipboardWithCitation()", kSource);
}

void CQvImageView::GetPageCount(uint32_t& count)
{
    if (IsLoaded())
        count = uint32_t(m_image->GetPageCount());
}

void CQvImageView::GetCurrentPage(uint32_t& page)
{
    if (IsLoaded())
        page = uint32_t(m_image->GetPage() + 1);
}

void CQvImageView::SetPageAt(uint32_t page)
{
    if (!IsLoaded())
        return;
    // Pages count from 1 here and from 0 in the image. Zero is rejected before the subtraction
    // below. Asking for the page already shown does nothing, so its selection and scroll position
    // remain.
    if (page == 0 || page > uint32_t(m_image->GetPageCount()))
        Raise("Attempt to set page number outside of page range.", "SetPageAt()");
    if (int(page) - 1 == m_image->GetPage())
        return;
    WaitCursor wait;
    m_image->SetPage(int(page) - 1);
}

void CQvImageView::GetReportItems(intptr_t)
{
    RaiseNotImplemented("GetReportItems()", kSource);
}

void CQvImageView::GetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("GetActiveReportItem()", kSource);
}

void CQvImageView::SetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("SetActiveReportItem()", kSource);
}

void CQvImageView::OnZoomPercent()
{
    if (!IsLoaded() || m_zoomBox == nullptr)
        return;
    // A typed percentage, or the entry chosen (its text says the same).
    QString text = m_zoomBox->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int percent = text.trimmed().toInt(&ok);
    // Entries are padded to three places and carry a percent sign, so both are stripped: " 75%"
    // becomes 75 and a zoom of 0.75. Text that is no positive whole number, such as 12.5, changes
    // nothing, and the box goes back to the zoom in force.
    if (!ok || percent <= 0) {
        m_zoomShown = -1;  // the zoom in force again
        ShowZoomInForce();
        return;
    }
    SetZoomScale(float(percent) / 100.0f);
    m_zoomShown = -1;
    ShowZoomInForce();
}

void CQvImageView::OnPageNumber()
{
    if (!HasPages() || m_pageBox == nullptr)
        return;
    bool ok = false;
    const int page = m_pageBox->text().trimmed().toInt(&ok);
    // A number outside the document is ignored without a message; the page number in force is then
    // written back by OnUpdatePageNumber.
    if (ok && page >= 1 && page <= m_image->GetPageCount())
        m_image->SetPage(page - 1);
    m_pageShown = -1;  // written again, whatever was typed
}

void CQvImageView::OnUpdatePrevPage(CCmdUI& ui)
{
    ui.Enable(HasPages() && m_image->HasPrevPage());
}

void CQvImageView::OnUpdateNextPage(CCmdUI& ui)
{
    ui.Enable(HasPages() && m_image->HasNextPage());
}

void CQvImageView::OnUpdateFirstPage(CCmdUI& ui)
{
    ui.Enable(HasPages() && m_image->IsMultiPage() && m_image->GetPage() > 0);
}

void CQvImageView::OnUpdateLastPage(CCmdUI& ui)
{
    ui.Enable(HasPages() && m_image->IsMultiPage() && m_image->GetPageCount() > 1 &&
              m_image->GetPage() < m_image->GetPageCount() - 1);
}

void CQvImageView::OnUpdateLoaded(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
}

void CQvImageView::OnUpdateSelect(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    ui.SetCheck(IsLoaded() && m_image->GetSelectMode() == 0);
}

void CQvImageView::OnUpdateSelectZoom(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    ui.SetCheck(IsLoaded() && m_image->GetSelectMode() == 1);
}

// The tool button shows the tool in force; the program has no pictures,
// so its caption stands in for the icon.
void CQvImageView::OnUpdateSelectMode(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    if (IsLoaded())
        ui.SetText(GetSelectModeIconId() == kCmdSelectZoom ? "Zoom Tool" : "Select Tool");
}

void CQvImageView::OnUpdateEditCopy(CCmdUI& ui)
{
    // Copying is offered with the select tool alone, though a tracker can also exist in zoom mode,
    // for instance after ScrollTo.
    ui.Enable(IsLoaded() && m_image->GetSelectMode() == 0 && m_tracker != nullptr);
}

void CQvImageView::OnUpdateEditClear(CCmdUI& ui)
{
    ui.Enable(IsLoaded() && HasSelectedHilite());
}

void CQvImageView::OnUpdateFitWidth(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    ui.SetCheck(IsLoaded() && m_image->GetFit() == 1);
}

void CQvImageView::OnUpdateFitHeight(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    ui.SetCheck(IsLoaded() && m_image->GetFit() == 2);
}

void CQvImageView::OnUpdateZoomPercent(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
    ShowZoomInForce();
}

int CQvImageView::ZoomPercentInForce() const
{
    if (!IsLoaded())
        return -1;
    // Truncated, as the custom zoom's half percent expects; the hundredth
    // keeps a float's noise (1.05 is 1.0499999) from taking a percent off.
    return int(m_image->GetZoomScale() * 100.0f + 0.01f);
}

void CQvImageView::ShowZoomInForce()
{
    if (m_zoomBox == nullptr)
        return;
    if (!IsLoaded()) {
        if (m_zoomBox->count() > 0)
            m_zoomBox->clear();
        return;
    }
    // Rewritten only when the zoom changed: what the user is typing stays
    // until a zoom comes into force.
    const int percent = ZoomPercentInForce();
    // The idle update comes here again and again, so an unchanged percentage must leave the box
    // alone. An empty box is filled in any case.
    if (percent == m_zoomShown && m_zoomBox->count() > 0)
        return;
    m_zoomShown = percent;
    // Clearing and filling the box would send its change signals, and a handler for them could
    // take the rewriting for a choice by the user.
    const QSignalBlocker quiet(m_zoomBox);
    m_zoomBox->clear();
    int selected = -1;
    const auto add = [&](int p) {
        if (p == percent)
            selected = m_zoomBox->count();
        m_zoomBox->addItem(QString::asprintf("%3d%%", p), p);
    };
    bool added = false;
    // Puts the zoom in force among the presets, which must be in ascending order. With presets of
    // 50 and 100, a zoom of 75 lists 50, 75, 100; a zoom of 100 lists it once, because the equal
    // preset is skipped. A zoom above every preset is added after the loop.
    for (int preset : kZoomPresets) {
        if (!added && preset >= percent) {
            add(percent);
            added = true;
            if (preset == percent)
                continue;
        }
        add(preset);
    }
    if (!added)
        add(percent);
    m_zoomBox->setCurrentIndex(selected);
}

void CQvImageView::OnUpdatePageNumber(CCmdUI& ui)
{
    ui.Enable(HasPages());
    if (!HasPages() || m_pageBox == nullptr)
        return;
    const int page = m_image->GetPage() + 1;
    // The box is left alone while it has the focus, or the idle update would overwrite a number
    // the user is still typing.
    if (page == m_pageShown || m_pageBox->hasFocus())
        return;
    m_pageShown = page;
    m_pageBox->setText(QString::number(page));
}

// ---- printing -------------------------------------------------------------------

namespace {

// The framework's print dialog: the printer and, for a printer that only
// writes files, the file it writes.
class CViewPrintDialog : public CDialog {
public:
    explicit CViewPrintDialog(QWidget* parent) : CDialog(parent)
    {
        setWindowTitle(QStringLiteral("Print"));
        auto* form = new QFormLayout(this);
        m_printer = new QComboBox(this);
        m_printer->setObjectName(QStringLiteral("printer"));
        for (const std::string& name : qvprint::Printers().PrinterNames())
            m_printer->addItem(QString::fromStdString(name));
        // The default printer is preselected if it is in the list; a name that is not found leaves
        // the selection as it was.
        m_printer->setCurrentText(QString::fromStdString(qvprint::Printers().DefaultPrinter()));
        form->addRow(QStringLiteral("&Name:"), m_printer);
        m_file = new QLineEdit(this);
        m_file->setObjectName(QStringLiteral("outputFile"));
        form->addRow(QStringLiteral("Print to &file:"), m_file);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }
    std::string Printer() const { return m_printer->currentText().toStdString(); }
    std::string OutputFile() const { return m_file->text().toStdString(); }

private:
    // The dialog is the Qt parent of both controls and deletes them, so the pointers are valid as
    // long as the dialog is.
    QComboBox* m_printer;
    QLineEdit* m_file;
};

// The framework's preview window: the sheet as it would print.
class CViewPreviewDialog : public CDialog {
public:
    CViewPreviewDialog(const QImage& sheet, QWidget* parent) : CDialog(parent)
    {
        setWindowTitle(QStringLiteral("Print Preview"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("sheet"));
        // The label shows a reduced copy that fits 600 x 800, while the full sheet is kept
        // separately for Sheet.
        label->setPixmap(QPixmap::fromImage(sheet.scaled(600, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        layout->addWidget(label);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        m_sheet = sheet;
    }
    const QImage& Sheet() const { return m_sheet; }

private:
    QImage m_sheet;
};

}  // namespace

bool CQvImageView::OnPreparePrinting(CPrintInfo& info)
{
    SDLogPPDebug("virtual BOOL CQvImageView::OnPreparePrinting(CPrintInfo*)");
    return DoPreparePrinting(info);
}

void CQvImageView::OnBeginPrinting(qvprint::CDC&, CPrintInfo&)
{
    SDLogPPDebug("virtual void CQvImageView::OnBeginPrinting(CDC*, CPrintInfo*)");
}

void CQvImageView::OnEndPrinting(qvprint::CDC&, CPrintInfo&)
{
    SDLogPPDebug("virtual void CQvImageView::OnEndPrinting(CDC*, CPrintInfo*)");
}

void CQvImageView::OnPrepareDC(qvprint::CDC&, CPrintInfo*) {}

void CQvImageView::OnPrint(qvprint::CDC& dc, CPrintInfo&)
{
    if (dc.Painter() == nullptr)
        return;
    // The pointer is what turns OnDraw to the printer. Reset clears it when the scope ends, by an
    // exception too; if it stayed set, later screen paints would go to a device that no longer
    // exists.
    m_pPrintDC = &dc;
    struct Reset {
        qvprint::CDC*& slot;
        ~Reset() { slot = nullptr; }
    } reset{m_pPrintDC};
    OnDraw(*dc.Painter());
}

bool CQvImageView::DoPreparePrinting(CPrintInfo& info)
{
    qvprint::IPrinterSystem& printers = qvprint::Printers();
    // Direct printing and the preview ask nothing and take the default printer. No output file can
    // be named that way, so direct printing to a printer that writes only files is refused below,
    // while the preview is let through.
    if (info.m_bDirect || info.m_bPreview) {
        info.m_strPrinter = printers.DefaultPrinter();
    } else {
        CViewPrintDialog dialog(this);
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        info.m_strPrinter = dialog.Printer();
        info.m_strOutputFile = dialog.OutputFile();
    }
    // This does two things: it tests that there is a printer, and it fills m_devMode, which
    // CreateDC needs later.
    if (info.m_strPrinter.empty() || !printers.GetDefaultDevMode(info.m_strPrinter, info.m_devMode)) {
        SDShowReport("No printer is available.", kMbOk | kMbIconExclamation);
        return false;
    }
    if (printers.PrintsToFileOnly(info.m_strPrinter) && info.m_strOutputFile.empty() && !info.m_bPreview) {
        SDShowReport("The printer " + info.m_strPrinter + " prints only to a file, and no file was named.",
                     kMbOk | kMbIconExclamation);
        return false;
    }
    return true;
}

void CQvImageView::DrawOnPrinter(QPainter& painter, qvprint::CDC& dc)
{
    if (!IsLoaded())
        return;
    // The page is measured at the printer's resolution: 8.5 inches at 600 dpi and a free zoom of 1
    // is 5100 pixels. This replaces the view's scaled size and, when the size differs, its cached
    // picture, so PrintJob has to measure for the screen again afterwards.
    SetScaledImageSize(float(dc.GetDeviceCaps(qvprint::DeviceCap::kLogPixelsX)),
                       float(dc.GetDeviceCaps(qvprint::DeviceCap::kLogPixelsY)));
    if (m_dirty)
        ThrowIfDrawError(RebuildPicture());
    if (!m_picture.isNull())
        painter.drawImage(QPoint(0, 0), m_picture);
}

QImage CQvImageView::PreviewSheet(CPrintInfo& info)
{
    qvprint::SPrinterCaps caps;
    // The sheet is as large as the printer's own page in device pixels, so a printer that reports
    // no area cannot be previewed. The null image makes PrintJob tell the user.
    if (!qvprint::Printers().GetCaps(info.m_strPrinter, caps) || caps.device.horzRes <= 0 ||
        caps.device.vertRes <= 0)
        return {};
    QImage sheet(caps.device.horzRes, caps.device.vertRes, QImage::Format_RGB32);
    if (sheet.isNull())
        return {};
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    qvprint::CDC dc(&painter, caps.device);
    OnBeginPrinting(dc, info);
    // This is declared after the painter and the device context and so is destroyed before them:
    // OnEndPrinting still gets a working device, even when drawing throws.
    struct EndRun {
        CQvImageView& view;
        qvprint::CDC& dc;
        CPrintInfo& info;
        ~EndRun() { view.OnEndPrinting(dc, info); }
    } end{*this, dc, info};
    // The preview shows the first sheet.
    info.m_nCurPage = info.m_nMinPage;
    OnPrepareDC(dc, &info);
    OnPrint(dc, info);
    return sheet;
}

void CQvImageView::PrintJob(CPrintInfo& info)
{
    if (!OnPreparePrinting(info))
        return;
    // The position is taken before anything is drawn, because measuring for the printer changes
    // the scroll ranges and the bars may cut their values.
    const QPoint scroll = GetScrollPosition();
    // Back at the screen's resolution afterwards, whatever happened.
    struct Restore {
        CQvImageView& view;
        QPoint scroll;
        ~Restore()
        {
            // The order matters: the screen size brings back the ranges, and with the printer's
            // ranges still in force the old position could be cut.
            view.SetScaledImageSize();
            view.UpdateScrollSizes();
            view.ScrollToPosition(scroll);
            view.viewport()->update();
        }
    } restore{*this, scroll};
    if (info.m_bPreview) {
        const QImage sheet = PreviewSheet(info);
        if (sheet.isNull()) {
            SDShowReport("The printer " + info.m_strPrinter + " cannot be previewed.", kMbOk | kMbIconExclamation);
            return;
        }
        CViewPreviewDialog preview(sheet, this);
        (void)preview.DoModal();  // the preview only shows; its answer changes nothing
        return;
    }
    std::unique_ptr<qvprint::CDC> dc = qvprint::Printers().CreateDC(info.m_strPrinter, info.m_devMode);
    const std::string title = m_pDoc != nullptr && !m_pDoc->GetTitle().empty() ? m_pDoc->GetTitle() : "Image";
    // StartDoc is tried only when there is a device context. Nothing has begun at this point, so
    // there is no document to abort.
    if (!dc || !dc->StartDoc(title, info.m_strOutputFile)) {
        SDShowReport("The printer " + info.m_strPrinter + " could not start the document.", kMbOk | kMbIconHand);
        return;
    }
    OnBeginPrinting(*dc, info);
    bool ok = true;
    {
        // A drawing exception goes on to the command's dispatch, which shows
        // it; the half-made document is not left behind.
        struct EndRun {
            CQvImageView& view;
            qvprint::CDC& dc;
            CPrintInfo& info;
            bool finished = false;
            ~EndRun()
            {
                // This flag is set after the page loop has run without a failure. On an exception
                // or a failed page it is still false, so the document is aborted and then
                // OnEndPrinting runs, as it does after a good run.
                if (!finished)
                    (void)dc.AbortDoc();  // the exception under way is the failure reported
                view.OnEndPrinting(dc, info);
            }
        } end{*this, *dc, info};
        // A failed StartPage or EndPage ends the loop at once, and EndPage is not called for a
        // page that did not start.
        for (info.m_nCurPage = info.m_nMinPage; ok && info.m_nCurPage <= info.m_nMaxPage; ++info.m_nCurPage) {
            OnPrepareDC(*dc, &info);
            ok = dc->StartPage();
            if (ok) {
                OnPrint(*dc, info);
                ok = dc->EndPage();
            }
        }
        end.finished = ok;
    }
    if (!ok) {
        SDShowReport("The page could not be printed.", kMbOk | kMbIconHand);
        return;
    }
    // Reached when every page succeeded. The end of the document can still fail, and that is
    // reported separately because the pages themselves went through.
    if (!dc->EndDoc())
        SDShowReport("The printer " + info.m_strPrinter + " could not finish the document.", kMbOk | kMbIconHand);
}

void CQvImageView::OnFilePrintSetup()
{
    SDLogPPDebug("afx_msg void CQvImageView::OnFilePrintSetup()");
    // Handled here, so that the application's own print setup does not run
    // for an image view.
    SDLogPPErrorF("This code section is not implemented (%s, line %d)", kSource, __LINE__);
}

void CQvImageView::OnFilePrint()
{
    CPrintInfo info;
    PrintJob(info);
}

void CQvImageView::OnFilePrintDirect()
{
    CPrintInfo info;
    // The three print commands share PrintJob and differ in these flags: direct printing skips the
    // dialog, and the preview shows a sheet instead of starting a document.
    info.m_bDirect = true;
    PrintJob(info);
}

void CQvImageView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = true;
    PrintJob(info);
}
