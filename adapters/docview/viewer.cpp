// The viewer window: layout and drawing of the pages, the mouse and the
// keys, and the answers to the kit's messages.
#include "adapters/docview/viewer.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace docview {

namespace {

constexpr int kMargin = 8;      // round the pages, pixels
constexpr int kGap = 8;         // between pages
constexpr size_t kKeptPages = 8;  // drawn pages kept for repainting
constexpr uint32_t kSelectionColour = 0x00FFD8A8;  // light blue, 0x00BBGGRR
constexpr double kMaxSide = 30000;      // pixels of a page shown
constexpr double kMaxContent = 1.5e9;   // pixels of all pages, one below the other
constexpr int64_t kMaxDrawn = 24 << 20; // pixels of a page drawn for the display

// The record lParam addresses, when it is one of at least its size.
template <class Record>
Record* RecordOf(intptr_t lParam)
{
    auto* r = reinterpret_cast<Record*>(lParam);
    if (!r || r->size < sizeof(Record))
        return nullptr;
    return r;
}

QString Utf16(const std::string& ansi)
{
    return QString::fromStdString(codepage::ToUtf8(codepage::CodePage::Ansi1252, ansi));
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent, SccVwNotifyProc notify, void* context)
    : QAbstractScrollArea(parent), m_notify(notify), m_context(context)
{
    setObjectName(QStringLiteral("SCCVIEWER"));
    viewport()->setObjectName(QStringLiteral("SCCDISPLAY"));
    viewport()->setMouseTracking(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    Relayout();
}

ViewerWindow::~ViewerWindow() = default;

// ------------------------------------------------------------ notifications

void ViewerWindow::Post(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    if (!m_notify)
        return;
    const uint32_t generation = m_doc.Generation();
    QMetaObject::invokeMethod(
        this,
        [this, generation, notification, wParam, lParam] {
            if (generation == m_doc.Generation())
                m_notify(m_context, notification, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void ViewerWindow::PostDisplayRange()
{
    if (!m_notify || m_rangePending || !m_doc.IsOpen())
        return;
    m_rangePending = true;
    const uint32_t generation = m_doc.Generation();
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            m_rangePending = false;
            if (generation == m_doc.Generation())
                m_notify(m_context, kVnDisplayRangeChanged, 0, 0);
        },
        Qt::QueuedConnection);
}

void ViewerWindow::PostAnnotationEvent(const ViewerAnnotation& annotation)
{
    if (!m_notify)
        return;
    SViewerAnnotationEvent event{};
    event.size = sizeof event;
    event.event = kVwAnnotationEventClick;
    event.data = annotation.data;
    event.user = annotation.user;
    const uint32_t generation = m_doc.Generation();
    // The record lives in the queued call until the parent has read it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, event]() mutable {
            if (generation == m_doc.Generation())
                m_notify(m_context, kVnAnnotationEvent, 0, reinterpret_cast<intptr_t>(&event));
        },
        Qt::QueuedConnection);
}

intptr_t ViewerWindow::Ask(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    return m_notify ? m_notify(m_context, notification, wParam, lParam) : 0;
}

// ------------------------------------------------------------ layout

double ViewerWindow::BaseScale() const
{
    return logicalDpiY() / 72.0;
}

void ViewerWindow::Relayout()
{
    double widest = 0, tallest = 0, total = 0;
    const int pages = m_doc.PageCount();
    for (int p = 0; p < pages; ++p) {
        const StreamPage& page = m_doc.Text().pages[static_cast<size_t>(p)];
        widest = std::max(widest, page.width);
        tallest = std::max(tallest, page.height);
        total += page.height;
    }
    const QSize view = viewport()->size();
    double scale = BaseScale();
    if (m_fit == kVwFitWidth && widest > 0)
        scale = std::max(0.05, (view.width() - 2 * kMargin) / widest);
    else if (m_fit == kVwFitHeight && tallest > 0)
        scale = std::max(0.05, (view.height() - 2 * kMargin) / tallest);
    // Whatever sizes a file gives its pages, each stays within a widget's
    // reach and the whole within the scroll bar's.
    if (widest * scale > kMaxSide)
        scale = kMaxSide / widest;
    if (tallest * scale > kMaxSide)
        scale = kMaxSide / tallest;
    if (total * scale + (pages + 1.0) * kGap > kMaxContent)
        scale = std::max(1e-3, (kMaxContent - (pages + 1.0) * kGap) / total);
    m_scale = scale;
    if (m_renderedScale != scale) {
        m_rendered.clear();
        m_renderedScale = scale;
    }

    m_pages.clear();
    const int widestPixels = std::max(1, static_cast<int>(widest * scale));
    const int contentWidth = std::max(view.width(), widestPixels + 2 * kMargin);
    int y = kMargin;
    for (int p = 0; p < pages; ++p) {
        const StreamPage& page = m_doc.Text().pages[static_cast<size_t>(p)];
        const int w = std::max(1, static_cast<int>(page.width * scale));
        const int h = std::max(1, static_cast<int>(page.height * scale));
        m_pages.emplace_back((contentWidth - w) / 2, y, w, h);
        y += h + kGap;
    }
    m_content = QSize(contentWidth, pages ? y - kGap + kMargin : 0);
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - 20));
    viewport()->update();
}

