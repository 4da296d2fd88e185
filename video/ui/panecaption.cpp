/*
 * Builds a pane's caption bar as a tree with one bold node and turns that node's opening and
 * closing into m_signal, through the virtual OnExpandedChanged. A separate helper gives the
 * toolbars their fixed look.
 */
#include "video/ui/panecaption.h"

#include "base/sdlogger.h"

int CPaneCaptionBar::CreateCaption(QWidget* parent, int id, const char* objectName, const QString& caption)
{
    setParent(parent);
    SetDlgCtrlID(id);
    setObjectName(objectName);
    if (!CreateWnd()) {
        SDLOG_DEBUG("Unable to create CTextStyleTreeCtrl");
        return 0;
    }
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    m_pCaption = new QTreeWidgetItem(this, QStringList(caption));
    QFont bold = font();
    bold.setBold(true);
    m_pCaption->setFont(0, bold);
    m_pCaption->setForeground(0, palette().windowText());
    // An empty child lets the node open and close.
    new QTreeWidgetItem(m_pCaption, QStringList(QString()));
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem*) { OnExpandedChanged(); });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem*) { OnExpandedChanged(); });
    // The handlers are connected before this, so the first expansion already emits true to whoever
    // is connected to m_signal by now; later subscribers miss it.
    m_pCaption->setExpanded(true);
    show();
    return 1;
}

void CPaneCaptionBar::OnExpandedChanged()
{
    // Reads the state from the node itself; before CreateCaption has made the node this reports
    // false.
    m_signal(m_pCaption != nullptr && m_pCaption->isExpanded());
}

void StylePaneToolBar(CToolBar& bar)
{
    bar.setMovable(false);
    bar.setFloatable(false);
    bar.setIconSize(QSize(16, 16));
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, kPaneBarColour);
    palette.setColor(QPalette::Button, kPaneBarColour);
    bar.setPalette(palette);
    // Without this Qt would not fill a child widget's background with the palette's Window colour.
    bar.setAutoFillBackground(true);
}
