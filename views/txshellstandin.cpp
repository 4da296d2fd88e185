/*
 * Applies a rectangle to a widget, returning early so that an unchanged layout causes neither move
 * nor repaint.
 */
#include "views/txshellstandin.h"

#include <QWidget>

void MoveChildWindow(QWidget* window, int x, int y, int width, int height, bool repaint)
{
    if (window == nullptr)
        return;
    const QRect wanted(x, y, width, height);
    if (window->geometry() == wanted)
        return;
    window->setGeometry(wanted);
    if (repaint)
        window->update();
}
