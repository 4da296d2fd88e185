/*
 * Common base of the document windows' toolbars: it adds buttons, controls and a stretch, and
 * finds them again by command id. Controls carry their id in a dynamic property and the stretch is
 * known by its object name, which is how FindAction and Layout recognise them.
 */
#include "views/doctoolbar.h"

#include <QWidget>
#include <QWidgetAction>

namespace {

constexpr char kCommandIdProperty[] = "qvCommandId";
constexpr char kStretchName[] = "qv_stretch";

}  // namespace

CDocumentToolBar::CDocumentToolBar(CCmdTarget* owner) : CToolBar(owner) {}

// The bar is both event producer and consumer, so it leaves the bus in both roles.
CDocumentToolBar::~CDocumentToolBar()
{
    UnregisterAll();
    UnsubscribeAll();
}

bool CDocumentToolBar::Prepare(QWidget* parent, int id)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    SetDlgCtrlID(id);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMovable(false);
    setAutoFillBackground(true);
    return true;
}

QAction* CDocumentToolBar::AddButton(int id, const QString& tooltip, bool beginGroup, const char* caption)
{
    // A group that opens an empty bar gets no separator, so the bar does not start with one.
    if (beginGroup && !actions().isEmpty())
        addSeparator();
    // The program has no pictures for these buttons: a short caption
    // stands in, the tooltip says it whole.
    QAction* action = AddCommand(id, caption != nullptr ? QString::fromLatin1(caption) : tooltip);
    action->setToolTip(tooltip);
    return action;
}

void CDocumentToolBar::TagCommand(QAction* action, int id)
{
    action->setProperty(kCommandIdProperty, id);
}

QAction* CDocumentToolBar::AddControl(QWidget* control, int id)
{
    QAction* action = addWidget(control);
    TagCommand(action, id);
    return action;
}

void CDocumentToolBar::AddStretch()
{
    auto* stretch = new QWidget(this);
    stretch->setObjectName(QString::fromLatin1(kStretchName));
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(stretch);
}

QAction* CDocumentToolBar::FindAction(int id) const
{
    // An action without the property reads as 0, so 0 cannot serve as a command id in a look-up.
    for (QAction* action : actions())
        if (CommandIdOfAction(action) == id || action->property(kCommandIdProperty).toInt() == id)
            return action;
    return nullptr;
}

// Control 5, a separator, the stretch and control 7 give 5, 0, -1, 7.
std::vector<int> CDocumentToolBar::Layout() const
{
    std::vector<int> ids;
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            ids.push_back(0);
            continue;
        }
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        // addWidget wraps a control in a QWidgetAction, whose default widget is the control
        // itself; other actions are looked up through the bar.
        QWidget* w = widgetAction != nullptr ? widgetAction->defaultWidget() : widgetForAction(action);
        if (w != nullptr && w->objectName() == QLatin1String(kStretchName)) {
            ids.push_back(-1);
            continue;
        }
        ids.push_back(action->property(kCommandIdProperty).toInt());
    }
    return ids;
}
