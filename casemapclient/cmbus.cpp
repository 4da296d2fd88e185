/*
 * Sends blocking D-Bus calls over one named session-bus connection and turns the answers into
 * Instance handles and argument lists. CreateInstance gets an object path from the class's service
 * and keeps it with the service and interface names; Call addresses its messages with that handle,
 * Pointer passes its path as an argument, and Release ends it. The connection is the only shared
 * state, and Bus() looks it up afresh for each call.
 */
#include "casemapclient/cmbus.h"

#include "platform/codepage/codepage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace tallis::bus {

namespace {

constexpr const char* kFactoryInterface = "Casemap.ClassFactory";
constexpr const char* kUnknownInterface = "Casemap.IUnknown";

constexpr const char* kConnectionName = "tallis";

// The session bus, connected again when an earlier attempt found none (the
// user's session may start after the host).
QDBusConnection Bus()
{
    // This constructor only looks up a connection by name and opens nothing; an unknown name gives
    // an object that reports itself unconnected.
    QDBusConnection bus(QString::fromLatin1(kConnectionName));
    if (bus.isConnected())
        return bus;
    // The dead connection must leave Qt's table first, because connectToBus hands back an existing
    // connection of the same name instead of opening a new one.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnectionName));
}

}  // namespace

QString ToBus(const QVFC::LString& ansi)
{
    return QString::fromStdString(codepage::ToUtf8(codepage::CodePage::Ansi1252, ansi));
}

QVFC::LString FromBus(const QString& text)
{
    return QVFC::LString(codepage::FromUtf8(codepage::CodePage::Ansi1252, text.toStdString()));
}

QVariant Text(const QVFC::LString& ansi)
{
    return QVariant(ToBus(ansi));
}

Created CreateInstance(const ClassInfo& info, std::unique_ptr<Instance>& out)
{
    // This drops only the local handle and sends no Release, so callers give back a loaded
    // instance before they reuse its pointer.
    out.reset();
    QDBusConnection bus = Bus();
    if (!bus.isConnected())
        return Created::Failed;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(info.progId), QStringLiteral("/"),
                                                       QString::fromLatin1(kFactoryInterface),
                                                       QStringLiteral("CreateInstance"));
    call << QString::fromLatin1(info.classId) << QString::fromLatin1(info.interfaceId);
    const QDBusMessage answer = bus.call(call);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Created::Failed;
    const QList<QVariant> args = answer.arguments();
    if (args.isEmpty())
        return Created::NoPointer;
    // The cast yields an empty path when the argument is not an object path, and "/" is the null
    // pointer, just as Pointer() sends it.
    const QString path = qvariant_cast<QDBusObjectPath>(args.first()).path();
    if (path.isEmpty() || path == QStringLiteral("/"))
        return Created::NoPointer;
    auto instance = std::make_unique<Instance>();
    instance->service = QString::fromLatin1(info.progId);
    instance->interface = QStringLiteral("Casemap.") + QString::fromLatin1(info.interface);
    instance->path = path;
    out = std::move(instance);
    return Created::Loaded;
}

void Release(std::unique_ptr<Instance>& instance)
{
    if (!instance)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(instance->service, instance->path,
                                                       QString::fromLatin1(kUnknownInterface),
                                                       QStringLiteral("Release"));
    // CaseMap may have gone away; the reference is ours to forget either way.
    Bus().call(call);
    instance.reset();
}

bool Call(const Instance& instance, const char* method, const QVariantList& args, QVariantList* reply,
          int timeoutMs)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(instance.service, instance.path, instance.interface, QString::fromLatin1(method));
    call.setArguments(args);
    const QDBusMessage answer = Bus().call(call, QDBus::Block, timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return false;
    // A failed call leaves reply untouched, so the caller's own defaults stand.
    if (reply)
        *reply = answer.arguments();
    return true;
}

QVariant Pointer(const Instance* instance)
{
    // D-Bus allows no empty object path, so a null instance goes as "/".
    return QVariant::fromValue(QDBusObjectPath(instance ? instance->path : QStringLiteral("/")));
}

}  // namespace tallis::bus
