/*
 * Builds a toolbar with one popup button and gives that button its menu, caption, tooltip and icon
 * from the program's resources. The constructor makes sure the sort menu and its strings are
 * registered, Create loads the menu into the button, and SetSortCaption looks its text up by
 * command id. Create has to come before the caption and icon calls for them to show: until then
 * they only store their ids, and Create does not apply stored ids.
 */
#include "shell/sortbar.h"

#include "shellbase/popupbutton.h"
#include "widgets/resfile.h"
#include "shell/smalltheme.h"
#include "util/ui/qttext.h"

#include <QAction>
#include <QIcon>

void RegisterSortMenuResources()
{
    if (!FindMenuResource(kIdrSortMenu))
        RegisterMenuResource(kIdrSortMenu, {{0,
                                             "Key Facts Sort Menu",
                                             {{ID_SORT_BY_TITLE, "Sort by Title", {}},
                                              {ID_SORT_BY_DATE, "Sort by Date", {}},
                                              {ID_SORT_BY_REVERSE_DATE, "Sort by Reverse Date", {}}}}});
    // Each string shares its id with a menu command, so SetSortCaption(ID_SORT_BY_DATE, false)
    // looks up "Sort by Date". The check runs per id, so a string registered earlier keeps its
    // text.
    const std::pair<int, const char*> strings[] = {
        {ID_SORT_BY_TITLE, "Sort by Title"},
        {ID_SORT_BY_DATE, "Sort by Date"},
        {ID_SORT_BY_REVERSE_DATE, "Sort by Reverse Date"},
    };
    for (const auto& [id, text] : strings)
        if (!FindStringResource(id))
            RegisterStringResource(id, text);
}

CSortByToolBar::CSortByToolBar(uint32_t firstColor, uint32_t secondColor, int menuId, CCmdTarget* owner)
    : CToolBar(owner), m_nMenuId(menuId), m_firstColor(firstColor), m_secondColor(secondColor)
{
    RegisterSortMenuResources();
}

CSortByToolBar::~CSortByToolBar() = default;

bool CSortByToolBar::Create(QWidget* parent)
{
    if (!parent)
        return false;
    setParent(parent);
    setMovable(false);
    setFloatable(false);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!CreateWnd())
        return false;

    m_pButton = new CQvXTPControlPopup(this);
    m_pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pButton->setPopupMode(QToolButton::InstantPopup);
    // Menu id 0 gives a button without a menu.
    if (m_nMenuId != 0)
        m_pButton->LoadPopupMenu(Router(), m_nMenuId, 2);
    QAction* action = addWidget(m_pButton);
    action->setData(kIdSortPopupButton);
    m_pButton->setProperty("controlId", kIdSortPopupButton);

    (new QvXTPCustomTheme_NG(m_firstColor, m_secondColor))->ApplyTo(this);
    show();
    return true;
}

void CSortByToolBar::SetSortCaption(int stringId, bool setIcon)
{
    m_nCaptionId = stringId;
    if (!m_pButton)
        return;
    const std::string* text = FindStringResource(stringId);
    m_pButton->setText(text ? ToQString(*text) : QString());
    // A missing string empties the caption but leaves the previous tooltip.
    if (text)
        m_pButton->setToolTip(ToQString(*text));
    if (setIcon)
        SetPopupIcon(stringId);
}

void CSortByToolBar::SetPopupIcon(int iconId)
{
    m_nIconId = iconId;
    if (!m_pButton)
        return;
    const QPixmap picture = LoadBitmapResource(iconId);
    m_pButton->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
}
