/*
 * Paints toolbars, tool buttons and popup menus in a flat look and leaves the rest to Qt's Fusion
 * style, which it wraps. Qt calls the draw overrides with a style option; they paint the
 * background through DrawRectangle or FillCommandBarEntry, then mostly pass a changed copy of the
 * option to the base for caption and icon, so that it does not add its own highlight. Measuring
 * and drawing share one width for the drop-down triangle and have to stay in step. After
 * construction the object holds only two bar colours, and painting changes nothing in it.
 */
#include "shell/smalltheme.h"

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

namespace {

// The lowest byte is red, as in a Windows COLORREF: 0x00FF8040 gives red 0x40, green 0x80 and blue
// 0xFF. The top byte is ignored.
QColor FromRef(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The flat style's colours: a hot entry's face and frame, a pressed one's.
const QColor kHotFace(0xFF, 0xE7, 0xA2);
const QColor kHotFrame(0xC2, 0x9B, 0x29);
const QColor kPressedFace(0xFF, 0xC3, 0x6F);
const QColor kCheckedFace(0xFF, 0xD8, 0x8C);
// The gradient of bars docked at the sides and of floating bars.
const QColor kGradientLight(0xE3, 0xEF, 0xFF);
const QColor kGradientDark(0xC4, 0xDD, 0xFF);
const QColor kMenuFace(0xFA, 0xFA, 0xFA);
const QColor kMenuFrame(0x97, 0x97, 0x97);

// Used in three places: the test for room, the narrowing of the caption and the button's measured
// width. A larger triangle needs this value and the offsets in DropDownTriangle changed together.
constexpr int kTriangleRoom = 12;  // what a drop-down triangle needs at the right

}  // namespace

// The proxy takes ownership of the Fusion style. Naming it keeps the parts not painted here the
// same whatever style the application itself uses.
QvXTPCustomTheme_NG::QvXTPCustomTheme_NG(uint32_t barFillColor, uint32_t barBorderColor)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      m_fill(FromRef(barFillColor)),
      m_border(FromRef(barBorderColor))
{
}

// The object deletes itself after the toolbar, so it must be created with new and not deleted by
// the caller. Use one object for each toolbar: with two, the end of the first would take the style
// away from the second.
void QvXTPCustomTheme_NG::ApplyTo(QToolBar* toolbar)
{
    // Owned by the toolbar, but deleted only once the toolbar and every
    // button that took the style from it are gone: as a child object it
    // would go before buttons added later, which still point to it.
    connect(toolbar, &QObject::destroyed, this, &QObject::deleteLater);
    // setStyle neither takes ownership nor reaches child widgets that already exist, so each
    // present button is given the style by itself.
    toolbar->setStyle(this);
    for (QToolButton* button : toolbar->findChildren<QToolButton*>())
        button->setStyle(this);
}

// Returns false, with the corners untouched, when text and triangle do not both fit. For a caption
// at x 2 with width 56, height 22 and top 0, text up to 44 pixels wide leaves room; x is then 51
// and y 10, giving the corners (49,9), (53,9) and (51,11), a small triangle pointing down.
bool QvXTPCustomTheme_NG::DropDownTriangle(const QRect& caption, int textWidth, QPoint corners[3])
{
    if (caption.width() < textWidth + kTriangleRoom)
        return false;
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added to get the edge.
    const int x = caption.right() + 1 - 7;
    const int y = caption.center().y();
    corners[0] = QPoint(x - 2, y - 1);
    corners[1] = QPoint(x + 2, y - 1);
    corners[2] = QPoint(x, y + 1);
    return true;
}

void QvXTPCustomTheme_NG::DrawRectangle(QPainter* painter, const QRect& rect, bool selected, bool pressed,
                                        bool checked) const
{
    if (!selected && !pressed && !checked)
        return;
    // Pressed wins over hot, and hot wins over checked, so a checked button still reacts to the
    // mouse. All three share one frame colour.
    const QColor face = pressed ? kPressedFace : (checked && !selected ? kCheckedFace : kHotFace);
    painter->save();
    painter->setPen(kHotFrame);
    painter->setBrush(face);
    // An outline one pixel wide covers one pixel more than the rectangle's width and height;
    // without the cut its right and bottom lines would fall outside the rectangle. The other
    // frames here are shortened for the same reason.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// A widget that is not a toolbar, or a bar whose parent is not a main window, counts as docked at
// the top unless it floats, and gets the plain fill and border.
void QvXTPCustomTheme_NG::FillCommandBarEntry(QPainter* painter, const QRect& rect, const QWidget* widget) const
{
    const auto* bar = qobject_cast<const QToolBar*>(widget);
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    bool floating = false;
    if (bar) {
        floating = bar->isFloating() || bar->isWindow();
        if (auto* window = qobject_cast<const QMainWindow*>(bar->parentWidget()))
            area = window->toolBarArea(const_cast<QToolBar*>(bar));
    }
    painter->save();
    if (!floating && (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea)) {
        painter->fillRect(rect, m_fill);
        painter->setPen(m_border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    } else {
        const bool vertical = !floating;
        // Bars at the left or right blend from light to dark across their width, floating ones
        // from top to bottom.
        QLinearGradient gradient(rect.topLeft(), vertical ? rect.topRight() : rect.bottomLeft());
        gradient.setColorAt(0, kGradientLight);
        gradient.setColorAt(1, kGradientDark);
        painter->fillRect(rect, gradient);
        if (floating) {
            painter->setPen(kGradientDark.darker(130));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            painter->drawRect(rect.adjusted(1, 1, -2, -2));
        }
    }
    painter->restore();
}

void QvXTPCustomTheme_NG::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonTool:
    case PE_PanelButtonBevel: {
        // A disabled button shows neither hover nor press, but it still shows that it is checked.
        const bool enabled = option->state & State_Enabled;
        DrawRectangle(painter, option->rect, enabled && (option->state & State_MouseOver),
                      enabled && (option->state & State_Sunken), option->state & State_On);
        return;
    }
    case PE_FrameButtonTool:
        // The frame is already part of what DrawRectangle paints for the panel; the base would put
        // a second one over it.
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        painter->save();
        painter->setPen(kMenuFrame);
        painter->setBrush(kMenuFace);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void QvXTPCustomTheme_NG::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    switch (element) {
    case CE_ToolBar:
        FillCommandBarEntry(painter, option->rect, widget);
        return;
    // The order matters: face first, then the highlight one pixel in at each side, then the base's
    // caption on top. Separators go straight to the base, and a disabled entry is never
    // highlighted.
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // The option belongs to the caller and is const, so the selected state is cleared in a
            // copy.
            QStyleOptionMenuItem plain(*item);
            const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
            if (item->menuItemType != QStyleOptionMenuItem::Separator) {
                painter->fillRect(item->rect, kMenuFace);
                DrawRectangle(painter, item->rect.adjusted(1, 0, -1, 0), selected, false, false);
            }
            // The caption, shortcut and glyphs are the base's, over the flat
            // highlight drawn here.
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QvXTPCustomTheme_NG::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                             QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control != CC_ToolButton || !button) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool enabled = button->state & State_Enabled;
    const bool hot = enabled && (button->state & State_MouseOver);
    const bool pressed = enabled && (button->state & State_Sunken);
    const bool checked = button->state & State_On;

    if (button->features & QStyleOptionToolButton::MenuButtonPopup) {
        // A split button: the command part and the drop-down part, each a
        // flat rectangle of its own.
        const QRect command = subControlRect(control, option, SC_ToolButton, widget);
        const QRect drop = subControlRect(control, option, SC_ToolButtonMenu, widget);
        // Both parts light up together under the mouse, but only the part named in
        // activeSubControls looks pressed. The checked state belongs to the command part alone.
        DrawRectangle(painter, command, hot, pressed && (button->activeSubControls & SC_ToolButton), checked);
        DrawRectangle(painter, drop, hot, pressed && (button->activeSubControls & SC_ToolButtonMenu), false);
        QStyleOptionToolButton label(*button);
        label.rect = command;
        // The rectangles above already show these states; with them cleared the base draws the
        // caption as for a button at rest.
        label.state &= ~(State_Sunken | State_MouseOver);
        QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
        // Copying into the plain QStyleOption keeps the state, palette and rectangle, which is
        // what the arrow needs.
        QStyleOption arrow(*button);
        arrow.rect = drop;
        QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
        return;
    }

    DrawRectangle(painter, button->rect, hot, pressed, checked);
    QStyleOptionToolButton label(*button);
    label.state &= ~(State_Sunken | State_MouseOver);
    if (button->features & QStyleOptionToolButton::HasMenu) {
        // A popup button: the caption, and the triangle where there is room.
        label.features &= ~QStyleOptionToolButton::HasMenu;
        const QRect caption = button->rect.adjusted(2, 0, -2, 0);
        // Text and icon are counted side by side with a gap of 4 pixels, whatever the button's own
        // arrangement.
        const int textWidth = button->fontMetrics.horizontalAdvance(button->text) +
                              (button->icon.isNull() ? 0 : button->iconSize.width() + 4);
        QPoint corners[3];
        const bool triangle = DropDownTriangle(caption, textWidth, corners);
        // The caption gives up 10 pixels, so a button 60 wide keeps 50 for it. With no room for
        // the triangle the caption has the full width and no triangle is drawn.
        if (triangle)
            label.rect = button->rect.adjusted(0, 0, -kTriangleRoom + 2, 0);
        QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
        if (triangle) {
            painter->save();
            // At five pixels wide the triangle would blur with smoothing on. It takes the button's
            // text colour, so it greys out along with the caption.
            painter->setRenderHint(QPainter::Antialiasing, false);
            const QColor text = button->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                      QPalette::ButtonText);
            painter->setPen(text);
            painter->setBrush(text);
            painter->drawPolygon(corners, 3);
            painter->restore();
        }
        return;
    }
    QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
}

// Corrects the size of the contents only; the base then adds its own margins to the result.
QSize QvXTPCustomTheme_NG::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const
{
    QSize contents = size;
    if (type == CT_ToolButton) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            // An empty caption is measured as one space, so the button keeps
            // a caption's size (the button itself would measure its icon
            // alone, or the bar's icon size when it has none).
            const auto* tool = qobject_cast<const QToolButton*>(widget);
            if (button->text.isEmpty() && tool && tool->toolButtonStyle() != Qt::ToolButtonIconOnly) {
                const QFontMetrics& metrics = button->fontMetrics;
                QSize text = metrics.size(Qt::TextShowMnemonic, QStringLiteral(" "));
                // One space on each side of the measured one makes three in all. With 4-pixel
                // spaces, a text height of 14 and a 16 by 16 icon, the contents are 32 by 16 with
                // the text beside the icon and 16 by 34 with it underneath.
                text.setWidth(text.width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 2);
                const QSize icon = button->icon.isNull() ? QSize() : button->iconSize;
                if (icon.isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonTextOnly)
                    contents = text;
                else if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                    contents = QSize(std::max(icon.width(), text.width()), icon.height() + 4 + text.height());
                else
                    contents = QSize(icon.width() + 4 + text.width(), std::max(icon.height(), text.height()));
            }
            // Asks for the width that DropDownTriangle later tests for. Split buttons are left out
            // because their drop-down part has a rectangle of its own.
            if ((button->features & QStyleOptionToolButton::HasMenu) &&
                !(button->features & QStyleOptionToolButton::MenuButtonPopup))
                contents.setWidth(contents.width() + kTriangleRoom);
        }
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}
