// The viewer kit's process-wide hold, over a small viewer library built for
// the tests (tests/testkit) that notes its DAInit and DADeInit calls.
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpages.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace vtkittest {

// Points the hold at the test library's folder, and its note file at a
// file of the test's own; every test starts and ends with the kit unloaded.
class ViewerKitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ViewerKitUseCount(), 0);
        ::setenv("QV_TESTKIT_LOG", (m_dir.Path() + "/calls").c_str(), 1);
        ::unsetenv("QV_TESTKIT_INIT_CODE");
    }
    void TearDown() override
    {
        while (ViewerKitUseCount() > 0)
            ReleaseViewerKit();
        ::unsetenv("QV_TESTKIT_LOG");
        ::unsetenv("QV_TESTKIT_INIT_CODE");
    }
    std::string Calls() const { return qvtest::ReadText(m_dir.Path() + "/calls"); }

    qvtest::TempDir m_dir{"qvkit-"};
};

// The first use loads the library and initialises the kit once; later uses
// only count; the last release de-initialises and unloads it.
TEST_F(ViewerKitTest, LoadsOnceAndUnloadsWithTheLastUse)
{
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    ASSERT_TRUE(AcquireViewerKit());
    EXPECT_TRUE(IsViewerKitLoaded());
    EXPECT_EQ(GetViewerKitLoadResult(), EViewerKitLoad::kLoaded);
    EXPECT_TRUE(AcquireViewerKit());
    EXPECT_TRUE(AcquireViewerKit());
    EXPECT_EQ(ViewerKitUseCount(), 3);
    EXPECT_EQ(Calls(), "DAInit\n");

    ReleaseViewerKit();
    ReleaseViewerKit();
    EXPECT_TRUE(IsViewerKitLoaded());
    EXPECT_EQ(Calls(), "DAInit\n");
    ReleaseViewerKit();
    EXPECT_FALSE(IsViewerKitLoaded());
    EXPECT_EQ(ViewerKitUseCount(), 0);
    EXPECT_EQ(Calls(), "DAInit\nDADeInit\n");

    // After an unload the next use loads and initialises again.
    ASSERT_TRUE(AcquireViewerKit());
    ReleaseViewerKit();
    EXPECT_EQ(Calls(), "DAInit\nDADeInit\nDAInit\nDADeInit\n");
}

// A folder given with or without its trailing separator finds the same
// library.
TEST_F(ViewerKitTest, FolderWithOrWithoutTrailingSeparator)
{
    for (const std::string& folder : {std::string(QV_TESTKIT_DIR), std::string(QV_TESTKIT_DIR) + "/"}) {
        SCOPED_TRACE(folder);
        void* module = LoadViewerKit(folder);
        ASSERT_NE(module, nullptr);
        void* again = LoadViewerKit(std::string(QV_TESTKIT_DIR) + "/");
        EXPECT_EQ(module, again);  // one library, loaded once
        ::dlclose(again);
        ::dlclose(module);
    }
}

// Without the library an acquisition fails cleanly with its reason and
// takes no use, and the next one tries again; releases beyond the uses
// never take the count below zero (the page table's and start-up's release
// after a failed acquisition).
TEST_F(ViewerKitTest, MissingLibraryFailsWithoutAUse)
{
    {
        CVTScopedKitFolder folder(m_dir.Path());
        EXPECT_FALSE(AcquireViewerKit());
        EXPECT_EQ(GetViewerKitLoadResult(), EViewerKitLoad::kLibraryMissing);
        EXPECT_EQ(ViewerKitUseCount(), 0);
        EXPECT_FALSE(IsViewerKitLoaded());
        ReleaseViewerKit();
        ReleaseViewerKit();
        EXPECT_EQ(ViewerKitUseCount(), 0);

        qvtest::WriteText(m_dir.Path() + "/" + kViewerKitLibraryName, "not a library");
        EXPECT_FALSE(AcquireViewerKit());
        EXPECT_EQ(GetViewerKitLoadResult(), EViewerKitLoad::kLibraryNotLoadable);
        EXPECT_EQ(ViewerKitUseCount(), 0);
    }
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    ASSERT_TRUE(AcquireViewerKit());
    EXPECT_EQ(ViewerKitUseCount(), 1);
    EXPECT_EQ(Calls(), "DAInit\n");
}

// A kit whose DAInit fails is not kept: no use, unloaded, its code kept.
TEST_F(ViewerKitTest, FailedInitialisationIsAFailedLoad)
{
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    ::setenv("QV_TESTKIT_INIT_CODE", "28", 1);
    EXPECT_FALSE(AcquireViewerKit());
    EXPECT_EQ(GetViewerKitLoadResult(), EViewerKitLoad::kInitFailed);
    EXPECT_EQ(GetViewerKitInitCode(), 28u);
    EXPECT_EQ(ViewerKitUseCount(), 0);
    EXPECT_FALSE(IsViewerKitLoaded());
    ::unsetenv("QV_TESTKIT_INIT_CODE");
    EXPECT_TRUE(AcquireViewerKit());
}

// A page table holds a use while it lives when the kit loads, and none
// (giving none back) when it does not.
TEST_F(ViewerKitTest, PageTableHoldsAUseOnlyWhenItGotOne)
{
    {
        CVTScopedKitFolder folder(QV_TESTKIT_DIR);
        ASSERT_TRUE(AcquireViewerKit());
        {
            CViewerTechPages pages;
            EXPECT_EQ(ViewerKitUseCount(), 2);
        }
        EXPECT_EQ(ViewerKitUseCount(), 1);
        ReleaseViewerKit();
    }
    CVTScopedKitFolder folder(m_dir.Path());
    {
        CViewerTechPages pages;
        EXPECT_EQ(ViewerKitUseCount(), 0);
    }
    EXPECT_EQ(ViewerKitUseCount(), 0);
}

// The window calls come from the loaded library only (the test library has
// none), or from a table a test installs, loaded or not.
TEST_F(ViewerKitTest, WindowCallsAreTheLoadedKitsOrTheInstalledTable)
{
    EXPECT_EQ(GetViewerKitWindowFunctions(), nullptr);
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    ASSERT_TRUE(AcquireViewerKit());
    EXPECT_EQ(GetViewerKitWindowFunctions(), nullptr);
    const SViewerKitWindowFunctions fakes{};
    {
        CVTScopedWindowFunctions scope(&fakes);
        EXPECT_EQ(GetViewerKitWindowFunctions(), &fakes);
        ReleaseViewerKit();
        EXPECT_EQ(GetViewerKitWindowFunctions(), &fakes);
    }
    EXPECT_EQ(GetViewerKitWindowFunctions(), nullptr);
}

}  // namespace vtkittest
