#include "shell/bundletoolbar.h"

#include <QAction>

CViewerBundleToolbar::CViewerBundleToolbar(QWidget* parent) : CToolBar(nullptr, parent)
{
    setObjectName(QStringLiteral("Bundle"));
    setWindowTitle(QStringLiteral("Bundle"));
}

bool CViewerBundleToolbar::Create()
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMovable(false);
    AddCommand(kSaveAsCommand, QStringLiteral("Save As"))->setToolTip(QStringLiteral("Save Bundle As"));
    addSeparator();
    AddCommand(kPropertiesCommand, QStringLiteral("Properties"))->setToolTip(QStringLiteral("Bundle Properties"));
    return true;
}
