/*
 * Draws a bar of stacked panels and turns mouse input and action events into panel changes. Layout
 * turns the widget's size and the panels' flags into rectangles, and painting, hit tests and the
 * placing of child windows then read those rectangles. Changes of visibility or activation
 * therefore end in RecalcLayout, as does a resize. The bar doesn't change its own width: it asks
 * the client, and the resize that follows switches it between the full and the thin form. The
 * viewer's bar at the end adds two fixed panels and maps events to the same show, hide and
 * activate calls.
 */
#include "shell/navpane.h"

#include "shell/doctree.h"
#include "shell/txnavpane.h"
#include "util/ui/qttext.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One counter for every bar of the process.
uint64_t NextStamp()
{
    // The first stamp handed out is 1, so a panel still at the default 0 ranks below every panel
    // that has been active. The counter isn't atomic and relies on calls from one thread.
    static uint64_t counter = 0;
    return ++counter;
}

// A colour value of the platform: blue, green, red bytes (0x00BBGGRR).
QColor Bgr(uint32_t value)
{
    // The lowest byte is red: 0xCF9365 gives red 0x65, green 0x93, blue 0xCF, that is QColor(101,
    // 147, 207).
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// These are in the byte order Bgr expects, blue first; passing one straight to QColor would swap
// red and blue.
constexpr uint32_t kBorder = 0xCF9365;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHeaderShadow = 0xFFD1AD;
constexpr uint32_t kHeaderTop = 0xFFEEE2;
constexpr uint32_t kHeaderBottom = 0xFFE8D6;
constexpr uint32_t kHotHeaderTop = 0xFFFFFF;
constexpr uint32_t kHotHeaderBottom = 0xFFEFE3;
constexpr uint32_t kStripTop = 0xFFEFE3;
constexpr uint32_t kStripBottom = 0xFFD2AF;
constexpr uint32_t kEmptyFill = 0xFFEFE3;
constexpr uint32_t kPressedTop = 0x087FE8;
constexpr uint32_t kPressedBottom = 0x79D8F7;
constexpr uint32_t kHotTop = 0xDCFFFF;
constexpr uint32_t kHotBottom = 0x5EC1F7;
constexpr uint32_t kCross = 0xB17D56;
constexpr uint32_t kArrowInk = 0x8B4A1E;

// The strip's bottom edge and the line below it are fixed rows.
constexpr int kStripBottomY = 30;

// Lines with the platform's rule: the end point is left out.
void HLine(QPainter& p, int y, int x1, int x2, uint32_t colour)
{
    // x1 = 5 and x2 = 8 paint pixels 5, 6 and 7. An empty or reversed span paints nothing, so
    // callers needn't check narrow rectangles.
    if (x2 > x1)
        p.fillRect(QRect(x1, y, x2 - x1, 1), Bgr(colour));
}

void VLine(QPainter& p, int x, int y1, int y2, uint32_t colour)
{
    if (y2 > y1)
        p.fillRect(QRect(x, y1, 1, y2 - y1), Bgr(colour));
}

void Fill(QPainter& p, const CNavRect& r, uint32_t colour)
{
    if (!r.IsEmpty())
        p.fillRect(r.ToQRect(), Bgr(colour));
}

void VerticalGradient(QPainter& p, const CNavRect& r, uint32_t top, uint32_t bottom)
{
    if (r.IsEmpty())
        return;
    // From the first row's pixel centres to the last's.
    QLinearGradient gradient(0, r.top + 0.5, 0, r.bottom - 0.5);
    // With the stops on pixel centres, the first row gets exactly the top colour and the last row
    // exactly the bottom one.
    gradient.setColorAt(0, Bgr(top));
    gradient.setColorAt(1, Bgr(bottom));
    p.fillRect(r.ToQRect(), gradient);
}

CNavRect Clip(CNavRect r, int bottom)
{
    // Both edges are limited, so a rectangle wholly below the limit becomes empty rather than
    // inverted. With bottom 55, rows 53 to 75 become 53 to 55, and rows 60 to 82 become 55 to 55,
    // which IsEmpty reports.
    r.bottom = std::min(r.bottom, bottom);
    r.top = std::min(r.top, bottom);
    return r;
}

QFont CaptionFont(int pixels)
{
    // "Arial": its metric twin on this system.
    QFont font;
    // Qt tries the families in order, so the second is used only where the first isn't installed.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    // Sized in pixels, not points, because the header rows that hold the text have a fixed pixel
    // height too.
    font.setPixelSize(pixels);
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

QImage CNavigationPane::ArrowBitmap(int id)
{
    // A double chevron: two of the same shape, four pixels apart along the
    // arrow.
    const bool horizontal = id == kIdbArrowLeft || id == kIdbArrowRight;
    if (!horizontal && id != kIdbArrowUp && id != kIdbArrowDown)
        return {};
    QImage image(horizontal ? QSize(8, 7) : QSize(7, 8), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QColor ink = Bgr(kArrowInk);
    for (int chevron = 0; chevron < 2; ++chevron) {
        for (int i = 0; i < 4; ++i) {
            // Step i from the tip: i back along the arrow, i to either side.
            for (int row : {3 - i, 3 + i}) {
                // Counts from the tip of the first chevron: 0 to 3 for the first, 4 to 7 for the
                // second. For the left arrow, i = 0 sets the tip at (0, 3) and i = 3 sets (3, 0)
                // and (3, 6); right and down mirror this with 7 - along.
                const int along = chevron * 4 + i;
                int x = 0;
                int y = 0;
                switch (id) {
                case kIdbArrowLeft: x = along; y = row; break;
                case kIdbArrowRight: x = 7 - along; y = row; break;
                case kIdbArrowUp: x = row; y = along; break;
                default: x = row; y = 7 - along; break;
                }
                image.setPixelColor(x, y, ink);
            }
        }
    }
    return image;
}

CNavigationPane::CNavigationPane(QWidget* parent) : CWnd(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the hot states would
    // not follow a free pointer.
    setMouseTracking(true);
    // The bar's own button goes in first, so ButtonAt tests it before the close boxes. The list
    // holds plain pointers: this one to a member, the later ones to records owned by m_panels.
    m_buttons.push_back(&m_barButton);
}

CNavigationPane::~CNavigationPane() = default;

bool CNavigationPane::Create(QWidget* parent, INavigationPaneClient* client)
{
    m_captionFont = CaptionFont(11);
    m_verticalFont = CaptionFont(15);
    m_barButton.bButtonVisible = true;
    // Stored before CreateWnd, because OnCreate may activate a panel and SetActivePanel reports
    // that to the client.
    m_pClient = client;
    if (parent != nullptr)
        setParent(parent);
    // No background of its own: the bar paints what it shows.
    setAutoFillBackground(false);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(QStringLiteral("CNavigationBar"));
    return CreateWnd();
}

CNavigationPanePanel* CNavigationPane::AddPanel(const std::string& caption, CWindow* window, int index)
{
    auto panel = std::make_unique<CNavigationPanePanel>();
    panel->nKind = CNavigationPaneButton::kCloseBox;
    // The record is its own close box, so its owner is itself; mouseReleaseEvent gets from a
    // clicked button back to its panel through this pointer.
    panel->pOwner = panel.get();
    panel->bButtonVisible = false;
    panel->strCaption = caption;
    panel->pWindow = window;
    // The guard turns null when the widget is destroyed, and GetWindow then stops handing out
    // pWindow, which would dangle.
    panel->windowGuard = window != nullptr ? window->Widget() : nullptr;
    panel->nIndex = index;
    panel->pBar = this;
    panel->bVisible = true;
    if (window != nullptr)
        window->Widget()->setParent(this);
    // Tested before the new record is stored, so it holds for the first panel only. That panel
    // takes a stamp as well, to have its place in the activation order when HidePanel looks for a
    // successor.
    if (m_panels.empty()) {
        panel->bActive = true;
        panel->nStamp = NextStamp();
    }
    CNavigationPanePanel* added = panel.get();
    // The vector owns the record through a unique_ptr, so its address stays the same as the vector
    // grows. The pointers in m_buttons and those given to callers depend on that.
    m_panels.push_back(std::move(panel));
    m_buttons.push_back(added);
    RecalcLayout();
    return added;
}

// Visibility is left alone, so a hidden panel has to go through ShowPanel first to get any space.
// The panel must belong to this bar: the loop clears the flag of every record that isn't the one
// passed.
void CNavigationPane::SetActivePanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    for (auto& p : m_panels)
        p->bActive = p.get() == panel;
    // A panel that is already active gets a fresh stamp too, and the client is told again.
    panel->nStamp = NextStamp();
    if (m_pClient != nullptr)
        m_pClient->OnNavPanelActivated(*panel);
    // Runs after the client call, so during OnNavPanelActivated the rectangles are still those of
    // the previous layout.
    RecalcLayout();
}

CNavigationPanePanel* CNavigationPane::GetActivePanel() const
{
    for (const auto& p : m_panels)
        if (p->bActive)
            return p.get();
    return nullptr;
}

// Looks for the number given to AddPanel, not the position in m_panels that HeaderAt returns.
CNavigationPanePanel* CNavigationPane::GetPanel(int index) const
{
    for (const auto& p : m_panels)
        if (p->nIndex == index)
            return p.get();
    return nullptr;
}

void CNavigationPane::HidePanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    // Remembered before the flags are cleared. Clearing them first keeps the panel itself out of
    // the search for a successor.
    const bool wasActive = panel->bActive;
    panel->bVisible = false;
    panel->bActive = false;
    if (wasActive) {
        CNavigationPanePanel* latest = nullptr;
        // The highest stamp among the visible panels wins: with 5 and 9 left, 9 is activated.
        // Panels never activated all have 0, and of equals the first in m_panels is taken.
        for (const auto& p : m_panels)
            if (p->bVisible && (latest == nullptr || p->nStamp > latest->nStamp))
                latest = p.get();
        if (latest != nullptr)
            SetActivePanel(latest);
        else if (!IsMinimized() && m_pClient != nullptr)
            m_pClient->OnNavPaneMinimize(kMinimizedWidth);
    }
    // Needed when the hidden panel wasn't active or no successor was found, since SetActivePanel
    // hasn't laid the bar out then.
    RecalcLayout();
}

void CNavigationPane::ShowPanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    // If every panel had been hidden, none is active now, and the panel comes back as a header
    // alone until something activates it.
    panel->bVisible = true;
    RecalcLayout();
}

