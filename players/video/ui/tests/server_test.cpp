// The program itself: registration from its command line, and a request
// over the bus to a player started the way the bus starts it.
#include "players/video/ui/tests/cinarotestenv.h"

#include "players/video/playrequest.h"
#include "platform/registry/registry.h"
#include "testsupport/qtevents.h"

#include <QDBusReply>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace reg = platform::registry;

std::optional<std::string> Value(const std::string& keyPath, const std::string& name)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_READ, &key) != 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    const auto status = reg::QueryValue(key, name, nullptr, &data);
    reg::CloseKey(key);
    if (status != 0)
        return std::nullopt;
    return std::string(data.begin(), std::find(data.begin(), data.end(), 0));
}

class ServerProcessTest : public ::testing::Test {
protected:
    qvtest::TempDir m_dir{"cinaro-server-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_data{"XDG_DATA_HOME", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_platform{"QT_QPA_PLATFORM", "offscreen"};
};

TEST_F(ServerProcessTest, RegistersFromItsCommandLine)
{
    ASSERT_TRUE(qvtest::RunTool({QV_CINARO_PATH, "/regserver"}));
    const std::string cls = std::string("Software\\Classes\\CLSID\\") + cinaro::kClassId + "\\LocalServer32";
    EXPECT_EQ(Value(cls, ""), std::string(QV_CINARO_PATH));
    EXPECT_EQ(Value("SOFTWARE\\Quovella\\Harl Quovella\\Plugins", "DefaultVideoPlayer"), "cinaro.VideoPlayer");
    EXPECT_TRUE(qvtest::Exists(m_dir.Path() + "/dbus-1/services/cinaro.VideoPlayer.service"));
    ASSERT_TRUE(qvtest::RunTool({QV_CINARO_PATH, "-UnregServer"}));
    EXPECT_FALSE(Value(cls, ""));
    EXPECT_EQ(Value("SOFTWARE\\Quovella\\Harl Quovella\\Plugins", "DefaultVideoPlayer"), "");
}

// A switch that is not the last thing on the line starts the server: the
// test calls it over the bus, and the player calls back the binder.
TEST_F(ServerProcessTest, ServesPlayOverTheBus)
{
    cinarotest::PrivateBus bus;
    ASSERT_TRUE(bus.Ok());
    cinarotest::Project project(m_dir.Path());
    cinarotest::Script script;
    script.projectPath = project.ProjectPath();
    script.transcriptName = "smith";
    cinarotest::OutsidePrograms outside(bus.Address(), script, true, false);
    ASSERT_TRUE(outside.Begin());

    qvtest::ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str()};
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    pid_t pid = 0;
    const char* argv[] = {QV_CINARO_PATH, "/RegServer", "/x", nullptr};
    ASSERT_EQ(posix_spawn(&pid, QV_CINARO_PATH, nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), QStringLiteral("c"));
    const bool up = qvtest::WaitFor(
        [&] { return client.interface()->isServiceRegistered(QLatin1String(cinaro::kServiceName)).value(); }, 30000);
    EXPECT_TRUE(up);
    if (up) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(cinaro::kServiceName),
                                                           QLatin1String(cinaro::kObjectPath),
                                                           QLatin1String(cinaro::kVideoPlayerInterface), QStringLiteral("Play"));
        call.setArguments({QStringLiteral("P1"), 7, 12, 4, 0, 14, 22, 0});
        const QDBusMessage reply = client.call(call);
        EXPECT_EQ(reply.arguments().value(0).toInt(), 1);
        // No clip is found: the player stops at asking for the medium, after
        // it has the transcript's name.
        EXPECT_TRUE(qvtest::WaitFor([&] { return outside.log.Has("Name()"); }, 30000));
        EXPECT_TRUE(outside.log.Has("Transcript(7)"));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    client = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("c"));
    EXPECT_FALSE(Value(std::string("Software\\Classes\\CLSID\\") + cinaro::kClassId, ""));
}

// Registered, the program is started by the bus for the first call to its
// name, as a client creating the class by its ProgID starts it.
TEST_F(ServerProcessTest, StartedByTheBusForItsName)
{
    ASSERT_TRUE(qvtest::RunTool({QV_CINARO_PATH, "-RegServer"}));
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    // The bus reads the activation files below XDG_DATA_HOME when it starts.
    cinarotest::PrivateBus bus;
    ASSERT_TRUE(bus.Ok());
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), QStringLiteral("a"));
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(cinaro::kServiceName),
                                                       QLatin1String(cinaro::kObjectPath),
                                                       QLatin1String(cinaro::kVideoPlayerInterface), QStringLiteral("Play"));
    call.setArguments({QStringLiteral("P1"), 7, 0, 1, 0, 0, 2, 0});
    const QDBusMessage reply = client.call(call, QDBus::Block, 60000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toInt(), 1);
    const QDBusReply<uint> pid = client.interface()->servicePid(QLatin1String(cinaro::kServiceName));
    ASSERT_TRUE(pid.isValid());
    kill(static_cast<pid_t>(pid.value()), SIGTERM);
    client = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("a"));
}

}  // namespace
