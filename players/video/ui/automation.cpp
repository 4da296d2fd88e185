/*
 * Reaches an object of another program over the bus and turns its replies into optional values.
 * Attach makes sure that the program runs and that the object offers the interface before it hands
 * out a wrapper. The typed calls all go through Call, which separates a failed call from one that
 * succeeded without a value.
 */
#include "players/video/ui/automation.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace cinaro {

CAutomationObject::CAutomationObject(QDBusConnection bus, QString service, QString path, QString interface)
    : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path)), m_interface(std::move(interface))
{
}

std::unique_ptr<CAutomationObject> CAutomationObject::Attach(const QDBusConnection& bus, const QString& service,
                                                             const QString& path, const QString& interface)
{
    if (!bus.isConnected() || bus.interface() == nullptr)
        return nullptr;
    QDBusConnectionInterface* daemon = bus.interface();
    const QDBusReply<bool> registered = daemon->isServiceRegistered(service);
    // A failed query is treated like a name without an owner: starting the program is tried, and
    // only a failure there gives up.
    if (!registered.isValid() || !registered.value()) {
        const QDBusReply<void> started = daemon->startService(service);
        if (!started.isValid())
            return nullptr;
    }
    // The object must answer the interface.
    QDBusMessage introspect = QDBusMessage::createMethodCall(service, path,
                                                             QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                             QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(introspect);
    // The search text includes the closing quote, so an interface whose name merely begins with
    // the wanted one does not match.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().toString().contains(QStringLiteral("<interface name=\"") + interface + "\""))
        return nullptr;
    return std::make_unique<CAutomationObject>(bus, service, path, interface);
}

std::optional<QVariant> CAutomationObject::Call(const QString& method, const QVariantList& args) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, method);
    message.setArguments(args);
    const QDBusMessage reply = m_bus.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    // Success without a value gives an invalid QVariant inside the optional, so callers can still
    // tell it from an error reply.
    if (reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first();
}

std::optional<QString> CAutomationObject::CallText(const QString& method, const QVariantList& args) const
{
    const auto value = Call(method, args);
    // The type must be exactly a string: a number is not converted, and a reply without a value
    // also gives none.
    if (!value || value->metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<bool> CAutomationObject::CallBool(const QString& method, const QVariantList& args) const
{
    const auto value = Call(method, args);
    if (!value)
        return std::nullopt;
    // QVariant's own conversion applies here, so a reply without a value counts as false and not
    // as none.
    return value->toBool();
}

}  // namespace cinaro
