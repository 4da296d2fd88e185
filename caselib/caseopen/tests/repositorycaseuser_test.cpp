// A repository case's user: the repository's answers to the open and the
// messages they show, and the dispatcher's refusal when no user could be
// made (the unspecified failure adds "User could not be created").
#include "caselib/caseopen/caseopenglobal.h"

#include "caselib/caseopen/tests/caseopenfixture.h"

#include "repository/manager/binderuser.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/tests/reposfakes.h"

namespace {

using namespace caseopentest;

class RepositoryCaseUserTest : public CaseOpenFixture {
protected:
    void SetUp() override
    {
        CaseOpenFixture::SetUp();
        NGRepos::SRepositoryInfo info;
        info.m_Id = rmgrtest::Num(77);
        info.m_strName = "Firm";
        info.m_Connect.type = QVDB::SConnectBase::eDirect;
        info.m_Connect.host = "dbhost";
        int32_t result = -1;
        m_repository = m_ctlr->AddRepository(info, result);
        ASSERT_NE(m_repository, nullptr);
        m_cases = new rmgrtest::FakeCaseFactory();
        m_cases->cases.push_back(new rmgrtest::FakeCase(1));
        m_repository->Online().SetBuilder(new rmgrtest::FakeBuilder(m_cases));
        m_user = new rmgrtest::FakeUser(5);
        ASSERT_TRUE(m_repository->Online().AddUserInfo("S1", new rmgrtest::FakeSessionManager(), m_user));
        QVDB::SCaseEntry entry;
        entry.uid = rmgrtest::Num(1);
        entry.name = "Jones";
        entry.location = m_dir.Path() + "/network/Jones.qvp";
        m_case = std::make_unique<NGRepos::CCase>(m_repository, entry);
    }
    void TearDown() override
    {
        m_case.reset();
        CaseOpenFixture::TearDown();
    }

    NGRepos::CRepository* m_repository = nullptr;
    QVFC::TPtr<rmgrtest::FakeCaseFactory> m_cases;
    QVFC::TPtr<rmgrtest::FakeUser> m_user;
    std::unique_ptr<NGRepos::CCase> m_case;
};

TEST_F(RepositoryCaseUserTest, EachRefusalOfTheRepositoryShowsItsMessage)
{
    struct Row {
        int32_t answer;
        std::string box;
    };
    const Row rows[] = {
        {8, "This case has been locked by '<unknown>'.  Please try again in a few moments"},
        {128, "The case is being replicated.\nReplication must be complete before Harl Quovella can open it."},
        {16, "Cannot open case - unspecified error."},
    };
    for (const Row& row : rows) {
        BoxRecorder boxes;
        m_user->openAnswer = row.answer;
        int32_t status = 1;
        EXPECT_EQ(NGGlobal::CreateRepositoryCaseUser(m_case.get(), status), nullptr);
        EXPECT_EQ(status, row.answer);
        ASSERT_EQ(boxes.boxes.size(), 1u) << row.answer;
        EXPECT_EQ(boxes.boxes[0].text, row.box);
        EXPECT_EQ(boxes.boxes[0].style, kMbOk | kMbIconHand);
    }
    // Accepted: the user is the caller's.
    BoxRecorder boxes;
    m_user->openAnswer = 1;
    int32_t status = 0;
    std::unique_ptr<NGRepos::CBinderUser> user(NGGlobal::CreateRepositoryCaseUser(m_case.get(), status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(user, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RepositoryCaseUserTest, WithoutACaseRecordTheOpenFailsUnspecifiedAndSaysSo)
{
    m_cases->cases.clear();
    BoxRecorder boxes;
    int32_t status = 1;
    EXPECT_EQ(NGGlobal::CreateRepositoryCaseUser(m_case.get(), status), nullptr);
    EXPECT_EQ(status, NGRepos::kOpenCaseFailed);

    // Through the dispatcher: the repository's message, then the user's.
    boxes.boxes.clear();
    EXPECT_FALSE(NGGlobal::OpenCase(m_case.get(), nullptr, nullptr));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot open case - unspecified error.");
    EXPECT_NE(boxes.boxes[1].text.find("User could not be created for this case."), std::string::npos);
    EXPECT_EQ(m_ctlr->GetActiveCase(), nullptr);
}

TEST_F(RepositoryCaseUserTest, AnyOtherRefusalShowsOnlyTheRepositorysMessage)
{
    m_user->openAnswer = 8;
    BoxRecorder boxes;
    EXPECT_FALSE(NGGlobal::OpenCase(m_case.get(), nullptr, nullptr));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("has been locked by"), std::string::npos);
    // No user: nothing is asked of a repository that has no session for it.
    m_repository->Online().RemoveUserInfo("S1");
    int32_t status = 1;
    EXPECT_EQ(NGGlobal::CreateRepositoryCaseUser(m_case.get(), status), nullptr);
    EXPECT_EQ(status, 1);
}

}  // namespace

namespace {

using namespace caseopentest;

TEST(ClientMachineInfoTest, WithoutARepositoryControllerTheMachineDescribesItself)
{
    QVDB::SLoginRequirements record(7, "Other", "token", "elsewhere");
    NGGlobal::GetClientMachineInfo(record);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(record.m_nClientKind, 1);
    EXPECT_EQ(record.m_strClientApplication, "Unknown");
    EXPECT_EQ(record.m_strAccessToken, NGRepos::GetClientMachineIdentity());
    EXPECT_EQ(record.m_strClientMachine, host);
}

TEST_F(RepositoryCaseUserTest, TheRepositoryManagerDescribesThisClient)
{
    QVDB::SLoginRequirements expected;
    m_ctlr->GetLoginRequirements(expected);
    QVDB::SLoginRequirements record(7, "Other", "token", "elsewhere");
    NGGlobal::GetClientMachineInfo(record);
    EXPECT_EQ(record.m_nClientKind, expected.m_nClientKind);
    EXPECT_EQ(record.m_strClientApplication, expected.m_strClientApplication);
    EXPECT_EQ(record.m_strClientMachine, expected.m_strClientMachine);
}

}  // namespace
