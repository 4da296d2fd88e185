/*
 * Builds the image window's toolbar and turns its controls into commands. Create adds the controls
 * from left to right, so the order of its calls is the order on screen. The zoom box, page box and
 * tool menu are connected there to run their commands through the router. The two fit commands are
 * caught by the toolbar itself, which sets the check marks and then passes the same command to its
 * owner.
 */
#include "views/imagetoolbar.h"

#include "image/ui/imagedocview.h"
#include "adapters/ui/cmdids.h"
#include "txcontrol/txzoombox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr char kIconIdProperty[] = "qv_icon_id";

// A missing string and an empty one both give the fallback, so a button is not left without a
// caption.
QString StringOr(int id, const char* fallback)
{
    const std::string* text = FindStringResource(id);
    return text != nullptr && !text->empty() ? QString::fromStdString(*text) : QString::fromLatin1(fallback);
}

}  // namespace

QV_BEGIN_MESSAGE_MAP(CImageDocumentToolBar, CToolBar)
    QV_ON_COMMAND(CQvImageView::kCmdFitHeight, OnFitHeight)
    QV_ON_COMMAND(CQvImageView::kCmdFitWidth, OnFitWidth)
QV_END_MESSAGE_MAP()

CImageDocumentToolBar::CImageDocumentToolBar(const std::string& ownerWord, CCmdTarget* owner)
    : CDocumentToolBar(owner), m_strOwnerWord(ownerWord), m_pOwner(owner), m_pageNumber(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CImageDocumentToolBar"));
}

// Command and icon ids are separate: Zoom In runs kCmdZoomIn but stores IDI_IMAGE_ZOOMIN as its
// icon. This method hides the base class's AddButton, which therefore needs its qualified name
// below.
QAction* CImageDocumentToolBar::AddButton(int id, int iconId, const QString& tooltip, bool beginGroup,
                                          const char* caption)
{
    QAction* action = CDocumentToolBar::AddButton(id, tooltip, beginGroup, caption);
    action->setProperty(kIconIdProperty, iconId);
    return action;
}