std::vector<CCmdTarget*> CNavigationPane::RouteBefore() const
{
    std::vector<CCmdTarget*> route;
    for (const auto& p : m_panels)
        if (p->bActive && p->GetWindow() != nullptr)
            route.push_back(p->GetWindow());
    return route;
}

void CNavigationPane::RecalcLayout()
{
    // Must come before PlacePanelWindows, which reads the rcContent computed here.
    Layout();
    PlacePanelWindows();
    update();
}

void CNavigationPane::Layout()
{
    m_tool = Tool{};
    // Painting and hit tests use this stored value, so they agree with the rectangles made in the
    // same pass even if the width has changed since.
    m_bMinimized = IsMinimized();
    m_rcFrame = CNavRect{4, 4, width(), height() - 4};
    const CNavRect inner{m_rcFrame.left + 1, m_rcFrame.top + 1, m_rcFrame.right - 1, m_rcFrame.bottom - 1};
    m_rcHeaderStrip = inner;
    m_rcHeaderStrip.bottom = kStripBottomY;

    // An 18 by 18 square inside the strip. At the minimised width of 30, inner runs from 5 to 29
    // and the button from 8 to 26, so it still fits the thin bar.
    m_barButton.rcButton = CNavRect{inner.right - 21, inner.top + 4, inner.right - 3, inner.top + 22};
    m_barButton.nKind = m_bMinimized ? CNavigationPaneButton::kExpand : CNavigationPaneButton::kMinimize;
    m_tool.rect = m_barButton.rcButton;
    m_tool.text = m_bMinimized ? "Expand Navigation Pane" : "Minimize Navigation Pane";

    int visible = 0;
    for (const auto& p : m_panels)
        visible += p->bVisible ? 1 : 0;
    // Row 31, just under the strip. The first header's top border falls on the same row as the
    // strip's bottom line, so the two share one line.
    int y = inner.top + 26;
    // A bar too short for every header gives the active panel no room; the
    // headers below it must not climb back over the ones above.
    const int contentHeight = std::max(0, inner.bottom - kHeaderHeight * visible - y);
    // Example with height 400 and two visible panels, the first active: inner.bottom is 395 and
    // contentHeight 395 - 44 - 31 = 320. The first header takes rows 31 to 53, its content 53 to
    // 373 and the second header 373 to 395, exactly filling the bar.
    for (const auto& p : m_panels) {
        // Reset for every panel, because an empty content rectangle is what tells
        // PlacePanelWindows to hide the window. Inactive panels, and all panels of a minimised
        // bar, keep it empty.
        p->rcContent = CNavRect{};
        if (!p->bVisible) {
            p->rcHeader = CNavRect{};
            continue;
        }
        p->rcHeader = Clip(CNavRect{inner.left, y, inner.right, y + kHeaderHeight}, inner.bottom);
        p->ptArrow = QPoint(p->rcHeader.right - 14, p->rcHeader.top + 8);
        y += kHeaderHeight;
        if (p->bActive && !m_bMinimized) {
            p->rcContent = Clip(CNavRect{inner.left, y, inner.right, y + contentHeight}, inner.bottom);
            y += contentHeight;
        }
    }
}

