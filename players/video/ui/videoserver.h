// The server's class on the session bus: one object with the two
// interfaces, each with its one method. A call answers 1 at once and posts
// the request to the process's player window, which handles it later; a
// call while the window is gone plays nothing and still answers 1.
//
// A call that names no interface is taken as one of the default interface
// (IVideoPlayer): Play is found so, PlayStandalone only on its own.
//
// Threads: the user-interface thread (the connection delivers there).
#pragma once

#include "players/video/playrequest.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QPointer>

namespace cinaro {

class CPlayerDlg;

// The process-wide player window the methods post to (none when closed).
void SetPlayerWindow(CPlayerDlg* window);
CPlayerDlg* GetPlayerWindow();

class CVideoPlayerObject : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Registers the object at kObjectPath and takes the service name; false
    // when either fails (another server owns the name).
    bool Register(QDBusConnection bus);
};

// The whole introspection document around the interfaces' elements (the
// bus hands a virtual object its Introspect calls too).
QString IntrospectionDocument(const QString& interfaces);

// Converts a text from the bus (UTF-8) to Windows-1252 where the page has
// its characters, as the request record keeps its texts.
std::string TextFromBus(const QString& text);

}  // namespace cinaro