QPoint ViewerWindow::ContentOrigin() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int ViewerWindow::PageAtContentY(int y) const
{
    if (m_pages.empty())
        return -1;
    // The first page reaching down to the point; a gap belongs to the page after it.
    auto it = std::lower_bound(m_pages.begin(), m_pages.end(), y,
                               [](const QRect& r, int yy) { return r.top() + r.height() <= yy; });
    if (it == m_pages.end())
        return static_cast<int>(m_pages.size()) - 1;
    return static_cast<int>(it - m_pages.begin());
}

bool ViewerWindow::ToPage(QPoint viewportPoint, int* page, double* x, double* y) const
{
    const QPoint c = viewportPoint + ContentOrigin();
    const int p = PageAtContentY(c.y());
    if (p < 0)
        return false;
    const QRect& r = m_pages[static_cast<size_t>(p)];
    const StreamPage& sp = m_doc.Text().pages[static_cast<size_t>(p)];
    *page = p;
    *x = (c.x() - r.left()) * sp.width / r.width();
    *y = (c.y() - r.top()) * sp.height / r.height();
    return true;
}

uint32_t ViewerWindow::CaretAt(QPoint viewportPoint) const
{
    int page = 0;
    double x = 0, y = 0;
    if (!ToPage(viewportPoint, &page, &x, &y))
        return m_doc.Start();
    return m_doc.CaretAt(page, x, y);
}

bool ViewerWindow::DisplayedRange(uint32_t* first, uint32_t* last) const
{
    if (!m_doc.IsOpen())
        return false;
    const QRect visible(ContentOrigin(), viewport()->size());
    const TextStream& t = m_doc.Text();
    bool found = false;
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const QRect& r = m_pages[p];
        if (r.bottom() < visible.top() || r.top() > visible.bottom())
            continue;
        const double sy = r.height() / t.pages[p].height;
        for (uint32_t o = t.pages[p].first; o < t.pages[p].end; ++o) {
            const StreamChar& c = t.chars[o - TextStream::kFirstOffset];
            const double top = r.top() + c.top * sy, bottom = r.top() + c.bottom * sy;
            if (bottom < visible.top() || top > visible.bottom() + 1)
                continue;
            if (!found)
                *first = o;
            *last = o;
            found = true;
        }
    }
    return found;
}

