// quorant, the viewer edition: the application object brings the program
// up, the event loop runs until the main frame closes, and the application
// object takes it down again.
#include "shell/quorantapp.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    CQuorantApp app;
    app.SetCommandLine(std::move(arguments));
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = QApplication::exec();
    // The frame goes first: windows save their placement as they close.
    app.DestroyMainWnd();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
