// The repository controller over a registry of the test's own: how it is
// found or made and registered, the active case, the exception hand-over
// and the name comparison.
#include "caselib/framework/reposctlr.h"

#include "caselib/framework/appmanager.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "repository/firebird/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only HandleDBException leaves a trace here, so an empty handled list means that no database
// exception was handed over.
class Handler : public NGRepos::IDBExceptionHandler {
public:
    void HandleDBException(const QVDB::Exception& exception, const std::string& location) override
    {
        // Location and message are joined so that one comparison checks both:
        // "CRepNetwork::GetCase" and "no server" become "CRepNetwork::GetCase: no server".
        handled.push_back(location + ": " + std::string(exception.GetMessage()));
    }
    void HandleRASTimeout(const QVFC::LIdent&) override {}
    void SuspendNetworkErrorHandler(bool) override {}
    std::vector<std::string> handled;
};

class Failure : public QVDB::Exception {
public:
    int32_t GetCategory() const override { return QVDB::kCategorySystem; }
    QVFC::LString GetWhere() const override { return "LTest::Op"; }
    QVFC::LString GetMessage() const override { return "no server"; }
    int32_t GetCode() const override { return 1; }
    int32_t GetSubCode() const override { return 0; }
};

class RepositoryCtlrTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        const std::string local = "Settings\\LocalCases";
        fwtest::PutString(local + "\\1", "Name", "One");
        fwtest::PutString(local + "\\1", "Matter", "M1");
        fwtest::PutString(local + "\\1", "Path", "C:\\cases\\one.mdf");
        // The requirements keep a plain pointer, so the handler is a fixture member and stays
        // alive for the whole test body.
        m_requirements.m_pExceptionHandler = &m_handler;
        m_requirements.m_strOfflineCasesFolder = "C:\\Offline";
    }
    NGRepos::CReposManagerInitializationRequirements m_requirements;
    Handler m_handler;
};

TEST_F(RepositoryCtlrTest, MadeFromTheRecordOnceThenFound)
{
    // This has to come first: with nothing registered and no requirements there is nothing to find
    // or to make from. The same call answers the controller once one exists.
    EXPECT_EQ(bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr), nullptr);
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(&m_requirements, nullptr);
    ASSERT_NE(ctlr, nullptr);
    // The controller is registered under the IActiveCase type, so code that knows just that
    // interface can look it up.
    EXPECT_EQ(GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(typeid(IActiveCase))), ctlr);
    EXPECT_EQ(bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr), ctlr);
    // Passing requirements again does not make a second controller; the registered one wins.
    EXPECT_EQ(bnd::CRepositoryCtlr::GetCtlr(&m_requirements, nullptr), ctlr);
    EXPECT_EQ(ctlr->ConsumerName(), "NGRepos::CReposManager");

    // The call names no controller, so the exception can reach m_handler only by way of the
    // registered one.
    ReportDBException(Failure(), "CRepNetwork::GetCase");
    EXPECT_EQ(m_handler.handled, std::vector<std::string>{"CRepNetwork::GetCase: no server"});
}

TEST_F(RepositoryCtlrTest, ExceptionsWithoutAControllerGoNowhere)
{
    // GetCtlr was not called in this test, so the handler set in the requirements is not reachable
    // and the report is dropped without failing.
    ReportDBException(Failure(), "CRepNetwork::GetCase");
    EXPECT_TRUE(m_handler.handled.empty());
}

TEST_F(RepositoryCtlrTest, ActiveCase)
{
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(&m_requirements, nullptr);
    ASSERT_NE(ctlr, nullptr);
    ASSERT_FALSE(ctlr->m_Repositories.empty());
    NGRepos::CRepository& local = *ctlr->m_Repositories[0];
    // The single case is the record SetUp wrote under Settings\LocalCases\1.
    ASSERT_EQ(local.Cases().size(), 1u);
    NGRepos::CCase* one = local.Cases()[0].get();
    EXPECT_EQ(one->GetRepository(), &local);

    NGRepos::CUpdatableCaseInfo info;
    std::string error;
    EXPECT_FALSE(ctlr->GetActiveCaseInfo(&info, false));
    // With no active case, reading the info fails but saving it succeeds, as there is nothing to
    // write.
    EXPECT_TRUE(ctlr->SaveActiveCase(info, error));
    ctlr->SetActiveCase(one);
    EXPECT_EQ(ctlr->GetActiveCase(), one);
    ASSERT_TRUE(ctlr->GetActiveCaseInfo(&info, true));
    EXPECT_EQ(info.m_strName, "One");
    EXPECT_EQ(info.m_strMatter, "M1");
    ctlr->SetActiveCase(nullptr);
    EXPECT_EQ(ctlr->GetActiveCase(), nullptr);
    EXPECT_FALSE(ctlr->GetActiveCaseInfo(&info, false));

    // A null on either side gives -1, so the sign does not tell which of the two was missing.
    EXPECT_EQ(CompareRepositoriesByName(&local, nullptr), -1);
    EXPECT_EQ(CompareRepositoriesByName(nullptr, &local), -1);
    EXPECT_EQ(CompareRepositoriesByName(&local, &local), 0);
}

}  // namespace
