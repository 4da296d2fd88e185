/*
 * Shows the zoom as a sorted list of percentages and reads it back from the selected entry's text,
 * so no separate number has to be kept in step. SetZoom relies on the ascending order to place a
 * missing percentage, which then stays listed until a refill. The width depends on the widest
 * possible text, not on the entries present.
 */
#include "txcontrol/txzoombox.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cstdlib>

namespace {

// Both lists must stay ascending for SetZoom's scan and contain "100%", which the constructor
// selects by text.
const char* const kWideEntries[] = {"50%", "75%", "87%", "100%", "125%", "150%", "200%"};
const char* const kNarrowEntries[] = {"87%", "100%", "125%", "150%", "200%"};

// The entry's leading digits, as atol reads them.
long EntryValue(const QString& text)
{
    // Reading stops at the percent sign, so "87%" gives 87; text without leading digits gives 0.
    return std::atol(text.toLatin1().constData());
}

}  // namespace

int ComboBoxWidthForText(const QComboBox& box, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    const QFontMetrics metrics = box.fontMetrics();
    // As QComboBox measures its own contents: the text's advance and the
    // line's height, grown by the style to the whole control.
    const QSize contents(metrics.horizontalAdvance(text), metrics.height());
    return box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &box).width();
}

CXTPZoomComboBox::CXTPZoomComboBox(int mode, QWidget* parent) : QComboBox(parent), m_mode(mode)
{
    FitWidth();
    FillList();
    setCurrentIndex(findText(QStringLiteral("100%")));
}

void CXTPZoomComboBox::FitWidth()
{
    setFixedWidth(ComboBoxWidthForText(*this, WidestEntry()));
}

void CXTPZoomComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitWidth();
}

// Appends without clearing, so a repeated call needs clear() first, as in SetZoom, or the entries
// double.
void CXTPZoomComboBox::FillList()
{
    if (m_mode == 1) {
        for (const char* entry : kWideEntries)
            addItem(QString::fromLatin1(entry));
    } else {
        for (const char* entry : kNarrowEntries)
            addItem(QString::fromLatin1(entry));
    }
}

void CXTPZoomComboBox::SetZoom(int percentage, bool refill)
{
    if (refill) {
        clear();
        FillList();
    }
    const QString text = QStringLiteral("%1%").arg(percentage);
    int index = findText(text, Qt::MatchExactly);
    // Setting 110 in the narrow list stops at "125%" and inserts at index 2; 400 finds no entry as
    // large and goes to the end.
    if (index < 0) {
        index = count();
        for (int i = 0; i < count(); ++i) {
            if (EntryValue(itemText(i)) >= percentage) {
                index = i;
                break;
            }
        }
        insertItem(index, text);
    }
    setCurrentIndex(index);
}

int CXTPZoomComboBox::GetZoom() const
{
    if (currentIndex() < 0)
        return 100;
    return static_cast<int>(EntryValue(itemText(currentIndex())));
}
