// The tests' own session bus (a private dbus-daemon) with the stand-in
// CaseMap on it, started on first use and stopped when the run ends.
#pragma once

#include "testsupport/tool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tallistest {

class StandinBus : public ::testing::Environment {
public:
    static StandinBus& Get()
    {
        // gtest owns it once registered (below).
        static StandinBus* bus = new StandinBus;
        return *bus;
    }

    // Starts the bus and the stand-in once; false when either failed.
    bool Start()
    {
        // The first outcome stands for the whole run: after a failed start, later calls return
        // false at once instead of sitting through the timeouts again.
        if (m_started)
            return m_ready;
        m_started = true;
        m_dir = std::make_unique<qvtest::TempDir>("tallisbus-");
        // A suite that crashes takes its bus and stand-in with it.
        for (QProcess* process : {&m_daemon, &m_standin})
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QString address = QStringLiteral("unix:path=") + QString::fromStdString(m_dir->Path()) +
                                QStringLiteral("/bus");
        // With --nofork the daemon stays the very process that QProcess started, so terminate()
        // and the parent-death signal reach it. The address goes to standard output, which the
        // loop below waits on.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address,
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000))
            return false;
        // The daemon prints its address once it listens.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(30000))
                return false;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);
        m_standin.start(QStringLiteral(TALLIS_STANDIN), {});
        if (!m_standin.waitForStarted(30000))
            return false;
        // A started process has not necessarily claimed its bus name yet, so the name is polled
        // every 20 ms for up to 60 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            QDBusConnection bus = Control();
            if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("Casemap.Standin")))
                return m_ready = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("standin-control"));
        for (QProcess* process : {&m_standin, &m_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000))
                    process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    // When the reply carries nothing, value(0) is an invalid variant and the result is an empty
    // list; Ask has then already recorded a test failure.
    QStringList Recorded() { return Ask(QStringLiteral("Recorded")).value(0).toStringList(); }
    void Reset() { Ask(QStringLiteral("Reset")); }
    void Set(const QString& key, const QVariant& value)
    {
        // The wrapping sends the value as a D-Bus variant, so one Set method can take a bool, a
        // string or another type.
        Ask(QStringLiteral("Set"), {key, QVariant::fromValue(QDBusVariant(value))});
    }
    void Unregister(const QString& name) { Ask(QStringLiteral("Unregister"), {name}); }

private:
    static QDBusConnection Control()
    {
        QDBusConnection bus(QStringLiteral("standin-control"));
        if (bus.isConnected())
            return bus;
        // connectToBus hands back the existing connection for a name in use, so a dead one has to
        // be forgotten before a new one can be made.
        QDBusConnection::disconnectFromBus(QStringLiteral("standin-control"));
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin-control"));
    }

    QList<QVariant> Ask(const QString& member, const QList<QVariant>& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("Casemap.Standin"), QStringLiteral("/control"),
                                                           QStringLiteral("Casemap.Standin"), member);
        call.setArguments(args);
        const QDBusMessage answer = Control().call(call);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        return answer.arguments();
    }

    bool m_started = false;
    bool m_ready = false;
    // Declared before the processes and so destroyed after them; the bus socket lies in this
    // folder.
    std::unique_ptr<qvtest::TempDir> m_dir;
    QProcess m_daemon;
    QProcess m_standin;
};

// Registered before the tests run, so that its TearDown stops the processes.
inline ::testing::Environment* const g_standinEnvironment = ::testing::AddGlobalTestEnvironment(&StandinBus::Get());

}  // namespace tallistest
