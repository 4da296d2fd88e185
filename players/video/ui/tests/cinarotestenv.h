// What the player's tests share: a private session bus started for the
// test, the two outside programs stood in on it (in a thread of their own,
// so that the player's blocking calls are answered), a media clip made by
// ffmpeg and a project laid out as the binder application keeps it.
#pragma once

#include "adapters/media/tests/mediafixtures.h"
#include "players/video/playrequest.h"
#include "players/video/ui/videoserver.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <mutex>
#include <sstream>

namespace cinarotest {

// A session bus of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        // With --fork the command returns while the daemon runs on. Its output is read as the
        // address on the first line and the process ID after it; if the tool gives no output both
        // members keep their empty values and Ok is false.
        const auto out = qvtest::RunToolText(
            {"dbus-daemon", "--session", "--fork", "--nosyslog", "--print-address=1", "--print-pid=1"});
        if (!out)
            return;
        std::istringstream lines(*out);
        std::getline(lines, m_address);
        lines >> m_pid;
    }
    ~PrivateBus()
    {
        // kill with a process ID of 0 would signal the test's whole process group, so a bus that
        // did not start must not get this far.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    const std::string& Address() const { return m_address; }
    bool Ok() const { return !m_address.empty() && m_pid > 0; }

private:
    std::string m_address;
    pid_t m_pid = 0;
};

// Every call the stand-ins received: "Method(arg,arg)".
class CallLog {
public:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::vector<std::string> Calls() const
    {
        // The copy is made under the lock, so a test can walk through it while the other thread
        // goes on adding calls.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    bool Has(const std::string& call) const
    {
        // Takes no lock of its own: Calls locks the same mutex, which cannot be locked twice by
        // one thread. The whole text must match, arguments included.
        const auto calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// What the stand-ins answer.
struct Script {
    std::string projectPath;     // the binder's open project
    std::string transcriptName;  // the binder transcript's and the viewer's
    std::string viewerPath;      // the viewer's transcript file
    // The number for which Transcript answers with a real object path; the tests' Play helper
    // passes 7 by default.
    int32_t transcriptNumber = 7;
    bool showLineAnswer = true;
};

inline std::string Describe(const QDBusMessage& message)
{
    // A call with three arguments becomes "ShowLine(12,4,0)", one without becomes
    // "EndFollowing()". The tests compare these texts literally.
    std::string text = message.member().toStdString() + "(";
    bool first = true;
    for (const QVariant& arg : message.arguments()) {
        text += (first ? "" : ",") + arg.toString().toStdString();
        first = false;
    }
    return text + ")";
}

// One class plays all three outside objects. Answers depend on the method name alone, and the
// interface name serves just the introspection text. Script and log are held by reference and must
// outlive the object.
class StandIn : public QDBusVirtualObject {
public:
    StandIn(std::string iface, const Script& script, CallLog& log) : m_iface(std::move(iface)), m_script(script), m_log(log) {}
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"/>").arg(QString::fromStdString(m_iface));
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString m = message.member();
        // Answered before the log is written, so that introspection by the caller's D-Bus library
        // does not appear among the calls.
        if (m == QLatin1String("Introspect")) {
            connection.send(message.createReply(QVariantList{cinaro::IntrospectionDocument(introspect(message.path()))}));
            return true;
        }
        // Logged before the reply is sent: once the player has its answer, the test can already
        // find the call.
        m_log.Add(Describe(message));
        QVariant answer;
        if (m == QLatin1String("Transcript"))
            answer = QVariant::fromValue(QDBusObjectPath(message.arguments().value(0).toInt() == m_script.transcriptNumber
                                                             ? QStringLiteral("/Transcript")
                                                             : QStringLiteral("/")));
        else if (m == QLatin1String("ProjectPath"))
            answer = QString::fromStdString(m_script.projectPath);
        else if (m == QLatin1String("Name") || m == QLatin1String("TranscriptName"))
            answer = QString::fromStdString(m_script.transcriptName);
        else if (m == QLatin1String("TranscriptPath"))
            answer = QString::fromStdString(m_script.viewerPath);
        else if (m == QLatin1String("ShowLine"))
            answer = m_script.showLineAnswer;
        // Methods without an entry above, such as EndFollowing and Refresh, get an empty reply, so
        // that a caller who waits is not left hanging.
        if (answer.isValid())
            connection.send(message.createReply(QVariantList{answer}));
        else
            connection.send(message.createReply());
        return true;
    }

private:
    std::string m_iface;
    const Script& m_script;
    CallLog& m_log;
};

// The binder application and, when asked, the transcript viewer, served on
// the bus from a thread of their own.
class OutsidePrograms : public QThread {
public:
    OutsidePrograms(std::string address, Script script, bool binder, bool viewer)
        : m_address(std::move(address)), m_script(std::move(script)), m_binder(binder), m_viewer(viewer)
    {
    }
    ~OutsidePrograms() override
    {
        // The event loop is ended and the thread joined before the members it uses are destroyed.
        quit();
        wait();
    }
    // Starts the thread and waits until the names are taken.
    bool Begin()
    {
        start();
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition covers a thread that was ready before the wait began as well as a wake-up
        // without cause.
        m_ready.wait(lock, [this] { return m_started; });
        return m_ok;
    }
    CallLog log;

protected:
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(m_address), QStringLiteral("outside"));
            StandIn app(cinaro::kBinderInterface, m_script, log);
            StandIn transcript(cinaro::kBinderTranscriptInterface, m_script, log);
            StandIn viewer(cinaro::kViewerInterface, m_script, log);
            bool ok = bus.isConnected();
            // Objects are registered before the service name, so whoever sees the name also finds
            // the objects.
            if (m_binder)
                ok = ok && bus.registerVirtualObject(QLatin1String(cinaro::kBinderPath), &app) &&
                     bus.registerVirtualObject(QStringLiteral("/Transcript"), &transcript) &&
                     bus.registerService(QLatin1String(cinaro::kBinderService));
            if (m_viewer)
                ok = ok && bus.registerVirtualObject(QLatin1String(cinaro::kViewerPath), &viewer) &&
                     bus.registerService(QLatin1String(cinaro::kViewerService));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ok = ok;
                m_started = true;
            }
            m_ready.notify_all();
            exec();
            bus.unregisterObject(QLatin1String(cinaro::kBinderPath));
            bus.unregisterObject(QStringLiteral("/Transcript"));
            bus.unregisterObject(QLatin1String(cinaro::kViewerPath));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("outside"));
    }

