// libdossel.so as a host meets it: the test links the shared library alone
// and goes through the host's calling order with nothing but its exports.
#include "caselib/caseopen/caseopenwizard.h"

#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(DosselLibrary, AHostConstructsAndInitialisesTheWizardThroughTheExports)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    EXPECT_FALSE(GetCaseLibraryRegistryKey().empty());

    std::string folder;
    {
        CCaseOpenWizard wizard("Host");
        ASSERT_NO_THROW(wizard.Init());
        EXPECT_EQ(wizard.GetAppName(), "Host");
        EXPECT_TRUE(wizard.GetTranscripts().empty());
        folder = wizard.GetTempFolderPath();
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    // The wizard takes its temporary folder with it.
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST(DosselLibrary, OnlyTheMarkedNamesAreExported)
{
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetCaseLibraryRegistryKey), &info), 0);
    const std::string library = info.dli_fname;
    EXPECT_NE(library.find("libdossel.so"), std::string::npos) << library;

    const std::optional<std::string> listed = qvtest::RunToolText({"nm", "-D", "--defined-only", "-C", library});
    ASSERT_TRUE(listed.has_value());
    const std::string& symbols = *listed;
    EXPECT_NE(symbols.find("CCaseOpenWizard::Init()"), std::string::npos);
    // The case library's own workings stay inside it.
    EXPECT_EQ(symbols.find("CReportEngineEx::"), std::string::npos);
    EXPECT_EQ(symbols.find("CCaseOpenState::"), std::string::npos);
}

}  // namespace
