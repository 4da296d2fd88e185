// The requirements of a case database open made from a repository case:
// the case number, the refusals, a local case found through its project
// file with the default upgrade callback, and which road an offline copy
// takes with and without the offline override.
#include "caselib/caseopen/binderdbrequirementsex.h"

#include "caselib/caseopen/tests/caseopenfixture.h"

#include "testsupport/logwatch.h"

namespace {

using namespace caseopentest;

TEST(CaseNumberTest, TheFirstFourBytesOfTheIdentifier)
{
    struct Row {
        std::vector<uint8_t> bytes;
        int32_t number;
    };
    const Row rows[] = {
        {{}, 0},
        {{1, 2, 3}, 0},
        {{1, 0, 0, 0}, 1},
        {{0x78, 0x56, 0x34, 0x12, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0x12345678},
    };
    EXPECT_EQ(CaseNumberOf(nullptr), 0);
    for (const Row& row : rows) {
        NGRepos::CCase theCase(nullptr, "/cases/Smith.qvp");
        theCase.m_Id.SetBytes(row.bytes.data(), static_cast<int32_t>(row.bytes.size()));
        EXPECT_EQ(CaseNumberOf(&theCase), row.number) << row.bytes.size();
    }
}

class RequirementsTest : public CaseOpenFixture {};

TEST_F(RequirementsTest, MissingPiecesAreRefusedAndLogged)
{
    qvtest::LogWatch log;
    auto requirements = std::make_shared<CBinderDBRequirementsEx>();
    NGRepos::CCase orphan(nullptr, m_project);
    EXPECT_FALSE(SetCreateAndOpenRequirementsFromCCase(nullptr, m_case, nullptr, false, nullptr, "Default"));
    EXPECT_FALSE(SetCreateAndOpenRequirementsFromCCase(requirements, nullptr, nullptr, false, nullptr, "Default"));
    EXPECT_FALSE(SetCreateAndOpenRequirementsFromCCase(requirements, &orphan, nullptr, false, nullptr, "Default"));
    const std::string text = log.Text();
    for (const char* line : {"SetCreateAndOpenRequirementsFromCCase - spRequirements is not valid",
                             "SetCreateAndOpenRequirementsFromCCase - pCase is not valid",
                             "SetCreateAndOpenRequirementsFromCCase - pCase has no valid repository"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(requirements->GetOpen(), nullptr);
}

TEST_F(RequirementsTest, ALocalCaseIsFoundThroughItsProjectFileWithTheDefaultCallback)
{
    auto requirements = std::make_shared<CBinderDBRequirementsEx>();
    EXPECT_TRUE(requirements->IncludesRealtime());
    auto search = std::make_shared<CSDSearchProvider>();
    ASSERT_TRUE(SetCreateAndOpenRequirementsFromCCase(requirements, m_case, search, false, nullptr, "Default"));
    auto* create = dynamic_cast<CCreateLocalDbRequirements*>(requirements->GetCreate());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->m_searchProvider, search);
    auto* open = dynamic_cast<COpenImplicitLocalBinderDbRequirements*>(requirements->GetOpen());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->m_strProjectPath, m_project);
    EXPECT_EQ(open->m_strCaseName, "Smith");
    // No callback given: one that never upgrades, over rules with option 4.
    ASSERT_NE(dynamic_cast<IDatabaseUpgradeCallBackDefault*>(open->m_pUpgradeCallback.get()), nullptr);
    EXPECT_EQ(open->m_pUpgradeCallback->GetRules()->GetOptions(), 4u);
    // A given callback is the one the open gets.
    auto callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(std::make_shared<CDBUpgradeRules>(0));
    ASSERT_TRUE(SetCreateAndOpenRequirementsFromCCase(requirements, m_case, search, false, callback, "Default"));
    EXPECT_EQ(requirements->GetOpen()->m_pUpgradeCallback, callback);
    // Without a word-index manager the provider has no search object.
    EXPECT_EQ(search->GetSearchObject(), nullptr);
}

TEST_F(RequirementsTest, TheOfflineCopyAndTheOverrideCancelEachOther)
{
    NGRepos::CRepository network(m_ctlr.get(), "Settings\\SecureCases\\Test");
    ASSERT_FALSE(network.IsLocal());
    NGRepos::CCase theCase(&network, m_dir.Path() + "/server/Smith.qvp");
    theCase.m_strName = "Smith";
    struct Row {
        bool offline;
        bool override;
        bool local;  // opened from the offline copy
    };
    for (const Row& row : {Row{true, false, true}, Row{true, true, false}, Row{false, true, true},
                           Row{false, false, false}}) {
        theCase.m_nFlags = row.offline ? NGRepos::CCase::kOffline : 0;
        qvtest::LogWatch log;
        auto requirements = std::make_shared<CBinderDBRequirementsEx>();
        const bool ok =
            SetCreateAndOpenRequirementsFromCCase(requirements, &theCase, nullptr, row.override, nullptr, "Default");
        EXPECT_EQ(ok, row.local) << row.offline << row.override;
        if (row.local) {
            auto* open = dynamic_cast<COpenImplicitLocalBinderDbRequirements*>(requirements->GetOpen());
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->m_strProjectPath, theCase.GetOfflinePath("Default"));
        } else {
            // The online road: this repository is not connected.
            EXPECT_NE(log.Text().find("Cannot access online case in a repository which is not connected."),
                      std::string::npos);
        }
    }
}

}  // namespace
