// What the video pane and the clip pane share: the caption bar, one bold
// node whose expansion shows the rest of the pane (its signal says which),
// and the look of their toolbars.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/commands.h"
#include "adapters/ui/window.h"

#include <QColor>
#include <QTreeWidget>

#include <boost/signals2/signal.hpp>

class CPaneCaptionBar : public TWnd<QTreeWidget> {
public:
    virtual void OnExpandedChanged();
    QTreeWidgetItem* GetCaptionNode() const { return m_pCaption; }

    // Emitted with the caption node's new state (expanded: true).
    boost::signals2::signal<void(bool)> m_signal;

protected:
    // The bar as child id of parent, named objectName, with one expanded
    // node reading caption; non-zero on success.
    int CreateCaption(QWidget* parent, int id, const char* objectName, const QString& caption);

private:
    QTreeWidgetItem* m_pCaption = nullptr;
};

// The panes' toolbar band colour (0xFFEFE3 as the system stores colours).
inline const QColor kPaneBarColour(227, 239, 255);

// Fixed, 16-pixel buttons on the band colour.
void StylePaneToolBar(CToolBar& bar);
