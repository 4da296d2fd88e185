// Saves of the realtime settings and of a connection profile with each
// registry statement failing in turn: the stored values stay as they were
// (never half of a new set) and the failure is told, read back past the
// settings layer.
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtsessoptions.h"

#include "platform/dataprotect/dataprotect.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/logwatch.h"
#include "testsupport/registrysnapshot.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace reg = platform::registry;

namespace {

constexpr const char* kRoot = "SOFTWARE\\Quovella\\Realtime Failing Saves";

class RtFailingSavesTest : public testing::Test {
protected:
    void SetUp() override { SetSettingsRootKeyPath(std::string(kRoot)); }
    void TearDown() override
    {
        SetSettingsRootKeyPath(std::nullopt);
        reg::CloseStores();
    }

    qvtest::TempDir m_dir{"qvrtfail-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_keys{"QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/keys").c_str()};
};

TEST_F(RtFailingSavesTest, SessionSettingsAreStoredWholeOrNotAtAll)
{
    CRTSessOptions options;
    ASSERT_TRUE(options.Load());
    options.m_password = "first";
    options.m_savePassword = 1;
    ASSERT_TRUE(options.Save());
    options.m_password = "second";
    options.m_commPort = "COM3";
    options.m_serial->baudRate = 9600;
    options.m_linesPerPage = 30;

    // A seal differs at every save: the password is compared by what it
    // opens to.
    const auto read = [] {
        qvtest::RegistryTree tree =
            qvtest::ReadRegistryTree(reg::HKEY_CURRENT_USER, std::string(kRoot) + "\\RealTimeSettings");
        auto& [type, data] = tree["|RealTimePwd"];
        std::string clear;
        const std::string sealed(data.begin(), data.end());
        EXPECT_TRUE(platform::dataprotect::Unprotect(sealed.c_str(), "RealTimePwd", clear)) << sealed;
        data.assign(clear.begin(), clear.end());
        return tree;
    };
    EXPECT_GT(qvtest::FailEachRegistryStatement(read, [&] { return options.Save(); }), 1);

    CRTSessOptions loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_password, "second");
    EXPECT_EQ(loaded.m_commPort, "COM3");
    EXPECT_EQ(loaded.m_serial->baudRate, 9600u);
}

TEST_F(RtFailingSavesTest, ConnectionProfileIsStoredWholeOrNotAtAllAndAFailureIsLogged)
{
    const std::string keyPath = "Software\\Quovella\\Realtime Failing Saves\\Connect\\Serial";
    LSerialProfile profile(0);
    profile.SetKeyPath(keyPath.c_str());
    profile.m_serialPort = "COM1";
    profile.Save();
    profile.m_serialPort = "COM4";
    profile.m_baudRate = 19200;
    profile.m_logInput = true;
    profile.m_logPath = "/var/tmp/feed.log";

    int logged = 0;
    const auto save = [&] {
        qvtest::LogWatch log;
        profile.Save();
        const bool told = log.Text().find("Cannot") != std::string::npos;
        logged += told ? 1 : 0;
        return !told;
    };
    const int failed = qvtest::FailEachRegistryStatement(
        [&] { return qvtest::ReadRegistryTree(reg::HKEY_CURRENT_USER, keyPath); }, save);
    EXPECT_GT(failed, 1);
    EXPECT_EQ(logged, failed);

    LSerialProfile loaded(0);
    loaded.Load(keyPath.c_str());
    EXPECT_EQ(loaded.m_serialPort, "COM4");
    EXPECT_EQ(loaded.m_baudRate, 19200);
}

}  // namespace