void ViewerWindow::ScrollToOffset(uint32_t offset, bool toTop)
{
    const int page = m_doc.PageOf(offset);
    if (page < 0 || static_cast<size_t>(page) >= m_pages.size())
        return;
    const QRect& r = m_pages[static_cast<size_t>(page)];
    const TextStream& t = m_doc.Text();
    const StreamPage& sp = t.pages[static_cast<size_t>(page)];
    int top = r.top(), bottom = r.top(), left = r.left();
    if (offset >= sp.first && offset < sp.end) {
        const StreamChar& c = t.chars[offset - TextStream::kFirstOffset];
        const double sy = r.height() / sp.height, sx = r.width() / sp.width;
        top = r.top() + static_cast<int>(c.top * sy);
        bottom = r.top() + static_cast<int>(std::ceil(c.bottom * sy));
        left = r.left() + static_cast<int>(c.left * sx);
    }
    QScrollBar* v = verticalScrollBar();
    const int height = viewport()->height();
    if (toTop)
        v->setValue(top - kMargin);
    else if (top < v->value() || bottom > v->value() + height)
        v->setValue(top - height / 3);
    QScrollBar* h = horizontalScrollBar();
    if (left < h->value() || left > h->value() + viewport()->width())
        h->setValue(left - kMargin);
}

const QImage& ViewerWindow::Rendered(int page)
{
    auto it = m_rendered.find(page);
    if (it != m_rendered.end())
        return it->second;
    if (m_rendered.size() >= kKeptPages) {
        // The page farthest away goes.
        auto far = std::max_element(m_rendered.begin(), m_rendered.end(), [page](const auto& a, const auto& b) {
            return std::abs(a.first - page) < std::abs(b.first - page);
        });
        m_rendered.erase(far);
    }
    // A page larger than the display draws is drawn smaller and stretched.
    QSize size = m_pages[static_cast<size_t>(page)].size();
    const int64_t pixels = int64_t{size.width()} * size.height();
    if (pixels > kMaxDrawn) {
        const double f = std::sqrt(static_cast<double>(kMaxDrawn) / static_cast<double>(pixels));
        size = QSize(std::max(1, static_cast<int>(size.width() * f)), std::max(1, static_cast<int>(size.height() * f)));
    }
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        return m_rendered.emplace(page, QImage()).first->second;
    if (!m_doc.Draw(page, image.width(), image.height(), image.bits(), image.bytesPerLine(),
                    platform::pdf::PixelOrder::RGB, false))
        image.fill(Qt::white);
    return m_rendered.emplace(page, std::move(image)).first->second;
}

// ------------------------------------------------------------ events

void ViewerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    if (!m_doc.IsOpen())
        return;
    const QPoint origin = ContentOrigin();
    const QRect visible(origin, viewport()->size());
    const uint32_t selStart = std::min(m_anchor, m_end), selEnd = std::max(m_anchor, m_end);
    const TextStream& t = m_doc.Text();
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const QRect& r = m_pages[p];
        if (!r.intersects(visible))
            continue;
        const int page = static_cast<int>(p);
        const QImage& drawn = Rendered(page);
        const StreamPage& sp = t.pages[p];
        bool marked = selEnd > selStart && selStart < sp.end && selEnd > sp.first;
        for (const ViewerAnnotation& a : m_doc.Annotations())
            marked = marked || (a.kind == kVwAnnotationKindHighlight && a.start < sp.end && a.end > sp.first);
        if (marked && !drawn.isNull()) {
            QImage shown = drawn.copy();
            m_doc.PaintHighlights(page, shown.width(), shown.height(), shown.bits(), shown.bytesPerLine(),
                                  platform::pdf::PixelOrder::RGB);
            m_doc.Tint(page, selStart, selEnd, kSelectionColour, shown.width(), shown.height(), shown.bits(),
                       shown.bytesPerLine(), platform::pdf::PixelOrder::RGB);
            painter.drawImage(r.translated(-origin), shown);
        } else if (!drawn.isNull()) {
            painter.drawImage(r.translated(-origin), drawn);
        }
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawRect(r.translated(-origin).adjusted(-1, -1, 0, 0));
    }
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    PostDisplayRange();
}

void ViewerWindow::scrollContentsBy(int, int)
{
    viewport()->update();
    PostDisplayRange();
}

void ViewerWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_doc.IsOpen())
        return;
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const auto packed = static_cast<intptr_t>((static_cast<uint32_t>(point.x()) & 0xFFFF) |
                                                  ((static_cast<uint32_t>(point.y()) & 0xFFFF) << 16));
        Post(kVnRightButton, 0, packed);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_beforeAnchor = m_anchor;
    m_beforeEnd = m_end;
    m_pressPoint = point;
    const uint32_t o = CaretAt(point);
    if (event->modifiers() & Qt::ShiftModifier) {
        m_end = o;
    } else {
        m_anchor = m_end = o;
    }
    m_selecting = true;
    viewport()->update();
}

void ViewerWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const uint32_t o = CaretAt(event->position().toPoint());
    if (o != m_end) {
        m_end = o;
        viewport()->update();
    }
}

void ViewerWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    const QPoint point = event->position().toPoint();
    const bool click = (point - m_pressPoint).manhattanLength() < 3 && !m_afterDoubleClick;
    m_afterDoubleClick = false;
    if (m_anchor != m_beforeAnchor || m_end != m_beforeEnd)
        Post(kVnSelectionChanged, 0, 0);
    if (click && m_annotationEvents) {
        int page = 0;
        double x = 0, y = 0;
        if (ToPage(point, &page, &x, &y))
            if (const ViewerAnnotation* a = m_doc.AnnotationAt(page, x, y))
                PostAnnotationEvent(*a);
    }
}

void ViewerWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_doc.IsOpen() || event->button() != Qt::LeftButton)
        return;
    int page = 0;
    double x = 0, y = 0;
    uint32_t o = 0;
    if (!ToPage(event->position().toPoint(), &page, &x, &y) || !m_doc.CharAt(page, x, y, &o))
        o = CaretAt(event->position().toPoint());
    m_beforeAnchor = m_anchor;
    m_beforeEnd = m_end;
    m_anchor = m_doc.WordStart(o);
    m_end = m_doc.WordEnd(o);
    m_selecting = true;  // the release that follows reports the change
    m_afterDoubleClick = true;
    viewport()->update();
}

void ViewerWindow::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (event->matches(QKeySequence::Copy)) {
        if (Ask(kVnCommandQuery, 0, kVwCommandCopy) == 0)
            Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (Ask(kVnCommandQuery, 0, kVwCommandSelectAll) == 0 && m_doc.IsOpen()) {
            SelectAll();
            Post(kVnSelectionChanged, 0, 0);
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Space: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Home: v->setValue(v->minimum()); break;
    case Qt::Key_End: v->setValue(v->maximum()); break;
    default: QAbstractScrollArea::keyPressEvent(event); break;
    }
}

void ViewerWindow::SelectAll()
{
    m_anchor = m_doc.Start();
    m_end = m_doc.End();
    viewport()->update();
}

void ViewerWindow::SetSelectionRange(uint32_t anchor, uint32_t end)
{
    m_anchor = anchor;
    m_end = end;
    viewport()->update();
}

// ------------------------------------------------------------ messages

intptr_t ViewerWindow::Message(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    (void)wParam;
    switch (message) {
    case kVwViewFile: return ViewFile(lParam);
    case kVwCloseFile: return CloseFile();
    case kVwFileInformation: return FileInformation(lParam);
    case kVwSetOption: return SetOption(lParam);
    case kVwPageInformation: return PageInformation(lParam);
    case kVwDrawPage: return DrawPage(lParam);
    case kVwBeginPageDraw: ++m_drawing; return kKitOk;
    case kVwEndPageDraw: m_drawing = std::max(0, m_drawing - 1); return kKitOk;
    case kVwGetPosition: return GetPosition(lParam);
    case kVwMapPosition: return MapPosition(lParam);
    case kVwSetSelection: return SetSelection(lParam);
    case kVwGoToPosition: return GoToPosition(lParam);
    case kVwGoToTop:
        if (!m_doc.IsOpen())
            return kKitNoFile;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return kKitOk;
    case kVwGetText: return GetText(lParam);
    case kVwComparePositions: return ComparePositions(lParam);
    case kVwCopy: return Copy();
    case kVwAddAnnotation: return AddAnnotation(lParam);
    case kVwRemoveAllAnnotations:
        if (!m_doc.IsOpen())
            return kKitNoFile;
        m_doc.RemoveHighlights();
        viewport()->update();
        return kKitOk;
    case kVwAnnotationStyle: return AnnotationStyle(lParam);
    case kVwNextAnnotation: return NextAnnotation(lParam);
    case kVwAnnotationData: return AnnotationData(lParam);
    default: return kKitUnsupportedFeature;
    }
}

