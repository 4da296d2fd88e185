// What the toolbars of the document windows share (the exhibit image's and
// the native document's): text buttons whose tooltip says them whole, the
// stretch that right-aligns the page controls, controls tagged with their
// command, and the look-ups the windows and tests use.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/commands.h"
#include "util/eventbus.h"

#include <QString>

#include <vector>

class QWidget;

class CDocumentToolBar : public CToolBar, public CEventProducer, public CEventConsumer {
public:
    explicit CDocumentToolBar(CCmdTarget* owner);
    ~CDocumentToolBar() override;

    // The action of a command (button or control); none when absent.
    QAction* FindAction(int id) const;
    // Command ids in toolbar order, 0 for a group separator and -1 for the
    // stretch before the right-aligned controls.
    std::vector<int> Layout() const;
    // Marks an action (a control's, or a menu item's) as standing for a command.
    static void TagCommand(QAction* action, int id);

protected:
    // Takes the bar into parent with the document bars' look; false
    // without a parent.
    bool Prepare(QWidget* parent, int id);
    // A button with a short caption (the tooltip when none), after a
    // separator when it begins a group.
    QAction* AddButton(int id, const QString& tooltip, bool beginGroup, const char* caption);
    // A control that stands for a command in the layout and look-ups.
    QAction* AddControl(QWidget* control, int id);
    void AddStretch();
};
