// The outside programs the player calls back, reached on the session bus:
// one object of a program (its bus name, object path and interface), with
// method calls that answer a value or nothing on failure.
//
// Attaching takes the running program when its name has an owner on the
// bus, and otherwise asks the bus to start it (activation); either way the
// object's introspection must name the interface.
//
// Threads: the user-interface thread. Calls block (the bus's default
// time-out) and deliver no other events meanwhile.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace cinaro {

class CAutomationObject {
public:
    CAutomationObject(QDBusConnection bus, QString service, QString path, QString interface);

    static std::unique_ptr<CAutomationObject> Attach(const QDBusConnection& bus, const QString& service,
                                                     const QString& path, const QString& interface);

    // The first value of the reply, or none when the call fails (an error
    // reply, no reply, a program that is gone).
    std::optional<QVariant> Call(const QString& method, const QVariantList& args = {}) const;
    std::optional<QString> CallText(const QString& method, const QVariantList& args = {}) const;
    // A boolean answer; none when the call itself fails.
    std::optional<bool> CallBool(const QString& method, const QVariantList& args = {}) const;

    const QString& Service() const { return m_service; }
    const QDBusConnection& Bus() const { return m_bus; }

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
};

}  // namespace cinaro
