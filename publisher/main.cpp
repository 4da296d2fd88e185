// quorant, the viewer edition: the application object brings the program
// up, the event loop runs until the main frame closes (or the program is
// asked to stop by SIGINT or SIGTERM), and the application object takes it
// down again.
#include "viewer/viewerstart.h"

#include "adapters/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int g_stopPipe[2] = {-1, -1};
// Set once a stop signal was handled: a signal that arrives while a dialog
// of the start-up runs ends that dialog's loop, and the main loop must
// then not start at all.
bool g_stopRequested = false;

// Only async-signal-safe work here: the event loop does the rest.
extern "C" void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_stopPipe[1], &byte, 1);
}

// A stop signal quits the event loop, so shut-down runs as after a close.
void QuitOnStopSignals(QApplication& application)
{
    if (pipe(g_stopPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
        char byte;
        [[maybe_unused]] ssize_t n = read(g_stopPipe[0], &byte, 1);
        notifier->setEnabled(false);
        g_stopRequested = true;
        // A dialog of the start-up may be running its own loop: end it.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    // --help and --version before anything of the window system: they need
    // no display and open no window.
    const QuorantCommandLine early = ParseQuorantCommandLine(Arguments(argc, argv));
    if (early.action == QuorantCommandLine::Action::Help || early.action == QuorantCommandLine::Action::Version) {
        const std::string text =
            early.action == QuorantCommandLine::Action::Help ? QuorantUsageText() : QuorantVersionText();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Qt takes its own options (-platform, -style, ...) out of argv.
    QApplication application(argc, argv);
    const QuorantCommandLine line = ParseQuorantCommandLine(Arguments(argc, argv));
    if (line.action == QuorantCommandLine::Action::BadOption) {
        std::fprintf(stderr, "quorant: unknown option '%s'\nTry 'quorant --help'.\n", line.option.c_str());
        return 2;
    }
    QuitOnStopSignals(application);
    // After a stop signal no further dialog runs.
    SetModalHook([](QDialog& dialog) { return g_stopRequested ? int(QDialog::Rejected) : dialog.exec(); });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine(line.file.empty() ? std::vector<std::string>{} : std::vector<std::string>{line.file});
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    int code = g_stopRequested ? 0 : QApplication::exec();
    // The frame goes first: windows save their placement as they close.
    app.DestroyMainWnd();
    int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