void CNavigationPane::PlacePanelWindows()
{
    for (const auto& p : m_panels) {
        // Covers both a panel made without a window and one whose widget has been destroyed.
        if (p->GetWindow() == nullptr)
            continue;
        QWidget* widget = p->GetWindow()->Widget();
        if (p->bVisible && !p->rcContent.IsEmpty()) {
            widget->setGeometry(p->rcContent.ToQRect());
            widget->show();
        } else {
            widget->hide();
        }
    }
}

void CNavigationPane::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    RecalcLayout();
}

bool CNavigationPane::event(QEvent* event)
{
    // The one tool: the bar's button.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_tool.rect.Contains(help->pos()))
            QToolTip::showText(help->globalPos(), ToQString(m_tool.text), this, m_tool.rect.ToQRect());
        else
            QToolTip::hideText();
        // Handled here even when the pointer is off the button, so the base class never sees a
        // tooltip request.
        return true;
    }
    return CWnd::event(event);
}

// ---- painting -----------------------------------------------------------------

void CNavigationPane::OnPaint(QPainter& painter)
{
    // Layout keeps the rectangles; a bar never laid out lays out now.
    if (m_rcFrame.IsEmpty() && width() > 0)
        Layout();
    const CNavRect& f = m_rcFrame;
    painter.setPen(Bgr(kBorder));
    if (f.Width() > 0 && f.Height() > 0)
        painter.drawRect(QRect(f.left, f.top, f.Width() - 1, f.Height() - 1));
    // Starts at row 32, below the strip's bottom line at row 31, and stays inside the frame's
    // border.
    const CNavRect below{f.left + 1, kStripBottomY + 2, f.right - 1, f.bottom - 1};
    if (!m_bMinimized) {
        PaintHeaderStrip(painter);
        if (m_panels.empty())
            Fill(painter, below, kEmptyFill);
        for (size_t i = 0; i < m_panels.size(); ++i)
            if (m_panels[i]->bVisible)
                PaintPanelHeader(painter, *m_panels[i], int(i) == m_nHotHeader);
    } else {
        Fill(painter, below, kEmptyFill);
        PaintHeaderStrip(painter);
        // The saved state brings back the unrotated coordinates that PaintButton needs further
        // down.
        painter.save();
        painter.setFont(m_verticalFont);
        painter.setPen(Qt::black);
        // After the quarter turn, text runs upwards: it starts at row 160 with its top edge at x =
        // 7. The large rectangle only anchors the text and leaves it room.
        painter.translate(7, 160);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QStringLiteral("Navigation Pane"));
        painter.restore();
    }
    // Buttons come last, since the strip's gradient would otherwise cover them. On the thin bar
    // only the bar's own button is drawn.
    if (m_bMinimized) {
        PaintButton(painter, m_barButton);
    } else {
        for (const CNavigationPaneButton* button : m_buttons)
            if (button->bButtonVisible)
                PaintButton(painter, *button);
    }
}

