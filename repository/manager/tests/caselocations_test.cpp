// Where cases live: the machine's folder values (a machine hive made by the
// test), their fallbacks with their log lines, and the cases-folder test.
#include "repository/manager/caselocations.h"

#include "binderdb/localbinderdb.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace reg = platform::registry;
using NGRepos::CCaseLocations;

class CaseLocationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reg::CloseStores();
        m_registry = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_dataHome = std::make_unique<qvtest::ScopedEnv>("XDG_DATA_HOME", m_data.Path().c_str());
    }
    void TearDown() override { reg::CloseStores(); }

    // The machine hive holds these values of the case-locations key (and
    // nothing else): made as a user hive, then moved into the machine's place.
    void MachineValues(const std::map<std::string, std::string>& values, bool dword = false) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, CCaseLocations::kMachineKey, reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        for (const auto& [name, text] : values)
            ASSERT_EQ(dword ? reg::SetDword(key, name, 7) : reg::SetString(key, name, text), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
        reg::CloseStores();
        const std::string cu = m_dir.Path() + "/HKCU.sqlite", lm = m_dir.Path() + "/HKLM.sqlite";
        {
            std::ifstream in(cu, std::ios::binary);
            std::ofstream(lm, std::ios::binary) << in.rdbuf();
        }
        ASSERT_EQ(unlink(cu.c_str()), 0);
    }

    qvtest::TempDir m_dir{"caselocations-"};
    qvtest::TempDir m_data{"caselocations-data-"};
    std::unique_ptr<qvtest::ScopedEnv> m_registry, m_dataHome;
};

TEST_F(CaseLocationsTest, FoldersComeFromTheMachineKey) {
    MachineValues({{"Cases", "D:\\Cases"}, {"Offline", "E:\\Off"}, {"RAS", "F:\\Remote"}});
    CCaseLocations locations;
    EXPECT_EQ(locations.GetKeyName(), "\\Settings\\CaseLocations");
    std::string folder;
    EXPECT_TRUE(locations.GetCasesFolder(folder));
    EXPECT_EQ(folder, "D:\\Cases");
    EXPECT_EQ(locations.GetOfflineCasesFolder(), "E:\\Off");
    EXPECT_EQ(locations.GetRASCasesFolder(), "F:\\Remote");
    EXPECT_EQ(locations.GetUpgradeBackupFolder(), "D:\\Cases\\Upgrade Backup");
}

TEST_F(CaseLocationsTest, IsInCasesFolderComparesWithoutCase) {
    MachineValues({{"Cases", "D:\\Cases\\\xC9t\xE9"}});
    CCaseLocations locations;
    const struct {
        const char* path;
        bool inside;
    } rows[] = {
        {"D:\\Cases\\\xC9t\xE9\\Smith.qvp", true},
        {"d:\\CASES\\\xC9T\xC9\\Smith.qvp", true},  // Windows-1252 letters too
        {"D:/Cases/\xC9t\xE9/Sub/Smith.qvp", true},
        {"D:\\Cases\\\xC9t\xE9", false},
        {"D:\\Cases\\\xC9t\xE9x\\Smith.qvp", false},
        {"D:\\Cases\\\xC9t\xE9\\..\\..\\Windows\\x.qvp", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(locations.IsInCasesFolder(row.path), row.inside);
    }
}

TEST_F(CaseLocationsTest, MissingValuesFallBackWithALogLine) {
    MachineValues({{"Cases", "D:\\Cases"}, {"Offline", ""}});
    CCaseLocations locations;
    qvtest::LogWatch log(0);
    EXPECT_EQ(locations.GetOfflineCasesFolder(), "D:\\Cases\\Offline");
    EXPECT_EQ(locations.GetRASCasesFolder(), "D:\\Cases\\RAS");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Unable to retrieve offline case folder location."), std::string::npos) << text;
    const std::string warning = "Unable to retrieve RAS case folder location.";
    const size_t ras = text.find(warning);
    ASSERT_NE(ras, std::string::npos) << text;
    // Located: the message, a tab, the source file.
    EXPECT_EQ(text.compare(ras + warning.size(), 1, "\t"), 0) << text;
    // That the cases folder came from its value shows in the folders above:
    // the log is shared with the suites running beside this one.
}

// Without the machine key, or with values that are not usable texts, the
// cases folder is the default below the user's data folder, and it is not
// taken as set.
TEST_F(CaseLocationsTest, NoUsableValueGivesTheDefault) {
    const std::string fallback = m_data.Path() + "/HARLQUOVELLA/CASES";
    const struct {
        const char* name;
        std::map<std::string, std::string> values;
        bool dword;
    } rows[] = {
        {"no key", {}, false},
        {"too long", {{"Cases", std::string(300, 'x')}}, false},
        {"not text", {{"Cases", ""}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.values.empty())
            MachineValues(row.values, row.dword);
        CCaseLocations locations;
        qvtest::LogWatch log;
        std::string folder;
        EXPECT_FALSE(locations.GetCasesFolder(folder));
        EXPECT_EQ(folder, fallback);
        EXPECT_NE(log.Text().find("Unable to retrieve default case folder location."), std::string::npos);
        EXPECT_EQ(locations.GetOfflineCasesFolder(), fallback + "/Offline");
        EXPECT_EQ(locations.GetRASCasesFolder(), fallback + "/RAS");
        EXPECT_EQ(locations.GetUpgradeBackupFolder(), fallback + "/Upgrade Backup");
        EXPECT_FALSE(locations.IsInCasesFolder(fallback + "/Smith.qvp"));
    }
}

TEST_F(CaseLocationsTest, PreferredCaseFolderIsTheCasesFolder) {
    MachineValues({{"Cases", m_data.Path() + "\\Cases"}});
    NGRepos::InstallPreferredCaseFolder();
    EXPECT_EQ(CLocalBinderDB::GetPreferredCaseFolder(), m_data.Path() + "/Cases");
    CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
}

}  // namespace
