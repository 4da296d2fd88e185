/*
 * Turns a toolbar button into a drop-down one. Each load makes a new bar through the virtual
 * factory, fills it from the registered menu and only then swaps it in for the old one.
 */
#include "shellbase/popupbutton.h"

#include "adapters/ui/commands.h"
#include "util/ui/qttext.h"

#include <QMenu>

CQvXTPControlPopup::CQvXTPControlPopup(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

QMenu* CQvXTPControlPopup::CreatePopupBar(int)
{
    return new QMenu(this);
}

void CQvXTPControlPopup::LoadPopupMenu(CCommandRouter& router, int menuId, int placementMode)
{
    m_nPlacement = placementMode;
    QMenu* bar = CreatePopupBar(placementMode);
    if (menuId != 0) {
        // An unregistered or empty menu gives no first entry, so the caption is cleared and the
        // bar stays empty.
        const std::vector<MenuItem>* menu = FindMenuResource(menuId);
        const MenuItem* first = menu && !menu->empty() ? &menu->front() : nullptr;
        setText(first ? ToQString(first->text) : QString());
        if (first)
            FillMenu(bar, first->children, router);
    }
    // The bar made before goes with its commands.
    if (m_popupBar && m_popupBar != bar)
        m_popupBar->deleteLater();
    // deleteLater waits for the event loop, so the button already points at the new bar when the
    // old one goes.
    m_popupBar = bar;
    setMenu(bar);
}