void CNavigationPane::PaintHeaderStrip(QPainter& painter) const
{
    const CNavRect& s = m_rcHeaderStrip;
    // The end row is left out, so the line stops at row 30. The strip is painted one row further
    // than m_rcHeaderStrip reaches, as that rectangle ends before row 30.
    VLine(painter, s.left, s.top, kStripBottomY + 1, kWhite);
    HLine(painter, s.top, s.left, s.right, kWhite);
    VerticalGradient(painter, CNavRect{s.left + 1, s.top + 1, s.right, kStripBottomY + 1}, kStripTop, kStripBottom);
    HLine(painter, kStripBottomY + 1, s.left, s.right, kBorder);
}

void CNavigationPane::PaintPanelHeader(QPainter& painter, const CNavigationPanePanel& panel, bool hot) const
{
    const CNavRect& h = panel.rcHeader;
    if (h.IsEmpty())
        return;
    // A full header has 22 rows: 0 is the border, 1 the white line, 2 to 20 the gradient and 21
    // the shadow.
    HLine(painter, h.top, h.left, h.right, kBorder);
    HLine(painter, h.top + 1, h.left, h.right, kWhite);
    VLine(painter, h.left, h.top + 2, h.bottom - 2, kWhite);
    HLine(painter, h.bottom - 1, h.left, h.right - 1, kHeaderShadow);
    VerticalGradient(painter, CNavRect{h.left + 1, h.top + 2, h.right, h.bottom - 1}, hot ? kHotHeaderTop : kHeaderTop,
                     hot ? kHotHeaderBottom : kHeaderBottom);
    painter.setFont(m_captionFont);
    painter.setPen(Qt::black);
    const CNavRect text{h.left + 9, h.top + 2, h.right, h.bottom - 1};
    if (!text.IsEmpty())
        painter.drawText(text.ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         ToQString(panel.strCaption));
    // The arrow shows the panel's state: down for the active panel, up for the others.
    painter.drawImage(panel.ptArrow, ArrowBitmap(panel.bActive ? kIdbArrowDown : kIdbArrowUp));
}