uint32_t ViewerWindow::ViewFile(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerViewFile>(lParam);
    if (!r || r->specType != kDASpecAnsiPath || !r->spec)
        return kKitBadParameter;
    const std::string path = r->spec;
    // A file still open goes first, with everything read from it.
    CloseFile();
    const uint32_t code = m_doc.Open(path, m_charSet);
    if (code != kKitOk) {
        SDLogPPInfoF("The viewer cannot show '%s' (kit code %u)", path.c_str(), code);
        return code;
    }
    m_anchor = m_end = m_doc.Start();
    Relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Converted and read whole before the answer, so the loading is
    // reported at once: all of it, then done.
    Post(kVnFileLoading, 0, static_cast<intptr_t>(m_doc.End()));
    Post(kVnDocumentReady, 0, 0);
    Post(kVnFileLoading, 0, kVnFileLoadingComplete);
    if (!m_displaySent) {
        m_displaySent = true;
        Post(kVnDisplay, 0, 0);
    }
    m_rangePending = false;
    PostDisplayRange();
    return kKitOk;
}

uint32_t ViewerWindow::CloseFile()
{
    m_doc.Close();
    m_rendered.clear();
    m_anchor = m_end = m_doc.Start();
    m_selecting = false;
    m_drawing = 0;
    Relayout();
    return kKitOk;
}

uint32_t ViewerWindow::FileInformation(intptr_t lParam)
{
    auto* r = RecordOf<SViewerFileInformation>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    r->typeNumber = m_doc.Kind()->typeNumber;
    std::snprintf(r->displayName, sizeof r->displayName, "%s", m_doc.Kind()->name);
    std::snprintf(r->path, sizeof r->path, "%s", m_doc.Path().c_str());
    std::snprintf(r->formatName, sizeof r->formatName, "%s", m_doc.Kind()->mime);
    return kKitOk;
}

uint32_t ViewerWindow::SetOption(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerSetOption>(lParam);
    if (!r)
        return kKitBadParameter;
    const uint32_t value = r->value;
    switch (r->optionId) {
    case kVwOptionFit:
        if (value != kVwFitActualSize && value != kVwFitHeight && value != kVwFitWidth)
            return kKitBadParameter;
        if (value != m_fit) {
            m_fit = value;
            Relayout();
            PostDisplayRange();
        }
        break;
    case kVwOptionContinuous: m_continuous = value; break;
    case kVwOptionAnnotationEvents: m_annotationEvents = value; break;
    case kVwOptionInputCharSet: m_charSet = value; break;
    case kVwOptionTextWrap: m_textWrap = value; break;
    default: break;  // the original kit's options that change nothing here
    }
    return kKitOk;
}

uint32_t ViewerWindow::PageInformation(intptr_t lParam)
{
    auto* r = RecordOf<SViewerPageInformation>(lParam);
    if (!r || r->unitsPerInch == 0)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    if (r->page >= static_cast<uint32_t>(m_doc.PageCount()))
        return kKitNoSuchPage;
    const StreamPage& p = m_doc.Text().pages[r->page];
    r->width = static_cast<int32_t>(std::lround(p.width * r->unitsPerInch / 72.0));
    r->height = static_cast<int32_t>(std::lround(p.height * r->unitsPerInch / 72.0));
    return kKitOk;
}

