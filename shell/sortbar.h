// CSortByToolBar: the one-button toolbar above a navigation tree. Its
// popup button names the current sort order and opens the sort menu
// (menu 8137: "Sort by Title" ID_SORT_BY_TITLE, "Sort by Date" ID_SORT_BY_DATE, "Sort by Reverse
// Date" ID_SORT_BY_REVERSE_DATE); the chosen command runs through the toolbar's router and
// reaches the owner given at construction (the pane).
//
// Ownership: the pane owns the toolbar; the toolbar owns its button and its
// theme. Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"

#include <cstdint>

class CQvXTPControlPopup;

inline constexpr int kIdrSortMenu = 8137;
inline constexpr int kIdiSortPopup = IDI_SORT_POPUP;
inline constexpr int kIdSortPopupButton = 6740;

// Registers menu 8137 and the strings of its commands, unless the program
// registered them already.
void RegisterSortMenuResources();

class CSortByToolBar : public CToolBar {
public:
    // The colours (0x00BBGGRR) go to the toolbar's theme; both users pass
    // white and RGB(180, 210, 248) and menu 8137.
    CSortByToolBar(uint32_t firstColor, uint32_t secondColor, int menuId, CCmdTarget* owner = nullptr);
    ~CSortByToolBar() override;

    // Places the toolbar in parent with its button and theme. False when
    // there is no parent.
    bool Create(QWidget* parent);

    // Remembers the id, sets the caption and, when the string exists, the
    // tooltip from the string resource; with setIcon the icon too.
    void SetSortCaption(int stringId, bool setIcon);
    int GetSortCaptionId() const { return m_nCaptionId; }
    // The button's icon from the bitmap resource of that id (none when
    // missing).
    void SetPopupIcon(int iconId);

    CQvXTPControlPopup* GetPopupButton() const { return m_pButton; }
    int GetPopupIconId() const { return m_nIconId; }

private:
    CQvXTPControlPopup* m_pButton = nullptr;
    int m_nMenuId;
    int m_nCaptionId = 0;
    int m_nIconId = 0;
    uint32_t m_firstColor;
    uint32_t m_secondColor;
};