void CNavigationPane::PaintButton(QPainter& painter, const CNavigationPaneButton& button) const
{
    const CNavRect& r = button.rcButton;
    // Pressed is tested first, because a button under the pointer is normally hot as well.
    if (button.bPressed)
        VerticalGradient(painter, r, kPressedTop, kPressedBottom);
    else if (button.bHot)
        VerticalGradient(painter, r, kHotTop, kHotBottom);
    switch (button.nKind) {
    case CNavigationPaneButton::kMinimize:
        // The 8 by 7 picture in the 18 by 18 button leaves 5 pixels left and right, 6 above and 5
        // below.
        painter.drawImage(QPoint(r.left + 5, r.top + 6), ArrowBitmap(kIdbArrowLeft));
        break;
    case CNavigationPaneButton::kExpand:
        painter.drawImage(QPoint(r.left + 5, r.top + 6), ArrowBitmap(kIdbArrowRight));
        break;
    default:
        if (!r.IsEmpty()) {
            painter.setPen(Bgr(kCross));
            // drawLine includes its end point, and right and bottom lie outside the rectangle, so
            // - 5 leaves the same 4 pixels free as + 4 does on the other side.
            painter.drawLine(r.left + 4, r.top + 4, r.right - 5, r.bottom - 5);
            painter.drawLine(r.right - 5, r.top + 4, r.left + 4, r.bottom - 5);
        }
        break;
    }
}

void CNavigationPane::RepaintHeader(int index)
{
    // Callers pass m_nHotHeader as it is, including -1 for no header.
    if (index >= 0 && size_t(index) < m_panels.size())
        update(m_panels[size_t(index)]->rcHeader.ToQRect());
}

void CNavigationPane::RepaintButton(const CNavigationPaneButton& button)
{
    update(button.rcButton.ToQRect());
}

// ---- the mouse ----------------------------------------------------------------