private:
    std::string m_address;
    // A copy: changes to the test's own script after construction have no effect here.
    Script m_script;
    bool m_binder;
    bool m_viewer;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_started = false;
    bool m_ok = false;
};

// A project: <dir>/case.pxl with its transcripts' video XML in
// <dir>/case.dir/video, the clips in <dir>/media.
struct Project {
    explicit Project(const std::string& dir) : folder(dir)
    {
        // mkdir makes one level at a time, so the parent folder comes first.
        mkdir((dir + "/case.dir").c_str(), 0700);
        mkdir((dir + "/case.dir/video").c_str(), 0700);
        mkdir((dir + "/media").c_str(), 0700);
        qvtest::WriteText(dir + "/case.pxl", "");
        // A copy in the test's own folder, which a test may delete or overwrite without touching
        // the shared data.
        qvtest::WriteText(dir + "/case.dir/video/smith.xml", qvtest::ReadText(std::string(QV_VIDEO_DATA) + "/smith.xml"));
    }
    std::string ProjectPath() const { return folder + "/case.pxl"; }
    // The backslashes are the spelling the player uses in its messages, and the tests compare
    // against that; the file itself is written with forward slashes.
    std::string XmlPath() const { return folder + "/case.dir\\video\\smith.xml"; }
    std::string MediaFolder() const { return folder + "/media/"; }
    std::string folder;
};

}  // namespace cinarotest
