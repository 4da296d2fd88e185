#include "views/imagetoolbar.h"

#include "image/ui/imagedocview.h"
#include "views/txzoombox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr char kCommandIdProperty[] = "qvCommandId";
constexpr char kIconIdProperty[] = "qv_icon_id";
constexpr char kStretchName[] = "qv_stretch";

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
    : CToolBar(owner), m_strOwnerWord(ownerWord), m_pOwner(owner), m_pageNumber(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CImageDocumentToolBar"));
}

CImageDocumentToolBar::~CImageDocumentToolBar()
{
    UnregisterAll();
    UnsubscribeAll();
}

QAction* CImageDocumentToolBar::AddButton(int id, int iconId, const QString& tooltip, bool beginGroup,
                                          const char* caption)
{
    if (beginGroup && !actions().isEmpty())
        addSeparator();
    // The program has no pictures for these buttons: a short caption
    // stands in, the tooltip says it whole.
    QAction* action = AddCommand(id, caption != nullptr ? QString::fromLatin1(caption) : tooltip);
    action->setProperty(kIconIdProperty, iconId);
    action->setToolTip(tooltip);
    return action;
}

bool CImageDocumentToolBar::Create(QWidget* parent, bool withFindButtons)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    SetDlgCtrlID(kIdToolBar);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMovable(false);
    setAutoFillBackground(true);

    AddButton(kCmdProperties, kCmdProperties, QString::fromStdString(m_strOwnerWord + " Properties"), true, "Properties");
    AddButton(CQvImageView::kCmdZoomIn, 32983, QStringLiteral("Zoom In"), true, "Zoom +");
    AddButton(CQvImageView::kCmdZoomOut, 32984, QStringLiteral("Zoom Out"), false, "Zoom -");
    AddButton(CQvImageView::kCmdFitHeight, 32932, QStringLiteral("Fit Height"), false, "Height")->setCheckable(true);
    AddButton(CQvImageView::kCmdFitWidth, 32933, QStringLiteral("Fit Width"), false, "Width")->setCheckable(true);

    addSeparator();
    m_zoomPercent = new QComboBox(this);
    m_zoomPercent->setEditable(true);
    m_zoomPercent->setToolTip(QStringLiteral("Zoom Percent"));
    // The list is the view's to fill (the zoom in force among its presets);
    // the box is as wide as the widest zoom in this font.
    const int fitted = ComboBoxWidthForText(*m_zoomPercent, CXTPZoomComboBox::WidestEntry());
    m_zoomPercent->setFixedWidth(std::max(kZoomPercentWidth, fitted));
    QAction* zoom = addWidget(m_zoomPercent);
    zoom->setProperty(kCommandIdProperty, CQvImageView::kCmdZoomPercent);
    zoom->setToolTip(QStringLiteral("Zoom Percent"));
    QObject::connect(m_zoomPercent, &QComboBox::activated, this,
                     [this](int) { Router().RunCommand(CQvImageView::kCmdZoomPercent); });

    AddButton(CQvImageView::kCmdRotateLeft, 32985, QStringLiteral("Rotate Left"), true, "Turn L");
    AddButton(CQvImageView::kCmdRotateRight, 32986, QStringLiteral("Rotate Right"), false, "Turn R");

    // The pointer tool: the button shows the tool in force (the view's
    // update names it); its menu switches tools.
    QAction* tool = AddButton(CQvImageView::kCmdSelectMode, CQvImageView::kCmdSelectMode, QString(), true, "Select Tool");
    tool->setToolTip(QString());
    auto* tools = new QMenu(this);
    for (const auto& [id, text] : {std::pair{CQvImageView::kCmdSelect, "Select"},
                                   std::pair{CQvImageView::kCmdSelectZoom, "Zoom Selection"}}) {
        const int command = id;
        QAction* item = tools->addAction(QString::fromLatin1(text));
        item->setProperty(kCommandIdProperty, command);
        QObject::connect(item, &QAction::triggered, this, [this, command] { Router().RunCommand(command); });
    }
    // Each time it opens, the menu ticks the tool in force.
    QObject::connect(tools, &QMenu::aboutToShow, this, [this, tools] {
        for (QAction* item : tools->actions())
            Router().UpdateAction(item);
    });
    tool->setMenu(tools);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(tool)))
        button->setPopupMode(QToolButton::InstantPopup);

    if (withFindButtons) {
        AddButton(kCmdSearch, kCmdSearch, StringOr(kCmdSearch, "Search"), true)->setToolTip(QString());
        AddButton(kCmdFindPrevious, kCmdFindPrevious, StringOr(kCmdFindPrevious, "Find Previous"), false)
            ->setToolTip(QString());
        AddButton(kCmdFindNext, kCmdFindNext, StringOr(kCmdFindNext, "Find Next"), false)->setToolTip(QString());
    }

    // Right-aligned: a stretch before the page controls.
    auto* stretch = new QWidget(this);
    stretch->setObjectName(QString::fromLatin1(kStretchName));
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(stretch);
    AddButton(CQvImageView::kCmdPrevPage, 32935, QStringLiteral("Previous Page"), false, "<");
    m_pageNumber->setFixedWidth(kPageNumberWidth);
    QAction* page = addWidget(m_pageNumber);
    page->setProperty(kCommandIdProperty, CQvImageView::kCmdPageNumber);
    QObject::connect(m_pageNumber, &QLineEdit::returnPressed, this,
                     [this] { Router().RunCommand(CQvImageView::kCmdPageNumber); });
    AddButton(CQvImageView::kCmdNextPage, 32936, QStringLiteral("Next Page"), false, ">");
    show();
    return true;
}

QAction* CImageDocumentToolBar::FindAction(int id) const
{
    for (QAction* action : actions())
        if (CommandIdOfAction(action) == id || action->property(kCommandIdProperty).toInt() == id)
            return action;
    return nullptr;
}

std::vector<int> CImageDocumentToolBar::Layout() const
{
    std::vector<int> ids;
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            ids.push_back(0);
            continue;
        }
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        QWidget* w = widgetAction != nullptr ? widgetAction->defaultWidget() : widgetForAction(action);
        if (w != nullptr && w->objectName() == QLatin1String(kStretchName)) {
            ids.push_back(-1);
            continue;
        }
        ids.push_back(action->property(kCommandIdProperty).toInt());
    }
    return ids;
}

void CImageDocumentToolBar::Forward(int id)
{
    if (m_pOwner != nullptr)
        m_pOwner->OnCmdMsg(id, nullptr);
}

// The fit commands go on to the view after the buttons are set.
void CImageDocumentToolBar::OnFitHeight()
{
    if (QAction* a = FindAction(CQvImageView::kCmdFitHeight))
        a->setChecked(true);
    if (QAction* a = FindAction(CQvImageView::kCmdFitWidth))
        a->setChecked(false);
    Forward(CQvImageView::kCmdFitHeight);
}

void CImageDocumentToolBar::OnFitWidth()
{
    if (QAction* a = FindAction(CQvImageView::kCmdFitWidth))
        a->setChecked(true);
    if (QAction* a = FindAction(CQvImageView::kCmdFitHeight))
        a->setChecked(false);
    Forward(CQvImageView::kCmdFitWidth);
}
