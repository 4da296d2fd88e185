// CQvXTPControlPopup: a toolbar button that carries a drop-down bar built
// from a menu resource (adapters/ui's menu tables): its caption is the
// menu's first top-level text and the drop-down holds that entry's
// commands, run through the given router. The sort-by toolbar uses one as
// its only button.
//
// Ownership: the button owns its popup bar. Threads: the user-interface
// thread.
#pragma once

#include <QToolButton>

class CCommandRouter;
class QMenu;

class CQvXTPControlPopup : public QToolButton {
public:
    explicit CQvXTPControlPopup(QWidget* parent = nullptr);

    // Builds the popup bar (placement mode as the bar positions itself: the
    // sort-by toolbar passes 2); with a menu id, the caption and the
    // commands come from that menu (an empty caption and no commands when
    // it is not registered). The bar's earlier commands are replaced.
    void LoadPopupMenu(CCommandRouter& router, int menuId, int placementMode);

    QMenu* GetPopupBar() const { return m_popupBar; }
    int GetPlacementMode() const { return m_nPlacement; }

protected:
    // Makes the popup bar; the program may give its own bar class.
    virtual QMenu* CreatePopupBar(int placementMode);

private:
    QMenu* m_popupBar = nullptr;
    int m_nPlacement = 0;
};