uint32_t ViewerWindow::DrawPage(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerDrawPage>(lParam);
    if (!r)
        return kKitBadParameter;
    SViewerDrawTarget* target = r->target;
    if (!target || !target->bits || target->width <= 0 || target->height <= 0 ||
        target->stride < target->width * 3)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    const int pages = m_doc.PageCount();
    if (r->page >= static_cast<uint32_t>(pages))
        return kKitNoSuchPage;
    // The asked size, within the target.
    const int width = std::min(r->outputWidth > 0 ? r->outputWidth : target->width, target->width);
    const int height = std::min(r->outputHeight > 0 ? r->outputHeight : target->height, target->height);
    // Bottom-up rows: the page's top row is the target's last.
    uint8_t* top = target->bits + static_cast<ptrdiff_t>(target->height - 1) * target->stride;
    if (!m_doc.Draw(static_cast<int>(r->page), width, height, top, -static_cast<ptrdiff_t>(target->stride),
                    platform::pdf::PixelOrder::BGR, true))
        return kKitUnknown;
    return r->page + 1 == static_cast<uint32_t>(pages) ? kKitAtLastPage : kKitOk;
}

uint32_t ViewerWindow::GetPosition(intptr_t lParam)
{
    auto* r = RecordOf<SViewerGetPosition>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t offset = 0;
    switch (r->kind) {
    case kVwPositionStart: offset = m_doc.Start(); break;
    case kVwPositionEnd: offset = m_doc.End(); break;
    case kVwPositionSelectionAnchor: offset = m_anchor; break;
    case kVwPositionSelectionEnd: offset = m_end; break;
    case kVwPositionFirstDisplayed:
    case kVwPositionLastDisplayed: {
        uint32_t first = 0, last = 0;
        if (!DisplayedRange(&first, &last)) {
            r->position = ViewerDocument::NoPosition();
            return kKitOk;
        }
        offset = r->kind == kVwPositionFirstDisplayed ? first : last;
        break;
    }
    case kVwPositionWordStart:
    case kVwPositionWordEnd: {
        uint32_t from = 0;
        if (!m_doc.OffsetOf(r->from, &from))
            return kKitBadParameter;
        offset = r->kind == kVwPositionWordStart ? m_doc.WordStart(from) : m_doc.WordEnd(from);
        break;
    }
    case kVwPositionAtPoint: {
        const QPoint point(static_cast<int32_t>(r->from.words[0]), static_cast<int32_t>(r->from.words[1]));
        int page = 0;
        double x = 0, y = 0;
        if (!ToPage(point, &page, &x, &y) || !m_doc.CharAt(page, x, y, &offset))
            return kKitNoneFound;
        break;
    }
    default: return kKitBadParameter;
    }
    r->position = m_doc.PositionOf(offset);
    return kKitOk;
}

uint32_t ViewerWindow::MapPosition(intptr_t lParam)
{
    auto* r = RecordOf<SViewerMapPosition>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    if (r->option == kVwMapOffsetToPosition) {
        const uint32_t offset = r->offset;
        if (offset < m_doc.Start() || offset > m_doc.End())
            return kKitBadParameter;
        r->position = m_doc.PositionOf(offset);
        return kKitOk;
    }
    if (r->option == kVwMapPositionToOffset) {
        uint32_t offset = 0;
        if (!m_doc.OffsetOf(r->position, &offset))
            return kKitBadParameter;
        r->offset = offset;
        return kKitOk;
    }
    return kKitBadParameter;
}

uint32_t ViewerWindow::SetSelection(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerSetSelection>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t anchor = 0, end = 0;
    if (!m_doc.OffsetOf(r->anchor, &anchor) || !m_doc.OffsetOf(r->end, &end))
        return kKitBadParameter;
    SetSelectionRange(anchor, end);
    // Sent while the message runs, so the sender can tell it from the user's.
    Ask(kVnSelectionChanged, 0, 0);
    return kKitOk;
}

uint32_t ViewerWindow::GoToPosition(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerGoToPosition>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t offset = 0;
    if (!m_doc.OffsetOf(r->position, &offset) || (r->mode != kVwGoToModeTop && r->mode != kVwGoToModeShow))
        return kKitBadParameter;
    ScrollToOffset(offset, r->mode == kVwGoToModeTop);
    return kKitOk;
}

