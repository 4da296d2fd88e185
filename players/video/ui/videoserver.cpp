/*
 * Turns method calls from the session bus into play requests for the player window. Register
 * exports the object and claims the service name; after that handleMessage checks each call's
 * arguments, fills a CPlayRequest, answers 1 and queues the request on the window's event loop.
 * The window is shared through one process-wide pointer, looked up anew for each call. Qt does not
 * dispatch the methods of a virtual object by itself, so the interface text, the signature checks
 * and the Introspect reply are all written out here.
 */
#include "players/video/ui/videoserver.h"

#include "players/video/ui/playerdlg.h"
#include "platform/codepage/codepage.h"

#include <QDBusMessage>
#include <QMetaObject>

namespace cinaro {

namespace {

// Not owned. The QPointer turns null by itself when the dialog is destroyed, so GetPlayerWindow
// then gives null even if nobody called SetPlayerWindow(nullptr).
QPointer<CPlayerDlg> g_player;

// Must agree with the counts handleMessage passes to ReadArguments: Play takes a text and seven
// integers, PlayStandalone a text and six. An argument changed only here makes clients that follow
// this text send calls that are refused.
const char* const kIntrospection =
    "  <interface name=\"cinaro.IVideoPlayer\">\n"
    "    <method name=\"Play\">\n"
    "      <arg name=\"bzProjectID\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"nTranscriptID\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginPageIndex\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginLine\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginPos\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndPageIndex\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndLine\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndPos\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"pbRet\" type=\"i\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n"
    "  <interface name=\"cinaro.IStandaloneVideoPlayer\">\n"
    "    <method name=\"PlayStandalone\">\n"
    "      <arg name=\"bzTranscriptGUID\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginPageIndex\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginLine\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nBeginPos\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndPageIndex\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndLine\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"nEndPos\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"pbRet\" type=\"i\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n";

// The arguments as the signature asks: a text then count numbers.
bool ReadArguments(const QDBusMessage& message, int count, QString& text, std::vector<int32_t>& numbers)
{
    // The whole signature is compared: with a count of 7 only "siiiiiii" passes. This keeps the
    // indexed reads below in range, and a refused call leaves text and numbers untouched.
    if (message.signature() != QStringLiteral("s") + QString(count, QLatin1Char('i')))
        return false;
    const QVariantList args = message.arguments();
    text = args.at(0).toString();
    // Starts at 1 because argument 0 is the text. The numbers are appended, so the caller has to
    // pass an empty vector for its fixed indexes to fit.
    for (int i = 1; i <= count; ++i)
        numbers.push_back(args.at(i).toInt());
    return true;
}

// Both calls end with the same six numbers: begin and end page, line, position.
void SetRange(CPlayRequest& request, const std::vector<int32_t>& n, size_t first)
{
    // first skips what stands before the range: 1 for Play, whose n[0] is the transcript number,
    // and 0 for PlayStandalone. n must hold at least first + 6 numbers, as the indexes are not
    // checked.
    request.beginPage = n[first];
    request.beginLine = n[first + 1];
    request.beginPos = n[first + 2];
    request.endPage = n[first + 3];
    request.endLine = n[first + 4];
    request.endPos = n[first + 5];
}

}  // namespace

QString IntrospectionDocument(const QString& interfaces)
{
    return QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
                          "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                          "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
                          "  </interface>\n") +
           interfaces + QStringLiteral("</node>\n");
}

void SetPlayerWindow(CPlayerDlg* window)
{
    g_player = window;
}

CPlayerDlg* GetPlayerWindow()
{
    return g_player.data();
}

std::string TextFromBus(const QString& text)
{
    return codepage::TextFromUtf8(text.toStdString());
}

QString CVideoPlayerObject::introspect(const QString&) const
{
    // The path is ignored because Register exports the object at a single node.
    return QString::fromLatin1(kIntrospection);
}

bool CVideoPlayerObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false, here and below, leaves the message to Qt D-Bus and sends no answer of our
    // own.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString iface = message.interface();
    const QString member = message.member();
    if (member == QLatin1String("Introspect") &&
        (iface.isEmpty() || iface == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        // introspect() gives only the interface elements, so the node document is put around them
        // before the reply goes out.
        connection.send(message.createReply(QVariantList{IntrospectionDocument(introspect(message.path()))}));
        return true;
    }
    CPlayRequest request;
    QString text;
    std::vector<int32_t> n;
    if (member == QLatin1String("Play") && (iface.isEmpty() || iface == QLatin1String(kVideoPlayerInterface))) {
        if (!ReadArguments(message, 7, text, n))
            return false;
        request.kind = 1;
        request.projectId = TextFromBus(text);
        request.transcriptNumber = n[0];
        SetRange(request, n, 1);
    } else if (member == QLatin1String("PlayStandalone") && iface == QLatin1String(kStandaloneInterface)) {
        if (!ReadArguments(message, 6, text, n))
            return false;
        request.kind = 0;
        request.transcriptGuid = TextFromBus(text);
        SetRange(request, n, 0);
    } else {
        return false;
    }
    // The answer goes first; the request is handled afterwards, in order.
    connection.send(message.createReply(QVariantList{QVariant(int32_t{1})}));
    if (CPlayerDlg* player = GetPlayerWindow()) {
        // The lambda runs after this method has returned, so it holds its own copy of the request
        // and tests the window again through the QPointer.
        QPointer<CPlayerDlg> target(player);
        // Without the queued connection, a call on the window's own thread would run OnPlayRequest
        // right here, inside the bus handler.
        QMetaObject::invokeMethod(
            player,
            [target, request]() {
                if (target)
                    target->OnPlayRequest(request);
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool CVideoPlayerObject::Register(QDBusConnection bus)
{
    // The object is exported before the name is taken, so a client that waits for the name finds
    // the object already there. If taking the name fails, the object stays exported on this
    // connection.
    if (!bus.registerVirtualObject(QLatin1String(kObjectPath), this, QDBusConnection::SingleNode))
        return false;
    return bus.registerService(QLatin1String(kServiceName));
}

}  // namespace cinaro
