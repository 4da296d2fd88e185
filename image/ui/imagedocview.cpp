#include "image/ui/imagedocview.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "image/pdfexportoptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace QvImage;

namespace {

constexpr char kSource[] = "QvImageView";
// Drawing statuses (the graphics library's numbering).
constexpr int kStatusOk = 0;
constexpr int kStatusGenericError = 1;
constexpr int kStatusOutOfMemory = 3;
constexpr int kStatusInsufficientBuffer = 5;
constexpr int kStatusFileNotFound = 10;
constexpr int kStatusAccessDenied = 12;
// A zoomed page picture is refused beyond this many pixels (about 1.2 GB
// at four bytes each would be asked for at the largest zoom of a big page).
constexpr qint64 kMaxPicturePixels = 120'000'000;

QColor HiliteColour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 175);
}

}  // namespace

// ---- hilite kinds ---------------------------------------------------------------

CSearchHitHilite::CSearchHitHilite(COLORREF colour, int32_t page, const RectF& rect) : CPageHilite(page, colour, rect)
{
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

CAnnotationHilite::CAnnotationHilite(int32_t id) : CPageHilite(-1, 0x00A8A8A8, {}), m_nId(id)
{
    m_active = true;
}

bool CAnnotationHilite::IsSameKind(const CPageHilite& other) const
{
    return dynamic_cast<const CAnnotationHilite*>(&other) != nullptr;
}

bool CAnnotationHilite::IsEqual(const CPageHilite& other) const
{
    auto* o = dynamic_cast<const CAnnotationHilite*>(&other);
    return o != nullptr && HasSameId(*o);
}

// ---- document -------------------------------------------------------------------

CQvImageDoc::CQvImageDoc() : CQvImageDoc(std::shared_ptr<CQvImage>(CreateQvImage(true))) {}

CQvImageDoc::CQvImageDoc(std::shared_ptr<CQvImage> image) : m_pImage(image.get()), m_pImageOwner(std::move(image))
{
    if (m_pImage == nullptr)
        throw std::bad_alloc();
    m_globalChanged = m_pImage->GlobalViewPropertiesChanged().connect(
        [this](CGlobalViewProperties& p) { OnGlobalViewPropertiesChanged(p); });
    m_pageChanged = m_pImage->PageChanged().connect([this](int page) { OnPageChanged(page); });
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
    m_strPath = path;
    return true;
}

bool CQvImageDoc::BlockNotifications()
{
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
    m_pImage->GetPageHilites(m_pImage->GetPage()).HitTest(point, hits, false);
    return !hits.empty();
}

bool CQvImageDoc::AddHilite(HilitePtr hilite)
{
    return m_pImage->AddHilite(hilite);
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
    UpdateAllViews(kHintPageChanged);
}

void CQvImageDoc::AddView(CQvImageView* view)
{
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
    if (w <= 0 || height <= 0 || h.biCompression != 0)
        return {};
    const qsizetype stride = ((qsizetype(w) * h.biBitCount + 31) / 32) * 4;
    QImage::Format format;
    switch (h.biBitCount) {
    case 1: format = QImage::Format_Mono; break;
    case 8: format = QImage::Format_Indexed8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
    }
    QImage wrapped(bits, w, height, stride, format);
    if (h.biBitCount <= 8) {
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
    QV_ON_COMMAND(kCmdZoomIn, OnZoomIn)
    QV_ON_COMMAND(kCmdZoomOut, OnZoomOut)
    QV_ON_COMMAND(kCmdFitWidth, OnFitWidth)
    QV_ON_COMMAND(kCmdFitHeight, OnFitHeight)
    QV_ON_COMMAND(kCmdRotateLeft, OnRotateLeft)
    QV_ON_COMMAND(kCmdRotateRight, OnRotateRight)
    QV_ON_COMMAND(kCmdZoomPercent, OnZoomPercent)
    QV_ON_COMMAND(kCmdPageNumber, OnPageNumber)
    QV_ON_UPDATE_COMMAND(kCmdPrevPage, OnUpdatePrevPage)
    QV_ON_UPDATE_COMMAND(kCmdNextPage, OnUpdateNextPage)
    QV_ON_UPDATE_COMMAND(kCmdZoomIn, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdZoomOut, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdFitWidth, OnUpdateFitWidth)
    QV_ON_UPDATE_COMMAND(kCmdFitHeight, OnUpdateFitHeight)
    QV_ON_UPDATE_COMMAND(kCmdRotateLeft, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdRotateRight, OnUpdateLoaded)
    QV_ON_UPDATE_COMMAND(kCmdZoomPercent, OnUpdateZoomPercent)
    QV_ON_UPDATE_COMMAND(kCmdPageNumber, OnUpdatePageNumber)
QV_END_MESSAGE_MAP()

CQvImageView::CQvImageView(QWidget* parent) : TWnd<QAbstractScrollArea>(parent)
{
    SDLogPPDebug("CQvImageView::CQvImageView()");
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

CQvImageView::~CQvImageView()
{
    SDLogPPDebug("CQvImageView::~CQvImageView()");
    ClearSelection(false);
    if (m_pDoc != nullptr)
        m_pDoc->RemoveView(this);
}

void CQvImageView::SetDocument(CQvImageDoc* doc)
{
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
    m_pageShown = -1;
    m_zoomShown = -1;
    if (m_pDoc == nullptr)
        return;
    m_image = m_pDoc->GetImage();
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
    const float oldW = m_scaledW;
    const float oldH = m_scaledH;
    m_client = viewport()->rect();
    if (!IsLoaded()) {
        m_scaledW = m_scaledH = 0;
    } else {
        const float dx = float(viewport()->logicalDpiX() > 0 ? viewport()->logicalDpiX() : 96);
        const float dy = float(viewport()->logicalDpiY() > 0 ? viewport()->logicalDpiY() : 96);
        const SizeF size = m_image->GetSize();
        const SizeF res = m_image->GetRes();
        float W = size.Width, H = size.Height;
        float rx = res.Width != 0 ? res.Width : dx;
        float ry = res.Height != 0 ? res.Height : dy;
        const int rotation = m_image->GetRotation();
        if (rotation == 90 || rotation == 270) {
            std::swap(W, H);
            std::swap(rx, ry);
        }
        const float cw = float(m_client.width());
        const float ch = float(m_client.height());
        const int fit = m_image->GetFit();
        float z = 1.0f;
        if (W > 0 && H > 0) {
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
        const QPoint reached = GetScrollPosition();
        m_image->SetScrollPosition(float(reached.x()), float(reached.y()));
    }
}

void CQvImageView::ScrollToPoint(const PointF& point)
{
    ScrollToPosition(QPoint(int(std::floor(point.X + 0.5f)), int(std::floor(point.Y + 0.5f))));
}

void CQvImageView::CenterOnRect(const RectF& r)
{
    const int cw = m_client.width() / 2;
    const int ch = m_client.height() / 2;
    float x = r.X + r.Width * 0.5f - float(cw);
    float y = r.Y + r.Height * 0.5f - float(ch);
    ScrollToPoint({std::max(x, 0.0f), std::max(y, 0.0f)});
}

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
    const RectF r = ViewRectToImage(QRect(p, QSize(0, 0)));
    return {r.X, r.Y};
}

void CQvImageView::ClearSelection(bool notify)
{
    (void)notify;  // no listener is hosted in this build
    if (m_hasTracker) {
        m_hasTracker = false;
        viewport()->update();
    }
    m_selected.reset();
}

void CQvImageView::SelectHilite(const HilitePtr& hilite)
{
    if (!hilite || !hilite->m_active)
        return;
    m_selected = hilite;
    m_trackerPage = hilite->GetScaledRect();
    const IntRect r = ToIntRect(ImageRectToView(m_trackerPage));
    const QPoint scroll = GetScrollPosition();
    m_tracker = QRect(QPoint(r.left, r.top) - scroll, QPoint(r.right, r.bottom) - scroll - QPoint(1, 1));
    m_hasTracker = true;
    viewport()->update();
}

bool CQvImageView::HitTestHilites(const QPoint& clientPoint, HilitePtr& hit)
{
    if (m_pDoc == nullptr || !IsLoaded())
        return false;
    HiliteList hits;
    if (!m_pDoc->GetHilitesAt(hits, ViewPointToImage(clientPoint)))
        return false;
    hit = hits.back();
    return true;
}

void CQvImageView::SelectHiliteAt(const QPoint& clientPoint)
{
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
    if (hilite.m_page != m_image->GetPage())
        m_image->SetPage(hilite.m_page);
    SetScaledImageSize();
    CenterOnRect(ImageRectToView(hilite.GetScaledRect()));
    ClearSelection(true);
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

int CQvImageView::RebuildPicture()
{
    const int rotation = m_image->GetRotation();
    const bool turned = rotation == 90 || rotation == 270;
    const int sw = int(m_scaledW);
    const int sh = int(m_scaledH);
    const int uw = turned ? sh : sw;  // the picture before it is turned
    const int uh = turned ? sw : sh;
    if (uw <= 0 || uh <= 0) {
        m_picture = QImage();
        m_dirty = false;
        return kStatusOk;
    }
    if (qint64(uw) * qint64(uh) > kMaxPicturePixels)
        return kStatusOutOfMemory;
    const QImage page = PageImage();
    if (page.isNull())
        return kStatusGenericError;
    QImage picture(uw, uh, QImage::Format_RGB32);
    if (picture.isNull())
        return kStatusOutOfMemory;
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, uw, uh), page);
        const HiliteList& hilites = m_image->GetPageHilites(m_image->GetPage()).GetHilites();
        if (!hilites.empty()) {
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
    SetScaledImageSize();
    if (m_dirty) {
        const int status = RebuildPicture();
        if (status != kStatusOk) {
            painter.fillRect(client, QColor::fromRgb(kBackground));
            ThrowIfDrawError(status);
        }
    }
    painter.fillRect(client, QColor::fromRgb(kBackground));
    const QPoint scroll = GetScrollPosition();
    if (!m_picture.isNull())
        painter.drawImage(QPoint(-scroll.x(), -scroll.y()), m_picture);
    if (m_hasTracker) {
        const IntRect r = ToIntRect(ImageRectToView(m_trackerPage));
        m_tracker = QRect(QPoint(r.left, r.top) - scroll, QPoint(r.right, r.bottom) - scroll - QPoint(1, 1));
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_tracker);
    }
}

void CQvImageView::resizeEvent(QResizeEvent* event)
{
    TWnd<QAbstractScrollArea>::resizeEvent(event);
    SetScaledImageSize();
    UpdateScrollSizes();
}

void CQvImageView::scrollContentsBy(int, int)
{
    if (m_image)
        m_image->SetScrollPosition(float(horizontalScrollBar()->value()), float(verticalScrollBar()->value()));
    viewport()->update();
}

void CQvImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SelectHiliteAt(event->position().toPoint());
    TWnd<QAbstractScrollArea>::mousePressEvent(event);
}

void CQvImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRightButtonUp(event->position().toPoint());
    TWnd<QAbstractScrollArea>::mouseReleaseEvent(event);
}

void CQvImageView::OnRightButtonUp(const QPoint&) {}

// ---- commands -------------------------------------------------------------------

void CQvImageView::OnPrevPage()
{
    if (HasPages())
        m_image->SetPrevPage();
}

void CQvImageView::OnNextPage()
{
    if (HasPages())
        m_image->SetNextPage();
}

void CQvImageView::OnZoomIn()
{
    if (!IsLoaded())
        return;
    m_image->ZoomIn();
    SetScaledImageSize();
}

void CQvImageView::OnZoomOut()
{
    if (!IsLoaded())
        return;
    m_image->ZoomOut();
    SetScaledImageSize();
}

void CQvImageView::OnFitWidth()
{
    if (!IsLoaded())
        return;
    m_image->SetFit(1);
    SetScaledImageSize();
}

void CQvImageView::OnFitHeight()
{
    if (!IsLoaded())
        return;
    m_image->SetFit(2);
    SetScaledImageSize();
}

void CQvImageView::OnRotateLeft()
{
    if (!IsLoaded())
        return;
    m_image->RotateLeft();
    SetScaledImageSize();
}

void CQvImageView::OnRotateRight()
{
    if (!IsLoaded())
        return;
    m_image->RotateRight();
    SetScaledImageSize();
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

void CQvImageView::OnUpdateLoaded(CCmdUI& ui)
{
    ui.Enable(IsLoaded());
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
    if (percent == m_zoomShown && m_zoomBox->count() > 0)
        return;
    m_zoomShown = percent;
    const QSignalBlocker quiet(m_zoomBox);
    m_zoomBox->clear();
    int selected = -1;
    const auto add = [&](int p) {
        if (p == percent)
            selected = m_zoomBox->count();
        m_zoomBox->addItem(QString::asprintf("%3d%%", p), p);
    };
    bool added = false;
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
    if (page == m_pageShown || m_pageBox->hasFocus())
        return;
    m_pageShown = page;
    m_pageBox->setText(QString::number(page));
}