uint32_t ViewerWindow::GetText(intptr_t lParam)
{
    auto* r = RecordOf<SViewerGetText>(lParam);
    if (!r)
        return kKitBadParameter;
    r->text = nullptr;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t start = 0, end = 0;
    if (!m_doc.OffsetOf(r->start, &start) || !m_doc.OffsetOf(r->end, &end))
        return kKitBadParameter;
    const std::string text = m_doc.TextOf(std::min(start, end), std::max(start, end));
    if (text.empty())
        return kKitOk;
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy)
        return kKitOutOfMemory;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    r->text = copy;
    return kKitOk;
}

intptr_t ViewerWindow::ComparePositions(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerComparePositions>(lParam);
    uint32_t a = 0, b = 0;
    // No order between positions the kit does not know.
    if (!r || !m_doc.OffsetOf(r->a, &a) || !m_doc.OffsetOf(r->b, &b))
        return 0;
    return a < b ? -1 : a > b ? 1 : 0;
}

uint32_t ViewerWindow::Copy()
{
    if (!m_doc.IsOpen())
        return kKitNoFile;
    const std::string text = m_doc.TextOf(std::min(m_anchor, m_end), std::max(m_anchor, m_end));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Utf16(text));
    return kKitOk;
}

uint32_t ViewerWindow::AddAnnotation(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerAddAnnotation>(lParam);
    if (!r)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t start = 0, end = 0;
    // Negative data values are the document's own annotations.
    if (!m_doc.OffsetOf(r->start, &start) || !m_doc.OffsetOf(r->end, &end) || r->data < 0)
        return kKitBadParameter;
    m_doc.AddHighlight(r->data, r->user, start, end, r->style & ~kVwStyleIdFlag);
    viewport()->update();
    return kKitOk;
}

uint32_t ViewerWindow::AnnotationStyle(intptr_t lParam)
{
    const auto* r = RecordOf<SViewerAnnotationStyle>(lParam);
    if (!r || r->styleId == 0)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    SViewerAnnotationStyle style = *r;
    style.styleId &= ~kVwStyleIdFlag;
    m_doc.SetStyle(style);
    viewport()->update();
    return kKitOk;
}

uint32_t ViewerWindow::NextAnnotation(intptr_t lParam)
{
    auto* r = RecordOf<SViewerNextAnnotation>(lParam);
    if (!r || (r->flags != kVwAnnotationFirst && r->flags != kVwAnnotationNext))
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    uint32_t reference = 0;
    if (r->flags == kVwAnnotationNext && !m_doc.OffsetOf(r->reference, &reference))
        return kKitBadParameter;
    const int index = m_doc.NextAnnotationIndex(r->flags == kVwAnnotationFirst, reference);
    if (index < 0)
        return kKitNoneFound;
    const ViewerAnnotation& a = m_doc.Annotations()[static_cast<size_t>(index)];
    r->data = a.data;
    r->user = a.user;
    r->start = m_doc.PositionOf(a.start);
    r->end = m_doc.PositionOf(a.end);
    return kKitOk;
}

uint32_t ViewerWindow::AnnotationData(intptr_t lParam)
{
    auto* r = RecordOf<SViewerAnnotationData>(lParam);
    if (!r)
        return kKitBadParameter;
    char* buffer = r->buffer;
    if (!buffer || r->bufferSize == 0)
        return kKitBadParameter;
    if (!m_doc.IsOpen())
        return kKitNoFile;
    const ViewerAnnotation* a = m_doc.FindAnnotation(r->data, r->user);
    if (!a)
        return kKitNoneFound;
    const size_t n = std::min<size_t>(a->text.size(), r->bufferSize - 1u);
    std::memcpy(buffer, a->text.data(), n);
    buffer[n] = '\0';
    r->kind = a->kind;
    return kKitOk;
}

}  // namespace docview
