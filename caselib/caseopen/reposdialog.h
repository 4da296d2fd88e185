// The base of the repository dialogs: a dialog that keeps its placement
// under "Settings\<name>" and runs modally through the program's one modal
// hook, so tests answer it in place.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "util/ui/xdlg.h"

#include <functional>
#include <string>

class QPushButton;
class QWidget;

namespace caseopen {

class CReposDialog : public XDlg {
    Q_OBJECT

public:
    // name: the dialog's own name; the placement goes below "Settings\" + name.
    CReposDialog(const std::string& name, int templateId, QWidget* parent);

    // The dialog's result: 1 OK, 2 Cancel, or the value given to EndDialog.
    int DoModal();
    void EndDialog(int result);
};

// Help topics of the host's help file: the host installs what shows them
// (none: the request is logged).
using HelpTopicHook = std::function<void(int topic)>;
HelpTopicHook SetHelpTopicHook(HelpTopicHook hook);
void ShowHelpTopic(int topic);

// A push button with its control id, never the default by focus.
QPushButton* MakeButton(QWidget* parent, const char* text, int id);

// The control of a dialog with that identifier (null when there is none).
QWidget* FindControl(QWidget* dialog, int id);

}  // namespace caseopen
