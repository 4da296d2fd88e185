// Drives the import library's real wizard as a user would, for the tests
// that run it end to end: the source's path typed into the open page (or
// picked in the file dialog after Browse, with an update option ticked, or
// several picked there together),
// Next pressed until the test's condition holds or the wizard stops
// moving, then Close or Cancel. Dialogs the wizard shows on the way are
// answered (a password typed where one is asked, then the default button;
// a file dialog gets the source) and their texts kept; with
// captureReports the base kit's reports (the library's message boxes when
// the host installs no box of its own) are answered OK and kept too.
//
// The wizard is found among Qt's top-level windows by its Back button,
// since its classes are the library's own.
//
// Threads: the test's (the user-interface thread).
#pragma once

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace qvtest {

// The visible wizard window, or none.
QWidget* IngrelWizardWindow();
// A visible button of the window by its text ("&Next >"), or none.
QAbstractButton* IngrelWizardButton(QWidget* window, const char* text);

class CIngrelWizardDriver {
public:
    std::string password;        // typed into a password prompt
    bool captureReports = true;  // answer and keep the base kit's reports
    // Tried first on each modal dialog (its text kept before): true when it
    // answered the dialog itself.
    std::function<bool(QWidget* modal)> answerFirst;
    std::vector<std::string> dialogs;
    // When set, Browse picks these files (of one folder) together, in place
    // of the source.
    std::vector<std::string> browseFiles;

    // False when there was no wizard window or no path box to type into.
    bool Drive(const std::string& source, const std::function<bool()>& done, const char* browseOption = nullptr);

private:
    void Answer();
    std::string m_browse;
};

}  // namespace qvtest
