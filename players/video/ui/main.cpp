// cinaro: the video player server. Started by the bus for a client (or by
// hand), it owns one player window; closing the window ends the program.
// With -RegServer or -UnregServer as the last thing on its command line it
// registers or unregisters itself and ends.
#include "players/video/registration.h"
#include "players/video/ui/playerdlg.h"
#include "players/video/ui/videoserver.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThread>

#include <unistd.h>

#include <climits>
#include <string>

namespace {

std::string ModulePath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("cinaro");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine += (i > 0 ? " " : "") + std::string(argv[i]);
    switch (cinaro::ParseServerSwitch(commandLine)) {
    case cinaro::ServerSwitch::RegServer:
        cinaro::RegisterServer(ModulePath());
        return 0;
    case cinaro::ServerSwitch::UnregServer:
        cinaro::UnregisterServer();
        return 0;
    case cinaro::ServerSwitch::None:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cinaro"));
    QApplication::setQuitOnLastWindowClosed(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* player = new cinaro::CPlayerDlg(bus);
    cinaro::SetPlayerWindow(player);
    cinaro::CVideoPlayerObject server;
    const bool registered = server.Register(bus);
    if (!player->Create())
        return 1;
    QObject::connect(player, &QObject::destroyed, &app, &QCoreApplication::quit);
    const int result = QApplication::exec();
    if (registered) {
        bus.unregisterService(QLatin1String(cinaro::kServiceName));
        bus.unregisterObject(QLatin1String(cinaro::kObjectPath));
        // Calls already on their way get their answers.
        QThread::msleep(1000);
    }
    cinaro::SetPlayerWindow(nullptr);
    return result;
}
