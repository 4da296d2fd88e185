// The bundle manager's single instance, the data folder and the start-up
// steps that set it and make the manager.
#include "bundle/datafolder.h"

#include "bundle/bundledefaults.h"
#include "bundle/bundlemanager.h"

#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class DataFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CBundleManager::SetInitializeHookForTest(nullptr);
        CBundleManager::DeleteInstance();
    }
};

// The shell double: a fixed folder.
class FixedShellFolders : public IBundleShellFolders {
public:
    explicit FixedShellFolders(std::string folder) : m_folder(std::move(folder)) {}
    std::string GetBundleDataFolder() const override { return m_folder; }

private:
    std::string m_folder;
};

// One instance until it is deleted; the next one starts with no folder.
TEST_F(DataFolderTest, OneInstanceUntilDeleted)
{
    CBundleManager* first = CBundleManager::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CBundleManager::GetInstance(), first);
    first->SetWorkingFolderPath("/data/quovella/quorant");
    CBundleManager::DeleteInstance();
    CBundleManager::DeleteInstance();  // harmless without an instance

    CBundleManager* second = CBundleManager::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetWorkingFolderPath(), "");
}

// A failed initialisation leaves no instance; the next call tries again.
TEST_F(DataFolderTest, FailedInitialisationIsRetried)
{
    int calls = 0;
    CBundleManager::SetInitializeHookForTest([&calls] { return ++calls > 1; });
    EXPECT_EQ(CBundleManager::GetInstance(), nullptr);
    EXPECT_NE(CBundleManager::GetInstance(), nullptr);
    EXPECT_EQ(calls, 2);
    CBundleManager::GetInstance();
    EXPECT_EQ(calls, 2);  // made once
}

TEST_F(DataFolderTest, BundleIndexPathJoinsWithBackslash)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetBundleIndexPath(), "\\BundleIndex.xml");
    manager->SetWorkingFolderPath("/home/u/.local/share/quovella/quorant/");
    EXPECT_EQ(manager->GetWorkingFolderPath(), "/home/u/.local/share/quovella/quorant");
    EXPECT_EQ(manager->GetBundleIndexPath(), "/home/u/.local/share/quovella/quorant\\BundleIndex.xml");
    EXPECT_EQ(manager->GetBundleIndexNativeFile().native(), "/home/u/.local/share/quovella/quorant/BundleIndex.xml");
}

// The real folder lies below XDG_DATA_HOME (or ~/.local/share), is made
// when missing, and is never the program's folder.
TEST_F(DataFolderTest, XdgFolderIsMadeBelowDataHome)
{
    qvtest::TempDir home("datafolder-");
    ASSERT_FALSE(home.Path().empty());
    {
        qvtest::ScopedEnv data("XDG_DATA_HOME", (home.Path() + "/data").c_str());
        const std::string folder = CXdgBundleShellFolders().GetBundleDataFolder();
        EXPECT_EQ(folder, home.Path() + "/data/quovella/quorant");
        EXPECT_TRUE(qvtest::IsFolder(folder));
    }
    {
        // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
        qvtest::ScopedEnv data("XDG_DATA_HOME", "relative/data");
        qvtest::ScopedEnv user("HOME", home.Path().c_str());
        EXPECT_EQ(CXdgBundleShellFolders().GetBundleDataFolder(), home.Path() + "/.local/share/quovella/quorant");
    }
}

// The data folder is set without the manager: setting it never makes one.
TEST_F(DataFolderTest, DataFolderStepMakesNoManager)
{
    EXPECT_TRUE(InstallBundleDataFolder(FixedShellFolders("/srv/bundles/")));
    EXPECT_EQ(BundleDataFolder(), "/srv/bundles");
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
    EXPECT_FALSE(InstallBundleDataFolder(FixedShellFolders("")));
    EXPECT_EQ(BundleDataFolder(), "");
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
}

// The program's start-up call makes the manager with the shell's folder, as
// the start-up step did before; the manager's deletion clears the folder.
TEST_F(DataFolderTest, StartUpHandsTheManagerTheShellsFolder)
{
    ASSERT_TRUE(InstallBundleLibraryDefaults(FixedShellFolders("/srv/bundles")));
    ASSERT_NE(CBundleManager::ExistingInstance(), nullptr);
    EXPECT_EQ(CBundleManager::ExistingInstance()->GetWorkingFolderPath(), "/srv/bundles");
    EXPECT_EQ(BundleDataFolder(), "/srv/bundles");
    RemoveBundleLibraryDefaults();
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
    EXPECT_EQ(BundleDataFolder(), "");

    CBundleManager::SetInitializeHookForTest([] { return false; });
    EXPECT_FALSE(InstallBundleLibraryDefaults(FixedShellFolders("/srv/bundles")));
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
    EXPECT_EQ(BundleDataFolder(), "/srv/bundles");
    SetBundleDataFolder("");
}

}  // namespace