bool CImageDocumentToolBar::Create(QWidget* parent, bool withFindButtons)
{
    // On failure nothing has been added: the zoom box is still null, while the page box exists
    // since the constructor.
    if (!Prepare(parent, kIdToolBar))
        return false;

    AddButton(kCmdProperties, kCmdProperties, QString::fromStdString(m_strOwnerWord + " Properties"), true, "Properties");
    AddButton(CQvImageView::kCmdZoomIn, IDI_IMAGE_ZOOMIN, QStringLiteral("Zoom In"), true, "Zoom +");
    AddButton(CQvImageView::kCmdZoomOut, IDI_IMAGE_ZOOMOUT, QStringLiteral("Zoom Out"), false, "Zoom -");
    // Both fit buttons must be checkable, or the marks set by OnFitHeight and OnFitWidth would not
    // show.
    AddButton(CQvImageView::kCmdFitHeight, ID_FIT_HEIGHT, QStringLiteral("Fit Height"), false, "Height")->setCheckable(true);
    AddButton(CQvImageView::kCmdFitWidth, ID_FIT_WIDTH, QStringLiteral("Fit Width"), false, "Width")->setCheckable(true);

    addSeparator();
    m_zoomPercent = new QComboBox(this);
    m_zoomPercent->setEditable(true);
    m_zoomPercent->setToolTip(QStringLiteral("Zoom Percent"));
    // The list is the view's to fill (the zoom in force among its presets);
    // the box is as wide as the widest zoom in this font.
    const int fitted = ComboBoxWidthForText(*m_zoomPercent, CXTPZoomComboBox::WidestEntry());
    // The constant is a minimum: a fitted width of 50 gives 61, while 75 in a larger font gives
    // 75.
    m_zoomPercent->setFixedWidth(std::max(kZoomPercentWidth, fitted));
    QAction* zoom = AddControl(m_zoomPercent, CQvImageView::kCmdZoomPercent);
    zoom->setToolTip(QStringLiteral("Zoom Percent"));
    // Qt emits activated for the user's choice and not when code changes the index, so filling the
    // list runs no zoom command. The chosen index is ignored; the command carries no value.
    QObject::connect(m_zoomPercent, &QComboBox::activated, this,
                     [this](int) { Router().RunCommand(CQvImageView::kCmdZoomPercent); });

    AddButton(CQvImageView::kCmdRotateLeft, IDI_IMAGE_ROTATELEFT, QStringLiteral("Rotate Left"), true, "Turn L");
    AddButton(CQvImageView::kCmdRotateRight, IDI_IMAGE_ROTATERIGHT, QStringLiteral("Rotate Right"), false, "Turn R");

    // The pointer tool: the button shows the tool in force (the view's
    // update names it); its menu switches tools.
    QAction* tool = AddButton(CQvImageView::kCmdSelectMode, CQvImageView::kCmdSelectMode, QString(), true, "Select Tool");
    tool->setToolTip(QString());
    auto* tools = new QMenu(this);
    for (const auto& [id, text] : {std::pair{CQvImageView::kCmdSelect, "Select"},
                                   std::pair{CQvImageView::kCmdSelectZoom, "Zoom Selection"}}) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        // Each lambda keeps its own value after the loop ends.
        const int command = id;
        QAction* item = tools->addAction(QString::fromLatin1(text));
        // UpdateAction receives only the item when the menu opens, so the item has to carry its
        // command.
        TagCommand(item, command);
        QObject::connect(item, &QAction::triggered, this, [this, command] { Router().RunCommand(command); });
    }
    // Each time it opens, the menu ticks the tool in force.
    QObject::connect(tools, &QMenu::aboutToShow, this, [this, tools] {
        for (QAction* item : tools->actions())
            Router().UpdateAction(item);
    });
    tool->setMenu(tools);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(tool))) {
        // With InstantPopup a press opens the menu and does not trigger the button's own action,
        // so tools are switched through the menu items alone.
        button->setPopupMode(QToolButton::InstantPopup);
        // The style draws the menu's arrow in the button's corner but sizes
        // the button for the label alone: the arrow then sits against the
        // last letter. The arrow's width more keeps the centred label clear.
        QStyleOptionToolButton option;
        option.initFrom(button);
        const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        button->setMinimumWidth(button->sizeHint().width() + arrow);
    }

    // These come before the stretch, so leaving them out shifts neither the controls to their left
    // nor the page controls at the right edge.
    if (withFindButtons) {
        AddButton(kCmdSearch, kCmdSearch, StringOr(kCmdSearch, "Search"), true)->setToolTip(QString());
        AddButton(kCmdFindPrevious, kCmdFindPrevious, StringOr(kCmdFindPrevious, "Find Previous"), false)
            ->setToolTip(QString());
        AddButton(kCmdFindNext, kCmdFindNext, StringOr(kCmdFindNext, "Find Next"), false)->setToolTip(QString());
    }

    // Right-aligned: a stretch before the page controls.
    AddStretch();
    AddButton(CQvImageView::kCmdPrevPage, ID_PREVIOUS_PAGE, QStringLiteral("Previous Page"), false, "<");
    m_pageNumber->setFixedWidth(kPageNumberWidth);
    AddControl(m_pageNumber, CQvImageView::kCmdPageNumber);
    // Typing alone does not change the page; the command runs when Return is pressed.
    QObject::connect(m_pageNumber, &QLineEdit::returnPressed, this,
                     [this] { Router().RunCommand(CQvImageView::kCmdPageNumber); });
    AddButton(CQvImageView::kCmdNextPage, ID_NEXT_PAGE, QStringLiteral("Next Page"), false, ">");
    show();
    return true;
}

// Goes directly to the owner rather than through the toolbar's router. Without an owner the
// command ends here.
void CImageDocumentToolBar::Forward(int id)
{
    if (m_pOwner != nullptr)
        m_pOwner->OnCmdMsg(id, nullptr);
}

// The fit commands go on to the view after the buttons are set.
void CImageDocumentToolBar::OnFitHeight()
{
    // A click on a checkable action toggles it before the command runs, so clicking the button
    // already in force has just cleared it; setting it to true restores the mark. The other button
    // is cleared by hand because no action group links the two.
    if (QAction* a = FindAction(CQvImageView::kCmdFitHeight))
        a->setChecked(true);
    if (QAction* a = FindAction(CQvImageView::kCmdFitWidth))
        a->setChecked(false);
    Forward(CQvImageView::kCmdFitHeight);
}

void CImageDocumentToolBar::OnFitWidth()
{
    // Setting a check mark emits toggled but not triggered, so marking the buttons does not start
    // another fit command.
    if (QAction* a = FindAction(CQvImageView::kCmdFitWidth))
        a->setChecked(true);
    if (QAction* a = FindAction(CQvImageView::kCmdFitHeight))
        a->setChecked(false);
    Forward(CQvImageView::kCmdFitWidth);
}
