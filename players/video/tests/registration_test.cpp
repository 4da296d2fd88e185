/*
 * Checks the command-line switch parser, and the registry keys and bus activation file that
 * registering writes and unregistering takes away. The fixture points the registry and the data
 * home at one fresh temporary folder, so each test starts from nothing. Results are read back
 * through the registry layer and from disk, and within a test the removal checks depend on what
 * the earlier write left there.
 */
#include "players/video/registration.h"

#include "players/video/playrequest.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

namespace reg = platform::registry;
using cinaro::ServerSwitch;

// None stands both for a key that cannot be opened and for a missing value, so EXPECT_FALSE covers
// either kind of removal. A value that exists but is empty comes back as "", which is a different
// result. An empty name reads the key's default value.
std::optional<std::string> Value(const std::string& keyPath, const std::string& name)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_READ, &key) != 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    const auto status = reg::QueryValue(key, name, &type, &data);
    reg::CloseKey(key);
    if (status != 0)
        return std::nullopt;
    // Stored text may carry its terminating zero, so the bytes are cut at the first one; without a
    // zero they are all taken.
    return std::string(data.begin(), std::find(data.begin(), data.end(), 0));
}

TEST(ServerSwitchTest, SwitchMustEndTheLine)
{
    const struct {
        const char* line;
        ServerSwitch expected;
    } cases[] = {
        {"cinaro.exe /regserver", ServerSwitch::RegServer},
        {"cinaro.exe -UNREGSERVER", ServerSwitch::UnregServer},
        {"cinaro.exe /RegServer /x", ServerSwitch::None},
        {"cinaro.exe -Embedding", ServerSwitch::None},
        {"cinaro.exe /x /RegServer", ServerSwitch::RegServer},
        {"", ServerSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cinaro::ParseServerSwitch(c.line), c.expected) << c.line;
}

class RegistrationTest : public ::testing::Test {
protected:
    // Declared first because both variables below take its path as they are constructed;
    // destruction runs in reverse, so the folder outlives them.
    qvtest::TempDir m_dir{"cinaro-reg-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_data{"XDG_DATA_HOME", m_dir.Path().c_str()};
};

TEST_F(RegistrationTest, RegisterAndUnregister)
{
    cinaro::RegisterServer("/opt/q/cinaro");
    const std::string cls = std::string("Software\\Classes\\CLSID\\") + cinaro::kClassId;
    EXPECT_EQ(Value(cls, ""), "VideoPlayer Class");
    EXPECT_EQ(Value(cls + "\\LocalServer32", ""), "/opt/q/cinaro");
    EXPECT_EQ(Value(cls, "AppID"), cinaro::kAppId);
    EXPECT_EQ(Value("Software\\Classes\\cinaro.VideoPlayer\\CurVer", ""), "cinaro.VideoPlayer.1");
    EXPECT_EQ(Value("Software\\Classes\\AppID\\cinaro.EXE", "AppID"), cinaro::kAppId);
    EXPECT_EQ(Value(cinaro::kPluginsKey, "DefaultVideoPlayer"), "cinaro.VideoPlayer");
    EXPECT_EQ(Value(cinaro::kPluginsVideoKey, "cinaro.VideoPlayer"), "&Play Video");
    const std::string service = qvtest::ReadText(m_dir.Path() + "/dbus-1/services/cinaro.VideoPlayer.service");
    EXPECT_NE(service.find("Name=cinaro.VideoPlayer\n"), std::string::npos);
    EXPECT_NE(service.find("Exec='/opt/q/cinaro' -Embedding\n"), std::string::npos);
    // A quote within the path closes the quoted text, adds an escaped quote and opens it again:
    // it's becomes 'it'\''s'.
    EXPECT_NE(cinaro::ServiceFileText("/opt/it's q/cinaro").find("Exec='/opt/it'\\''s q/cinaro' -Embedding\n"),
              std::string::npos);

    cinaro::UnregisterServer();
    EXPECT_FALSE(Value(cls, ""));
    EXPECT_FALSE(Value("Software\\Classes\\cinaro.VideoPlayer", ""));
    // The default is emptied, the value stays; the menu entry goes.
    EXPECT_EQ(Value(cinaro::kPluginsKey, "DefaultVideoPlayer"), "");
    EXPECT_FALSE(Value(cinaro::kPluginsVideoKey, "cinaro.VideoPlayer"));
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/dbus-1/services/cinaro.VideoPlayer.service"));
}

TEST_F(RegistrationTest, AnotherDefaultPlayerIsLeftAlone)
{
    cinaro::WritePluginKeys();
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, cinaro::kPluginsKey, reg::KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(reg::SetString(key, "DefaultVideoPlayer", "other.Player"), 0);
    reg::CloseKey(key);
    cinaro::RemovePluginKeys();
    EXPECT_EQ(Value(cinaro::kPluginsKey, "DefaultVideoPlayer"), "other.Player");
    // Keys that cannot be opened are skipped.
    qvtest::TempDir empty{"cinaro-reg-empty-"};
    qvtest::ScopedEnv emptyRegistry{"QUOVELLA_REGISTRY_DIR", empty.Path().c_str()};
    // No expectation follows: returning normally from an empty registry is the check.
    cinaro::RemovePluginKeys();
}

}  // namespace