int CNavigationPane::HeaderAt(const QPoint& p) const
{
    // Headers are not drawn on the thin strip, so they take no clicks there.
    if (m_bMinimized)
        return -1;
    // Returns a position in m_panels. Headers clipped to nothing contain no point and are never
    // hit.
    for (size_t i = 0; i < m_panels.size(); ++i)
        if (m_panels[i]->bVisible && m_panels[i]->rcHeader.Contains(p))
            return int(i);
    return -1;
}

CNavigationPaneButton* CNavigationPane::ButtonAt(const QPoint& p) const
{
    for (CNavigationPaneButton* button : m_buttons) {
        // On the thin strip only the bar's own button can be hit.
        if (!button->bButtonVisible || (m_bMinimized && button != &m_barButton))
            continue;
        // Buttons of hidden panels take no part.
        if (button->pOwner != nullptr && !button->pOwner->bVisible)
            continue;
        if (button->rcButton.Contains(p))
            return button;
    }
    return nullptr;
}

void CNavigationPane::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    CNavigationPaneButton* under = ButtonAt(p);
    for (CNavigationPaneButton* button : m_buttons) {
        if (button == under) {
            if (!button->bHot) {
                button->bHot = true;
                RepaintButton(*button);
            }
        } else if (button->bHot || button->bPressed) {
            // Sliding off a pressed button cancels the press for good: coming back makes it hot
            // again but not pressed, so the release does nothing.
            button->bHot = false;
            button->bPressed = false;
            RepaintButton(*button);
        }
    }
    const int header = HeaderAt(p);
    if (header != m_nHotHeader) {
        // Called before and after the change, so that both the header losing the highlight and the
        // one gaining it are repainted.
        RepaintHeader(m_nHotHeader);
        m_nHotHeader = header;
        RepaintHeader(m_nHotHeader);
    }
    // Arms leaveEvent. The bar's button lies inside the strip, so this covers its hot state too.
    if (header != -1 || m_rcHeaderStrip.Contains(p))
        m_bTrackingLeave = true;
    CWnd::mouseMoveEvent(event);
}

void CNavigationPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CWnd::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // Buttons take precedence over headers; a press on one never counts as a press on the header
    // around it.
    if (CNavigationPaneButton* button = ButtonAt(p)) {
        button->bPressed = true;
        RepaintButton(*button);
        m_bTrackingLeave = true;
        return;
    }
    // Unlike a button press, this survives sliding away: the header is activated if the pointer is
    // back on it at the release.
    m_nPressedHeader = HeaderAt(p);
    if (m_nPressedHeader != -1)
        m_bTrackingLeave = true;
}

void CNavigationPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CWnd::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int pressedHeader = m_nPressedHeader;
    // Cleared before any of the returns below, so a press can't carry over to a later release.
    m_nPressedHeader = -1;
    CNavigationPaneButton* under = ButtonAt(p);
    if (under != nullptr && under->bPressed) {
        under->bPressed = false;
        RepaintButton(*under);
        if (under == &m_barButton) {
            if (m_pClient != nullptr) {
                // Only a request: the button's kind and tooltip change in the Layout that the
                // client's resize brings about.
                if (!IsMinimized())
                    m_pClient->OnNavPaneMinimize(kMinimizedWidth);
                else
                    m_pClient->OnNavPaneRestore();
            }
        } else if (under->pOwner != nullptr) {
            CNavigationPanePanel* panel = under->pOwner;
            // The panel is hidden before its window gets the message, so the handler finds the bar
            // already in its new state. The record stays valid, as hiding doesn't remove it from
            // m_panels.
            HidePanel(panel);
            if (panel->GetWindow() != nullptr)
                SendMessage(panel->GetWindow(), WM_NAV_PANEL_CLOSED);
        }
        return;
    }
    // A press that slid off its button releases nothing.
    for (CNavigationPaneButton* button : m_buttons)
        if (button->bPressed) {
            button->bPressed = false;
            RepaintButton(*button);
        }
    const int header = HeaderAt(p);
    // Press and release must hit the same header; pressing one and releasing over another
    // activates neither.
    if (header == -1 || header != pressedHeader)
        return;
    CNavigationPanePanel* panel = m_panels[size_t(header)].get();
    SetActivePanel(panel);
    // SetActivePanel comes first because its layout shows the window, and Qt doesn't give focus to
    // a widget while it is hidden.
    if (panel->GetWindow() != nullptr)
        panel->GetWindow()->Widget()->setFocus(Qt::MouseFocusReason);
    RecalcLayout();
}

