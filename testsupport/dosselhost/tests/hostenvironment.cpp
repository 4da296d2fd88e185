// The suites' one QApplication and the places the library keeps what it
// writes, set before the first test as a host's start-up script would set
// them: the settings store in a folder of the run's own
// (QUOVELLA_REGISTRY_DIR), temporaries below it (TMPDIR), and Qt's
// offscreen platform unless QV_TEST_QPA_PLATFORM names another.
#include "testsupport/dosselhost/hostkit.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class HostEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<dosselhost::TempDir>("dosselhost-run-");
        ASSERT_FALSE(m_home->Path().empty());
        std::filesystem::create_directories(m_home->Path() + "/registry");
        std::filesystem::create_directories(m_home->Path() + "/tmp");
        setenv("QUOVELLA_REGISTRY_DIR", (m_home->Path() + "/registry").c_str(), 1);
        setenv("TMPDIR", (m_home->Path() + "/tmp").c_str(), 1);
        const char* platform = std::getenv("QV_TEST_QPA_PLATFORM");
        setenv("QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen", 1);
        static int argc = 1;
        static char name[] = "dosselhost_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_home.reset();
    }

private:
    std::unique_ptr<dosselhost::TempDir> m_home;
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new HostEnvironment);

}  // namespace
