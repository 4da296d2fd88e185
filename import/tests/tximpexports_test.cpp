// The import library's entry points: without a wizard the create exports
// answer 0; a wizard put in place is made with the host's arguments (a drop
// handle winning over a path) and freed by the clean-up export.
#include "import/tximpexports.h"

#include <gtest/gtest.h>

namespace {

struct CountedWizard : ITXImportWizard {
    explicit CountedWizard(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedWizard() override { --m_alive; }
    int& m_alive;
};

int32_t Notify(int32_t, uintptr_t) { return 1; }

}  // namespace

TEST(IngrelExports, NoWizardInThisBuild)
{
    SetPubImportWizardFactory({});
    EXPECT_EQ(TXPubIMPImportWizard(nullptr, nullptr, Notify, 7, 1, nullptr, 0, false, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(TXIMPImportWizard(nullptr, nullptr, Notify, 7, 0, nullptr, 0), 0u);
    TXQVIMPImportWizardCleanup(0);
    TXIMPSetAppName("Quovella");
    TXIMPHelpPath("/usr/share/help/x.chm");
    EXPECT_EQ(TXIMPGetAppName(), "Quovella");
    EXPECT_EQ(TXIMPGetHelpPath(), "/usr/share/help/x.chm");
}

TEST(IngrelExports, WizardPutInPlaceIsMadeAndFreed)
{
    int alive = 0;
    STXPubImportWizardArgs seen;
    SetPubImportWizardFactory([&](const STXPubImportWizardArgs& args) {
        seen = args;
        return std::make_unique<CountedWizard>(alive);
    });
    std::string first = "/x/dropped one.ptx";
    const char* drop[] = {first.c_str(), "/x/b.txt", nullptr};
    const TXImportWizardHandle wizard =
        TXPubIMPImportWizard(nullptr, nullptr, Notify, 42, 1, nullptr, 0, true, drop, "/x/a.ptx", nullptr);
    ASSERT_NE(wizard, 0u);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(seen.user, 42u);
    EXPECT_EQ(seen.update, 1);
    EXPECT_EQ(seen.drop, static_cast<void*>(drop));
    // The drop handle is copied: the host may free it once the export returns.
    first.assign("overwritten");
    EXPECT_EQ(seen.dropFiles, (std::vector<std::string>{"/x/dropped one.ptx", "/x/b.txt"}));
    EXPECT_FALSE(seen.hasSourcePath);
    TXQVIMPImportWizardCleanup(wizard);
    EXPECT_EQ(alive, 0);

    // A factory that makes nothing: 0.
    SetPubImportWizardFactory([](const STXPubImportWizardArgs&) { return std::unique_ptr<ITXImportWizard>(); });
    EXPECT_EQ(TXPubIMPImportWizard(nullptr, nullptr, Notify, 1, 0, nullptr, 0, false, nullptr, "/p", nullptr), 0u);
    SetPubImportWizardFactory({});
}
