/*
 * Builds a toolbar of two buttons and carries out one of their two commands here. A click on
 * Properties comes back through the message map to OnBundleProperties, which passes its own
 * top-level window on to the static ShowBundleProperties. That function and
 * CanShowBundleProperties use no toolbar state: they ask the bundle manager afresh on each call,
 * so a caller without a toolbar gets the same answer.
 */
#include "shell/bundletoolbar.h"

#include "bundle/bundlemanager.h"
#include "base/sdexception.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/frame.h"
#include "shell/bundleprops.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// The buttons' 16 by 16 pictures, drawn rather than shipped.
QIcon SaveAsIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(30, 50, 110));
    painter.setBrush(QColor(60, 100, 180));
    painter.drawRect(1, 1, 13, 13);
    painter.setBrush(QColor(240, 240, 240));
    painter.drawRect(4, 1, 7, 5);
    // The outline drawn above takes pixels 1 to 14, since a one-pixel pen adds one to the width of
    // 13. This fill has no outline and ends at row 13, so the bottom edge stays visible.
    painter.fillRect(4, 9, 7, 5, QColor(200, 200, 200));
    return QIcon(pixmap);
}

QIcon PropertiesIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 1, 11, 13);
    painter.setPen(QColor(40, 80, 160));
    // Gives three text lines, at 4, 7 and 10; the next step, 13, is past the limit.
    for (int y = 4; y <= 11; y += 3)
        painter.drawLine(4, y, 11, y);
    return QIcon(pixmap);
}

}  // namespace

QV_BEGIN_MESSAGE_MAP(CViewerBundleToolbar, CWindow)
    QV_ON_COMMAND(CViewerBundleToolbar::kPropertiesCommand, OnBundleProperties)
    QV_ON_UPDATE_COMMAND(CViewerBundleToolbar::kPropertiesCommand, OnUpdateBundleProperties)
QV_END_MESSAGE_MAP()

CViewerBundleToolbar::CViewerBundleToolbar(QWidget* parent) : CToolBar(nullptr, parent)
{
    setObjectName(QStringLiteral("Bundle"));
    setWindowTitle(QStringLiteral("Bundle"));
}

bool CViewerBundleToolbar::Create()
{
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
    QAction* save = AddCommand(kSaveAsCommand, QStringLiteral("Save As"));
    save->setIcon(SaveAsIcon());
    save->setToolTip(QStringLiteral("Save Bundle As"));
    addSeparator();
    QAction* properties = AddCommand(kPropertiesCommand, QStringLiteral("Properties"));
    properties->setIcon(PropertiesIcon());
    properties->setToolTip(QStringLiteral("Bundle Properties"));
    return true;
}

void CViewerBundleToolbar::ShowBundleProperties(CFrameWnd* mainWindow, QWidget* dialogParent)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    // A bundle that is not null implies a manager that is not null, so the test below may use
    // manager without checking it again.
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    if (bundle != nullptr && manager->HasBundlePackage()) {
        CBundlePropertiesDlg dialog(*bundle, dialogParent);
        // SaveXML has logged why; the user must hear that nothing was saved.
        if (dialog.DoModal() == CBundlePropertiesDlg::kIdOk && !bundle->SaveXML())
            SDShowReport("Unable to save file.", kSDMessageBoxOK);
        // Reached after a cancelled dialog too, so a packaged bundle never goes on to the item's
        // properties.
        return;
    }
    // A loose bundle document: the item's own properties.
    if (mainWindow != nullptr)
        mainWindow->RouteCommand(kItemPropertiesCommand);
}

bool CViewerBundleToolbar::CanShowBundleProperties()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager != nullptr && !manager->IsBundleEmpty();
}

void CViewerBundleToolbar::OnBundleProperties()
{
    // The cast gives null when the top-level window is no CFrameWnd; a bundle without a package
    // then shows nothing.
    ShowBundleProperties(dynamic_cast<CFrameWnd*>(window()), window());
}

void CViewerBundleToolbar::OnUpdateBundleProperties(CCmdUI& ui)
{
    ui.Enable(CanShowBundleProperties());
}