void CNavigationPane::leaveEvent(QEvent* event)
{
    if (m_bTrackingLeave) {
        // Disarmed until the next move or press over a header, the strip or a button.
        // m_nPressedHeader isn't touched here.
        m_bTrackingLeave = false;
        RepaintHeader(m_nHotHeader);
        m_nHotHeader = -1;
        for (CNavigationPaneButton* button : m_buttons)
            if (button->bHot || button->bPressed) {
                button->bHot = false;
                button->bPressed = false;
                RepaintButton(*button);
            }
    }
    CWnd::leaveEvent(event);
}

// ---- the viewer's stand-in panels and bar ---------------------------------------

CViewerNavigationPane::CViewerNavigationPane(QWidget* parent) : CNavigationPane(parent) {}

CViewerNavigationPane::~CViewerNavigationPane() = default;

int CViewerNavigationPane::OnCreate()
{
    // Subscribed before the panels exist; an action arriving until then finds no panel in
    // OnPaneAction and is dropped.
    Subscribe<CNavPaneActionEvent>([this](CNavPaneActionEvent& action) { OnPaneAction(action); });
    m_pTranscripts = new CViewerTxNavigationPanel;
    m_pDocuments = new CPubDocNavPanel;
    // Both windows are created before either is added, so a failure can delete them without
    // leaving records in m_panels that refer to them. If the first fails, the second isn't created
    // but is still deleted.
    if (!m_pTranscripts->Create(this) || !m_pDocuments->Create(this)) {
        delete m_pTranscripts;
        delete m_pDocuments;
        m_pTranscripts = nullptr;
        m_pDocuments = nullptr;
        // Reports the failed creation; the pointers are null by now, which GetSelectedTranscript
        // allows for.
        return -1;
    }
    // The indexes 0 and 1 must match kNavPanelTranscripts and kNavPanelDocuments, since
    // OnPaneAction passes the event's number to GetPanel.
    CNavigationPanePanel* transcripts = AddPanel("Transcripts", m_pTranscripts, 0);
    // The document tree keeps its panel's record to know when it is shown.
    m_pDocuments->GetTree()->SetPanel(AddPanel("Documents", m_pDocuments, 1));
    // The first panel added is active already, without a word to the frame.
    if (GetActivePanel() != transcripts)
        SetActivePanel(transcripts);
    return 0;
}

std::optional<CContentId> CViewerNavigationPane::GetSelectedTranscript()
{
    return m_pTranscripts != nullptr ? m_pTranscripts->GetSelectedTranscript() : std::nullopt;
}

void CViewerNavigationPane::OnPaneAction(const CNavPaneActionEvent& action)
{
    const bool known = action.nPanel == kNavPanelTranscripts || action.nPanel == kNavPanelDocuments;
    // An unknown panel number drops the whole action, even a minimise, which concerns the bar and
    // not the panel: panel 7 with kNavPaneMinimize does nothing.
    CNavigationPanePanel* panel = known ? GetPanel(action.nPanel) : nullptr;
    if (panel == nullptr)
        return;
    switch (action.nAction) {
    case kNavPaneShowAndActivate:
        // Shown first, because SetActivePanel doesn't make a hidden panel visible.
        ShowPanel(panel);
        SetActivePanel(panel);
        break;
    case kNavPaneHide:
        if (panel->bVisible)
            HidePanel(panel);
        break;
    case kNavPaneMinimize:
        // A bar that is already thin makes no second request to the client.
        if (!IsMinimized() && GetClient() != nullptr)
            GetClient()->OnNavPaneMinimize(kMinimizedWidth);
        break;
    case kNavPaneShow:
        ShowPanel(panel);
        break;
    default:
        break;
    }
}
