// The real wizards behind the library's create exports, as a host loads
// them: the plain wizard answers 0 after one 130; the bundle builder's
// wizard opens, takes its Esc through the dialog-message export, hides
// (24), goes (130) and is freed by the host's clean-up from 130, once.
#include "import/importwizard/wizard.h"

#include "testsupport/env.h"
#include "testsupport/ingrelhost.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RealWizards : public ::testing::Test {
protected:
    qvtest::TempDir m_home;
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_home.Path().c_str()};
    qvtest::ScopedEnv m_tmp{"TMPDIR", m_home.Path().c_str()};
};

int32_t g_destroyed = 0;

TEST_F(RealWizards, ThePlainWizardHasNoPages)
{
    qvtest::CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    g_destroyed = 0;
    auto notify = [](int32_t code, uintptr_t user) -> int32_t {
        if (code == kWizNotifyDestroyed && user == 5)
            ++g_destroyed;
        return 1;
    };
    EXPECT_EQ(host.importWizard(nullptr, nullptr, notify, 5, 0, nullptr, 0), 0u);
    qvtest::Settle();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RealWizards, TheBundleBuildersWizardClosesOnEscAndIsFreedFrom130)
{
    qvtest::CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    const TXImportWizardHandle handle = host.StartPub(true);
    ASSERT_NE(handle, 0u);
    // Its window: the frame's Next button is there, and the open page.
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->property("controlId").toInt() == kIddWizard)
            window = top;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString("Update Transcript"));
    // A key of another window is not the wizard's.
    QWidget stranger;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    STXIMPMessage other{&stranger, &esc};
    EXPECT_EQ(host.isDialogMessage(&other), 0);
    EXPECT_TRUE(host.calls.empty());
    // Esc in the wizard is Cancel: 24 now, 130 from the loop, and the host
    // cleans up from it.
    STXIMPMessage mine{window, &esc};
    EXPECT_NE(host.isDialogMessage(&mine), 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"notify 24"});
    qvtest::Settle();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notify 24", "notify 130", "cleanup handle"}));
    EXPECT_EQ(host.wizard, 0u);
}

}  // namespace
