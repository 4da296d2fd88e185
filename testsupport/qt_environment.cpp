// One QApplication for the whole run of a Qt test suite, on Qt's offscreen
// platform (no display is needed or touched), or on the one that
// QV_TEST_QPA_PLATFORM names for a suite run in a virtual display. Made when
// the tests start, not when they are listed.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A suite run inside a virtual display (xvfb-run) names its platform.
        const char* platform = std::getenv("QV_TEST_QPA_PLATFORM");
        setenv("QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen", 1);
        static int argc = 1;
        static char name[] = "quovella_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Quovella Test"));
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
